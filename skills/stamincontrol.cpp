/*
 * Turns a wanted running speed into the one to use for offensive or defensive positioning; other
 * action types get their speed back unchanged. reducespeed combines a stamina factor, a factor for
 * the target's distance from the ball and the formation's tendencies, and the agent's role decides
 * which of them apply.
 */
#include "skills/stamincontrol.h"

#include <algorithm>
#include <cmath>

#include "decision/agent.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

// The agent's tendencies from its formation activity, limited to [0.05, 1].
float Limited(float v) { return std::min(std::max(v, 0.05f), 1.0f); }
float Attackness() { return Limited(wm::formationset.GetActivity(Agent::MyNumber).attackness); }
float Defendness() { return Limited(wm::formationset.GetActivity(Agent::MyNumber).defendness); }

}  // namespace

// Piecewise linear, with jumps at two limits: just above 5000 the factor is 0.7 but at 5000 it is
// 0.6, and at 2600 it drops from 0.2 to 0. At 5500 it is 500 / 5000 + 0.7 = 0.8.
float Stamincontrol::stmreduce(float s) const {
  if (s > 6500.0f) return 1.0f;
  if (s > 5000.0f) return (s - 5000.0f) / 5000.0f + 0.7f;
  if (s > 4000.0f) return (s - 4000.0f) / 5000.0f + 0.4f;
  if (s > 3000.0f) return (s - 3000.0f) / 5000.0f + 0.2f;
  if (s > 2600.0f) return 0.2f;
  return 0.0f;
}

// The pieces meet at their limits, so the factor has no jumps. At 32 m it is 0.62 attacking and
// 0.81 defending.
float Stamincontrol::attreduce(float d, bool attacking) const {
  if (d < 15.0f) return 1.0f;
  if (attacking) {
    if (d < 20.0f) return (20.0f - d) / 100.0f + 0.95f;
    if (d < 25.0f) return (25.0f - d) / 50.0f + 0.85f;
    if (d < 30.0f) return (30.0f - d) * 3.0f / 100.0f + 0.7f;
    if (d < 35.0f) return (35.0f - d) * 4.0f / 100.0f + 0.5f;
    if (d < 40.0f) return (40.0f - d) * 3.0f / 100.0f + 0.35f;
    return 0.35f;
  }
  if (d < 20.0f) return 1.0f;
  if (d < 25.0f) return (25.0f - d) / 100.0f + 0.95f;
  if (d < 30.0f) return (30.0f - d) * 2.0f / 100.0f + 0.85f;
  if (d < 35.0f) return (35.0f - d) * 2.0f / 100.0f + 0.75f;
  if (d < 40.0f) return (40.0f - d) * 3.0f / 100.0f + 0.6f;
  return 0.6f;
}

float Stamincontrol::reducespeed(const TVector<float>& target, float v, ActionType type,
                                 int mode) const {
  const float S = stmreduce(wm::Self.stamina);
  const float D = (target - wm::ball.pos).mod();
  const char* role = wm::Self.rolename;
  const bool play_on = wm::situation.gamestate == GS_Play_On;

  if (type == Action_positioning_offense) {
    if (mode != 2 && !play_on) v *= 0.6f * S;
    v *= 0.8f * Attackness() + 0.2f;
    if (IsBackRole(role)) v *= S;
    // The larger factor wins, so a fresh midfielder keeps his speed far from the ball and a tired
    // one keeps it close to the ball.
    if (IsMidfielderRole(role)) v *= std::max(attreduce(D, true), S);
    if (IsForwardRole(role) && v > 0.4f && target.x < wm::Self.pos.x - 3.0f) v = 0.4f;
    return v;
  }
  if (type == Action_positioning_defense) {
    if (mode == 1) return v * 0.3f * S;
    if (!play_on) return 0.8f * S;
    // The square root softens the product: 32 m away with stamina 4500 gives sqrt(0.81 * 0.5),
    // about 0.64, before the defending tendency.
    if (IsMidfielderRole(role))
      return v * Defendness() * static_cast<float>(std::sqrt(static_cast<double>(attreduce(D, false) * S)));
    if (!IsForwardRole(role)) return v;
    if (wm::FieldInfo.IsOffside()) return 1.0f;
    if (wm::FieldInfo.Maybeoffside()) return 0.8f;
    return v * std::max(0.4f, Defendness()) * S;
  }
  return v;
}
