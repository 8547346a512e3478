// Interception: the estimators against the motion model stepped cycle by cycle, the
// control probability and the decision as tables, the chase after a dribble as a
// timeline, a ball rolling towards the agent on the server model, and the ball-control
// network remade from its description.
#include "skills/interception.h"
#include "support/self_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "servermodel/model.h"
#include "skills/goingthroughspeed.h"
#include "skills/it_scheme_lib.h"
#include "skills/skill.h"
#include "support/default_intercept.h"
#include "support/fixed_scene.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/udp_sink.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
std::string Source(const std::string& rel) { return std::string(SOURCE_DIR) + "/" + rel; }

using testsupport::DefaultUtil;  // an estimator with the default player's parameters

TEST(InterceptUtil, ClosedFormEdgeCases) {
  Intercept_util u = DefaultUtil();
  InterceptionInfo info;
  // A ball at rest 6 m away: the point is the ball, reached after the solver's cycles + 1.
  u.getinterceptioninfo(TVector<float>(6, 0), TVector<float>(), TVector<float>(), TVector<float>(), info);
  EXPECT_TRUE(info.valid);
  EXPECT_FALSE(info.fixed);
  EXPECT_EQ(info.point, TVector<float>(6, 0));
  EXPECT_GE(info.cycles, 6.0f);
  EXPECT_LE(info.cycles, 9.0f);
  EXPECT_NEAR(info.angle, 0.0f, 1e-3);
  // A fast ball running away from a very slow player: 1000, and the point after 1000 cycles.
  u.speed_max = 0.01f;
  u.getinterceptioninfo(TVector<float>(1.5f, 0), TVector<float>(2.5f, 0), TVector<float>(), TVector<float>(), info);
  EXPECT_FLOAT_EQ(info.cycles, 1000.0f);
  EXPECT_NEAR(info.point.x, 1.5f + 2.5f + Intercept_util::travel(2.5f * 0.94f, 1000), 1e-2);
  // The second form with a standing player is the first form.
  u = DefaultUtil();
  InterceptionInfo a, b;
  u.getinterceptioninfo(TVector<float>(10, 3), TVector<float>(-1, 0.2f), TVector<float>(), TVector<float>(), a);
  u.getinterceptioninfo(TVector<float>(10, 3), TVector<float>(-1, 0.2f), TVector<float>(), TVector<float>(), 0.0f, b);
  EXPECT_EQ(a.point, b.point);
  EXPECT_EQ(a.cycles, b.cycles);
  EXPECT_EQ(a.angle, b.angle);
}

TEST(InterceptUtil, StraightRunTest) {
  Intercept_util u = DefaultUtil();
  InterceptionInfo info;
  float out;
  struct Case {
    TVector<float> ball;
    float ball_dir, speed;
    TVector<float> player;
    float run_dir;
    int result;
  } cases[] = {
      {{0, 0}, 0, 2, {0, 5}, 0, 0},       // parallel
      {{0, 0}, 0, 2, {10, 5}, 90, 0},     // the player runs away from the crossing
      {{0, 0}, 0, 1, {40, 5}, -90, 2},    // the ball comes far too late
      {{0, 0}, 0, 2, {10, 5}, -90, 1},    // crossing at (10, 0): 5 m, the ball there by then
      // A player estimate off any pitch (from a wild speed) gives no cycle count at all.
      {{0, 0}, 0, 2, {10, 1e30f}, -90, 0},
      {{0, 0}, 0, 2, {10, 3e38f}, -90, 0},
  };
  for (const Case& c : cases) {
    const int r = u.interception_test(Ray(c.ball, c.ball_dir), Ray(c.player, c.run_dir), c.speed, c.run_dir, out, info);
    EXPECT_EQ(r, c.result) << c.player.x << "," << c.player.y;
  }
  ASSERT_EQ(u.interception_test(Ray({0, 0}, 0), Ray({10, 5}, -90), 2.0f, -90, out, info), 1);
  EXPECT_NEAR(info.point.x, 10.0f, 1e-3);
  EXPECT_NEAR(info.point.y, 0.0f, 1e-3);
  EXPECT_GE(info.cycles, 5.0f);
  EXPECT_LE(info.cycles, 6.0f);
}

