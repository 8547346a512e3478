/*
 * Keeps the team's view of the match for the current cycle: clock, play mode, score, ball control,
 * game state and a short description of what is happening on the field. Heard modes wait in a
 * queue until UpdateMode applies them, and each one resets ball, set-play and penalty state in
 * OnChangeMode. JudgeSituation works out who controls the ball and ends with UpdateState, which
 * observes or infers the field state and stores it by cycle. UpdateTime has to come before the
 * mode changes, which are stamped with CurrentTime, and JudgeGameState relies on the BallFree and
 * BallController that JudgeSituation leaves behind.
 */
#include "worldmodel/strategy.h"

#include <algorithm>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "runtime/stopwatch.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

// While the clock is stopped T is ignored and CurrentTime stands still; StoppedRun counts the
// repeated cycles and returns to 0 as soon as the clock runs again.
void Situation::UpdateTime(bool stopped, int T) {
  ClockStopped = stopped;
  Log::recmsg.SetSuspended(stopped);
  wm::SetCurrentCycle(stopped ? CurrentTime : T);
  if (stopped) {
    ++StoppedRun;
    // Every store keyed by cycle steps back by one, so that the repeated cycle finds
    // its rings where the next new cycle expects them.
    wm::TimeShift();
    Perceptron::TimeShift();
    Skill::TimeShift();
    Agent::TimeShift();
    World::stopwatch.TimeShift();
  } else {
    CurrentTime = T;
    StoppedRun = 0;
  }
}

// Only queues the mode; nothing changes until UpdateMode. When the queue is full the count
// restarts at 0, so the modes waiting in it are dropped and the new one becomes the first entry.
void Situation::HearMode(TeamPlayMode mode) {
  if (HeardModeCount >= MAX_HEARD_MODES) HeardModeCount = 0;
  HeardModes[HeardModeCount++] = mode;
}

// Modes are applied in the order heard, because each one's effect can depend on the mode before it
// through PrevPlayMode.
void Situation::UpdateMode() {
  for (int i = 0; i < HeardModeCount; ++i) SetPlayMode(HeardModes[i]);
  HeardModeCount = 0;
}

// PrevPlayMode must be saved before OnChangeMode runs, which compares the two. A repeated mode is
// not filtered out: its effects run again, with PrevPlayMode equal to the new mode.
void Situation::SetPlayMode(TeamPlayMode mode) {
  PrevPlayMode = PlayMode;
  PlayMode = mode;
  OnChangeMode(mode);
}

