// Going-through speed and the interception solver, checked against the ball and the
// player stepped cycle by cycle (and finely between cycles) rather than against the
// formulas themselves.
#include "skills/goingthroughspeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "support/self_state.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace {

// The ball's path, stepped one cycle at a time: position after n cycles.
double BallAfter(double v, int n) {
  double pos = 0.0, speed = v;
  for (int i = 0; i < n; ++i) {
    pos += speed;
    speed *= ServerParam::ball_decay;
  }
  return pos;
}

// The reach test of the solver's model: after t cycles the player at p covers the disc
// of radius speed * t + area.
bool Reachable(const TVector<float>& p, double v, double t, double speed, double area) {
  const double b = GT_speed_utils::BallTravel(v, t);
  const double dx = p.x - b, dy = p.y;
  return std::sqrt(dx * dx + dy * dy) <= speed * t + area;
}

// The first moment the ball is within reach, found by a fine scan (1000 when never
// within 200 cycles).
double FirstReach(const TVector<float>& p, double v, double speed, double area) {
  for (double t = 0.0; t < 200.0; t += 0.002)
    if (Reachable(p, v, t, speed, area)) return t;
  return 1000.0;
}

class GoingThrough : public ::testing::Test {
 protected:
  void SetUp() override { GT_speed_utils::Initialize(); }
  void TearDown() override { GT_speed_utils::Initialize(); }
};

TEST_F(GoingThrough, BallTravelMatchesTheSteppedBall) {
  for (double v : {0.0, 0.5, 1.7, 3.0})
    for (int n : {0, 1, 2, 5, 17, 60}) EXPECT_NEAR(GT_speed_utils::BallTravel(v, n), BallAfter(v, n), 1e-9);
}

TEST_F(GoingThrough, SpottingSpeedBringsTheBallJustInTime) {
  // A player 0.5 m from the spot is there already.
  float cycles = -1;
  EXPECT_FLOAT_EQ(GT_speed_utils::calc_spottingspeed(TVector<float>(10.0f, 0.5f), 10.0f, cycles, 1.0f), 100.0f);
  EXPECT_FLOAT_EQ(cycles, 0.0f);
  // At exactly 0.7 m with no extra cycle there is no time at all: no finite speed.
  EXPECT_FLOAT_EQ(GT_speed_utils::calc_spottingspeed(TVector<float>(10.0f, 0.7f), 10.0f, 0.0f), 100.0f);
  // Otherwise the ball kicked at that speed reaches the spot exactly at the player's time.
  struct Case {
    float x, y, s, extra;
  } cases[] = {{10, 5, 12, 1}, {20, -8, 15, 1}, {5, 3, 30, 0}, {-5, 2, 8, 2}};
  for (const Case& c : cases) {
    float t;
    const float v = GT_speed_utils::calc_spottingspeed(TVector<float>(c.x, c.y), c.s, t, c.extra);
    const float D = std::hypot(c.x - c.s, c.y);
    EXPECT_NEAR(t, (D - 0.7f) / ServerParam::player_speed_max + c.extra, 1e-4);
    if (v < ClientParam::infinite_speed) {
      EXPECT_NEAR(GT_speed_utils::BallTravel(v, t), c.s, 1e-3);
    }
  }
  // Every speed is capped: 60 m in less than half a cycle.
  EXPECT_FLOAT_EQ(GT_speed_utils::calc_spottingspeed(TVector<float>(60.0f, 0.8f), 60.0f, 0.3f), 100.0f);
}

TEST_F(GoingThrough, PeakPointIsWhereTheSpottingSpeedPeaks) {
  EXPECT_FLOAT_EQ(GT_speed_utils::calc_peakpoint(TVector<float>(0.0f, 5.0f)), 100.0f);
  EXPECT_FLOAT_EQ(GT_speed_utils::calc_peakpoint(TVector<float>(-3.0f, 1.0f)), 100.0f);
  // A player on the path: the ball has to get past his 0.7 m circle, and the answer is
  // a number (the search starts at his feet).
  const float on_path = GT_speed_utils::calc_peakpoint(TVector<float>(8.0f, 0.0f));
  EXPECT_TRUE(std::isfinite(on_path));
  EXPECT_GE(on_path, 8.7f - 1e-4f);
  // Off the path: the speed needed there is (up to the search's simpler time model of
  // the player) the local peak of the spotting speed; far beyond it the speed rises
  // again only because the ball must roll so far.
  for (TVector<float> p : {TVector<float>(10, 4), TVector<float>(20, 8), TVector<float>(6, -3)}) {
    const float P = GT_speed_utils::calc_peakpoint(p);
    ASSERT_LT(P, 100.0f) << p.x << "," << p.y;
    const float at_peak = GT_speed_utils::calc_spottingspeed(p, P, 1.0f);
    float best = 0.0f;
    for (float s = 0.5f; s < P + 8.0f; s += 0.05f) best = std::max(best, GT_speed_utils::calc_spottingspeed(p, s, 1.0f));
    EXPECT_NEAR(at_peak, best, 0.03f * best) << p.x << "," << p.y;
  }
}

