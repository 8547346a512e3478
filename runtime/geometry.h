// Plane geometry: vectors, rays, lines, axis-aligned and oriented
// rectangles, a bounded cubic and a polar uncertainty region around the observer.
//
// Conventions: metres in the global frame of the world model; angles in degrees, the
// x axis is 0 and angles grow towards +y; angles are normalised with NormalizeAngle
// (runtime/smp_func.h). Conversions use 57.2958 degrees per radian and 0.0174532
// radians per degree, with single-precision atan2, sin and cos. Tolerances are 0.001.
//
// The small functions are inline: they are called thousands of times a cycle.
//
// Degenerate inputs have defined results instead of a division by zero:
// - A line from two equal points (Line::LineFromTwoPoints(p, p), or LineFromRay of a
//   ray with a zero direction vector) is the line through the point in direction 0,
//   (a, b, c) = (0, -1, p.y), as if the second point were p + (1, 0).
// - A degenerate line with a = b = 0 (only from Line(0, 0, c) or Line()) has dist and
//   dist2 0, angle() 90, HalfPlaneTest(p) = p.y > 0, no foot (intersection (0, 0)),
//   and no circle crossings.
// - Parallel lines and rays: Line::intersection gives (0, 0); Line::RayIntersection,
//   Ray::intersection(line, out) and Ray::intersection(ray, out) give false with
//   out = (0, 0); Ray::intersection(line) gives kRayNoCrossing (a large negative
//   parameter, read by callers as "no crossing ahead").
// - Ray::OnRay uses the perpendicular distance, equal to the angle formula
//   |sin(angle of p - origin - ray angle)| x |p - origin| but
//   free of the drift of the conversion constants (see there).
#ifndef RUNTIME_GEOMETRY_H
#define RUNTIME_GEOMETRY_H

#include <cmath>

#include "runtime/smp_func.h"

constexpr float kRad2Deg = 57.2958f;    // degrees per radian
constexpr float kDeg2Rad = 0.0174532f;  // radians per degree
constexpr float kGeomTolerance = 0.001f;

inline float SinDeg(float degrees) { return std::sin(degrees * kDeg2Rad); }
inline float CosDeg(float degrees) { return std::cos(degrees * kDeg2Rad); }
// atan2 in degrees; (0, 0) gives 0.
inline float ATan2Deg(float y, float x) { return std::atan2(y, x) * kRad2Deg; }

// ---------------------------------------------------------------------------------
// TVector<T>: a plane vector {x, y}. TVector<float> is the position (metres) and
// velocity (metres per cycle) type of the whole program.
template <typename T>
struct TVector {
  T x = T();
  T y = T();

  constexpr TVector() = default;
  constexpr TVector(T x_, T y_) : x(x_), y(y_) {}

  constexpr TVector operator+(const TVector& o) const { return TVector(x + o.x, y + o.y); }
  constexpr TVector operator-(const TVector& o) const { return TVector(x - o.x, y - o.y); }
  constexpr TVector operator-() const { return TVector(-x, -y); }
  constexpr TVector operator*(T s) const { return TVector(x * s, y * s); }
  // Division by a zero scalar follows IEEE arithmetic (infinities); callers guard it.
  constexpr TVector operator/(T s) const { return TVector(x / s, y / s); }
  TVector& operator+=(const TVector& o) { x += o.x; y += o.y; return *this; }
  TVector& operator-=(const TVector& o) { x -= o.x; y -= o.y; return *this; }
  TVector& operator*=(T s) { x *= s; y *= s; return *this; }
  TVector& operator/=(T s) { x /= s; y /= s; return *this; }
  constexpr bool operator==(const TVector& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const TVector& o) const { return !(*this == o); }

  T mod() const { return std::sqrt(x * x + y * y); }  // the length
  constexpr T mod2() const { return x * x + y * y; }  // the squared length
  // Direction in degrees in [-180, 180] (atan2 × 57.2958); the zero vector gives 0.
  T Angle() const { return std::atan2(y, x) * static_cast<T>(kRad2Deg); }
  // This vector turned by the given degrees (counter-clockwise, towards +y).
  TVector Rotate(T degrees) const {
    const T c = std::cos(degrees * static_cast<T>(kDeg2Rad));
    const T s = std::sin(degrees * static_cast<T>(kDeg2Rad));
    return TVector(x * c - y * s, x * s + y * c);
  }
  // The unit vector of the same direction; the zero vector stays zero.
  TVector Normalize() const {
    const T m = mod();
    return m > T() ? TVector(x / m, y / m) : TVector();
  }
};

