// Plane geometry: the larger operations. The small ones are inline in
// geometry.h.
#include "runtime/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

// --- Line, Ray --------------------------------------------------------------------

int Line::CircleIntersect(float radius, const TVector<float>& centre, TVector<float>& out1,
                          TVector<float>& out2) const {
  // r1 and r2 are y values on the first path and x values on the second. Each output is written
  // only if its root exists, so out1 and out2 keep their old contents when the line misses the
  // circle.
  float r1 = 0.0f, r2 = 0.0f;
  if (std::fabs(a) > kGeomTolerance) {
    // x = k·y + m, substituted into (x − cx)² + (y − cy)² = radius².
    const float k = -b / a, m = -c / a;
    // With the line x = 3 (a = 1, b = 0, c = -3) and radius 5 around the origin, k is 0 and mm is
    // 3, leaving y² - 16 = 0 and the points (3, 4) and (3, -4).
    const float mm = m - centre.x;
    const int n = QuadraticFormula(k * k + 1.0f, 2.0f * (k * mm - centre.y),
                                   mm * mm + centre.y * centre.y - radius * radius, r1, r2);
    if (n >= 1) out1 = TVector<float>(k * r1 + m, r1);
    if (n >= 2) out2 = TVector<float>(k * r2 + m, r2);
    return n;
  }
  if (b == 0.0f) return 0;  // degenerate line
  // Here a is within the tolerance of 0 and is treated as 0, so the line is horizontal and the
  // quadratic is solved for x.
  const float y = -c / b;
  const float dy = y - centre.y;
  const int n = QuadraticFormula(1.0f, -2.0f * centre.x,
                                 centre.x * centre.x + dy * dy - radius * radius, r1, r2);
  if (n >= 1) out1 = TVector<float>(r1, y);
  if (n >= 2) out2 = TVector<float>(r2, y);
  return n;
}

TVector<float> GetClosestPtInBetween(const TVector<float>& p, const TVector<float>& e1,
                                     const TVector<float>& e2) {
  return Line::FromTwoPoints(e1, e2).GetClosestPtInBetween(p, e1, e2);
}

bool Ray::intersection(const Ray& other, TVector<float>& out) const {
  const Line l1 = Line::FromRay(*this);
  const Line l2 = Line::FromRay(other);
  // Parallel lines have no single crossing, so they are turned away before the intersection is
  // computed.
  if (l1.SameSlope(l2)) {
    out = TVector<float>();
    return false;
  }
  out = l1.intersection(l2);
  // When the lines cross behind either origin the result is false, but out still holds that
  // crossing.
  return InRightDir(out) && other.InRightDir(out);
}

// Returns the number of points written: 2 when both crossings lie ahead, nearer one first, and 1
// when only the farther does, as from inside the circle. A result of 0 leaves both outputs
// untouched.
int Ray::CircleIntersect(float radius, const TVector<float>& centre, TVector<float>& out1,
                         TVector<float>& out2) const {
  // |origin + t·d − centre| = radius: A·t² + B·t + C = 0.
  const TVector<float> v = origin_ - centre;
  const float A = dx_ * dx_ + dy_ * dy_;
  // A ray without a direction would divide by zero below.
  if (A == 0.0f) return 0;
  const float B = 2.0f * (v.x * dx_ + v.y * dy_);
  const float C = v.mod2() - radius * radius;
  const float disc = B * B - 4.0f * A * C;
  if (disc < 0.0f) return 0;
  const float root = std::sqrt(disc);
  // A is positive, so t1 <= t2. From the origin along (1, 0) to a circle of radius 2 around (5,
  // 0): A = 1, B = -10, C = 21, root = 4, giving t1 = 3 and t2 = 7.
  const float t1 = (-B - root) / (2.0f * A);
  const float t2 = (-B + root) / (2.0f * A);
  if (t1 > 0.0f) {
    out1 = GetPoint(t1);
    out2 = GetPoint(t2);
    return 2;
  }
  if (t2 > 0.0f) {
    out1 = out2 = GetPoint(t2);
    return 1;
  }
  return 0;
}