TEST_F(GoingThrough, TheBallGetsPastThePlayerAtTheGoingThroughSpeed) {
  // Kicked at the going-through speed, the ball is at every point of its path before
  // the player (at player_speed_max, within 0.7 m, one cycle of reaction) can be there,
  // up to a tenth of a cycle: the peak is placed by a slightly simpler model of the
  // player's time.
  for (TVector<float> p : {TVector<float>(10, 4), TVector<float>(15, -6), TVector<float>(5, 2), TVector<float>(25, 10)}) {
    const float s = 30.0f;
    const float v = GT_speed_utils::calc_goingthroughspeed(p, s);
    ASSERT_LT(v, ClientParam::infinite_speed);
    for (float q = 0.5f; q <= s; q += 0.25f) {
      // Cycles the ball needs to q, stepped; the player's time to q.
      int n = 0;
      while (BallAfter(v, n) < q && n < 200) ++n;
      const double player = (std::hypot(p.x - q, p.y) - 0.7) / ServerParam::player_speed_max + 1.0;
      // The ball's continuous arrival time is at most the player's.
      double lo = n - 1, hi = n;
      for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (GT_speed_utils::BallTravel(v, mid) < q ? lo : hi) = mid;
      }
      EXPECT_LE(hi, player + 0.1) << p.x << "," << p.y << " q " << q;
    }
  }
}

TEST_F(GoingThrough, RayFormFollowsThePathAndItsEnd) {
  Ray ray(TVector<float>(0, 0), 0.0f);
  // An end line along the path: free (0) when the player is nearer it, else impossible.
  const Line parallel(0.0f, 1.0f, -10.0f);  // y = 10
  EXPECT_FLOAT_EQ(GT_speed_utils::calc_goingthroughspeed(ray, TVector<float>(5, 8), parallel), 0.0f);
  EXPECT_FLOAT_EQ(GT_speed_utils::calc_goingthroughspeed(ray, TVector<float>(5, 2), parallel), 100.0f);
  // An end line behind the ball: impossible.
  EXPECT_FLOAT_EQ(GT_speed_utils::calc_goingthroughspeed(ray, TVector<float>(5, 2), Line(1.0f, 0.0f, 10.0f)), 100.0f);
  // A turned path gives what the path frame gives.
  Ray turned(TVector<float>(3, 4), 90.0f);
  const Line end(0.0f, 1.0f, -24.0f);  // y = 24: 20 m along the path
  const float v = GT_speed_utils::calc_goingthroughspeed(turned, TVector<float>(-1, 14), end);
  EXPECT_NEAR(v, GT_speed_utils::calc_goingthroughspeed(TVector<float>(10, 4), 20.0f), 1e-3);
}

