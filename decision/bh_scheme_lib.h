// The standing pass evaluators with the schemes that carry them, and the predicates
// that let the ball-handling control schemes take part.
#ifndef DECISION_BH_SCHEME_LIB_H
#define DECISION_BH_SCHEME_LIB_H

#include "decision/bh_evaluation.h"

// Vetoes passes that opponents known only vaguely (ghosts) may cut.
class ES_Bhpass_Ghosts {
 public:
  static EvaluateScheme* Generate();
  // The field lists at least one ghost opponent.
  static bool ES_Bhpass_Ghost_Active(Scheme* scheme);
  static bool ES_Bhpass_Ghost_Eva(PassInfo* info);
};

// During our own set play: only safe passes, and none deep in our own half.
class BH_SetPlay_ForbidKick {
 public:
  static EvaluateScheme* Generate();
  // The ball is kickable and our own set play is under way.
  static bool CanActive(Scheme* scheme);
  static bool ForbidPass(PassInfo* info);
};

// During our own set play: a bonus for a safe pass straight to the receiver.
class BH_SetPlay_PassClose {
 public:
  static EvaluateScheme* Generate();
  static bool CanActive(Scheme* scheme);
  static bool CloseToTeammate(PassInfo* info);
};

class BH_Condition {
 public:
  // In play on or their set play, the agent in the strip in front of the own goal that
  // reaches from the left touchline (the right one) to the far goal-area side.
  static bool InDangerArea_Left(Scheme* scheme);
  static bool InDangerArea_Right(Scheme* scheme);
  // The agent in the own back area, any y.
  static bool InDangerArea(Scheme* scheme);
  // A central forward well inside the opponent half.
  static bool RegionPlayerActive(Scheme* scheme);
  static bool GoalieKickForbidPass(PassInfo* info);
};

#endif
