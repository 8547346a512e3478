// Shooting: the open directions between the posts and the speed each needs.
#include "skills/shoot.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/serverparam.h"
#include "support/fixed_scene.h"
#include "support/self_state.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace {

class ShootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wm::SetCurrentCycle(5);
    testsupport::ResetSelf();
    wm::Self.ChangeType(0);
    wm::PitchInfo.Initialize(false);
    ClearPlayers();
    wm::FieldInfo.their_goalie = -1;
    wm::FieldInfo.SetArounds();
  }
  void TearDown() override { wm::SetCurrentCycle(0); }
  Shoot shoot;
};

TEST_F(ShootTest, EmptyGoalIsOpenEverywhereAtTheLeastSpeed) {
  wm::Self.pos = TVector<float>(44, 0);
  testsupport::PlaceBall(0.5f, 0);
  ASSERT_TRUE(shoot.SmartShoot());
  ASSERT_GT(shoot.num_infos, 2);
  for (int i = 0; i < shoot.num_infos; ++i) {
    const ShootInfo& s = shoot.infos[i];
    const float L = (wm::PitchInfo.L2 - 44.5f) / CosDeg(s.angle);
    EXPECT_NEAR(s.speed, L * (1 - ServerParam::ball_decay), 1e-4);
    EXPECT_GE(s.angle, shoot.post_dir[0]);
    EXPECT_LT(s.angle, shoot.post_dir[1]);
    EXPECT_GE(s.post, 0.0f);
    EXPECT_LE(s.post, 1.0f);
  }
  // Every step is open: the sum of the steps taken plus 0.5.
  const float span = shoot.infos[shoot.num_infos - 1].angle - shoot.infos[0].angle;
  EXPECT_NEAR(shoot.total, span + 0.5f, 1e-3);
  // On the goal line's centre the sweep keeps no more than its 50 directions.
  shoot.Initballpos(TVector<float>(52.0f, 0), false);
  shoot.GetShootInfo();
  EXPECT_LE(shoot.num_infos, 50);
}

TEST_F(ShootTest, NoShotWithoutAShootableBallOrPastTheGoalkeeper) {
  wm::Self.pos = TVector<float>(0, 0);
  testsupport::PlaceBall(0.5f, 0);
  EXPECT_FALSE(shoot.SmartShoot());
  // A goalkeeper right on the path: the direction at him is never open.
  shoot.Initballpos(TVector<float>(40, 0), false);
  shoot.SetGoalie(TVector<float>(2.0f, 0.0f));
  EXPECT_FALSE(shoot.GetShootInfo(0.0f));
  EXPECT_EQ(shoot.GuessShoot(TVector<float>(0, 0), 1.0f), 0.0f);  // outside the area
}

