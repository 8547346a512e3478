/*
 * Turns the chosen body action and the age of what was last seen into weighted look directions and
 * a view width for the Mediator. PredictNextSightInf has to run before the decision, because
 * Covered answers from the sight it records. DoVisualDecision then refreshes ball_valid_cycles,
 * fetches the best body proposal and predicts after_pos, which the width choice and the ball look
 * both read. A fixed view, a look plan or a ball search can end the decision early. Otherwise the
 * action type sets the weights with which the ball, pass, path, defence and offside looks file
 * their requests.
 */
#include "skills/visualsystem.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/client.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/skill.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

int Now() { return wm::CurrentCycle(); }

float DirConf(float direction) { return wm::FieldInfo.dirdanger.DirConf(direction); }

// Clamped because asin of a quotient rounded just beyond 1 would be NaN.
float ASinDeg(float v) { return std::asin(std::min(1.0f, std::max(-1.0f, v))) * kRad2Deg; }
float ATanDeg(float v) { return std::atan(v) * kRad2Deg; }

// The player has a position estimate from some cycle.
bool Placed(const Player& p) { return &p != &wm::NULLPLAYER && p.pos_time >= 0; }

// The own goalkeeper holds the ball after catching it.
bool GoalieHoldsAfterCatch() { return wm::situation.PlayMode == PM_My_Goalie_Catch_Ball; }

// How poorly a confidence stands against the least valid one, in [0, 1].
float Staleness(float conf) {
  // The 0.2 puts full staleness 0.2 below the least valid confidence. If that least value were
  // 0.5, a confidence of 0.5 would give 0.5 / 0.7, about 0.71, and 0.3 would give 1.
  return std::min(1.0f, (1.0f - conf) / (1.0f - ClientParam::min_valid_conf + 0.2f));
}