void Situation::OnChangeMode(TeamPlayMode mode) {
  ModeChangeTime = CurrentTime;
  if (mode != PM_Play_On && PrevPlayMode == PM_Play_On) Perceptron::sensory.ForgetAll(true);
  // Forgetting the ball comes before the centre placement below; in the other order a kick-off
  // would wipe the position it has just set.
  switch (mode) {
    case PM_My_Kick_Off: case PM_Their_Kick_Off: case PM_My_Corner_Kick: case PM_Their_Corner_Kick:
    case PM_My_Goal_Kick: case PM_Their_Goal_Kick: case PM_Drop_Ball: case PM_Their_Back_Pass:
    case PM_My_Back_Pass: case PM_My_Penalty_Setup: case PM_Their_Penalty_Setup:
      wm::ball.ForgetKnown();
      wm::ball.forget();
      break;
    default:
      break;
  }
  const bool kick_off = mode == PM_My_Kick_Off || mode == PM_Their_Kick_Off;
  // Clearing the flag at half time lets the PM_Before_Kick_Off that follows put the ball at the
  // centre, even if a goal was the last event of the half.
  if (kick_off || mode == PM_Half_Time) AfterGoal = false;
  // The ball is at the centre spot, at rest: before a half's kick-off and from every
  // kick-off on. After a goal it stays in the goal, where it is seen, until the
  // kick-off brings it to the centre.
  if (kick_off || (mode == PM_Before_Kick_Off && !AfterGoal)) {
    const TimedData<NoiseVector> centre(NoiseVector(0, 0, 0), CurrentTime);
    wm::ball.Parse_HearPos(centre);
    wm::ball.Parse_HearVel(centre);
    // The estimate is also set directly, so code that reads wm::ball later in this cycle already
    // finds the ball at rest on the centre spot.
    wm::ball.pos = TVector<float>(0, 0);
    wm::ball.conf = 1.0f;
    wm::ball.vel = TVector<float>(0, 0);
  }
  switch (mode) {
    case PM_Before_Kick_Off: case PM_Their_Offside: case PM_Their_Free_Kick_Fault:
    case PM_Their_Catch_Fault: case PM_Their_Back_Pass:
      GoalieKickMode = false;
      setplayphase = SPP_Begin;
      break;
    case PM_My_Kick_Off: case PM_My_Kick_In: case PM_My_Corner_Kick: case PM_My_Free_Kick:
    case PM_My_Indirect_Free_Kick:
      setplayphase = SPP_Begin;
      break;
    case PM_My_Goal_Kick:
      GoalieKickMode = true;
      setplayphase = SPP_Begin;
      wm::ball.ForgetKnown();
      break;
    case PM_My_Goalie_Catch_Ball:
      GoalieKickMode = true;
      Agent::setplay.goalie.move_count = ServerParam::goalie_max_moves;
      // A catch announced outside play-on does not replace the running mode. If PM_My_Free_Kick is
      // followed by the catch, PlayMode goes back to PM_My_Free_Kick, while the move allowance and
      // GoalieKickMode set here remain.
      if (PrevPlayMode != PM_Play_On) PlayMode = PrevPlayMode;
      break;
    case PM_Their_Goalie_Catch_Ball:
      if (PrevPlayMode != PM_Play_On) PlayMode = PrevPlayMode;
      break;
    case PM_Drop_Ball:
      setplayphase = SPP_PlayOn;
      GoalieKickMode = false;
      break;
    case PM_Play_On:
      Agent::setplay.goalie.move_count = -1;
      break;
    case PM_My_Penalty_Setup: {
      Penalty& penalty = Agent::setplay.penalty;
      // Walks through the numbers 1 to 11 and wraps: 10 gives 11, and 11 gives 11 % 11 + 1 = 1.
      penalty.shooter = penalty.shooter % 11 + 1;
      // The heard side has to be taken first, since the test below decides on it. That test acts
      // only while count is 0; every miss or score raises count and so switches it off.
      TakePenaltySide();
      if (penalty.count == 0 && penalty.side == MySide) penalty.reverse();
      break;
    }
    case PM_Their_Penalty_Setup: {
      Penalty& penalty = Agent::setplay.penalty;
      TakePenaltySide();
      if (penalty.count == 0 && penalty.side == TheirSide) penalty.reverse();
      break;
    }
    case PM_My_Penalty_Miss: case PM_Their_Penalty_Miss: case PM_My_Penalty_Score:
    case PM_Their_Penalty_Score:
      Agent::setplay.penalty.reverse();
      ++Agent::setplay.penalty.count;
      break;
    default:
      break;
  }
}

void Situation::TakePenaltySide() {
  // The referee's word on which goal the shoot-out uses; until one is heard the
  // penalty keeps its start-up side.
  const char heard = Perceptron::sensory.PenaltySideLetter;
  if (heard != 0) Agent::setplay.penalty.side = heard;
}

// Any side other than MySide counts as theirs. The call must precede the change to
// PM_Before_Kick_Off, or AfterGoal is still false there and the ball estimate jumps to the centre.
void Situation::UpdateScore(char side) {
  if (side == MySide) ++OurScore;
  else ++TheirScore;
  AfterGoal = true;
}

