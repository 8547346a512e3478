// Tackling and clearing: the failure probability against the server's rule, the two
// tackle tests over roles, areas, support and aim, and the choice of the clearing
// direction.
#include "skills/tackle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "skills/clearball.h"
#include "skills/skill.h"
#include "support/self_state.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace {

class TackleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wm::SetCurrentCycle(5);
    wm::situation.CurrentTime = 5;
    testsupport::ResetSelf();
    wm::Self.ChangeType(0);
    wm::Self.is_goalie = false;
    wm::PitchInfo.Initialize(false);
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
    for (float& c : wm::FieldInfo.dirdanger.dirconf) c = 1.0f;
    SetRole("MC");
    Agent::mediator.ResetBuffer();
  }
  void TearDown() override {
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
    Agent::mediator.ResetBuffer();
    wm::SetCurrentCycle(0);
  }
  static void SetRole(const char* name) {
    std::strcpy(wm::Self.rolename, name);
    wm::Self.rolenamelen = static_cast<int>(std::strlen(name));
  }
  static void Place(Player& p, const TVector<float>& pos) {
    p.pos = pos;
    p.conf = 1.0f;
  }
  Tackle& tackle = Skill::tackle;
};

TEST_F(TackleTest, FailureProbabilityFollowsTheServerRule) {
  const struct {
    float bx, by, body, p;
  } cases[] = {
      {1, 0, 0, 0.015625f},        // 1 m ahead: (1/2)^6
      {0, 1, 0, 0.262144f},        // 1 m aside: (1/1.25)^6
      {0, 1, 90, 0.015625f},       // ahead of a player facing 90
      {-0.5f, 0, 0, 1.0f},         // behind: no back reach
      {-0.5f, 0.1f, 0, 1.0f},
      {0, -0.5f, 0, std::pow(0.4f, 6.0f)},  // exactly beside: the sideways offset decides
      {3.01f, 0, 0, 1.0f},         // beyond 3 m
      {1.8f, 1.2f, 0, 1.0f},       // capped
  };
  for (const auto& c : cases) {
    const float p = tackle.Tacklefailprob(TVector<float>(c.bx, c.by), TVector<float>(), c.body);
    EXPECT_NEAR(p, c.p, 1e-5) << c.bx << " " << c.by << " " << c.body;
    EXPECT_FALSE(std::isnan(p));
  }
  // Only the relative position and the body matter.
  EXPECT_NEAR(tackle.Tacklefailprob(TVector<float>(11, 7.5f), TVector<float>(10, 7), 30.0f),
              tackle.Tacklefailprob(TVector<float>(1, 0.5f).Rotate(-30.0f), TVector<float>(), 0.0f),
              1e-5);
}

