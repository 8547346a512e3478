/*
 * Checks the 2D geometry types (vectors, rays, lines, rectangles, a bounded cubic and ring-shaped
 * regions) against values worked out by hand and against seeded random inputs. Angles are in
 * degrees throughout, and a failed or degenerate query is expected to give a fixed fallback value
 * such as (0, 0), 1000 or kRayNoCrossing. The tests share no mutable state, but inside a
 * RingSector test the calls build on one another, since each cut, intersection or diffusion
 * changes the region that the next one receives. The random tests check relations between methods,
 * for example that a hit lies on both shapes, and the last one compares RingSector results with a
 * brute-force grid.
 */
#include "runtime/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using V = TVector<float>;

// Absolute tolerance for results near unit size. Checks that pass through trigonometry or square
// roots often use 1e-3 instead.
constexpr float kEps = 1e-4f;

// A point at an exact (double-precision) angle, for tests at a threshold.
V ExactPolar(double mod, double degrees) {
  // The angle stays in double until the final cast, so the only float rounding is that of the two
  // coordinates.
  const double rad = degrees * M_PI / 180.0;
  return V(static_cast<float>(mod * std::cos(rad)), static_cast<float>(mod * std::sin(rad)));
}

// The vector argument is copied into v_ first, so an expression such as a Rotate call runs once.
// The do/while (0) wrapper makes the macro a single statement that works in an unbraced if or
// loop.
#define EXPECT_VEC_NEAR(v, ex, ey, tol) \
  do {                                  \
    const V v_ = (v);                   \
    EXPECT_NEAR(v_.x, (ex), (tol));     \
    EXPECT_NEAR(v_.y, (ey), (tol));     \
  } while (0)

// --- TVector ------------------------------------------------------------------------

TEST(TVector, Arithmetic) {
  // Small whole numbers are exact in float, which is why these checks can compare with == instead
  // of a tolerance.
  V a(1, 2), b(3, -4);
  EXPECT_EQ(a + b, V(4, -2));
  EXPECT_EQ(a - b, V(-2, 6));
  EXPECT_EQ(-a, V(-1, -2));
  EXPECT_EQ(a * 2.0f, V(2, 4));
  EXPECT_EQ(2.0f * a, V(2, 4));
  EXPECT_EQ(b / 2.0f, V(1.5f, -2));
  V c = a;
  c += b;
  EXPECT_EQ(c, V(4, -2));
  c -= b;
  EXPECT_EQ(c, a);
  c *= 3.0f;
  EXPECT_EQ(c, V(3, 6));
  c /= 3.0f;
  EXPECT_EQ(c, a);
  EXPECT_NE(a, b);
  EXPECT_EQ(V(), V(0, 0));
  EXPECT_FLOAT_EQ(b.mod(), 5.0f);
  EXPECT_FLOAT_EQ(b.mod2(), 25.0f);
}

TEST(TVector, AngleRotateNormalize) {
  struct Case { V v; float angle; };
  // The angle of (-1, 0) is +180, not -180, and the zero vector is given angle 0.
  const Case cases[] = {
      {V(1, 0), 0}, {V(0, 1), 90}, {V(-1, 0), 180}, {V(0, -1), -90}, {V(1, 1), 45}, {V(0, 0), 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.v.Angle(), c.angle, 1e-3f) << c.v.x << "," << c.v.y;
  EXPECT_VEC_NEAR(V(1, 0).Rotate(90), 0, 1, kEps);
  EXPECT_VEC_NEAR(V(2, 0).Rotate(-90), 0, -2, kEps);
  EXPECT_VEC_NEAR(V(1, 1).Rotate(180), -1, -1, kEps);
  EXPECT_VEC_NEAR(V(3, 4).Normalize(), 0.6f, 0.8f, kEps);
  // A zero vector has no direction. It must stay zero, because a division by its length would give
  // NaN, which compares unequal to everything.
  EXPECT_EQ(V().Normalize(), V());
  EXPECT_VEC_NEAR(Polar2Vector(2, 90), 0, 2, kEps);
  // The argument order is y, then x, so (1, 0) points straight up.
  EXPECT_NEAR(ATan2Deg(1, 0), 90, 1e-3f);
  TVector<double> d(3, 4);
  EXPECT_DOUBLE_EQ(d.mod(), 5.0);
}

// --- Edge cases, as a table ----------------------------------------------

TEST(Geometry, PartEdgeCases) {
  {  // LineFromTwoPoints((0,0), (0,5)) is x = 0 with a = 1, b = 0, c = 0.
    Line l = Line::FromTwoPoints(V(0, 0), V(0, 5));
    EXPECT_FLOAT_EQ(l.a, 1);
    EXPECT_FLOAT_EQ(l.b, 0);
    EXPECT_FLOAT_EQ(l.c, 0);
    // On a vertical line the true side is the one with smaller x; on the sloped line in
    // Line.Basics it is the side with larger y.
    EXPECT_TRUE(l.HalfPlaneTest(V(-1, 3)));
    EXPECT_FALSE(l.HalfPlaneTest(V(1, 3)));
  }
  {  // Two parallel lines: intersection (0, 0).
    Line l1(1, 2, 3), l2(2, 4, -7);
    // (0, 0) is the answer for "no crossing", so a caller can't tell it from a real crossing at
    // the origin. The second pair repeats the check with b = 0 on both lines.
    EXPECT_EQ(l1.intersection(l2), V(0, 0));
    Line v1(1, 0, -3), v2(1, 0, 5);
    EXPECT_EQ(v1.intersection(v2), V(0, 0));
  }
  {  // Ray from (0,0) at 0 hits the unit circle around (3,0) at (2,0), (4,0).
    V o1, o2;
    EXPECT_EQ(Ray(V(0, 0), 0.0f).CircleIntersect(1, V(3, 0), o1, o2), 2);
    EXPECT_VEC_NEAR(o1, 2, 0, kEps);
    EXPECT_VEC_NEAR(o2, 4, 0, kEps);
    // The ray starts at the circle's centre, so the crossing at (2, 0) lies behind it and isn't
    // counted. With one hit both outputs hold the same point, (4, 0).
    EXPECT_EQ(Ray(V(3, 0), 0.0f).CircleIntersect(1, V(3, 0), o1, o2), 1);
    EXPECT_VEC_NEAR(o1, 4, 0, kEps);
    EXPECT_VEC_NEAR(o2, 4, 0, kEps);
  }
  {  // InRightDir accepts 19.9 degrees off the ray and refuses 20.
    struct Case { double off; bool in; };
    const Case cases[] = {{19.9, true}, {-19.9, true}, {20.0, false}, {-20.0, false}, {0, true}, {180, false}};
    // The directions 100 and -170 make the difference wrap: -170 - 19.9 is -189.9, the same
    // heading as 170.1, and it must still count as 19.9 off.
    for (float dir : {0.0f, 100.0f, -170.0f}) {
      Ray ray(V(1, 2), dir);
      for (const auto& c : cases) {
        EXPECT_EQ(ray.InRightDir(static_cast<float>(dir + c.off)), c.in) << dir << " " << c.off;
        // A point's angle carries the drift of 57.2958 (about 5e-6 relative), so the
        // point form is checked just beyond the threshold.
        const double off = c.in ? c.off : c.off * 1.0025;
        // For refused cases the factor 1.0025 turns 20 into 20.05 degrees; accepted cases keep
        // their exact offset.
        EXPECT_EQ(ray.InRightDir(V(1, 2) + ExactPolar(10, dir + off)), c.in) << dir << " " << c.off;
      }
    }
  }
  {  // Rect(5, -5, 2, -2) is sorted and its border points are within.
    // The arguments are left, right, top, bottom, and each pair is put in ascending order. Top is
    // therefore the smaller y, here -2.
    Rect r(5, -5, 2, -2);
    EXPECT_EQ(r.left, -5);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.top, -2);
    EXPECT_EQ(r.bottom, 2);
    for (V p : {V(-5, 0), V(5, 0), V(0, -2), V(0, 2), V(-5, -2), V(5, 2)}) EXPECT_TRUE(r.IsWithin(p));
    EXPECT_FALSE(r.IsWithin(V(5.01f, 0)));
    // Indexes repeat with period 5, so 7 means corner 2.
    EXPECT_EQ(r.GetPoint(7), V(5, 2));  // bottom-right
  }
  {  // Interpolation with two equal x values returns false and keeps the curve.
    The3rdCurve c(1, 2, 3, 4, -10, 10);
    // The second and third x values, 1 and 1.0005, differ by only 0.0005 and count as equal. The
    // old coefficients 1, 2, 3, 4 must survive the refusal.
    EXPECT_FALSE(c.Interpolation(0, 0, 1, 1, 1.0005f, 2, 3, 3));
    EXPECT_EQ(c.a, 1);
    EXPECT_EQ(c.b, 2);
    EXPECT_EQ(c.c, 3);
    EXPECT_EQ(c.d, 4);
  }
  {  // Dist of a valid region from a point inside it is 0; of an invalid one 1000.
    // The region covers distances 8 to 12 and directions 10 to 50. Dist takes the direction first,
    // then the distance, so (35, 11) is inside.
    RingSector s(NoiseData(10, 2), NoiseData(30, 20));
    EXPECT_EQ(s.Dist(35, 11), 0.0f);
    RingSector invalid;
    EXPECT_EQ(invalid.Dist(35, 11), 1000.0f);
  }
}