// Tests two ranges of ActionType, so it depends on the order of the enumerators: one inserted
// inside a range becomes a ball action.
bool IsBallAction(ActionType t) {
  return (t >= Action_pass_waiting && t <= Action_fast_dribble) ||
         (t >= Action_hold_ball && t <= Action_clear_ball);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The sight of this cycle
// ---------------------------------------------------------------------------------------

void VisualSystem::PredictNextSightInf() {
  if (wm::Self.ViewChangeTime == Now() && !wm::situation.ClockStopped) {
    sight_due = true;
    head_dir = wm::Self.headfacing;
    // The narrow width is taken whatever width is in force, so Covered vouches only for the middle
    // of a wider view.
    narrow_width = MySelf::MyViewWidth(VW_Narrow);
  } else {
    // head_dir and narrow_width keep their old values here, which is why Covered tests sight_due
    // first.
    sight_due = false;
  }
}

bool VisualSystem::Covered(float direction) const {
  // The difference is normalised so that the test works across the wrap: with the head at 170 and
  // a width of 45, direction -175 is 15 degrees off and counts as covered.
  return sight_due && std::fabs(NormalizeAngle(direction - head_dir)) <= narrow_width / 2.0f;
}

// ---------------------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------------------

void VisualSystem::Raise(VisualObjType, float direction, float weight) {
  // The object kind plays no part in the request; only direction and weight reach the Mediator. A
  // direction that fails the range test is dropped without notice to the caller.
  Mediator& m = Agent::mediator;
  if (m.ValidRequestAng(direction, 0.0f)) m.enroll(weight, direction);
}

void VisualSystem::Raise(VisualObjType kind, float direction, float half_width, float weight) {
  if (half_width < 2.0f) {
    Raise(kind, direction, weight);
    return;
  }
  // Each of the three passes the range test on its own, so an edge can be requested while the
  // middle is out of reach. Direction 30, half width 10 and weight 1 give 0.7 at 30 and 0.4 at 20
  // and 40.
  Raise(kind, direction, 0.7f * weight);
  Raise(kind, direction - half_width, 0.4f * weight);
  Raise(kind, direction + half_width, 0.4f * weight);
}

void VisualSystem::Findforgetobj(VisualObjType kind, float direction, float half_width, float weight) {
  float a = direction - half_width;
  // The step of two thirds of the half width spreads the probes from one edge to just short of the
  // other: direction 0 with half width 30 probes about -30, -10, 10 and 30. A half width of 0 puts
  // all four on the same direction.
  for (int k = 0; k < 4; ++k, a += 0.666f * half_width) {
    const float c = DirConf(a);
    // The factor saturates at confidence 0.75 and below. At 0.85 it is 0.6, so the request gets
    // 0.3 of the weight.
    if (c < 0.9f && !Covered(a)) Raise(kind, a, std::min(1.0f, (1.0f - c) * 4.0f) * weight * 0.5f);
  }
}

void VisualSystem::Raiseplayer(Player& player, float weight) {
  if (!Placed(player)) return;
  const int now = Now();
  RingSector domain;
  // Only the first sector of the domain is looked at, however many it holds. Unlike the probes
  // further down, this request is filed even where the due sight already covers it.
  if (player.domain.Read(now, domain) && domain.valid && domain.count > 0) {
    const float inner = domain.r - domain.dr;
    // Widens the sector by the angle that one metre spans at the ring's inner radius, about 5.7
    // degrees at 10 m. An inner radius near or below zero would break the division, so it counts
    // as every direction.
    const float a = inner < 0.001f ? 180.0f : ATanDeg(1.0f / inner);
    Raise(VO_Player, domain.sectors[0].dir, domain.sectors[0].half + a, weight);
    return;
  }
  const float R = player.ActiveRadius(now);
  const float D = player.distance;
  // Half the angle under which a circle of radius R appears from distance D: 5 m at 10 m gives
  // about 30 degrees. Taking at least R as the divisor limits it to 90 when the agent stands
  // inside the circle.
  float h = R > 0.0f ? ASinDeg(R / std::max(D + 0.001f, R)) : 0.0f;
  // The position is newer than the last sight of the player, so it did not come from seeing him,
  // and the interval is widened.
  if (player.last_seen_time < player.pos_time) h += 10.0f;
  Findforgetobj(VO_Player, player.global_dir, h, weight);
}

// ---------------------------------------------------------------------------------------
// How long the ball's estimate holds
// ---------------------------------------------------------------------------------------

void VisualSystem::UpdateMinITcycles() {
  const Situation& s = wm::situation;
  if (s.BallController > 0) {
    min_it_cycles = 0;
    it_player = s.BallController;
    return;
  }
  const int c = static_cast<int>(s.ControlCycles);
  // Without a new ball update, and with the expected interceptor unseen, a count that has not
  // shrunk brings no news, so the old one just runs down: with 4 stored and 5 computed, 3 is kept.
  // It can pass below zero, and DirValidateball hands back values under 1 unchanged.
  if (!wm::ball.updated && c >= min_it_cycles && Player::IsUniformNo(it_player) &&
      !wm::GetPlayer(it_player).seen_this_cycle) {
    --min_it_cycles;
    return;
  }
  min_it_cycles = c;
  it_player = s.FutureController;
}

int VisualSystem::DirValidateball(int n) {
  // The path array holds ten positions, so this limit also guards its bounds.
  if (n > 10) n = 10;
  if (n < 1) return n;
  TVector<float> path[10];
  wm::ball.PredictPos(path, n);
  // The extremes are kept relative to the ball's current direction, so that a path
  // around the direction straight behind (where directions wrap at 180) reads as the
  // short arc it is.
  const float base = wm::ball.global_dir;
  // The arc of directions already accepted. It starts as the ball's current direction alone, which
  // is not itself checked.
  float lo = 0.0f, hi = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const TVector<float> rel = path[i - 1] - wm::Self.pos;
    const float theta = NormalizeAngle(rel.Angle() - base);
    // The margin for the path's uncertainty grows with each predicted cycle: for cycle 3 at 20 m
    // it is asin(3 / 30), about 5.7 degrees.
    const float s = ASinDeg(i / (rel.mod() + 10.0f));
    // Only an edge that reaches beyond the accepted arc is checked; directions inside it are not
    // looked up again.
    if (theta - s < lo) {
      if (DirConf(base + theta - s) < 0.81f) {
        extend_look = true;
        // Aims 10 degrees past the poorly seen edge. With base 20, theta -8 and s 5 the edge lies
        // at 7 and the look goes to -3.
        extend_dir = NormalizeAngle(base + theta - s - 10.0f);
        return i;
      }
      lo = theta - s;
    }
    if (theta + s > hi) {
      if (DirConf(base + theta + s) < 0.81f) {
        extend_look = true;
        extend_dir = NormalizeAngle(base + theta + s + 10.0f);
        return i;
      }
      hi = theta + s;
    }
  }
  return n;
}

