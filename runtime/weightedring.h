// Weighted ring: a piecewise-constant weight over all directions from
// -180 to 180 degrees, built by inserting weighted angular sections; where sections
// overlap, the larger weight holds.
//
// The ring is a list of units from a fixed pool of 50, ordered by start; each unit
// covers [start, next unit's start), and the last unit, the end marker, starts at 180
// and has no next. Units are taken from the pool in order and only Reset returns them;
// nothing allocates.
//
// Defined results for odd inputs:
// - Findunit of a direction above 180 (360 is the system's "no direction") or of a NaN
//   gives the end marker: a unit of weight 0 that covers nothing.
// - A split needs free units, and a raise that needs a split is done whole or not at
//   all: when the pool has too few free units (one for a split at `to` or at `from`,
//   two for the double split at both), that unit is left as it was. So an exhausted
//   pool never raises weight beyond `to` or before `from`; it leaves the ring unchanged
//   where a split was needed.
// - Insertunit clamps its section to [-180, 180] and ignores an empty or NaN section.
#ifndef RUNTIME_WEIGHTEDRING_H
#define RUNTIME_WEIGHTEDRING_H

class WeightedRing {
 public:
  static constexpr int kPoolSize = 50;

  struct Unit {
    float start = 0.0f;   // degrees
    float weight = 0.0f;
    int next = -1;        // index of the next unit in the pool, -1 for none
  };

  // Clears every unit's link, then Reset().
  WeightedRing();
  virtual ~WeightedRing() = default;

  // The ring becomes one piece of weight 0: the head {-180, 0} and the end marker
  // {180, 0}; the pool's next free unit is the third.
  void Reset();

  // The unit containing the direction: the first unit whose following start (180 after
  // the last) is at least the direction. Never null (see above for > 180).
  const Unit* Findunit(float direction) const { return &units_[FindIndex(direction)]; }

  // A section centred on the direction; nothing when the weight is below 0.01.
  void Insert(float direction, float width, float weight);
  // from is normalised into [-180, 180), to is taken in [from, from + 360); a section
  // passing 180 is inserted as [-180, to − 360) and [from, 180).
  void InsertSection(float from, float to, float weight);
  // Raises the ring to the weight over [from, to), then merges neighbours whose weights
  // differ by at most 0.01.
  void Insertunit(float from, float to, float weight);

  // Sum over consecutive units of Getscale(start, next start) × weight.
  float GetTotalWeight() const;
  // The weight factor of the piece [from, to): here its share of the circle.
  virtual float Getscale(float from, float to) const { return (to - from) / 360.0f; }

  // Walking the ring: Head(), then Next(u) until it gives null (after the end marker).
  const Unit* Head() const { return &units_[0]; }
  const Unit* Next(const Unit* u) const { return u->next < 0 ? nullptr : &units_[u->next]; }
  // The end of a unit's piece: the next start, or 180 for the end marker.
  float End(const Unit* u) const { return u->next < 0 ? 180.0f : units_[u->next].start; }
  int UnitsInUse() const { return next_free_; }
  int FreeUnits() const { return kPoolSize - next_free_; }

 private:
  int FindIndex(float direction) const;
  int Take(float start, float weight, int after);  // a fresh unit linked after `after`

  Unit units_[kPoolSize];
  int next_free_ = 0;
};

#endif
