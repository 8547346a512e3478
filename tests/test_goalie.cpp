// The goalkeeper: rolling and shot-speed arithmetic, the top-level choice, positioning
// runs, its own interception search, the one-step dash, the positioning geometry, and a
// shot on goal, a ball behind the keeper and a cover point behind it on the server model,
// which the keeper reaches by running forwards or backing up.
#include "decision/goalie.h"
#include "support/self_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "servermodel/model.h"
#include "skills/goingthroughspeed.h"
#include "skills/skill.h"
#include "support/udp_sink.h"
#include "worldmodel/worldmodel.h"

namespace {

using testsupport::PlaceBall;
using testsupport::UdpSink;

constexpr float kHl = 52.5f;

class GoalieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server's least dash power, as its parameters announce it: a full backward dash.
    saved_min_power = ServerParam::min_power;
    ServerParam::min_power = -100.0f;
    testsupport::ResetSelf();
    wm::PitchInfo.Initialize(false);
    wm::situation = Situation();
    wm::situation.PlayMode = PM_Play_On;
    SetCycle(100);
    Agent::MyNumber = 1;
    wm::Self.is_goalie = true;
    wm::Self.decay = wm::Self.player_decay;
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
    Field& f = wm::FieldInfo;
    f.num_opponents = f.num_teammates = 0;
    ASSERT_TRUE(f.DF_Sensitivity.RestoreNet(SOURCE_DIR "/data/DF_Senweight"));
    const float half = 0.5f * ServerParam::ball_speed_max;
    ClientParam::safecatch_width = std::sqrt(ServerParam::catch_area_l * ServerParam::catch_area_l - half * half);
    Skill::action.last_catch_cycle = -100;
    Agent::mediator.ResetBuffer();
    keeper = Goalie();
  }
  void TearDown() override {
    ServerParam::min_power = saved_min_power;
    Skill::action.PreProcess();
    Agent::mediator.ResetBuffer();
    wm::Self.is_goalie = false;
    wm::situation = Situation();
    wm::SetCurrentCycle(0);
  }
  static void SetCycle(int t) {
    wm::SetCurrentCycle(t);
    wm::situation.CurrentTime = t;
    Skill::action.PreProcess();
  }
  static void PlaceSelf(float x, float y, float body) {
    wm::Self.pos = TVector<float>(x, y);
    wm::Self.bodyfacing = body;
  }
  // The best proposal so far.
  static PrioredCommand Best() {
    PrioredCommand best;
    Agent::mediator.Getbestaction(best);
    return best;
  }
  static bool AnyStartsWith(const std::vector<std::string>& sent, const char* prefix) {
    for (const std::string& s : sent)
      if (s.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // Runs the keeper with the ball kickable and catchable at (0.5, 0.5) from it and tells
  // whether the catch was sent; the proposals stay with the mediator.
  bool CatchesBallAtFeet() {
    PlaceBall(0.5f, 0.5f);
    Skill::action.last_catch_cycle = -100;
    return AnyStartsWith(RunKeeperSent(), "(catch");
  }

  // Puts the ball, at rest and not kickable, at `distance` and `angle` from the body,
  // with no step before a catch to wait for; true when it is catchable.
  static bool PlaceCatchableBall(float angle, float distance) {
    const TVector<float> rel = Polar2Vector(distance, angle);
    PlaceBall(rel.x, rel.y);
    wm::ball.kickable = false;
    wm::situation.BallFree = false;
    Skill::action.last_catch_cycle = -100;
    return wm::ball.catchable();
  }
  // The interception plan for the ball met at `cycles`, by a forward or a backward run;
  // null when there is none.
  const PassiveITInfo* PlanAt(float cycles, bool forward) const {
    for (int k = 0; k < keeper.it_count; ++k) {
      const PassiveITInfo& p = keeper.it_table[k];
      if (p.cycles == cycles && (p.speed > 0.0f) == forward) return &p;
    }
    return nullptr;
  }
  // Runs the keeper on empty proposals and gives what it sent at once.
  std::vector<std::string> RunKeeperSent() {
    Agent::mediator.ResetBuffer();
    UdpSink sink;
    keeper.Smartgoalie();
    return sink.TakeAll();
  }

  Goalie keeper;
  float saved_min_power = 0.0f;
};

// ---------------------------------------------------------------------------------------
// Arithmetic
// ---------------------------------------------------------------------------------------

TEST_F(GoalieTest, RollingTimeFollowsTheDecayAndIsNeverBeyondTheFullRoll) {
  struct Case {
    float speed, distance, want;
  } cases[] = {
      {3.0f, 10.0f, std::log(0.8f) / std::log(0.94f)},  // 3.61
      {3.0f, 0.0f, 0.0f},
      {3.0f, 50.1f, 1000.0f},  // beyond 3 / 0.06 = 50 m
      {3.0f, 50.0f, 1000.0f},  // exactly the full roll: never, not infinity
      {0.14f, 1.0f, 1000.0f},  // too slow to count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_NEAR(Goalie::ballrollingtime(c.speed, c.distance), c.want, 1e-3f);
  }
  EXPECT_NEAR(Goalie::ballrollingtime(3.0f, 10.0f), 3.606f, 1e-3f);
  const float almost = Goalie::ballrollingtime(3.0f, 49.9f);
  EXPECT_TRUE(std::isfinite(almost));
  EXPECT_GT(almost, 50.0f);
}

TEST_F(GoalieTest, RequiredSpeedCoversTheDistanceInTheCyclesAsTheBallRolls) {
  for (int n = 1; n <= 10; ++n) {
    const float v = Goalie::ballspeedrequired(12.0f, n);
    float travelled = 0.0f, speed = v;
    for (int c = 0; c < n; ++c) {
      travelled += speed;
      speed *= ServerParam::ball_decay;
    }
    EXPECT_NEAR(travelled, 12.0f, 1e-3f) << n;
  }
}

// ---------------------------------------------------------------------------------------
// The top-level choice
// ---------------------------------------------------------------------------------------

TEST_F(GoalieTest, FarBallOnlyWalksToTheGuardPointAtSetPlaySpeed) {
  PlaceSelf(-50.0f, 5.0f, 0.0f);
  PlaceBall(37.5f, -5.0f);  // the ball at (-12.5, 0), 37.8 m away
  UdpSink sink;
  EXPECT_EQ(keeper.Smartgoalie(), 1);
  ASSERT_EQ(Agent::mediator.CommandCount(), 1);
  const PrioredCommand best = Best();
  EXPECT_EQ(best.action_type, Action_positioning_defense);
  EXPECT_FLOAT_EQ(best.priority, 0.4f + 0.4f * 5.0f);
  // (-42.5, 0) lies 34 degrees off the body: a turn towards it.
  EXPECT_EQ(best.type, CMD_turn);
  EXPECT_GT(0.0f, best.param2);
  // Facing it, the walk is a dash that reaches setplay_speed.
  Agent::mediator.ResetBuffer();
  wm::Self.bodyfacing = (TVector<float>(-42.5f, 0.0f) - wm::Self.pos).Angle();
  keeper.Smartgoalie();
  const PrioredCommand walk = Best();
  EXPECT_EQ(walk.type, CMD_dash);
  EXPECT_NEAR(walk.param1, ClientParam::setplay_speed / Skill::action.Dashrate(), 0.01f);
  EXPECT_TRUE(sink.TakeAll().empty());  // nothing sent at once
}

TEST_F(GoalieTest, CatchableBallIsCaughtAtOnceEvenWhenKickable) {
  PlaceSelf(-48.0f, 2.0f, 0.0f);
  PlaceBall(0.5f, 0.5f);  // kickable and catchable
  ASSERT_TRUE(wm::ball.kickable);
  ASSERT_TRUE(wm::ball.catchable());
  UdpSink sink;
  EXPECT_EQ(keeper.Smartgoalie(), 1);
  const std::vector<std::string> sent = sink.TakeAll();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], std::string("(catch 45.00)", 14));
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);  // no kick proposed
  EXPECT_TRUE(Agent::mediator.IsViewWidthSet());
}