TEST_F(TackleTest, TackableByRoleAreaSupportAndAim) {
  // p = 0.3 from a ball beside-ahead: across = 1.25 * 0.3^(1/6).
  const float across = 1.25f * std::pow(0.3f, 1.0f / 6.0f);
  struct Case {
    const char* role;
    float x;           // the agent's x (y 0 unless aside); the ball at (x + 0.3, across)
    float body;
    bool support;
    bool want;
  } cases[] = {
      {"DC", 0, 0, true, false},     // a back needs p < 0.2
      {"MC", 0, 0, false, true},     // midfield, outside the area
      {"MC", -45, 0, false, false},  // inside the own penalty area without support
      {"MC", -45, 0, true, true},    // ... with support: aims away from the goal
      {"MC", -40, 180, true, false}, // aims at the own goal mouth, near the posts
      {"MC", -10, 180, false, true}, // aims at the goal but far from it
      {"MC", -40, 90, true, true},   // parallel to the goal line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + " " + std::to_string(c.x) + " " + std::to_string(c.body));
    SetRole(c.role);
    wm::Self.pos = TVector<float>(c.x, 0);
    wm::Self.bodyfacing = c.body;
    const TVector<float> rel = TVector<float>(0.3f, across).Rotate(c.body);
    testsupport::PlaceBall(rel.x, rel.y);
    ASSERT_NEAR(tackle.Tacklefailprob(), 0.3f + std::pow(0.15f, 6.0f), 1e-3);
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    if (c.support) {
      Place(wm::MyTeam[3], wm::ball.pos + TVector<float>(1.0f, 0));
      Place(wm::MyTeam[4], wm::ball.pos + TVector<float>(1.5f, 0));
    }
    wm::FieldInfo.SetArounds();
    EXPECT_EQ(tackle.Tackable(), c.want);
  }
  // Support counts the teammates of the field's list by ball distance, a teammate seen
  // without a number among them: one numbered teammate and one anonymous one near the
  // ball support a tackle in the own penalty area.
  {
    SCOPED_TRACE("anonymous support");
    SetRole("MC");
    wm::Self.pos = TVector<float>(-45, 0);
    wm::Self.bodyfacing = 0;
    testsupport::PlaceBall(0.3f, across);
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    Place(wm::MyTeam[3], wm::ball.pos + TVector<float>(1.0f, 0));
    wm::FieldInfo.SetArounds();
    EXPECT_FALSE(tackle.Tackable());
    VisualUnkPlayer seen;
    seen.dist = 1.5f;
    seen.time = wm::situation.CurrentTime;
    ASSERT_TRUE(wm::UnknownMyPlayerList.EnList(seen));
    Place(wm::UnknownMyPlayerList.Item(wm::UnknownMyPlayerList.count - 1), wm::ball.pos + TVector<float>(1.5f, 0));
    wm::FieldInfo.SetArounds();
    EXPECT_TRUE(tackle.Tackable());
    wm::UnknownMyPlayerList.clear();
  }
  // A ball not seen this cycle is never tackled.
  SetRole("MC");
  wm::Self.pos = TVector<float>();
  wm::Self.bodyfacing = 0;
  testsupport::PlaceBall(0.5f, 0);
  EXPECT_TRUE(tackle.Tackable());
  wm::ball.last_seen_time = 4;
  EXPECT_FALSE(tackle.Tackable());
}

TEST_F(TackleTest, ForwardsTackleOnlyWhileTheyLoseTheBall) {
  SetRole("FC");
  // p just under 0.8: along = 2 * 0.79^(1/6).
  testsupport::PlaceBall(2.0f * std::pow(0.79f, 1.0f / 6.0f), 0);
  Situation& s = wm::situation;
  s.BallFree = false;
  s.OurControllerCount = 0;
  s.ControlShare = 1.0f;
  EXPECT_TRUE(tackle.TackableForward());
  s.BallFree = true;
  EXPECT_FALSE(tackle.TackableForward());
  s.ControlShare = 0.05f;
  EXPECT_TRUE(tackle.TackableForward());
  SetRole("MC");
  EXPECT_FALSE(tackle.TackableForward());
  s.BallFree = true;
  s.ControlShare = 0.0f;
}

TEST_F(TackleTest, DoTackleProposesAtItsPriority) {
  EXPECT_TRUE(tackle.DoTackle(80.0f, 0.5f));
  PrioredCommand best;
  Agent::mediator.Getbestaction(best);
  EXPECT_EQ(best.type, CMD_tackle);
  EXPECT_EQ(best.action_type, Action_tackle);
  EXPECT_FLOAT_EQ(best.param1, 80.0f);
}

// ---------------------------------------------------------------------------------------
// Clearing
// ---------------------------------------------------------------------------------------

