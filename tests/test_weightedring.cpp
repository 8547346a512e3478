#include "runtime/weightedring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "runtime/smp_func.h"

namespace {

struct Piece {
  float from, to, weight;
  bool operator==(const Piece& o) const {
    return std::fabs(from - o.from) < 1e-4f && std::fabs(to - o.to) < 1e-4f &&
           std::fabs(weight - o.weight) < 1e-6f;
  }
};

std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << "[" << p.from << ", " << p.to << ") " << p.weight;
}

// The ring's pieces from the head up to the end marker (excluded).
std::vector<Piece> Pieces(const WeightedRing& ring) {
  std::vector<Piece> out;
  for (const WeightedRing::Unit* u = ring.Head(); ring.Next(u); u = ring.Next(u)) {
    out.push_back({u->start, ring.End(u), u->weight});
  }
  return out;
}

// Structural invariants: starts from -180 ascending to the end marker at 180.
void ExpectWellFormed(const WeightedRing& ring) {
  const WeightedRing::Unit* u = ring.Head();
  EXPECT_EQ(u->start, -180.0f);
  int n = 0;
  while (ring.Next(u)) {
    EXPECT_LE(u->start, ring.Next(u)->start);
    u = ring.Next(u);
    ASSERT_LT(++n, WeightedRing::kPoolSize);
  }
  EXPECT_EQ(u->start, 180.0f);
  EXPECT_EQ(u->weight, 0.0f);
  EXPECT_LE(ring.UnitsInUse(), WeightedRing::kPoolSize);
}

// --- Edge cases -------------------------------------------------------------------

TEST(WeightedRing, AfterReset) {
  WeightedRing ring;
  EXPECT_EQ(ring.GetTotalWeight(), 0.0f);
  EXPECT_EQ(ring.Findunit(0), ring.Head());
  EXPECT_EQ(ring.UnitsInUse(), 2);
  EXPECT_EQ(Pieces(ring), (std::vector<Piece>{{-180, 180, 0}}));
  ring.Insert(0, 90, 1);
  ring.Reset();
  EXPECT_EQ(ring.UnitsInUse(), 2);
  EXPECT_EQ(ring.GetTotalWeight(), 0.0f);
  EXPECT_EQ(Pieces(ring), (std::vector<Piece>{{-180, 180, 0}}));
}

TEST(WeightedRing, PartEdgeCases) {
  struct Insert { float dir, width, weight; };
  struct Case {
    const char* name;
    std::vector<Insert> inserts;
    std::vector<Piece> pieces;
    float total;
  };
  const Case cases[] = {
      {"one section", {{0, 90, 1}}, {{-180, -45, 0}, {-45, 45, 1}, {45, 180, 0}}, 0.25f},
      {"wraps at 180", {{180, 20, 1}}, {{-180, -170, 1}, {-170, 170, 0}, {170, 180, 1}}, 20.0f / 360},
      {"lighter under heavier", {{0, 90, 1}, {0, 40, 0.5f}}, {{-180, -45, 0}, {-45, 45, 1}, {45, 180, 0}}, 0.25f},
      {"lighter overlapping",
       {{0, 90, 1}, {40, 40, 0.5f}},
       {{-180, -45, 0}, {-45, 45, 1}, {45, 60, 0.5f}, {60, 180, 0}},
       0.25f + 15 * 0.5f / 360},
      {"1 then 1.005 merge", {{0, 90, 1}, {90, 90, 1.005f}}, {{-180, -45, 0}, {-45, 135, 1}, {135, 180, 0}}, 0.5f},
      {"0.005 ignored", {{0, 90, 0.005f}}, {{-180, 180, 0}}, 0},
      // 0.01 passes Insert but lies within the merge tolerance of its weight-0
      // neighbours, so the merge absorbs it; 0.02 stays.
      {"0.01 merges away", {{0, 90, 0.01f}}, {{-180, 180, 0}}, 0},
      {"0.02 kept", {{0, 90, 0.02f}}, {{-180, -45, 0}, {-45, 45, 0.02f}, {45, 180, 0}}, 0.005f},
      {"heavier inside", {{0, 90, 1}, {0, 30, 2}},
       {{-180, -45, 0}, {-45, -15, 1}, {-15, 15, 2}, {15, 45, 1}, {45, 180, 0}}, (60 + 60.0f) / 360},
      {"covering several", {{-90, 20, 1}, {90, 20, 1}, {0, 300, 0.5f}},
       {{-180, -150, 0}, {-150, -100, 0.5f}, {-100, -80, 1}, {-80, 80, 0.5f}, {80, 100, 1},
        {100, 150, 0.5f}, {150, 180, 0}},
       (40 + 260 * 0.5f) / 360},
  };
  for (const auto& c : cases) {
    WeightedRing ring;
    for (const auto& in : c.inserts) ring.Insert(in.dir, in.width, in.weight);
    ExpectWellFormed(ring);
    EXPECT_EQ(Pieces(ring), c.pieces) << c.name;
    EXPECT_NEAR(ring.GetTotalWeight(), c.total, 1e-5f) << c.name;
  }
}