// One dash along the body (direction 0) from rest, a still ball on the body line: a
// full dash moves 0.6 forward, a backward one (direction 180 to the server) 0.42.
TEST(InterceptUtil, OneCycleAndBodyLine) {
  struct Case {
    const char* what;
    float ball_x;
    bool testonly, reached;
    float power;
  } cases[] = {
      // After a full dash the ball lies at the desired 0.7.
      {"1.3 m ahead", 1.3f, false, true, 100.0f},
      // A full backward dash leaves it 1.08 away, within 1.085.
      {"1.5 m behind", -1.5f, false, true, -100.0f},
      // 1.18 away after the backward dash.
      {"1.6 m behind", -1.6f, false, false, 0.0f},
      // 0.2 m nearer puts it at 0.7: 0.2 / (0.006 x 0.7).
      {"0.9 m behind", -0.9f, false, true, -47.619f},
      // Nearer than the desired distance: a brake of 0.05 m, backwards at 0.7.
      {"0.65 m ahead", 0.65f, false, true, -11.905f},
      // The test-only searches count on 1.0 m: 1.35 - 0.42 gives 0.93, 1.45 - 0.42 gives 1.03.
      {"1.35 m behind, test only", -1.35f, true, true, 0.0f},
      {"1.45 m behind, test only", -1.45f, true, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Intercept_util u = DefaultUtil();
    float power = 0.0f;
    ASSERT_EQ(u.OneCycleIntercept(TVector<float>(), TVector<float>(c.ball_x, 0), TVector<float>(), TVector<float>(),
                                  0.0f, power, c.testonly),
              c.reached);
    if (c.reached && !c.testonly) { EXPECT_NEAR(power, c.power, 0.01f); }
  }
  Intercept_util u = DefaultUtil();
  float power;
  // One cycle allowed, the ball on the body line out of reach: no.
  EXPECT_EQ(u.OnlyDashIntercept(1, TVector<float>(), TVector<float>(5, 0), TVector<float>(), TVector<float>(-0.5f, 0),
                                0.0f, power, false),
            -1);
  EXPECT_EQ(u.OnlyDashIntercept(0, TVector<float>(), TVector<float>(1, 0), TVector<float>(), TVector<float>(), 0.0f,
                                power, false),
            -1);
}

TEST(InterceptUtil, CloseBallDashesLeaveTheBallInReach) {
  // Over a seeded spread of close balls: every exact one-cycle dash, replayed as the
  // server carries it out (power clamped to 100; a negative one backwards at 0.7 of the
  // push), leaves the ball within the kickable area.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> ub(-3.0f, 3.0f), uv(-1.2f, 1.2f), upv(-0.3f, 0.3f);
  int ones = 0, backs = 0;
  for (int i = 0; i < 3000; ++i) {
    Intercept_util u = DefaultUtil();
    const TVector<float> bp(ub(rng), ub(rng)), bv(uv(rng), uv(rng)), pv(upv(rng), upv(rng));
    InterceptionInfo info;
    if (!u.getcloseballinterceptioninfo(TVector<float>(), bp, pv, bv, 0.0f, info, false)) continue;
    if (!info.fixed || info.angle != 360.0f || info.cycles != 1.0f) continue;
    if (info.power < 0.0f) ++backs;
    const float size = std::min(100.0f, std::fabs(info.power));
    TVector<float> v = pv + TVector<float>(info.power < 0.0f ? -0.7f * size * 0.006f : size * 0.006f, 0.0f);
    if (v.mod() > u.speed_max) v *= u.speed_max / v.mod();
    const TVector<float> p = v, b = bp + bv;
    EXPECT_LT((b - p).mod(), u.kickable_area + 1e-3) << bp.x << "," << bp.y << " " << bv.x << "," << bv.y;
    ++ones;
  }
  EXPECT_GT(ones, 50);
  EXPECT_GT(backs, 20);
}

class InterceptionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real server's smallest power, which bounds a backward dash (the compiled default
    // is smaller).
    ServerParam::min_power = -100.0f;
    ASSERT_TRUE(testsupport::ResetInterceptionScene());
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
  }
  void TearDown() override {
    wm::SetCurrentCycle(0);
    ServerParam::min_power = saved_min_power;
  }
  Interception& it = Skill::interception;
  const float saved_min_power = ServerParam::min_power;
};