// --- Rect, SlantingRect, The3rdCurve -----------------------------------------------

bool Rect::RayIntersection(const Ray& ray, TVector<float>& out) const {
  // The order matters: the span test below takes indexes 0 and 1 as the vertical edges, checked by
  // y, and the rest as horizontal ones, checked by x.
  const Line edges[4] = {LeftEdge(), RightEdge(), TopEdge(), BottomEdge()};
  bool found = false;
  float best = 0.0f;
  TVector<float> best_point;
  for (int i = 0; i < 4; ++i) {
    TVector<float> hit;
    if (!edges[i].RayIntersection(ray, hit)) continue;
    // The edges are unbounded lines, so a hit counts only within the rectangle's side. The test
    // expects top <= bottom, with y growing downwards.
    const bool in_span = i < 2 ? (top <= hit.y && hit.y <= bottom) : (left <= hit.x && hit.x <= right);
    if (!in_span) continue;
    // Squared distances order the hits the same way without a square root. On a tie, as at a
    // corner, the earlier edge stays.
    const float d = (hit - ray.Origin()).mod2();
    if (!found || d < best) {
      found = true;
      best = d;
      best_point = hit;
    }
  }
  out = found ? best_point : TVector<float>();
  return found;
}

// The origin is the middle of the back edge, not a corner or the centre. With origin (0, 0),
// direction 0, width 2 and length 5, p1 is (0, -1), p2 is (0, 1) and f is (5, -1).
void SlantingRect::SetParam(const TVector<float>& origin_, float direction_, float width_,
                            float length_) {
  origin = origin_;
  direction = direction_;
  width = width_;
  length = length_;
  const float h = width_ / 2;
  const TVector<float> u = Polar2Vector(1.0f, direction_);
  const TVector<float> n = Polar2Vector(1.0f, direction_ + 90.0f);
  const TVector<float> p1 = origin_ + Polar2Vector(h, direction_ - 90.0f);
  const TVector<float> p2 = origin_ + Polar2Vector(h, direction_ + 90.0f);
  const TVector<float> f = p1 + u * length_;
  // The second point is one unit away rather than at the far corner, so the two points stay
  // distinct even when width or length is 0.
  left.LineFromTwoPoints(p1, p1 + u);
  right.LineFromTwoPoints(p2, p2 + u);
  back.LineFromTwoPoints(p1, p1 + n);
  front.LineFromTwoPoints(f, f + n);
}

// Sums the four Lagrange basis polynomials, each weighted by its y, into cubic coefficients. Two x
// values closer than the tolerance would make a denominator vanish, so the result is then false
// and the curve keeps its coefficients.
bool The3rdCurve::Interpolation(float x0, float y0, float x1, float y1, float x2, float y2,
                                float x3, float y3) {
  const double xs[4] = {x0, x1, x2, x3};
  const double ys[4] = {y0, y1, y2, y3};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (std::fabs(xs[i] - xs[j]) < kGeomTolerance) return false;
  double ca = 0, cb = 0, cc = 0, cd = 0;
  for (int i = 0; i < 4; ++i) {
    // L_i(x) = (x − p)(x − q)(x − s) / Π(x_i − x_j), with p, q, s the other roots.
    double roots[3];
    double den = 1.0;
    int k = 0;
    for (int j = 0; j < 4; ++j) {
      if (j == i) continue;
      roots[k++] = xs[j];
      den *= xs[i] - xs[j];
    }
    const double w = ys[i] / den;
    const double s1 = roots[0] + roots[1] + roots[2];
    const double s2 = roots[0] * roots[1] + roots[0] * roots[2] + roots[1] * roots[2];
    const double s3 = roots[0] * roots[1] * roots[2];
    // The product expands to x³ - s1·x² + s2·x - s3, hence the alternating signs. For (0,0),
    // (1,1), (2,8), (3,27) the weights are 0, 0.5, -4 and 4.5, so ca = 1 and the other sums cancel
    // to 0.
    ca += w;
    cb -= w * s1;
    cc += w * s2;
    cd -= w * s3;
  }
  SetABCD(static_cast<float>(ca), static_cast<float>(cb), static_cast<float>(cc), static_cast<float>(cd));
  return true;
}