TEST_F(TackleTest, ClearingDirectionValues) {
  ClearBall& cb = Skill::clearball;
  const struct {
    float a, u;
  } useful[] = {{0, 0.853553f}, {30, 1.0f}, {-30, 1.0f}, {60, 0.853553f}, {90, 0.5f}};
  for (const auto& c : useful) EXPECT_NEAR(cb.usefulness(c.a), c.u, 1e-5) << c.a;
  // One opponent 20 degrees off the direction scales it by tan 20.
  Place(wm::TheirTeam[0], TVector<float>(10, 0).Rotate(20.0f));
  wm::FieldInfo.SetArounds();
  EXPECT_NEAR(cb.clearsuccessvalue(0.0f), std::tan(20.0f * kDeg2Rad), 1e-4);
  EXPECT_NEAR(cb.clearsuccessvalue(20.0f), 0.0f, 1e-4);  // one on the line
  EXPECT_NEAR(cb.clearsuccessvalue(60.0f), 1.0f, 1e-6);    // outside the cone
  // One standing on the agent blocks every direction, without a NaN.
  Place(wm::TheirTeam[0], TVector<float>());
  wm::FieldInfo.SetArounds();
  EXPECT_EQ(cb.clearsuccessvalue(0.0f), 0.0f);
  wm::TheirTeam[0].conf = 0.0f;
  // Opponents seen without their number spoil directions too: one 30 m out, 10 degrees
  // off, scales the direction by tan 10, and the clearing turns away from him.
  wm::FieldInfo.SetArounds();
  const float alone = cb.GetClearAngle();
  ASSERT_NE(testsupport::PlaceAnonymous(wm::UnknownTheirPlayerList, TVector<float>(30, 0).Rotate(alone + 10.0f)),
            nullptr);
  wm::FieldInfo.SetArounds();
  EXPECT_NEAR(cb.clearsuccessvalue(alone), std::tan(10.0f * kDeg2Rad), 1e-4);
  EXPECT_NE(cb.GetClearAngle(), alone);
  wm::UnknownTheirPlayerList.clear();
  wm::FieldInfo.SetArounds();
}

TEST_F(TackleTest, ClearingChoosesByPositionAndRole) {
  ClearBall& cb = Skill::clearball;
  EXPECT_FLOAT_EQ(cb.GetClearAngle(), -30.0f);  // -30 and 30 tie: the first
  wm::Self.pos = TVector<float>(-40, 10);
  const float a = cb.GetClearAngle();
  EXPECT_GE(a, 0.0f);
  EXPECT_LE(a, 85.0f);
  EXPECT_FLOAT_EQ(a, 30.0f);
  wm::Self.is_goalie = true;
  wm::Self.pos = TVector<float>(-30, 0);
  EXPECT_FLOAT_EQ(cb.GetClearAngle(), -125.0f);
  wm::Self.pos = TVector<float>(-30, 3);
  EXPECT_FLOAT_EQ(cb.GetClearAngle(), 125.0f);
  // The goalkeeper's clearing kick is refused unless that direction is seen well.
  testsupport::PlaceBall(0.6f, 0);
  for (float& c : wm::FieldInfo.dirdanger.dirconf) c = 0.85f;
  Command cmd;
  EXPECT_FALSE(cb.Clear_Ball(cmd));
  for (float& c : wm::FieldInfo.dirdanger.dirconf) c = 1.0f;
  EXPECT_TRUE(cb.Clear_Ball(cmd));
  EXPECT_EQ(cmd.type, CMD_kick);
  EXPECT_FLOAT_EQ(cb.GetLastClearBallAngle(), 125.0f);
}

TEST_F(TackleTest, FieldPlayerClearsOnlyWithAStrongKick) {
  ClearBall& cb = Skill::clearball;
  cb.last_clear_angle = 7.0f;
  Command cmd;
  // The ball 1 m behind: one kick gives far less than 2.0.
  testsupport::PlaceBall(-1.0f, 0.0f);
  EXPECT_FALSE(cb.Clear_Ball(cmd));
  EXPECT_FLOAT_EQ(cb.GetLastClearBallAngle(), 7.0f);
  // Just in front towards -30: a full kick, proposed as a clearing.
  testsupport::PlaceBall(0.45f, -0.05f);
  EXPECT_TRUE(cb.Clear_Ball());
  EXPECT_FLOAT_EQ(cb.GetLastClearBallAngle(), -30.0f);
  PrioredCommand best;
  Agent::mediator.Getbestaction(best);
  EXPECT_EQ(best.action_type, Action_clear_ball);
}

}  // namespace