TEST(RingSector, MinusAngleSplitsThenDiffuseMerges) {
  RingSector s(NoiseData(10, 1), NoiseData(0, 30));
  s.MinusAngle(NoiseData(0, 10));
  ASSERT_TRUE(s.valid);
  ASSERT_EQ(s.count, 2);
  // The kept part [-30, -10] stays sector 0, the part beyond, [10, 30], is appended.
  EXPECT_NEAR(s.sectors[0].dir, -20, kEps);
  EXPECT_NEAR(s.sectors[0].half, 10, kEps);
  EXPECT_NEAR(s.sectors[1].dir, 20, kEps);
  EXPECT_NEAR(s.sectors[1].half, 10, kEps);

  // The copy keeps s undiffused, so both diffusions start from the same two sectors, 40 degrees
  // apart between their middles.
  RingSector apart = s;
  apart.Diffuse(1, 1);  // each half width grows by 5.73: 31.5 < 40, no overlap
  EXPECT_EQ(apart.count, 2);

  s.Diffuse(1, 2);  // grows by 11.46: 42.9 > 40, they merge
  ASSERT_EQ(s.count, 1);
  const float grow = 2.0f / 10.0f * 57.2958f;
  EXPECT_NEAR(s.sectors[0].dir, 0, kEps);
  // Each half width is 10 + 11.46 = 21.46, so the outer edges are at -20 - 21.46 and 20 + 21.46.
  // The merged sector is centred on 0 with half width 41.46.
  EXPECT_NEAR(s.sectors[0].half, 10 + grow + 20, 1e-3f);
  // The band's half thickness grows by cycles times speed, 1 + 1 * 2 = 3.
  EXPECT_NEAR(s.dr, 3, kEps);
}

// --- Mended faults ------------------------------------------------------------------

TEST(GeometryFaults, LineFromEqualPointsIsDefined) {
  for (V p : {V(0, 0), V(3, -7), V(-52.5f, 34)}) {
    // Equal points define no direction, so the result is the horizontal line through p, written as
    // 0x - y + p.y = 0.
    Line l = Line::FromTwoPoints(p, p);
    EXPECT_EQ(l.a, 0.0f);
    EXPECT_EQ(l.b, -1.0f);
    EXPECT_EQ(l.c, p.y);
    EXPECT_TRUE(l.PointOnLine(p));
    // The offset is (5, 2), but only its y part counts against a horizontal line, giving distance
    // 2 and squared distance 4.
    EXPECT_FLOAT_EQ(l.dist(p + V(5, 2)), 2.0f);
    EXPECT_FLOAT_EQ(l.dist2(p + V(5, 2)), 4.0f);
    EXPECT_TRUE(std::isfinite(l.angle()));
  }
  // A zero-direction ray gives the same line through its origin.
  Ray zero(V(1, 1), V(0, 0));
  Line l = Line::FromRay(zero);
  EXPECT_TRUE(l.PointOnLine(V(1, 1)));
  EXPECT_TRUE(std::isfinite(l.dist(V(4, 5))));
  // The free GetClosestPtInBetween with e1 == e2 is that point.
  EXPECT_EQ(GetClosestPtInBetween(V(4, 4), V(1, 1), V(1, 1)), V(1, 1));
  // Here the point is straight above the shared end and projects onto it, while (4, 4) projects to
  // (4, 1), beside it. Both must end at (1, 1).
  EXPECT_EQ(GetClosestPtInBetween(V(1, 4), V(1, 1), V(1, 1)), V(1, 1));
}

TEST(GeometryFaults, DegenerateLine) {
  Line l;  // a = b = c = 0
  // With a = b = 0 the usual division by the length of (a, b) would be 0 / 0; distance 0 is the
  // defined answer.
  EXPECT_EQ(l.dist(V(1, 2)), 0.0f);
  EXPECT_EQ(l.dist2(V(1, 2)), 0.0f);
  // With b = 0 the angle is 90, the same as for a true vertical line.
  EXPECT_EQ(l.angle(), 90.0f);
  EXPECT_TRUE(l.HalfPlaneTest(V(0, 1)));
  EXPECT_FALSE(l.HalfPlaneTest(V(0, -1)));
  // The degenerate line is tried as receiver and as argument, since either position must fall back
  // to (0, 0).
  EXPECT_EQ(l.intersection(Line(1, 0, -3)), V(0, 0));
  EXPECT_EQ(Line(1, 0, -3).intersection(l), V(0, 0));
  V o1(9, 9), o2(9, 9);
  EXPECT_EQ(l.CircleIntersect(5, V(0, 0), o1, o2), 0);
  EXPECT_EQ(Ray(V(0, 0), 30.0f).intersection(l), kRayNoCrossing);
}

