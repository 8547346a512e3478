// Plug-in evaluators of pass candidates: each is carried by an evaluation scheme that
// takes part only while its predicate holds, so that the set of evaluators in force
// follows the situation. The pass module runs the pre-evaluators before its own rating
// of a candidate and the post-evaluators after it.
#ifndef DECISION_BH_EVALUATION_H
#define DECISION_BH_EVALUATION_H

#include "skills/scheme.h"

struct PassInfo;
// True when the candidate may stay; it may also adjust the candidate.
typedef bool (*PassEvaluator)(PassInfo*);

// A scheme carrying one evaluator. The evaluator is a plain function, kept apart from
// the data block (which the scheme frees) and never freed.
class EvaluateScheme : public Scheme {
 public:
  ~EvaluateScheme() override = default;
  // An eternal scheme of priority 0.1 with the given take-part predicate.
  static EvaluateScheme* Make(PassEvaluator evaluator, SchemePredicate active);

  PassEvaluator evaluator = nullptr;
};

class BH_Eva_Pass {
 public:
  static constexpr int kMaxEvaluators = 10;

  // Lists the evaluators of this cycle: those of the active schemes of each manager, in
  // their priority order, at most ten each.
  void Update(int cycle);
  static float ConsidePassSecurity(PassInfo* info);

  SchemeManager PreSchemes;
  SchemeManager PostSchemes;
  PassEvaluator PreEvaluators[kMaxEvaluators] = {};
  int PreCount = 0;
  PassEvaluator PostEvaluators[kMaxEvaluators] = {};
  int PostCount = 0;

 private:
  static int Collect(SchemeManager& schemes, PassEvaluator* out);
};

#endif