template <typename T>
constexpr TVector<T> operator*(T s, const TVector<T>& v) { return v * s; }

// The vector of the given length in the given direction (degrees): mod·(cos, sin).
inline TVector<float> Polar2Vector(float mod, float degrees) {
  return TVector<float>(mod * CosDeg(degrees), mod * SinDeg(degrees));
}

// A measured value and its half-range: the interval value ± noise.
struct NoiseData {
  float value = 0.0f;
  float noise = 0.0f;
  constexpr NoiseData() = default;
  constexpr NoiseData(float value_, float noise_) : value(value_), noise(noise_) {}
};

class Ray;

// Parameter returned by Ray::intersection(line) when the ray runs parallel to the line.
constexpr float kRayNoCrossing = -1.0e6f;

// ---------------------------------------------------------------------------------
// Line: a·x + b·y + c = 0.
class Line {
 public:
  float a = 0.0f, b = 0.0f, c = 0.0f;

  constexpr Line() = default;
  constexpr Line(float a_, float b_, float c_) : a(a_), b(b_), c(c_) {}

  // a = p2.y − p1.y, b = p1.x − p2.x, divided by the larger of |a|, |b| when it exceeds
  // 0.001; c = −(a·p2.x + b·p2.y). Equal points: the line through them in direction 0.
  Line& LineFromTwoPoints(const TVector<float>& p1, const TVector<float>& p2);
  // The line through the ray's origin and origin + direction vector.
  Line& LineFromRay(const Ray& ray);
  static Line FromTwoPoints(const TVector<float>& p1, const TVector<float>& p2) {
    return Line().LineFromTwoPoints(p1, p2);
  }
  static Line FromRay(const Ray& ray);

  bool PointOnLine(float x, float y) const { return std::fabs(a * x + b * y + c) < kGeomTolerance; }
  bool PointOnLine(const TVector<float>& p) const { return PointOnLine(p.x, p.y); }

  // |a·x + b·y + c| / √(a² + b²), the root in double precision.
  float dist(const TVector<float>& p) const {
    const double den = static_cast<double>(a) * a + static_cast<double>(b) * b;
    if (den == 0.0) return 0.0f;
    return static_cast<float>(std::fabs(static_cast<double>(a * p.x + b * p.y + c)) / std::sqrt(den));
  }
  // (a·x + b·y + c)² / (a² + b²).
  float dist2(const TVector<float>& p) const {
    const double den = static_cast<double>(a) * a + static_cast<double>(b) * b;
    if (den == 0.0) return 0.0f;
    const double v = a * p.x + b * p.y + c;
    return static_cast<float>(v * v / den);
  }
  // atan(−a / b) in degrees, in (−90, 90]; a vertical line (b = 0) gives 90.
  float angle() const { return b == 0.0f ? 90.0f : std::atan(-a / b) * kRad2Deg; }
  float get_y(float x) const { return b == 0.0f ? 0.0f : (-a * x - c) / b; }
  float get_x(float y) const { return a == 0.0f ? 0.0f : (-b * y - c) / a; }

