// Interception rules as tables: the close-ball search's answers for a ball that crosses
// the body line too late, the turn-and-dash search's choice among its directions, the
// ranking and the next controller of the interception table, and the decision's band of
// even contests with a teammate and its test of a ball that leaves the pitch first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <algorithm>
#include <string>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "skills/intercept_util.h"
#include "skills/interception.h"
#include "skills/skill.h"
#include "support/default_intercept.h"
#include "support/fixed_scene.h"
#include "support/self_state.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

std::string Source(const std::string& rel) { return std::string(SOURCE_DIR) + "/" + rel; }

using testsupport::DefaultUtil;  // an estimator with the default player's parameters

// ---------------------------------------------------------------------------------------
// A ball that crosses the body line late
// ---------------------------------------------------------------------------------------

// The player stands at the origin and dashes along `dir`; the ball runs at 1 m a cycle
// along +y and crosses the x axis at (x, 0) after `ball_dist` metres. Within 5 cycles
// the ball covers travel(1, 5) + the kickable area; one cycle later (-2) or two cycles
// later (-3) is worth waiting for, but only with the opponents far, outside a test-only
// search, for a crossing more than 1.5 m away and in front.
TEST(InterceptUtilLateBall, OneOrTwoCyclesLateAnswersMinusTwoOrThree) {
  const float ka = 1.085f;
  const float t6 = Intercept_util::travel(1.0f, 6) + ka;
  const float t7 = Intercept_util::travel(1.0f, 7) + ka;
  struct Case {
    const char* what;
    float x, ball_dist, dir;
    bool opp_far, testonly;
    int result;  // 0: neither -2 nor -3
  } cases[] = {
      {"one cycle late", 3.0f, t6 - 0.05f, 0.0f, true, false, -2},
      {"just two cycles late", 3.0f, t6 + 0.05f, 0.0f, true, false, -3},
      {"two cycles late", 3.0f, t7 - 0.05f, 0.0f, true, false, -3},
      {"three cycles late: no wait", 3.0f, t7 + 0.05f, 0.0f, true, false, 0},
      {"the opponents near", 3.0f, t6 - 0.05f, 0.0f, false, false, -1},
      {"test only", 3.0f, t6 - 0.05f, 0.0f, true, true, -1},
      {"crossing 1.4 m away", 1.4f, t6 - 0.05f, 0.0f, true, false, -1},
      {"crossing 1.6 m away", 1.6f, t6 - 0.05f, 0.0f, true, false, -2},
      {"crossing behind the dash", 3.0f, t6 - 0.05f, 180.0f, true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Intercept_util u = DefaultUtil();
    u.opp_far = c.opp_far;
    float power = 0.0f;
    const int r = u.OnlyDashIntercept(5, TVector<float>(), TVector<float>(c.x, -c.ball_dist), TVector<float>(),
                                      TVector<float>(0, 1), c.dir, power, c.testonly);
    if (c.result == 0) {
      EXPECT_NE(r, -2);
      EXPECT_NE(r, -3);
    } else {
      EXPECT_EQ(r, c.result);
    }
  }
}

// The close-ball search (dashing along the body) turns the late answers into a wait:
// 4 - r cycles, 6 or 7; none with the opponents near.
TEST(InterceptUtilLateBall, CloseBallSearchWaitsForALateBall) {
  const float ka = 1.085f;
  const float t6 = Intercept_util::travel(1.0f, 6) + ka;
  const float t7 = Intercept_util::travel(1.0f, 7) + ka;
  struct Case {
    float ball_dist;
    bool opp_far;
    int wait;
  } cases[] = {{t6 - 0.05f, true, 6}, {t7 - 0.05f, true, 7}, {t6 - 0.05f, false, -1}, {t7 + 0.05f, true, -1}};
  for (const Case& c : cases) {
    Intercept_util u = DefaultUtil();
    u.opp_far = c.opp_far;
    u.wait_cycles = 100;
    InterceptionInfo info;
    u.getcloseballinterceptioninfo(TVector<float>(), TVector<float>(3.0f, -c.ball_dist), TVector<float>(),
                                   TVector<float>(0, 1), 0.0f, info, false);
    EXPECT_EQ(u.wait_cycles, c.wait) << c.ball_dist << " " << c.opp_far;
  }
}

// The close-ball search with the player at rest facing along x (body 0): a ball it meets
// by dashing backwards gives a fixed dash of negative power with angle 360; a backward
// plan of two cycles that leaves the ball far (more than 0.85 m) gives way to a turn and
// dash that leaves it nearer by any margin (a forward plan needs 0.15 m).
TEST(InterceptUtilCloseBall, DashesAgainstTheBodyOrATurnThatDoesBetter) {
  struct Case {
    const char* what;
    float bx, by, vx, vy;
    bool dash;    // a fixed dash (angle 360), else a turn
    float power;  // of the dash
    float cycles;
  } cases[] = {
      // Backward dashes move 0.42, then 0.588: after two the ball is 0.592 away.
      {"still, 1.6 m behind", -1.6f, 0.0f, 0.0f, 0.0f, true, -100.0f, 2.0f},
      // Three: 0.42, 0.588, 0.655; after two 1.19 is left, after three 0.54.
      {"still, 2.2 m behind", -2.2f, 0.0f, 0.0f, 0.0f, true, -100.0f, 3.0f},
      // 1.5 m behind is met by one full backward dash (1.08 left).
      {"still, 1.5 m behind", -1.5f, 0.0f, 0.0f, 0.0f, true, -100.0f, 1.0f},
      // Crossing the body line 2 m behind: the run there goes at the backward top speed
      // (0.7 m a cycle, not the forward 1.0), four cycles.
      {"crossing 2 m behind", -2.0f, -3.0f, 0.0f, 0.6f, true, -100.0f, 4.0f},
      // Two backward dashes leave it 0.91 away; turning first leaves it 0.83 away.
      {"rolling across behind", -1.805f, -1.001f, 0.365f, 0.047f, false, 0.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Intercept_util u = DefaultUtil();
    u.opp_far = false;
    u.opp_cycles = 3;
    InterceptionInfo info;
    ASSERT_TRUE(u.getcloseballinterceptioninfo(TVector<float>(), TVector<float>(c.bx, c.by), TVector<float>(),
                                               TVector<float>(c.vx, c.vy), 0.0f, info, false));
    EXPECT_TRUE(info.fixed && info.valid);
    EXPECT_FLOAT_EQ(info.cycles, c.cycles);
    if (c.dash) {
      EXPECT_FLOAT_EQ(info.angle, 360.0f);
      EXPECT_FLOAT_EQ(info.power, c.power);
      // Where the ball is after those cycles: 0.6 (1 - 0.94^4) / 0.06 = 2.19 m on for the
      // rolling one.
      const float on = c.vy > 0.0f ? 2.192f : 0.0f;
      EXPECT_NEAR(info.point.x, c.bx, 1e-3f);
      EXPECT_NEAR(info.point.y, c.by + on, 1e-3f);
    } else {
      EXPECT_NE(info.angle, 360.0f);
      EXPECT_NE(info.angle, -360.0f);
    }
  }
}

// ---------------------------------------------------------------------------------------
// The turn-and-dash choice
// ---------------------------------------------------------------------------------------

// The player at rest facing along x; for each later cycle i the plan aims at the ball
// one cycle after i cycles without action and dashes from the state after the turn.
TEST(InterceptUtilTurnDash, FirstDirectionThatReachesInTime) {
  struct Case {
    const char* what;
    float bx, by, vx, vy;
    bool opp_far;
    int result;
    float angle, cycles;
  } cases[] = {
      // Still, 2 m to the side. i = 1 aims at 90 degrees; dashes of 0.6 and 0.84 leave it
      // 0.56 away after two dashes, later than i: not yet. i = 2 aims the same way and two
      // dashes are in time: turn, dash, dash.
      {"still, to the side", 0.0f, 2.0f, 0.0f, 0.0f, false, 2, 90.0f, 3.0f},
      // Rolling on slowly along +y: 0.84 m left after the two dashes, more than 0.8, and
      // the opponents far; the direction runs with the ball, so it is taken at once.
      {"rolling away to the side", 0.0f, 2.0f, 0.0f, 0.1f, true, 2, 90.0f, 3.0f},
      // Behind and rolling away fast: no direction reaches it in five cycles.
      {"running away", -3.0f, 0.0f, -1.5f, 0.0f, false, -1, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Intercept_util u = DefaultUtil();
    u.opp_far = c.opp_far;
    InterceptionInfo info;
    info.power = 77.0f;  // the search leaves the power as it was
    const int r = u.TurnDashIntercept(5, TVector<float>(), TVector<float>(c.bx, c.by), TVector<float>(),
                                      TVector<float>(c.vx, c.vy), 0.0f, info, false);
    ASSERT_EQ(r, c.result);
    if (r < 0) continue;
    EXPECT_NEAR(info.angle, c.angle, 1e-3);
    EXPECT_FLOAT_EQ(info.cycles, c.cycles);
    EXPECT_FLOAT_EQ(info.power, 77.0f);
    EXPECT_TRUE(info.fixed && info.valid);
  }
}

// ---------------------------------------------------------------------------------------
// The interception table and the decision
// ---------------------------------------------------------------------------------------

class InterceptionRules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::ResetInterceptionScene());
    ClearPlayers();
    wm::Self.SetRole(9, "FC");
  }
  void TearDown() override {
    ClearPlayers();
    wm::Self.SetRole(9, "FC");
    wm::SetCurrentCycle(0);
  }
  // A field player of the default type standing at (x, y), body direction unknown.
  static Player& Put(Player& p, float x, float y) {
    PutPlayer(p, x, y);
    p.SetDefaultType();
    p.vel = TVector<float>();
    p.is_goalie = false;
    return p;
  }
  void Table(const TVector<float>& ball, const TVector<float>& vel) {
    wm::ball.pos = ball;
    wm::ball.vel = vel;
    wm::FieldInfo.SetArounds();
    it.SetInterceptionInfo(true);
  }
  Interception& it = Skill::interception;
};