// g runs from 0 at x = -pitch_length / 2 to 1 at the other end, and weighs a against 1 - d. With a
// = 0.8, d = 0.4 and the ball at x = 0, e = 0.4 + 0.3 = 0.7, so the threshold is 0.5 and a shared
// ball (s = 0.5) counts as attack. With e at 0.5 or less the threshold is 0.6 and the same share
// does not.
bool Situation::SetSituationMode(float a, float d, float s, const TVector<float>& ball) {
  const float g = ball.x / ServerParam::pitch_length + 0.5f;
  const float e = a * g + (1.0f - d) * (1.0f - g);
  const float threshold = e > 0.5f ? 0.5f : 0.6f;
  return s >= threshold;
}

bool Situation::IsControllerOrFutureController(int n) const {
  // The n > 0 test keeps a caller's -1 from matching BallController, which is -1 while the ball is
  // free.
  return n > 0 && (n == BallController || n == FutureController);
}

bool Situation::IsControllerOrFutureController(char side, int n) const {
  // Opponents are stored as 12 to 22, so their uniform number 3 becomes 14. A number outside 1 to
  // 11 is taken as already converted.
  if (side == TheirSide && n >= 1 && n <= 11) return IsControllerOrFutureController(n + 11);
  return IsControllerOrFutureController(n);
}

TVector<float> Situation::NextControlBallPos() const {
  // The predicted point is used only for a free ball with a reliable velocity and a valid future
  // controller; otherwise the present ball position stands in for it.
  if (BallFree && wm::ball.vel_conf >= 0.8f && Player::IsValidNo(FutureController)) return NextControlPoint;
  return wm::ball.pos;
}

GameState Situation::JudgeGameState() {
  const int m = PlayMode;
  GameState result = GS_None;
  // Besides passing the state through, this ends our own set-play handling, so it is used only for
  // states in which we are not taking a set play.
  auto their_or_play_on = [&](GameState s) {
    setplayphase = SPP_PlayOn;
    GoalieKickMode = false;
    return s;
  };
  switch (m) {
    case PM_Before_Kick_Off:
      result = GS_Before_Kick_Off;
      break;
    case PM_My_Kick_Off: case PM_My_Kick_In: case PM_My_Corner_Kick: case PM_My_Free_Kick:
    case PM_Their_Offside: case PM_Their_Free_Kick_Fault: case PM_Their_Catch_Fault:
    case PM_Their_Back_Pass: case PM_My_Indirect_Free_Kick:
      result = GS_Our_Set_Play;
      break;
    case PM_Their_Kick_Off: case PM_Their_Kick_In: case PM_Their_Corner_Kick: case PM_Their_Goal_Kick:
    case PM_Their_Free_Kick: case PM_My_Offside: case PM_My_Free_Kick_Fault: case PM_My_Catch_Fault:
    case PM_My_Back_Pass: case PM_Their_Indirect_Free_Kick:
      result = their_or_play_on(GS_Their_Set_Play);
      break;
    case PM_Play_On:
      // With the ball kickable the previous game state is kept, together with setplayphase and
      // GoalieKickMode, so a set play we are carrying out is not cut off by the change to play-on.
      if (wm::ball.kickable) return gamestate;
      result = their_or_play_on(GS_Play_On);
      break;
    case PM_My_Goal_Kick: {
      if (!wm::ball.pos_valid()) {
        result = GS_Our_Set_Play;
        break;
      }
      const TVector<float> b = wm::ball.pos;
      const TVector<float> d1 = b - wm::PitchInfo.our_goalkick_spot_top;
      const TVector<float> d2 = b - wm::PitchInfo.our_goalkick_spot_bottom;
      // The distances are squared, so 3.0 means about 1.73 m, and the ball must be that far from
      // both goal-kick spots.
      const bool far = d1.x * d1.x + d1.y * d1.y > 3.0f && d2.x * d2.x + d2.y * d2.y > 3.0f;
      const bool moving = wm::ball.speed_valid() && wm::ball.speed > 0.5f;
      const bool goalie = ClientParam::goalie;
      auto play_on = [&] {
        setplayphase = SPP_PlayOn;
        return GS_Play_On;
      };
      if (!goalie) {
        const int g = wm::FieldInfo.our_goalie;
        // For field players, a ball controlled by our goalie keeps the set play going even when it
        // is far from the spots or moving.
        if (!BallFree && g >= 1 && BallController == g) result = GS_Our_Set_Play;
        else if (far || moving) result = play_on();
        else result = GS_Our_Set_Play;
      } else {
        // For the goalie, distance decides first. Near a spot, kickable is tested before moving,
        // so a ball rolling within his reach does not end the set play.
        if (far) result = play_on();
        else if (wm::ball.kickable) result = GS_Our_Set_Play;
        else if (moving) result = play_on();
        else result = GS_Our_Set_Play;
      }
      break;
    }
    default:
      // Relies on the penalty modes lying together in the enum, from PM_My_Penalty_Setup to
      // PM_Their_Penalty_Score.
      if (m >= PM_My_Penalty_Setup && m <= PM_Their_Penalty_Score) result = GS_Penalty;
      else result = GS_None;
      break;
  }
  gamestate = result;
  return result;
}

