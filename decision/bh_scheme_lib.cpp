/*
 * Supplies pass evaluators and scheme predicates as static functions that keep no state and read
 * the world model afresh at each call. Each Generate hands EvaluateScheme::Make an evaluator
 * together with the predicate that says when it applies. An evaluator returns false to veto a
 * candidate and true to let it go on, whatever its name suggests, and may also edit the
 * candidate's Security or Priority. The scheme predicates in BH_Condition look only at the agent's
 * position, its role and the set-play phase.
 */
#include "decision/bh_scheme_lib.h"

#include <cmath>
#include <cstring>

#include "decision/agent.h"
#include "decision/routecrawler.h"
#include "runtime/serverparam.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

// Our own set play is under way (the phases before play on).
bool OwnSetPlayPhase() { return wm::situation.setplayphase != SPP_PlayOn; }

// The agent stands in the danger strip in front of the own goal on one side: x from the
// own goal line over the penalty-area length, y from that side's touchline to the far
// side of the goal area.
bool InOwnGoalStrip(bool left) {
  if (wm::situation.setplayphase != SPP_PlayOn) return false;
  const float hl = ServerParam::semi_pitch_length, hw = ServerParam::semi_pitch_width;
  const float g = ServerParam::goal_area_width / 2.0f;
  const Rect strip = left ? Rect(-hl, ServerParam::penalty_area_length - hl, -hw, g)
                          : Rect(-hl, ServerParam::penalty_area_length - hl, -g, hw);
  return strip.IsWithin(wm::Self.pos);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Ghost opponents
// ---------------------------------------------------------------------------------------

EvaluateScheme* ES_Bhpass_Ghosts::Generate() {
  return EvaluateScheme::Make(ES_Bhpass_Ghost_Eva, ES_Bhpass_Ghost_Active);
}

bool ES_Bhpass_Ghosts::ES_Bhpass_Ghost_Active(Scheme*) { return wm::FieldInfo.dirdanger.num_danger_players > 0; }

bool ES_Bhpass_Ghosts::ES_Bhpass_Ghost_Eva(PassInfo* info) {
  const DirectionDanger& dd = wm::FieldInfo.dirdanger;
  const int now = wm::CurrentCycle();
  const TVector<float> rel = info->ReceivePoint - wm::Self.pos;
  for (int i = dd.num_danger_players - 1; i >= 0; --i) {
    const Player& ghost = wm::TheirPlayer(dd.danger_players[i]);
    if (ghost.domain.IsKnown(now) && ghost.domain.At(now).Isthrough(rel.Angle(), rel.mod())) {
      info->Security = 0.0f;
      return false;
    }
    const float m = ghost.MinDist(info->ReceivePoint);
    // Compares metres with cycles, so the ghost is credited with one metre per cycle: a MinDist of
    // 6 against 7 ReceiveCycles is a veto, 8 against 7 is not. The 0.1 test still catches a ghost
    // on the receive point when ReceiveCycles is 0.
    if (m < 0.1f || m < info->ReceiveCycles) {
      info->Security = 0.0f;
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Our own set plays
// ---------------------------------------------------------------------------------------

EvaluateScheme* BH_SetPlay_ForbidKick::Generate() { return EvaluateScheme::Make(ForbidPass, CanActive); }

bool BH_SetPlay_ForbidKick::CanActive(Scheme*) { return wm::ball.kickable && OwnSetPlayPhase(); }

bool BH_SetPlay_ForbidKick::ForbidPass(PassInfo* info) {
  if (info->RouteSecurity < 0.85f) return false;
  if (Agent::bhcharacter.Cal_DefD_Around(info->ReceivePoint) > 0.5f) return false;
  const float defence = wm::FieldInfo.GetDefensiveSensitivity(info->ReceivePoint);
  if (wm::situation.GoalieKickMode && defence > 0.85f) return false;
  if (wm::situation.PlayMode == PM_Play_On) return true;
  // With a drop-ball time of 0 (no drop ball) the limit never grows.
  const int period = ServerParam::drop_ball_time;
  const int elapsed = wm::CurrentCycle() - wm::situation.ModeChangeTime;
  // Whole drop-ball periods since the mode change, each loosening the limit below by 0.12: with a
  // period of 100 and 250 cycles elapsed, k is 2 and the limit 1.04. A mode change dated ahead of
  // the current cycle counts as 0.
  const int k = period > 0 && elapsed > 0 ? elapsed / period : 0;
  return !(defence > 0.8f + 0.12f * k);
}

EvaluateScheme* BH_SetPlay_PassClose::Generate() { return EvaluateScheme::Make(CloseToTeammate, CanActive); }

bool BH_SetPlay_PassClose::CanActive(Scheme* s) { return BH_SetPlay_ForbidKick::CanActive(s); }

bool BH_SetPlay_PassClose::CloseToTeammate(PassInfo* info) {
  const TVector<float> to_receiver = wm::GetPlayer(info->Receiver).pos - wm::Self.pos;
  const float a = std::fabs(NormalizeAngle(to_receiver.Angle() - info->Direction, -180.0f));
  // The bonus falls from 0.5 straight at the receiver to 0.25 at 20 degrees and 0 at 30.
  // NNResolution assigns Priority afresh, so the bonus lasts only if this runs after it, as a post
  // evaluator does.
  if (info->RouteSecurity >= 0.9f && a < 30.0f) info->Priority += 0.5f * CosDeg(3.0f * a);
  return true;
}

// ---------------------------------------------------------------------------------------
// Control-scheme predicates
// ---------------------------------------------------------------------------------------

bool BH_Condition::InDangerArea_Left(Scheme*) { return InOwnGoalStrip(true); }
bool BH_Condition::InDangerArea_Right(Scheme*) { return InOwnGoalStrip(false); }

bool BH_Condition::InDangerArea(Scheme*) {
  const float hl = ServerParam::semi_pitch_length;
  return wm::Self.pos.x >= -hl && wm::Self.pos.x <= -0.285f * hl;
}

bool BH_Condition::RegionPlayerActive(Scheme*) {
  return wm::Self.pos.x > 30.0f && IsForwardRole(wm::Self.rolename) && std::strchr(wm::Self.rolename, 'C') != nullptr;
}

// Returns true for passes that may be played. Unlike in BH_SetPlay_ForbidKick, the defence limit
// stays at 0.8 however long the kick takes.
bool BH_Condition::GoalieKickForbidPass(PassInfo* info) {
  if (info->RouteSecurity < 0.85f || info->ReceiveCycles < 7.0f) return false;
  if (Agent::bhcharacter.Cal_DefD_Around(info->ReceivePoint) > 0.5f) return false;
  return !(wm::FieldInfo.GetDefensiveSensitivity(info->ReceivePoint) > 0.8f);
}
