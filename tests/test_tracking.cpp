// Tracking the world on the in-process server model: the agent's own position and
// facing, the ball, the other players, players seen without number; with the server's
// noise off the only errors left are those of the sensors' quantisation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "perception/perceptron.h"
#include "skills/skill.h"
#include "support/wm_accuracy.h"
#include "support/wm_scene.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

using servermodel::Config;
using servermodel::Vec;
using testsupport::WorldScene;

namespace {

double Dist(const TVector<float>& a, const Vec& b) { return std::hypot(a.x - b.x, a.y - b.y); }
double AngleGap(double a, double b) { return std::fabs(NormalizeAngle(static_cast<float>(a - b), -180.0f)); }

Config Exact(std::uint64_t seed = 7) {
  Config c;
  c.noise = false;
  c.seed = seed;
  return c;
}

// The true distance from the agent to the ball.
double BallDistance(const WorldScene& s) {
  const auto& t = s.Truth();
  const auto& me = s.TruthOf(s.me());
  return std::hypot(t.ball.pos.x - me.pos.x, t.ball.pos.y - me.pos.y);
}

}  // namespace

TEST(Scenes, BallRollingFree) {
  WorldScene s(Exact(), 0, 0);
  s.model().place_player(s.me(), {-10, 0}, 0);
  s.model().place_ball({-4, 1}, {1.2, 0.2});
  for (int k = 0; k < 30; ++k) {
    s.Cycle();
    if (k < 4) continue;
    const auto& t = s.Truth();
    const double d = BallDistance(s);
    ASSERT_TRUE(wm::ball.known);
    // One sight places the ball within the distance quantisation (5 %) and a degree.
    EXPECT_LT(Dist(wm::ball.pos, t.ball.pos), 0.07 * d + 0.15) << "cycle " << t.time;
    if (d < 10) {
      EXPECT_LT(Dist(wm::ball.vel, t.ball.vel), 0.1) << "cycle " << t.time;
    }
  }
}

TEST(Scenes, BallKickedByTheAgent) {
  WorldScene s(Exact(), 0, 0);
  s.model().place_player(s.me(), {0, 0}, 0);
  s.model().place_ball({0.7, 0}, {0, 0});
  for (int k = 0; k < 5; ++k) s.Cycle();
  ASSERT_TRUE(wm::ball.kickable);
  s.Cycle([] { Skill::action.kick(80.0f, 30.0f); });
  for (int k = 0; k < 6; ++k) {
    s.Cycle();
    const auto& t = s.Truth();
    // The kick's own effect carries the ball: no sight needs to tell the agent.
    EXPECT_LT(Dist(wm::ball.pos, t.ball.pos), 0.07 * BallDistance(s) + 0.15) << "cycle " << t.time;
    EXPECT_LT(Dist(wm::ball.vel, t.ball.vel), 0.06) << "cycle " << t.time;
  }
}

TEST(Scenes, AgentDashingAndTurning) {
  WorldScene s(Exact(), 0, 0);
  s.model().place_player(s.me(), {-20, 5}, 0);
  s.model().place_ball({10, -10}, {0, 0});
  const float moments[] = {0, 0, 60, 0, -90, 0, 0, 45, -30, 0};
  for (int k = 0; k < 80; ++k) {
    s.Cycle([&] {
      const float m = moments[k % 10];
      if (m != 0.0f) Skill::action.turn(m);
      else Skill::action.dash(k % 3 == 0 ? 100.0f : 60.0f);
      Skill::action.turn_neck(k % 20 < 10 ? 15.0f : -15.0f);
    });
    const auto& me = s.TruthOf(s.me());
    if (k < 2) continue;
    EXPECT_LT(Dist(wm::Self.pos, me.pos), 0.25) << "cycle " << s.Truth().time;
    EXPECT_LT(AngleGap(wm::Self.bodyfacing, me.body_deg()), 2.0) << "cycle " << s.Truth().time;
    EXPECT_LT(AngleGap(wm::Self.headfacing, me.body_deg() + me.neck_deg()), 2.0) << "cycle " << s.Truth().time;
  }
}

TEST(Scenes, PlayerLeavesTheViewAndComesBack) {
  WorldScene s(Exact(), 1, 0);
  const int mate = s.others()[0];
  s.model().place_player(s.me(), {0, 0}, 0);
  s.model().place_player(mate, {9, 2}, 90);
  s.model().place_ball({-20, 20}, {0, 0});
  const int n = s.model().player(mate).unum;
  for (int k = 0; k < 5; ++k) s.Cycle();
  Player& p = wm::GetPlayer(n);
  ASSERT_TRUE(p.known);
  EXPECT_LT(Dist(p.pos, s.TruthOf(mate).pos), 0.6);
  s.Cycle([] { Skill::action.turn(180.0f); });
  for (int k = 0; k < 12; ++k) {
    // The mate walks slowly while the agent looks away.
    s.Command(mate, "(dash 30)");
    s.Cycle();
    const int now = wm::situation.CurrentTime;
    ASSERT_TRUE(p.domain.IsKnown(now));
    const Vec truth = s.TruthOf(mate).pos;
    const TVector<float> rel = TVector<float>(static_cast<float>(truth.x), static_cast<float>(truth.y)) - wm::Self.pos;
    EXPECT_TRUE(p.domain.At(now).IsWithin(rel.Angle(), rel.mod())) << "cycle " << now;
    EXPECT_FALSE(p.IsLastSeen());
  }
  s.Cycle([] { Skill::action.turn(180.0f); });
  s.Cycle();
  s.Cycle();
  EXPECT_TRUE(p.IsLastSeen());
  EXPECT_LT(Dist(p.pos, s.TruthOf(mate).pos), 0.6);
  EXPECT_GT(p.conf, 0.9f);
}