  bool IsVertical() const { return std::fabs(b) < kGeomTolerance; }
  // Vertical line: p.x < −c/a; otherwise p.y > get_y(p.x).
  bool HalfPlaneTest(const TVector<float>& p) const {
    if (IsVertical() && a != 0.0f) return p.x < -c / a;
    return p.y > get_y(p.x);
  }
  // Both vertical, or |a/b − other.a/other.b| < 0.001.
  bool SameSlope(const Line& o) const {
    const bool v1 = IsVertical(), v2 = o.IsVertical();
    if (v1 && v2) return true;
    if (b == 0.0f || o.b == 0.0f) return false;
    return std::fabs(a / b - o.a / o.b) < kGeomTolerance;
  }
  // The crossing point; (0, 0) for lines of the same slope (or a degenerate line).
  TVector<float> intersection(const Line& o) const {
    if (SameSlope(o)) return TVector<float>();
    if (IsVertical()) {
      if (a == 0.0f) return TVector<float>();
      const float x = -c / a;
      return TVector<float>(x, o.get_y(x));
    }
    if (o.IsVertical()) {
      if (o.a == 0.0f) return TVector<float>();
      const float x = -o.c / o.a;
      return TVector<float>(x, get_y(x));
    }
    const float x = (c * o.b - o.c * b) / (b * o.a - o.b * a);
    return TVector<float>(x, get_y(x));
  }
  // The foot of p: the crossing with the perpendicular through p, (b, −a, a·p.y − b·p.x).
  TVector<float> Foot(const TVector<float>& p) const {
    return intersection(Line(b, -a, a * p.y - b * p.x));
  }
  // The foot of p1 is nearer to q than the foot of p2.
  bool IsPtCloserToPtOnLine(const TVector<float>& p1, const TVector<float>& p2,
                            const TVector<float>& q) const {
    return (Foot(p1) - q).mod2() < (Foot(p2) - q).mod2();
  }
  // The foot of p lies on the segment e1-e2 (within the span of both ends).
  bool InBetween(const TVector<float>& p, const TVector<float>& e1, const TVector<float>& e2) const {
    const TVector<float> f = Foot(p);
    const float span = (e1 - e2).mod2();
    return span >= (f - e1).mod2() && span >= (f - e2).mod2();
  }
  // The foot of p when InBetween, else the nearer of e1 and e2 to p (e2 on a tie).
  TVector<float> GetClosestPtInBetween(const TVector<float>& p, const TVector<float>& e1,
                                       const TVector<float>& e2) const {
    if (InBetween(p, e1, e2)) return Foot(p);
    return (e1 - p).mod2() < (e2 - p).mod2() ? e1 : e2;
  }
  // False (out = (0, 0)) when the ray's line has this line's slope; otherwise out = the
  // crossing point and the result is ray.InRightDir(out).
  bool RayIntersection(const Ray& ray, TVector<float>& out) const;
  // Crossings with the circle: the count of QuadraticFormula (0, 1 or 2); only the first
  // count outputs are written.
  int CircleIntersect(float radius, const TVector<float>& centre, TVector<float>& out1,
                      TVector<float>& out2) const;
};

// The line through e1 and e2, then Line::GetClosestPtInBetween (e1 when e1 == e2).
TVector<float> GetClosestPtInBetween(const TVector<float>& p, const TVector<float>& e1,
                                     const TVector<float>& e2);

// ---------------------------------------------------------------------------------
// Ray: an origin, a direction vector (dx, dy) and the direction's angle in degrees.
class Ray {
 public:
  Ray() = default;
  // The unit direction of the angle (degrees).
  Ray(const TVector<float>& origin, float angle) { SetValues(origin, angle); }
  // The direction as given (not normalised); its angle from atan2 (0 for a zero vector).
  Ray(const TVector<float>& origin, const TVector<float>& direction) {
    origin_ = origin;
    SetDirVector(direction);
  }

  void SetValues(const TVector<float>& origin, float angle) {
    origin_ = origin;
    SetDir(angle);
  }
  void SetOrigin(const TVector<float>& origin) { origin_ = origin; }
  void SetDir(float angle) {
    angle_ = angle;
    dx_ = CosDeg(angle);
    dy_ = SinDeg(angle);
  }
  void SetDirVector(const TVector<float>& d) {
    dx_ = d.x;
    dy_ = d.y;
    angle_ = d.Angle();
  }

  const TVector<float>& Origin() const { return origin_; }
  float Dir() const { return angle_; }  // degrees
  float dx() const { return dx_; }
  float dy() const { return dy_; }
  TVector<float> DirVector() const { return TVector<float>(dx_, dy_); }
  // origin + t·(dx, dy).
  TVector<float> GetPoint(float t) const { return TVector<float>(origin_.x + t * dx_, origin_.y + t * dy_); }

