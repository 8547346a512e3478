// The ball-control analysis and the field-state track on fixed scenes: the controllers
// of the cycle, the ball controller, the control share, the control histories and the
// field state observed or carried on.
#include "worldmodel/strategy.h"

#include <gtest/gtest.h>

#include "decision/agent.h"
#include "skills/skill.h"
#include "support/fixed_scene.h"
#include "worldmodel/worldmodel.h"

namespace {

Situation& S() { return wm::situation; }

// The agent (number 5) at me, the ball at ball in play on at cycle 100; nobody else.
void Scene(TVector<float> me, TVector<float> ball, bool kickable = false) {
  Agent::MyNumber = 5;
  wm::situation = Situation();
  S().CurrentTime = 100;
  S().PlayMode = PM_Play_On;
  ClearPlayers();
  wm::Self.pos = me;
  wm::Self.conf = 1.0f;
  wm::Self.kickable_area = 1.085f;
  wm::ball.pos = ball;
  wm::ball.vel = TVector<float>(0, 0);
  wm::ball.conf = 1.0f;
  wm::ball.known = true;
  wm::ball.kickable = kickable;
  wm::ball.seen_this_cycle = true;
  wm::ball.refreshed = false;
  wm::FieldInfo = Field();
  wm::FieldInfo.their_goalie = 1;
}

Player& Put(Player& p, float x, float y, bool control) {
  PutPlayer(p, x, y);
  p.kickable_area = 1.085f;
  p.is_control_ball = control;
  return p;
}
Player& Mate(int n, float x, float y, bool control = false) { return Put(wm::MyTeam[n - 1], x, y, control); }
Player& Opp(int n, float x, float y, bool control = false) { return Put(wm::TheirTeam[n - 1], x, y, control); }

void Judge() {
  wm::FieldInfo.SetArounds();
  S().JudgeSituation();
}

// The next cycle of the same scene.
void NextCycle() { ++S().CurrentTime; }

TEST(BallControl, ControllersAndShareBySide) {
  struct Row {
    bool mate, opp, kickable;
    int controller;
    float share;
  };
  const Row rows[] = {
      {true, false, false, 2, 1.0f},  {false, true, false, 14, 0.0f}, {true, true, false, 14, 0.5f},
      {false, false, true, 5, 1.0f},  {false, true, true, 14, 0.5f},
  };
  for (const Row& row : rows) {
    Scene(TVector<float>(0.5f, 0.0f), TVector<float>(0, 0), row.kickable);
    if (row.mate) Mate(2, -0.5f, 0.0f, true);
    if (row.opp) Opp(3, 0.0f, 0.6f, true);
    Judge();
    EXPECT_EQ(S().BallController, row.controller);
    EXPECT_FALSE(S().BallFree);
    EXPECT_FLOAT_EQ(S().ControlShare, row.share);
    EXPECT_EQ(S().ControllerCount, int(row.mate) + int(row.opp));
    EXPECT_EQ(S().FutureController, row.controller);
    EXPECT_FLOAT_EQ(S().ControlCycles, 0.0f);
  }
}

TEST(BallControl, WalkEndsAtTheFirstPlayerBeyondFourMetres) {
  Scene(TVector<float>(10, 10), TVector<float>(0, 0));
  Mate(2, 3.0f, 0.0f, false);
  Mate(3, 4.5f, 0.0f, false);  // ends the walk
  Mate(4, 0.0f, -4.8f, true);  // controls by its flag, but lies beyond
  Judge();
  EXPECT_EQ(S().OurControllerCount, 0);
  EXPECT_EQ(S().BallController, -1);
  EXPECT_TRUE(S().BallFree);
}

TEST(BallControl, NoListsForAFarUncertainBall) {
  Scene(TVector<float>(-40, 0), TVector<float>(0, 0));
  wm::ball.conf = 0.9f;  // not above 0.9, and 40 m away
  Mate(2, 0.3f, 0.0f, true);
  Judge();
  EXPECT_EQ(S().ControllerCount, 0);
  EXPECT_TRUE(S().BallFree);
  wm::ball.conf = 0.95f;
  NextCycle();
  Judge();
  EXPECT_EQ(S().BallController, 2);
}

TEST(BallControl, AtMostFiveControllersASide) {
  Scene(TVector<float>(20, 0), TVector<float>(0, 0));
  for (int n = 1; n <= 7; ++n) Opp(n, 0.1f * n, 0.0f, true);
  Judge();
  EXPECT_EQ(S().TheirControllerCount, Situation::MAX_CONTROLLERS);
  EXPECT_EQ(S().TheirControllers[0], 12);  // nearest the ball first
  EXPECT_EQ(S().BallController, 12);
}

TEST(BallControl, FreeBallRunsTheInterceptionTable) {
  Scene(TVector<float>(-5, 0), TVector<float>(0, 0));
  wm::ball.vel = TVector<float>(-1.0f, 0.0f);  // rolling toward the agent
  wm::ball.vel_conf = 1.0f;
  Opp(3, 15.0f, 0.0f);
  Judge();
  EXPECT_TRUE(S().BallFree);
  EXPECT_TRUE(S().InterceptionCached);
  EXPECT_EQ(S().FutureController, 5);
  EXPECT_LT(wm::Self.IT_inf.cycles, 5.0f);
  EXPECT_EQ(S().NextControlBallPos(), S().NextControlPoint);
  // The intercept state names the future controller at his interception point.
  EXPECT_EQ(S().current.kind, FS_Intercept);
  EXPECT_EQ(S().current.player, 5);
  EXPECT_TRUE(S().current.ismine);
  EXPECT_FLOAT_EQ(S().current.cycles, wm::Self.IT_inf.cycles);
  EXPECT_EQ(S().current.pos, wm::Self.IT_inf.point);
  // Controlled again: the cache is dropped.
  NextCycle();
  wm::ball.kickable = true;
  Judge();
  EXPECT_FALSE(S().InterceptionCached);
  EXPECT_EQ(S().NextControlBallPos(), wm::ball.pos);
}

TEST(BallControl, HistoriesRenewTheirLatestEntry) {
  Scene(TVector<float>(0.5f, 0), TVector<float>(0, 0), true);
  Judge();
  NextCycle();
  Judge();
  ASSERT_EQ(S().CtrlHist.count, 1);
  EXPECT_EQ(S().CtrlHist.latest().player, 5);
  EXPECT_EQ(S().CtrlHist.latest().time, 101);
  EXPECT_EQ(S().FutureHist.count, 1);
  EXPECT_EQ(S().FutureHist.latest().time, 101);
  // An opponent takes the ball: a new entry in both.
  NextCycle();
  wm::ball.kickable = false;
  Opp(4, 0.0f, 0.5f, true);
  Judge();
  EXPECT_EQ(S().CtrlHist.count, 2);
  EXPECT_EQ(S().CtrlHist.latest().player, 15);
  EXPECT_EQ(S().FutureHist.count, 2);
  EXPECT_EQ(S().FutureHist.latest().player, 15);
}

TEST(BallControl, TheRingOfHistoriesWrapsAfterTen) {
  ControlHistory h;
  for (int i = 0; i < 12; ++i) h.append(i, 100 + i);
  EXPECT_EQ(h.count, 12);
  EXPECT_EQ(h.head, 1);
  EXPECT_EQ(h.latest().player, 11);
  EXPECT_EQ(h.entries[0].player, 10);
}

TEST(FieldStateTrack, HoldByMeLastsAndIsRecorded) {
  Scene(TVector<float>(0.5f, 0), TVector<float>(0, 0), true);
  for (int i = 0; i < 3; ++i) {
    if (i > 0) NextCycle();
    Judge();
  }
  const FieldState& f = S().current;
  EXPECT_EQ(f.kind, FS_Hold);
  EXPECT_EQ(f.player, 5);
  EXPECT_TRUE(f.ismine);
  EXPECT_FLOAT_EQ(f.conf, 1.0f);
  EXPECT_FLOAT_EQ(f.hold, 1.0f);
  EXPECT_FLOAT_EQ(f.attack, 1.0f);
  EXPECT_EQ(f.duration, 3);
  EXPECT_EQ(f.pos, wm::Self.pos);
  EXPECT_FLOAT_EQ(f.cycles, 0.0f);  // nobody obstructs
  EXPECT_EQ(S().ObserveTime, 102);
  FieldState stored;
  ASSERT_TRUE(S().history.Read(101, stored));
  EXPECT_EQ(stored.duration, 2);
  // An opponent reaches the ball beside me: I keep the hold, at a lower attack value.
  NextCycle();
  Opp(2, 0.0f, -0.8f, false);
  Judge();
  EXPECT_EQ(S().current.player, 5);
  EXPECT_FLOAT_EQ(S().current.attack, 0.8f);
  EXPECT_GT(S().current.cycles, 0.0f);  // the opponent now obstructs
}

TEST(FieldStateTrack, TheirHoldGainsFromATeammateAtTheBall) {
  Scene(TVector<float>(10, 0), TVector<float>(0, 0));
  Opp(3, 0.0f, 0.6f, true);
  Judge();
  EXPECT_EQ(S().current.kind, FS_Hold);
  EXPECT_FALSE(S().current.ismine);
  EXPECT_FLOAT_EQ(S().current.attack, 0.0f);
  EXPECT_FLOAT_EQ(S().current.cycles, 0.0f);  // the risk is measured only for our holders
  // A teammate reaches the ball while the opponent keeps it: prev was not mine.
  NextCycle();
  Mate(2, 0.0f, -1.0f, false);
  Judge();
  EXPECT_EQ(S().current.player, 14);
  EXPECT_FLOAT_EQ(S().current.attack, 0.2f);
}

TEST(FieldStateTrack, SetPlayIsObservedOnceThenCarried) {
  Scene(TVector<float>(0, 0), TVector<float>(10, 5));
  S().PlayMode = PM_My_Free_Kick;
  Judge();
  EXPECT_EQ(S().current.kind, FS_SetPlay);
  EXPECT_EQ(S().current.pos, TVector<float>(10, 5));
  EXPECT_EQ(S().current.duration, 1);
  NextCycle();
  Judge();
  EXPECT_EQ(S().current.kind, FS_SetPlay);
  EXPECT_EQ(S().current.duration, 2);
  EXPECT_EQ(S().ObserveTime, 100);
  // Back in play on a set play is always followed by a fresh observation.
  NextCycle();
  S().PlayMode = PM_Play_On;
  wm::ball.kickable = true;
  wm::Self.pos = TVector<float>(10.5f, 5);
  Judge();
  EXPECT_EQ(S().current.kind, FS_Hold);
  EXPECT_EQ(S().current.duration, 1);
  EXPECT_EQ(S().ObserveTime, 102);
}

TEST(FieldStateTrack, UnseenInterceptionCountsDownIntoAHold) {
  Scene(TVector<float>(0, 0), TVector<float>(5, 0));
  S().BallFree = true;
  S().FutureController = 5;
  S().current.kind = FS_Intercept;
  S().current.player = 5;
  S().current.ismine = true;
  S().current.cycles = 2.2f;
  S().current.pos = TVector<float>(3, 0);
  S().current.duration = 4;
  wm::ball.seen_this_cycle = false;
  wm::ball.heard_pos_taken = false;
  wm::ball.conf = 0.8f;
  wm::FieldInfo.SetArounds();
  S().UpdateState();
  EXPECT_EQ(S().current.kind, FS_Intercept);
  EXPECT_EQ(S().current.duration, 5);
  EXPECT_FLOAT_EQ(S().current.cycles, 1.2f);
  EXPECT_FLOAT_EQ(S().current.conf, 0.8f);
  NextCycle();
  S().UpdateState();
  EXPECT_EQ(S().current.kind, FS_Hold);
  EXPECT_EQ(S().current.duration, 1);
  EXPECT_FLOAT_EQ(S().current.cycles, 0.0f);  // nobody around (3, 0)
  // The hold carried on: its risk drifts toward 1.
  NextCycle();
  S().UpdateState();
  EXPECT_EQ(S().current.duration, 2);
  EXPECT_FLOAT_EQ(S().current.cycles, 0.1f);
}

TEST(FieldStateTrack, HoldValueOfTheNearestPlayer) {
  struct Row { float dist, radius, hold; };
  // kickable area 1.085: inside it 1; beyond it by a share of (0.1 + radius).
  const Row rows[] = {{1.0f, 0.0f, 1.0f}, {1.135f, 0.5f, 1.0f - 0.05f / 0.6f}, {1.5f, 0.5f, 1.0f - 0.415f / 0.6f}, {1.6f, 0.5f, 0.0f},
                      {1.2f, 0.0f, 0.0f}};
  for (const Row& row : rows) {
    Scene(TVector<float>(-10, 0), TVector<float>(0, 0));
    Opp(3, row.dist, 0.0f).active_radius = row.radius;
    wm::FieldInfo.SetArounds();
    S().BallFree = true;
    S().FutureController = 14;
    S().UpdateState();
    EXPECT_EQ(S().current.kind, FS_Intercept);
    EXPECT_FALSE(S().current.ismine);
    EXPECT_NEAR(S().current.hold, row.hold, 1e-4f) << row.dist;
  }
}

}  // namespace
