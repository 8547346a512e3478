/*
 * Decides each cycle whether the player chases the ball, and builds the first command of the
 * chase. An active scheme has the first word and can force the chase or forbid it; otherwise the
 * player's own estimate is weighed against the teammates, the opponents, the edge of the pitch and
 * the duties of a back. These tests only read the estimates and the two rankings, so the table
 * must have been updated earlier in the same cycle. A positive decision ends in one command
 * enrolled with the Mediator.
 */
#include "skills/it_scheme_lib.h"

#include <cmath>

#include "decision/agent.h"
#include "runtime/log.h"
#include "skills/interception.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

namespace {

constexpr int kLogInterception = 14;

}  // namespace

// ---------------------------------------------------------------------------------------
// The interception decision
// ---------------------------------------------------------------------------------------

int Interception::intercept(const InterceptionInfo& info, Command& command) {
  command.type = CMD_none;
  // In a fixed plan the angle doubles as a code: 360 means dash with info.power, -360 means stay,
  // and another value is a direction to turn to.
  if (info.fixed) {
    if (std::fabs(info.angle - 360.0f) < 0.001f) command.dash(info.power);
    else if (std::fabs(info.angle + 360.0f) < 0.001f) command.stay(0.0f);
    else Agent::motion.turn_to(info.angle, command);
    return 0;
  }
  // The tolerated heading error grows with the ball's distance: 7 degrees with the ball at the
  // player, about 13.2 degrees at 10 m. An estimate that is not valid skips the turn and goes
  // straight to the run.
  const float ball_dist = (wm::ball.pos - wm::Self.pos).mod();
  if (info.valid && std::fabs(NormalizeAngle(info.angle - wm::Self.bodyfacing, -180.0f)) >
                        15.0f - 8.0f * std::exp(-0.15f * ball_dist)) {
    Agent::motion.turn_to(info.angle, command);
    return 1;
  }
  Agent::motion.run(info.power, command);
  return 2;
}

void Interception::Do_Intercept(InterceptionInfo& info) {
  Command command;
  intercept(info, command);
  Agent::mediator.enroll(command, Action_interception, 2.0f);
}

bool Interception::Is_IT_Priored(int me, int mate) {
  const Player& a = wm::GetPlayer(me);
  const Player& b = wm::GetPlayer(mate);
  if (a.rolename[0] == ' ') return false;
  if (b.rolename[0] == ' ') return true;
  const TVector<float> pa = wm::formation.GetFormationPoint(me);
  const TVector<float> pb = wm::formation.GetFormationPoint(mate);
  const TVector<float> target = wm::situation.NextControlBallPos();
  return (pa - target).mod2() < (pb - target).mod2();
}

bool Interception::WouldIntercept(char side, int number) {
  const Player& p = wm::GetPlayer(side, number);
  if (!p.is_goalie) return true;
  return wm::PitchInfo.their_penalty_area.IsWithin(p.IT_inf.point);
}

