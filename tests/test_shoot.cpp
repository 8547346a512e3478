// Shooting: the open directions between the posts and the speed each needs.
#include "skills/shoot.h"

#include <gtest/gtest.h>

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

}  // namespace