TEST_F(InterceptionTable, ControlProbability) {
  EXPECT_FLOAT_EQ(it.calculatecontrol(1000, 1000), 0.5f);
  EXPECT_FLOAT_EQ(it.calculatecontrol(1000, 5), 0.0f);
  EXPECT_FLOAT_EQ(it.calculatecontrol(5, 1000), 1.0f);
  EXPECT_GE(it.calculatecontrol(4, 4), 0.5f);
  EXPECT_LT(it.calculatecontrol(4, 4), 0.53f);
  // A lead wins more the larger it is; the mirrored contest gives the complement.
  EXPECT_GT(it.calculatecontrol(2, 6), it.calculatecontrol(2, 4));
  EXPECT_NEAR(it.calculatecontrol(6, 4), 1.0f - it.calculatecontrol(4, 6), 1e-6);
  // Without a network every contest is even.
  BPN none;
  std::swap(none, it.ctrl_net);
  EXPECT_FLOAT_EQ(it.calculatecontrol(3, 8), 0.5f);
  EXPECT_FLOAT_EQ(it.calculatecontrol(8, 3), 0.5f);
  std::swap(none, it.ctrl_net);
  // The handicap against an exact own plan.
  InterceptionInfo ours, theirs;
  ours.cycles = 4;
  theirs.cycles = 4;
  ours.fixed = false;
  EXPECT_FLOAT_EQ(it.calculatecontrol(ours, theirs), it.calculatecontrol(4, 4));
  ours.fixed = true;
  EXPECT_FLOAT_EQ(it.calculatecontrol(ours, theirs, true), it.calculatecontrol(4, 4));
  EXPECT_FLOAT_EQ(it.calculatecontrol(ours, theirs), it.calculatecontrol(4, 6));
  wm::Self.SetRole(2, "DC");
  theirs.cycles = 2;
  EXPECT_FLOAT_EQ(it.calculatecontrol(ours, theirs), it.calculatecontrol(4, 3));
  wm::Self.SetRole(9, "FC");
}

TEST_F(InterceptionTable, SmartInterceptCommands) {
  it.SetSelfIT();
  it.prepare_intercept_info(TVector<float>(0.5f, 0), TVector<float>(), TVector<float>(), TVector<float>(), 0.0f);
  InterceptionInfo info;
  it.smart_intercept(3, info);  // the point already in reach: stay
  EXPECT_FLOAT_EQ(info.angle, -360.0f);
  EXPECT_FLOAT_EQ(info.power, 0.0f);
  EXPECT_TRUE(info.fixed);
  // Far off the body: a turn towards the point; straight ahead: a dash.
  it.prepare_intercept_info(TVector<float>(0, 10), TVector<float>(), TVector<float>(), TVector<float>(), 0.0f);
  it.smart_intercept(5, info);
  EXPECT_NEAR(info.angle, 90.0f, 1e-3);
  it.prepare_intercept_info(TVector<float>(10, 0), TVector<float>(), TVector<float>(), TVector<float>(), 0.0f);
  it.smart_intercept(12, info);
  EXPECT_FLOAT_EQ(info.angle, 360.0f);
  EXPECT_NEAR(info.power, std::min(10.0f / 12 + 0.2f, 1.0f) / Skill::action.Dashrate(), 1e-2);
  // A ball at rest rolls nowhere: no NaN in its useful reach.
  EXPECT_TRUE(std::isfinite(it.reach_dist));
  EXPECT_LE(it.reach_dist, 0.1f + 1e-6f);
  // A ball outside the pitch rolling away meets no border: the centre spot stands in.
  it.prepare_intercept_info(TVector<float>(60, 0), TVector<float>(1, 0), TVector<float>(), TVector<float>(), 0.0f);
  EXPECT_NEAR(it.edge_dist, 60.0f, 1e-3);
}

TEST_F(InterceptionTable, AloneTheAgentIsTheController) {
  wm::ball.pos = TVector<float>(10, 0);
  wm::ball.vel = TVector<float>(-1, 0);
  wm::FieldInfo.SetArounds();  // the lists the table reads, made first as in a cycle
  it.SetInterceptionInfo(true);
  EXPECT_EQ(it.my_count, 0);
  EXPECT_FLOAT_EQ(it.their_cycles, 1000.0f);
  EXPECT_EQ(wm::situation.FutureController, 9);
  EXPECT_LT(wm::Self.IT_inf.cycles, 10.0f);
  EXPECT_FLOAT_EQ(wm::situation.ControlShare, 1.0f);
  // ... and it goes for the ball: one interception proposal.
  EXPECT_TRUE(it.SmartInterception());
  PrioredCommand best;
  Agent::mediator.Getbestaction(best);
  EXPECT_EQ(best.action_type, Action_interception);
  // Not with an unsure ball velocity.
  Agent::mediator.ResetBuffer();
  wm::ball.vel_conf = 0.69f;
  EXPECT_FALSE(it.SmartInterception());
  // Unless a chase after a dribble is on.
  it.it_schemes.AddGoing(IT_after_dribble::Generate());
  EXPECT_TRUE(it.SmartInterception());
}