bool Interception::SmartInterception() {
  const int now = wm::CurrentCycle();
  it_schemes.Update(now);
  for (Scheme* s = it_schemes.FirstActive(); s != nullptr; s = it_schemes.NextActive()) {
    InterceptScheme* scheme = static_cast<InterceptScheme*>(s);
    // A scheme without a decision, or one that declines, passes the word to the next. One that
    // decides with do_intercept unset forbids the chase without further tests.
    if (scheme->decision == nullptr || !scheme->decision(scheme)) continue;
    if (!scheme->do_intercept) return false;
    Do_Intercept(scheme->info);
    return true;
  }

  const Ball& ball = wm::ball;
  MySelf& me = wm::Self;
  InterceptionInfo& own = me.IT_inf;
  if (ball.conf < 0.75f || ball.vel_conf < 0.7f || ball.lost || !wm::situation.BallFree) return false;
  // The table's cycle counts start from 1000 too; an estimate at that value gives nothing to
  // compare.
  if (std::fabs(own.cycles - 1000.0f) < 0.001f) return false;

  // Teammates, fastest first: who goes?
  for (int i = 0; i < my_count; ++i) {
    const int number = my_order[i];
    Player& mate = MyPlayer_CtrlOfBall(i);
    if (mate.is_goalie || number == Agent::MyNumber || &mate == &wm::NULLPLAYER) continue;
    // Each path below breaks or returns, so only the fastest eligible teammate is weighed. With
    // their_cycles 8, own 6 and mate 9, the player goes; with own 9 and mate 6 he leaves the ball.
    // Otherwise the chance decides, and between 0.45 and 0.55 the formation point nearer to the
    // ball's next control position does.
    const float c = calculatecontrol(own, mate.IT_inf, true);
    if (mate.IT_inf.cycles >= their_cycles && mate.IT_inf.cycles > own.cycles) break;
    if (own.cycles >= their_cycles && own.cycles > mate.IT_inf.cycles) return false;
    if (c > 0.55f) break;
    if (c < 0.45f) return false;
    if (Is_IT_Priored(Agent::MyNumber, number)) break;
    return false;
  }

  // Opponents, fastest first, up to the first one the player beats.
  const float threshold = wm::formationset.InterceptOption == 1 ? 0.3f : 0.45f;
  const bool forward = IsForwardRole(me.rolename);
  int stop_rank = -1;
  for (int i = 0; i < their_count; ++i) {
    Player& opp = TheirPlayer_CtrlOfBall(i);
    if (calculatecontrol(own, opp.IT_inf) >= threshold) {
      stop_rank = i;
      break;
    }
    if (!WouldIntercept(wm::situation.TheirSide, their_order[i]) || opp.is_goalie) continue;
    if (!forward) return false;
    // A forward still tries against a faster opponent unless he is at least 2 m further from the
    // meeting point: if the opponent runs 5 m, a forward 7 m away gives up and one 6.5 m away goes
    // on.
    const float opp_run = (opp.IT_inf.point - opp.pos).mod();
    if (opp_run + 2.0f <= (opp.IT_inf.point - me.pos).mod()) return false;
  }

  // A ball that leaves the pitch before the player gets there.
  const Rect& grown = wm::PitchInfo.pitch_grown;
  if (!grown.IsWithin(own.point)) {
    TVector<float> crossing;
    if (!grown.RayIntersection(Ray(ball.pos, ball.vel.Angle()), crossing)) return false;
    // The cycles at the player's running speed (the plan's power can be a dash power).
    const float speed = me.player_speed_max > 0.0f ? me.player_speed_max : 1.0f;
    const int n = static_cast<int>((crossing - me.pos).mod() / speed);
    const float d = ball.decay;
    // Sum of the decaying steps: speed 2, decay 0.94 and 5 cycles give about 8.87 m. Without decay
    // the formula would divide by zero, hence the plain product.
    const float rolled = d < 1.0f ? ball.vel.mod() * (1.0f - std::pow(d, static_cast<float>(n))) / (1.0f - d)
                                  : ball.vel.mod() * n;
    if ((crossing - ball.pos).mod() <= rolled) return false;
  }

  // Backs leave a ball that an opponent gets first, unless it is the one marking them.
  if (stop_rank >= 0 && IsBackRole(me.rolename) && own.cycles > TheirPlayer_CtrlOfBall(stop_rank).IT_inf.cycles) {
    // The probe command is thrown away; only the return code counts, as a back whose chase would
    // begin with an ordinary turn (code 1) loses too much time.
    Command probe;
    const bool marker = their_count > 0 && &TheirPlayer_CtrlOfBall(0) == &wm::FieldInfo.TheirPlayer_Close2Me(0);
    if (!(marker && intercept(own, probe) != 1)) return false;
  }

  Do_Intercept(own);
  return true;
}

// ---------------------------------------------------------------------------------------
// Intercept schemes
// ---------------------------------------------------------------------------------------

InterceptScheme* IT_after_dribble::Generate() {
  const int now = wm::CurrentCycle();
  InterceptScheme* s = new InterceptScheme;
  s->start = now;
  s->end = now;
  // IsOver measures gaps from here, so a new scheme is not taken for an interrupted one.
  s->last_check = now;
  s->priority = 0.99f;
  s->CanStart = Scheme::Eternal_True;
  s->IsOver = IT_after_dribble::IsOver;
  s->IsActive = Scheme::Eternal_True;
  s->decision = IT_after_dribble::IT_decision;
  s->started = false;
  s->do_intercept = true;
  return s;
}

bool IT_after_dribble::IT_decision(InterceptScheme* scheme) {
  scheme->started = true;
  // Copied afresh in each deciding cycle, so the forced chase follows the latest estimate.
  scheme->info = wm::Self.IT_inf;
  Log::rec.LogAction(kLogInterception, "force it after dribble");
  if (wm::situation.FutureController != Agent::MyNumber) Log::rec.LogAction(kLogInterception, "force it helpful");
  return true;
}

bool IT_after_dribble::IsOver(Scheme* s) {
  InterceptScheme* scheme = static_cast<InterceptScheme*>(s);
  const int now = wm::CurrentCycle();
  // IsOver renews last_check itself, so it has to run every cycle: a gap of two ends the scheme.
  if (now - scheme->last_check >= 2) return true;
  scheme->last_check = now;
  if (!wm::situation.BallFree) return true;
  const float fastest_mate = Skill::interception.MyPlayer_CtrlOfBall(0).IT_inf.cycles;
  if (wm::Self.IT_inf.cycles - fastest_mate > 3.0f) return true;
  // Still running at 10 cycles after the start, over at 11.
  return now - scheme->start > 10;
}