TEST(Scenes, UnnumberedOpponentIsMatchedToHisNumber) {
  WorldScene s(Exact(11), 0, 1);
  const int opp = s.others()[0];
  s.model().place_player(s.me(), {-15, 0}, 0);
  s.model().place_player(opp, {16, 3}, 180);  // about 31 m away: his number comes and goes
  s.model().place_ball({-12, -8}, {0, 0});
  const int n = s.model().player(opp).unum + 11;
  int matched = 0, unnumbered = 0;
  for (int k = 0; k < 80; ++k) {
    s.Cycle();
    if (k < 3) continue;  // until he is known by number, a record can only be entered
    for (int j = 0; j < Perceptron::sensory.NumProcessedSights; ++j) {
      const int T = Perceptron::sensory.ProcessedSights[j];
      const UnkPlayerSight* u = Perceptron::sensory.UnkTheirsOf(T);
      if (!u) continue;
      for (int i = 0; i < u->count; ++i) {
        ++unnumbered;
        if (u->players[i].assigned) ++matched;
      }
    }
    if (k > 3) {
      EXPECT_EQ(wm::UnknownTheirPlayerList.count, 0) << "cycle " << wm::situation.CurrentTime;
    }
  }
  ASSERT_GT(unnumbered, 5);
  EXPECT_EQ(matched, unnumbered);
  EXPECT_LT(Dist(wm::GetPlayer(n).pos, s.TruthOf(opp).pos), 2.0);
}

// With the server's noise on, the benchmark's figures within loose bounds.
TEST(Scenes, AccuracyWithNoiseStaysWithinBounds) {
  const testsupport::AccuracyFigures f = testsupport::RunAccuracyScene(450, 3, true);
  EXPECT_LT(f.self_err.Mean(), 0.3);
  EXPECT_LT(f.self_err.Pct(0.95), 0.7);
  EXPECT_LT(f.face_err.Pct(0.95), 3.0);
  EXPECT_LT(f.ball_valid[0].Mean(), 0.3);
  EXPECT_GT(f.inside_total, 0);
}

// The agent's own move before the kick-off: the self model stands on the moved spot in
// the cycle of the move, facing as before, and stays there. With low-quality sights
// (no distances) no localisation could bring it there.
TEST(Scenes, OwnMoveIsTakenAtOnce) {
  WorldScene s(Exact(), 0, 0);
  s.model().set_play_mode({servermodel::Mode::BeforeKickOff, 0});
  s.model().place_player(s.me(), {-10, 10}, 30);
  s.model().place_ball({0, 0}, {0, 0});
  for (int k = 0; k < 6; ++k) s.Cycle([&] {
    if (k == 0) Skill::action.change_view(VW_Normal, VQ_Low);
  });
  ASSERT_EQ(wm::situation.PlayMode, PM_Before_Kick_Off);
  ASSERT_LT(Dist(wm::Self.pos, s.TruthOf(s.me()).pos), 0.3);
  const float facing = wm::Self.bodyfacing;
  const TVector<float> spot(-30.0f, -5.0f);
  s.Cycle([&] {
    Skill::action.move(spot);
    wm::Self.TakeMove(spot);
    EXPECT_EQ(wm::Self.pos, spot);
    EXPECT_FLOAT_EQ(wm::Self.conf, 1.0f);
    EXPECT_FLOAT_EQ(wm::Self.bodyfacing, facing);
  });
  for (int k = 0; k < 20; ++k) {
    s.Cycle();
    const auto& me = s.TruthOf(s.me());
    ASSERT_NEAR(me.pos.x, spot.x, 1e-6);  // the server moved it
    EXPECT_LT(Dist(wm::Self.pos, me.pos), 0.3) << "cycle " << k;
    EXPECT_LT(AngleGap(wm::Self.bodyfacing, me.body_deg()), 2.0) << "cycle " << k;
  }
}

// A goal: the server leaves the ball in the goal through the pause, and so does the
// model, also when the agent turns its back on it; the kick-off puts it at the centre.
TEST(Scenes, BallStaysInTheGoalUntilTheKickOff) {
  WorldScene s(Exact(), 0, 0);
  s.model().place_player(s.me(), {38, 0}, 0);
  s.model().place_ball({45, 0}, {1.2, 0});
  int pause = 0;
  for (int k = 0; k < 80 && s.model().play_mode().mode != servermodel::Mode::KickOff; ++k) {
    // The agent sees the ball run toward the goal, then turns its back on it before
    // it goes in: it never sees it in the goal.
    s.Cycle([&] {
      if (k == 4) Skill::action.turn(180.0f);
    });
    if (s.model().play_mode().mode != servermodel::Mode::Goal) continue;
    ++pause;
    ASSERT_GT(s.Truth().ball.pos.x, 52.5);
    if (pause < 3) continue;
    EXPECT_EQ(wm::situation.PlayMode, PM_Before_Kick_Off);
    EXPECT_GT(wm::ball.pos.x, 52.5f) << "pause cycle " << pause;
    EXPECT_LT(std::fabs(wm::ball.pos.y), 1.0f) << "pause cycle " << pause;
  }
  EXPECT_GT(pause, 40);
  EXPECT_GT(AngleGap(s.TruthOf(s.me()).body_deg(), 0.0), 170.0);  // it did look away
  ASSERT_EQ(s.model().play_mode().mode, servermodel::Mode::KickOff);
  s.Cycle();
  EXPECT_EQ(wm::situation.PlayMode, PM_Their_Kick_Off);
  ASSERT_LT(std::hypot(s.Truth().ball.pos.x, s.Truth().ball.pos.y), 1e-6);
  EXPECT_LT(wm::ball.pos.mod(), 0.07 * BallDistance(s) + 0.15);
}