void VisualSystem::Updatebvalidt() {
  const int now = Now();
  Ball& ball = wm::ball;
  // DirValidateball only ever sets this flag, so it is cleared here to keep a request from an
  // earlier cycle from lasting.
  extend_look = false;
  // The path check is redone while the estimate still holds or when both position and velocity
  // have just arrived, since a path prediction rests on the velocity.
  if (ball_valid_cycles > 0 || (ball.updated && ball.vel_seen)) {
    UpdateMinITcycles();
    ball_valid_cycles = DirValidateball(min_it_cycles);
  } else if (!ball.updated) {
    // Keeps falling below zero, so a negative value tells how long the estimate has been out of
    // date.
    --ball_valid_cycles;
  } else {
    // Updated without a velocity: the count is minus the age of the position, so a fix from this
    // cycle gives 0 and one two cycles old gives -2.
    ball_valid_cycles = ball.pos_time - now;
  }
  // Time does not run while the clock is stopped, so the estimate is not allowed to count as
  // expired.
  if (wm::situation.ClockStopped && ball_valid_cycles < 0) ball_valid_cycles = 0;
  if (ball_valid_cycles > 0) {
    Player& nearest = wm::FieldInfo.GetPlayer_Close2Ball(0);
    if (&nearest != &wm::NULLPLAYER) {
      const float err = std::max(1.0f, ball.PosError(now).mod());
      // A player who may already reach the ball can kick it anywhere, which voids the predicted
      // path. Half the position error, counted as at least 1 m, is taken off the gap: a gap of 1.4
      // m is compared as 0.9 m.
      if ((nearest.pos - ball.pos).mod() - err / 2.0f < nearest.kickable_area) ball_valid_cycles = 0;
    }
  }
}

// ---------------------------------------------------------------------------------------
// View width
// ---------------------------------------------------------------------------------------

bool VisualSystem::BallClose() const {
  const Ball& ball = wm::ball;
  const int now = Now();
  // Sorts out balls beyond the feel distance plus one cycle of travel at top speed before any
  // prediction is made.
  if (!ball.pos_valid() || ball.distance > ServerParam::feel_distance + ServerParam::ball_speed_max) return false;
  if (ball.kickable) return true;
  const float error = (ball.PosError(now) + ball.VelError(now)).mod();
  // Compares both positions after this cycle, so after_pos must be set before the call. The error
  // shortens the allowed distance, so a doubtful estimate does not count as close.
  return (ball.PredictPos(1) - after_pos).mod() < ServerParam::feel_distance - error && ball_valid_cycles > 0;
}

void VisualSystem::DoViewModeDecision(bool ball_close) {
  Mediator& m = Agent::mediator;
  const Ball& ball = wm::ball;
  if (wm::Self.is_goalie && GoalieHoldsAfterCatch()) {
    m.SetViewWidth(VW_Wide);
    Log::rec.LogAction(16, "wide1");
  } else if (ball.distance > 50.0f) {
    m.SetViewWidth(VW_Wide);
    Log::rec.LogAction(16, "wide2");
  } else if (ball.distance > 30.0f) {
    m.SetViewWidth(VW_Normal);
    Log::rec.LogAction(16, "normal1");
  } else if (ball_close) {
    m.SetViewWidth(VW_Narrow);
    // With the next sight two or more cycles off, the change is sent at once instead of only being
    // set in the Mediator.
    if (wm::Self.ViewChangeTime - Now() >= 2) {
      Log::rec.LogAction(16, "visualsystem1");
      // The receive thread sends its own view changes under the parse/update mutex;
      // holding it here keeps the two from interleaving on the view record.
      std::lock_guard<std::mutex> lock(parse_update_mutex);
      Perceptron::sensory.change_view(VW_Narrow, VQ_High);
    }
  } else if ((ball.PredictPos(1) - after_pos).mod() < ServerParam::feel_distance) {
    // Here the ball is predicted within feel distance although BallClose refused it, for instance
    // because of the error margin. The width narrows but no immediate change is sent. When none of
    // the branches applies, the Mediator's width is left as it was.
    m.SetViewWidth(VW_Narrow);
    Log::rec.LogAction(16, "visualsystem2");
  }
}