// Opponents 12 and 13 stand mirrored about a still ball, equally fast; 14 is faster
// and listed last. The exchange puts 14 first and, swapping 12 away, leaves 13 before
// 12 (an order-keeping sort would give 14, 12, 13).
TEST_F(InterceptionRules, TableRanksByExchange) {
  wm::Self.pos = TVector<float>(-30, 0);
  Put(wm::TheirTeam[0], 10, 8);
  Put(wm::TheirTeam[1], 10, -8);
  Put(wm::TheirTeam[2], 10, 3);
  Put(wm::MyTeam[0], 10, 9);
  Put(wm::MyTeam[1], 10, -9);
  Put(wm::MyTeam[2], 10, 4);
  Table(TVector<float>(10, 0), TVector<float>());
  ASSERT_EQ(it.their_count, 3);
  ASSERT_FLOAT_EQ(wm::TheirTeam[0].IT_inf.cycles, wm::TheirTeam[1].IT_inf.cycles);
  ASSERT_LT(wm::TheirTeam[2].IT_inf.cycles, wm::TheirTeam[0].IT_inf.cycles);
  EXPECT_EQ(it.their_order[0], 14);
  EXPECT_EQ(it.their_order[1], 13);
  EXPECT_EQ(it.their_order[2], 12);
  ASSERT_EQ(it.my_count, 3);
  EXPECT_EQ(it.my_order[0], 3);
  EXPECT_EQ(it.my_order[1], 2);
  EXPECT_EQ(it.my_order[2], 1);
  EXPECT_FLOAT_EQ(it.their_cycles, wm::TheirTeam[2].IT_inf.cycles);
  EXPECT_FLOAT_EQ(it.our_cycles, std::min(wm::MyTeam[2].IT_inf.cycles, wm::Self.IT_inf.cycles));
}