// CurrentTime does not advance in a stopped cycle, so moving these stamps back by one lets the
// time elapsed since them still grow by one.
void Situation::TimeShift() {
  LastSightCycle -= 1;
  ModeChangeTime -= 1;
}

// ---- ball control -------------------------------------------------------------------

namespace {

// Appends the players of one side, nearest the ball first, who control the ball, up to
// the list's capacity; the walk ends at the first player more than 4 m from the ball.
template <class At>
int CollectControllers(int count, At at, int* out, int capacity) {
  int n = 0;
  for (int i = 0; i < count && n < capacity; ++i) {
    const int number = at(i);
    const Player& p = wm::GetPlayer(number);
    if ((p.pos - wm::ball.pos).mod() > 4.0f) break;
    if (p.is_control_ball) out[n++] = number;
  }
  return n;
}

// The latest entry names the player: its cycle becomes now; else the player is appended.
void Renew(ControlHistory& hist, int player, int now) {
  if (!hist.empty() && hist.latest().player == player) hist.latest().time = now;
  else hist.append(player, now);
}

}  // namespace

bool Situation::IsController(int n) const {
  if (n == Agent::MyNumber && wm::ball.kickable) return true;
  for (int i = 0; i < OurControllerCount; ++i)
    if (OurControllers[i] == n) return true;
  for (int i = 0; i < TheirControllerCount; ++i)
    if (TheirControllers[i] == n) return true;
  return false;
}