TEST_F(GoalieTest, CatchIsSentAtTheBallOnlyWhereTheServersCatchAnglesReachIt) {
  // The catch goes straight at the ball. The server turns a catch at most 90 degrees
  // from the body; the catch area is 1 m wide, so a ball farther round is caught only
  // within half a metre (less a margin) of the area's axis.
  PlaceSelf(-48.0f, 2.0f, 0.0f);
  struct Case {
    float angle, distance;  // the ball relative to the body
    bool caught;
    float direction;        // of the catch sent
  } cases[] = {
      {45.0f, 1.0f, true, 45.0f},
      {60.0f, 1.9f, true, 60.0f},       // near the far end of the 2 m area: still at the ball
      {-20.0f, 1.95f, true, -20.0f},
      {-90.0f, 1.1f, true, -90.0f},
      {100.0f, 1.0f, true, 90.0f},      // 0.17 m off the axis of a catch at 90
      {-110.0f, 1.1f, true, -90.0f},    // 0.38 m off it
      {120.0f, 1.1f, false, 0.0f},      // 0.55 m: beside the area
      {180.0f, 0.9f, false, 0.0f},      // straight behind
      {-150.0f, 1.1f, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    ASSERT_TRUE(PlaceCatchableBall(c.angle, c.distance));
    const std::vector<std::string> sent = RunKeeperSent();
    EXPECT_EQ(AnyStartsWith(sent, "(catch"), c.caught);
    if (c.caught) {
      char want[32];
      std::snprintf(want, sizeof want, "(catch %.2f)", c.direction);
      ASSERT_FALSE(sent.empty());
      EXPECT_EQ(std::string(sent[0].c_str()), want);
    } else {
      // Not caught: the keeper steps back towards the ball behind it, still facing
      // the play.
      EXPECT_EQ(Best().type, CMD_dash);
      EXPECT_LT(Best().param1, 0.0f);
    }
  }
}

TEST_F(GoalieTest, BallATeammateKickedLastIsKickedNotCaught) {
  // Catching a ball a teammate kicked is a back pass on the server. The control history
  // tells who played the ball last apart from the keeper itself.
  PlaceSelf(-48.0f, 2.0f, 0.0f);
  struct Case {
    std::vector<int> controllers;  // oldest first
    bool caught;
  } cases[] = {
      {{}, true},           // nobody known: the catch stands
      {{15}, true},         // an opponent's shot
      {{4}, false},         // a teammate's pass
      {{15, 4}, false},     // an opponent, then a teammate
      {{4, 15}, true},      // a teammate, then an opponent
      {{4, 1}, false},      // the teammate's pass the keeper has touched since
      {{15, 1}, true},      // the opponent's shot the keeper has touched since
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controllers.size() + 10 * (c.controllers.empty() ? 0 : c.controllers.back()));
    wm::situation.CtrlHist = ControlHistory();
    int t = 90;
    for (int n : c.controllers) wm::situation.CtrlHist.append(n, t++);
    EXPECT_EQ(CatchesBallAtFeet(), c.caught);
    if (!c.caught) {
      EXPECT_EQ(Best().type, CMD_kick);
    }
  }
}

TEST_F(GoalieTest, BallNotSeenThisCycleBesideAnOpponentIsNotCaught) {
  // The server takes a catch on the ball as it lies at the start of the cycle. A ball
  // last seen a cycle ago that an opponent could have kicked since may not be where the
  // estimate puts it, and a catch that finds no ball still bans the next catch: the
  // keeper clears it instead. A ball seen this cycle, or one no opponent can reach, is
  // caught.
  PlaceSelf(-48.0f, 2.0f, 0.0f);
  Field& f = wm::FieldInfo;
  f.num_opponents = 1;
  f.their_ball[0] = f.their_me[0] = f.threat_list[0] = 13;
  Player& opponent = wm::TheirTeam[1];
  struct Case {
    int seen_ago;          // cycles since the ball was last seen
    float opponent_dist;   // from the ball
    bool caught;
  } cases[] = {
      {0, 0.8f, true},   // seen now: the estimate is the ball
      {1, 0.8f, false},  // he may have kicked it since the last sight
      {2, 1.5f, false},  // within his kickable area and the margin
      {1, 2.0f, true},   // out of his reach
      {3, 4.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seen_ago * 10 + c.opponent_dist);
    keeper = Goalie();
    PlaceBall(0.5f, 0.5f);
    opponent = Player();
    opponent.conf = 1.0f;
    opponent.pos = wm::ball.pos + TVector<float>(c.opponent_dist, 0.0f);
    Skill::action.last_catch_cycle = -100;
    Agent::mediator.ResetBuffer();
    wm::ball.last_seen_time = wm::CurrentCycle() - c.seen_ago;
    UdpSink sink;
    keeper.Smartgoalie();
    EXPECT_EQ(AnyStartsWith(sink.TakeAll(), "(catch"), c.caught);
    if (!c.caught) {
      EXPECT_EQ(Best().type, CMD_kick);
    }
  }
  opponent = Player();
}

TEST_F(GoalieTest, BallATeammateTackledAfterTheOpponentIsKickedNotCaught) {
  // A tackle counts as a kick for the back-pass rule, and the tackler (up to tackle_dist
  // from the ball) is no controller in the history. A teammate seen tackling since the
  // opponent's control, from within reach of the ball, played it last.
  PlaceSelf(-48.0f, 2.0f, 0.0f);
  struct Case {
    int tackle_start;    // first cycle of the teammate's tackle freeze (0: no tackle)
    float tackler_dist;  // from the ball as it lay in the cycle before
    bool caught;
  } cases[] = {
      {0, 0.0f, true},      // the opponent's ball
      {96, 1.8f, false},    // tackled after the opponent's control (cycle 94)
      {96, 3.5f, true},     // a tackle out of reach of the ball
      {94, 1.8f, true},     // the opponent still had it after the tackle began
  };
  Player& mate = wm::MyTeam[6];  // number 7
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tackle_start * 10 + c.tackler_dist);
    keeper = Goalie();
    wm::situation.CtrlHist = ControlHistory();
    wm::situation.CtrlHist.append(15, 94);
    mate = Player();
    if (c.tackle_start > 0) {
      const int t = c.tackle_start - 1;
      const TVector<float> ball_then(-30.0f, 5.0f);
      wm::ball.pos_ring.Store(t, ball_then);
      mate.pos_ring.Store(t, ball_then + TVector<float>(0.0f, c.tackler_dist));
      mate.tackling_now = true;
      mate.tackle_remaining = ServerParam::TACKLE_CYCLES - (100 - c.tackle_start);
    }
    EXPECT_EQ(CatchesBallAtFeet(), c.caught);
  }
  // The ball reaches the keeper after the tackler's freeze has ended: the tackle seen
  // during it still counts.
  keeper = Goalie();
  mate.tackle_remaining = ServerParam::TACKLE_CYCLES - 4;  // a tackle of cycle 96 (the ball then at 1.8 m)
  wm::ball.pos_ring.Store(95, TVector<float>(-30.0f, 5.0f));
  mate.pos_ring.Store(95, TVector<float>(-30.0f, 6.8f));
  keeper.GoalieDefense();  // seen at cycle 100
  mate.tackling_now = false;
  SetCycle(112);
  EXPECT_FALSE(CatchesBallAtFeet());
  SetCycle(100);
  mate = Player();
  wm::ball.pos_ring = decltype(wm::ball.pos_ring)();
}

TEST_F(GoalieTest, KickableBallOutsideTheAreaIsClearedAtFullSpeed) {
  PlaceSelf(-30.0f, 5.0f, 0.0f);  // outside the penalty area: no catch
  PlaceBall(0.5f, 0.3f);
  ASSERT_TRUE(wm::ball.kickable);
  ASSERT_FALSE(wm::ball.catchable());
  UdpSink sink;
  EXPECT_EQ(keeper.Smartgoalie(), 1);
  EXPECT_FALSE(AnyStartsWith(sink.TakeAll(), "(catch"));
  const PrioredCommand best = Best();
  EXPECT_EQ(best.type, CMD_kick);
  EXPECT_TRUE(Agent::mediator.IsViewWidthSet());
}

TEST_F(GoalieTest, KickedOutBallIsNotCaughtWhileItMovesAwayFast) {
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  struct Case {
    float vx;
    bool caught;
  } cases[] = {
      {1.5f, false},  // out of the goal at more than 0.9 x goalie_kick_min_vel: kept
      {0.5f, true},   // too slow: the flag is cleared
      {-1.5f, true},  // coming back: cleared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vx);
    PlaceBall(1.5f, 0.0f, c.vx, 0.0f);
    wm::ball.kickable = false;
    keeper.kicked_out = true;
    wm::situation.BallFree = false;  // no step before the catch
    Skill::action.last_catch_cycle = -100;
    UdpSink sink;
    keeper.Smartgoalie();
    EXPECT_EQ(AnyStartsWith(sink.TakeAll(), "(catch"), c.caught);
    Agent::mediator.ResetBuffer();
  }
}

