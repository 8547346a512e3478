/*
 * Estimates where the agent stands from a cloud of candidate positions, dropping those that do not
 * fit the landmarks seen. Update either seeds the cloud around the closest landmark or runs the
 * inherited Step, which refills, moves and verifies, once per elapsed cycle. The helpers take
 * their cycle from filter_time, so it has to be set before they run. When pruning leaves no
 * candidate, Verificate seeds again from the same sight.
 */
#include "worldmodel/particlefilter.h"

#include <cmath>
#include <cstdlib>

#include "perception/perceptron.h"
#include "runtime/serverparam.h"
#include "worldmodel/worldmodel.h"

namespace {

// The landmarks the sight of cycle c saw (at most 10 are used), none when the records
// hold no landmark for c.
int MarkersSeen(int c) {
  const int n = Perceptron::sensory.MarkerCountOf(c);
  return n > 0 ? n : 0;
}

float RoundHalfAway(float v) { return std::round(v); }

}  // namespace

float GlobalPosFilter::RandomUnit() {
  // In double: 2 × rand() does not fit an int when rand() reaches RAND_MAX.
  return static_cast<float>(2.0 * static_cast<double>(std::rand()) /
                                (static_cast<double>(RAND_MAX) + 1.0) -
                            1.0);
}

// The logarithm is rounded to a multiple of the step, then the distance to tenths. With a step of
// 0.01, d = 20 has logarithm 2.9957, which becomes 3.00, and exp gives 20.09, hence 20.1. The tiny
// addend keeps the logarithm finite at d = 0.
float GlobalPosFilter::QuantizedMarkerDist(float d) {
  const float q = ServerParam::land_qstep;
  const float e = std::exp(RoundHalfAway(std::log(d + 1e-10f) / q) * q);
  return RoundHalfAway(e * 10.0f) / 10.0f;
}

void GlobalPosFilter::Reset() {
  Filter<TVector<float> >::Reset();
  filter_time = -1;
}

void GlobalPosFilter::Update(int t) {
  const Sensory& s = Perceptron::sensory;
  if (filter_time < 0 || t - filter_time > 4) {
    if (!s.NewSight) return;
    // Seeded from the sight being processed: a later sight of the same update has its
    // own turn, and may have seen no landmark at all.
    filter_time = t;
    if (!InitialFromClosestMark()) {
      filter_time = -1;
      return;
    }
    Verificate();
    return;
  }
  if (filter_time == t) {
    Verificate();
    return;
  }
  // filter_time moves first because Diffuse and Verificate read that cycle's records. Going from
  // 100 to 103 steps through 101, 102 and 103.
  for (int c = filter_time + 1; c <= t; ++c) {
    filter_time = c;
    Step();
  }
}

void GlobalPosFilter::InitialParticles(const TVector<float>& position, const NoiseData& dist,
                                       const NoiseData& dir) {
  while (static_cast<int>(particles.size()) < particle_count) {
    const float u1 = RandomUnit();
    const float u2 = RandomUnit();
    const float a = dir.value + u1 * dir.noise;
    const float r = dist.value + u2 * dist.noise;
    particles.push_back(position - Polar2Vector(r, a));
  }
}

bool GlobalPosFilter::InitialFromClosestMark() {
  particles.clear();
  const int c = filter_time;
  if (MarkersSeen(c) < 1) return false;
  const MarkerType k = Perceptron::sensory.ClosestMarkerOf(c);
  if (k < 0 || k >= No_Marker) return false;
  PolarSighting sg;
  if (!wm::PitchInfo.Markers[k].GetSighting(c, sg)) return false;
  const float H = wm::Self.Headfacing(c);
  float bound = 1.0f;
  wm::Self.facing_bound.Read(c, bound);
  // Half a logarithmic step is a relative error, hence the product with the distance; 0.06 covers
  // the 0.05 that rounding to tenths can add.
  const NoiseData dist(sg.dist, sg.dist * ServerParam::land_qstep * 0.5f + 0.06f);
  const NoiseData dir(H + sg.dir, bound + 0.5f);
  InitialParticles(wm::PitchInfo.Markers[k].pos, dist, dir);
  return true;
}

void GlobalPosFilter::Diffuse() {
  const int c = filter_time;
  const MySelf& me = wm::Self;
  float s = me.speed;
  me.sensespeed.Read(c, s);
  float rel = NormalizeAngle(me.vel_dir - me.headfacing, -180.0f);
  me.sensespeeddir.Read(c, rel);
  const float phi = me.Headfacing(c) + rel;
  float e = 1.5f;
  float bound;
  if (me.facing_bound.Read(c, bound)) e = bound + 0.5f;
  const float decay = me.player_decay > 0.0f ? me.player_decay : 1.0f;
  for (TVector<float>& p : particles) {
    const float u1 = RandomUnit();
    const float u2 = RandomUnit();
    const float angle = phi + u1 * e;
    const float speed = s + u2 * 0.006f;
    // The sensed speed is what decay left after the move, so the division recovers the distance
    // covered: 0.2 at a decay of 0.4 means 0.5.
    p += Polar2Vector(speed, angle) / decay;
  }
}

void GlobalPosFilter::VerifyByMark() {
  const int c = filter_time;
  const Sensory& sens = Perceptron::sensory;
  int n = MarkersSeen(c);
  if (n > 10) n = 10;
  const float H = wm::Self.Headfacing(c);
  float bound = 1.0f;
  float tolerance = 1.0f;
  // Directions are compared in whole degrees, so a bound of 0.4 has to become 1, or a one-degree
  // rounding difference would reject a fitting candidate.
  if (wm::Self.facing_bound.Read(c, bound)) tolerance = std::ceil(bound);
  for (int i = 0; i < n; ++i) {
    const MarkerType m = sens.MarkerOf(c, i);
    if (m < 0 || m >= No_Marker) continue;
    PolarSighting sg;
    if (!wm::PitchInfo.Markers[m].GetSighting(c, sg)) continue;
    const TVector<float>& L = wm::PitchInfo.Markers[m].pos;
    const float seen_dir = RoundHalfAway(H + sg.dir);
    std::size_t kept = 0;
    for (std::size_t j = 0; j < particles.size(); ++j) {
      const TVector<float> delta = L - particles[j];
      const float q = QuantizedMarkerDist(delta.mod());
      const float gap = std::fabs(sg.dist - q);
      // A single candidate this far off discards the whole cloud, which makes Verificate seed
      // anew.
      if (gap > 3.0f) {
        particles.clear();
        return;
      }
      if (gap > 0.001f) continue;
      const float dir_gap = NormalizeAngle(seen_dir - RoundHalfAway(delta.Angle()), -180.0f);
      if (std::fabs(dir_gap) > tolerance) continue;
      particles[kept++] = particles[j];
    }
    particles.resize(kept);
    if (particles.empty()) return;
  }
}

// A sight without landmarks leaves the cloud as it is. If the reseeded cloud is pruned to nothing
// too, a third seeding stays unpruned; false means that seeding failed and the cloud is empty.
bool GlobalPosFilter::Verificate() {
  if (MarkersSeen(filter_time) < 1) return true;
  VerifyByMark();
  if (!particles.empty()) return true;
  if (!InitialFromClosestMark()) return false;
  VerifyByMark();
  if (!particles.empty()) return true;
  return InitialFromClosestMark();
}