TEST_F(GoingThrough, SolverMatchesTheSimulatedMeeting) {
  // Over a seeded spread of players, ball speeds and player parameters, the earliest
  // root is the first moment the ball comes within reach, up to the solver's stated
  // precision (Newton to 0.05 m, a first contact never before tmin, 0.5-cycle scans
  // around the peak point).
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> ux(-10.0f, 35.0f), uy(-15.0f, 15.0f), uv(0.0f, 3.0f), ums(0.6f, 1.2f),
      uka(0.5f, 1.3f);
  int checked = 0, windows = 0;
  for (int i = 0; i < 600; ++i) {
    const TVector<float> p(ux(rng), uy(rng));
    const float v = uv(rng), ms = ums(rng), ka = uka(rng);
    GT_speed_utils::set_intercept_param(ka, ms);
    const double expected = FirstReach(p, v, ms, ka);
    if (expected >= 150.0) continue;
    const float got = GT_speed_utils::calc_closest_it_cycles(p, v);
    // A first contact found by the solver is never earlier than the true one by more
    // than its precision, and the ball is within (or at the edge of) reach then.
    const double slack = 0.2 / ms + 0.3;
    EXPECT_NEAR(got, expected, slack) << "p " << p.x << "," << p.y << " v " << v << " ms " << ms << " ka " << ka;
    EXPECT_TRUE(Reachable(p, v, got, ms, ka + 0.3)) << "p " << p.x << "," << p.y << " v " << v;
    // A window that closes again: in reach just before root 1, out just after it.
    TVector<float> roots[3];
    const int flags = GT_speed_utils::calc_interception_solution(p, v, roots, false);
    if ((flags & 3) == 3 && roots[1].y - roots[0].y > 0.8f && roots[2].y - roots[1].y > 0.8f) {
      EXPECT_TRUE(Reachable(p, v, roots[1].y - 0.4, ms, ka)) << "p " << p.x << "," << p.y << " v " << v;
      EXPECT_FALSE(Reachable(p, v, roots[1].y + 0.4, ms, ka)) << "p " << p.x << "," << p.y << " v " << v;
      ++windows;
    }
    ++checked;
  }
  EXPECT_GT(checked, 500);
  EXPECT_GT(windows, 10);
}

TEST_F(GoingThrough, SolverRootsBoundTheWindowsOfReach) {
  // A player ahead and beside a fast ball: reachable from root 0 to root 1, out of reach
  // after root 1, and for good from root 2.
  GT_speed_utils::set_intercept_param(1.0f, 0.8f);
  const TVector<float> p(12.0f, 3.0f);
  const float v = 2.8f;
  TVector<float> roots[3];
  const int flags = GT_speed_utils::calc_interception_solution(p, v, roots, false);
  ASSERT_EQ(flags, 7);
  EXPECT_LT(roots[0].y, roots[1].y);
  EXPECT_LT(roots[1].y, roots[2].y);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(roots[k].x, GT_speed_utils::BallTravel(v, roots[k].y), 1e-3);
  EXPECT_TRUE(Reachable(p, v, (roots[0].y + roots[1].y) / 2, 0.8, 1.0));
  EXPECT_FALSE(Reachable(p, v, (roots[1].y + roots[2].y) / 2, 0.8, 1.0));
  EXPECT_TRUE(Reachable(p, v, roots[2].y + 5, 0.8, 1.0));
  // first_only stops at the first contact.
  TVector<float> first[3];
  EXPECT_EQ(GT_speed_utils::calc_interception_solution(p, v, first, true), 1);
  EXPECT_EQ(first[0], roots[0]);
}

TEST_F(GoingThrough, WindowAroundThePeakOpensWhereTheReachDiscMeetsTheBall) {
  // A player beside the path whom the ball passes before he gets there, and who still
  // reaches it near the peak point: the window is found where the ball comes within
  // max_speed t + kick_area of him, not a cycle or more later.
  const TVector<float> p(11.870018f, -6.159486f);
  const float v = 2.22299f, ms = 0.758841f, ka = 0.837297f;
  GT_speed_utils::set_intercept_param(ka, ms);
  const double expected = FirstReach(p, v, ms, ka);
  ASSERT_LT(expected, 10.0);
  EXPECT_NEAR(GT_speed_utils::calc_closest_it_cycles(p, v), expected, 0.2 / ms + 0.3);
}

TEST_F(GoingThrough, PlayerWithTheBallAndRootIndices) {
  GT_speed_utils::set_intercept_param(1.0f, 1.0f);
  TVector<float> roots[3];
  EXPECT_EQ(GT_speed_utils::calc_interception_solution(TVector<float>(0.3f, -0.5f), 2.0f, roots, false), 1);
  EXPECT_EQ(roots[0], TVector<float>(0.0f, 0.0f));
  EXPECT_FLOAT_EQ(GT_speed_utils::calc_closest_it_cycles(TVector<float>(0.3f, -0.5f), 2.0f), 0.0f);
  // A player behind the ball catches it only after it has slowed: root 2 alone.
  const int behind = GT_speed_utils::calc_interception_solution(TVector<float>(-5.0f, 0.0f), 1.0f, roots, false);
  EXPECT_EQ(behind, 4);
  EXPECT_NEAR(roots[2].y, FirstReach(TVector<float>(-5.0f, 0.0f), 1.0, 1.0, 1.0), 0.1);
  struct Case {
    int flags, index;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 2}, {6, 1}, {7, 0}};
  for (const Case& c : cases) EXPECT_EQ(GT_speed_utils::get_closest_it_index(c.flags), c.index) << c.flags;
  // The floor of the control radius.
  GT_speed_utils::set_intercept_param(-1.0f, 0.9f);
  EXPECT_FLOAT_EQ(GT_speed_utils::Player_kickable_area(), 0.001f);
  EXPECT_FLOAT_EQ(GT_speed_utils::Player_Intercept_Speed(), 0.9f);
}