void Situation::JudgeSituation() {
  OurControllerCount = TheirControllerCount = 0;
  const Field& field = wm::FieldInfo;
  Ball& ball = wm::ball;
  // With the ball 30 m or more away and its confidence at 0.9 or less, both lists stay empty, and
  // the ball counts as free unless it is kickable.
  if ((ball.pos - wm::Self.pos).mod() < 30.0f || ball.conf > 0.9f) {
    OurControllerCount = CollectControllers(
        field.num_teammates, [&](int i) { return field.MyPlayerNum_Close2Ball(i); }, OurControllers, MAX_CONTROLLERS);
    TheirControllerCount = CollectControllers(
        field.num_opponents, [&](int i) { return field.TheirPlayerNum_Close2Ball(i); }, TheirControllers,
        MAX_CONTROLLERS);
  }
  ControllerCount = OurControllerCount + TheirControllerCount;

  // Opponents take precedence: on a contested ball the nearest controlling opponent becomes
  // BallController, and ControlShare below records the contest as 0.5.
  if (TheirControllerCount > 0) BallController = TheirControllers[0];
  else if (OurControllerCount > 0) BallController = OurControllers[0];
  else if (ball.kickable) BallController = Agent::MyNumber;
  else BallController = -1;
  BallConf = ball.conf;
  BallFree = BallController == -1;

  if (!BallFree) {
    if (TheirControllerCount == 0) ControlShare = 1.0f;
    else ControlShare = (OurControllerCount > 0 || ball.kickable) ? 0.5f : 0.0f;
    // A held ball makes the table stale, so the first free cycle afterwards asks for a full one.
    InterceptionCached = false;
  } else {
    // The table of the previous cycle is carried on from the latest sight unless the
    // ball changed against its estimate.
    if (ball.refreshed) InterceptionCached = false;
    Skill::interception.SetInterceptionInfo(!InterceptionCached);
    InterceptionCached = true;
  }
  AttackMode = SetSituationMode(wm::Self.attackness(), wm::Self.defendness(), ControlShare, ball.pos);

  if (!BallFree) {
    Renew(CtrlHist, BallController, CurrentTime);
    Renew(FutureHist, CtrlHist.latest().player, CurrentTime);
  } else {
    // Catches a possession that was never observed. If CtrlHist ends at cycle 100 and FutureHist
    // at 104, then 104 > 103 and the expected player is entered as controller at 104. This must
    // precede the renewal below, which can change the latest FutureHist entry.
    if (ball.IsOtherKick() && !FutureHist.empty() && FutureHist.latest().time > CtrlHist.latest().time + 3)
      CtrlHist.append(FutureHist.latest().player, FutureHist.latest().time);
    if (FutureHist.empty() || ball.update_time > FutureHist.latest().time)
      Renew(FutureHist, FutureController, CurrentTime);
  }
  if (!BallFree) {
    FutureController = BallController;
    ControlCycles = 0.0f;
  }
  // Comes last because Observe and Attack read this cycle's BallFree, controllers and interception
  // figures.
  UpdateState();
}

// ---- field-state track --------------------------------------------------------------

namespace {

bool SeenOrHeard(const MobileObject& o) { return o.seen_this_cycle || o.heard_pos_taken; }

// The risk around a holder's position.
float RiskAround(const TVector<float>& pos) { return Agent::bhcharacter.Cal_DefD_Around(pos); }

bool BallWithinKickable(const Player& p) { return (p.pos - wm::ball.pos).mod() < p.kickable_area; }

}  // namespace

// Tells whether this cycle brings evidence for a fresh observation. A set play is observed once on
// entry and then only counted on by Infer; for a held ball, perceiving the holder alone is enough.
// The cast requires every FieldStateTrack to be the base part of a Situation.
bool FieldStateTrack::Observable(const FieldState& prev) const {
  const Situation& sit = static_cast<const Situation&>(*this);
  if (sit.PlayMode != PM_Play_On) return prev.kind != FS_SetPlay;
  const Ball& ball = wm::ball;
  switch (prev.kind) {
    case FS_Intercept: return SeenOrHeard(ball);
    case FS_Hold:
      return SeenOrHeard(ball) || (Player::IsUniformNo(prev.player) && SeenOrHeard(wm::GetPlayer(prev.player)));
    case FS_Unknown: return ball.seen_this_cycle;
    default: return true;
  }
}

void FieldStateTrack::Infer(const FieldState& prev) {
  current = prev;
  ++current.duration;
  const float conf = std::min(wm::ball.conf, wm::GetPlayer(prev.player).conf);
  if (prev.kind == FS_Intercept) {
    current.conf = conf;
    current.cycles = prev.cycles - 1.0f;
    // An interception counts down one cycle at a time: 1.4 becomes 0.4, which is below 0.5, so the
    // player is assumed to have the ball. From then on cycles carries the risk around him instead
    // of a time.
    if (current.cycles < 0.5f) {
      current.kind = FS_Hold;
      current.duration = 1;
      current.cycles = RiskAround(current.pos);
    }
  } else if (prev.kind == FS_Hold) {
    current.conf = conf;
    // Without new evidence the risk drifts towards 1: 0.5 becomes 0.55, then 0.595.
    current.cycles = 0.9f * prev.cycles + 0.1f;
  }
}