TEST_F(InterceptionTable, FasterOpponentStopsABackButNotForTheirKeeperInHisArea) {
  wm::Self.SetRole(9, "FC");
  wm::Self.pos = TVector<float>(30, 10);
  wm::ball.pos = TVector<float>(40, 0);
  wm::ball.vel = TVector<float>(0.5f, 0);
  Player& keeper = wm::TheirTeam[0];
  keeper.SetDefaultType();
  keeper.conf = 1.0f;
  keeper.pos = TVector<float>(44, 0);
  keeper.vel = TVector<float>();
  keeper.is_goalie = true;
  // A slow opponent beside the agent, facing away from the ball.
  Player& near = wm::TheirTeam[1];
  near.SetDefaultType();
  near.conf = 1.0f;
  near.pos = TVector<float>(29, 11);
  near.vel = TVector<float>();
  near.is_goalie = false;
  wm::FieldInfo.SetArounds();  // the lists the table reads, made first as in a cycle
  it.SetInterceptionInfo(true);
  ASSERT_EQ(it.their_count, 2);
  ASSERT_EQ(it.their_order[0], 12);
  ASSERT_LT(keeper.IT_inf.cycles, wm::Self.IT_inf.cycles);
  EXPECT_TRUE(it.SmartInterception());  // a keeper inside his area does not stop a forward
  keeper.is_goalie = false;
  Agent::mediator.ResetBuffer();
  wm::Self.SetRole(2, "DC");
  // A faster field player stops a back, unless he is the one nearest the agent.
  EXPECT_FALSE(it.SmartInterception());
  keeper.conf = 0.0f;
  near.conf = 0.0f;
  wm::Self.SetRole(9, "FC");
}

// Most opponents beyond 20 m are seen without number. One such opponent stands beside the
// ball's path, a back farther off: the table ranks him (slot 45) first, he is the next
// controller and the back leaves the ball; a table of numbered players only would not see
// him and send the back.
TEST_F(InterceptionTable, OpponentSeenWithoutNumberIsRankedAndStopsABack) {
  ClearPlayers();
  wm::Self.SetRole(2, "DC");
  wm::Self.pos = TVector<float>(0, 0);
  wm::ball.pos = TVector<float>(12, 0);
  wm::ball.vel = TVector<float>(-1.2f, 0);
  VisualUnkPlayer seen;
  seen.dist = 8.0f;
  seen.time = wm::situation.CurrentTime;
  ASSERT_TRUE(wm::UnknownTheirPlayerList.EnList(seen));
  Player& opp = PutPlayer(wm::UnknownTheirPlayerList.Item(wm::UnknownTheirPlayerList.count - 1), 7.0f, 1.0f);
  opp.SetDefaultType();
  opp.vel = TVector<float>();
  wm::FieldInfo.SetArounds();
  it.SetInterceptionInfo(true);
  ASSERT_EQ(it.their_count, 1);
  EXPECT_EQ(it.their_order[0], 45);
  EXPECT_LT(it.their_cycles, wm::Self.IT_inf.cycles);
  EXPECT_EQ(wm::situation.FutureController, 45);
  EXPECT_FALSE(it.SmartInterception());
  // Without him the back goes.
  ClearPlayers();
  wm::FieldInfo.SetArounds();
  it.SetInterceptionInfo(true);
  EXPECT_EQ(wm::situation.FutureController, 9);
  EXPECT_TRUE(it.SmartInterception());
  wm::Self.SetRole(9, "FC");
}

TEST_F(InterceptionTable, ChaseAfterDribbleTimeline) {
  // Started at cycle 100: it runs while it is asked every cycle, for at most 10 cycles.
  wm::ball.pos = TVector<float>(5, 0);
  wm::ball.vel = TVector<float>(1, 0);
  wm::FieldInfo.SetArounds();  // the lists the table reads, made first as in a cycle
  it.SetInterceptionInfo(true);
  it.it_schemes.AddGoing(IT_after_dribble::Generate());
  for (int t = 100; t <= 112; ++t) {
    wm::SetCurrentCycle(t);
    it.it_schemes.Update(t);
    EXPECT_EQ(it.it_schemes.HasGoing(), t <= 110) << t;
  }
  // A cycle without the decision ends it.
  wm::SetCurrentCycle(200);
  it.it_schemes.AddGoing(IT_after_dribble::Generate());
  wm::SetCurrentCycle(202);
  it.it_schemes.Update(202);
  EXPECT_FALSE(it.it_schemes.HasGoing());
}

