// Intercept schemes: plans that force the interception for a few cycles, past the tests
// of the interception decision.
#ifndef SKILLS_IT_SCHEME_LIB_H
#define SKILLS_IT_SCHEME_LIB_H

#include "skills/intercept_util.h"
#include "skills/scheme.h"

class InterceptScheme;
// The scheme's decision: true when it decides this cycle (intercepting with `info`
// when do_intercept is set).
typedef bool (*ITDecision)(InterceptScheme*);

class InterceptScheme : public Scheme {
 public:
  ~InterceptScheme() override = default;

  InterceptionInfo info;
  bool started = false;
  bool do_intercept = true;
  int last_check = -1000;
  // A plain function, not owned (kept apart from the data block, which the scheme frees).
  ITDecision decision = nullptr;
};

// After a fast dribble: chase the ball until a teammate is clearly faster, the ball is
// controlled, ten cycles have passed or a cycle goes by without the decision.
class IT_after_dribble {
 public:
  // A new scheme starting now; the caller takes ownership.
  static InterceptScheme* Generate();
  // Always true: takes the player's current estimate.
  static bool IT_decision(InterceptScheme* scheme);
  static bool IsOver(Scheme* scheme);
};

#endif