TEST_F(GoalieTest, StepBeforeCatchSendsNoCatchAndReturnsTheStepResult) {
  // The ball 1.8 m ahead and coming straight at the keeper: one dash brings it nearer,
  // so no catch now. Its next position lies behind the dash segment, so the one-step
  // dash of the keeper's interception answers.
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  PlaceBall(1.8f, 0.0f, -0.3f, 0.0f);
  wm::ball.kickable = false;
  ASSERT_TRUE(keeper.CatchWait());
  UdpSink sink;
  const int r = keeper.Smartgoalie();
  EXPECT_FALSE(AnyStartsWith(sink.TakeAll(), "(catch"));
  EXPECT_EQ(r, 1);
  EXPECT_GT(Agent::mediator.CommandCount(), 0);
  const PrioredCommand best = Best();
  EXPECT_EQ(best.action_type, Action_interception);
  EXPECT_FLOAT_EQ(best.priority, 0.4f + 0.4f * 2.0f);
}

TEST_F(GoalieTest, CatchWaitTable) {
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  struct Case {
    float rx, ry, vx, vy;
    bool free;
    bool wait;
  } cases[] = {
      {1.8f, 0.0f, -0.3f, 0.0f, true, true},    // a step closes on it
      {1.8f, 0.0f, -0.3f, 0.0f, false, false},  // not free: catch now
      {1.5f, 0.0f, -0.3f, 0.0f, true, false},   // nearer than 0.85 x catch length
      {0.0f, 1.8f, 0.0f, 0.0f, true, false},    // beside: a dash along the body gains nothing
      // Behind: a backward dash (0.42 m) brings it from 1.9 to 1.48 m, within 0.9 x 1.9.
      {-1.9f, 0.0f, 0.0f, 0.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rx + 10 * c.ry);
    PlaceBall(c.rx, c.ry, c.vx, c.vy);
    wm::situation.BallFree = c.free;
    EXPECT_EQ(keeper.CatchWait(), c.wait);
  }
}

// ---------------------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------------------

TEST_F(GoalieTest, PositioningRunHasADeadZoneOfBallDistanceOverFifteen) {
  PlaceSelf(-40.0f, 0.0f, 0.0f);
  PlaceBall(45.0f, 0.0f);  // 45 m away: the dead zone is 3 m
  EXPECT_FALSE(keeper.GoalieRunto(TVector<float>(-37.1f, 0.0f), 0, 1.0f, false));
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
  EXPECT_TRUE(keeper.GoalieRunto(TVector<float>(-36.9f, 0.0f), 0, 1.0f, false));
  ASSERT_EQ(Agent::mediator.CommandCount(), 1);
  const PrioredCommand best = Best();
  EXPECT_EQ(best.action_type, Action_positioning_defense);
  EXPECT_EQ(best.type, CMD_dash);
  // The kickable margin is the floor with the ball near.
  Agent::mediator.ResetBuffer();
  PlaceBall(3.0f, 0.0f);
  EXPECT_FALSE(keeper.GoalieRunto(TVector<float>(-40.0f, wm::Self.kickable_margin - 0.05f), 0, 1.0f, false));
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
}

TEST_F(GoalieTest, RunToTheBallTurnsOrDashesBySideOffset) {
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  PlaceBall(20.0f, 0.0f);
  struct Case {
    float px, py;
    int mode;
    float speed;
    bool safe;
    CMDType type;
  } cases[] = {
      {-40.0f, 1.9f, 1, 1.0f, false, CMD_dash},  // 1.9 m aside within catch length
      {-40.0f, 1.9f, 1, 1.0f, true, CMD_turn},   // safecatch_width 1.32 is narrower
      {-40.0f, 1.9f, 2, 1.0f, false, CMD_turn},  // the kick reach narrower still
      {-40.0f, 0.0f, 2, 1.0f, false, CMD_dash},
      // A negative speed runs backwards, facing away from the point: straight behind,
      // a backward dash at once; a forward run to it turns first.
      {-50.0f, 0.0f, 1, -1.0f, false, CMD_dash},
      {-50.0f, 1.9f, 1, -1.0f, false, CMD_dash},
      {-50.0f, 0.0f, 1, 1.0f, false, CMD_turn},
      {-40.0f, 0.0f, 1, -1.0f, false, CMD_turn},  // ahead: backwards means turning round
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.px + c.py * 100 + c.mode * 1000 + c.speed * 10000);
    Agent::mediator.ResetBuffer();
    EXPECT_TRUE(keeper.GoalieRunto(TVector<float>(c.px, c.py), c.mode, c.speed, c.safe));
    const PrioredCommand best = Best();
    EXPECT_EQ(best.type, c.type);
    EXPECT_EQ(best.action_type, Action_interception);
    EXPECT_FLOAT_EQ(best.priority, 0.8f);
    if (c.type == CMD_dash) {
      EXPECT_EQ(best.param1 > 0.0f, c.speed > 0.0f);
    }
  }
}

TEST_F(GoalieTest, EveryDashOfARunMovesTowardsItsTarget) {
  // Forwards facing the point or backwards facing away from it: whatever the mode, the
  // speed's sign and the body, a dash never takes the agent away from the point, and a
  // run to the ball dashes backwards exactly when its speed is negative.
  for (float body : {0.0f, 90.0f, 180.0f}) {
    for (int mode = 0; mode <= 2; ++mode) {
      for (float speed : {1.0f, -1.0f}) {
        for (float dir = -180.0f; dir < 180.0f; dir += 30.0f) {
          SCOPED_TRACE(std::to_string(body) + " " + std::to_string(mode) + " " + std::to_string(speed) + " " +
                       std::to_string(dir));
          PlaceSelf(-45.0f, 0.0f, body);
          wm::Self.vel = TVector<float>();
          PlaceBall(10.0f, 0.0f);
          Agent::mediator.ResetBuffer();
          const TVector<float> target = wm::Self.pos + Polar2Vector(4.0f, dir);
          if (!keeper.GoalieRunto(target, mode, speed, false)) continue;
          const PrioredCommand best = Best();
          ASSERT_TRUE(best.type == CMD_turn || best.type == CMD_dash);
          if (best.type != CMD_dash) continue;
          const float push = best.param1 > 0.0f ? body : body + 180.0f;
          EXPECT_LT(std::fabs(NormalizeAngle(dir - push)), 90.0f);
          if (mode != 0) {
            EXPECT_EQ(best.param1 > 0.0f, speed > 0.0f);
          }
        }
      }
    }
  }
}

TEST_F(GoalieTest, PositioningRunGoesBackwardsByTimeControlPointAndBody) {
  // The keeper at (-45, 0), at rest, facing up the pitch; the ball held (so the next
  // control point is the ball), the run at 1 m per cycle by d.
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  wm::Self.vel = TVector<float>();
  wm::situation.BallFree = false;
  struct Case {
    float bx, by;      // the ball
    float cycles;      // ControlCycles
    float dx, dy;      // d
    float speed;       // the agent's speed (turns get smaller)
    bool backwards;
  } cases[] = {
      // Time enough (4 + 4 < 20) and the ball 52.5 m from the goal: forwards, though
      // the ball lies straight ahead of where the run would end.
      {0.0f, 0.0f, 20.0f, -4.0f, 0.0f, 0.0f, false},
      // The same with the ball 12.5 m from the goal: by the control point (sensitivity
      // 0.90), seen from (-65, 0) it lies 180 degrees off the run: backwards.
      {-40.0f, 0.0f, 20.0f, -4.0f, 0.0f, 0.0f, true},
      // Little time; from (-48.54, -3.54), three cycles down the run, the ball at
      // (-30, 0) lies 146 degrees off it: backwards, though by the body (3 m aside,
      // sensitivity 0.70) forwards.
      {-30.0f, 0.0f, 5.0f, -3.0f, -3.0f, 0.0f, true},
      // From (-46, 0) the ball at (-50, 10) lies 68 degrees off the run straight back:
      // forwards, though by the body (no offset, facing away) backwards.
      {-50.0f, 10.0f, 1.0f, -4.0f, 0.0f, 0.0f, false},
      // The ball at (-50, 0) is too sensitive (0.99) for the control-point rule; by the
      // body: within the kickable margin of the body's line the smaller turn decides.
      {-50.0f, 0.0f, 1.0f, -4.0f, 0.3f, 0.0f, true},
      {-50.0f, 0.0f, 1.0f, 4.0f, 0.3f, 0.0f, false},
      // Beyond the margin, at high sensitivity: backwards when facing away from the
      // point needs less than 15 degrees of turn (12.7), forwards at 20.6.
      {-50.0f, 0.0f, 1.0f, -4.0f, 0.9f, 0.0f, true},
      {-50.0f, 0.0f, 1.0f, -4.0f, 1.5f, 0.0f, false},
      // At 0.6 m per cycle a full turn is 45 degrees: 20.6 is within it and 159 is
      // not, so backwards.
      {-50.0f, 0.0f, 1.0f, -4.0f, 1.5f, 0.6f, true},
      // The ball at (-47, 20) lies 80 degrees off the run from (-47.93, 0.66), and its
      // sensitivity (0.6) is low: forwards despite the small turn.
      {-47.0f, 20.0f, 3.0f, -4.0f, 0.9f, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bx) + " " + std::to_string(c.dx) + " " + std::to_string(c.dy));
    PlaceBall(c.bx + 45.0f, c.by);
    wm::situation.ControlCycles = c.cycles;
    wm::Self.speed = c.speed;
    const TVector<float> d(c.dx, c.dy);
    EXPECT_EQ(keeper.RunBackwards(d, d.mod(), 1.0f), c.backwards);
  }
  wm::Self.speed = 0.0f;
}