  // p lies on the ray's line (behind the origin too): the rule
  // |sin(angle of p − origin − ray angle)| × |p − origin| < 0.001, computed as the
  // equivalent perpendicular distance |v × d| / |d|. The angle form drifts: 57.2958 ×
  // 0.0174532 = 0.999995, so near ±180 degrees it refuses points on the line beyond
  // about 68 m. A zero direction vector falls back to the angle form.
  bool OnRay(const TVector<float>& p) const {
    const TVector<float> v = p - origin_;
    const float d2 = dx_ * dx_ + dy_ * dy_;
    if (d2 > 0.0f) return std::fabs(v.x * dy_ - v.y * dx_) < kGeomTolerance * std::sqrt(d2);
    return std::fabs(SinDeg(v.Angle() - angle_)) * v.mod() < kGeomTolerance;
  }
  float Allowed_AngleDiff() const { return 20.0f; }
  float Allowed_AngleDiff(const TVector<float>&) const { return 20.0f; }
  bool InRightDir(const TVector<float>& p) const { return InRightDir((p - origin_).Angle()); }
  bool InRightDir(float direction) const {
    return std::fabs(NormalizeAngle(direction - angle_, -180.0f)) < Allowed_AngleDiff();
  }
  bool InOppositeDir(const TVector<float>& p) const { return InOppositeDir((p - origin_).Angle()); }
  bool InOppositeDir(float direction) const {
    return std::fabs(NormalizeAngle(direction - angle_ + 180.0f, -180.0f)) < Allowed_AngleDiff();
  }
  // The unsigned angle between the ray and p, in [0, 180].
  float StrechAngle(const TVector<float>& p) const {
    return std::fabs(NormalizeAngle((p - origin_).Angle() - angle_, -180.0f));
  }
  float DistanceFromOrigin(const TVector<float>& p) const { return (p - origin_).mod(); }
  // The signed distance along the ray of p's projection.
  float GetClosestPointParam(const TVector<float>& p) const {
    return DistanceFromOrigin(p) * CosDeg(StrechAngle(p));
  }

  // The parameter t along the direction vector where the ray's line meets the line:
  // (−c − a·ox − b·oy) / (a·dx + b·dy); kRayNoCrossing when they are parallel within
  // 0.001 rad (|a·dx + b·dy| ≤ 0.001 × |(a, b)| × |(dx, dy)|, about the tolerance of
  // Line::SameSlope), or when the line or the direction vector is zero.
  float intersection(const Line& line) const {
    const float den = line.a * dx_ + line.b * dy_;
    const float norms = (line.a * line.a + line.b * line.b) * (dx_ * dx_ + dy_ * dy_);
    if (!(std::fabs(den) > kGeomTolerance * std::sqrt(norms))) return kRayNoCrossing;
    return (-line.c - line.a * origin_.x - line.b * origin_.y) / den;
  }
  bool intersection(const Line& line, TVector<float>& out) const { return line.RayIntersection(*this, out); }
  // The crossing of the two rays' lines: false (out = (0, 0)) for the same slope;
  // otherwise out = the crossing, true when it lies in the right direction of both.
  bool intersection(const Ray& other, TVector<float>& out) const;

  // Crossings with the circle of the radius around the centre ahead of the origin
  // (t > 0): 2 (out1 nearer, out2 farther), 1 (out1 = out2) or 0.
  int CircleIntersect(float radius, const TVector<float>& centre, TVector<float>& out1,
                      TVector<float>& out2) const;
  // The foot of p on the ray's line when OnRay accepts it, otherwise the origin.
  TVector<float> GetClosestPoint(const TVector<float>& p) const {
    const float d2 = dx_ * dx_ + dy_ * dy_;
    if (d2 == 0.0f) return origin_;
    const TVector<float> v = p - origin_;
    const TVector<float> foot = GetPoint((v.x * dx_ + v.y * dy_) / d2);
    return OnRay(foot) ? foot : origin_;
  }
  // Scales the direction vector to unit length unless it is zero.
  void Normalize() {
    const float m = std::sqrt(dx_ * dx_ + dy_ * dy_);
    if (m > 0.0f) {
      dx_ /= m;
      dy_ /= m;
    }
  }

 private:
  TVector<float> origin_;
  float dx_ = 1.0f, dy_ = 0.0f;
  float angle_ = 0.0f;
};

inline Line& Line::LineFromTwoPoints(const TVector<float>& p1, const TVector<float>& p2) {
  a = p2.y - p1.y;
  b = p1.x - p2.x;
  if (a == 0.0f && b == 0.0f) b = -1.0f;  // equal points: direction 0
  const float m = std::fmax(std::fabs(a), std::fabs(b));
  if (m > kGeomTolerance) {
    a /= m;
    b /= m;
  }
  c = -(a * p2.x + b * p2.y);
  return *this;
}

