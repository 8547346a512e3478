// Kicking: the single kick, stopping and turning the ball, the one-to-three-kick plan,
// each against hand-worked values, and closed loops on the server model with noise off,
// the agent and the ball taken from the model's ground truth every cycle.
#include "skills/kick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "servermodel/model.h"
#include "skills/skill.h"
#include "support/self_state.h"
#include "worldmodel/worldmodel.h"

namespace {

using testsupport::PlaceBall;

class KickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wm::SetCurrentCycle(5);
    testsupport::ResetSelf();
    wm::Self.ChangeType(0);
    wm::PitchInfo.Initialize(false);
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
    wm::ball.conf = 0.0f;
    wm::ball.kickable = false;
    Skill::kick.ResetObstacles();
    Agent::mediator.ResetBuffer();
  }
  void TearDown() override {
    Agent::mediator.ResetBuffer();
    wm::SetCurrentCycle(0);
  }
  // The ball velocity one kick command gives, by the server's kick rule.
  static TVector<float> KickedVel(const Command& c) {
    return BallVelNow() +
           Polar2Vector(c.param1 * Skill::action.Kickrate(), c.param2 + wm::Self.bodyfacing);
  }
  static TVector<float> BallVelNow() { return wm::ball.vel; }
  Kick& kick = Skill::kick;
};

TEST_F(KickTest, LargestTurnTableInterpolates) {
  const struct {
    float angle, turn;
  } cases[] = {{0, 0},         {25, 14.61045f}, {-135, 83.0789f}, {180, 83.0789f},
               {-180, 83.0789f}, {100, 75.0575f}, {105, 79.0682f}, {370, 5.7296f}};
  for (const auto& c : cases) EXPECT_NEAR(kick.getmaxincangle(c.angle), c.turn, 1e-4) << c.angle;
  // A turn of 0 gains nothing; a chord too long for the kick effect gains nothing.
  EXPECT_NEAR(kick.getspeedinc(90, 0), 0.0f, 1e-6);
  EXPECT_GT(kick.getspeedinc(90, 60), 0.0f);
}

TEST_F(KickTest, KickDistancesFollowThePlayerType) {
  // Default type: size 0.3, ball 0.085, margin 0.7.
  EXPECT_NEAR(ClientParam::desired_kickarea, 0.7f, 1e-5);
  EXPECT_NEAR(ClientParam::turnball_radius, 0.805f, 1e-5);
  EXPECT_NEAR(ClientParam::turnball_radius_threshold, 0.4f, 1e-5);
  EXPECT_NEAR(ClientParam::reliable_kickarea, 1.0f, 1e-5);
}

TEST_F(KickTest, SmartKickWithoutBallBuildsNothing) {
  Command c;
  c.dash(50);
  EXPECT_EQ(kick.smartkick(1.0f, 0.0f, c, KK_Exact), 0.0f);
  EXPECT_EQ(c.type, CMD_none);
  EXPECT_EQ(kick.wisekick(1.0f, 0.0f, c, KK_Exact), KR_NotKickable);
  EXPECT_EQ(kick.turn_ball(30.0f, c, 0.8f, KK_Exact), KR_NotKickable);
  EXPECT_EQ(kick.oakick(1.0f, 0.0f, c, KK_Exact), KR_NotKickable);
  EXPECT_FALSE(kick.stopball(c));
}

