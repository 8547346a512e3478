// The world-model accuracy scene: the agent, the ball and 21 other players moving on
// the server model with its seeded noise, the agent scanning with its neck and changing
// its view width, every figure measured against the model's ground truth.
#ifndef TESTS_SUPPORT_WM_ACCURACY_H
#define TESTS_SUPPORT_WM_ACCURACY_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct Stats {
  std::vector<double> v;
  void Add(double x) { v.push_back(x); }
  double Mean() const;
  double Pct(double q) const;  // the q quantile, 0 <= q <= 1
};

struct AccuracyFigures {
  int cycles = 0;
  Stats self_err, face_err, head_err, ball_band[3], ball_valid[3], ball_vel, update_us;
  long inside = 0, inside_total = 0, radius_in = 0;
  long per_inside[22] = {}, per_total[22] = {};
  // The report the benchmark prints.
  std::string Report(std::uint64_t seed) const;
};

// Runs the scene for `cycles` cycles (the first 50 are start-up and not measured);
// before_update and after_update run around every world update.
AccuracyFigures RunAccuracyScene(int cycles, std::uint64_t seed, bool noise,
                                 const std::function<void()>& before_update = std::function<void()>(),
                                 const std::function<void()>& after_update = std::function<void()>());

}  // namespace testsupport

#endif