inline Line& Line::LineFromRay(const Ray& ray) {
  return LineFromTwoPoints(ray.Origin(), ray.Origin() + ray.DirVector());
}

inline Line Line::FromRay(const Ray& ray) { return Line().LineFromRay(ray); }

inline bool Line::RayIntersection(const Ray& ray, TVector<float>& out) const {
  const Line rl = FromRay(ray);
  if (SameSlope(rl)) {
    out = TVector<float>();
    return false;
  }
  out = intersection(rl);
  return ray.InRightDir(out);
}

// ---------------------------------------------------------------------------------
// Rect: axis-aligned, left ≤ right, top ≤ bottom (top is the smaller y).
struct Rect {
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;

  constexpr Rect() = default;
  Rect(float x1, float x2, float y1, float y2)
      : left(std::fmin(x1, x2)), right(std::fmax(x1, x2)), top(std::fmin(y1, y2)), bottom(std::fmax(y1, y2)) {}
  Rect(const TVector<float>& centre, const TVector<float>& size)
      : left(centre.x - std::fabs(size.x) / 2), right(centre.x + std::fabs(size.x) / 2),
        top(centre.y - std::fabs(size.y) / 2), bottom(centre.y + std::fabs(size.y) / 2) {}

  bool IsWithin(const TVector<float>& p) const {
    return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
  }
  TVector<float> Center() const { return TVector<float>((left + right) / 2, (top + bottom) / 2); }
  // By i modulo 5: (left, top), (right, top), (right, bottom), (left, bottom), centre;
  // a negative i gives (0, 0).
  TVector<float> GetPoint(int i) const {
    if (i < 0) return TVector<float>();
    switch (i % 5) {
      case 0: return TVector<float>(left, top);
      case 1: return TVector<float>(right, top);
      case 2: return TVector<float>(right, bottom);
      case 3: return TVector<float>(left, bottom);
      default: return Center();
    }
  }
  // The edge lines, built directly as (1, 0, −x) and (0, 1, −y): the lines through the
  // corners of each side, also for a rectangle of zero width or height.
  Line LeftEdge() const { return Line(1.0f, 0.0f, -left); }
  Line RightEdge() const { return Line(1.0f, 0.0f, -right); }
  Line TopEdge() const { return Line(0.0f, 1.0f, -top); }
  Line BottomEdge() const { return Line(0.0f, 1.0f, -bottom); }
  Line nearestHEdgeLine(const TVector<float>& p) const {
    return std::fabs(bottom - p.y) > std::fabs(p.y - top) ? TopEdge() : BottomEdge();
  }
  Line nearestVEdgeLine(const TVector<float>& p) const {
    return std::fabs(right - p.x) > std::fabs(p.x - left) ? LeftEdge() : RightEdge();
  }
  Line nearestEdgeLine(const TVector<float>& p) const {
    const float h = std::fmin(std::fabs(p.y - top), std::fabs(bottom - p.y));
    const float v = std::fmin(std::fabs(p.x - left), std::fabs(right - p.x));
    return h > v ? nearestVEdgeLine(p) : nearestHEdgeLine(p);
  }
  // The edge hit nearest to the ray's origin (edges left, right, top, bottom; an earlier
  // edge wins a tie): out = that point, true; without a hit out = (0, 0), false.
  bool RayIntersection(const Ray& ray, TVector<float>& out) const;
};

// ---------------------------------------------------------------------------------
// SlantingRect: an oriented rectangle from the midpoint of its back side.
struct SlantingRect {
  TVector<float> origin;
  float width = 0.0f, length = 0.0f, direction = 0.0f;
  Line front, back, left, right;

  SlantingRect() = default;
  SlantingRect(const TVector<float>& origin_, float direction_, float width_, float length_) {
    SetParam(origin_, direction_, width_, length_);
  }
  // Back corners P1 = origin + (width/2)·u(direction − 90), P2 = ... u(direction + 90);
  // left edge through P1 and right edge through P2 along the direction; back edge
  // through P1 and front edge through P1 + length·u(direction) along direction + 90.
  void SetParam(const TVector<float>& origin_, float direction_, float width_, float length_);