// --- RingSector ------------------------------------------------------------------

namespace {

// The sector spanning [start, end] degrees (start ≤ end in the caller's frame): its
// middle normalised to [-180, 180) and half its width. Widths of 360 or more are
// normalised into [0, 360); a rounding residue below 0 (the width is
// never negative in the frame the callers use) is taken as 0 rather than wrapped to
// almost 360.
RingSector::Sector SectorSpan(float start, float end) {
  float w = end - start;
  if (w < 0.0f) w = 0.0f;
  if (w >= 360.0f) w = NormalizeAngle(w, 0.0f);
  RingSector::Sector s;
  // The span 170 to 190 has its middle at 180, stored as -180, with half width 10.
  s.dir = NormalizeAngle(start + w / 2, -180.0f);
  s.half = w / 2;
  return s;
}

// |angle − target| as a normalised angle.
float AbsDiff(float angle, float target) { return std::fabs(NormalizeAngle(angle - target, -180.0f)); }

}  // namespace

RingSector& RingSector::operator=(const RingSector& o) {
  if (this == &o) return *this;
  // Copying an invalid region transfers only the flag; the other fields keep stale values and must
  // not be read while valid is false.
  valid = o.valid;
  if (valid) {
    r = o.r;
    dr = o.dr;
    count = o.count;
    for (int i = 0; i < count; ++i) sectors[i] = o.sectors[i];
  }
  return *this;
}

void RingSector::Set(const NoiseData& distance, const NoiseData& direction) {
  valid = true;
  r = distance.value;
  dr = distance.noise;
  count = 1;
  sectors[0].dir = NormalizeAngle(direction.value, -180.0f);
  sectors[0].half = direction.noise;
}

// GetCenterPos and ShiftCenter take sector 0 as the representative one, so methods that change
// widths or remove sectors finish with this call.
void RingSector::WiderFirst() {
  if (count >= 2 && sectors[1].half > sectors[0].half) std::swap(sectors[0], sectors[1]);
}

// Tests the angle alone and excludes the sector's edges, whereas Isthrough includes them.
bool RingSector::IsWithin(float direction) const {
  if (!valid) return false;
  for (int i = 0; i < count; ++i)
    if (AbsDiff(sectors[i].dir, direction) < sectors[i].half) return true;
  return false;
}

// True when a path of this length from the origin reaches the inner radius within a sector. Ending
// beyond the outer radius still counts, as the path has then crossed the ring.
bool RingSector::Isthrough(float direction, float distance) const {
  if (!valid || distance < r - dr) return false;
  for (int i = 0; i < count; ++i)
    if (AbsDiff(sectors[i].dir, direction) <= sectors[i].half) return true;
  return false;
}

// Keeps the part of the ring between low and high. With r = 10, dr = 2 and limits 9 and 20, the
// interval 9 to 12 remains, so r = 10.5 and dr = 1.5. Intervals that merely touch leave a valid
// ring with dr = 0.
void RingSector::MinusRadius(float low, float high) {
  if (!valid) return;
  const float lower = std::fmax(r - dr, low);
  const float upper = std::fmin(r + dr, high);
  if (lower > upper) {
    Invalidate();
    return;
  }
  r = (lower + upper) / 2;
  dr = (upper - lower) / 2;
}