TEST(GeometryFaults, ParallelRaysAndLines) {
  struct Case { Ray ray; Line line; };
  // Parallel pairs in several orientations, including a ray lying on the line itself, which also
  // counts as no crossing. The last pair differs by 0.0005 degrees and must fall within the
  // parallel tolerance.
  const Case cases[] = {
      {Ray(V(0, 0), 0.0f), Line::FromTwoPoints(V(0, 5), V(10, 5))},     // horizontal
      {Ray(V(2, 3), 90.0f), Line::FromTwoPoints(V(7, 0), V(7, 1))},     // vertical
      {Ray(V(2, 3), -90.0f), Line(1, 0, -7)},                          // vertical, backwards
      {Ray(V(0, 0), 45.0f), Line::FromTwoPoints(V(1, 0), V(2, 1))},     // diagonal
      {Ray(V(0, 0), 45.0f), Line::FromTwoPoints(V(0, 0), V(3, 3))},     // the ray's own line
      {Ray(V(0, 0), 30.0f), Line::FromTwoPoints(V(0, 1), V(0, 1) + Polar2Vector(1, 30.0005f))},
  };
  for (const auto& c : cases) {
    const float t = c.ray.intersection(c.line);
    EXPECT_EQ(t, kRayNoCrossing) << c.ray.Dir();
    // Starting from (9, 9) shows that a failed call really writes (0, 0) and doesn't just leave
    // the caller's value. It is reset before the second overload for the same reason.
    V out(9, 9);
    EXPECT_FALSE(c.line.RayIntersection(c.ray, out));
    EXPECT_EQ(out, V(0, 0));
    out = V(9, 9);
    EXPECT_FALSE(c.ray.intersection(c.line, out));
    EXPECT_EQ(out, V(0, 0));
  }
  // A zero direction vector meets nothing along it.
  EXPECT_EQ(Ray(V(1, 1), V(0, 0)).intersection(Line(1, 2, 3)), kRayNoCrossing);
  // Just beyond the parallel tolerance the crossing is far but finite.
  const float far = Ray(V(0, 0), 0.0f).intersection(Line::FromTwoPoints(V(0, 1), Polar2Vector(1, 0.1f) + V(0, 1)));
  // A line through (0, 1) rising at 0.1 degrees meets the x axis at -1 / tan(0.1°), about -573.
  // That is behind the ray, hence the negative parameter.
  EXPECT_TRUE(std::isfinite(far));
  EXPECT_LT(far, -500.0f);
  V out(9, 9);
  EXPECT_FALSE(Ray(V(0, 0), 30.0f).intersection(Ray(V(5, 0), 30.0f), out));
  EXPECT_EQ(out, V(0, 0));
  // Directions 30 and -150 are exactly opposite, so these rays are parallel too.
  EXPECT_FALSE(Ray(V(0, 0), 30.0f).intersection(Ray(V(5, 0), -150.0f), out));
}

// --- Ray ----------------------------------------------------------------------------

TEST(Ray, Queries) {
  Ray ray(V(1, 1), 0.0f);
  EXPECT_TRUE(ray.OnRay(V(5, 1)));
  EXPECT_TRUE(ray.OnRay(V(-5, 1)));  // behind the origin counts too
  EXPECT_TRUE(ray.OnRay(V(1, 1)));
  // OnRay is tight: 0.01 off the line is already refused.
  EXPECT_FALSE(ray.OnRay(V(5, 1.01f)));
  EXPECT_EQ(ray.Allowed_AngleDiff(), 20.0f);
  EXPECT_EQ(ray.Allowed_AngleDiff(V(3, 3)), 20.0f);
  EXPECT_TRUE(ray.InRightDir(V(5, 2)));
  EXPECT_FALSE(ray.InRightDir(V(-5, 1)));
  EXPECT_TRUE(ray.InOppositeDir(V(-5, 1)));
  // The opposite direction is 180, so 170 is 10 degrees away from it.
  EXPECT_TRUE(ray.InOppositeDir(170.0f));
  EXPECT_FALSE(ray.InOppositeDir(V(5, 1)));
  EXPECT_NEAR(ray.StrechAngle(V(1, 5)), 90, 1e-3f);
  // (0, 0) lies at -135 degrees seen from (1, 1); the result is the unsigned angle, 135.
  EXPECT_NEAR(ray.StrechAngle(V(0, 0)), 135, 1e-3f);
  EXPECT_NEAR(ray.DistanceFromOrigin(V(4, 5)), 5, kEps);
  EXPECT_NEAR(ray.GetClosestPointParam(V(4, 5)), 3, 1e-3f);
  // The parameter is signed along the direction and isn't clamped at the origin, so a point behind
  // gives -3 and the closest point below is (-2, 1).
  EXPECT_NEAR(ray.GetClosestPointParam(V(-2, 5)), -3, 1e-3f);
  EXPECT_VEC_NEAR(ray.GetClosestPoint(V(4, 5)), 4, 1, 1e-3f);
  EXPECT_VEC_NEAR(ray.GetClosestPoint(V(-2, 5)), -2, 1, 1e-3f);
  EXPECT_VEC_NEAR(ray.GetPoint(2), 3, 1, kEps);

  Ray v(V(0, 0), V(3, 4));
  EXPECT_NEAR(v.Dir(), 53.1301f, 1e-3f);
  // Normalising scales the direction (3, 4) to unit length and leaves its angle alone, which is
  // why Dir() is checked before and after.
  v.Normalize();
  EXPECT_NEAR(v.dx(), 0.6f, kEps);
  EXPECT_NEAR(v.dy(), 0.8f, kEps);
  EXPECT_NEAR(v.Dir(), 53.1301f, 1e-3f);
  Ray z(V(0, 0), V(0, 0));
  // A zero direction stays zero instead of turning into NaN. The closest point is then the origin
  // of the ray, and no circle is hit, even one centred there.
  z.Normalize();
  EXPECT_EQ(z.dx(), 0.0f);
  EXPECT_EQ(z.GetClosestPoint(V(3, 3)), V(0, 0));
  V o1, o2;
  EXPECT_EQ(z.CircleIntersect(1, V(0, 0), o1, o2), 0);
}

TEST(Ray, Intersections) {
  // Ray and line.
  Ray ray(V(0, 0), 0.0f);
  Line x5(1, 0, -5);
  EXPECT_NEAR(ray.intersection(x5), 5, kEps);
  V out;
  EXPECT_TRUE(ray.intersection(x5, out));
  EXPECT_VEC_NEAR(out, 5, 0, kEps);
  EXPECT_FALSE(Ray(V(0, 0), 180.0f).intersection(x5, out));  // crossing behind
  // A false result for a crossing behind the ray still goes with the real crossing point in out.
  // This differs from the parallel case, where out is (0, 0).
  EXPECT_VEC_NEAR(out, 5, 0, 1e-3f);
  // The scalar overload reports the same crossing as a signed distance, so the caller has to check
  // the sign.
  EXPECT_NEAR(Ray(V(0, 0), 180.0f).intersection(x5), -5, kEps);
  // Two rays.
  EXPECT_TRUE(Ray(V(0, 0), 45.0f).intersection(Ray(V(10, 0), 135.0f), out));
  EXPECT_VEC_NEAR(out, 5, 5, 1e-3f);
  // Direction -45 from (10, 0) lies on the same line as 135 did, so the crossing is still (5, 5)
  // but now behind the second ray.
  EXPECT_FALSE(Ray(V(0, 0), 45.0f).intersection(Ray(V(10, 0), -45.0f), out));  // behind the second
  EXPECT_VEC_NEAR(out, 5, 5, 1e-3f);
  // Circle: missing, ahead-only, behind.
  V o1, o2;
  EXPECT_EQ(Ray(V(0, 0), 90.0f).CircleIntersect(1, V(3, 0), o1, o2), 0);
  EXPECT_EQ(Ray(V(0, 0), 180.0f).CircleIntersect(1, V(3, 0), o1, o2), 0);
  // A tangent ray reports 2 hits at the same point, whereas Line::CircleIntersect reports 1 for a
  // tangent line.
  EXPECT_EQ(Ray(V(0, 0), 0.0f).CircleIntersect(1, V(3, 1), o1, o2), 2);  // tangent
  EXPECT_VEC_NEAR(o1, 3, 0, 1e-3f);
  EXPECT_VEC_NEAR(o2, 3, 0, 1e-3f);
}

// --- Line ---------------------------------------------------------------------------