TEST_F(GoalieTest, PositioningRunBackwardsFacesAwayAndDashesBackwards) {
  // The point 4 m straight behind, the ball (held) 12.5 m from the goal ahead: the
  // keeper backs up without turning; a point behind it with the ball far up the pitch
  // and time to spare is run to forwards, by turning first.
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  wm::Self.vel = TVector<float>();
  wm::situation.BallFree = false;
  wm::situation.ControlCycles = 20.0f;
  PlaceBall(5.0f, 0.0f);
  ASSERT_TRUE(keeper.GoalieRunto(TVector<float>(-49.0f, 0.0f), 0, 1.0f, false));
  PrioredCommand best = Best();
  EXPECT_EQ(best.type, CMD_dash);
  EXPECT_LT(best.param1, 0.0f);
  EXPECT_EQ(best.action_type, Action_positioning_defense);
  Agent::mediator.ResetBuffer();
  PlaceBall(45.0f, 0.0f);
  ASSERT_TRUE(keeper.GoalieRunto(TVector<float>(-49.0f, 0.0f), 0, 1.0f, false));
  best = Best();
  EXPECT_EQ(best.type, CMD_turn);
}

// ---------------------------------------------------------------------------------------
// Interception search
// ---------------------------------------------------------------------------------------

TEST_F(GoalieTest, StillBallStraightBehindGivesAForwardAndABackwardPlan) {
  // 3 m straight behind: no turn counts for the forward plan (the ball lies on the
  // body's line), 3 / 1.05 = 2.86 cycles; the backward one runs at the backward top
  // speed 0.7 x 1.05 = 0.735, 3 / 0.735 = 4.08 cycles.
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  const TVector<float> ball(-48.0f, 0.0f);
  ASSERT_TRUE(keeper.GetInterceptionInfo(ball, TVector<float>(), wm::Self.pos, TVector<float>(), 0.0f));
  ASSERT_EQ(keeper.it_count, 2);
  EXPECT_EQ(keeper.it_table[0].point, ball);
  EXPECT_EQ(keeper.it_table[1].point, ball);
  EXPECT_NEAR(keeper.it_table[0].speed, 1.05f, 1e-4f);
  EXPECT_NEAR(keeper.it_table[0].cycles, 2.857f, 1e-3f);
  EXPECT_NEAR(keeper.it_table[1].speed, -0.735f, 1e-4f);
  EXPECT_NEAR(keeper.it_table[1].cycles, 4.082f, 1e-3f);
  EXPECT_NEAR(std::fabs(keeper.it_table[1].angle), 180.0f, 1e-3f);
  // Farther than 5 x player_speed_max, or ahead: the forward plan alone.
  for (const TVector<float>& far : {TVector<float>(-51.0f, 10.0f), TVector<float>(-42.0f, 0.0f)}) {
    keeper.it_count = 0;
    ASSERT_TRUE(keeper.GetInterceptionInfo(far, TVector<float>(), wm::Self.pos, TVector<float>(), 0.0f));
    EXPECT_EQ(keeper.it_count, 1);
    EXPECT_GT(keeper.it_table[0].speed, 0.0f);
  }
}

TEST_F(GoalieTest, BallRollingAwayBehindIsMetFirstByABackwardRun) {
  // The keeper at (-40, 0) at rest facing up the pitch; the ball 3 m behind rolls
  // towards the goal at 0.3. Backing up (0.42, then 0.735 a cycle) from the first cycle
  // brings it within the 2 m catch length at cycle 3, with the ball at -43.847; the
  // forward run loses a cycle to the turn and meets it at cycle 4.
  PlaceSelf(-40.0f, 0.0f, 0.0f);
  ASSERT_TRUE(keeper.GetInterceptionInfo(TVector<float>(-43.0f, 0.0f), TVector<float>(-0.3f, 0.0f), wm::Self.pos,
                                         TVector<float>(), 0.0f));
  ASSERT_GE(keeper.it_count, 3);
  const PassiveITInfo& first = keeper.it_table[0];
  EXPECT_EQ(first.cycles, 3.0f);
  EXPECT_NEAR(first.speed, -0.735f, 1e-4f);
  EXPECT_NEAR(first.point.x, -43.847f, 1e-3f);
  EXPECT_NEAR(first.point.y, 0.0f, 1e-4f);
  EXPECT_EQ(first.spare, 0.0f);
  EXPECT_NEAR(std::fabs(first.angle), 180.0f, 1e-3f);
  EXPECT_EQ(keeper.it_table[1].cycles, 4.0f);
  EXPECT_NEAR(keeper.it_table[1].speed, 1.05f, 1e-4f);
  EXPECT_EQ(keeper.it_table[2].cycles, 4.0f);
  EXPECT_LT(keeper.it_table[2].speed, 0.0f);
  // Facing the ball there is no backward plan.
  keeper.it_count = 0;
  ASSERT_TRUE(keeper.GetInterceptionInfo(TVector<float>(-43.0f, 0.0f), TVector<float>(-0.3f, 0.0f), wm::Self.pos,
                                         TVector<float>(), 180.0f));
  for (int k = 0; k < keeper.it_count; ++k) EXPECT_GT(keeper.it_table[k].speed, 0.0f) << k;
}

TEST_F(GoalieTest, NoBackwardRunToABallMetAfterFifteenCycles) {
  // The ball 15 m behind the keeper, rolling slowly away: backing up at 0.735 a cycle it
  // would be met from about cycle 22, but a backward run is weighed only for the first
  // 16 cycles; the forward runs, after the turn, meet it from about cycle 16.
  PlaceSelf(-25.0f, 0.0f, 0.0f);
  ASSERT_TRUE(keeper.GetInterceptionInfo(TVector<float>(-40.0f, 0.0f), TVector<float>(-0.2f, 0.0f), wm::Self.pos,
                                         TVector<float>(), 0.0f));
  ASSERT_GT(keeper.it_count, 0);
  for (int k = 0; k < keeper.it_count; ++k) {
    EXPECT_GT(keeper.it_table[k].speed, 0.0f) << k;
    EXPECT_GE(keeper.it_table[k].cycles, 15.0f) << k;
  }
}