void RingSector::Intersect(const NoiseData& distance, const NoiseData& direction) {
  if (!valid) return;
  // Unlike in MinusRadius, radial intervals that only touch already invalidate the region.
  if (std::fabs(distance.value - r) >= dr + distance.noise) {
    Invalidate();
    return;
  }
  const float lower = std::fmax(r - dr, distance.value - distance.noise);
  const float upper = std::fmin(r + dr, distance.value + distance.noise);
  r = (lower + upper) / 2;
  dr = (upper - lower) / 2;
  const float n = direction.noise;
  // Going backwards keeps a removal from disturbing the sectors still to be visited.
  for (int i = count - 1; i >= 0; --i) {
    float s = sectors[i].dir;
    float v = NormalizeAngle(direction.value, -180.0f);
    // Both angles must share one frame before their ends are compared. For 170 ± 20 and -170 ± 10,
    // v becomes 190, the overlap is 180 to 190, and the result is stored as -175 ± 5.
    if (s - v > 180.0f) v += 360.0f;
    else if (v - s > 180.0f) s += 360.0f;
    const float h = sectors[i].half;
    const float lo = std::fmax(s - h, v - n);
    const float hi = std::fmin(s + h, v + n);
    const float half = (hi - lo) / 2;
    if (half < 0.0f) {
      RemoveSector(i);
    } else {
      sectors[i].dir = NormalizeAngle((lo + hi) / 2, -180.0f);
      sectors[i].half = half;
    }
  }
  if (count == 0) Invalidate();
  else WiderFirst();
}

// Cuts the interval direction.value ± n out of each sector: a disjoint sector stays, a covered one
// goes, one containing the interval is split, and one overlapped at an end is trimmed there. The
// radii do not change.
void RingSector::MinusAngle(const NoiseData& direction) {
  if (!valid) return;
  const float n = direction.noise;
  for (int i = count - 1; i >= 0; --i) {
    const float dir = sectors[i].dir;
    const float h = sectors[i].half;
    const float diff = NormalizeAngle(direction.value - dir, -180.0f);  // value seen from dir
    const float d = std::fabs(diff);
    const float v = dir + diff;  // the value in the sector's frame
    if (d >= h + n) continue;
    if (n >= h + d) {
      RemoveSector(i);
      continue;
    }
    if (h >= d + n) {
      // The interval lies inside: split. The part beyond it is appended if there is room.
      if (count < kMaxSectors) sectors[count++] = SectorSpan(v + n, dir + h);
      sectors[i] = SectorSpan(dir - h, v - n);
    } else if (diff > 0.0f) {
      // The interval covers the upper end: removing 40 ± 20 from 0 ± 30 leaves -30 to 20, stored
      // as -5 ± 25.
      sectors[i] = SectorSpan(dir - h, v - n);
    } else {
      sectors[i] = SectorSpan(v + n, dir + h);
    }
  }
  if (count == 0) Invalidate();
  else WiderFirst();
}

void RingSector::Diffuse(float cycles, float speed) {
  if (!valid) return;
  const float move = cycles * speed;
  // Capping dr at r keeps the inner radius from going below 0.
  dr = std::fmin(r, dr + move);
  // The half width grows by the angle that an arc of
  // length cycles × speed subtends at radius r, converted from radians to degrees.
  const float grow = r < 0.001f ? 180.0f : move / r * kRad2Deg;
  for (int i = 0; i < count; ++i) sectors[i].half += grow;
  for (int j = count - 1; j >= 1; --j) {
    const float diff = NormalizeAngle(sectors[j].dir - sectors[0].dir, -180.0f);
    const float D = std::fabs(diff);
    const float h0 = sectors[0].half, hj = sectors[j].half;
    if (!(h0 + hj > D)) break;  // the first sector that does not overlap stops merging
    // Midway between the lower end of one sector and the upper end of the other, measured from the
    // lower one to avoid the wrap at 180. For 0 ± 20 and 30 ± 15 it is 12.5, between -20 and 45.
    const float mid = diff > 0.0f ? sectors[0].dir + (hj - h0 + D) / 2 : sectors[j].dir + (h0 - hj + D) / 2;
    sectors[0].dir = NormalizeAngle(mid, -180.0f);
    sectors[0].half = h0 + D / 2;
    --count;  // sector j is the last one
  }
  WiderFirst();
}