// ---------------------------------------------------------------------------------------
// The decision
// ---------------------------------------------------------------------------------------

bool VisualSystem::DoSchemes() {
  schemes.Update();
  for (Scheme* s = schemes.FirstActive(); s != nullptr; s = schemes.NextActive()) {
    // The cast is unchecked, so schemes may hold nothing but VisualScheme objects.
    VisualScheme* v = static_cast<VisualScheme*>(s);
    // The step runs before the plan's width, target and weight are read, because it receives the
    // plan and may change them.
    const bool alone = v->step != nullptr && v->step(v);
    if (v->fix_width) Agent::mediator.SetViewWidth(v->width);
    // For a player the target is his number; for other kinds it is a global direction.
    if (v->kind == VO_Player) Raiseplayer(wm::GetPlayer(static_cast<int>(v->target)), v->weight);
    else Raise(v->kind, v->target, v->weight);
    // The deciding plan's own request is already filed at this point; plans after it are not run
    // this cycle.
    if (alone) return true;
  }
  return false;
}

void VisualSystem::DoVisualDecision() {
  Updatebvalidt();
  Agent::mediator.Getbestaction(best);
  const MySelf& self = wm::Self;
  // Where the agent will stand after this cycle: one step of its velocity, plus the acceleration
  // along the body if the best proposal is a dash.
  after_pos = self.pos + self.vel;
  if (best.type == CMD_dash) after_pos += Polar2Vector(Actions::DashGain(best.param1) * Skill::action.Dashrate(), self.bodyfacing);

  const bool close = BallClose();
  DoViewModeDecision(close);
  // Has to come before the first request, because Raise drops directions outside the view range.
  Agent::mediator.SetViewRange();
  if (fixed_view.fixed) {
    // The range runs from `from` up to `to`: its middle and its edges.
    const float half = NormalizeAngle(fixed_view.to - fixed_view.from, 0.0f) * 0.5f;
    // A range from 170 to -170 wraps to a width of 20, so the half is 10 and the middle is 180,
    // the same direction as -180.
    Raise(VO_Direction, NormalizeAngle(fixed_view.from + half, -180.0f), half, 1.0f);
    return;
  }
  if (DoSchemes()) return;
  // When a search for the ball is under way, none of the looks below may compete with it.
  if (FindBall()) return;

  const ActionType t = best.action_type;
  const float att = wm::Self.attackness();
  // d, g, h and a shape the ball look and have no defaults, so each branch must set all four. m
  // weighs the pass look, c switches the controller look, b weighs the look past the ball's path,
  // f the defence look and e the offside look.
  float d, g, h, a, m = 0.0f, c = 1.0f, b = 0.2f, f = 0.0f, e = 0.0f;
  if (self.is_goalie) {
    d = 0.4f, g = 4.0f, h = 0.6f, a = 0.001f, c = 0.0f, b = 0.1f;
    // The goalkeeper files his player looks right here; m, f and e stay 0, so the later calls add
    // nothing for him.
    if (GoalieHoldsAfterCatch()) DoPassLook(1.0f);
    else DoGoalieLook(0.1f);
  } else if (t == Action_interception) {
    d = 0.5f, g = 3.0f, h = 0.5f, a = 0.15f, m = 0.2f, c = 0.0f;
  } else if (t == Action_positioning_offense || t == Action_positioning_offside) {
    // The pass look grows with the attacking tendency: 0.6 gives 0.8 * 0.3 = 0.24.
    d = 0.5f, g = 5.0f, h = 0.3f, a = 0.001f, m = (0.5f * att + 0.5f) * 0.3f, e = 1.0f;
    f = att < 0.4f ? 0.2f : 0.0f;
  } else if (t == Action_positioning_defense) {
    d = 0.5f, g = 5.0f, h = 0.3f, a = 0.001f, e = 1.0f;
    m = att > 0.8f ? 0.2f * att : 0.0f;
    // Weighs threats against the agent's own tendency, so a fully attacking player files no
    // defence look here.
    f = wm::Self.GetDefsensitivity() * (1.0f - att) * 0.4f;
  } else if (t == Action_positioning_block || t == Action_positioning_mark) {
    // First the opponent whom this cycle's defensive task blocks or marks.
    const DF_Arrangement* task = Agent::positioning.HistoryTask(Now());
    if (task != nullptr && Player::IsTheirPlayer(task->defendee)) AssureOpp(task->defendee, 0.5f, 4.0f, 0.001f);
    d = 0.3f, g = 3.0f, h = 0.2f, a = 0.001f, b = 0.1f, f = 0.1f;
  } else if (IsBallAction(t)) {
    // With d and h at 0 the ball look shrinks to the bare 0.001, leaving the neck to the pass look
    // at full weight.
    d = 0.0f, g = 1.0f, h = 0.0f, a = 0.001f, m = 1.0f, c = 0.0f, b = 0.0f;
  } else {
    d = 0.3f, g = 3.0f, h = 0.2f, a = 0.05f, m = 0.1f * att + 0.1f, f = 0.2f - 0.1f * att, e = 1.0f;
  }
  // Cycles for which the ball may go unseen before its look gains weight: none up to a validity of
  // 5, one at 6, two from 7 on. An interceptor gets none.
  const float r = t == Action_interception ? 0.0f
                                           : static_cast<float>(std::min(std::max(ball_valid_cycles - 5, 0), 2));

  // A ball that close needs no look, as it lies or soon will lie within feel distance.
  if (!close) AssureBall(d, g, h, a, r);
  if (c > 0.0f) DoControllerLook();
  DoPassLook(m);
  DoExtendITLook(b);
  DoDefendLook(f);
  DoOffsideLook(e);
}