TEST(Line, Basics) {
  Line l = Line::FromTwoPoints(V(0, 1), V(2, 3));  // y = x + 1
  EXPECT_TRUE(l.PointOnLine(5, 6));
  EXPECT_TRUE(l.PointOnLine(V(-1, 0)));
  EXPECT_FALSE(l.PointOnLine(V(0, 0)));
  EXPECT_NEAR(l.angle(), 45, 1e-3f);
  EXPECT_NEAR(l.get_y(4), 5, kEps);
  EXPECT_NEAR(l.get_x(5), 4, kEps);
  // For x - y + 1 = 0 the origin's distance is 1 / √2, which is the square root of 0.5.
  EXPECT_NEAR(l.dist(V(0, 0)), std::sqrt(0.5f), kEps);
  EXPECT_NEAR(l.dist2(V(0, 0)), 0.5f, kEps);
  EXPECT_TRUE(l.HalfPlaneTest(V(0, 2)));
  EXPECT_FALSE(l.HalfPlaneTest(V(0, 0)));
  Line vert(1, 0, -3);
  // A vertical line has no single y for a given x, so 0 is returned instead of dividing by b = 0.
  // The horizontal line below does the same for get_x.
  EXPECT_EQ(vert.get_y(1), 0.0f);
  EXPECT_NEAR(vert.get_x(7), 3, kEps);
  EXPECT_EQ(Line(0, 1, -3).get_x(1), 0.0f);
  EXPECT_EQ(vert.angle(), 90.0f);
  // A b of 0.0005 is small enough for the line to pass as vertical.
  EXPECT_TRUE(vert.SameSlope(Line(2, 0.0005f, 1)));
  EXPECT_FALSE(vert.SameSlope(l));
  EXPECT_TRUE(l.SameSlope(Line::FromTwoPoints(V(5, 0), V(6, 1))));
  EXPECT_FALSE(l.SameSlope(Line(0, 1, 0)));
  // Both call orders are checked because the vertical line needs special handling whether it is
  // the receiver or the argument.
  EXPECT_VEC_NEAR(l.intersection(vert), 3, 4, kEps);
  EXPECT_VEC_NEAR(vert.intersection(l), 3, 4, kEps);
  EXPECT_VEC_NEAR(l.intersection(Line(0, 1, -3)), 2, 3, kEps);
}

TEST(Line, FeetAndSegments) {
  Line l(0, 1, 0);  // the x axis
  EXPECT_VEC_NEAR(l.Foot(V(3, 4)), 3, 0, kEps);
  // Closeness is measured along the line, between feet. (1, 5) has its foot 1 from the target and
  // (4, 1) has its foot 4 away, although in a straight line (4, 1) is nearer, 4.1 against 5.1.
  EXPECT_TRUE(l.IsPtCloserToPtOnLine(V(1, 5), V(4, 1), V(0, 0)));
  EXPECT_FALSE(l.IsPtCloserToPtOnLine(V(4, 1), V(1, 5), V(0, 0)));
  struct Case { V p; bool between; V closest; };
  const V e1(0, 0), e2(10, 0);
  // A foot exactly on an end counts as between. Beyond the ends, the closest point is the nearer
  // end, not the foot.
  const Case cases[] = {
      {V(5, 3), true, V(5, 0)},     {V(0, -3), true, V(0, 0)},  {V(10, 2), true, V(10, 0)},
      {V(-1, 1), false, V(0, 0)},   {V(12, 1), false, V(10, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(l.InBetween(c.p, e1, e2), c.between) << c.p.x;
    EXPECT_VEC_NEAR(l.GetClosestPtInBetween(c.p, e1, e2), c.closest.x, c.closest.y, kEps);
    EXPECT_VEC_NEAR(GetClosestPtInBetween(c.p, e1, e2), c.closest.x, c.closest.y, kEps);
  }
  // A tie between the ends gives e2.
  Line m(1, 0, 0);  // x = 0
  // Both ends project to (0, 0) on this line while the foot of the point is (0, 5), so it isn't
  // between them. The two ends are equally far away.
  EXPECT_EQ(m.GetClosestPtInBetween(V(0, 5), V(1, 0), V(-1, 0)), V(-1, 0));
}

TEST(Line, CircleIntersect) {
  V o1(99, 99), o2(99, 99);
  // Vertical line x = 3 (general branch): crossings (3, ±4) of the circle r = 5.
  EXPECT_EQ(Line(1, 0, -3).CircleIntersect(5, V(0, 0), o1, o2), 2);
  EXPECT_NEAR(o1.x, 3, kEps);
  EXPECT_NEAR(o2.x, 3, kEps);
  // The order of the two crossings isn't fixed by this test, so it checks |y| = 4 and that the y
  // values cancel out.
  EXPECT_NEAR(std::fabs(o1.y), 4, kEps);
  EXPECT_NEAR(o1.y + o2.y, 0, kEps);
  // Horizontal line y = 3 (|a| ≤ 0.001 branch).
  EXPECT_EQ(Line(0, 1, -3).CircleIntersect(5, V(1, 0), o1, o2), 2);
  EXPECT_NEAR(o1.y, 3, kEps);
  // The centre is at (1, 0) and the half chord is √(25 - 9) = 4, so the crossings are at x = 1 - 4
  // and 1 + 4.
  EXPECT_NEAR(std::min(o1.x, o2.x), -3, kEps);
  EXPECT_NEAR(std::max(o1.x, o2.x), 5, kEps);
  // Tangent and missing.
  EXPECT_EQ(Line(0, 1, -5).CircleIntersect(5, V(0, 0), o1, o2), 1);
  EXPECT_VEC_NEAR(o1, 0, 5, 1e-3f);
  // The line is 20 / √2, about 14.1, from the centre, well beyond the radius 5.
  EXPECT_EQ(Line(1, 1, -20).CircleIntersect(5, V(0, 0), o1, o2), 0);
}

// --- Properties (seeded) ------------------------------------------------------------

TEST(GeometryProperties, RayHitsLieOnTheLine) {
  // A fixed seed repeats the same sequence of engine values on each run, so a failure can be
  // reproduced.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> pos(-50, 50), ang(-180, 180);
  int checked = 0;
  for (int i = 0; i < 2000; ++i) {
    const Ray ray(V(pos(rng), pos(rng)), ang(rng));
    const V q(pos(rng), pos(rng));
    const float la = ang(rng);
    // The limit 0.2 skips angles closer than about 11.5 degrees to parallel, where a small
    // rounding error moves the crossing a long way.
    if (std::fabs(SinDeg(la - ray.Dir())) < 0.2f) continue;  // nearly parallel: far away
    const Line line = Line::FromTwoPoints(q, q + Polar2Vector(1, la));
    const float t = ray.intersection(line);
    const V hit = ray.GetPoint(t);
    // Float error grows with the coordinates, so the tolerance does too: a hit 50 from the origin
    // is allowed about 0.005.
    const float tol = 1e-4f * (1 + hit.mod());
    EXPECT_LT(line.dist(hit), tol);
    EXPECT_TRUE(ray.OnRay(hit));
    // Line::intersection treats |b| < 0.001 as exactly vertical (error up to 0.001·|y|
    // by design); the line-line checks skip such lines.
    if (std::fabs(line.b) < 0.002f || std::fabs(Line::FromRay(ray).b) < 0.002f) continue;
    V out;
    const bool ahead = line.RayIntersection(ray, out);
    EXPECT_LT(line.dist(out), tol);
    EXPECT_LT(Line::FromRay(ray).dist(out), tol);
    // The two methods reach the crossing by different calculations, and their errors add up, so
    // they are allowed ten times the tolerance.
    EXPECT_LT((out - hit).mod(), 10 * tol);
    // Between -0.01 and 0.01 the crossing is practically at the ray's origin, where rounding can
    // decide the sign, so neither answer is required.
    if (t > 0.01f) {
      EXPECT_TRUE(ahead);
    }
    if (t < -0.01f) {
      EXPECT_FALSE(ahead);
    }
    // The foot of a point is on the line, and as far as the line's distance.
    const V p(pos(rng), pos(rng));
    const V f = line.Foot(p);
    EXPECT_LT(line.dist(f), tol);
    EXPECT_NEAR((p - f).mod(), line.dist(p), tol);
    const V g = ray.GetClosestPoint(p);
    EXPECT_NEAR((p - g).mod(), Line::FromRay(ray).dist(p), tol);
    ++checked;
  }
  // Guards against a test that passes because the skips above left almost nothing to check.
  EXPECT_GT(checked, 1000);
}

TEST(GeometryProperties, CircleCrossingsLieOnBoth) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-30, 30), ang(-180, 180), rad(0.5f, 20);
  for (int i = 0; i < 2000; ++i) {
    const Ray ray(V(pos(rng), pos(rng)), ang(rng));
    const V centre(pos(rng), pos(rng));
    const float radius = rad(rng);
    V o1, o2;
    const int n = ray.CircleIntersect(radius, centre, o1, o2);
    // Only the first n outputs are meaningful, so the loop never looks at a point when n is 0.
    for (int k = 0; k < n; ++k) {
      const V o = k == 0 ? o1 : o2;
      EXPECT_NEAR((o - centre).mod(), radius, 1e-3f);
      EXPECT_TRUE(ray.OnRay(o));
      EXPECT_GT(ray.GetClosestPointParam(o), -1e-3f);
    }
    if (n == 2) {
      // With two hits the first must be the nearer one; the margin covers tangents, where both
      // distances are almost equal.
      EXPECT_LE((o1 - ray.Origin()).mod(), (o2 - ray.Origin()).mod() + 1e-4f);
    }
    // Line::CircleIntersect treats |a| ≤ 0.001 as exactly horizontal, and solves for
    // y with x = −(b·y + c)/a, ill-conditioned for small a: skip nearly horizontal lines.
    if (std::fabs(ray.dy()) < 0.05f) continue;
    const Line line = Line::FromRay(ray);
    const int m = line.CircleIntersect(radius, centre, o1, o2);
    // The line contains the whole ray, so a ray hit implies a line hit. The reverse doesn't hold,
    // as the line may meet the circle behind the ray's origin. At least 1 is asked for, not 2,
    // because of tangents.
    if (n > 0) {
      EXPECT_GE(m, 1);
    }
    for (int k = 0; k < m; ++k) {
      const V o = k == 0 ? o1 : o2;
      EXPECT_NEAR((o - centre).mod(), radius, 2e-3f);
      EXPECT_LT(line.dist(o), 2e-3f);
    }
  }
}