// The keeper at (-42, 0) at rest facing up the pitch, the ball passing behind it. At
// rest one turn brings the body round, so the forward run, a turn and five dashes, covers
// 0.6 + 4 x 1.05 = 4.8 m by cycle 6. The backward run dashes at once when the ball lies
// within the 2 m catch length of the line straight back, covering 0.42 + 5 x 0.735 =
// 4.095 m by cycle 6, and after a turn otherwise, 0.42 + 4 x 0.735 = 3.36 m. The ball at
// cycle 6 is b6 = b0 + 5.1688 v0 (the sum of 0.94^c over six cycles), rolling at
// v6 = 0.6899 v0. From the sixth cycle on, the backward run is weighed only along the
// ball's way in when the ball six cycles earlier, taken as q = b6 - 6 v6, lies beyond
// 1.05 + 3 m and the ball's line passes nearest the keeper within 5 |v6| of the start:
// the run's direction must stay within 45 degrees of the one from x = b6 - 7.25 m along
// the run (5 x 1.05 + the 2 m reach) to q.
TEST_F(GoalieTest, BackwardRunFromTheSixthCycleStaysNearTheBallsWayIn) {
  struct Case {
    const char* what;
    float bx, by, vx, vy;
    float x6, y6;  // the ball at cycle 6
    bool backward5, backward6, backward7;
  } cases[] = {
      // b6 5.69 m off, 0.19 m beside the line straight back. q = (-43.133, 4.367), 4.51 m
      // off; the line is nearest at (-44.75, 2.75), 3.89 m from the start, within
      // 5 x 1.073; from x = (-40.440, 0.051) to q is 122 degrees, the run -178: 60 apart,
      // no backward run. Cycle 5 is not judged (4.92 m off, within 0.42 + 4 x 0.735 + 2);
      // at cycle 7 q = (-44.165, 3.335) lies within 2 x 1.05 + 3 m, and the backward run
      // is weighed again.
      {"crossing close behind", -42.0f, 5.5f, -1.1f, -1.1f, -47.686f, -0.186f, true, false, true},
      // b6 5.09 m off, 2.42 m beside the line straight back: a turn, then 3.36 m. q =
      // (-42.892, 4.485), 4.57 m off; the line is nearest at (-44.165, 3.75), 2.5 m from
      // the start, within 5 x 0.690; from x = (-40.096, -1.027) to q is 117 degrees, the
      // run 152: 35 apart, the backward run stays. At cycle 5 the turn leaves 2.625 m,
      // short of the 4.74 m less the reach.
      {"leaving from beside the keeper", -42.0f, 5.0f, -0.866f, -0.5f, -46.476f, 2.416f, false, true, true},
      // b6 5.18 m off, 1.34 m beside the line straight back. q = (-47, 6.941), 8.55 m off,
      // but the line is nearest at (-47, 0), 9 m from the start, beyond 5 x 1.380: the
      // backward run stays, though from x = (-39.996, 0.536) to q is 138 degrees, 57 from
      // the run's -165.
      {"coming in from the side", -47.0f, 9.0f, 0.0f, -2.0f, -47.0f, -1.338f, true, true, true},
  };
  PlaceSelf(-42.0f, 0.0f, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keeper.it_count = 0;
    ASSERT_TRUE(keeper.GetInterceptionInfo(TVector<float>(c.bx, c.by), TVector<float>(c.vx, c.vy), wm::Self.pos,
                                           TVector<float>(), 0.0f));
    const PassiveITInfo* forward = PlanAt(6.0f, true);
    ASSERT_NE(forward, nullptr);
    EXPECT_NEAR(forward->point.x, c.x6, 1e-3f);
    EXPECT_NEAR(forward->point.y, c.y6, 1e-3f);
    EXPECT_NEAR(forward->speed, 1.05f, 1e-4f);
    EXPECT_EQ(PlanAt(5.0f, false) != nullptr, c.backward5);
    EXPECT_EQ(PlanAt(7.0f, false) != nullptr, c.backward7);
    const PassiveITInfo* backward = PlanAt(6.0f, false);
    EXPECT_EQ(backward != nullptr, c.backward6);
    if (backward != nullptr) {
      EXPECT_EQ(backward->point, forward->point);
      EXPECT_NEAR(backward->speed, -0.735f, 1e-4f);
      EXPECT_EQ(backward->spare, 0.0f);
    }
  }
}

TEST_F(GoalieTest, BackwardRunIsWeighedUpToTheFifteenthCycle) {
  // The ball leaving from beside the keeper at (-42, 0), as above: from cycle 6 on it
  // lies within the backward run's reach every cycle (at cycle 15 at (-50.728, -0.039),
  // 8.73 m off against 4.095 + 9 x 0.735 + 2 = 12.71 m; at 16 at (-51.070, -0.237),
  // 9.07 m against 13.45 m), but a backward run is weighed only up to cycle 15. The
  // forward runs go on.
  PlaceSelf(-42.0f, 0.0f, 0.0f);
  ASSERT_TRUE(keeper.GetInterceptionInfo(TVector<float>(-42.0f, 5.0f), TVector<float>(-0.866f, -0.5f), wm::Self.pos,
                                         TVector<float>(), 0.0f));
  for (int i = 6; i <= 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(PlanAt(static_cast<float>(i), true), nullptr);
    EXPECT_EQ(PlanAt(static_cast<float>(i), false) != nullptr, i < 16);
  }
}

TEST_F(GoalieTest, BallOutsideThePitchGivesNoPlan) {
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  EXPECT_FALSE(keeper.GetInterceptionInfo(TVector<float>(-53.5f, 0.0f), TVector<float>(1.0f, 0.0f), wm::Self.pos,
                                          TVector<float>(), 0.0f));
  EXPECT_EQ(keeper.it_count, 0);
  EXPECT_EQ(keeper.best_unreachable.angle, 360.0f);
}

TEST_F(GoalieTest, PlanTableKeepsSixtyAndDropsTheRest) {
  for (int i = 0; i < 61; ++i) {
    PassiveITInfo p;
    p.cycles = static_cast<float>(i);
    keeper.AddPITinfo(p);
  }
  EXPECT_EQ(keeper.it_count, Goalie::kMaxPlans);
  EXPECT_EQ(keeper.it_table[59].cycles, 59.0f);
}

TEST_F(GoalieTest, ShotAtTheGoalGivesPlansInRisingCyclesThatMeetThePath) {
  PlaceSelf(-50.0f, 0.0f, 0.0f);
  const TVector<float> b0(-35.0f, 6.0f);
  const TVector<float> aim(-52.5f, 0.0f);
  const TVector<float> v0 = (aim - b0).Normalize() * 2.0f;
  ASSERT_TRUE(keeper.GetInterceptionInfo(b0, v0, wm::Self.pos, TVector<float>(), 0.0f));
  const Line path = Line::FromTwoPoints(b0, aim);
  for (int i = 0; i < keeper.it_count; ++i) {
    const PassiveITInfo& p = keeper.it_table[i];
    if (i > 0) {
      EXPECT_GE(p.cycles, keeper.it_table[i - 1].cycles);
    }
    EXPECT_LT(path.dist(p.point), 0.6f) << i;  // on the path (moved along it at most)
    EXPECT_GE(p.spare, 0.0f);
  }
}

TEST_F(GoalieTest, NoPlanAndNoShotMeansTheKeeperDoesNotGo) {
  PlaceSelf(-50.0f, 0.0f, 0.0f);
  PlaceBall(20.0f, 20.0f, 0.0f, 2.0f);  // rolling along, far from the goal
  keeper.it_count = 0;
  EXPECT_FALSE(keeper.IsShoot());
  EXPECT_FALSE(keeper.GoalieIntercept());
}

TEST_F(GoalieTest, PlansTheOpponentBeatsAreDroppedAndALateFirstPlanRunsAtOnce) {
  // An opponent holds the ball (T = 3, and O = 3 for us): the plan of cycle 5 goes; the
  // first plan, later than T - 2, is run at once, as a kick run outside the area.
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  PlaceBall(15.0f, 0.0f);  // (-30, 0)
  Field& f = wm::FieldInfo;
  f.num_opponents = 1;
  f.their_ball[0] = f.their_me[0] = f.threat_list[0] = 12;
  wm::TheirTeam[0].pos = TVector<float>(0.0f, 30.0f);
  wm::situation.BallFree = false;
  wm::situation.BallController = 12;
  keeper.it_count = 0;
  PassiveITInfo near, late;
  near.speed = late.speed = 1.0f;
  near.point = late.point = TVector<float>(-30.0f, 0.0f);
  near.spare = late.spare = 2.0f;
  near.cycles = 2.0f;
  late.cycles = 5.0f;
  keeper.AddPITinfo(near);
  keeper.AddPITinfo(late);
  ASSERT_LE(Skill::interception.calculatecontrol(3.0f, 3.0f), 0.6f);
  EXPECT_TRUE(keeper.GoalieIntercept());
  EXPECT_EQ(keeper.it_count, 1);
  ASSERT_EQ(Agent::mediator.CommandCount(), 1);
  const PrioredCommand best = Best();
  EXPECT_EQ(best.action_type, Action_interception);
  EXPECT_FLOAT_EQ(best.priority, 0.8f);
  EXPECT_EQ(best.type, CMD_dash);  // straight ahead within the kick reach
}