bool VisualSystem::FindBall() {
  const Ball& ball = wm::ball;
  const Situation& s = wm::situation;
  // The estimate is good enough when it still holds, its confidence is at least 0.35 and the ball
  // is not lost; in open play a lost ball is tolerated.
  if ((ball_valid_cycles > 0 || ball.pos_valid()) && (!ball.lost || s.PlayMode == PM_Play_On) &&
      ball.conf >= 0.35f)
    return false;
  // A look around the old position is worthwhile if that direction is poorly seen and not about to
  // be shown, or if the ball is not lost and still fairly certain. With the clock stopped it goes
  // straight to the full scan.
  if (!s.ClockStopped && ((!Covered(ball.global_dir) && DirConf(ball.global_dir) < 0.8f) ||
                          (!ball.lost && ball.conf > 0.5f))) {
    const float age = static_cast<float>(Now() - ball.pos_time);
    if (1.5f * age <= ball.distance && age <= 10.0f) {
      // Allows the ball 1.5 m of drift per cycle. Four cycles at 10 m give atan2(6, 10), about 31
      // degrees, doubled to 62. The half width is at least 40, and the age test before it keeps it
      // at 90 or less.
      Raise(VO_Ball, ball.global_dir, 2.0f * std::max(20.0f, ATan2Deg(1.5f * age, ball.distance)), 1.0f);
      return true;
    }
  }
  DoSeek(1.0f);
  return true;
}

void VisualSystem::Seek(float weight, float base, bool away_from_sixth) {
  for (int k = 0; k < 12; ++k) {
    const float a = NormalizeAngle(base + 30.0f * k);
    if (Covered(a)) continue;
    const float c = DirConf(a);
    if (c > 0.9f) continue;
    // Steps from the sixth direction (k = 5): 5 for the first, 6 for the last.
    const float far = away_from_sixth ? 1.0f + std::fabs(k - 5.0f) / 6.0f : 1.0f;
    // Unseen directions weigh most: confidence 0 gives 0.6 of the weight, 0.5 gives 0.45. The
    // constant 0.3 keeps a half-known direction in the running.
    Raise(VO_Direction, a, ((1.0f - c) * 0.3f + 0.3f) * weight * far);
  }
}

void VisualSystem::DoSeek(float weight) { Seek(weight, 0.0f, false); }

void VisualSystem::DoSeek(float weight, float base) { Seek(weight, base, true); }