// Rates the attack from 1 (ours) to 0 (theirs), drawn towards the middle by pressure or a recent
// change of side. Our ball with an opponent in kicking range, held by them before, gives 1 - 0.2 -
// 0.2 = 0.6. Needs current.ismine to be set already.
float FieldStateTrack::Attack(const FieldState& prev) const {
  const Situation& sit = static_cast<const Situation&>(*this);
  const Field& field = wm::FieldInfo;
  const Interception& it = Skill::interception;
  float attack;
  if (current.ismine) {
    attack = 1.0f;
    if (field.num_opponents > 0 && BallWithinKickable(field.TheirPlayer_Close2Ball(0))) {
      attack -= 0.2f;
      if (!prev.ismine) attack -= 0.2f;
    } else if (sit.BallFree && it.their_cycles < it.our_cycles + 1.0f) {
      attack -= 0.2f;
    }
  } else {
    attack = 0.0f;
    if (field.num_teammates > 0 && BallWithinKickable(field.MyPlayer_Close2Ball(0))) {
      attack += 0.2f;
      if (prev.ismine) attack += 0.3f;
    } else if (sit.BallFree && it.our_cycles < it.their_cycles + 1.0f) {
      attack += 0.2f;
      if (prev.ismine) attack += 0.2f;
    }
  }
  return attack;
}

void FieldStateTrack::Observe(const FieldState& prev) {
  const Situation& sit = static_cast<const Situation&>(*this);
  const Ball& ball = wm::ball;
  ObserveTime = sit.CurrentTime;
  current = FieldState();
  current.duration = 1;
  if (sit.PlayMode != PM_Play_On) {
    current.kind = FS_SetPlay;
    current.pos = ball.pos;
  } else if (!ball.pos_valid()) {
    current.kind = FS_Unknown;
    current.conf = 1.0f;
  } else if (sit.BallFree) {
    current.kind = FS_Intercept;
    current.player = sit.FutureController;
    current.ismine = Player::IsMyPlayer(current.player);
    const Player& p = wm::GetPlayer(current.player);
    current.cycles = p.IT_inf.cycles;
    current.pos = p.IT_inf.point;
    current.conf = std::min(ball.conf, p.conf);
    const Field& field = wm::FieldInfo;
    if (field.num_players > 0) {
      const Player& near = field.GetPlayer_Close2Ball(0);
      if (near.MinDist(ball.pos) < near.kickable_area) {
        // hold is 1 inside the kickable area and falls with distance beyond it: kickable area 1.0,
        // active radius 0.9 and distance 1.5 give u = 0.5 and hold 0.5. The 0.1 keeps the divisor
        // above zero for a zero radius.
        const float u = ((near.pos - ball.pos).mod() - near.kickable_area) / (0.1f + near.active_radius);
        current.hold = u < 0.0f ? 1.0f : 1.0f - u;
      }
    }
  } else {
    current.kind = FS_Hold;
    // The previous holder is kept while he is still among the controllers, so a contested ball
    // does not switch players and restart the duration each cycle.
    current.player =
        Player::IsUniformNo(prev.player) && sit.IsController(prev.player) ? prev.player : sit.BallController;
    current.ismine = Player::IsMyPlayer(current.player);
    current.conf = 1.0f;
    current.pos = wm::GetPlayer(current.player).pos;
    current.hold = 1.0f;
    if (current.ismine) current.cycles = RiskAround(current.pos);
  }
  if (current.kind == FS_Intercept || current.kind == FS_Hold) current.attack = Attack(prev);
  // The same kind with the same player continues the run: a previous duration of 7 gives 1 + 7 =
  // 8. For an unknown ball the player does not matter.
  if (current.kind == prev.kind && (current.kind == FS_Unknown || current.player == prev.player))
    current.duration += prev.duration;
}

void FieldStateTrack::UpdateState() {
  // This has to be a copy: Observe resets current before it compares with the previous state.
  const FieldState prev = current;
  if (Observable(prev)) Observe(prev);
  else Infer(prev);
  history.Store(static_cast<const Situation&>(*this).CurrentTime, current);
}