// The next controller among teammate 7, opponent 14 and the agent (9) for a still ball
// at (10, 0): the fastest; of equally fast ones the opponent unless a teammate's or the
// agent's run is strictly shorter, then the shorter of those two (the teammate on equal
// runs); of the teammate and the agent the teammate unless the agent's run is strictly
// shorter. Only the fastest count: a slower one on a shorter run changes nothing. The
// agent at the origin needs 11 cycles and runs 10 m; `holders` names who holds the
// fewest cycles (m, o, s).
TEST_F(InterceptionRules, NextControllerOfATie) {
  const TVector<float> none(1000, 1000), far_self(-30, 0), self(0, 0);
  struct Case {
    const char* what;
    TVector<float> me, mate, opp;
    const char* holders;
    int controller;
    TVector<float> self_vel, mate_vel;
  } cases[] = {
      {"teammate and opponent, equal runs", far_self, {10, -8}, {10, 8}, "mo", 14, {}, {}},
      {"teammate and opponent, the teammate's run shorter", far_self, {10, -7.9f}, {10, 8}, "mo", 7, {}, {}},
      {"teammate and opponent, the opponent's run shorter", far_self, {10, -8}, {10, 7.9f}, "mo", 14, {}, {}},
      {"the opponent faster", far_self, {10, -12}, {10, 4}, "o", 14, {}, {}},
      {"the teammate faster", far_self, {10, -4}, {10, 12}, "m", 7, {}, {}},
      {"agent and opponent, equal runs", self, none, {10, 10}, "os", 14, {}, {}},
      {"agent and opponent, the agent's run shorter", self, none, {10, 10.1f}, "os", 9, {}, {}},
      {"agent and opponent, the opponent's run shorter", self, none, {10, 9.5f}, "os", 14, {}, {}},
      {"all three, the opponent's run shortest", self, {19.5f, 0}, {10, 9.4f}, "mos", 14, {}, {}},
      {"all three, the teammate's run shorter than the opponent's", self, {19.5f, 0}, {10, 9.75f}, "mos", 7, {}, {}},
      {"all three, teammate and agent on equal runs shorter", self, {20, 0}, {10, 10.1f}, "mos", 7, {}, {}},
      {"all three, the agent's run shortest", self, {20.1f, 0}, {10, 10.2f}, "mos", 9, {}, {}},
      // A slower agent or teammate is no candidate however short its run.
      {"teammate and opponent, the agent slower on a shorter run", self, {10, -10.1f}, {10, 10.1f}, "mo", 14, {-1, 0}, {}},
      {"agent and opponent, the teammate slower on a shorter run", self, {10, -9.5f}, {10, 10}, "os", 14, {}, {0, -1}},
      {"the teammate faster, the agent on a shorter run", self, {10, -10.1f}, none, "m", 7, {-1, 0}, {}},
      {"agent and teammate, equal runs", self, {20, 0}, none, "ms", 7, {}, {}},
      {"agent and teammate, the teammate's run shorter", self, {19.5f, 0}, none, "ms", 7, {}, {}},
      {"agent and teammate, the agent's run shorter", self, {20.25f, 0}, none, "ms", 9, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearPlayers();
    wm::Self.pos = c.me;
    wm::Self.vel = c.self_vel;
    Player& mate = c.mate == none ? wm::MyTeam[6] : Put(wm::MyTeam[6], c.mate.x, c.mate.y);
    mate.vel = c.mate_vel;
    const Player& opp = c.opp == none ? wm::TheirTeam[2] : Put(wm::TheirTeam[2], c.opp.x, c.opp.y);
    Table(TVector<float>(10, 0), TVector<float>());
    const float mc = c.mate == none ? 1000.0f : mate.IT_inf.cycles, oc = c.opp == none ? 1000.0f : opp.IT_inf.cycles;
    const float sc = wm::Self.IT_inf.cycles, m = std::min({mc, oc, sc});
    std::string holders;
    if (mc == m) holders += 'm';
    if (oc == m) holders += 'o';
    if (sc == m) holders += 's';
    ASSERT_EQ(holders, c.holders) << mc << " " << oc << " " << sc;
    EXPECT_EQ(wm::situation.FutureController, c.controller);
    const InterceptionInfo& info = c.controller == 7 ? mate.IT_inf : c.controller == 14 ? opp.IT_inf : wm::Self.IT_inf;
    EXPECT_EQ(wm::situation.NextControlPoint, info.point);
    EXPECT_FLOAT_EQ(wm::situation.ControlCycles, info.cycles);
    // The shorter run of a slower player counts for nothing.
    const TVector<float> from = c.controller == 7 ? mate.pos : c.controller == 14 ? opp.pos : wm::Self.pos;
    const float run = (info.point - from).mod2();
    if (c.self_vel.mod() > 0.0f) {
      EXPECT_LT((wm::Self.IT_inf.point - wm::Self.pos).mod2(), run);
    }
    if (c.mate_vel.mod() > 0.0f) {
      EXPECT_LT((mate.IT_inf.point - mate.pos).mod2(), run);
    }
  }
  wm::Self.vel = TVector<float>();
}

// A teammate as fast as the agent: the contest is even (0.45-0.55) and the agent goes
// only when it has priority: a teammate without a role yields, an agent without a role
// never goes. A clear lead or loss decides without asking.
TEST_F(InterceptionRules, EvenContestWithATeammateGoesByPriority) {
  ASSERT_GE(it.calculatecontrol(4, 4), 0.45f);
  ASSERT_LE(it.calculatecontrol(4, 4), 0.55f);
  // Just inside and just outside the band on either side.
  ASSERT_LT(it.calculatecontrol(4, 4.2f), 0.55f);
  ASSERT_GT(it.calculatecontrol(4, 4.4f), 0.55f);
  ASSERT_GT(it.calculatecontrol(4.2f, 4), 0.45f);
  ASSERT_LT(it.calculatecontrol(4.4f, 4), 0.45f);
  struct Case {
    const char* what;
    float own, mate;
    const char *my_role, *mate_role;
    bool goes;
  } cases[] = {
      {"even, the teammate without a role", 4, 4, "FC", " ", true},
      {"even, the agent without a role", 4, 4, " ", "FC", false},
      {"a small lead still even, the agent without a role", 4, 4.2f, " ", "FC", false},
      {"a lead above 0.55, the agent without a role", 4, 4.4f, " ", "FC", true},
      {"a small loss still even, the teammate without a role", 4.2f, 4, "FC", " ", true},
      {"a loss below 0.45, the teammate without a role", 4.4f, 4, "FC", " ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Agent::mediator.ResetBuffer();
    Player& mate = Put(wm::MyTeam[6], 10, 5);
    std::snprintf(mate.rolename, sizeof mate.rolename, "%s", c.mate_role);
    std::snprintf(wm::Self.rolename, sizeof wm::Self.rolename, "%s", c.my_role);
    mate.IT_inf.cycles = c.mate;
    wm::Self.IT_inf = InterceptionInfo();
    wm::Self.IT_inf.valid = true;
    wm::Self.IT_inf.cycles = c.own;
    wm::Self.IT_inf.point = TVector<float>(5, 0);
    it.my_count = 1;
    it.my_order[0] = 7;
    it.their_count = 0;
    it.their_cycles = 1000.0f;
    EXPECT_EQ(it.SmartInterception(), c.goes);
  }
}

// Both with roles: the one whose formation point lies strictly nearer the next control
// point has priority; equal distances let the other go.
TEST_F(InterceptionRules, PriorityByFormationPointNearerTheNextControlPoint) {
  wm::playertypelib.SetPlayerTypes(Source("data/roletypes.conf").c_str());
  ASSERT_TRUE(wm::formationset.SetFormation(Source("data/formation.conf").c_str()));
  wm::Self.SetRole(9, "FC");
  wm::MyTeam[6].SetRole(7, "ML");
  wm::situation.FutureController = 9;
  wm::ball.vel_conf = 1.0f;
  int nearer = 0, farther = 0, unnamed_self_nearer = 0, unnamed_mate_nearer = 0;
  for (float x = -50.0f; x <= 50.0f; x += 5.0f) {
    wm::situation.NextControlPoint = TVector<float>(x, 0);
    const TVector<float> target = wm::situation.NextControlBallPos();
    ASSERT_EQ(target, TVector<float>(x, 0));
    const float dm = (wm::formation.GetFormationPoint(9) - target).mod2();
    const float dt = (wm::formation.GetFormationPoint(7) - target).mod2();
    const bool priored = it.Is_IT_Priored(9, 7);
    EXPECT_EQ(priored, dm < dt) << x;
    EXPECT_EQ(it.Is_IT_Priored(7, 9), dt < dm) << x;
    EXPECT_FALSE(it.Is_IT_Priored(9, 9)) << x;  // equal distances
    (dm < dt ? nearer : farther)++;
    // Without a role name the agent never has priority, a teammate without one always
    // yields, wherever their formation points lie.
    for (Player* unnamed : {static_cast<Player*>(&wm::Self), &wm::MyTeam[6]}) {
      const bool self = unnamed == &wm::Self;
      std::snprintf(unnamed->rolename, sizeof unnamed->rolename, " ");
      const float um = (wm::formation.GetFormationPoint(9) - target).mod2();
      const float ut = (wm::formation.GetFormationPoint(7) - target).mod2();
      EXPECT_EQ(it.Is_IT_Priored(9, 7), !self) << x;
      (self ? unnamed_self_nearer : unnamed_mate_nearer) += self ? um < ut : ut < um;
      if (self) wm::Self.SetRole(9, "FC");
      else wm::MyTeam[6].SetRole(7, "ML");
    }
  }
  // The scan crosses the point where the order changes, and for each unnamed player
  // holds places where his formation point alone would decide otherwise.
  EXPECT_GT(nearer, 0);
  EXPECT_GT(farther, 0);
  EXPECT_GT(unnamed_self_nearer, 0);
  EXPECT_GT(unnamed_mate_nearer, 0);
}

// A plan whose point lies outside the pitch (enlarged by the out-of-pitch error): the
// agent goes only when it reaches the ball's crossing of the border before the ball
// does, counting its cycles at full running speed.
TEST_F(InterceptionRules, BallThatLeavesThePitchFirstIsLeft) {
  const float border = ServerParam::semi_pitch_width + ClientParam::out_of_pitch_error;
  struct Case {
    const char* what;
    TVector<float> ball, vel, self, point;
    float power;
    bool goes;
  } cases[] = {
      {"a fast ball, the agent far", {0, 30}, {0, 2}, {0, 0}, {0, border + 3}, 1.0f, false},
      {"a fast ball, the agent at the border", {0, 30}, {0, 2}, {0, border - 0.5f}, {0, border + 3}, 1.0f, true},
      {"a plan of dash power 100, the agent far", {0, 30}, {0, 2}, {0, 0}, {0, border + 3}, 100.0f, false},
      {"a slow ball short of the border", {0, 30}, {0, 0.2f}, {0, 20}, {0, border + 3}, 1.0f, true},
      // At 1 m a cycle the ball covers the last 6 m in 8 cycles, not in 7.
      {"7 cycles' run to the crossing", {0, border - 6}, {0, 1}, {0, border - 7.5f}, {0, border + 3}, 1.0f, true},
      {"8 cycles' run to the crossing", {0, border - 6}, {0, 1}, {0, border - 8.5f}, {0, border + 3}, 1.0f, false},
      {"a ball out and moving away", {0, border + 1}, {0, 1}, {0, border}, {0, border + 3}, 1.0f, false},
      {"the point inside", {0, 30}, {0, 2}, {0, 0}, {0, border - 1}, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Agent::mediator.ResetBuffer();
    wm::ball.pos = c.ball;
    wm::ball.vel = c.vel;
    wm::Self.pos = c.self;
    wm::Self.IT_inf = InterceptionInfo();
    wm::Self.IT_inf.valid = true;
    wm::Self.IT_inf.cycles = 10;
    wm::Self.IT_inf.point = c.point;
    wm::Self.IT_inf.power = c.power;
    it.my_count = 0;
    it.their_count = 0;
    it.their_cycles = 1000.0f;
    EXPECT_EQ(it.SmartInterception(), c.goes);
  }
}

}  // namespace