void VisualSystem::AssureBall(float d, float g, float h, float a, float r) {
  const Ball& ball = wm::ball;
  const int now = Now();
  // Within 25 m the velocity must be fresh as well, so the age counts from its last sight; farther
  // off the position is enough.
  const int seen = ball.distance < 25.0f ? ball.vel_time : ball.pos_time;
  // Grows by d / g for each unseen cycle beyond the grace r. With d 0.5, g 5 and r 1, a ball
  // unseen for 4 cycles gets 3 / 5 * 0.5 = 0.3.
  float w = std::max(0.0f, (static_cast<float>(now - seen) - r) / std::max(g, 1.0f) * d);
  float dir, s;
  if (wm::situation.BallController > 0) {
    const TVector<float> rel = ball.Pos(ball.pos_time) - after_pos;
    const float D = rel.mod() + 0.001f;
    // A controlled ball may be kicked any way, so the look covers the whole circle it could have
    // reached since its last position, including the coming cycle. Once that circle takes in the
    // agent, the half width is 90 degrees.
    const float R = static_cast<float>(now - ball.pos_time + 1) * ServerParam::ball_speed_max;
    dir = rel.Angle();
    s = ASinDeg(std::min(R, D) / D);
  } else if (ball_valid_cycles < 1) {
    dir = ball.global_dir;
    s = 15.0f;
  } else {
    // Aims from where the agent will be to where the ball will be, since the next sight comes
    // after both have moved.
    const TVector<float> rel = ball.PredictPos(1) - after_pos;
    dir = rel.Angle();
    s = std::max(5.0f, ATanDeg(ball.ActiveRadius(now) / (rel.mod() + 1.0f)));
  }
  w += a;
  // An expired estimate adds h on top of the age term, which makes the ball look jump in weight.
  if (ball_valid_cycles < 1) w += h;
  if (!ball.lost) Raise(VO_Ball, dir, s, w);
  else if (ball.known) Findforgetobj(VO_Ball, dir, s, w);
  else FindBall();
}

void VisualSystem::AssureOpp(int n, float b, float c, float d) {
  Player& o = wm::TheirPlayer(n);
  // A zero c would divide the age term below. With b 0.5, c 4 and d 0.001, an opponent placed 4
  // cycles ago gets 0.501.
  if (!Placed(o) || c == 0.0f) return;
  Raise(VO_Player, o.global_dir, d + static_cast<float>(Now() - o.pos_time) * b / c);
}

void VisualSystem::DoControllerLook() {
  const int n = wm::situation.BallController;
  // Only another teammate in control is of interest, and only while the ball's confidence is below
  // 0.92.
  if (n < 1 || n > 11 || n == Agent::MyNumber || !(wm::ball.conf < 0.92f)) return;
  Player& mate = wm::MyPlayer(n);
  // The report of a pass or of control has to be at most two cycles older than the last body
  // sense.
  const int since = Perceptron::sensory.LastSenseTime - 2;
  const bool heard = wm::ball.heard_pass_time >= since || (mate.heard_control && mate.heard_control_time >= since);
  if (!heard) return;
  Raiseplayer(mate, 2.0f);
  // Raiseplayer may file nothing when his surroundings are well seen, so this plain request keeps
  // his direction in play.
  Raise(VO_Player, mate.global_dir, 0.3f);
}