TEST_F(KickTest, SmartKickReachesOrResolvesTooStrongWishes) {
  // The ball 0.5 m ahead: rate = 0.027 (1 - 0.25 * 0.115 / 0.7) = 0.025891.
  const float rate = 0.027f * (1.0f - 0.25f * 0.115f / 0.7f);
  struct Case {
    const char* what;
    float vx, vy;         // ball velocity
    float speed, dir;     // wish
    KK_Mode mode;
    float want_speed;     // resulting ball speed
    float want_dir;       // resulting ball direction (999: not checked)
  } cases[] = {
      {"reachable at rest", 0, 0, 1.5f, 30, KK_Exact, 1.5f, 30},
      {"too strong at rest: clipped", 0, 0, 3.0f, 0, KK_Exact, 100 * rate, 0},
      // Running fast across the wanted line (y = 0) while a slow ball is wished: the
      // circle of one kick around the ball's next position (2.7, 2.2) cuts the line at
      // x = 2.7 -+ sqrt(R^2 - 2.2^2), the nearer point for mode 1, the farther for 0.
      {"crossing, nearer", 2.2f, 2.2f, 0.3f, 0, KK_Exact,
       2.2f - std::sqrt(100 * rate * 100 * rate - 2.2f * 2.2f), 0},
      {"crossing, farther", 2.2f, 2.2f, 0.3f, 0, KK_Fast,
       2.2f + std::sqrt(100 * rate * 100 * rate - 2.2f * 2.2f), 0},
      // Moving away from the line so that no point of it is reachable: stopped.
      {"moving away: stopped", 0, 2.8f, 3.0f, 0, KK_Exact, 2.8f - 100 * rate, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceBall(0.5f, 0, c.vx, c.vy);
    Command cmd;
    const float got = kick.smartkick(c.speed, c.dir, cmd, c.mode);
    ASSERT_EQ(cmd.type, CMD_kick);
    const TVector<float> v = KickedVel(cmd);
    EXPECT_NEAR(got, v.mod(), 1e-4);
    EXPECT_LE(cmd.param1, ServerParam::max_power);
    EXPECT_NEAR(v.mod(), c.want_speed, 2e-3);
    if (c.want_dir != 999) {
      EXPECT_NEAR(NormalizeAngle(v.Angle() - c.want_dir), 0.0f, 0.1f);
    }
  }
}

TEST_F(KickTest, StopBallStaysWhenTheBallRestsInTheSpot) {
  // The spot is desired_kickarea (0.7) from the agent towards the ball.
  PlaceBall(0.7f, 0);
  Command c;
  ASSERT_TRUE(kick.stopball(c));
  EXPECT_EQ(c.type, CMD_stay);
  EXPECT_EQ(c.param2, 0.0f);
  // A rolling ball is kicked to the spot.
  PlaceBall(0.7f, 0, 0.6f, 0);
  ASSERT_TRUE(kick.stopball(c));
  EXPECT_EQ(c.type, CMD_kick);
  const TVector<float> end = wm::ball.pos + KickedVel(c);
  EXPECT_NEAR(end.x, 0.7f, 1e-3);
  EXPECT_NEAR(end.y, 0.0f, 1e-3);
}

TEST_F(KickTest, TurnBallPushesAwayTooCloseAndGoesRoundTheBody) {
  Command c;
  // 0.3 m ahead, under the threshold 0.4: pushed away at 0.1.
  PlaceBall(0.3f, 0);
  EXPECT_EQ(kick.turn_ball(90.0f, c, 0.8f, KK_Exact), KR_KickAway);
  TVector<float> v = KickedVel(c);
  EXPECT_NEAR(v.mod(), 0.1f, 1e-4);
  EXPECT_NEAR(v.Angle(), 0.0f, 1e-3);
  // 0.6 m ahead, a 90 degree turn counter-clockwise to radius 0.8: aims at 0.7 m at +90.
  PlaceBall(0.6f, 0);
  EXPECT_EQ(kick.turn_ball(TD_CounterClockwise, 90.0f, c, 0.8f, KK_Exact), KR_Final);
  TVector<float> end = wm::ball.rel_pos + KickedVel(c);
  EXPECT_NEAR(end.x, 0.0f, 1e-3);
  EXPECT_NEAR(end.y, 0.7f, 1e-3);
  // Half round from 0.6 m: the ball jumps across the body to 0.7 m on the far side,
  // outside the safety circle.
  EXPECT_EQ(kick.turn_ball(TD_Clockwise, 180.0f, c, 0.8f, KK_Exact), KR_Final);
  end = wm::ball.rel_pos + KickedVel(c);
  EXPECT_NEAR(end.x, -0.7f, 1e-3);
  // From 0.45 m a turn to radius 0.3 would end inside the safety circle (0.375 m):
  // the ball goes round it instead, along the tangent, ending at the radius' tangent
  // point, outside the circle.
  PlaceBall(0.45f, 0);
  EXPECT_EQ(kick.turn_ball(TD_CounterClockwise, 170.0f, c, 0.3f, KK_Exact), KR_Final);
  end = wm::ball.rel_pos + KickedVel(c);
  EXPECT_GE(end.mod(), ClientParam::turnball_radius_threshold - 1e-3f);
  EXPECT_NEAR(Line::FromTwoPoints(wm::ball.rel_pos, end).dist(TVector<float>()),
              ClientParam::turnball_radius_threshold, 1e-3);
  // The agent's own motion is taken out: moving at (0.3, 0) the ball needs 0.3 more.
  wm::Self.vel = TVector<float>(0.3f, 0.0f);
  PlaceBall(0.3f, 0);
  kick.turn_ball(90.0f, c, 0.8f, KK_Exact);
  v = KickedVel(c);
  EXPECT_NEAR(v.x, 0.4f, 1e-3);
}

TEST_F(KickTest, WiseKickAdjustsWhenTheBallWouldRunThroughTheBody) {
  // The ball 0.9 m behind the agent, wished forward at 1.0: its next position (0.1 m
  // ahead) is within player size + ball size of the agent.
  PlaceBall(-0.9f, 0.05f);
  Command c;
  EXPECT_EQ(kick.wisekick(1.0f, 0.0f, c, KK_Exact), KR_Prepare);
  ASSERT_EQ(c.type, CMD_kick);
  // The ball bears about 174 degrees from the wanted direction: turned by -30.
  const TVector<float> end = wm::ball.rel_pos + KickedVel(c);
  EXPECT_LT(NormalizeAngle(end.Angle() - wm::ball.rel_pos.Angle()), 0.0f);
  // Well beside the body, the same wish is one final kick.
  PlaceBall(0.6f, 0.3f);
  EXPECT_EQ(kick.wisekick(1.0f, 0.0f, c, KK_Exact), KR_Final);
  EXPECT_NEAR(KickedVel(c).mod(), 1.0f, 1e-3);
}

TEST_F(KickTest, ProposingFormsEnrollWithTheirKinds) {
  PlaceBall(0.6f, 0);
  const struct {
    int which;
    ActionType type;
  } cases[] = {{0, Action_other}, {1, Action_turn_ball}, {2, Action_dribble}, {3, Action_dribble}};
  for (const auto& c : cases) {
    Agent::mediator.ResetBuffer();
    switch (c.which) {
      case 0: kick.smartkick(1.0f, 0.0f, KK_Exact); break;
      case 1: kick.turn_ball(30.0f, 0.8f, KK_Exact); break;
      case 2: kick.wisekick(1.0f, 0.0f, KK_Exact); break;
      case 3: kick.oakick(1.0f, 0.0f, KK_Exact); break;
    }
    PrioredCommand best;
    Agent::mediator.Getbestaction(best);
    EXPECT_EQ(best.action_type, c.type) << c.which;
    EXPECT_EQ(best.type, CMD_kick) << c.which;
  }
}

// ---------------------------------------------------------------------------------------
// Closed loops on the server model
// ---------------------------------------------------------------------------------------

class KickLoop : public KickTest {
 public:
  void SetUp() override {
    KickTest::SetUp();
    Fresh();
  }
  // A new model in play on with the agent alone on the pitch.
  void Fresh() {
    delete model;
    servermodel::Config config;
    config.noise = false;
    config.kick_off_steps = 0;
    model = new servermodel::Model(config);
    me = model->add_player("Alpha");
    model->set_play_mode({servermodel::Mode::PlayOn, 0});
  }
  // The agent at the centre facing `body`, the ball at rest at (r, a degrees) from it.
  void Scene(float body, float r, float a) {
    Fresh();
    model->place_player(me, {0, 0}, body);
    model->place_ball({r * std::cos(a * kDeg2Rad), r * std::sin(a * kDeg2Rad)});
  }
  void TearDown() override {
    delete model;
    KickTest::TearDown();
  }
  // The agent and the ball from the model, as a perfect world model would give them.
  void Sense() {
    const servermodel::Player& p = model->player(me);
    MySelf& s = wm::Self;
    s.pos = TVector<float>(static_cast<float>(p.pos.x), static_cast<float>(p.pos.y));
    s.vel = TVector<float>(static_cast<float>(p.vel.x), static_cast<float>(p.vel.y));
    s.speed = s.vel.mod();
    s.bodyfacing = NormalizeAngle(static_cast<float>(p.body_deg()));
    s.effort = static_cast<float>(p.effort);
    s.stamina = static_cast<float>(p.stamina);
    ++cycle;
    wm::SetCurrentCycle(cycle);
    const servermodel::Ball& b = model->ball();
    const TVector<float> bp(static_cast<float>(b.pos.x), static_cast<float>(b.pos.y));
    PlaceBall(bp.x - s.pos.x, bp.y - s.pos.y, static_cast<float>(b.vel.x),
              static_cast<float>(b.vel.y));
  }
  // Sends a kick to the model, as the player would format it, and steps.
  void Act(const Command& c) {
    if (c.type == CMD_kick) {
      char text[64];
      std::snprintf(text, sizeof text, "(kick %.2f %.2f)", c.param1, c.param2);
      model->receive(me, text);
    }
    model->step();
  }
  float BallDistance() const {
    const servermodel::Player& p = model->player(me);
    const servermodel::Ball& b = model->ball();
    return static_cast<float>(std::hypot(b.pos.x - p.pos.x, b.pos.y - p.pos.y));
  }
  // The ball's velocity just after the last step's kick (before its decay).
  TVector<float> LeavingVel() const {
    const servermodel::Ball& b = model->ball();
    return TVector<float>(static_cast<float>(b.vel.x), static_cast<float>(b.vel.y)) /
           ServerParam::ball_decay;
  }

  servermodel::Model* model = nullptr;
  int me = -1;
  int cycle = 100;
};

struct LoopStats {
  int runs = 0, finals = 0, reached = 0, feasible = 0;
};

// Runs one wish to its final kick with the given skill: false when no final kick came
// within the allowed calls or the ball was lost.
template <class Skill_>
bool RunToFinal(KickLoop& t, Skill_ skill, float speed, float direction, int max_calls,
                int& calls, float& min_dist, TVector<float>& leaving) {
  min_dist = 10.0f;
  for (calls = 1; calls <= max_calls; ++calls) {
    t.Sense();
    if (!wm::ball.kickable) return false;
    Command c;
    const int result = skill(speed, direction, c);
    t.Act(c);
    if (result == KR_Final) {
      leaving = t.LeavingVel();
      return true;
    }
    min_dist = std::min(min_dist, t.BallDistance());
  }
  return false;
}

TEST_F(KickLoop, WiseKickReachesTheWishWithinFourKicks) {
  LoopStats stats;
  const float speeds[] = {1.0f, 2.0f, 2.7f};
  const float rel_dirs[] = {0.0f, 90.0f, 180.0f};
  const float radii[] = {0.55f, 0.75f, 0.95f};
  for (float speed : speeds) {
    for (float rel : rel_dirs) {
      for (float r : radii) {
        for (int a = 0; a < 360; a += 30) {
          Scene(0.0f, r, static_cast<float>(a));
          int calls = 0;
          float min_dist = 0;
          TVector<float> leaving;
          SCOPED_TRACE(std::to_string(speed) + " " + std::to_string(rel) + " " +
                       std::to_string(r) + " " + std::to_string(a));
          const bool final_kick = RunToFinal(
              *this,
              [&](float s, float d, Command& c) { return kick.wisekick(s, d, c, KK_Exact); },
              speed, rel, 4, calls, min_dist, leaving);
          ++stats.runs;
          EXPECT_TRUE(final_kick);
          if (!final_kick) continue;
          ++stats.finals;
          // The ball never touches the body on the way (player size + ball size).
          EXPECT_GT(min_dist, 0.385f);
          // Up to 2.0 the plan gets within a tenth: it takes a last kick that makes more
          // than 1.95 without another turn.
          if (speed <= 2.0f) {
            ++stats.feasible;
            EXPECT_GE(leaving.mod(), 0.9f * speed);
            EXPECT_LT(std::fabs(NormalizeAngle(leaving.Angle() - rel)), 10.0f);
          }
          if (leaving.mod() >= 0.95f * speed) ++stats.reached;
        }
      }
    }
  }
  // The strongest wishes are reached more often than not.
  EXPECT_GT(stats.reached, stats.runs * 2 / 3);
}

}  // namespace