TEST(WeightedRing, FindunitBoundaries) {
  WeightedRing ring;
  ring.Insert(0, 90, 1);  // [-180,-45) 0, [-45,45) 1, [45,180) 0
  struct Case { float dir; float start; };
  const Case cases[] = {
      {-180, -180}, {-100, -180}, {-45, -180},  // a boundary belongs to the piece before it
      {-44.9f, -45}, {0, -45}, {45, -45}, {45.1f, 45}, {179.9f, 45}, {180, 45},
      {-200, -180},  // below the range: the head
  };
  for (const auto& c : cases) EXPECT_EQ(ring.Findunit(c.dir)->start, c.start) << c.dir;
}

TEST(WeightedRing, InsertSectionForms) {
  WeightedRing a, b;
  a.InsertSection(170, 190, 1);
  b.InsertSection(-190, -170, 1);  // from normalised: the same section
  EXPECT_EQ(Pieces(a), Pieces(b));
  EXPECT_EQ(Pieces(a), (std::vector<Piece>{{-180, -170, 1}, {-170, 170, 0}, {170, 180, 1}}));
  WeightedRing c;
  c.InsertSection(10, -10 + 360, 1);  // to taken in [from, from + 360)
  EXPECT_EQ(Pieces(c), (std::vector<Piece>{{-180, -10, 1}, {-10, 10, 0}, {10, 180, 1}}));
  // A section beginning exactly where a unit ends splits off an empty piece there.
  WeightedRing d;
  d.Insert(0, 90, 1);
  d.InsertSection(45, 90, 2);
  EXPECT_EQ(Pieces(d), (std::vector<Piece>{{-180, -45, 0}, {-45, 45, 1}, {45, 90, 2}, {90, 180, 0}}));
  EXPECT_EQ(d.UnitsInUse(), 6);
}

// --- Mended faults ------------------------------------------------------------------

