// The ball holder's decision: the weighing's pieces, the control schemes, the pass
// evaluators and their predicates, the proposals made from given module results, and
// whole scenes where the answer is clear.
#include "decision/ballhandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "decision/agent.h"
#include "decision/bh_scheme_lib.h"
#include "decision/sim_ballhandle.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "servermodel/model.h"
#include "support/linear_net.h"
#include "support/self_state.h"
#include "support/wm_scene.h"
#include "tactic/tactic.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

constexpr int kNow = 50;

class BallHandleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wm::FieldInfo.Off_Sensitivity.RestoreNet(SOURCE_DIR "/data/OffSenweight");
    wm::FieldInfo.DF_Sensitivity.RestoreNet(SOURCE_DIR "/data/DF_Senweight");
  }
  void SetUp() override {
    wm::SetCurrentCycle(kNow);
    wm::situation = Situation();
    wm::situation.CurrentTime = kNow;
    wm::situation.PlayMode = PM_Play_On;
    wm::situation.setplayphase = SPP_PlayOn;
    testsupport::ResetSelf();
    wm::Self.ChangeType(0);
    wm::Self.is_goalie = false;
    wm::PitchInfo.Initialize(false);
    Agent::MyNumber = 7;
    SetRole(wm::Self, "MC");
    ClearPlayers();
    for (float& c : wm::FieldInfo.dirdanger.dirconf) c = 1.0f;
    for (float& d : wm::FieldInfo.dirdanger.danger) d = 0.0f;
    wm::FieldInfo.dirdanger.num_danger_players = 0;
    wm::FieldInfo.their_goalie = -1;
    Agent::mediator.ResetBuffer();
    Skill::action.PreProcess();
  }
  void TearDown() override {
    ClearPlayers();
    wm::FieldInfo.SetArounds();
    Agent::mediator.ResetBuffer();
    wm::situation = Situation();
    wm::SetCurrentCycle(0);
  }
  static void ClearPlayers() {
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
  }
  static void SetRole(Player& p, const char* name) {
    std::strcpy(p.rolename, name);
    p.rolenamelen = static_cast<int>(std::strlen(name));
  }
  // A player seen now at a position, standing still.
  static Player& Place(Player& p, const TVector<float>& pos) {
    p.pos = pos;
    p.vel = TVector<float>();
    p.conf = 1.0f;
    p.vel_conf = 1.0f;
    p.known = true;
    p.last_seen_time = kNow;
    p.SetDefaultType();
    return p;
  }
  static Player& Mate(int n, const TVector<float>& pos) { return Place(wm::MyTeam[n - 1], pos); }
  static Player& Opponent(int n, const TVector<float>& pos) { return Place(wm::TheirTeam[n - 1], pos); }
  // The agent at a position with the ball at its feet.
  static void Holder(const TVector<float>& pos) {
    wm::Self.pos = pos;
    wm::MyTeam[Agent::MyNumber - 1].pos = pos;
    testsupport::PlaceBall(0.5f, 0.0f);
    wm::ball.dir_to_theirgoal = (wm::PitchInfo.theirgoal - wm::ball.pos).Angle();
    wm::ball.dir_to_ourgoal = (wm::PitchInfo.ourgoal - wm::ball.pos).Angle();
  }
  // The ball handling with its weighings open to the tests.
  struct Weigher : BallHandle {
    using BallHandle::DribbleValue;
    using BallHandle::PassValue;
    using BallHandle::ShootValue;
  };
  static Weigher& Weighing() {
    static Weigher w;
    return w;
  }
  // The agent holding the ball at `at` weighs a chosen shot of `speed` (the shot's
  // direction seen with confidence `conf`; the keeper, opponent 1, at (51, 3) and last
  // seen `keeper_age` cycles ago); also gives 0.8 times the field's offensive sensitivity
  // at the holder, the value's floor.
  static float WeighShot(const TVector<float>& at, float speed, float conf, bool keeper_valid, int keeper_age,
                         float avoidance, int kind, float& floor) {
    Weigher& w = Weighing();
    Holder(at);
    Player& keeper = Opponent(1, TVector<float>(51, 3));
    keeper.conf = keeper_valid ? 1.0f : 0.0f;
    keeper.last_seen_time = kNow - keeper_age;
    for (float& s : wm::FieldInfo.dirdanger.dirconf) s = conf;
    wm::tacticmanager.NoneAction().kind = static_cast<TacticActionKind>(kind);
    w.BestShoot = ShootInfo();
    w.BestShoot.speed = speed;
    w.BestShoot.avoidance = avoidance;
    floor = 0.8f * wm::FieldInfo.GetOffensiveSensitivity(wm::Self.pos);
    return w.ShootValue();
  }
  static ActionType Best() {
    PrioredCommand best;
    Agent::mediator.Getbestaction(best);
    return best.action_type;
  }
  static void Cycle(int t) {
    wm::SetCurrentCycle(t);
    wm::situation.CurrentTime = t;
    Agent::mediator.ResetBuffer();
  }
  BallHandle& bh = Agent::ballhandle;
};

// ---------------------------------------------------------------------------------------
// The weighing's pieces
// ---------------------------------------------------------------------------------------

TEST_F(BallHandleTest, PressureRisesSteeplyBetweenThreeAndFiveTenths) {
  const struct { float x, p; } cases[] = {{0, 0}, {0.3f, 0.3f}, {0.4f, 0.55f}, {0.5f, 0.8f}, {0.7f, 0.84f}, {1, 0.9f}};
  for (const auto& c : cases) EXPECT_NEAR(BallHandle::PressureOf(c.x), c.p, 1e-5) << c.x;
}

TEST_F(BallHandleTest, ShotSpeedValueBands) {
  EXPECT_NEAR(BallHandle::ShotSpeedValue(1.29f), 1 - 1.29f / 5, 1e-6);
  EXPECT_NEAR(BallHandle::ShotSpeedValue(1.3f), 1 - 1.3f / 4, 1e-6);
  EXPECT_NEAR(BallHandle::ShotSpeedValue(1.59f), 1 - 1.59f / 4, 1e-6);
  EXPECT_NEAR(BallHandle::ShotSpeedValue(1.6f), 1 - 1.6f / 3, 1e-6);
}

// The whole weighing of a chosen shot, with the ball at rest 0.5 m ahead of the body so
// that one kick sends it (+0.2 for the speed value). The values before the floor are
// worked out by hand; the floor, 0.8 times the field's offensive sensitivity at the
// holder, lies below each of them.
TEST_F(BallHandleTest, ShotWeighingByDistanceViewAndKeeper) {
  const struct {
    const char* what;
    TVector<float> at;
    float speed, conf;  // shot speed, confidence of the shot's direction
    bool keeper_valid;
    int keeper_age;
    float avoidance;
    int kind;
    float g;  // the value before the floor and the tactic's factor
  } cases[] = {
      // 8.5 m out, nothing near a post or the keeper, the keeper seen now: 1.
      {"near, keeper seen now", {44, 0}, 2.0f, 1.0f, true, 0, 0.0f, TAK_None, 1.0f},
      // e = 1 - 2/3 + 0.2; g = 0.5 e + 0.6 - (0.9 - 1) * 0.1.
      {"near, keeper seen 3 cycles ago", {44, 0}, 2.0f, 1.0f, true, 3, 0.0f, TAK_None, 0.876667f},
      {"near, the keeper's hypothesis stops it", {44, 0}, 2.0f, 1.0f, true, 0, 0.5f, TAK_None, 0.876667f},
      {"near, a shooting tactic doubles it", {44, 0}, 2.0f, 1.0f, true, 3, 0.0f, TAK_Shoot, 0.876667f},
      {"near, a tactic against shooting halves it", {44, 0}, 2.0f, 1.0f, true, 3, 0.0f, TAK_DontShoot, 0.876667f},
      // 23.58 m out: f = 0.8 - 3.58 * 0.01; e = 1; g = 1.1 - (0.9 - f) * 0.1, capped at 1.
      {"mid, poor view, keeper valid", {40, 20}, 0.5f, 0.8f, true, 3, 0.0f, TAK_None, 1.0f},
      // f = 0.92 - 0.0358 < 0.9 and the keeper's position not valid: -0.5.
      {"mid, fair view, keeper lost", {40, 20}, 0.5f, 0.92f, false, 3, 0.0f, TAK_None, 0.598415f},
      // 26.53 m out: f = conf - 0.0653; then -(26.53 - 20) * 0.04.
      {"far, clear view", {40, 23.4f}, 0.5f, 1.0f, true, 3, 0.0f, TAK_None, 0.842294f},
      // f = 0.835 < 0.85: -0.3 more.
      {"far, poorer view", {40, 23.4f}, 0.5f, 0.9f, true, 3, 0.0f, TAK_None, 0.532294f},
  };
  wm::FieldInfo.their_goalie = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    float off = 0.0f;
    const float value = WeighShot(c.at, c.speed, c.conf, c.keeper_valid, c.keeper_age, c.avoidance, c.kind, off);
    ASSERT_LT(off, c.g);
    const float factor = c.kind == TAK_Shoot ? 2.0f : c.kind == TAK_DontShoot ? 0.5f : 1.0f;
    EXPECT_NEAR(value, c.g * factor, 1e-4);
  }
  wm::tacticmanager.NoneAction().kind = TAK_None;
}