// A noiseless server model in play on with the agent (`me`) alone at the centre spot.
std::unique_ptr<servermodel::Model> AgentAloneOnTheModel(double body, servermodel::Vec ball_pos,
                                                          servermodel::Vec ball_vel, int& me) {
  servermodel::Config config;
  config.noise = false;
  config.kick_off_steps = 0;
  auto model = std::make_unique<servermodel::Model>(config);
  me = model->add_player("Alpha");
  model->set_play_mode({servermodel::Mode::PlayOn, 0});
  model->place_player(me, {0, 0}, body);
  model->place_ball(ball_pos, ball_vel);
  return model;
}

// The agent's and the ball's state from the server model's ground truth; true when the
// ball is already within the agent's kickable area.
bool SenseTruth(const servermodel::Model& model, int me) {
  const servermodel::Player& p = model.player(me);
  MySelf& s = wm::Self;
  testsupport::SenseSelf(p);
  wm::ball.pos = TVector<float>(static_cast<float>(model.ball().pos.x), static_cast<float>(model.ball().pos.y));
  wm::ball.vel = TVector<float>(static_cast<float>(model.ball().vel.x), static_cast<float>(model.ball().vel.y));
  return (wm::ball.pos - s.pos).mod() < s.kickable_area;
}

// Sends the command to the server model and plays one cycle; gives the text sent.
std::string Play(servermodel::Model& model, int me, const Command& cmd, testsupport::UdpSink& sink) {
  Skill::action.execute(cmd);
  std::string sent;
  for (const std::string& d : sink.TakeAll()) {
    model.receive(me, d.substr(0, d.size() - 1));
    sent += d.substr(0, d.size() - 1);
  }
  model.step();
  return sent;
}

// A ball rolling towards the agent on the server model: the agent runs the plan each
// cycle from ground truth and gets the ball within the cycles first estimated.
TEST_F(InterceptionTable, ClosedLoopOnTheServerModel) {
  struct Case {
    double bx, by, vx, vy, body;
  } cases[] = {{12, 0, -1.2, 0, 0}, {10, 6, -0.8, -0.6, 90}, {15, -4, -1.5, 0.3, 180}};
  for (const Case& c : cases) {
    int me = 0;
    const std::unique_ptr<servermodel::Model> game = AgentAloneOnTheModel(c.body, {c.bx, c.by}, {c.vx, c.vy}, me);
    servermodel::Model& model = *game;
    testsupport::UdpSink sink;
    float first_estimate = -1;
    int used = 0;
    for (; used < 40; ++used) {
      if (SenseTruth(model, me)) break;
      wm::SetCurrentCycle(1000 + used);
      Skill::action.PreProcess();
      wm::FieldInfo.SetArounds();  // the lists the table reads, made first as in a cycle
      it.SetInterceptionInfo(true);
      if (first_estimate < 0) first_estimate = wm::Self.IT_inf.cycles;
      Command cmd;
      it.intercept(wm::Self.IT_inf, cmd);
      Play(model, me, cmd, sink);
    }
    EXPECT_LT(used, 40) << c.bx;
    EXPECT_NEAR(used, first_estimate, 2.0f) << c.bx << "," << c.by;
  }
}

