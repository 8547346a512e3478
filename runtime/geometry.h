// Plane vector: the minimal part that the role-type grids use until the full plane
// geometry arrives (its header replaces this one).
#ifndef RUNTIME_GEOMETRY_H
#define RUNTIME_GEOMETRY_H

#include <cmath>

template <typename T>
struct TVector {
  T x = 0, y = 0;
  TVector() = default;
  TVector(T x_, T y_) : x(x_), y(y_) {}
  TVector operator+(const TVector& o) const { return TVector(x + o.x, y + o.y); }
  TVector operator-(const TVector& o) const { return TVector(x - o.x, y - o.y); }
  TVector operator*(T s) const { return TVector(x * s, y * s); }
  TVector operator/(T s) const { return TVector(x / s, y / s); }
  T mod() const { return std::sqrt(x * x + y * y); }
};

#endif
