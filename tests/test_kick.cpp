// Kicking: the single kick, stopping and turning the ball, the one-to-three-kick plan,
// each against hand-worked values, and closed loops on the server model with noise off,
// the agent and the ball taken from the model's ground truth every cycle.
#include "skills/kick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "servermodel/model.h"
#include "skills/skill.h"
#include "support/self_state.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "worldmodel/unknownplayer.h"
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

// Effort lowers dashes only: a player whose effort is below 1 (a tired one, or a type with
// a lower effort maximum) still sends the ball at the speed he asks for, and rates one
// kick's reach as the server gives it.
TEST_F(KickLoop, KickSpeedDoesNotDependOnEffort) {
  const struct {
    float speed, ball_dir, ball_dist;
  } cases[] = {{1.0f, 0.0f, 0.6f}, {1.5f, 30.0f, 0.7f}, {2.0f, -60.0f, 0.8f}, {1.2f, 150.0f, 0.6f}};
  for (const auto& c : cases) {
    Scene(0.0f, c.ball_dist, c.ball_dir);
    model->player(me).effort = 0.83;
    Sense();
    ASSERT_TRUE(wm::ball.kickable);
    ASSERT_NEAR(wm::Self.effort, 0.83f, 1e-6);
    SCOPED_TRACE(std::to_string(c.speed) + " " + std::to_string(c.ball_dir));
    Command cmd;
    const float planned = kick.smartkick(c.speed, 20.0f, cmd, KK_Exact);
    Act(cmd);
    EXPECT_NEAR(planned, c.speed, 1e-3);
    EXPECT_NEAR(LeavingVel().mod(), c.speed, 0.01f);
    // The largest one-kick speed is what full power gives here, with or without effort.
    const float rate = 0.027f * (1.0f - 0.25f * std::fabs(c.ball_dir) / 180.0f -
                                 0.25f * (c.ball_dist - 0.385f) / 0.7f);
    EXPECT_NEAR(Skill::action.Max_KickEffect(), 100.0f * rate, 1e-3);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The obstacle-avoiding planner and its tables
// ---------------------------------------------------------------------------------------

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const char* const kTables[] = {"kick_oa_a", "kick_oa_b", "kick_oa_c", "kick_oa_d"};

TEST(KickTables, RemadeByTheirToolByteForByte) {
  const testsupport::TempDir dir("kicktables");
  ASSERT_EQ(
      testsupport::RunTool("mkkicktables", {std::string(SOURCE_DIR) + "/tools/kicktables.txt", dir.dir()}, " > /dev/null"),
      0);
  for (const char* name : kTables) {
    const std::string made = ReadAll(dir.Path(name));
    ASSERT_FALSE(made.empty()) << name;
    EXPECT_TRUE(made == ReadAll(std::string(SOURCE_DIR) + "/data/" + name)) << name;
    EXPECT_EQ(made.find('e'), std::string::npos) << name;  // no exponents
  }
}

class PlannerTest : public KickTest {
 protected:
  void SetUp() override {
    KickTest::SetUp();
    for (int i = 0; i < Kick::kPlanners; ++i)
      kick.Planner(i).Initvpos((std::string(SOURCE_DIR) + "/data/" + kTables[i]).c_str());
  }
  void TearDown() override {
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
    KickTest::TearDown();
  }
  static void PlaceOpponent(int i, const TVector<float>& rel) {
    Player& p = wm::TheirTeam[i];
    p.pos = wm::Self.pos + rel;
    p.conf = 1.0f;
    p.pos_time = wm::CurrentCycle();
    p.last_seen_time = wm::CurrentCycle();
    p.tackling_ring.Store(wm::CurrentCycle(), false);
  }
};

TEST_F(PlannerTest, TablesLoadWithStableOrderAndFailSafe) {
  const testsupport::TempDir dir("kick");
  MyOA oa;
  // Row 0 with two equal best values at 5 and 3: the earlier index first.
  {
    std::ofstream out(dir.Path("kick_ties"));
    out << "7 8\n";
    for (int r = 0; r < 120; ++r)
      for (int c = 0; c < 120; ++c) out << (r == 0 && (c == 3 || c == 5) ? "0.5 " : r == 0 && c == 9 ? "0.25 " : "0 ");
  }
  oa.Initvpos(dir.Path("kick_ties").c_str());
  EXPECT_EQ(oa.Leading(0), 7.0f);
  EXPECT_EQ(oa.Leading(1), 8.0f);
  const int want[] = {3, 5, 9, 0, 1, 2, 4, 6};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(oa.Vpos(0).succ[k], want[k]) << k;
  EXPECT_EQ(oa.Vpos(0).value[0], 0.5f);
  EXPECT_EQ(oa.Vpos(0).succ[120], -1);
  // Missing, empty path, short and malformed: every value 0, successors in index order.
  {
    std::ofstream out(dir.Path("kick_short"));
    out << "120 120\n0.5 0.5 0.5\n";
    std::ofstream bad(dir.Path("kick_bad"));
    bad << "120 120\n0.5 x 0.5\n";
  }
  for (const std::string& path :
       {dir.Path("no_such_table"), std::string(), dir.Path("kick_short"), dir.Path("kick_bad")}) {
    oa.Initvpos(dir.Path("kick_ties").c_str());
    oa.Initvpos(path.c_str());
    EXPECT_EQ(oa.Leading(0), 0.0f) << path;
    EXPECT_EQ(oa.Value(0, 3), 0.0f) << path;
    EXPECT_EQ(oa.Vpos(0).succ[0], 0) << path;
    EXPECT_EQ(oa.Vpos(0).succ[3], 3) << path;
  }
  // The positions: ring 2, sector 6 lies at 0.385 + 2.5 * 0.14 = 0.735 m, 90 degrees.
  EXPECT_NEAR(oa.Vpos(2 * 24 + 6).pos.x, 0.0f, 1e-5);
  EXPECT_NEAR(oa.Vpos(2 * 24 + 6).pos.y, 0.735f, 1e-5);
}

TEST_F(PlannerTest, PlannerByWishedSpeedAndBodyDirection) {
  const struct {
    float speed, body;
    int planner;
  } cases[] = {{1.4f, 180, 0}, {1.4f, 0, 0}, {2.0f, 180, 3}, {1.6f, 0, 1},
               {2.1f, 0, 2},   {2.6f, 0, 3}, {2.0f, 90, 1},  {1.5f, 0, 0}};
  for (const auto& c : cases) {
    wm::Self.bodyfacing = c.body;
    EXPECT_EQ(kick.ChoosePlanner(c.speed, 0.0f), c.planner) << c.speed << " " << c.body;
  }
}

TEST_F(PlannerTest, ObstaclesDisablePositionsInEveryPlanner) {
  PlaceBall(0.6f, 0.0f);
  // An opponent 1 m away on the kick's left: his radius is his kickable area.
  wm::Self.pos = TVector<float>(0, 0);
  PlaceOpponent(0, TVector<float>(0.0f, 1.0f));
  wm::FieldInfo.SetArounds();
  kick.SetOainf();
  ASSERT_EQ(kick.ObstacleCount(), 1);
  EXPECT_FALSE(kick.AllEnabled());
  const float radius = kick.ObstacleRadius(0);
  EXPECT_NEAR(radius, wm::TheirTeam[0].kickable_area, 1e-5);
  kick.Oa_limitpos(0.0f);
  int disabled = 0;
  for (int i = 0; i < 120; ++i) {
    const bool inside = (kick.Planner(0).Vpos(i).pos - TVector<float>(0, 1)).mod() <= radius;
    for (int p = 0; p < Kick::kPlanners; ++p) EXPECT_EQ(kick.Planner(p).Vpos(i).enabled, !inside) << i;
    disabled += inside;
  }
  EXPECT_GT(disabled, 10);
  // A plan never passes through a disabled position: a strong kick from behind.
  PlaceBall(-0.6f, 0.1f);
  Command c;
  const int result = kick.oakick(2.5f, 0.0f, c, KK_Fast);
  if (result == KR_Prepare || result == KR_OneKickLeft) {
    const TVector<float> end = wm::ball.rel_pos + KickedVel(c);
    EXPECT_GT((end - TVector<float>(0, 1)).mod(), radius - 0.1f);
  }

  // Frozen by his own tackle: entered, but blocks nothing.
  wm::SetCurrentCycle(6);
  PlaceOpponent(0, TVector<float>(0.0f, 1.0f));
  wm::TheirTeam[0].tackling_ring.Store(wm::CurrentCycle(), true);
  wm::FieldInfo.SetArounds();
  kick.SetOainf();
  ASSERT_EQ(kick.ObstacleCount(), 1);
  EXPECT_EQ(kick.ObstacleRadius(0), -1.0f);
  kick.Oa_limitpos(0.0f);
  for (int i = 0; i < 120; ++i) EXPECT_TRUE(kick.Planner(3).Vpos(i).enabled) << i;

  // Nobody near and far from the lines: everything enabled, no limits.
  wm::SetCurrentCycle(7);
  wm::TheirTeam[0].conf = 0.0f;
  kick.Planner(1).Vpos(5).enabled = false;
  wm::FieldInfo.SetArounds();
  kick.SetOainf();
  EXPECT_EQ(kick.ObstacleCount(), 0);
  EXPECT_TRUE(kick.AllEnabled());
  EXPECT_TRUE(kick.Planner(1).Vpos(5).enabled);

  // Seen without his number, the same opponent limits the same positions.
  wm::SetCurrentCycle(8);
  ASSERT_NE(testsupport::PlaceAnonymous(wm::UnknownTheirPlayerList, wm::Self.pos + TVector<float>(0.0f, 1.0f)),
            nullptr);
  wm::FieldInfo.SetArounds();
  kick.SetOainf();
  wm::UnknownTheirPlayerList.clear();
  ASSERT_EQ(kick.ObstacleCount(), 1);
  EXPECT_NEAR(kick.ObstacleRadius(0), radius, 1e-5);
  EXPECT_FALSE(kick.AllEnabled());
}

TEST_F(PlannerTest, TouchLineDisablesPositionsBeyondIt) {
  // 0.5 m from the top touch line (y = 34), moving towards it at 0.3.
  wm::Self.pos = TVector<float>(0.0f, 33.5f);
  wm::Self.vel = TVector<float>(0.0f, 0.3f);
  wm::FieldInfo.SetArounds();
  kick.SetOainf();
  EXPECT_TRUE(kick.BoundaryLimited());
  kick.Oa_limitpos(90.0f);  // kick frame x along +y
  for (int i = 0; i < 120; ++i) {
    const TVector<float> p = kick.Planner(0).Vpos(i).pos.Rotate(90.0f) + wm::Self.vel;
    EXPECT_EQ(kick.Planner(2).Vpos(i).enabled, p.y <= 0.5f) << i;
  }
}

TEST_F(PlannerTest, OneKickNeedsNoSearchAndPlansCountTheirKicks) {
  Command c;
  // One kick suffices: the single kick, final.
  PlaceBall(0.6f, 0.0f);
  EXPECT_EQ(kick.oakick(1.0f, 0.0f, c, KK_Exact), KR_Final);
  EXPECT_NEAR(KickedVel(c).mod(), 1.0f, 1e-3);
  // Behind the body a fast wish takes a plan: preparatory or one kick left, and the
  // kick sends the ball to a planned position, which it stays clear of the body at.
  PlaceBall(-0.7f, 0.0f);
  const int result = kick.oakick(2.4f, 0.0f, c, KK_Exact);
  EXPECT_TRUE(result == KR_Prepare || result == KR_OneKickLeft) << result;
  const TVector<float> end = wm::ball.rel_pos + KickedVel(c);
  EXPECT_GT(end.mod(), 0.385f);
  EXPECT_LE(end.mod(), wm::Self.kickable_area);
  // With the tables missing the planner still plans, by kicks alone.
  for (int i = 0; i < Kick::kPlanners; ++i) kick.Planner(i).Initvpos("");
  const int zero = kick.oakick(2.4f, 0.0f, c, KK_Exact);
  EXPECT_TRUE(zero == KR_Prepare || zero == KR_OneKickLeft || zero == KR_Final) << zero;
  EXPECT_EQ(c.type, CMD_kick);
}

// Closed loop: oakick every cycle until its final kick, with and without an opponent
// beside the agent; the ball keeps out of the opponent's reach and the final speed is
// near the wish.
TEST_F(KickLoop, ObstacleAvoidingKickReachesTheWish) {
  for (int i = 0; i < Kick::kPlanners; ++i)
    kick.Planner(i).Initvpos((std::string(SOURCE_DIR) + "/data/" + kTables[i]).c_str());
  int runs = 0, good = 0;
  for (int opponent = 0; opponent < 2; ++opponent) {
    for (float speed : {1.5f, 2.2f, 2.7f}) {
      for (int a = 0; a < 360; a += 45) {
        Scene(0.0f, 0.7f, static_cast<float>(a));
        const TVector<float> opp(0.3f, 1.6f);
        int calls = 0;
        float min_dist = 0;
        TVector<float> leaving;
        float closest_to_opp = 10.0f;
        bool final_kick = false;
        for (calls = 1; calls <= 6; ++calls) {
          Sense();
          for (Player& p : wm::TheirTeam) p.conf = 0.0f;
          if (opponent) {
            Player& p = wm::TheirTeam[0];
            p.pos = opp;
            p.conf = 1.0f;
            p.pos_time = cycle;
            p.last_seen_time = cycle;
          }
          wm::FieldInfo.SetArounds();
          if (!wm::ball.kickable) break;
          Command c;
          const int result = kick.oakick(speed, 0.0f, c, KK_Fast);
          Act(c);
          if (result == KR_Final) {
            leaving = LeavingVel();
            final_kick = true;
            break;
          }
          const servermodel::Ball& b = model->ball();
          closest_to_opp = std::min(
              closest_to_opp, static_cast<float>(std::hypot(b.pos.x - opp.x, b.pos.y - opp.y)));
          min_dist = std::min(min_dist, BallDistance());
        }
        SCOPED_TRACE(std::to_string(opponent) + " " + std::to_string(speed) + " " + std::to_string(a));
        ++runs;
        EXPECT_TRUE(final_kick);
        if (opponent) {
          EXPECT_GT(closest_to_opp, wm::TheirTeam[0].kickable_area - 0.2f);
        }
        if (final_kick && leaving.mod() >= 0.9f * std::min(speed, 2.0f) &&
            std::fabs(NormalizeAngle(leaving.Angle())) < 10.0f)
          ++good;
      }
    }
  }
  std::printf("oakick closed loop: %d of %d near the wish\n", good, runs);
  EXPECT_GT(good, runs * 3 / 4) << good << " of " << runs;
  for (Player& p : wm::TheirTeam) p.conf = 0.0f;
}

}  // namespace