// Close balls on the server model, the agent at rest facing along x: the plan's first
// dash goes to the server as written below, and the agent, planning afresh each cycle,
// has the ball within his kickable area after the cycles first planned. A ball behind
// him is met by dashes backwards (direction 180), each moving him 0.7 of a forward one.
TEST_F(InterceptionTable, CloseBallIsReachedByTheDashesThePlanSends) {
  struct Case {
    const char* what;
    double bx, by, vx, vy;
    const char* first;  // the first command sent
    float cycles;       // planned first
    double after_one;   // the ball's distance after the first cycle, or < 0
  };
  const Case cases[] = {
      // A full backward dash moves 0.42: 1.5 - 0.42 = 1.08 is within 1.085.
      {"still, 1.5 m behind", -1.5, 0.0, 0.0, 0.0, "(dash 100.00 180)", 1.0f, 1.08},
      // Not in one (1.18 is left); two full backward dashes move 0.42 + 0.588 = 1.008.
      {"still, 1.6 m behind", -1.6, 0.0, 0.0, 0.0, "(dash 100.00 180)", 2.0f, 1.18},
      // Three: 0.42, 1.008 and 1.663 m; after two the ball is 1.19 away.
      {"still, 2.2 m behind", -2.2, 0.0, 0.0, 0.0, "(dash 100.00 180)", 3.0f, 1.78},
      // Ahead, nearer than the desired 0.7: a small step back leaves it at 0.7.
      {"still, 0.65 m ahead", 0.65, 0.1, 0.0, 0.0, nullptr, 1.0f, 0.7},
      {"rolling away behind", -1.3, -0.3, -0.1, 0.0, nullptr, 0.0f, -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int me = 0;
    const std::unique_ptr<servermodel::Model> game = AgentAloneOnTheModel(0, {c.bx, c.by}, {c.vx, c.vy}, me);
    servermodel::Model& model = *game;
    testsupport::UdpSink sink;
    float planned = 0.0f;
    int used = 0;
    bool reached = false;
    for (; used < 8 && !(used > 0 && reached); ++used) {
      wm::SetCurrentCycle(1000 + used);
      SenseTruth(model, me);
      Skill::action.PreProcess();
      wm::FieldInfo.SetArounds();
      it.SetInterceptionInfo(true);
      Command cmd;
      it.intercept(wm::Self.IT_inf, cmd);
      const std::string sent = Play(model, me, cmd, sink);
      reached = SenseTruth(model, me);
      if (used > 0) continue;
      planned = wm::Self.IT_inf.cycles;
      ASSERT_EQ(cmd.type, CMD_dash);
      // Every backward dash goes out as a size and direction 180, none as a negative power.
      EXPECT_EQ(sent.find("(dash -"), std::string::npos) << sent;
      if (cmd.param1 < 0.0f) {
        EXPECT_NE(sent.find(" 180)"), std::string::npos) << sent;
      }
      if (c.first != nullptr) { EXPECT_EQ(sent, c.first); }
      if (c.cycles > 0.0f) { EXPECT_FLOAT_EQ(planned, c.cycles); }
      if (c.after_one >= 0.0) { EXPECT_NEAR((wm::ball.pos - wm::Self.pos).mod(), c.after_one, 0.005); }
    }
    EXPECT_TRUE(reached);
    EXPECT_LE(static_cast<float>(used), planned);
  }
}

// Over a seeded spread of close balls on the server model, the agent at rest facing
// along x: every plan of two or more dashes backwards goes out as "(dash P 180)" with P
// the plan's size, and the agent, planning afresh each cycle, gets the ball. Within the
// cycles first planned, or up to two more where a later plan turns him: the turn-and-dash
// search counts on a whole turn, which the server's inertia cuts short for a player
// already moving.
TEST_F(InterceptionTable, EveryPlanOfBackwardDashesGetsTheBall) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> ub(-3.0, 3.0), uv(-1.2, 1.2);
  int plans = 0;
  for (int k = 0; k < 1500 && plans < 60; ++k) {
    const servermodel::Vec bp{ub(rng), ub(rng)}, bv{uv(rng), uv(rng)};
    int me = 0;
    const std::unique_ptr<servermodel::Model> game = AgentAloneOnTheModel(0, bp, bv, me);
    servermodel::Model& model = *game;
    if (SenseTruth(model, me)) continue;
    wm::SetCurrentCycle(1000);
    Skill::action.PreProcess();
    wm::FieldInfo.SetArounds();
    it.SetInterceptionInfo(true);
    const InterceptionInfo plan = wm::Self.IT_inf;
    if (!plan.fixed || plan.angle != 360.0f || plan.power >= 0.0f || plan.cycles < 2.0f) continue;
    ++plans;
    SCOPED_TRACE(std::to_string(bp.x) + "," + std::to_string(bp.y) + " " + std::to_string(bv.x) + "," +
                 std::to_string(bv.y));
    testsupport::UdpSink sink;
    Command cmd;
    it.intercept(plan, cmd);
    char want[40];
    std::snprintf(want, sizeof want, "(dash %.2f 180)", -plan.power);
    EXPECT_EQ(Play(model, me, cmd, sink), want);
    int used = 1;
    bool turned = false;
    for (; used < 10 && !SenseTruth(model, me); ++used) {
      wm::SetCurrentCycle(1000 + used);
      Skill::action.PreProcess();
      wm::FieldInfo.SetArounds();
      it.SetInterceptionInfo(true);
      it.intercept(wm::Self.IT_inf, cmd);
      turned = turned || cmd.type == CMD_turn;
      Play(model, me, cmd, sink);
    }
    EXPECT_LE(static_cast<float>(used), plan.cycles + (turned ? 2.0f : 0.0f));
  }
  EXPECT_GE(plans, 30);
}

