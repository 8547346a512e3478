// Self-localisation by a particle filter over candidate positions of the agent.
//
// The population is seeded on a ring around the closest landmark of a sight, moved each
// cycle by the agent's measured movement with random error, and pruned against every
// landmark of each sight: a candidate survives only when the distance it would see to
// each landmark, quantised as the server quantises landmark distances, equals the
// distance seen, and the direction agrees within the agent's facing error bound. The
// mean of the survivors is the agent's position.
#ifndef WORLDMODEL_PARTICLEFILTER_H
#define WORLDMODEL_PARTICLEFILTER_H

#include <vector>

#include "runtime/geometry.h"

// A population of particles of type T, kept at a fixed size by copying survivors.
template <class T>
class Filter {
 public:
  // The storage for twice the population is taken here, so that refilling and
  // re-seeding never allocate.
  explicit Filter(int count) : particle_count(count) {
    particles.reserve(static_cast<std::size_t>(2 * (count > 0 ? count : 1)));
  }
  virtual ~Filter() = default;

  virtual void Reset() { particles.clear(); }
  // The mean of the particles; the zero value when there are none.
  virtual T GetMeanPoint() {
    T sum = T();
    if (particles.empty()) {
      meanpoint = sum;
      return sum;
    }
    for (const T& p : particles) sum += p;
    meanpoint = sum / static_cast<float>(particles.size());
    return meanpoint;
  }
  // One cycle: refill, move, verify. Nothing happens to an empty population.
  virtual void Step() {
    if (!RestorePopulation()) return;
    Diffuse();
    Verificate();
  }
  // Refills the population to the particle count by appending copies, walking from the
  // first particle onward (copies included); false when the population is empty.
  virtual bool RestorePopulation() {
    if (particles.empty()) return false;
    const int target = particle_count;
    for (std::size_t i = 0; static_cast<int>(particles.size()) < target; ++i) {
      const T copy = particles[i];
      particles.push_back(copy);
    }
    return true;
  }
  virtual void Diffuse() = 0;
  virtual bool Verificate() = 0;

  int Size() const { return static_cast<int>(particles.size()); }
  bool Empty() const { return particles.empty(); }

  std::vector<T> particles;
  int particle_count;
  T meanpoint = T();
};

class GlobalPosFilter : public Filter<TVector<float> > {
 public:
  explicit GlobalPosFilter(int count) : Filter<TVector<float> >(count) {}

  // Advances the population to sight cycle t, or seeds it anew when it was reset or
  // its last cycle lies more than 4 cycles back.
  void Update(int t);
  void Reset() override;
  void Diffuse() override;
  bool Verificate() override;

  // Appends particles, until the count is reached, at position - r·(cos a, sin a) with r
  // drawn from dist and a from dir.
  void InitialParticles(const TVector<float>& position, const NoiseData& dist,
                        const NoiseData& dir);
  // Drops the population and seeds it around the closest landmark of the sight of the
  // filter cycle; false when that sight saw no landmark.
  bool InitialFromClosestMark();
  // Prunes the population against every landmark of the sight of the filter cycle.
  void VerifyByMark();
  void TimeShift() { if (filter_time >= 0) filter_time -= 1; }

  // The distance the server reports for a landmark at true distance d.
  static float QuantizedMarkerDist(float d);
  // A uniform draw in [-1, 1) from the system's random generator.
  static float RandomUnit();

  int filter_time = -1;  // the cycle the population describes; -1 after a reset
};

#endif