// Re-expresses the centre of sector 0 relative to p; dr and the half widths carry over. A centre
// at distance 10 in direction 0 seen from p = (4, 0) gets r = 6.
void RingSector::ShiftCenter(const TVector<float>& p) {
  if (!valid || count == 0) return;
  const TVector<float> q = Polar2Vector(r, sectors[0].dir) - p;
  r = q.mod();
  sectors[0].dir = NormalizeAngle(q.Angle(), -180.0f);
}

float RingSector::GetArea() const {
  if (!valid) return 0.0f;
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) sum += sectors[i].half * kDeg2Rad;
  // A sector's area is half · ((r + dr)² - (r - dr)²) with half in radians, which reduces to 4 ·
  // half · r · dr.
  return 4.0f * sum * r * dr;
}

TVector<float> RingSector::GetCenterPos() const {
  if (!valid || count == 0) return TVector<float>();
  return Polar2Vector(r, sectors[0].dir);
}

// Distance from a polar point to the nearest sector, 0 inside one. An invalid or empty region
// gives the fixed value 1000.
float RingSector::Dist(float direction, float distance) const {
  if (!valid || count == 0) return 1000.0f;
  float best = std::numeric_limits<float>::max();
  const float inner = r - dr, outer = r + dr;
  for (int i = 0; i < count; ++i) {
    const float off = AbsDiff(direction, sectors[i].dir);
    float cand;
    if (off <= sectors[i].half) {
      if (distance < inner) cand = inner - distance;
      else if (distance > outer) cand = distance - outer;
      else return 0.0f;
    } else {
      const float e = off - sectors[i].half;  // the angle beyond the sector's edge
      // g runs along the nearer edge and s is perpendicular to it. Between the radii the distance
      // is s, otherwise it is measured to the inner or outer corner. With radii 8 and 12, distance
      // 10 and e = 30, g is about 8.66 and the result is 5.
      const float g = distance * CosDeg(e);
      const float s = distance * SinDeg(e);
      if (g < inner) cand = std::sqrt((inner - g) * (inner - g) + s * s);
      else if (g > outer) cand = std::sqrt((g - outer) * (g - outer) + s * s);
      else cand = s;
    }
    best = std::fmin(best, cand);
  }
  return best;
}

float RingSector::Getmax_x() const {
  if (!valid || count == 0) return 0.0f;
  float beta = 180.0f;
  for (int i = 0; i < count; ++i) {
    if (AbsDiff(sectors[i].dir, 0.0f) <= sectors[i].half) return r + dr;
    beta = std::fmin(beta, AbsDiff(sectors[i].dir - sectors[i].half, 0.0f));
    beta = std::fmin(beta, AbsDiff(sectors[i].dir + sectors[i].half, 0.0f));
  }
  // beta is the edge angle closest to the x axis. Past 90 degrees the cosine is negative, so the
  // inner radius gives the larger x: for 180 ± 30 and radii 8 and 12, 8 · cos 150 is about -6.9.
  return (beta <= 90.0f ? r + dr : r - dr) * CosDeg(beta);
}

float RingSector::Getmin_x() const {
  if (!valid || count == 0) return 0.0f;
  float beta = 0.0f;
  for (int i = 0; i < count; ++i) {
    if (AbsDiff(sectors[i].dir, 180.0f) <= sectors[i].half) return -(r + dr);
    beta = std::fmax(beta, AbsDiff(sectors[i].dir - sectors[i].half, 0.0f));
    beta = std::fmax(beta, AbsDiff(sectors[i].dir + sectors[i].half, 0.0f));
  }
  // The mirror case of Getmax_x: beta is the edge farthest from direction 0, and a nonnegative
  // cosine calls for the inner radius to get the smallest x.
  return (beta <= 90.0f ? r - dr : r + dr) * CosDeg(beta);
}
