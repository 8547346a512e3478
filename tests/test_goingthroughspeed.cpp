// Going-through speed and the interception solver, checked against the ball and the
// player stepped cycle by cycle (and finely between cycles) rather than against the
// formulas themselves.
#include "skills/goingthroughspeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "runtime/clientparam.h"
#include "runtime/serverparam.h"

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

}  // namespace