  bool IsWithin(const TVector<float>& p) const {
    return left.HalfPlaneTest(p) != right.HalfPlaneTest(p) && front.HalfPlaneTest(p) != back.HalfPlaneTest(p);
  }
  // Not within, but between the front and back edges.
  bool IsSide(const TVector<float>& p) const {
    return !IsWithin(p) && front.HalfPlaneTest(p) != back.HalfPlaneTest(p);
  }
  float Dist2LeftEdge(const TVector<float>& p) const { return left.dist(p); }
  float Dist2RightEdge(const TVector<float>& p) const { return right.dist(p); }
  float Dist2FrontEdge(const TVector<float>& p) const { return front.dist(p); }
  float Dist2BackEdge(const TVector<float>& p) const { return back.dist(p); }
};

// ---------------------------------------------------------------------------------
// The3rdCurve: a·x³ + b·x² + c·x + d with output bounds [inf, sup].
struct The3rdCurve {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f, inf = 0.0f, sup = 0.0f;

  The3rdCurve() = default;
  The3rdCurve(float a_, float b_, float c_, float d_, float inf_, float sup_)
      : a(a_), b(b_), c(c_), d(d_), inf(inf_), sup(sup_) {}
  void SetABCD(float a_, float b_, float c_, float d_) { a = a_; b = b_; c = c_; d = d_; }
  void SetInfSup(float inf_, float sup_) { inf = inf_; sup = sup_; }
  // The cubic; when bounded, min with sup, then max with inf.
  float GetOutput(float x, bool bounded) const {
    const float v = ((a * x + b) * x + c) * x + d;
    return bounded ? std::fmax(std::fmin(v, sup), inf) : v;
  }
  // The cubic through the four points (Lagrange form, expanded); false with the
  // coefficients unchanged when two x values differ by less than 0.001.
  bool Interpolation(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
};

// ---------------------------------------------------------------------------------
// RingSector: a region in polar coordinates around the observer: the distance band
// r ± dr intersected with the union of up to three angular sectors {dir, half}
// (degrees). A valid region always has at least one sector. After every operation
// that leaves two or more sectors, sector 0 is the wider of sectors 0 and 1.
// Operations on an invalid region do nothing (queries answer false / 0 / 1000).
struct RingSector {
  static constexpr int kMaxSectors = 3;
  struct Sector {
    float dir = 0.0f;   // degrees, in [-180, 180)
    float half = 0.0f;  // half width, degrees
  };

  bool valid = false;
  float r = 0.0f, dr = 0.0f;
  Sector sectors[kMaxSectors];
  int count = 0;

  RingSector() = default;
  // A valid region: distance.value ± distance.noise, one sector direction ± noise.
  RingSector(const NoiseData& distance, const NoiseData& direction) { Set(distance, direction); }
  RingSector(const RingSector&) = default;
  // Copies the valid flag and, for a valid region, r, dr, count and the sectors in use.
  RingSector& operator=(const RingSector& o);

  void Set(const NoiseData& distance, const NoiseData& direction);
  void Invalidate() { valid = false; count = 0; }

  bool IsWithin(float direction) const;
  bool IsWithin(float direction, float distance) const {
    return IsWithin(direction) && std::fabs(distance - r) <= dr;
  }
  // The line of sight to that distance enters the region.
  bool Isthrough(float direction, float distance) const;

  void MinusRadius(float low, float high);
  void Intersect(const NoiseData& distance, const NoiseData& direction);
  void MinusAngle(const NoiseData& direction);
  // Growth of the uncertainty after `cycles` cycles at `speed` (metres per cycle):
  // dr = min(r, dr + cycles·speed); each half width grows by the angle that the
  // distance cycles·speed subtends at radius r, (cycles·speed / r) × 57.2958 degrees
  // (180 when r < 0.001); then overlapping sectors merge into sector 0.
  void Diffuse(float cycles, float speed);
  // Re-expresses the region from the observer's new position p (relative to the old).
  void ShiftCenter(const TVector<float>& p);

  float GetArea() const;
  TVector<float> GetCenterPos() const;
  // Distance from the point at that polar position to the region; 1000 if invalid.
  float Dist(float direction, float distance) const;
  float Getmax_x() const;
  float Getmin_x() const;

 private:
  void RemoveSector(int i) {
    sectors[i] = sectors[count - 1];
    --count;
  }
  void WiderFirst();
};

#endif