TEST(GeometryProperties, RectRayFromInsideLeavesOnTheBorder) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> ang(-180, 180), ux(0, 1);
  const Rect pitch(-52.5f, 52.5f, -34, 34);
  for (int i = 0; i < 2000; ++i) {
    // Origins stay at least 0.5 inside the border, so a ray in any direction must leave through it
    // and the crossing is clearly ahead.
    const V o(-52 + 104 * ux(rng), -33.5f + 67 * ux(rng));
    const float dir = ang(rng);
    // A line with |b| < 0.001 as vertical: skip rays within 0.1 degrees
    // of it, whose crossing with a horizontal edge is then off the ray by up to 0.034 m.
    if (std::fabs(std::fabs(dir) - 90) < 0.1f) continue;
    const Ray ray(o, dir);
    V out;
    // ASSERT stops the test here because the checks below are about out, which means nothing
    // without a crossing.
    ASSERT_TRUE(pitch.RayIntersection(ray, out)) << o.x << "," << o.y << " " << ray.Dir();
    const float edge = std::min({std::fabs(out.x - pitch.left), std::fabs(out.x - pitch.right),
                                 std::fabs(out.y - pitch.top), std::fabs(out.y - pitch.bottom)});
    EXPECT_LT(edge, 1e-3f);
    EXPECT_TRUE(ray.OnRay(out));
    EXPECT_GT(ray.GetClosestPointParam(out), 0);
  }
}

// --- Rect, SlantingRect, The3rdCurve -------------------------------------------------

TEST(Rect, ConstructionPointsEdges) {
  Rect z;
  EXPECT_EQ(z.left, 0);
  EXPECT_EQ(z.bottom, 0);
  // This constructor takes centre and size. The negative width -4 is sorted out as well: x runs
  // from 1 - 2 to 1 + 2 and y from 2 - 3 to 2 + 3.
  Rect r(V(1, 2), V(-4, 6));
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.top, -1);
  EXPECT_EQ(r.bottom, 5);
  // Corners run top-left, top-right, bottom-right, bottom-left, and then comes the centre. Larger
  // indexes start over, and a negative one gives (0, 0).
  const V expect[] = {V(-1, -1), V(3, -1), V(3, 5), V(-1, 5), V(1, 2)};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r.GetPoint(i), expect[i % 5]) << i;
  EXPECT_EQ(r.GetPoint(-1), V(0, 0));
  EXPECT_EQ(r.Center(), V(1, 2));
  EXPECT_TRUE(r.LeftEdge().PointOnLine(V(-1, 17)));
  EXPECT_TRUE(r.RightEdge().PointOnLine(V(3, -9)));
  EXPECT_TRUE(r.TopEdge().PointOnLine(V(40, -1)));
  EXPECT_TRUE(r.BottomEdge().PointOnLine(V(0, 5)));
  // Nearest edges of (0, 0): top (1 away) before left (1 away): the tie goes horizontal.
  EXPECT_TRUE(r.nearestHEdgeLine(V(0, 0)).PointOnLine(V(0, -1)));
  EXPECT_TRUE(r.nearestHEdgeLine(V(0, 4)).PointOnLine(V(0, 5)));
  EXPECT_TRUE(r.nearestVEdgeLine(V(0, 0)).PointOnLine(V(-1, 0)));
  EXPECT_TRUE(r.nearestVEdgeLine(V(2.5f, 0)).PointOnLine(V(3, 0)));
  EXPECT_TRUE(r.nearestEdgeLine(V(0, 0)).PointOnLine(V(0, -1)));
  // (2.8, 2) is 0.2 from the right edge and 3 from both horizontal ones, so the vertical edge
  // wins.
  EXPECT_TRUE(r.nearestEdgeLine(V(2.8f, 2)).PointOnLine(V(3, 0)));
  EXPECT_TRUE(r.nearestEdgeLine(V(1, 4.9f)).PointOnLine(V(0, 5)));
  // Degenerate rectangle: edges are still the vertical and horizontal lines.
  Rect pt(2, 2, 3, 3);
  EXPECT_TRUE(pt.LeftEdge().PointOnLine(V(2, 50)));
  EXPECT_TRUE(pt.TopEdge().PointOnLine(V(50, 3)));
}