// The shoot area runs from 35 m before the goal line to it, across the whole pitch.
TEST_F(ShootTest, ShotsFromAnywhereInTheShootArea) {
  struct Case {
    TVector<float> me;
    bool open;
  } cases[] = {
      {{30, 0}, true}, {{36, -17}, true}, {{25, 8}, true}, {{20, -30}, true}, {{16, 0}, false}, {{10, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.me.x + c.me.y);
    wm::Self.pos = c.me;
    testsupport::PlaceBall(0.5f, 0);
    EXPECT_EQ(shoot.SmartShoot(), c.open);
    EXPECT_EQ(shoot.GuessShoot(wm::ball.pos, 1.0f) > 0.0f, c.open);
  }
}

// Opponents farther away than their number is shown are kept without number; they close
// the way to the goal as much as numbered ones do, and one stands in for the goalkeeper.
TEST_F(ShootTest, OpponentsSeenWithoutNumberCloseTheWay) {
  wm::Self.pos = TVector<float>(30, 0);
  testsupport::PlaceBall(0.5f, 0);
  // A defender seen with his number, 3 m in front of the ball: the middle stays shut.
  PutPlayer(wm::TheirTeam[3], 33.5f, 0.0f);
  wm::FieldInfo.SetArounds();
  ASSERT_TRUE(shoot.SmartShoot());
  const float numbered = shoot.total;
  // The same defender seen without number shuts the same directions.
  ClearPlayers();
  VisualUnkPlayer seen;
  seen.dist = 3.5f;
  seen.time = wm::situation.CurrentTime;
  ASSERT_TRUE(wm::UnknownTheirPlayerList.EnList(seen));
  PutPlayer(wm::UnknownTheirPlayerList.Item(wm::UnknownTheirPlayerList.count - 1), 33.5f, 0.0f);
  wm::FieldInfo.SetArounds();
  ASSERT_TRUE(shoot.SmartShoot());
  EXPECT_FLOAT_EQ(shoot.total, numbered);
  // Alone in front of the goal, without number, he is taken for the goalkeeper: an
  // empty goal would be open over its whole width.
  const float guessed = shoot.GuessShoot(wm::ball.pos, 1.0f);
  ClearPlayers();
  wm::FieldInfo.SetArounds();
  EXPECT_LT(guessed, shoot.GuessShoot(wm::ball.pos, 1.0f));
  ClearPlayers();
}

// A known goalkeeper: he runs at 0.95 m a cycle with a catch reach of 1.5 m, and the
// directions he can cut off stay shut.
class KnownKeeper : public ShootTest {
 protected:
  // The keeper (opponent 1) at (x, y) with his body at `body` and an uncertainty radius;
  // the agent with the ball at its feet at (ball_x, 0).
  void Scene(float x, float y, float body, float radius, float ball_x) {
    ClearPlayers();
    wm::FieldInfo.their_goalie = 1;
    Player& keeper = PutPlayer(wm::TheirTeam[0], x, y);
    keeper.bodyfacing = body;
    keeper.radius_ring.Store(wm::CurrentCycle(), radius);
    wm::Self.pos = TVector<float>(ball_x - 0.5f, 0);
    testsupport::PlaceBall(0.5f, 0);
    wm::FieldInfo.SetArounds();
  }
  void TearDown() override {
    ClearPlayers();
    wm::FieldInfo.their_goalie = -1;
    ShootTest::TearDown();
  }
};

TEST_F(KnownKeeper, OffCentreKeeperLeavesOnlyTheFarPost) {
  // In the middle of his goal and facing the ball 17.5 m out, he covers it all.
  Scene(50, 0, 180, 0, 35);
  EXPECT_FALSE(shoot.SmartShoot());
  EXPECT_EQ(shoot.num_infos, 0);
  // Three metres towards one post: the far post opens, in 1-degree steps from it, each
  // direction at a speed that reaches the line and grows as it nears him.
  Scene(48, 3, 180, 0, 35);
  ASSERT_TRUE(shoot.SmartShoot());
  ASSERT_GE(shoot.num_infos, 3);
  EXPECT_FLOAT_EQ(shoot.infos[0].angle, shoot.post_dir[0]);
  for (int i = 0; i < shoot.num_infos; ++i) {
    const ShootInfo& info = shoot.infos[i];
    SCOPED_TRACE(info.angle);
    EXPECT_LT(info.angle, 0.0f);
    const float L = (wm::PitchInfo.L2 - 35.0f) / CosDeg(info.angle);
    EXPECT_GT(info.speed, L * (1 - ServerParam::ball_decay));
    EXPECT_LE(info.speed, ServerParam::ball_speed_max);
    // Near the first post only: half a point at it, down by 1/16 a degree.
    EXPECT_NEAR(info.post, 0.5f * std::max(0.0f, 1.0f - (info.angle - shoot.post_dir[0]) / 8.0f), 1e-4);
    if (i > 0) {
      EXPECT_NEAR(info.angle - shoot.infos[i - 1].angle, 1.0f, 1e-4);
      EXPECT_GT(info.speed, shoot.infos[i - 1].speed);
    }
  }
  // Every step open and adjacent: the steps plus 0.5.
  EXPECT_NEAR(shoot.total, shoot.infos[shoot.num_infos - 1].angle - shoot.infos[0].angle + 0.5f, 1e-3);
}

TEST_F(KnownKeeper, TurnedAwayKeeperIsACycleLate) {
  // From 22.5 m out he shuts everything while he faces the ball; turned towards his own
  // goal he is a cycle late and two directions at the far post open.
  Scene(48, 3, 180, 0, 30);
  EXPECT_FALSE(shoot.SmartShoot());
  Scene(48, 3, 0, 0, 30);
  ASSERT_TRUE(shoot.SmartShoot());
  EXPECT_EQ(shoot.num_infos, 2);
  for (int i = 0; i < shoot.num_infos; ++i) EXPECT_LT(shoot.infos[i].angle, shoot.post_dir[0] + 8.0f);
}

TEST_F(KnownKeeper, WhereHeMayGetToSharesOutTheDirections) {
  // Seen exactly, the one hypothesis is where he stands, and it stops no open direction.
  Scene(47, 5, 180, 0, 40);
  ASSERT_TRUE(shoot.SmartShoot());
  const int open = shoot.num_infos;
  const float total = shoot.total;
  for (int i = 0; i < open; ++i) EXPECT_FLOAT_EQ(shoot.infos[i].avoidance, 0.0f) << shoot.infos[i].angle;
  // Known only within 3 m, he may get 3 m towards the middle of the goal: that stops the
  // middle directions (one hypothesis of one, share 1 / 2) but not the far post, and it
  // opens or shuts nothing.
  Scene(47, 5, 180, 3, 40);
  ASSERT_TRUE(shoot.SmartShoot());
  ASSERT_EQ(shoot.num_infos, open);
  EXPECT_FLOAT_EQ(shoot.total, total);
  int stopped = 0;
  for (int i = 0; i < open; ++i) {
    const ShootInfo& info = shoot.infos[i];
    EXPECT_FLOAT_EQ(info.avoidance, info.angle < -15.0f ? 0.0f : 0.5f) << info.angle;
    stopped += info.avoidance > 0.0f;
  }
  EXPECT_GE(stopped, 3);
}

}  // namespace