// ---------------------------------------------------------------------------------------
// The goalkeeper forms: the keeper at 0.95 m a cycle with his catch reach, and the extra
// cycle the rules grant him from the world as the agent sees it.
// ---------------------------------------------------------------------------------------

class GoalieForms : public GoingThrough {
 protected:
  void SetUp() override {
    GoingThrough::SetUp();
    wm::SetCurrentCycle(5);
    testsupport::ResetSelf();
    wm::PitchInfo.Initialize(false);
    Agent::MyNumber = 7;
    for (Player& q : wm::MyTeam) q.conf = 0.0f;
    for (Player& q : wm::TheirTeam) q.conf = 0.0f;
    wm::FieldInfo.their_goalie = 1;
    Keeper().conf = 1.0f;
  }
  void TearDown() override {
    wm::UnknownMyPlayerList.clear();
    for (Player& q : wm::MyTeam) q.conf = 0.0f;
    for (Player& q : wm::TheirTeam) q.conf = 0.0f;
    wm::FieldInfo.their_goalie = -1;
    wm::FieldInfo.SetArounds();
    wm::SetCurrentCycle(0);
    GoingThrough::TearDown();
  }
  static Player& Keeper() { return wm::TheirTeam[0]; }
  // The cycles the keeper needs to the spot, before any extra cycle.
  static float KeeperCycles(const TVector<float>& p, float s) {
    const float D = (p - TVector<float>(s, 0.0f)).mod();
    return std::max(0.0f, (D - ClientParam::catcharea_compensation) / 0.95f) + 0.01f;
  }
};

TEST_F(GoalieForms, KeeperSpeedAndReachWithoutExtraCycle) {
  wm::FieldInfo.their_goalie = -1;  // nobody known to be late
  wm::FieldInfo.SetArounds();
  struct Case {
    float x, y, s;
  } cases[] = {{14, 3, 16}, {20, -6, 25}, {8, 3, 9}, {30, 10, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " to " + std::to_string(c.s));
    const TVector<float> p(c.x, c.y);
    const float v = GT_speed_utils::calc_goalie_spottingspeed(p, c.s, 0.0f);
    ASSERT_LT(v, ClientParam::infinite_speed);
    // The ball arrives exactly when the keeper, at 0.95 a cycle, gets within his catch
    // reach of the spot.
    EXPECT_NEAR(GT_speed_utils::BallTravel(v, KeeperCycles(p, c.s)), c.s, 1e-3);
  }
  // Within his catch reach of the spot: no finite speed beats him.
  EXPECT_FLOAT_EQ(GT_speed_utils::calc_goalie_spottingspeed(TVector<float>(10, 1.2f), 10.0f, 0.0f),
                  ClientParam::infinite_speed);
  // The going-through form is the most the ball needs at any spot on its way.
  for (TVector<float> p : {TVector<float>(10, 4), TVector<float>(20, 8), TVector<float>(15, -3)}) {
    const float s = 30.0f;
    const float v = GT_speed_utils::calc_goalie_goingthroughspeed(p, s, 0.0f);
    EXPECT_GE(v, GT_speed_utils::calc_goalie_spottingspeed(p, s, 0.0f)) << p.x << "," << p.y;
    float worst = 0.0f;
    for (float q = 0.5f; q <= s; q += 0.05f) worst = std::max(worst, GT_speed_utils::calc_goalie_spottingspeed(p, q, 0.0f));
    EXPECT_NEAR(v, worst, 0.03f * worst) << p.x << "," << p.y;
  }
}