TEST(Rect, RayIntersection) {
  const Rect r(-10, 10, -5, 5);
  V out;
  EXPECT_TRUE(r.RayIntersection(Ray(V(0, 0), 0.0f), out));
  EXPECT_VEC_NEAR(out, 10, 0, kEps);
  EXPECT_TRUE(r.RayIntersection(Ray(V(0, 0), 90.0f), out));
  EXPECT_VEC_NEAR(out, 0, 5, kEps);
  EXPECT_TRUE(r.RayIntersection(Ray(V(-20, 1), 0.0f), out));  // from outside: the nearer, left
  EXPECT_VEC_NEAR(out, -10, 1, kEps);
  // At 45 degrees the ray reaches y = 5 at (5, 5). It meets x = 10 only at (10, 10), which is
  // outside the rectangle and must not be chosen.
  EXPECT_TRUE(r.RayIntersection(Ray(V(0, 0), 45.0f), out));
  EXPECT_VEC_NEAR(out, 5, 5, 1e-3f);
  out = V(9, 9);
  EXPECT_FALSE(r.RayIntersection(Ray(V(-20, 1), 180.0f), out));
  EXPECT_EQ(out, V(0, 0));
  // The ray passes at y = 10, so it meets the lines of the left and right sides, but beyond the
  // ends of those sides.
  EXPECT_FALSE(r.RayIntersection(Ray(V(-20, 10), 0.0f), out));
}

TEST(SlantingRect, WithinSideDistances) {
  SlantingRect z;
  EXPECT_EQ(z.width, 0);
  for (float dir : {0.0f, 30.0f, 90.0f, -135.0f, 180.0f}) {
    // The reference point is the middle of the back edge; the rectangle extends 10 along dir and 2
    // to either side.
    SlantingRect s(V(1, 2), dir, 4, 10);
    // Turns rectangle coordinates into world coordinates, so the same expectations hold for each
    // direction. Positive side values point towards dir + 90.
    auto at = [&](float along, float side) {
      return V(1, 2) + Polar2Vector(along, dir) + Polar2Vector(side, dir + 90);
    };
    EXPECT_TRUE(s.IsWithin(at(5, 0))) << dir;
    EXPECT_TRUE(s.IsWithin(at(9.5f, 1.9f))) << dir;
    EXPECT_TRUE(s.IsWithin(at(0.5f, -1.9f))) << dir;
    EXPECT_FALSE(s.IsWithin(at(5, 2.5f))) << dir;
    // IsSide means level with the rectangle's length but beyond its width. Points before the back
    // edge or past the front edge are neither within nor at the side.
    EXPECT_TRUE(s.IsSide(at(5, 2.5f))) << dir;
    EXPECT_TRUE(s.IsSide(at(5, -7))) << dir;
    EXPECT_FALSE(s.IsWithin(at(-1, 0))) << dir;
    EXPECT_FALSE(s.IsSide(at(-1, 0))) << dir;
    EXPECT_FALSE(s.IsWithin(at(11, 0))) << dir;
    EXPECT_FALSE(s.IsSide(at(11, 0))) << dir;
    const V p = at(3, 0.5f);
    // The left edge is on the (direction − 90) side.
    EXPECT_NEAR(s.Dist2LeftEdge(p), 2.5f, 1e-3f) << dir;
    // The point is 0.5 towards dir + 90, so it is 2 - 0.5 = 1.5 from the right edge and 2 + 0.5 =
    // 2.5 from the left one.
    EXPECT_NEAR(s.Dist2RightEdge(p), 1.5f, 1e-3f) << dir;
    EXPECT_NEAR(s.Dist2BackEdge(p), 3, 1e-3f) << dir;
    EXPECT_NEAR(s.Dist2FrontEdge(p), 7, 1e-3f) << dir;
  }
}

TEST(The3rdCurve, OutputAndInterpolation) {
  The3rdCurve c(1, 0, 0, 0, -2, 3);  // x³ bounded to [-2, 3]
  EXPECT_FLOAT_EQ(c.GetOutput(2, false), 8);
  // The flag turns the bounds on: 8 is cut to the upper bound 3, and at x = -2 the value -8 is
  // raised to -2.
  EXPECT_FLOAT_EQ(c.GetOutput(2, true), 3);
  EXPECT_FLOAT_EQ(c.GetOutput(-2, true), -2);
  EXPECT_FLOAT_EQ(c.GetOutput(1, true), 1);
  c.SetABCD(0, 0, 1, 1);
  c.SetInfSup(0, 1);
  EXPECT_FLOAT_EQ(c.GetOutput(0.5f, false), 1.5f);
  EXPECT_FLOAT_EQ(c.GetOutput(0.5f, true), 1);
  // Through four points; an S-shaped cubic as an example.
  const float xs[4] = {0, 0.2f, 0.8f, 1}, ys[4] = {0, 0.1f, 0.9f, 1};
  // A refused interpolation would keep the coefficients set above, so the loop below is only
  // meaningful after success.
  ASSERT_TRUE(c.Interpolation(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3]));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.GetOutput(xs[i], false), ys[i], 1e-5f);
  // The cubic through (-1, 2), (0, 1), (1, 2), (2, 9) is (2/3)x³ + x² − (2/3)x + 1.
  ASSERT_TRUE(c.Interpolation(-1, 2, 0, 1, 1, 2, 2, 9));
  EXPECT_NEAR(c.a, 2.0f / 3, 1e-6f);
  EXPECT_NEAR(c.b, 1, 1e-6f);
  EXPECT_NEAR(c.c, -2.0f / 3, 1e-6f);
  EXPECT_NEAR(c.d, 1, 1e-6f);
}

// --- RingSector -----------------------------------------------------------------------

TEST(RingSector, ConstructionAndQueries) {
  // A default region is invalid, and its queries must return neutral values instead of results
  // from unset sectors.
  RingSector inv;
  EXPECT_FALSE(inv.valid);
  EXPECT_FALSE(inv.IsWithin(0));
  EXPECT_FALSE(inv.Isthrough(0, 100));
  EXPECT_EQ(inv.GetArea(), 0);
  EXPECT_EQ(inv.GetCenterPos(), V(0, 0));
  EXPECT_EQ(inv.Getmax_x(), 0);
  EXPECT_EQ(inv.Getmin_x(), 0);

  RingSector s(NoiseData(10, 1), NoiseData(190, 30));  // direction normalised to -170
  ASSERT_TRUE(s.valid);
  ASSERT_EQ(s.count, 1);
  EXPECT_NEAR(s.sectors[0].dir, -170, kEps);
  struct Case { float dir; bool within; };
  // The sector runs from 160 through 180 to -140, so it crosses the wrap. The edge itself, -140,
  // is outside for IsWithin although Isthrough below accepts it.
  const Case cases[] = {{-170, true}, {160.5f, true}, {-140.5f, true}, {-140, false}, {0, false}, {180, true}};
  for (const auto& c : cases) EXPECT_EQ(s.IsWithin(c.dir), c.within) << c.dir;
  EXPECT_TRUE(s.IsWithin(180, 10.5f));
  // The band is 9 to 11 and its outer limit is included.
  EXPECT_TRUE(s.IsWithin(180, 11));
  EXPECT_FALSE(s.IsWithin(180, 11.5f));
  EXPECT_TRUE(s.Isthrough(-140, 9));   // edge included, distance ≥ r − dr
  EXPECT_TRUE(s.Isthrough(-170, 50));  // beyond the band: the sight line went through
  EXPECT_FALSE(s.Isthrough(-170, 8.9f));
  EXPECT_FALSE(s.Isthrough(0, 50));
  // A ring piece has area half * ((r + dr)² - (r - dr)²), with half in radians, which reduces to 4
  // * half * r * dr.
  EXPECT_NEAR(s.GetArea(), 4 * (30 * kDeg2Rad) * 10 * 1, 1e-4f);
  EXPECT_VEC_NEAR(s.GetCenterPos(), 10 * CosDeg(-170), 10 * SinDeg(-170), kEps);
}