// The text of a dash of power p on this server: a negative one is a dash of -p in
// direction 180.
std::string DashText(int p) {
  return p < 0 ? "(dash " + std::to_string(-p) + " 180)" : "(dash " + std::to_string(p) + ")";
}

// The turn-and-dash search over a seeded spread of close balls, each plan played on the
// server model, the player at rest facing along x (so the turn is whole): the turn, then
// each cycle the dash that brings the ball within the kickable area if any power does
// (all are tried on a copy of the model), else a full dash. Every plan found gets the
// ball in the cycles it counts, the turn included.
TEST_F(InterceptionTable, TurnDashPlansGetTheBallOnTheServerModel) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> ub(-3.5, 3.5), uv(-1.6, 1.6);
  const double reach = ServerParam::ball_size + ServerParam::player_size + ServerParam::kickable_margin;
  auto in_reach = [&](const servermodel::Model& m, int me) {
    const servermodel::Vec a = m.player(me).pos, b = m.ball().pos;
    return std::hypot(a.x - b.x, a.y - b.y) < reach;
  };
  int plans = 0;
  for (int k = 0; k < 3000 && plans < 150; ++k) {
    const servermodel::Vec bp{ub(rng), ub(rng)}, bv{uv(rng), uv(rng)};
    Intercept_util u = testsupport::DefaultUtil();
    u.opp_far = k % 3 != 0;
    InterceptionInfo info;
    const int n = k % 2 == 0 ? 5 : 3;
    const TVector<float> ball(static_cast<float>(bp.x), static_cast<float>(bp.y));
    const TVector<float> vel(static_cast<float>(bv.x), static_cast<float>(bv.y));
    if ((ball - TVector<float>()).mod() < u.kickable_area) continue;
    if (u.TurnDashIntercept(n, TVector<float>(), ball, TVector<float>(), vel, 0.0f, info, false) < 0) continue;
    ++plans;
    SCOPED_TRACE(std::to_string(bp.x) + "," + std::to_string(bp.y) + " " + std::to_string(bv.x) + "," +
                 std::to_string(bv.y));
    int me = 0;
    const std::unique_ptr<servermodel::Model> game = AgentAloneOnTheModel(0, bp, bv, me);
    servermodel::Model& model = *game;
    model.receive(me, "(turn " + std::to_string(NormalizeAngle(info.angle, -180.0f)) + ")");
    model.step();
    int used = 1;
    for (; used < 10 && !in_reach(model, me); ++used) {
      int p = -100;
      for (; p <= 100; ++p) {
        servermodel::Model trial = model;
        trial.receive(me, DashText(p));
        trial.step();
        if (in_reach(trial, me)) break;
      }
      model.receive(me, DashText(p <= 100 ? p : 100));
      model.step();
    }
    EXPECT_LE(static_cast<float>(used), info.cycles);
  }
  EXPECT_GE(plans, 100);
}

