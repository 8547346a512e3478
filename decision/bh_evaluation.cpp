/*
 * Gathers the evaluators of the active schemes into two fixed arrays on each Update, one list for
 * before the rating and one for after.
 */
#include "decision/bh_evaluation.h"

#include "decision/routecrawler.h"

EvaluateScheme* EvaluateScheme::Make(PassEvaluator evaluator, SchemePredicate active) {
  EvaluateScheme* s = new EvaluateScheme;
  s->SetEternal(0.1f);
  s->IsActive = active;
  s->evaluator = evaluator;
  return s;
}

int BH_Eva_Pass::Collect(SchemeManager& schemes, PassEvaluator* out) {
  int count = 0;
  for (Scheme* s = schemes.FirstActive(); s != nullptr && count < kMaxEvaluators; s = schemes.NextActive()) {
    PassEvaluator e = static_cast<EvaluateScheme*>(s)->evaluator;
    // A scheme without an evaluator takes no slot, so the list has no gaps and the count covers
    // usable entries only.
    if (e != nullptr) out[count++] = e;
  }
  return count;
}

void BH_Eva_Pass::Update(int cycle) {
  PreCount = 0;
  PostCount = 0;
  PreSchemes.Update(cycle);
  PostSchemes.Update(cycle);
  PreCount = Collect(PreSchemes, PreEvaluators);
  PostCount = Collect(PostSchemes, PostEvaluators);
}

float BH_Eva_Pass::ConsidePassSecurity(PassInfo* info) { return info->RouteSecurity; }
