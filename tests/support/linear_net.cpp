/*
 * Writes a leading "2", a size line, the bias row and then one row per input, so two inputs and
 * one output give "2 1".
 */
#include "support/linear_net.h"

#include <cstdio>

std::string LinearNet(const std::vector<double>& bias, const std::vector<std::vector<double>>& w) {
  std::string text = "2\n" + std::to_string(w.size()) + " " + std::to_string(bias.size()) + "\n";
  auto row = [&](const std::vector<double>& r) {
    for (size_t j = 0; j < r.size(); ++j) {
      char number[32];
      std::snprintf(number, sizeof number, "%.6f", r[j]);
      text += number;
      text += j + 1 < r.size() ? " " : "\n";
    }
  };
  row(bias);
  for (const auto& r : w) row(r);
  return text + "purelin\n";
}