TEST_F(GoalieTest, IsShootAtTheEdgeOfTheGoalAreaWidth) {
  PlaceSelf(-50.0f, 0.0f, 0.0f);
  const float edge = ServerParam::goal_area_width / 2.0f;
  struct Case {
    float y_at_line;
    bool shot;
  } cases[] = {{edge - 0.05f, true}, {edge + 0.05f, false}, {0.0f, true}, {-edge + 0.05f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y_at_line);
    const TVector<float> from(-40.0f, 0.0f);
    const TVector<float> v = (TVector<float>(-kHl, c.y_at_line) - from).Normalize() * 2.5f;
    PlaceBall(from.x - wm::Self.pos.x, from.y - wm::Self.pos.y, v.x, v.y);
    keeper.Smartgoalie();  // rebuilds the safe line
    Agent::mediator.ResetBuffer();
    EXPECT_EQ(keeper.IsShoot(), c.shot);
  }
  // Too slow to reach the keeper's line.
  PlaceBall(10.0f, 0.0f, -0.3f, 0.0f);
  EXPECT_FALSE(keeper.IsShoot());
}

TEST_F(GoalieTest, ShotOutOfReachSendsTheKeeperToItsSafeLineCrossing) {
  // A hard shot from 12 m with the keeper off the line: no plan in time, so the keeper
  // runs (type 1) towards where the shot crosses its safe line.
  PlaceSelf(-50.0f, -4.0f, 90.0f);
  PlaceBall(12.0f, 8.0f, -3.0f, 0.0f);  // from (-38, 4) straight at the goal
  keeper.Smartgoalie();
  const PrioredCommand best = Best();
  EXPECT_EQ(best.action_type, Action_interception);
}

// ---------------------------------------------------------------------------------------
// One-step dash
// ---------------------------------------------------------------------------------------

TEST_F(GoalieTest, OneStepDashTable) {
  // A forward dash moves the agent up to 0.6 m, a backward one 0.42. Within the 0.7 m
  // of the desired kick area a dash stops short of the ball: 0.3 m forwards is 50, 0.3 m
  // backwards 0.3 / 0.0042 = 71.4.
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  struct Case {
    float rx, ry;  // the ball relative to the agent, at rest
    bool dash;
    float power;
  } cases[] = {
      {1.5f, 0.0f, true, 100.0f},    // beyond a dash, reachable after it
      {-1.5f, 0.0f, true, -100.0f},  // the same behind: backwards
      {1.0f, 0.0f, true, 50.0f},
      {-1.0f, 0.0f, true, -71.43f},
      {0.0f, 1.95f, false, 0.0f},    // too far aside
      {3.6f, 0.0f, false, 0.0f},     // out of reach after one dash
      {-3.4f, 0.0f, false, 0.0f},    // 2.98 m behind after a backward dash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rx);
    Agent::mediator.ResetBuffer();
    PlaceBall(c.rx, c.ry);
    EXPECT_EQ(keeper.OneCycleIT(), c.dash);
    if (c.dash) {
      const PrioredCommand best = Best();
      EXPECT_EQ(best.type, CMD_dash);
      EXPECT_NEAR(best.param1, c.power, 0.01f);
      EXPECT_FLOAT_EQ(best.priority, 1.2f);
    }
  }
}

TEST_F(GoalieTest, OneStepDashRefusedForABallLeavingTheAreaWithNoOpponentNear) {
  PlaceSelf(-36.5f, 0.0f, 0.0f);
  PlaceBall(1.5f, 0.0f, 1.0f, 0.0f);  // next at (-34, 0), outside the penalty area
  EXPECT_FALSE(keeper.OneCycleIT());
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
}

TEST_F(GoalieTest, OneStepDashAvoidsRunningIntoTheBall) {
  // The ball 0.4 m away and still: closing in would collide, so the move that leaves it
  // farther away is taken. With the defaults (desired kick area 0.7, collision distance
  // 0.455): x1 = 0.4 - 0.7 = -0.3 leaves the ball 0.7 away; x2, the longest move towards
  // it, passes it.
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  // Behind the agent the move away is a forward dash, 0.3 / 0.006.
  PlaceBall(-0.4f, 0.0f);
  ASSERT_TRUE(keeper.OneCycleIT());
  PrioredCommand best = Best();
  EXPECT_NEAR(best.param1, 50.0f, 0.01f);
  // Ahead of it the move away is a backward dash, 0.3 / (0.7 x 0.006).
  Agent::mediator.ResetBuffer();
  PlaceBall(0.4f, 0.0f);
  ASSERT_TRUE(keeper.OneCycleIT());
  best = Best();
  EXPECT_NEAR(best.param1, -71.43f, 0.01f);
  // 0.2 m ahead the move away, 0.5 m, is cut to the farthest backward dash, 0.42 m
  // (x2 = 0.6 would pass 0.4 m from the ball).
  Agent::mediator.ResetBuffer();
  PlaceBall(0.2f, 0.0f);
  ASSERT_TRUE(keeper.OneCycleIT());
  EXPECT_NEAR(Best().param1, -100.0f, 0.01f);
}

// ---------------------------------------------------------------------------------------
// Positioning geometry
// ---------------------------------------------------------------------------------------

