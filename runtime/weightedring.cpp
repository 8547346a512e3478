// Weighted ring.
#include "runtime/weightedring.h"

#include <cmath>

#include "runtime/smp_func.h"

namespace {
constexpr float kStartTolerance = 0.001f;  // "the section begins at p's start"
constexpr float kMergeTolerance = 0.01f;   // neighbours this close in weight merge
constexpr float kMinWeight = 0.01f;        // Insert ignores lighter sections
}  // namespace

WeightedRing::WeightedRing() {
  for (Unit& u : units_) u.next = -1;
  Reset();
}

void WeightedRing::Reset() {
  units_[0] = Unit{-180.0f, 0.0f, 1};
  units_[1] = Unit{180.0f, 0.0f, -1};
  next_free_ = 2;
}

int WeightedRing::FindIndex(float direction) const {
  int i = 0;
  while (units_[i].next >= 0) {
    if (units_[units_[i].next].start >= direction) return i;
    i = units_[i].next;
  }
  // i is the end marker: its following start is 180. Directions above 180 (360 means
  // none) and NaN also end here.
  return i;
}

int WeightedRing::Take(float start, float weight, int after) {
  const int k = next_free_++;
  units_[k] = Unit{start, weight, units_[after].next};
  units_[after].next = k;
  return k;
}

void WeightedRing::Insert(float direction, float width, float weight) {
  if (!(weight >= kMinWeight)) return;
  const float from = NormalizeAngle(direction - width / 2, -180.0f);
  InsertSection(from, from + width, weight);
}

void WeightedRing::InsertSection(float from, float to, float weight) {
  from = NormalizeAngle(from, -180.0f);
  to = from + NormalizeAngle(to - from, 0.0f);
  if (to <= 180.0f) {
    Insertunit(from, to, weight);
  } else {
    Insertunit(-180.0f, NormalizeAngle(to, -180.0f), weight);
    Insertunit(from, 180.0f, weight);
  }
}

void WeightedRing::Insertunit(float from, float to, float w) {
  if (from < -180.0f) from = -180.0f;
  if (to > 180.0f) to = 180.0f;
  if (!(from < to)) return;  // empty, reversed or NaN

  // 1. The unit containing from.
  const int u = FindIndex(from);
  if (to <= units_[u].start) return;

  // 2. Raise every unit that starts before to and weighs less than w.
  int last = u;  // the last unit the walk reached (a unit split off at to included)
  for (int p = u; p >= 0 && units_[p].start < to; p = units_[p].next) {
    last = p;
    Unit& unit = units_[p];
    if (unit.weight >= w) continue;
    const float end = End(&unit);
    const float old = unit.weight;
    const bool begins_here = p != u || std::fabs(from - unit.start) < kStartTolerance;
    if (begins_here) {
      if (end > to) {
        // Split at to; without a free unit the raise would spill past to: skip it.
        if (FreeUnits() < 1) continue;
        unit.weight = w;
        last = Take(to, old, p);
        break;  // the split-off unit starts at to: the walk ends
      }
      unit.weight = w;
    } else if (end <= to) {
      // The section begins inside p and runs to its end: split at from.
      if (FreeUnits() < 1) continue;
      p = Take(from, w, p);
      last = p;
    } else {
      // The section lies inside p: split twice, or not at all (a half-done double
      // split would raise [from, end) past to).
      if (FreeUnits() < 2) continue;
      const int mid = Take(from, w, p);
      last = Take(to, old, mid);
      break;
    }
  }

  // 3. Merge from u up to and including `last`: a unit whose weight is within 0.01 of
  // its predecessor's is absorbed by it (the predecessor keeps its weight). Removed
  // units do not return to the pool.
  const int stop = units_[last].next;
  int prev = u;
  while (units_[prev].next != stop && units_[prev].next >= 0) {
    const int cur = units_[prev].next;
    if (std::fabs(units_[cur].weight - units_[prev].weight) <= kMergeTolerance) {
      units_[prev].next = units_[cur].next;
    } else {
      prev = cur;
    }
  }
}

float WeightedRing::GetTotalWeight() const {
  float total = 0.0f;
  for (int i = 0; units_[i].next >= 0; i = units_[i].next) {
    total += Getscale(units_[i].start, units_[units_[i].next].start) * units_[i].weight;
  }
  return total;
}