void VisualSystem::DoPassLook(float x) {
  if (x <= 0.0f) return;
  // The numbered players 1 to 11 of each side only: the pass look follows players by
  // their number, so one seen without number is left to the other looks.
  for (int n = 1; n <= 11; ++n) {
    if (n == Agent::MyNumber) continue;
    Player& p = wm::MyPlayer(n);
    if (!Placed(p)) continue;
    const float pr = LookTeammatePriority(p);
    if (pr > 0.0001f) Raiseplayer(p, pr * x);
  }
  for (int n = 1; n <= 11; ++n) {
    Player& p = wm::TheirPlayer(n);
    if (!Placed(p)) continue;
    const float pr = LookOppPriority(p);
    if (pr > 0.0001f) Raiseplayer(p, pr * x * 0.7f);
  }

  const Ball& ball = wm::ball;
  const bool it = best.action_type == Action_interception;
  const InterceptionInfo& mine = wm::Self.IT_inf;
  // The goalkeeper matters only if a shot is near: the agent has the ball or is going for it, and
  // stands in the shooting area.
  if ((ball.kickable || it) && wm::FieldInfo.shoot_area.IsWithin(wm::Self.pos)) {
    bool shot;
    if (it) {
      shot = shoot.GuessShoot(mine.point, mine.cycles) > 0.0f;
    } else {
      // Without a shot proposal, two points 1 m ahead and 3 m to either side are tried, so the
      // keeper is also checked when a small shift would open a shot.
      shot = best.action_type == Action_shoot || shoot.GuessShoot(ball.pos + TVector<float>(1.0f, 3.0f), 0.0f) > 0.0f ||
             shoot.GuessShoot(ball.pos + TVector<float>(1.0f, -3.0f), 0.0f) > 0.0f;
    }
    if (shot) {
      const int g = wm::FieldInfo.their_goalie;
      // An unknown goalkeeper number is mapped to NULLPLAYER, which the test below recognises by
      // address.
      Player& keeper = g >= 1 && g <= 11 ? wm::TheirPlayer(g) : wm::NULLPLAYER;
      if (&keeper == &wm::NULLPLAYER || !keeper.known) {
        const float top = (wm::PitchInfo.theirgoal_top - wm::Self.pos).Angle();
        const float span = NormalizeAngle((wm::PitchInfo.theirgoal_bottom - wm::Self.pos).Angle() - top);
        // With no keeper to look at, the whole goal mouth is probed. The span is normalised
        // against the wrap and may be negative, hence the absolute half width.
        Findforgetobj(VO_Direction, NormalizeAngle(top + span / 2.0f), std::fabs(span) / 2.0f, x);
      } else {
        // An interception further off makes the keeper less urgent: 4 cycles away gives 0.25, up
        // to 2 cycles gives full weight.
        const float q = ball.kickable ? 1.0f : (mine.cycles > 2.0f ? 1.0f / mine.cycles : 1.0f);
        const float age = static_cast<float>(Now() - keeper.last_seen_time) + 0.1f;
        Raiseplayer(keeper, std::min(1.2f, age * 0.33f * std::min(1.0f, GetOffTmtConcern(keeper))) * q * x);
      }
    }
  }
  // The ball handler waits to see its receiver before it passes.
  const BallHandle& handler = Agent::ballhandle;
  if (handler.WaitPassLook() && Player::IsMyPlayer(handler.BestPass.Receiver)) {
    // Twice the usual weight, so that the receiver beats the other looks and the waiting pass can
    // go ahead.
    Raiseplayer(wm::GetPlayer(handler.BestPass.Receiver), 2.0f * x);
    Raise(VO_Direction, handler.BestPass.Direction, 0.3f * x);
  }
}

void VisualSystem::DoDefendLook(float f) {
  if (f <= 0.0f) return;
  for (int n = 1; n <= 11; ++n) {
    Player& p = wm::TheirPlayer(n);
    if (!Placed(p) || p.distance > ClientParam::def_concern_area) continue;
    const float pr = DefLookOppPry(p);
    if (pr >= 0.001f) Raiseplayer(p, pr * f * 0.5f);
  }
}

void VisualSystem::DoGoalieLook(float w) {
  for (int n = 1; n <= 11; ++n) {
    Player& p = wm::TheirPlayer(n);
    if (!Placed(p)) continue;
    const float s = p.GetDefsensitivity();
    // The cut at 0.6 leaves squares of at least 0.36, above the 0.1 below which GetPriority
    // returns 0.
    if (s < 0.6f) continue;
    // For a sensitivity of 0.8 the square is 0.64: a fresh opponent gets 0.064, one with staleness
    // 0.25 gets 0.64 * 0.5 = 0.32.
    const float pr = FreshOrCovered(p) ? 0.1f * s * s : GetPriority(s * s, Staleness(p.conf));
    if (pr > 0.0001f) Raise(VO_Player, p.global_dir, w * pr);
  }
}

void VisualSystem::DoExtendITLook(float b) {
  if (extend_look && b > 0.0f && !Covered(extend_dir)) Raise(VO_Direction, extend_dir, 0.25f * b);
}

void VisualSystem::DoOffsideLook(float e) {
  if (e <= 0.0f) return;
  Field& field = wm::FieldInfo;
  // A look helps only while offside is suspected but not established, and only for a player with a
  // strong attacking tendency.
  if (wm::Self.attackness() < 0.7f || field.IsOffside() || !field.Maybeoffside()) return;
  // Keeps a negative answer from being used as a player number.
  const int n = std::max(field.OffsideDefiner(), 0);
  Log::rec.LogAction(26, "suspicious offside %d", n);
  Raiseplayer(wm::TheirPlayer(n), 0.5f * e);
}

// ---------------------------------------------------------------------------------------
// Weights of players
// ---------------------------------------------------------------------------------------