TEST_F(GoalieTest, GoingThroughSpeedOnTheLineAndFarAway) {
  const float bsm = ServerParam::ball_speed_max;
  const Line goal = wm::PitchInfo.our_goal_line;
  // The keeper on the shot line, within reach: nothing up to the maximum gets past.
  const Ray shot(TVector<float>(-35.0f, 0.0f), 180.0f);
  EXPECT_FLOAT_EQ(keeper.GetGothroughSpeed(shot, TVector<float>(-50.0f, 0.5f), goal), bsm + 0.3f);
  // 6 m aside it still reaches the path in 5 cycles: a shot must cover 15 m in them,
  // 0.06 x 15 / (1 - 0.94^5) = 3.38, more than the maximum.
  EXPECT_NEAR(keeper.GetGothroughSpeed(shot, TVector<float>(-50.0f, 6.0f), goal), 3.382f, 0.01f);
  // 12 m aside a slower shot gets past.
  EXPECT_LT(keeper.GetGothroughSpeed(shot, TVector<float>(-50.0f, 12.0f), goal), bsm);
  // More than 8 x ball_speed_max from the shooter: the general going-through speed.
  Ray far_shot(TVector<float>(-20.0f, 0.0f), 180.0f);
  const TVector<float> keeper_pos(-50.0f, 4.0f);
  Ray copy = far_shot;
  EXPECT_FLOAT_EQ(keeper.GetGothroughSpeed(far_shot, keeper_pos, goal),
                  GT_speed_utils::calc_goingthroughspeed(copy, keeper_pos, goal));
  // A ray that never reaches the line lets nothing past.
  const Ray away(TVector<float>(-35.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(keeper.GetGothroughSpeed(away, TVector<float>(-30.0f, 5.0f), goal), bsm + 0.3f);
}

TEST_F(GoalieTest, ShotSpeedCheckHoldsForAKeeperOnTheBisectorNearTheLine) {
  // From 22.5 m straight in front, a keeper on the line at the goal centre reaches both
  // post shots in time; 6.5 m aside, or facing a shot from 8.5 m, it does not.
  EXPECT_TRUE(keeper.CheckShootSpeed(TVector<float>(-30.0f, 0.0f), TVector<float>(-51.0f, 0.0f)));
  EXPECT_FALSE(keeper.CheckShootSpeed(TVector<float>(-30.0f, 0.0f), TVector<float>(-51.0f, 6.5f)));
  EXPECT_FALSE(keeper.CheckShootSpeed(TVector<float>(-44.0f, 0.0f), TVector<float>(-51.0f, 0.0f)));
}

TEST_F(GoalieTest, DefendedPointBehindTheGoalLineMovesOntoIt) {
  PlaceSelf(-50.0f, 0.0f, 0.0f);
  PlaceBall(-3.5f, 10.0f);  // (-53.5, 10)
  wm::ball.vel_conf = 0.0f;
  keeper.DefendMove();
  EXPECT_FLOAT_EQ(keeper.defend_point.x, -kHl);
  EXPECT_FLOAT_EQ(keeper.defend_point.y, 10.0f);
  EXPECT_EQ(keeper.near_post.y, ServerParam::goal_width / 2.0f);
}

TEST_F(GoalieTest, DefenceRayBisectsTheGoalAsSeenFromTheBall) {
  struct Case {
    float x, y;
  } cases[] = {{-30.0f, 0.0f}, {-40.0f, 15.0f}, {-45.0f, -20.0f}, {-10.0f, 30.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    PlaceSelf(-51.0f, 0.0f, 0.0f);
    PlaceBall(c.x + 51.0f, c.y);
    wm::ball.vel_conf = 0.0f;
    keeper.DefendMove();
    Agent::mediator.ResetBuffer();
    const TVector<float> d(c.x, c.y);
    const float to_plus = std::fabs(NormalizeAngle((wm::PitchInfo.ourgoal_bottom - d).Angle() - keeper.defence_ray.Dir()));
    const float to_minus = std::fabs(NormalizeAngle((wm::PitchInfo.ourgoal_top - d).Angle() - keeper.defence_ray.Dir()));
    EXPECT_NEAR(to_plus, to_minus, 0.05f);
    EXPECT_LT(to_plus, 90.0f);  // towards the goal
  }
}

TEST_F(GoalieTest, PassCoverStaysWithinTheGoalWidthAndNearPost) {
  // Balls wide and deep: the run target never lies farther from the axis than
  // (goal_width + ball_speed_max) / 2.
  const float limit = (ServerParam::goal_width + ServerParam::ball_speed_max) / 2.0f;
  for (float y : {-30.0f, -18.0f, 18.0f, 30.0f}) {
    for (float x : {-50.0f, -45.0f, -38.0f}) {
      SCOPED_TRACE(x * 100 + y);
      PlaceSelf(-51.5f, 0.0f, 90.0f);
      PlaceBall(x + 51.5f, y);
      wm::ball.vel_conf = 0.0f;
      keeper.DefendMove();
      Agent::mediator.ResetBuffer();
      EXPECT_LE(std::fabs(keeper.defend_infos[0].cover.y), limit + 1e-4f);
      // The cover never lies behind the goal line.
      EXPECT_GE(keeper.defend_infos[0].cover.x, -kHl - 1e-4f);
    }
  }
}

TEST_F(GoalieTest, NarrowAngleNearPostCoverForAQuickShotIsAtThePost) {
  // The ball wide and close: its shot at the near post arrives in under 4 cycles; the
  // near-post cover is the post itself, not a point behind the goal line.
  PlaceSelf(-51.0f, 6.0f, 90.0f);
  PlaceBall(1.0f, 9.0f);  // (-50, 15)
  wm::ball.vel_conf = 0.0f;
  keeper.defend_point = TVector<float>(-50.0f, 15.0f);
  keeper.near_post = wm::PitchInfo.ourgoal_bottom;
  ASSERT_TRUE(keeper.BallInNarrowAngle());
  keeper.defend_infos[0] = DefendInfo();
  keeper.defend_infos[0].point = keeper.defend_point;
  keeper.defend_count = 1;
  keeper.defence_ray.SetValues(keeper.defend_point, -135.0f);
  keeper.DefendPass();
  EXPECT_NEAR(keeper.defend_infos[0].cover.x, keeper.near_post.x, 1e-4f);
  EXPECT_NEAR(keeper.defend_infos[0].cover.y, keeper.near_post.y, 1e-4f);
}

TEST_F(GoalieTest, CoveredShotAndNoTimeToSpareOnlyTurns) {
  // The keeper on the bisector close to the line covers both posts; with no tolerance
  // left the pass cover proposes nothing and the keeper only turns (kind 23).
  PlaceSelf(-51.0f, 0.0f, 0.0f);
  PlaceBall(21.0f, 0.0f);  // (-30, 0), at rest, not free
  wm::situation.BallFree = false;
  wm::situation.FutureController = 5;  // a teammate's: the keeper stays off the attacker
  wm::ball.vel_conf = 0.0f;
  keeper.DefendMove();
  ASSERT_TRUE(keeper.DefendShootOK());
  EXPECT_LE(keeper.defend_infos[0].tolerance, 0.0f);
  const PrioredCommand best = Best();
  EXPECT_EQ(best.action_type, Action_other);
  EXPECT_EQ(best.type, CMD_turn);
}

TEST_F(GoalieTest, KeeperFacingAcrossTheThreatLineKeepsItsFacing) {
  // The facing turn puts the body across the line from the threat to the goal centre.
  // A keeper already facing along either normal of that line, on it or beside it, stays
  // as it is instead of turning about.
  const TVector<float> threat(-30.0f, 0.5f);
  const float along = (threat - wm::PitchInfo.ourgoal).Angle();
  struct Case {
    float y;        // of the keeper at x = -48 (the line passes y = 0.36 there)
    float normal;   // +90 or -90 from the line's direction
  } cases[] = {
      {0.36f, 90.0f}, {0.36f, -90.0f}, {1.4f, 90.0f}, {1.4f, -90.0f},
      {-0.7f, 90.0f}, {-0.7f, -90.0f}, {3.0f, -90.0f}, {-2.5f, 90.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y * 1000 + c.normal);
    PlaceSelf(-48.0f, c.y, NormalizeAngle(along + c.normal));
    PlaceBall(threat.x + 48.0f, threat.y - c.y);
    keeper.defend_point = threat;
    keeper.defend_count = 1;
    Agent::mediator.ResetBuffer();
    keeper.AdjustFacings();
    const PrioredCommand best = Best();
    ASSERT_EQ(best.type, CMD_turn);
    // At most what keeps the ball within the neck's range.
    EXPECT_LT(std::fabs(best.param2), 10.0f);
  }
}

TEST_F(GoalieTest, TheirSetPlayPositionsOrWalksToTheGuardPoint) {
  PlaceSelf(-50.0f, 0.0f, 0.0f);
  PlaceBall(10.0f, 12.0f);  // (-40, 12)
  wm::ball.vel_conf = 0.0f;
  keeper.kicked_out = true;
  EXPECT_EQ(keeper.GoalieDefense(), 1);
  EXPECT_FALSE(keeper.kicked_out);
  EXPECT_EQ(keeper.defend_point, TVector<float>(-40.0f, 12.0f));
  Agent::mediator.ResetBuffer();
  PlaceBall(60.0f, 0.0f);  // far up the pitch: the walk
  keeper.GoalieDefense();
  const PrioredCommand best = Best();
  EXPECT_EQ(best.action_type, Action_positioning_defense);
}

// ---------------------------------------------------------------------------------------
// Agent wiring and the closed loop
// ---------------------------------------------------------------------------------------

TEST_F(GoalieTest, AgentRunsTheKeeperInPlayOn) {
  PlaceSelf(-48.0f, 2.0f, 0.0f);
  PlaceBall(1.0f, 0.0f);
  wm::ball.kickable = false;
  UdpSink sink;
  Agent::behave();
  EXPECT_TRUE(AnyStartsWith(sink.TakeAll(), "(catch"));
}

class GoalieClosedLoop : public GoalieTest {
 protected:
  void SetUp() override {
    GoalieTest::SetUp();
    ClientParam::goalie = true;
    // The server's catch length (safecatch_width keeps its start-up value).
    saved_catch_length = ServerParam::catch_area_l;
    ServerParam::catch_area_l = 1.2f;
  }
  // A fresh server with the keeper alone, in play on.
  void NewModel() {
    delete model;
    servermodel::Config config;
    config.noise = false;
    config.kick_off_steps = 0;
    model = new servermodel::Model(config);
    me = model->add_player("Alpha", true);
    model->set_play_mode({servermodel::Mode::PlayOn, 0});
  }
  void TearDown() override {
    delete model;
    ClientParam::goalie = false;
    ServerParam::catch_area_l = saved_catch_length;
    GoalieTest::TearDown();
  }
  // The world as a perfect model would give it.
  void Sense() {
    const servermodel::Player& p = model->player(me);
    MySelf& s = wm::Self;
    testsupport::SenseSelf(p);
    s.effort = static_cast<float>(p.effort);
    SetCycle(model->time() + 1000);
    const servermodel::Ball& b = model->ball();
    const TVector<float> bp(static_cast<float>(b.pos.x), static_cast<float>(b.pos.y));
    const TVector<float> bv(static_cast<float>(b.vel.x), static_cast<float>(b.vel.y));
    PlaceBall(bp.x - s.pos.x, bp.y - s.pos.y, bv.x, bv.y);
    wm::situation.BallFree = true;
    // The keeper is alone on the pitch: the ball is his to control next.
    wm::situation.FutureController = Agent::MyNumber;
  }
  // Hands what the keeper sent to the model, steps it, and gives what was sent.
  std::vector<std::string> Act(UdpSink& sink) {
    std::vector<std::string> sent = sink.TakeAll();
    for (const std::string& d : sent) model->receive(me, d.substr(0, d.size() - 1));
    model->step();
    return sent;
  }
  // One cycle of the positioning while an opponent holds the ball.
  std::vector<std::string> DefendWhileHeld(UdpSink& sink) {
    Sense();
    wm::situation.BallFree = false;
    Agent::mediator.ResetBuffer();
    keeper.GoalieDefense();
    Agent::mediator.mediation();
    return Act(sink);
  }
  // The backward dashes among the sent commands.
  static int BackwardDashes(const std::vector<std::string>& sent) {
    int n = 0;
    for (const std::string& d : sent)
      if (d.rfind("(dash", 0) == 0 && d.find(" 180)") != std::string::npos) ++n;
    return n;
  }
  servermodel::Model* model = nullptr;
  int me = -1;
  float saved_catch_length = 2.0f;
};

TEST_F(GoalieClosedLoop, BallRollingBehindTheKeeperIsReachedWithoutTurningRound) {
  // The ball rolls slowly towards the goal just behind the keeper, who faces up the
  // pitch: it backs up after the ball, dashing backwards on the server model, until it
  // can play it (a kick or a catch), never with its back to the play.
  struct Case {
    float bx, by, vx;  // the ball, rolling along -x
  } cases[] = {
      {-45.2f, 0.5f, -0.2f},
      {-45.0f, -0.6f, -0.25f},
      {-45.3f, 0.2f, -0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    NewModel();
    model->place_player(me, {-44.0, 0.0}, 0.0);
    model->place_ball({c.bx, c.by}, {c.vx, 0.0});
    keeper = Goalie();
    Skill::action.last_catch_cycle = -100;
    UdpSink sink;
    int backward = 0;
    bool played = false;
    float widest = 0.0f;
    for (int k = 0; k < 10 && !played; ++k) {
      Sense();
      Agent::mediator.ResetBuffer();
      keeper.Smartgoalie();
      Agent::mediator.mediation();
      const std::vector<std::string> sent = Act(sink);
      backward += BackwardDashes(sent);
      played = AnyStartsWith(sent, "(kick") || AnyStartsWith(sent, "(catch");
      widest = std::max(widest, std::fabs(static_cast<float>(model->player(me).body_deg())));
    }
    EXPECT_TRUE(played);
    EXPECT_GE(backward, 1);
    EXPECT_LT(widest, 90.0f);
    EXPECT_LT(model->player(me).pos.x, -44.3);  // it has moved back
    EXPECT_EQ(model->score_l() + model->score_r(), 0);
  }
}

TEST_F(GoalieClosedLoop, ShotAtTheGoalIsCoveredAndCaught) {
  struct Case {
    float kx, ky, body;  // the keeper
    float bx, by;        // the shot's start
    float aim_y;         // where it would cross the goal line
    float speed;
  } cases[] = {
      {-51.0f, 0.0f, 0.0f, -30.0f, 8.0f, 2.0f, 2.2f},
      {-50.0f, -2.0f, 90.0f, -36.0f, -10.0f, -3.0f, 1.8f},
      {-48.0f, 0.0f, 0.0f, -25.0f, 0.0f, 5.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    NewModel();
    model->place_player(me, {c.kx, c.ky}, c.body);
    const TVector<float> from(c.bx, c.by);
    const TVector<float> v = (TVector<float>(-kHl, c.aim_y) - from).Normalize() * c.speed;
    model->place_ball({c.bx, c.by}, {v.x, v.y});
    keeper = Goalie();
    Skill::action.last_catch_cycle = -100;
    UdpSink sink;
    bool caught = false;
    for (int k = 0; k < 40 && !caught; ++k) {
      Sense();
      Agent::mediator.ResetBuffer();
      keeper.Smartgoalie();
      Agent::mediator.mediation();
      Act(sink);
      caught = model->play_mode().mode != servermodel::Mode::PlayOn;
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(model->player(me).catch_count, 1);
    EXPECT_EQ(model->score_l() + model->score_r(), 0);
  }
}

}  // namespace

namespace {

// Distance of p from the segment from a to b.
float SegmentDistance(const TVector<float>& p, const TVector<float>& a, const TVector<float>& b) {
  const TVector<float> ab = b - a;
  const float t = std::min(1.0f, std::max(0.0f, ((p - a).x * ab.x + (p - a).y * ab.y) / (ab.x * ab.x + ab.y * ab.y)));
  return (p - (a + ab * t)).mod();
}

}  // namespace

TEST_F(GoalieClosedLoop, KeeperFacingTheBallGetsBackOntoTheLineBetweenBallAndGoal) {
  // The opponents hold the ball at a few places; the keeper starts off the line between
  // ball and goal centre, facing the ball, with its place deeper behind it. On the server
  // model it has to get there and settle: on that line, with nothing left to run (only the
  // facing turn is proposed).
  struct Case {
    float bx, by;  // the ball
    float kx, ky;  // the keeper
  } cases[] = {
      {-36.0f, 0.0f, -43.0f, 4.0f},
      {-40.0f, -12.0f, -44.0f, -2.0f},
      {-32.0f, 14.0f, -44.0f, 0.0f},
      {-38.0f, 6.0f, -42.0f, -3.0f},
  };
  const TVector<float> goal(-kHl, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    NewModel();
    const TVector<float> ball(c.bx, c.by), start(c.kx, c.ky);
    model->place_player(me, {c.kx, c.ky}, (ball - start).Angle());
    model->place_ball({c.bx, c.by}, {0.0, 0.0});
    keeper = Goalie();
    UdpSink sink;
    for (int k = 0; k < 30; ++k) DefendWhileHeld(sink);
    Sense();
    wm::situation.BallFree = false;
    Agent::mediator.ResetBuffer();
    keeper.GoalieDefense();
    EXPECT_LT(SegmentDistance(wm::Self.pos, ball, goal), 1.2f);
    EXPECT_LT(wm::Self.pos.x, c.bx);
    EXPECT_EQ(Best().action_type, Action_other);
  }
}

TEST_F(GoalieClosedLoop, KeeperTooFarOutOnTheLineBacksUpFacingTheBall) {
  // The opponents hold the ball; the keeper stands on the line between ball and goal
  // centre, facing the ball, but too near it. Its place lies straight behind: it backs
  // up along the line, dashing backwards on the server model (which, like the real
  // server, carries out a backward dash only as a dash in direction 180), without
  // turning its back on the ball.
  struct Case {
    float bx, by;  // the ball
    float ahead;   // the keeper's distance from the ball towards the goal
  } cases[] = {{-36.0f, 0.0f, 4.0f}, {-38.0f, 6.0f, 4.0f}, {-33.0f, -2.0f, 4.0f}};
  const TVector<float> goal(-kHl, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    NewModel();
    const TVector<float> ball(c.bx, c.by);
    const TVector<float> start = ball + (goal - ball).Normalize() * c.ahead;
    model->place_player(me, {start.x, start.y}, (ball - start).Angle());
    model->place_ball({c.bx, c.by}, {0.0, 0.0});
    keeper = Goalie();
    UdpSink sink;
    int backward = 0;
    float widest = 0.0f;  // the body's largest angle off the ball
    for (int k = 0; k < 30; ++k) {
      backward += BackwardDashes(DefendWhileHeld(sink));
      const servermodel::Player& p = model->player(me);
      const TVector<float> at(static_cast<float>(p.pos.x), static_cast<float>(p.pos.y));
      widest = std::max(widest, std::fabs(NormalizeAngle((ball - at).Angle() - static_cast<float>(p.body_deg()))));
    }
    const servermodel::Player& p = model->player(me);
    const TVector<float> end(static_cast<float>(p.pos.x), static_cast<float>(p.pos.y));
    EXPECT_GE(backward, 1);
    EXPECT_LE(widest, 90.5f);  // at most square to it, as the facing turn puts the keeper
    EXPECT_GT((end - ball).mod(), c.ahead + 0.8f);  // farther back
    EXPECT_LT(SegmentDistance(end, ball, goal), 1.2f);
  }
}