// The same weighing with the keeper's number unknown: a clear view costs nothing but the
// sure shot (a keeper seen now no longer makes it 1), a poorer view always costs 0.5, and
// what falls below 0.8 times the field's offensive sensitivity is raised to that floor.
TEST_F(BallHandleTest, ShotWeighingWithTheKeepersNumberUnknown) {
  const struct {
    const char* what;
    TVector<float> at;
    float speed, conf;
    float g;        // the value before the floor
    bool floored;   // the floor decides
  } cases[] = {
      {"near, keeper seen now", {44, 0}, 2.0f, 1.0f, 0.876667f, false},
      {"mid, fair view, keeper in sight", {40, 20}, 0.5f, 0.92f, 0.598415f, false},
      // f = 0.835: -0.5 (number unknown), -(26.53 - 20) x 0.04, -0.3.
      {"far, poorer view", {40, 23.4f}, 0.5f, 0.9f, 0.032294f, true},
  };
  wm::FieldInfo.their_goalie = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    float off = 0.0f;
    const float value = WeighShot(c.at, c.speed, c.conf, true, 0, 0.0f, TAK_None, off);
    EXPECT_EQ(off > c.g, c.floored);
    EXPECT_NEAR(value, c.floored ? off : c.g, 1e-4);
  }
  wm::FieldInfo.their_goalie = 1;
}