bool VisualSystem::FreshOrCovered(const Player& p) const {
  return (Now() - p.pos_time <= 1 && p.known) || (Covered(p.global_dir) && !p.lost);
}

float VisualSystem::GetOffTmtConcern(Player& p) {
  if (p.distance > ClientParam::passable_distance) return 0.0f;
  const float own = p.GetOffsensitivity();
  if (IsForwardRole(p.rolename) && own > 0.8f) return 1.0f;
  const float s = own - wm::Self.GetOffsensitivity();
  // Compares his attacking sensitivity with the agent's: equal values give 0.6, 0.1 less gives
  // 0.56, and more than 0.15 less gives nothing.
  return s < -0.15f ? 0.0f : 0.4f * s + 0.6f;
}

float VisualSystem::LookTeammatePriority(Player& p) {
  if (p.distance > ClientParam::passable_distance) return 0.0f;
  const float concern = GetOffTmtConcern(p);
  if (FreshOrCovered(p)) return 0.1f * concern;
  // Rises by 0.07 for each cycle without a position: three cycles give 0.81, and from the sixth on
  // it stays at 1. The concern then scales it.
  return std::min(1.0f, static_cast<float>(Now() - p.pos_time) * 0.07f + 0.6f) * concern;
}

float VisualSystem::GetOffOppConcern(Player& p) {
  if (p.distance > ClientParam::passable_distance) return 0.0f;
  const float s = p.GetOffsensitivity() - wm::Self.GetOffsensitivity();
  // Stricter than for teammates: an opponent more than 0.05 below the agent's own sensitivity is
  // already ignored.
  return s < -0.05f ? 0.0f : 0.4f * s + 0.6f;
}

float VisualSystem::LookOppPriority(Player& p) {
  if (p.distance > ClientParam::passable_distance) return 0.0f;
  // A fresh opponent keeps only a hundredth, against a tenth for a fresh teammate, so passing
  // looks go to stale players first.
  const float factor = FreshOrCovered(p) ? 0.01f
                                         : std::min(1.0f, static_cast<float>(Now() - p.pos_time) * 0.07f + 0.6f);
  const bool keeper = p.is_goalie || (wm::FieldInfo.their_goalie >= 1 && &p == &wm::TheirPlayer(wm::FieldInfo.their_goalie));
  // The 0.1 keeps the goalkeeper in view even when his position alone raises no concern.
  return factor * (GetOffOppConcern(p) + (keeper ? 0.1f : 0.0f));
}

// The root lifts small staleness: 0.25 already counts as half. Concerns under 0.1 are cut to
// nothing.
float VisualSystem::GetPriority(float a, float b) { return a < 0.1f ? 0.0f : a * std::sqrt(b); }

float VisualSystem::GetDefOppConcern(Player& p) {
  // As much as the defence would care to mark him: his danger, how far he stands from
  // my defensive place for the next ball position, and how far from me.
  const TVector<float> home = wm::formation.GetDefensivePoint(wm::situation.NextControlBallPos());
  return Agent::positioning.Getmarkpriority(p.GetDefsensitivity(), (p.pos - home).mod(), (p.pos - wm::Self.pos).mod());
}

float VisualSystem::DefLookOppPry(Player& p) {
  const float concern = GetDefOppConcern(p);
  if (FreshOrCovered(p)) return 0.05f * concern;
  // A stale opponent is weighed by lost confidence here, not by the cycles since his last position
  // as in the pass look.
  return GetPriority(concern, Staleness(p.conf));
}

float VisualSystem::GetDefTmtConcern(Player&) { return 0.0f; }

// ---------------------------------------------------------------------------------------
// Not used by the cycle
// ---------------------------------------------------------------------------------------

void VisualSystem::GetStrategyRequestAngles() {
  const float dir = (TVector<float>(45.0f, 0.0f) - wm::Self.pos).Angle();
  Raise(VO_Direction, dir, MySelf::MyViewAngle(VW_Normal), 1.0f);
}

float VisualSystem::GetPromisingAngle(VisualObjType kind, int number) {
  const MobileObject& o = kind == VO_Ball ? static_cast<const MobileObject&>(wm::ball)
                                          : static_cast<const MobileObject&>(wm::GetPlayer(number));
  return o.conf > o.min_valid_conf ? o.global_dir : 0.0f;
}