TEST(WeightedRingFaults, FindunitOutsideTheRange) {
  WeightedRing ring;
  ring.Insert(0, 90, 1);
  const float outside[] = {180.5f, 360, 1000, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  for (float dir : outside) {
    const WeightedRing::Unit* u = ring.Findunit(dir);
    ASSERT_NE(u, nullptr) << dir;
    EXPECT_EQ(u->start, 180.0f) << dir;  // the end marker: weight 0, covers nothing
    EXPECT_EQ(u->weight, 0.0f) << dir;
    EXPECT_EQ(ring.Next(u), nullptr) << dir;
  }
  EXPECT_EQ(ring.Findunit(-std::numeric_limits<float>::infinity()), ring.Head());
}

// Fills the pool to exactly `free` free units with separate small sections.
WeightedRing RingWithFree(int free) {
  WeightedRing ring;
  float dir = -170;
  while (ring.FreeUnits() > free + 1) {
    ring.Insert(dir, 2, 1);  // two units each
    dir += 5;
  }
  if (ring.FreeUnits() == free + 1) ring.InsertSection(dir - 1, 180, 1);  // one unit
  EXPECT_EQ(ring.FreeUnits(), free);
  return ring;
}

TEST(WeightedRingFaults, ExhaustedPoolLeavesTheRingUnchanged) {
  // A section inside one unit needs a double split.
  for (int free : {0, 1}) {
    WeightedRing ring = RingWithFree(free);
    const auto before = Pieces(ring);
    const float total = ring.GetTotalWeight();
    // Both lie inside the last piece, [-54, 180) of weight 0 or [-56, 180) of weight 1.
    ring.InsertSection(120, 130, 2);  // needs a double split: no room for both units
    ring.InsertSection(100, 110, 0.5f);
    ExpectWellFormed(ring);
    EXPECT_EQ(Pieces(ring), before) << free;
    EXPECT_EQ(ring.GetTotalWeight(), total) << free;
    EXPECT_EQ(ring.FreeUnits(), free);
  }
  // Two free units are enough for the double split.
  {
    WeightedRing ring = RingWithFree(2);
    const float total = ring.GetTotalWeight();
    const float base = ring.Findunit(155)->weight;
    ring.InsertSection(150, 160, base + 2);
    EXPECT_EQ(ring.FreeUnits(), 0);
    EXPECT_NEAR(ring.GetTotalWeight(), total + 10 * 2.0f / 360, 1e-5f);
  }
  // With no free unit, a raise that needs a split at `to` does not spill past it, and
  // one that needs a split at `from` is skipped; whole units covered are still raised.
  {
    WeightedRing ring;
    ring.Insert(0, 20, 1);  // [-10, 10) 1
    for (float dir = -170; ring.FreeUnits() >= 2; dir += 5) ring.Insert(dir, 2, 1);
    if (ring.FreeUnits() == 1) ring.InsertSection(100, 180, 1);  // a single split
    ASSERT_EQ(ring.FreeUnits(), 0);
    const auto before = Pieces(ring);
    ring.InsertSection(-10, 5, 2);  // begins at a unit's start but needs a split at 5
    EXPECT_EQ(Pieces(ring), before);
    ring.InsertSection(0, 10, 2);   // begins inside, runs to the end: needs a split at 0
    EXPECT_EQ(Pieces(ring), before);
    ring.InsertSection(-10, 10, 3);  // exactly one whole unit: no split needed
    EXPECT_EQ(ring.Findunit(0)->weight, 3.0f);
    EXPECT_EQ(ring.Findunit(0)->start, -10.0f);
    EXPECT_EQ(ring.End(ring.Findunit(0)), 10.0f);
    ExpectWellFormed(ring);
  }
}

TEST(WeightedRingFaults, InsertunitClampsAndIgnoresEmpty) {
  WeightedRing ring;
  ring.Insertunit(-200, -170, 1);
  ring.Insertunit(170, 200, 1);
  ring.Insertunit(10, 10, 1);
  ring.Insertunit(20, 10, 1);
  ring.Insertunit(std::numeric_limits<float>::quiet_NaN(), 10, 1);
  ExpectWellFormed(ring);
  EXPECT_EQ(Pieces(ring), (std::vector<Piece>{{-180, -170, 1}, {-170, 170, 0}, {170, 180, 1}}));
  EXPECT_EQ(ring.UnitsInUse(), 4);
  ring.Insert(0, 10, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(ring.UnitsInUse(), 4);
}

// --- Getscale override, copies ---------------------------------------------------------

class FrontWeighted : public WeightedRing {
 public:
  // Pieces count double in front ([-90, 90)), as the obstruction ring weighs by goal.
  float Getscale(float from, float to) const override {
    const float mid = (from + to) / 2;
    return (to - from) / 360 * (std::fabs(mid) < 90 ? 2.0f : 1.0f);
  }
};

TEST(WeightedRing, GetscaleOverride) {
  FrontWeighted ring;
  ring.Insert(0, 36, 1);
  ring.Insert(180, 36, 1);
  EXPECT_NEAR(ring.GetTotalWeight(), 0.2f + 0.1f, 1e-5f);
  WeightedRing& base = ring;
  EXPECT_NEAR(base.GetTotalWeight(), 0.3f, 1e-5f);
}

TEST(WeightedRing, CopiesAreIndependent) {
  WeightedRing a;
  a.Insert(0, 90, 1);
  WeightedRing b = a;
  b.Insert(90, 40, 2);
  EXPECT_EQ(Pieces(a), (std::vector<Piece>{{-180, -45, 0}, {-45, 45, 1}, {45, 180, 0}}));
  EXPECT_EQ(Pieces(b).size(), 5u);
  EXPECT_NEAR(b.GetTotalWeight(), 0.25f + 40 * 2.0f / 360, 1e-5f);
}

// --- Against brute-force sampling -------------------------------------------------------

// The ideal ring on a 1-degree grid: cell k covers [-180 + k, -179 + k).
struct Ideal {
  float cell[360] = {};
  void Raise(float dir, float width, float weight) {
    if (weight < 0.01f) return;
    const int from = static_cast<int>(std::lround(NormalizeAngle(dir - width / 2, -180.0f))) + 180;
    const int n = static_cast<int>(std::lround(width));
    for (int k = 0; k < n; ++k) {
      float& c = cell[(from + k) % 360];
      c = std::max(c, weight);
    }
  }
  float Total() const {
    double t = 0;
    for (float c : cell) t += c;
    return static_cast<float>(t / 360);
  }
};

struct RandomInsert { float dir, width, weight; };

RandomInsert Draw(std::mt19937& rng) {
  std::uniform_int_distribution<int> dir(-180, 179), half(1, 90), tenth(0, 30);
  // Integer ends (even widths) and weights in tenths: no merge tolerance in play, and
  // samples at k + 0.5 never fall on a boundary.
  return {static_cast<float>(dir(rng)), 2.0f * half(rng), tenth(rng) / 10.0f};
}

TEST(WeightedRingProperties, MatchesBruteForceSampling) {
  std::mt19937 rng(1234567);
  for (int trial = 0; trial < 300; ++trial) {
    WeightedRing ring;
    Ideal ideal;
    std::uniform_int_distribution<int> count(1, 12);  // at most 4 units each: never exhausted
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
      const RandomInsert in = Draw(rng);
      ring.Insert(in.dir, in.width, in.weight);
      ideal.Raise(in.dir, in.width, in.weight);
    }
    ExpectWellFormed(ring);
    for (int k = 0; k < 360; ++k) {
      const float at = -180.0f + k + 0.5f;
      ASSERT_FLOAT_EQ(ring.Findunit(at)->weight, ideal.cell[k]) << "trial " << trial << " at " << at;
    }
    ASSERT_NEAR(ring.GetTotalWeight(), ideal.Total(), 1e-4f) << "trial " << trial;
    ASSERT_LE(ring.UnitsInUse(), 2 + 4 * n);
  }
}

TEST(WeightedRingProperties, ExhaustedPoolStaysBetweenBounds) {
  // Many inserts without a reset: the pool runs out. The ring never exceeds the ideal
  // (no raise spills past a section), and it holds at least every insert that had
  // enough free units (4) when it was made.
  std::mt19937 rng(42);
  for (int trial = 0; trial < 50; ++trial) {
    WeightedRing ring;
    Ideal all, sure;
    for (int i = 0; i < 60; ++i) {
      const RandomInsert in = Draw(rng);
      const bool enough = ring.FreeUnits() >= 4;
      ring.Insert(in.dir, in.width, in.weight);
      all.Raise(in.dir, in.width, in.weight);
      if (enough) sure.Raise(in.dir, in.width, in.weight);
    }
    ExpectWellFormed(ring);
    for (int k = 0; k < 360; ++k) {
      const float w = ring.Findunit(-180.0f + k + 0.5f)->weight;
      ASSERT_LE(w, all.cell[k]) << "trial " << trial << " cell " << k;
      ASSERT_GE(w, sure.cell[k]) << "trial " << trial << " cell " << k;
    }
  }
}

}  // namespace