TEST(RingSector, MinusRadius) {
  RingSector s(NoiseData(10, 4), NoiseData(0, 10));
  // Despite the name, the given range is what remains: the band 6 to 14 limited to 8 to 100 leaves
  // 8 to 14, so r = 11 and dr = 3.
  s.MinusRadius(8, 100);
  EXPECT_NEAR(s.r, 11, kEps);
  EXPECT_NEAR(s.dr, 3, kEps);
  s.MinusRadius(0, 9);
  EXPECT_NEAR(s.r, 8.5f, kEps);
  EXPECT_NEAR(s.dr, 0.5f, kEps);
  // The band is now 8 to 9, entirely below 9.5, so nothing remains and the region becomes invalid.
  s.MinusRadius(9.5f, 100);
  EXPECT_FALSE(s.valid);
  s.MinusRadius(0, 100);  // nothing on an invalid region
  EXPECT_FALSE(s.valid);
}

TEST(RingSector, Intersect) {
  RingSector s(NoiseData(10, 2), NoiseData(0, 30));
  s.Intersect(NoiseData(11, 2), NoiseData(20, 20));
  ASSERT_TRUE(s.valid);
  // The bands 8 to 12 and 9 to 13 share 9 to 12, whose middle is 10.5 and half thickness 1.5.
  EXPECT_NEAR(s.r, 10.5f, kEps);
  EXPECT_NEAR(s.dr, 1.5f, kEps);
  ASSERT_EQ(s.count, 1);
  EXPECT_NEAR(s.sectors[0].dir, 15, kEps);  // [0, 30]
  EXPECT_NEAR(s.sectors[0].half, 15, kEps);
  // Across ±180.
  RingSector w(NoiseData(10, 2), NoiseData(170, 20));
  w.Intersect(NoiseData(10, 1), NoiseData(-175, 10));
  ASSERT_TRUE(w.valid);
  EXPECT_NEAR(w.sectors[0].dir, -177.5f, kEps);  // [175, 190]
  EXPECT_NEAR(w.sectors[0].half, 7.5f, kEps);
  // Band apart: invalid, no sectors.
  RingSector b(NoiseData(10, 2), NoiseData(0, 30));
  // The bands 8 to 12 and 12 to 18 only touch at 12, which isn't enough for a valid region.
  b.Intersect(NoiseData(15, 3), NoiseData(0, 10));
  EXPECT_FALSE(b.valid);
  EXPECT_EQ(b.count, 0);
  // Directions apart: the sector goes, the region is invalid.
  RingSector d(NoiseData(10, 2), NoiseData(0, 30));
  d.Intersect(NoiseData(10, 2), NoiseData(90, 10));
  EXPECT_FALSE(d.valid);
  // Two sectors: one is removed, the other narrowed; the survivor becomes sector 0.
  RingSector two(NoiseData(10, 1), NoiseData(0, 40));
  two.MinusAngle(NoiseData(0, 10));  // {-25, 15}, {25, 15}
  ASSERT_EQ(two.count, 2);
  // The new range is 25 to 35. It misses the sector from -40 to -10 and lies inside the one from
  // 10 to 40.
  two.Intersect(NoiseData(10, 1), NoiseData(30, 5));
  ASSERT_EQ(two.count, 1);
  EXPECT_NEAR(two.sectors[0].dir, 30, kEps);
  EXPECT_NEAR(two.sectors[0].half, 5, kEps);
}

TEST(RingSector, MinusAngleCases) {
  struct Case {
    NoiseData cut;
    int count;
    float dir0, half0, dir1, half1;
  };
  // Sector {0, 30}.
  const Case cases[] = {
      {NoiseData(90, 10), 1, 0, 30, 0, 0},         // apart: unchanged
      {NoiseData(40, 10), 1, 0, 30, 0, 0},         // touching: unchanged
      {NoiseData(5, 40), 0, 0, 0, 0, 0},           // covers it: removed, invalid
      {NoiseData(20, 20), 1, -15, 15, 0, 0},       // overlaps the positive side: [-30, 0]
      {NoiseData(-20, 20), 1, 15, 15, 0, 0},       // overlaps the negative side: [0, 30]
      {NoiseData(10, 5), 2, -12.5f, 17.5f, 22.5f, 7.5f},  // inside: [-30, 5] and [15, 30]
      {NoiseData(-10, 5), 2, 12.5f, 17.5f, -22.5f, 7.5f}, // inside, wider part beyond: swapped
      {NoiseData(360, 10), 2, -20, 10, 20, 10},    // the value is normalised
  };
  for (const auto& c : cases) {
    RingSector s(NoiseData(10, 1), NoiseData(0, 30));
    s.MinusAngle(c.cut);
    EXPECT_EQ(s.valid, c.count > 0) << c.cut.value;
    // Once the region is invalid its sectors carry no meaning, so the comparisons below are
    // skipped.
    if (c.count == 0) continue;
    ASSERT_EQ(s.count, c.count) << c.cut.value;
    EXPECT_NEAR(s.sectors[0].dir, c.dir0, kEps) << c.cut.value;
    EXPECT_NEAR(s.sectors[0].half, c.half0, kEps) << c.cut.value;
    if (c.count == 2) {
      EXPECT_NEAR(s.sectors[1].dir, c.dir1, kEps) << c.cut.value;
      EXPECT_NEAR(s.sectors[1].half, c.half1, kEps) << c.cut.value;
    }
  }
  // Across ±180: sector {180, 20} minus {-170, 5} splits into [160, 185] and [195, 200].
  RingSector w(NoiseData(10, 1), NoiseData(180, 20));
  // The sector spans 160 to 200 and the cut 185 to 195. Results are stored normalised, so the
  // middle of the second part, 197.5, becomes -162.5.
  w.MinusAngle(NoiseData(-170, 5));
  ASSERT_EQ(w.count, 2);
  EXPECT_NEAR(w.sectors[0].dir, 172.5f, kEps);
  EXPECT_NEAR(w.sectors[0].half, 12.5f, kEps);
  EXPECT_NEAR(w.sectors[1].dir, -162.5f, kEps);
  EXPECT_NEAR(w.sectors[1].half, 2.5f, kEps);
  EXPECT_TRUE(w.IsWithin(-177));
  EXPECT_FALSE(w.IsWithin(-170));
  // At most three sectors: a fourth split keeps only the near part.
  RingSector m(NoiseData(10, 1), NoiseData(0, 90));
  m.MinusAngle(NoiseData(0, 10));   // [-90, -10], [10, 90]
  m.MinusAngle(NoiseData(-50, 5));  // sector 0 splits: [-90, -55], [10, 90], [-45, -10]
  ASSERT_EQ(m.count, 3);
  m.MinusAngle(NoiseData(50, 5));   // sector with [10, 90] splits, no room for [55, 90]
  ASSERT_EQ(m.count, 3);
  float total = 0;
  for (int i = 0; i < m.count; ++i) total += 2 * m.sectors[i].half;
  // Three pieces of 35 degrees remain: -90 to -55, -45 to -10 and 10 to 45. The range from 55 to
  // 90 is lost, which is why direction 70 is refused below.
  EXPECT_NEAR(total, 35 + 35 + 35, 1e-3f);
  EXPECT_TRUE(m.IsWithin(30));
  EXPECT_FALSE(m.IsWithin(70));
  EXPECT_GE(m.sectors[0].half, m.sectors[1].half);
}