TEST_F(BallHandleTest, ConeValuesFromOpponentCounts) {
  const struct { int a, b, c; float dribble, pass; } cases[] = {
      {0, 0, 0, 0.8f, 1.0f},
      {1, 0, 0, 0.4f, 0.7f},    // one at 9 m, none nearer: 0.7 for the pass
      {2, 0, 0, 0.3f, 0.6f},
      {3, 0, 0, 0.2f, 0.6f},
      {1, 1, 0, 0.15f, 0.45f},
      {3, 3, 0, -0.15f, 0.2f},
      {1, 1, 1, 0.05f, 0.25f},
      {3, 3, 3, -0.25f, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(BallHandle::DribbleConeValue(c.a, c.b, c.c), c.dribble, 1e-5) << c.a << c.b << c.c;
    EXPECT_NEAR(BallHandle::PassGoalwardValue(c.a, c.b, c.c), c.pass, 1e-5) << c.a << c.b << c.c;
  }
}

TEST_F(BallHandleTest, ShotKeptOffThePosts) {
  EXPECT_FLOAT_EQ(BHshoot::KeepOffPosts(-2.0f, -3.0f, 3.0f, 3.0f), 0.0f);  // 6 degrees apart: the middle
  EXPECT_FLOAT_EQ(BHshoot::KeepOffPosts(9.0f, -10.0f, 10.0f, 3.0f), 7.0f);
  EXPECT_FLOAT_EQ(BHshoot::KeepOffPosts(-8.5f, -10.0f, 10.0f, 3.0f), -7.0f);
  EXPECT_FLOAT_EQ(BHshoot::KeepOffPosts(2.0f, -10.0f, 10.0f, 3.0f), 2.0f);
}

TEST_F(BallHandleTest, SecurityMap) {
  EXPECT_NEAR(BHpass::Security(0.9f), 1 - 0.1f / 3, 1e-6);
  EXPECT_NEAR(BHpass::Security(0.2f), 0.2f / 3, 1e-6);
  EXPECT_NEAR(BHpass::Security(0.6f), 0.7f, 1e-6);
}

// ---------------------------------------------------------------------------------------
// Control schemes
// ---------------------------------------------------------------------------------------

TEST_F(BallHandleTest, EnableSchemeSetsTheModuleFlagsAndStopEndsTheWalk) {
  BallHandle h;
  h.ControlSchemes.AddGoing(ControlScheme::MakeEnable(1.0f, true, false, false));
  h.ControlSchemes.AddGoing(ControlScheme::Make(ControlScheme::Stop, 0.5f));
  ControlScheme* later = ControlScheme::MakeEnable(0.1f, false, true, true);
  h.ControlSchemes.AddGoing(later);
  h.ControlSchemes.Update(kNow);
  h.RunCS();
  // The first ran, the stop ended the walk before the third.
  EXPECT_TRUE(h.BHpass::Enabled);
  EXPECT_FALSE(h.BHdribble::Enabled);
  EXPECT_FALSE(h.BHshoot::Enabled);
  // A successor runs right after its scheme, while its run condition holds.
  ControlScheme* first = ControlScheme::MakeEnable(1.0f, true, true, true);
  first->Successor = later;
  EXPECT_TRUE(h.RunScheme(first));
  EXPECT_FALSE(h.BHpass::Enabled);
  later->RunCondition = [](ControlScheme*) { return false; };
  EXPECT_TRUE(h.RunScheme(first));
  EXPECT_TRUE(h.BHpass::Enabled);
  delete first;
}

TEST_F(BallHandleTest, DangerStripsInFrontOfTheOwnGoal) {
  const float hl = ServerParam::semi_pitch_length;
  const struct { float x, y; int phase; bool left, right; } cases[] = {
      {-50, -20, SPP_PlayOn, true, false},
      {-50, 20, SPP_PlayOn, false, true},
      {-50, 0, SPP_PlayOn, true, true},  // in front of the goal: both
      {-50, 9.16f, SPP_PlayOn, true, true},
      {-50, 9.3f, SPP_PlayOn, false, true},
      {16.5f - hl, -20, SPP_PlayOn, true, false},
      {16.6f - hl, -20, SPP_PlayOn, false, false},
      {-50, 0, SPP_Prepare, false, false},
  };
  for (const auto& c : cases) {
    wm::Self.pos = TVector<float>(c.x, c.y);
    wm::situation.setplayphase = static_cast<SetPlayPhase>(c.phase);
    EXPECT_EQ(BH_Condition::InDangerArea_Left(nullptr), c.left) << c.x << "," << c.y;
    EXPECT_EQ(BH_Condition::InDangerArea_Right(nullptr), c.right) << c.x << "," << c.y;
  }
}

// ---------------------------------------------------------------------------------------
// Pass evaluators
// ---------------------------------------------------------------------------------------

TEST_F(BallHandleTest, SetPlayEvaluatorsTakePartOnlyInOurSetPlay) {
  BH_Eva_Pass eva;
  eva.PreSchemes.AddGoing(ES_Bhpass_Ghosts::Generate());
  eva.PreSchemes.AddGoing(BH_SetPlay_ForbidKick::Generate());
  eva.PreSchemes.AddGoing(BH_SetPlay_PassClose::Generate());
  Holder(TVector<float>(0, 0));
  eva.Update(kNow);
  EXPECT_EQ(eva.PreCount, 0);  // play on, no ghost
  wm::situation.setplayphase = SPP_Prepare;
  eva.Update(kNow);
  EXPECT_EQ(eva.PreCount, 2);
  wm::ball.kickable = false;
  eva.Update(kNow);
  EXPECT_EQ(eva.PreCount, 0);
  EXPECT_EQ(eva.PostCount, 0);
}

TEST_F(BallHandleTest, ForbidPassInOurSetPlay) {
  wm::FieldInfo.SetArounds();
  wm::situation.setplayphase = SPP_Prepare;
  wm::situation.PlayMode = PM_My_Free_Kick;
  wm::situation.ModeChangeTime = kNow - 250;
  PassInfo info;
  info.ReceivePoint = TVector<float>(-30, 0);
  const float fd = wm::FieldInfo.GetDefensiveSensitivity(info.ReceivePoint);
  info.RouteSecurity = 0.84f;
  EXPECT_FALSE(BH_SetPlay_ForbidKick::ForbidPass(&info));
  info.RouteSecurity = 0.85f;
  const int saved = ServerParam::drop_ball_time;
  ServerParam::drop_ball_time = 100;
  // 250 cycles with drop_ball_time 100: the limit is 0.8 + 0.24.
  EXPECT_EQ(BH_SetPlay_ForbidKick::ForbidPass(&info), !(fd > 1.04f));
  wm::situation.ModeChangeTime = kNow;
  EXPECT_EQ(BH_SetPlay_ForbidKick::ForbidPass(&info), !(fd > 0.8f));
  // No drop ball configured: no division by zero, the limit stays 0.8.
  ServerParam::drop_ball_time = 0;
  wm::situation.ModeChangeTime = kNow - 250;
  EXPECT_EQ(BH_SetPlay_ForbidKick::ForbidPass(&info), !(fd > 0.8f));
  ServerParam::drop_ball_time = saved;
  wm::situation.PlayMode = PM_Play_On;
  EXPECT_TRUE(BH_SetPlay_ForbidKick::ForbidPass(&info));
}

TEST_F(BallHandleTest, CloseToTeammateBonus) {
  Mate(9, TVector<float>(10, 0));
  const struct { float off, security, bonus; } cases[] = {
      {0, 0.9f, 0.5f}, {29.9f, 0.9f, 0.5f * CosDeg(89.7f)}, {30, 0.9f, 0}, {0, 0.89f, 0}};
  for (const auto& c : cases) {
    PassInfo info;
    info.Receiver = 9;
    info.Direction = c.off;
    info.RouteSecurity = c.security;
    info.Priority = 0.2f;
    EXPECT_TRUE(BH_SetPlay_PassClose::CloseToTeammate(&info));
    EXPECT_NEAR(info.Priority, 0.2f + c.bonus, 1e-5) << c.off << " " << c.security;
  }
}

// ---------------------------------------------------------------------------------------
// Modules
// ---------------------------------------------------------------------------------------

TEST_F(BallHandleTest, ForwardFactorFromTheRoomAheadOfTheReceiver) {
  const float edge = ServerParam::semi_pitch_length - ServerParam::penalty_area_length;
  PassInfo info;
  info.Receiver = 9;
  const struct { float mate_x, opp_x, point_x, factor; } cases[] = {
      {edge, 0, edge - 20, 1},  // at the area's edge: 1 whatever is ahead
      {10, -50, 15, 0.5f},
      {10, 18, 23, 0.5f},       // an opponent near and further forward sets xmax
      {10, 18, 17, 0},
      {10, -50, 25, 1},
  };
  for (const auto& c : cases) {
    Mate(9, TVector<float>(c.mate_x, 0));
    Opponent(3, TVector<float>(c.opp_x, 1));
    wm::FieldInfo.SetArounds();
    info.ReceivePoint = TVector<float>(c.point_x, 0);
    EXPECT_NEAR(BHpass::ForwardFactor(info), c.factor, 1e-5) << c.mate_x << " " << c.point_x;
  }
}

// How well the receiver goes on from the receive point P: the room a (the nearest
// opponent's distance to P beyond the receiver's own, up to 10 m, over 10), the receiver's
// own room f (his nearest opponent, at most 3 m) and, for a forward, the gain toward the
// goal (P.x less his x, clamped to [-5, 15]).
TEST_F(BallHandleTest, NextWayFromTheRoomAtThePointAndAroundTheReceiver) {
  PassInfo info;
  info.Receiver = 9;
  const struct {
    const char* what;
    const char* role;
    TVector<float> mate, point, opp;  // no opponent when opp.x is 99
    float nextv;
  } cases[] = {
      {"midfielder, 2 m of room", "MC", {10, 0}, {14, 0}, {20, 0}, 0.6f * 0.2f * 1.0f},
      {"forward, 4 m ahead", "FC", {10, 0}, {14, 0}, {20, 0}, 0.92f * 0.2f * 1.0f},
      {"forward, far back: gain -5", "FC", {10, 0}, {2, 0}, {20, 0}, 0.2f * 1.0f * 1.0f},
      {"forward, marked from behind", "FC", {10, 0}, {22, 0}, {8.5f, 0}, 1.56f * 0.15f * 0.6f},
      {"nobody: room from half the pitch", "MC", {10, 0}, {14, 0}, {99, 0}, 0.6f},
      {"forward, gain capped at 15", "FC", {0, 0}, {20, 0}, {99, 0}, 1.8f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearPlayers();
    Holder(TVector<float>(-20, 0));
    SetRole(Mate(9, c.mate), c.role);
    if (c.opp.x != 99) Opponent(3, c.opp);
    wm::FieldInfo.SetArounds();
    bh.BHpass::ResetAround();
    info.ReceivePoint = c.point;
    EXPECT_NEAR(bh.NextWay(info), c.nextv, 1e-4f);
  }
}

// The whole weighings below run on a field whose sensitivities are simple: offensive
// 0.5 + x/100 and defensive 0.5 - x/100 + |y|/100 (one-layer linear networks in place of
// the learned ones), so that every value can be worked out by hand. With the holder on
// the x axis the ball's direction to the goal is 0, and over the six points 10 m around
// the holder (-90 to 60 degrees) both gradients are 0.1, reached straight ahead. So, with
// the holder at C, a point P and a direction d: RO(P) = 0.5 + (P.x - C.x)/20,
// RD(P) = 0.5 + (P.x - C.x - |P.y|)/20, RO(d) = 0.5 + 0.5 cos d and
// RD(d) = 0.5 + 0.5 (cos d - |sin d|).
class SimpleFieldTest : public BallHandleTest {
 protected:
  void SetUp() override {
    BallHandleTest::SetUp();
    // offensive = net x 0.5 x 1.111 + 0.5 of (x/52.5, |y|/35); defensive = (net - 0.1) x 1.25
    // of (x/52.5, |y|/34).
    ASSERT_TRUE(wm::FieldInfo.Off_Sensitivity.RestoreNetFromString(
        LinearNet({0}, {{52.5 / (100 * 0.5 * 1.111)}, {0}}).c_str()));
    ASSERT_TRUE(wm::FieldInfo.DF_Sensitivity.RestoreNetFromString(
        LinearNet({0.5}, {{-52.5 / 125.0}, {34.0 / 125.0}}).c_str()));
    ASSERT_NEAR(wm::FieldInfo.GetOffensiveSensitivity(TVector<float>(20, 7)), 0.7f, 1e-6f);
    ASSERT_NEAR(wm::FieldInfo.GetDefensiveSensitivity(TVector<float>(20, -7)), 0.37f, 1e-6f);
    // The agent as number 7 of the formation, whose role's attackness a case sets.
    unum_ = wm::Self.unum;
    wm::Self.set_assign_no(7);
    role_ = wm::rolemap.RoleOfNumber(7);
    ASSERT_GE(role_, 1);
    activity_ = wm::formationset.Activity[role_];
  }
  void TearDown() override {
    if (role_ >= 1) wm::formationset.Activity[role_] = activity_;
    wm::Self.set_assign_no(unum_);
    wm::tacticmanager.NoneAction().kind = TAK_None;
    wm::FieldInfo.Off_Sensitivity.RestoreNet(SOURCE_DIR "/data/OffSenweight");
    wm::FieldInfo.DF_Sensitivity.RestoreNet(SOURCE_DIR "/data/DF_Senweight");
    BallHandleTest::TearDown();
  }
  void SetAttackness(float a) {
    wm::formationset.Activity[role_].attackness = a;
    ASSERT_FLOAT_EQ(wm::Self.attackness(), a);
  }
  // The holder at `at` with the opponents given, its sensitivities centred at itself.
  static void Scene(const TVector<float>& at, const std::vector<TVector<float>>& opponents) {
    ClearPlayers();
    Holder(at);
    int n = 3;
    for (const TVector<float>& p : opponents) Opponent(n++, p);
    wm::FieldInfo.SetArounds();
    Agent::bhcharacter.SetCenter(at, wm::FieldInfo.GetOffensiveSensitivity(at),
                                 wm::FieldInfo.GetDefensiveSensitivity(at));
  }

 private:
  int unum_ = 0, role_ = -1;
  tActivity activity_;
};

// The dribble's weighing as a whole: f = min(0.5 RO(dd) + 0.5 e, 0.98), with e from the
// opponents in the cone toward the middle of dd and the goal direction (60 degrees wide
// at least; 0.8 with nobody in it, 0.4 with one opponent 10 m away); outside their penalty
// area f x (1 - (0.5 (1 - a) + 0.5) p (0.2 s + 0.3)), with s the defensive sensitivity at
// the holder; then x1.05 toward a tactic point or region, x1.5 hold, x0.5 don't dribble.
// The attackness a is 0.3 unless a case says otherwise.
TEST_F(SimpleFieldTest, DribbleWeighingAsAWhole) {
  Weigher& w = Weighing();
  const struct {
    const char* what;
    TVector<float> at;
    float dd;            // the dribble direction
    float opp_dir;       // one opponent 10 m from the holder in this direction; 999 none
    float pressure, a;
    TacticActionKind kind;
    float value;
  } cases[] = {
      // RO(0) = 1, e = 0.8: 0.5 + 0.4.
      {"free", {20, 0}, 0, 999, 0.0f, 0.3f, TAK_None, 0.9f},
      // e = 0.7 - 0.1 - 0.2 = 0.4: 0.5 + 0.2.
      {"one opponent ahead", {20, 0}, 0, 0, 0.0f, 0.3f, TAK_None, 0.7f},
      // The cone runs 30 degrees each side of 0.
      {"one opponent 28 degrees off", {20, 0}, 0, 28, 0.0f, 0.3f, TAK_None, 0.7f},
      {"one opponent 35 degrees off", {20, 0}, 0, 35, 0.0f, 0.3f, TAK_None, 0.9f},
      // s = 0.5 - 0.2 = 0.3: 0.9 x (1 - (0.35 + 0.5) x 0.6 x 0.36) = 0.9 x 0.8164.
      {"under pressure", {20, 0}, 0, 999, 0.6f, 0.3f, TAK_None, 0.73476f},
      // 0.9 x (1 - (0.1 + 0.5) x 0.6 x 0.36) = 0.9 x 0.8704.
      {"under pressure, an attacking role", {20, 0}, 0, 999, 0.6f, 0.8f, TAK_None, 0.78336f},
      // The ball at (37.5, 0), inside their area: no pressure term.
      {"under pressure in their area", {37, 0}, 0, 999, 0.6f, 0.3f, TAK_None, 0.9f},
      // RO(90) = 0.5; the cone's middle is 45, its width 90: 80 is inside, -10 outside.
      {"sideways, free", {20, 0}, 90, 999, 0.0f, 0.3f, TAK_None, 0.65f},
      {"sideways, an opponent at 80 degrees", {20, 0}, 90, 80, 0.0f, 0.3f, TAK_None, 0.45f},
      {"sideways, an opponent at -10 degrees", {20, 0}, 90, -10, 0.0f, 0.3f, TAK_None, 0.65f},
      // The goal 60 degrees off (the ball at (37.5, -15 sqrt 3)), the dribble toward -150:
      // RO(-150) = 0.5 - 0.43301; the middle -45 lies 105 degrees from -150, its opposite 135
      // only 75, so the cone is 135 with a width of 150: 100 is inside, -45 outside.
      {"back, free", {37, -25.98076f}, -150, 999, 0.0f, 0.3f, TAK_None, 0.43349f},
      {"back, an opponent at 100 degrees", {37, -25.98076f}, -150, 100, 0.0f, 0.3f, TAK_None, 0.23349f},
      {"back, an opponent at -45 degrees", {37, -25.98076f}, -150, -45, 0.0f, 0.3f, TAK_None, 0.43349f},
      // 0.9 x 1.05, 0.9 x 1.05, 0.9 x 1.5.
      {"toward a tactic point", {20, 0}, 0, 999, 0.0f, 0.3f, TAK_DribblePoint, 0.945f},
      {"toward a tactic region", {20, 0}, 0, 999, 0.0f, 0.3f, TAK_DribbleRegion, 0.945f},
      {"hold", {20, 0}, 0, 999, 0.0f, 0.3f, TAK_Hold, 1.35f},
      // 0.7 x 0.8164 x 0.5.
      {"don't dribble", {20, 0}, 0, 0, 0.6f, 0.3f, TAK_DontDribble, 0.285740f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TVector<float>> opponents;
    if (c.opp_dir != 999) opponents.push_back(c.at + Polar2Vector(10.0f, c.opp_dir));
    Scene(c.at, opponents);
    SetAttackness(c.a);
    Agent::bhcharacter.Pressure = c.pressure;
    wm::tacticmanager.NoneAction().kind = c.kind;
    w.DribbleDirection = c.dd;
    EXPECT_NEAR(w.DribbleValue(), c.value, 1e-4f);
  }
}

// The pass's weighing up to its last factors, on scenes that each take one path:
// RO := mean(RO(P), RO(d)) when RO(d) is higher, the same for RD, with d the pass's
// direction from the ball (0.5 m ahead of the holder); FD the defensive sensitivity at P;
// h = (1 - a) 0.7 FD + 0.4 and K = 0.3 FD; O the open degree at P and J twice that at the
// receiver (an opponent r metres away covers an arc 150 - 15 (r - 1) degrees wide, 90
// beyond 5 m, of weight 0.5 + 0.1 (6 - r), or 0.5 - (r - 6) 0.2/3 beyond 6 m; arcs that
// overlap take the larger weight); b = (0.5 sec + K (RD - 0.5) + 0.1 (1.5 - 2 O - J)) /
// (K + 0.6), x0.85 for P in their area and again for a pass over 8 m while below 0.85;
// e from the opponents within 10, 8 and 5 m of P at most 60 degrees off the goal's
// direction; g = (0.5 b^2 + 0.5 e) 0.3 + 0.7 RO; m = (b h + g) / (h + 1). The receiver
// is a midfielder and no tactic acts, so the value is m itself, below the cap.
TEST_F(SimpleFieldTest, PassWeighingBeforeItsLastFactors) {
  Weigher& w = Weighing();
  const TVector<float> P15(15, 0);  // for the scenes with opponents: gdir = 0, d = 0
  const struct {
    const char* what;
    TVector<float> at, P, receiver;
    float security, a;
    TVector<float> opponents[2];  // x 99: none
    float m;
  } cases[] = {
      // d = 180: RO = RD = 0.025, RO(d) = RD(d) = 0, neither raised; FD = 0.495, h = 0.64255,
      // K = 0.1485; b = (0.45 - 0.0705 + 0.15)/0.7485 = 0.70736, 10 m long: x0.85 = 0.60126;
      // g = (0.18076 + 0.5) 0.3 + 0.0175 = 0.22173; m = (0.38634 + 0.22173)/1.64255.
      {"open point behind, sure pass", {10, 0}, {0.5f, 0}, {0.5f, 0}, 0.9f, 0.3f, {{99, 0}, {99, 0}}, 0.37020f},
      // d = 45: RO = 0.725 raised by RO(d) = 0.85355 to 0.78928; RD = 0.525 not by RD(d) = 0.5;
      // FD = 0.395, h = 0.59355, K = 0.1185; b = (0.25 + 0.00296 + 0.15)/0.7185 = 0.56084
      // (5.66 m); g = (0.15727 + 0.5) 0.3 + 0.55249 = 0.74967; m = (0.33289 + 0.74967)/1.59355.
      {"short pass, fair security", {10, 0}, {14.5f, 4}, {14.5f, 4}, 0.5f, 0.3f, {{99, 0}, {99, 0}}, 0.67934f},
      // d = 0: RO = RD = 0.95, both raised by 1 to 0.975; FD = 0.31, h = 0.5519, K = 0.093;
      // b = (0.25 + 0.04418 + 0.15)/0.693 = 0.64095, 8.5 m long: x0.85 = 0.5448;
      // g = (0.1484 + 0.5) 0.3 + 0.6825 = 0.87702; m = (0.30068 + 0.87702)/1.5519.
      {"8.5 m pass, fair security", {10, 0}, {19, 0}, {19, 0}, 0.5f, 0.3f, {{99, 0}, {99, 0}}, 0.75888f},
      // RO = RD = 1.2, not raised by 1; FD = 0.26, h = 0.5274, K = 0.078;
      // b = (0.25 + 0.0546 + 0.15)/0.678 = 0.6705, 13.5 m long: x0.85 = 0.56993;
      // g = (0.16241 + 0.5) 0.3 + 0.84 = 1.03872; m = (0.30058 + 1.03872)/1.5274.
      {"long pass, fair security", {10, 0}, {24, 0}, {24, 0}, 0.5f, 0.3f, {{99, 0}, {99, 0}}, 0.87685f},
      // As the short pass, from (36, 0): FD = 0.135, h = 0.46615, K = 0.0405;
      // b = (0.5 + 0.00101 + 0.15)/0.6405 = 1.01641, no cut; g = (0.51654 + 0.5) 0.3 + 0.55249
      // = 0.85746; m = (0.4738 + 0.85746)/1.46615.
      {"sure pass into their area", {36, 0}, {40.5f, 4}, {40.5f, 4}, 1.0f, 0.3f, {{99, 0}, {99, 0}}, 0.90800f},
      // b = (0.25 + 0.00101 + 0.15)/0.6405 = 0.62609, in their area: x0.85 = 0.53218;
      // g = (0.14161 + 0.5) 0.3 + 0.55249 = 0.74498; m = (0.24808 + 0.74498)/1.46615.
      {"short pass into their area", {36, 0}, {40.5f, 4}, {40.5f, 4}, 0.5f, 0.3f, {{99, 0}, {99, 0}}, 0.67732f},
      // From (28, 0), d = 18.43: RO = 1.125 not raised by 0.97434, RD = 0.925 not by 0.81623;
      // a = 0.8: h = 0.4189, K = 0.0405; b = (0.25 + 0.01721 + 0.15)/0.6405 = 0.65139, in their
      // area and 12.6 m long: x0.85 x0.85 = 0.47063; g = (0.11075 + 0.5) 0.3 + 0.7875 = 0.97072;
      // m = (0.19715 + 0.97072)/1.4189.
      {"long pass into their area", {28, 0}, {40.5f, 4}, {40.5f, 4}, 0.5f, 0.8f, {{99, 0}, {99, 0}}, 0.82308f},
      // As the short pass, from (-30, 0): FD = 0.795, h = 0.78955, K = 0.2385;
      // b = (0.35 + 0.00596 + 0.15)/0.8385 = 0.60341; g = (0.18205 + 0.5) 0.3 + 0.55249 = 0.75711;
      // m = (0.47642 + 0.75711)/1.78955.
      {"a back's pass out of defence", {-30, 0}, {-25.5f, 4}, {-25.5f, 4}, 0.7f, 0.3f, {{99, 0}, {99, 0}}, 0.68930f},
      // From here on P = (15, 0), the receiver there unless said: RO = RD = 0.75, both raised
      // by 1 to 0.875; FD = 0.35, h = 0.5715, K = 0.105; b = (0.25 + 0.039375 + 0.1 (1.5 - 2 O -
      // J))/0.705, g = (b^2 + e) 0.15 + 0.6125, m = (0.5715 b + g)/1.5715. One opponent at 9 m
      // covers 90 degrees with 0.3: O = 0.075, J = 0.15; b = 0.40938/0.705 = 0.58067;
      // R = 1, U = 0: e = 0.7; g = (0.33718 + 0.7) 0.15 + 0.6125 = 0.76808;
      // m = (0.33185 + 0.76808)/1.5715.
      {"one opponent 9 m ahead", {10, 0}, P15, P15, 0.5f, 0.3f, {{24, 0}, {99, 0}}, 0.69993f},
      // 9 m at 0 (0.3 over -45..45) and 9.5 m at 10 (0.26667 over -35..55): O = (27 + 2.6667)
      // /360 = 0.082407, J = 0.16481; b = 0.57647; R = 2, U = 0: e = 0.6;
      // g = (0.33232 + 0.6) 0.15 + 0.6125 = 0.75235; m = (0.32945 + 0.75235)/1.5715.
      {"two opponents 9 m ahead", {10, 0}, P15, P15, 0.5f, 0.3f, {{24, 0}, P15 + Polar2Vector(9.5f, 10)}, 0.68839f},
      // 7.5 m: 90 degrees of 0.4, O = 0.1, J = 0.2; b = 0.56649; R = U = 1, W = 0:
      // e = 0.5 - 0.05 = 0.45; g = (0.32091 + 0.45) 0.15 + 0.6125 = 0.72814; a = 0.8:
      // h = 0.449, m = (0.25435 + 0.72814)/1.449.
      {"one opponent 7.5 m ahead", {10, 0}, P15, P15, 0.5f, 0.8f, {{22.5f, 0}, {99, 0}}, 0.67805f},
      // The same 55 degrees off, a = 0.3: e = 0.45 still; m = (0.32375 + 0.72814)/1.5715.
      {"one opponent 7.5 m, 55 degrees off", {10, 0}, P15, P15, 0.5f, 0.3f, {P15 + Polar2Vector(7.5f, -55), {99, 0}},
       0.66935f},
      // 4 m at -20 covers -72.5..32.5 with 0.7, 7.5 m at 0 adds 32.5..45 with 0.4:
      // O = (73.5 + 5)/360 = 0.21806, J = 0.43611; b = 0.49951; R = U = 2, W = 1:
      // e = 0.3 - 0.1 = 0.2; g = (0.24951 + 0.2) 0.15 + 0.6125 = 0.67993;
      // m = (0.28547 + 0.67993)/1.5715.
      {"opponents 7.5 and 4 m ahead", {10, 0}, P15, P15, 0.5f, 0.3f, {{22.5f, 0}, P15 + Polar2Vector(4, -20)},
       0.61431f},
      // The same open degree as 9 m ahead; 55 degrees off is in the cone: e = 0.7 again.
      {"one opponent 9 m, 55 degrees off", {10, 0}, P15, P15, 0.5f, 0.3f, {P15 + Polar2Vector(9, 55), {99, 0}},
       0.69993f},
      // 70 degrees off is not: e = 1; g = (0.33718 + 1) 0.15 + 0.6125 = 0.81308;
      // m = (0.33185 + 0.81308)/1.5715.
      {"one opponent 9 m, 70 degrees off", {10, 0}, P15, P15, 0.5f, 0.3f, {P15 + Polar2Vector(9, -70), {99, 0}},
       0.72856f},
      // 4 m behind P: 105 degrees of 0.7, O = 0.20417, J = 0.40833; b = 0.50739; e = 1;
      // g = (0.25744 + 1) 0.15 + 0.6125 = 0.80112; m = (0.28997 + 0.80112)/1.5715.
      {"one opponent 4 m behind", {10, 0}, P15, P15, 0.5f, 0.3f, {{11, 0}, {99, 0}}, 0.69430f},
      // The same 4 m away, 55 degrees off: R = U = W = 1, e = 0.3 - 0.05 = 0.25;
      // g = (0.25744 + 0.25) 0.15 + 0.6125 = 0.68862; m = (0.28997 + 0.68862)/1.5715.
      {"one opponent 4 m, 55 degrees off", {10, 0}, P15, P15, 0.5f, 0.3f, {P15 + Polar2Vector(4, 55), {99, 0}},
       0.62271f},
      // The receiver at (15, 20), an opponent 3 m from him and over 13.5 m from P: O = 0,
      // J = 2 x 120/360 x 0.8 = 0.53333; b = 0.54758; e = 1; g = (0.29984 + 1) 0.15 + 0.6125 =
      // 0.80748; m = (0.31294 + 0.80748)/1.5715.
      {"receiver away and marked", {10, 0}, P15, {15, 20}, 0.5f, 0.3f, {{18, 20}, {99, 0}}, 0.71296f},
      // The receiver at (15, 20), an opponent 9 m ahead of P and 19 m from him: O = 0.075,
      // J = 0; b = 0.60195; e = 0.7; g = (0.36234 + 0.7) 0.15 + 0.6125 = 0.77185;
      // m = (0.34401 + 0.77185)/1.5715.
      {"receiver away, one opponent 9 m ahead of P", {10, 0}, P15, {15, 20}, 0.5f, 0.3f, {{24, 0}, {99, 0}},
       0.71006f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TVector<float>> opponents;
    for (const TVector<float>& p : c.opponents)
      if (p.x != 99) opponents.push_back(p);
    Scene(c.at, opponents);
    SetAttackness(c.a);
    SetRole(Mate(9, c.receiver), "MC");
    wm::FieldInfo.SetArounds();
    w.BHpass::ResetAround();
    w.BestPass = PassInfo();
    w.BestPass.Receiver = 9;
    w.BestPass.ReceivePoint = c.P;
    w.BestPass.Direction = (c.P - wm::ball.pos).Angle();
    w.BestPass.Security = c.security;
    EXPECT_NEAR(w.PassValue(), c.m, 1e-4f);
  }
}

// The pass's last factors on one scene (the holder at (10, 0), the receiver 9 at (25, 5),
// opponent 3 near him): a forward receiver marked within 4 m while nobody is within 5 m
// of the agent gives x(0.3 forward factor + 0.7), unless the agent is a back; then, after
// the cap at 0.99, a pass the tactic asks for to this receiver x1.5 and one it forbids
// x0.1, and a pass into the region of a tactic asking for passes there x1.05. Everything
// else is the same, so each is a ratio to the plain midfielder's pass.
TEST_F(BallHandleTest, PassWeighingFactorsForAMarkedForwardAndTheTactic) {
  Weigher& w = Weighing();
  const struct {
    const char* what;
    const char* receiver_role;
    const char* my_role;
    TacticActionKind kind;
    int bound;        // the tactic's pass receiver
    float region[4];  // the tactic's rectangle: two corners; all 0 for none
    float ratio;
  } cases[] = {
      {"a midfielder", "MC", "MC", TAK_None, -1, {}, 1.0f},
      {"a marked forward", "FC", "MC", TAK_None, -1, {}, 0.3f * 0.5f + 0.7f},
      {"a marked forward, passed to by a back", "FC", "DC", TAK_None, -1, {}, 1.0f},
      {"the tactic's receiver", "MC", "MC", TAK_Pass, 9, {}, 1.5f},
      {"another than the tactic's receiver", "MC", "MC", TAK_Pass, 8, {}, 1.0f},
      {"the receiver the tactic forbids", "MC", "MC", TAK_DontPass, 9, {}, 0.1f},
      {"into the tactic's region", "MC", "MC", TAK_PassRegion, -1, {20, 0, 28, 8}, 1.05f},
      {"beside the tactic's region", "MC", "MC", TAK_PassRegion, -1, {20, 5, 28, 12}, 1.0f},
      {"into a region the tactic keeps passes out of", "MC", "MC", TAK_DontPassRegion, -1, {20, 0, 28, 8}, 1.0f},
  };
  float plain = -1.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearPlayers();
    Holder(TVector<float>(10, 0));
    SetRole(wm::Self, c.my_role);
    SetRole(Mate(9, TVector<float>(25, 5)), c.receiver_role);
    Opponent(3, TVector<float>(27, 7));
    wm::FieldInfo.SetArounds();
    w.BHpass::ResetAround();
    Agent::bhcharacter.SetCenter(wm::Self.pos, wm::FieldInfo.GetOffensiveSensitivity(wm::Self.pos),
                                 wm::FieldInfo.GetDefensiveSensitivity(wm::Self.pos));
    BaseTacticAction& action = wm::tacticmanager.NoneAction();
    action.kind = c.kind;
    action.receiver = c.bound < 0 ? 4 : 1;
    action.pvar[1] = c.bound;
    action.region.ResetAll();
    if (c.region[0] != c.region[2]) {
      action.region.kind = TG_Rect;
      for (int k = 0; k < 2; ++k) {
        TacticPoint& corner = action.region.point[k];
        corner.xkind = corner.ykind = TC_Pt;
        corner.xvalue = c.region[2 * k];
        corner.yvalue = c.region[2 * k + 1];
      }
    }
    w.BestPass = PassInfo();
    w.BestPass.Receiver = 9;
    w.BestPass.ReceivePoint = TVector<float>(24, 4);
    w.BestPass.Direction = (w.BestPass.ReceivePoint - wm::ball.pos).Angle();
    w.BestPass.Security = 0.8f;
    w.BestPass.ForwardFactor = 0.5f;
    const float m = w.PassValue();
    if (plain < 0.0f) {
      plain = m;
      ASSERT_GT(plain, 0.0f);
      ASSERT_LT(plain, 0.99f);  // below the cap, which comes before the tactic factors
    }
    EXPECT_NEAR(m, plain * c.ratio, 1e-5f);
  }
  BaseTacticAction& action = wm::tacticmanager.NoneAction();
  action.kind = TAK_None;
  action.receiver = 4;
  action.pvar[1] = -1;
  action.region.ResetAll();
}

TEST_F(BallHandleTest, DribbleNeverLeavesThePitch) {
  Holder(TVector<float>(0, -33));  // 1 m from the touchline
  wm::FieldInfo.SetArounds();
  Agent::bhcharacter.SetCenter(wm::Self.pos, 0.5f, 0.5f);
  EXPECT_EQ(bh.GetDribblePriority(-90.0f), 0.0f);
  Holder(TVector<float>(0, -31));  // the points 3 and 5 m out both leave it
  const float outward = bh.GetDribblePriority(-90.0f);
  EXPECT_LT(outward, bh.GetDribblePriority(90.0f) - 1.0f);
}

TEST_F(BallHandleTest, DribblePressureCountsOpponentsUpToTenMetres) {
  Holder(TVector<float>(0, 0));
  Agent::bhcharacter.SetCenter(wm::Self.pos, 0.5f, 0.5f);
  wm::FieldInfo.SetArounds();
  const float free = bh.GetDribblePriority(0.0f);
  // The goalkeeper presses from further away than the others: at exactly 10 m he still
  // counts, at 10.01 m the scan has ended.
  wm::FieldInfo.their_goalie = 4;
  const struct { float x; bool pressed; } cases[] = {{10.0f, true}, {10.01f, false}};
  for (const auto& c : cases) {
    Opponent(4, TVector<float>(c.x, 0));
    wm::FieldInfo.SetArounds();
    wm::FieldInfo.their_goalie = 4;
    EXPECT_EQ(bh.GetDribblePriority(0.0f) < free - 0.01f, c.pressed) << c.x;
  }
  // A field player 3 m ahead presses hard; straight behind the direction not at all.
  wm::FieldInfo.their_goalie = -1;
  Opponent(4, TVector<float>(3.0f, 0));
  wm::FieldInfo.SetArounds();
  EXPECT_LT(bh.GetDribblePriority(0.0f), free - 0.1f);
  Opponent(4, TVector<float>(-3.0f, 0));
  wm::FieldInfo.SetArounds();
  EXPECT_FLOAT_EQ(bh.GetDribblePriority(0.0f), free);
}

int evaluator_calls = 0;
bool CountingEvaluator(PassInfo*) {
  ++evaluator_calls;
  return true;
}

TEST_F(BallHandleTest, PassCandidatesTieKeepTheFirstAndHopelessOnesStopEarly) {
  BallHandle h;
  Holder(TVector<float>(0, 0));
  Mate(9, TVector<float>(15, 0));
  Mate(10, TVector<float>(15, 1));
  wm::FieldInfo.SetArounds();
  Agent::bhcharacter.SetCenter(wm::Self.pos, 0.5f, 0.5f);
  h.BHpass::ResetAround();
  h.Evaluators.PreEvaluators[0] = CountingEvaluator;
  h.Evaluators.PreCount = 1;
  PassInfo a;
  a.Receiver = 9;
  a.ReceivePoint = TVector<float>(15, 0);
  a.RouteSecurity = 0.9f;
  PassInfo b = a;
  b.Receiver = 10;
  evaluator_calls = 0;
  ASSERT_TRUE(h.ConsiderPass(a));
  EXPECT_EQ(evaluator_calls, 1);
  EXPECT_FALSE(h.ConsiderPass(a));  // already considered
  b.ReceivePoint = a.ReceivePoint;
  EXPECT_FALSE(h.ConsiderPass(b));  // the same priority: the first stays
  EXPECT_EQ(h.BestPass.Receiver, 9);
  EXPECT_EQ(h.BestPassFound, 1);
  // A candidate whose aggressiveness cannot beat the best is dropped before its next
  // value and the evaluators.
  h.BestPriority = 50.0f;
  PassInfo c = a;
  c.Considered = false;
  c.NextValue = 123.0f;
  evaluator_calls = 0;
  EXPECT_FALSE(h.Characterize(c));
  EXPECT_EQ(c.Priority, -1.0f);
  EXPECT_EQ(c.NextValue, 123.0f);
  EXPECT_EQ(evaluator_calls, 0);
}

TEST_F(BallHandleTest, PassPriorityByPassMode) {
  Holder(TVector<float>(0, 0));
  const int saved = wm::formationset.PassOption;
  const struct { int mode; float security, priority; } cases[] = {
      {0, 0.25f, 0.25f * 0.8f * 0.5f}, {1, 0.25f, 0.5f * 0.8f * 0.5f}, {2, 0.25f, 0.0625f * 0.8f * 0.5f},
      {0, -0.2f, -0.2f * 0.8f * 0.5f},
      // A security below 0 gives no root of a negative number and no square that
      // turns it into a good pass.
      {1, -0.2f, 0.0f}, {2, -0.2f, 0.0f}};
  for (const auto& c : cases) {
    wm::formationset.PassOption = c.mode;
    PassInfo info;
    info.ReceivePoint = TVector<float>(15, 0);
    info.Security = c.security;
    info.Aggressiveness = 0.8f;
    info.NextValue = 0.25f;
    EXPECT_TRUE(bh.NNResolution(info));
    EXPECT_NEAR(info.Priority, c.priority, 1e-6) << c.mode << " " << c.security;
  }
  wm::formationset.PassOption = saved;
  // Close to the ball the aggressiveness counts half.
  PassInfo near;
  near.ReceivePoint = wm::ball.pos + TVector<float>(2.9f, 0);
  near.Security = 1.0f;
  near.Aggressiveness = 0.8f;
  near.NextValue = 1.0f;
  bh.NNResolution(near);
  EXPECT_NEAR(near.Priority, 0.4f, 1e-6);
}

// ---------------------------------------------------------------------------------------
// Proposals from given module results
// ---------------------------------------------------------------------------------------

class SubmitTest : public BallHandleTest {
 protected:
  void SetUp() override {
    BallHandleTest::SetUp();
    Holder(TVector<float>(0, 0));
    Mate(9, TVector<float>(15, 0));
    Opponent(5, TVector<float>(-10, 0));
    wm::FieldInfo.SetArounds();
    h.ResetModule();
    h.CanHandle();
  }
  void GivePass(float priority) {
    h.BestPassFound = 1;
    h.BestPass = PassInfo();
    h.BestPass.Receiver = 9;
    h.BestPass.Direction = 0.0f;
    h.BestPass.Speed = 1.5f;
    h.BestPass.ReceivePoint = TVector<float>(15, 0);
    h.BHpass::Priority = priority;
  }
  void GiveDribble(float priority) {
    h.DribbleValid = true;
    h.DribbleDirection = 0.0f;
    h.BHdribble::Priority = priority;
  }
  // The receiver unsure: not seen lately and his direction not seen well.
  void ReceiverUnsure() {
    wm::MyTeam[8].last_seen_time = kNow - 5;
    for (float& c : wm::FieldInfo.dirdanger.dirconf) c = 0.5f;
  }
  BallHandle h;
};

TEST_F(SubmitTest, EqualPriorityPassBeatsTheDribble) {
  GivePass(0.5f);
  GiveDribble(0.5f);
  EXPECT_TRUE(h.Submit());
  EXPECT_EQ(Best(), Action_pass);
  EXPECT_EQ(h.SubmittedCycle, -1000);  // the dribble never started
}

TEST_F(SubmitTest, HigherDribbleStartsTheDribble) {
  GivePass(0.5f);
  GiveDribble(0.6f);
  h.Submit();
  EXPECT_EQ(h.SubmittedCycle, kNow);
  EXPECT_NE(Best(), Action_pass);
}

TEST_F(SubmitTest, HoldWhenNothingElseUnlessTheTacticForbids) {
  h.Submit();
  EXPECT_EQ(Best(), Action_hold_ball);
  EXPECT_EQ(Agent::mediator.CommandCount(), 1);
}

TEST_F(SubmitTest, DontHoldLeavesOnlyTheShot) {
  BaseTacticAction& action = wm::tacticmanager.NoneAction();
  ASSERT_EQ(&wm::tacticmanager.CurrentAction(), &action);
  action.kind = TAK_DontHold;
  h.Submit();
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
  h.ShootChosen = true;
  h.BHshoot::Priority = 0.3f;
  h.ShootCommand.kick(100.0f, 0.0f);
  h.Submit();
  EXPECT_EQ(Agent::mediator.CommandCount(), 1);
  EXPECT_EQ(Best(), Action_shoot);
  // A pass that would wait goes at once.
  ReceiverUnsure();
  Agent::mediator.ResetBuffer();
  h.ShootChosen = false;
  GivePass(0.5f);
  h.Submit();
  EXPECT_EQ(Best(), Action_pass);
  action.kind = TAK_None;
}

TEST_F(SubmitTest, WaitingPassIsBoundedToFourCycles) {
  ReceiverUnsure();
  const ActionType expected[] = {Action_pass_waiting, Action_pass_waiting, Action_pass_waiting,
                                 Action_pass_waiting, Action_pass};
  for (int i = 0; i < 5; ++i) {
    Cycle(kNow + i);
    wm::MyTeam[8].last_seen_time = kNow - 5;
    GivePass(0.5f);
    h.CanHandle();
    h.Submit();
    EXPECT_EQ(Best(), expected[i]) << i;
    EXPECT_EQ(h.RepeatCount, i < 4 ? i + 1 : 1) << i;
    EXPECT_EQ(h.WaitPassLook(), i < 4) << i;
  }
}

TEST_F(SubmitTest, PassIsMadeAtOnceWithTheReceiverInSight) {
  h.LastBallAction = Action_pass_waiting;
  h.RepeatCount = 1;
  GivePass(0.5f);
  h.Submit();
  EXPECT_EQ(Best(), Action_pass);
}

TEST_F(SubmitTest, NearestOpponentAtThreeMetresForcesThePass) {
  ReceiverUnsure();
  const struct { float distance; ActionType best; } cases[] = {
      {3.0f, Action_pass}, {3.1f, Action_pass_waiting}};
  for (const auto& c : cases) {
    Opponent(5, TVector<float>(-c.distance, 0));
    wm::FieldInfo.SetArounds();
    Agent::mediator.ResetBuffer();
    h.LastBallAction = Action_none;
    GivePass(0.5f);
    h.Submit();
    EXPECT_EQ(Best(), c.best) << c.distance;
  }
  // With no opponent known the pass may wait.
  ClearPlayers();
  Mate(9, TVector<float>(15, 0)).last_seen_time = kNow - 5;
  wm::FieldInfo.SetArounds();
  Agent::mediator.ResetBuffer();
  GivePass(0.5f);
  h.Submit();
  EXPECT_EQ(Best(), Action_pass_waiting);
}

TEST_F(SubmitTest, FastDribbleWinningStartsTheChaseAfterIt) {
  Skill::interception.it_schemes.~SchemeManager();
  new (&Skill::interception.it_schemes) SchemeManager();
  GiveDribble(0.5f);
  Command fast;
  fast.kick(60.0f, 0.0f);
  Agent::mediator.enroll(fast, Action_fast_dribble, 1.0f);
  h.Submit();
  EXPECT_EQ(h.LastBallAction, Action_fast_dribble);
  EXPECT_TRUE(Skill::interception.it_schemes.HasGoing());
}

TEST_F(SubmitTest, RepeatCountStartsAtOneOnTheFirstHandlingCycle) {
  h.LastBallAction = Action_hold_ball;
  h.RepeatCount = 7;
  h.Submit();
  EXPECT_EQ(h.LastBallAction, Action_hold_ball);
  EXPECT_EQ(h.RepeatCount, 1);
  Cycle(kNow + 1);
  h.Submit();
  EXPECT_EQ(h.RepeatCount, 2);
  // The ball lost, then found again: a new spell.
  wm::ball.kickable = false;
  EXPECT_FALSE(h.CanHandle());
  Cycle(kNow + 2);
  Holder(TVector<float>(0, 0));
  EXPECT_TRUE(h.CanHandle());
  EXPECT_EQ(h.HandleStartCycle, kNow + 2);
  h.Submit();
  EXPECT_EQ(h.RepeatCount, 1);
}

// ---------------------------------------------------------------------------------------
// Whole scenes
// ---------------------------------------------------------------------------------------

class SceneTest : public BallHandleTest {
 protected:
  static void SetUpTestSuite() {
    BallHandleTest::SetUpTestSuite();
    // The standing schemes, as the start-up installs them, once for the program.
    static bool installed = false;
    if (!installed) Agent::InitializeScheme();
    installed = true;
  }
  void Decide() {
    wm::FieldInfo.SetArounds();
    // Every scene is set at the same cycle: its players are new all the same.
    h.SetUpDone = false;
    ASSERT_TRUE(h.CanHandle());
    h.RunHandle(true);
  }
  BallHandle& h = Agent::ballhandle;
};

TEST_F(SceneTest, FreeShotIsTaken) {
  Holder(TVector<float>(44, 0));
  Mate(9, TVector<float>(30, 15));
  Opponent(2, TVector<float>(30, -5));
  Decide();
  EXPECT_TRUE(h.ShootChosen);
  EXPECT_EQ(Best(), Action_shoot);
  EXPECT_EQ(h.LastBallAction, Action_shoot);
  EXPECT_GE(h.BestShoot.angle, h.post_dir[0]);
  EXPECT_LE(h.BestShoot.angle, h.post_dir[1]);
}

// From anywhere in the shoot area, also 22 m out or wide of the penalty area, an empty
// goal is shot at.
TEST_F(SceneTest, EmptyGoalIsShotFromTheShootArea) {
  const TVector<float> spots[] = {{30, 0}, {36, -17}};
  for (const TVector<float>& spot : spots) {
    SCOPED_TRACE(spot.x + spot.y);
    Agent::mediator.ResetBuffer();
    Holder(spot);
    Decide();
    EXPECT_TRUE(h.ShootChosen);
    EXPECT_EQ(Best(), Action_shoot);
  }
}

TEST_F(SceneTest, OpenTeammateUpfieldGetsThePass) {
  Holder(TVector<float>(-10, 0));
  Mate(9, TVector<float>(8, 3));
  // Pressed from in front and both sides; the way to the teammate is free.
  Opponent(2, TVector<float>(-7.5f, 0.5f));
  Opponent(3, TVector<float>(-9.5f, 2.5f));
  Opponent(4, TVector<float>(-9.5f, -2.5f));
  Decide();
  ASSERT_EQ(h.BestPassFound, 1);
  EXPECT_EQ(h.BestPass.Receiver, 9);
  EXPECT_EQ(Best(), Action_pass);
  PrioredCommand best;
  Agent::mediator.Getbestaction(best);
  EXPECT_EQ(best.type, CMD_kick);
}

TEST_F(SceneTest, UnderPressureWithoutAPassTheBallIsKept) {
  Holder(TVector<float>(-20, 0));
  Opponent(2, TVector<float>(-18.5f, 0.5f));
  Opponent(3, TVector<float>(-19.5f, 1.8f));
  Opponent(4, TVector<float>(-19.5f, -1.8f));
  Opponent(5, TVector<float>(-21.5f, 0.5f));
  Decide();
  EXPECT_NE(h.BestPassFound, 1);
  EXPECT_FALSE(h.ShootChosen);
  const ActionType best = Best();
  // Pressed hard.
  EXPECT_GT(Agent::bhcharacter.Pressure, 0.3f);
  // Kept at the feet: held, turned away or dribbled on, never kicked away.
  EXPECT_TRUE(best == Action_hold_ball || best == Action_avoid_enemy || best == Action_dribble) << best;
  EXPECT_EQ(h.LastBallAction, best);
}

TEST_F(SceneTest, NoPassInTheOwnGoalMouth) {
  // In the left strip in front of the own goal a teammate straight across is never
  // passed to.
  Holder(TVector<float>(-48, -10));
  Mate(9, TVector<float>(-48, 10));
  Decide();
  EXPECT_TRUE(h.BestPassFound != 1 || std::fabs(h.BestPass.Direction - 90.0f) > 30.0f);
}

// ---------------------------------------------------------------------------------------
// Ball handling seen for a teammate
// ---------------------------------------------------------------------------------------

TEST_F(BallHandleTest, SimulatedHandlingNeedsATeammateWhoHasTheBall) {
  SimBallHandle sim;
  Holder(TVector<float>(0, 0));
  Mate(9, TVector<float>(10, 0));
  wm::FieldInfo.SetArounds();
  EXPECT_FALSE(sim.AssumeTeammatePass(0));
  EXPECT_FALSE(sim.AssumeTeammatePass(12));
  EXPECT_EQ(sim.Candidates.Count(), 0);
  // The ball controlled by an opponent: nobody of ours has it.
  wm::situation.BallFree = false;
  for (int n = 1; n <= 11; ++n) EXPECT_FALSE(sim.AssumeTeammatePass(n)) << n;
  wm::MyTeam[8].is_control_ball = true;
  wm::MyTeam[8].IT_inf.point = TVector<float>(10, 0);
  EXPECT_TRUE(sim.AssumeTeammatePass(9));
  // Teammate 9 at distance 0 comes first; the agent is placed against his ball.
  ASSERT_GE(sim.Candidates.Count(), 2);
  EXPECT_EQ(sim.Candidates.Data(sim.Candidates.First()).Number, 9);
  const R_player& me = sim.Candidates.Data(sim.Candidates.Next(sim.Candidates.First()));
  EXPECT_EQ(me.Number, Agent::MyNumber);
  EXPECT_NEAR(me.RelPos.x, -10.0f, 1e-4);
  wm::MyTeam[8].is_control_ball = false;
}

TEST_F(BallHandleTest, SimulatedCandidatesOfEqualDistanceKeepTheirOrder) {
  SimBallHandle sim;
  R_player a, b, c;
  a.Number = 3;
  a.Distance = 5;
  b.Number = 4;
  b.Distance = 5;
  c.Number = 5;
  c.Distance = 2;
  sim.AddConsiderPlayer(a);
  sim.AddConsiderPlayer(b);
  sim.AddConsiderPlayer(c);
  int order[3], i = 0;
  for (const R_player& p : sim.Candidates) order[i++] = p.Number;
  EXPECT_EQ(order[0], 5);
  EXPECT_EQ(order[1], 3);
  EXPECT_EQ(order[2], 4);
  for (int k = 0; k < 40; ++k) sim.AddConsiderPlayer(a);
  EXPECT_EQ(sim.Candidates.Count(), SimBallHandle::kCandidates);
}

// ---------------------------------------------------------------------------------------
// Closed loop on the server model
// ---------------------------------------------------------------------------------------

TEST(BallHandleLoop, OpenTeammateUpfieldIsPassedTo) {
  servermodel::Config config;
  config.noise = false;
  testsupport::WorldScene s(config, 1, 1);
  wm::FieldInfo.Off_Sensitivity.RestoreNet(SOURCE_DIR "/data/OffSenweight");
  wm::FieldInfo.DF_Sensitivity.RestoreNet(SOURCE_DIR "/data/DF_Senweight");
  const int mate = s.others()[0], opponent = s.others()[1];
  s.model().place_player(s.me(), {-10, 0}, 0);
  s.model().place_player(mate, {6, 4}, 180);
  s.model().place_player(opponent, {-13, 0}, 0);
  s.model().place_ball({-9.4, 0});
  for (int k = 0; k < 4; ++k) s.Cycle();
  // The scene starts in play on without the referee's word reaching the player.
  wm::situation.SetPlayMode(PM_Play_On);
  wm::situation.gamestate = GS_Play_On;
  bool left = false, passed = false;
  float planned = 0.0f;
  int receiver = 0;
  for (int k = 0; k < 5 && !left; ++k) {
    s.Cycle([&] {
      Agent::behave();
      if (Agent::mediator.LastActionType() != Action_pass) return;
      passed = true;
      planned = Agent::ballhandle.BestPass.Direction;
      receiver = Agent::ballhandle.BestPass.Receiver;
    });
    const auto& ball = s.Truth().ball;
    if (std::hypot(ball.vel.x, ball.vel.y) > 0.8) {
      left = true;
      EXPECT_TRUE(passed);
      EXPECT_EQ(receiver, s.model().player(mate).unum);
      EXPECT_GT(ball.vel.x, 0.0);
      const float kicked = static_cast<float>(std::atan2(ball.vel.y, ball.vel.x) * 57.2958);
      EXPECT_LT(std::fabs(NormalizeAngle(kicked - planned, -180.0f)), 10.0f);
    }
  }
  EXPECT_TRUE(left);
}

}  // namespace