TEST_F(GoalieForms, ExtraCycleByTheKeepersViewOfTheShot) {
  // The keeper stands at (50, gy) with his body at `body`; the ball lies r metres from him
  // straight along his 180-degree line, and the path runs so that its closest point to
  // him lies off the ball's line from him by `off` degrees (that point is r cos(off) from
  // him). A teammate may stand ahead of the agent or behind it, numbered or seen without
  // number.
  enum Mate { None, NumberedAhead, AnonymousAhead, NumberedBehind };
  struct Case {
    const char* what;
    float r, off, gy, body, self_x, self_y;
    Mate mate;
    bool extra;
  } cases[] = {
      {"facing the ball, everything holds", 14, 67, 0, 180, 35.5f, 0, None, true},
      {"agent not beyond x 35", 14, 67, 0, 180, 34.9f, 0, None, false},
      {"ball more than 3 m off the axis", 14, 67, 3.5f, 180, 35.5f, 0, None, false},
      {"ball 2.5 m off the axis", 14, 67, 2.5f, 180, 35.5f, 0, None, true},
      {"ball within 4 m of him", 3.9f, 48, 0, 180, 35.5f, 0, None, false},
      {"ball 5 m from him", 5, 48, 0, 180, 35.5f, 0, None, true},
      {"path passes within 2.5 m", 14, 80, 0, 180, 35.5f, 0, None, false},
      {"path passes 2.9 m away", 14, 78, 0, 180, 35.5f, 0, None, true},
      {"path too straight at him", 14, 40, 0, 180, 35.5f, 0, None, false},
      {"body 21 degrees off the ball", 14, 67, 0, 201, 35.5f, 0, None, false},
      {"a numbered teammate ahead", 14, 67, 0, 180, 35.5f, 0, NumberedAhead, false},
      {"a teammate without number ahead", 14, 67, 0, 180, 35.5f, 0, AnonymousAhead, false},
      {"the foremost teammate behind", 14, 67, 0, 180, 35.5f, 0, NumberedBehind, true},
      // Turned away from the ball, the path's closest point lies 90 to 150 degrees off
      // his body: late unless that point is within 1.5 m and the agent is wide.
      {"turned away, path 5.5 m off, agent wide", 14, 67, 0, 0, 35.5f, 10, None, true},
      {"turned away, path 1.2 m off, agent central", 14, 85, 0, 0, 30, 0, None, true},
      {"turned away, path 1.2 m off, agent wide", 14, 85, 0, 0, 30, 10, None, false},
      {"turned away, path nearly at him", 14, 20, 0, 0, 35.5f, 0, None, false},
  };
  const TVector<float> p(14, 3);
  const float s = 16.0f;
  const float t = KeeperCycles(p, s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keeper().pos = TVector<float>(50, c.gy);
    Keeper().bodyfacing = c.body;
    testsupport::PlaceBall(0, 0);
    wm::ball.pos = Keeper().pos - TVector<float>(c.r, 0);
    wm::Self.pos = TVector<float>(c.self_x, c.self_y);
    for (Player& q : wm::MyTeam) q.conf = 0.0f;
    wm::UnknownMyPlayerList.clear();
    if (c.mate == NumberedAhead || c.mate == NumberedBehind) {
      Player& mate = wm::MyTeam[8];
      mate.pos = wm::Self.pos + TVector<float>(c.mate == NumberedAhead ? 3.0f : -15.0f, 5.0f);
      mate.conf = 1.0f;
    } else if (c.mate == AnonymousAhead) {
      ASSERT_NE(testsupport::PlaceAnonymous(wm::UnknownMyPlayerList, wm::Self.pos + TVector<float>(3.0f, 5.0f)),
                nullptr);
    }
    wm::FieldInfo.SetArounds();
    const float direction = 90.0f - c.off;
    const float v = GT_speed_utils::calc_goalie_spottingspeed(p, s, direction);
    EXPECT_NEAR(v, GT_speed_utils::SpeedForTravel(s, t + (c.extra ? 1.0f : 0.0f)), 1e-4);
    // The going-through form grants the same cycle at every spot.
    const float through = GT_speed_utils::calc_goalie_goingthroughspeed(p, s, direction);
    wm::FieldInfo.their_goalie = -1;
    const float plain = GT_speed_utils::calc_goalie_goingthroughspeed(p, s, direction);
    wm::FieldInfo.their_goalie = 1;
    if (c.extra) {
      EXPECT_LT(through, plain);
    } else {
      EXPECT_FLOAT_EQ(through, plain);
    }
  }
}

}  // namespace