TEST(RingSector, DiffuseUnitAndMerges) {
  // Decision: the half width grows by the angle subtended, (cycles × speed / r) rad.
  RingSector s(NoiseData(10, 1), NoiseData(40, 5));
  // The subtended angle is 2 * 0.5 / 10 = 0.1 rad, about 5.73 degrees, and dr grows by 2 * 0.5 =
  // 1.
  s.Diffuse(2, 0.5f);
  EXPECT_NEAR(s.sectors[0].half, 5 + 1.0f / 10 * 57.2958f, 1e-4f);
  EXPECT_NEAR(s.dr, 2, kEps);
  // Uncapped, dr would reach 102, far more than the radius 10.
  s.Diffuse(100, 1);  // dr is at most r
  EXPECT_NEAR(s.dr, 10, kEps);
  RingSector at0(NoiseData(0.0005f, 0), NoiseData(40, 5));
  at0.Diffuse(1, 0.1f);
  // Dividing by a radius this close to 0 would give a huge angle, so the growth is a fixed 180
  // degrees: 5 + 180.
  EXPECT_NEAR(at0.sectors[0].half, 185, kEps);
  // Unequal merge on the negative side uses the merged sector's own dir.
  RingSector u(NoiseData(10, 1), NoiseData(0, 40));
  u.MinusAngle(NoiseData(20, 5));  // [-40, 15] {-12.5, 27.5} and [25, 40] {32.5, 7.5}
  ASSERT_EQ(u.count, 2);
  u.Diffuse(1, 1);  // grow 5.73: 33.23 + 13.23 > 45 → merge
  ASSERT_EQ(u.count, 1);
  const float g = 1.0f / 10 * 57.2958f, h0 = 27.5f + g, hj = 7.5f + g, D = 45;
  // The merged direction is the middle of the outer edges. They are -12.5 - 33.23 and 32.5 +
  // 13.23, that is -45.73 and 45.73, so it comes out at 0.
  EXPECT_NEAR(u.sectors[0].dir, -12.5f + (hj - h0 + D) / 2, 1e-3f);
  EXPECT_NEAR(u.sectors[0].half, h0 + D / 2, 1e-3f);
  RingSector neg(NoiseData(10, 1), NoiseData(0, 40));
  neg.MinusAngle(NoiseData(-20, 5));  // {12.5, 27.5} and {-32.5, 7.5}
  neg.Diffuse(1, 1);
  ASSERT_EQ(neg.count, 1);
  // The mirrored case: the formula starts from the narrower sector at -32.5 and again arrives at
  // 0.
  EXPECT_NEAR(neg.sectors[0].dir, -32.5f + (h0 - hj + D) / 2, 1e-3f);
}

TEST(RingSector, ShiftCenterAreaAssign) {
  RingSector s(NoiseData(10, 1), NoiseData(0, 20));
  s.ShiftCenter(V(0, 0));
  EXPECT_NEAR(s.r, 10, kEps);
  EXPECT_NEAR(s.sectors[0].dir, 0, kEps);
  // The region's middle is at (10, 0). Seen from (10, -10) it is straight up at distance 10, so
  // the direction becomes 90 while the angular width and dr stay unchanged.
  s.ShiftCenter(V(10, -10));
  EXPECT_NEAR(s.r, 10, 1e-3f);
  EXPECT_NEAR(s.sectors[0].dir, 90, 1e-3f);
  EXPECT_NEAR(s.sectors[0].half, 20, kEps);
  EXPECT_NEAR(s.dr, 1, kEps);
  RingSector q(NoiseData(10, 1), NoiseData(0, 90));
  EXPECT_NEAR(q.GetArea(), 4 * (90 * kDeg2Rad) * 10, 1e-3f);
  // Assignment: an invalid source copies only the flag.
  RingSector t(NoiseData(5, 1), NoiseData(30, 10));
  t = RingSector();
  EXPECT_FALSE(t.valid);
  EXPECT_EQ(t.r, 5);
  t = s;
  EXPECT_TRUE(t.valid);
  EXPECT_EQ(t.count, 1);
  EXPECT_NEAR(t.sectors[0].dir, 90, 1e-3f);
  RingSector c(s);
  EXPECT_EQ(c.r, s.r);
}

TEST(RingSector, MaxMinX) {
  struct Case { float dir, half, max_x, min_x; };
  const float r = 10, dr = 1;
  // The extremes lie at corners unless the sector contains direction 0 or 180, where the outer arc
  // gives 11 or -11. Where the cosine is positive the outer radius gives the larger x; where it is
  // negative, the smaller x, so the maximum for 135 comes from the inner radius 9.
  const Case cases[] = {
      {0, 30, 11, 9 * CosDeg(30)},
      {90, 10, 11 * CosDeg(80), 11 * CosDeg(100)},
      {180, 10, 9 * CosDeg(170), -11},
      {-45, 10, 11 * CosDeg(35), 9 * CosDeg(55)},
      {135, 10, 9 * CosDeg(125), 11 * CosDeg(145)},
  };
  for (const auto& c : cases) {
    RingSector s(NoiseData(r, dr), NoiseData(c.dir, c.half));
    EXPECT_NEAR(s.Getmax_x(), c.max_x, 1e-3f) << c.dir;
    EXPECT_NEAR(s.Getmin_x(), c.min_x, 1e-3f) << c.dir;
  }
}

// Brute force over a polar grid of the region.
struct Sampled { float min_dist, max_x, min_x; };
Sampled Sample(const RingSector& s, float dir, float dist) {
  // The starting values are beyond reach of the sampled points, so the first sample replaces them.
  // A region without sectors would return them unchanged.
  Sampled out{1e9f, -1e9f, 1e9f};
  const V p = Polar2Vector(dist, dir);
  for (int i = 0; i < s.count; ++i) {
    // A sector in the test below spans at most 120 degrees at a radius of at most 33, so
    // neighbouring directions are at most about 0.05 apart. The tolerances there are matched to
    // this spacing; a coarser grid would need wider ones.
    const int na = 1500, nr = 100;
    for (int a = 0; a <= na; ++a) {
      const float ang = s.sectors[i].dir - s.sectors[i].half + 2 * s.sectors[i].half * a / na;
      for (int k = 0; k <= nr; ++k) {
        const float rr = s.r - s.dr + 2 * s.dr * k / nr;
        const V q = Polar2Vector(rr, ang);
        out.min_dist = std::min(out.min_dist, (q - p).mod());
        out.max_x = std::max(out.max_x, q.x);
        out.min_x = std::min(out.min_x, q.x);
      }
    }
  }
  return out;
}

TEST(RingSectorProperties, DistAndExtentsMatchSampling) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> ang(-180, 180), half(1, 60), rad(2, 30), noise(0.1f, 3),
      cut(2, 20), far(0, 40);
  for (int i = 0; i < 24; ++i) {
    RingSector s(NoiseData(rad(rng), noise(rng)), NoiseData(ang(rng), half(rng)));
    // Odd rounds cut a piece whose middle is at most 30 degrees from the sector's, so split and
    // narrowed regions are covered too.
    if (i % 2) s.MinusAngle(NoiseData(s.sectors[0].dir + ang(rng) / 6, cut(rng)));
    // A cut of up to 20 degrees either side can swallow a narrow sector completely, and then there
    // is nothing to sample.
    if (!s.valid) continue;
    // The extents don't depend on the query point, so the origin serves here and min_dist is
    // ignored.
    const Sampled whole = Sample(s, 0, 0);
    EXPECT_NEAR(s.Getmax_x(), whole.max_x, 0.05f) << i;
    EXPECT_NEAR(s.Getmin_x(), whole.min_x, 0.05f) << i;
    for (int k = 0; k < 4; ++k) {
      // Distances up to 40 put query points in the hole of the ring, in the band and beyond it, in
      // directions on and off the sectors.
      const float d = ang(rng), r = far(rng);
      const Sampled b = Sample(s, d, r);
      EXPECT_NEAR(s.Dist(d, r), b.min_dist, 0.06f) << i << " " << d << " " << r;
    }
  }
}

}  // namespace