// A pass that runs behind the receiver's back, close to him; an opponent stands farther
// from its path. A back goes for it and gets it before the opponent can (with dashes
// backwards, which the server carries out only when sent as direction 180).
TEST_F(InterceptionTable, ReceiverNearestThePathGoesForABallBehindHim) {
  struct Case {
    const char* what;
    double bx, by, vx, vy;
    float ox, oy;
  };
  const Case cases[] = {
      {"steep, 2 m behind", -1.12, 5.01, -0.31, -1.77, 4.0f, -8.0f},
      {"across, 2 m behind", 1.39, 5.87, -1.20, -2.08, 4.0f, -8.0f},
      {"flat, 2 m behind", 1.89, 3.27, -1.38, -1.16, 4.0f, -8.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearPlayers();
    wm::Self.SetRole(2, "DC");
    int me = 0;
    const std::unique_ptr<servermodel::Model> game = AgentAloneOnTheModel(0, {c.bx, c.by}, {c.vx, c.vy}, me);
    servermodel::Model& model = *game;
    Player& opp = PutPlayer(wm::TheirTeam[3], c.ox, c.oy);
    opp.SetDefaultType();
    opp.vel = TVector<float>();
    opp.is_goalie = false;
    testsupport::UdpSink sink;
    int used = 0;
    for (; used < 12; ++used) {
      if (SenseTruth(model, me)) break;
      // The opponent stands; the ball must not have reached him first.
      ASSERT_GT((wm::ball.pos - opp.pos).mod(), opp.kickable_area) << used;
      wm::SetCurrentCycle(1000 + used);
      Skill::action.PreProcess();
      Agent::mediator.ResetBuffer();
      wm::FieldInfo.SetArounds();
      it.SetInterceptionInfo(true);
      if (!it.SmartInterception()) break;
      PrioredCommand best;
      Agent::mediator.Getbestaction(best);
      ASSERT_EQ(best.action_type, Action_interception);
      Play(model, me, best, sink);
    }
    EXPECT_TRUE(SenseTruth(model, me)) << used;
  }
  ClearPlayers();
  wm::Self.SetRole(9, "FC");
}

// A still ball 3 m from the agent, nobody else near; a teammate far off, out of sight,
// whose count from an earlier table has run down to nothing. The table is carried on from
// the latest sight (the ball goes as estimated), so the teammate is not seen again: he is
// estimated afresh instead of standing at 0 cycles, and the agent goes and gets the ball.
TEST_F(InterceptionTable, StillBallIsFetchedPastATeammateWithASpentCount) {
  int me = 0;
  const std::unique_ptr<servermodel::Model> game = AgentAloneOnTheModel(90, {3, 0}, {0, 0}, me);
  servermodel::Model& model = *game;
  Player& mate = wm::MyTeam[6];
  mate.SetDefaultType();
  mate.conf = 1.0f;
  mate.pos = TVector<float>(-20, 15);
  mate.vel = TVector<float>();
  mate.is_goalie = false;
  mate.seen_this_cycle = false;
  mate.heard_pos_taken = false;
  mate.IT_inf.cycles = 0.0f;
  testsupport::UdpSink sink;
  int used = 0;
  for (; used < 15; ++used) {
    if (SenseTruth(model, me)) break;
    wm::SetCurrentCycle(1000 + used);
    Skill::action.PreProcess();
    Agent::mediator.ResetBuffer();
    wm::FieldInfo.SetArounds();  // the lists the table reads, made first as in a cycle
    it.SetInterceptionInfo(false);
    EXPECT_GT(mate.IT_inf.cycles, wm::Self.IT_inf.cycles) << used;
    ASSERT_TRUE(it.SmartInterception()) << used;
    PrioredCommand best;
    Agent::mediator.Getbestaction(best);
    ASSERT_EQ(best.action_type, Action_interception);
    Play(model, me, best, sink);
  }
  EXPECT_LT(used, 8);
  mate.conf = 0.0f;
}

TEST(InterceptNet, RemadeByteForByte) {
  const testsupport::TempDir dir("interceptnet");
  const std::string out = dir.Path("CBweight");
  ASSERT_EQ(testsupport::RunTool("mkinterceptnet", {Source("tools/interceptnet.txt"), out}, " >/dev/null"), 0)
      << "the network misses its tolerance";
  const std::string remade = ReadAll(out);
  ASSERT_FALSE(remade.empty());
  EXPECT_TRUE(remade == ReadAll(Source("data/CBweight"))) << "data/CBweight differs from the output of tools/mkinterceptnet";
  std::istringstream words(remade);
  std::string word;
  while (words >> word) {  // plain decimals: the player's scanners read exponents as 0
    if (word == "tansig" || word == "logsig" || word == "purelin") continue;
    EXPECT_EQ(word.find_first_not_of("-.0123456789"), std::string::npos) << word;
  }
}

}  // namespace

namespace {

// A fast ball straight at the goal mouth: of the points the forward can meet it at, the
// planned interception takes the most dangerous one, before the goal area, not the last.
TEST_F(InterceptionTable, PlannedInterceptionMeetsTheBallWhereItIsMostDangerous) {
  ASSERT_TRUE(wm::FieldInfo.Off_Sensitivity.RestoreNet(Source("data/OffSenweight").c_str()));
  it.prepare_intercept_info(TVector<float>(36, 0.3f), TVector<float>(2.0f, 0), TVector<float>(37, 0),
                            TVector<float>(), 0.0f);
  it.can_smart_it = true;
  it.their_cycles = 30.0f;
  const TVector<float> roots[3] = {TVector<float>(1.5f, 1.0f), TVector<float>(), TVector<float>()};
  ASSERT_TRUE(it.Is_smart_intercept(roots, 1));
  // The goal area's front is at 47 m; a point inside it counts only as much as its mirror
  // before that line, so the last reachable points (up to 48.5 m) lose.
  const TVector<float> p = it.pred_ball_pos[it.smart_cycles];
  EXPECT_LT(p.x, ServerParam::semi_pitch_length - ServerParam::goal_area_length);
  wm::FieldInfo = Field();
}

}  // namespace
