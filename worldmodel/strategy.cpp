#include "worldmodel/strategy.h"

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "runtime/stopwatch.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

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
    World::stopwatch.TimeShift();
    Skill::TimeShift();
    Agent::TimeShift();
  } else {
    CurrentTime = T;
    StoppedRun = 0;
  }
}

void Situation::HearMode(TeamPlayMode mode) {
  if (HeardModeCount >= MAX_HEARD_MODES) HeardModeCount = 0;
  HeardModes[HeardModeCount++] = mode;
}

void Situation::UpdateMode() {
  for (int i = 0; i < HeardModeCount; ++i) SetPlayMode(HeardModes[i]);
  HeardModeCount = 0;
}

void Situation::SetPlayMode(TeamPlayMode mode) {
  PrevPlayMode = PlayMode;
  PlayMode = mode;
  OnChangeMode(mode);
}

void Situation::OnChangeMode(TeamPlayMode mode) {
  ModeChangeTime = CurrentTime;
  if (mode != PM_Play_On && PrevPlayMode == PM_Play_On) Perceptron::sensory.ForgetAll(true);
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
  if (mode == PM_Before_Kick_Off || mode == PM_My_Kick_Off || mode == PM_Their_Kick_Off) {
    // The ball is at the centre spot, at rest.
    const TimedData<NoiseVector> centre(NoiseVector(0, 0, 0), CurrentTime);
    wm::ball.Parse_HearPos(centre);
    wm::ball.Parse_HearVel(centre);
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
      penalty.shooter = penalty.shooter % 11 + 1;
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

void Situation::UpdateScore(char side) {
  if (side == MySide) ++OurScore;
  else ++TheirScore;
}

bool Situation::SetSituationMode(float a, float d, float s, const TVector<float>& ball) {
  const float g = ball.x / ServerParam::pitch_length + 0.5f;
  const float e = a * g + (1.0f - d) * (1.0f - g);
  const float threshold = e > 0.5f ? 0.5f : 0.6f;
  return s >= threshold;
}

bool Situation::IsControllerOrFutureController(int n) const {
  return n > 0 && (n == BallController || n == FutureController);
}

bool Situation::IsControllerOrFutureController(char side, int n) const {
  if (side == TheirSide && n >= 1 && n <= 11) return IsControllerOrFutureController(n + 11);
  return IsControllerOrFutureController(n);
}

TVector<float> Situation::NextControlBallPos() const {
  if (BallFree && wm::ball.vel_conf >= 0.8f && Player::IsValidNo(FutureController)) return NextControlPoint;
  return wm::ball.pos;
}

GameState Situation::JudgeGameState() {
  const int m = PlayMode;
  GameState result = GS_None;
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
      const bool far = d1.x * d1.x + d1.y * d1.y > 3.0f && d2.x * d2.x + d2.y * d2.y > 3.0f;
      const bool moving = wm::ball.speed_valid() && wm::ball.speed > 0.5f;
      const bool goalie = ClientParam::goalie;
      auto play_on = [&] {
        setplayphase = SPP_PlayOn;
        return GS_Play_On;
      };
      if (!goalie) {
        const int g = wm::FieldInfo.our_goalie;
        if (!BallFree && g >= 1 && BallController == g) result = GS_Our_Set_Play;
        else if (far || moving) result = play_on();
        else result = GS_Our_Set_Play;
      } else {
        if (far) result = play_on();
        else if (wm::ball.kickable) result = GS_Our_Set_Play;
        else if (moving) result = play_on();
        else result = GS_Our_Set_Play;
      }
      break;
    }
    default:
      if (m >= PM_My_Penalty_Setup && m <= PM_Their_Penalty_Score) result = GS_Penalty;
      else result = GS_None;
      break;
  }
  gamestate = result;
  return result;
}

void Situation::TimeShift() {
  LastSightCycle -= 1;
  ModeChangeTime -= 1;
}
