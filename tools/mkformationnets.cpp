// Makes the two formation networks (data/FMOffenseweight, data/FMDefenseweight) from the
// rule and training settings in tools/formationnets.txt: samples the rule's back
// positions over the ball positions, attackness and sidedness values, trains each
// network with the network library's own online training from a fixed seed, and saves
// it as weight text.
//
// Usage: mkformationnets <description> <offensive output> <defensive output>
// The output is deterministic; SaveNet writes every weight with "%f" (no exponents).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bpn.h"

namespace {

// Half the pitch in metres. Dividing by these brings ball coordinates into -1 to 1, and
// multiplying by them turns network outputs back into metres.
constexpr double kHalfLength = 52.5;
constexpr double kHalfWidth = 34.0;

// These lists serve twice in Parse: as the only keys it accepts and, by their length, as the
// number of keys a section must have. A key added here becomes compulsory in the description.
const char* const kRuleKeys[] = {"x0",       "x_gain", "x_min",  "x_max",  "x_attack",
                                 "x_side",   "y_gain", "width",  "y_limit"};
const char* const kTrainingKeys[] = {"bx_steps", "by_steps", "a_steps", "s_steps", "hidden",
                                     "init",     "seed",     "epochs",  "rate",    "momentum"};
const char* const kSections[] = {"offense", "defense", "training"};

using Section = std::map<std::string, double>;

double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

template <std::size_t N>
bool Contains(const char* const (&names)[N], const std::string& word) {
  for (const char* name : names) {
    if (word == name) return true;
  }
  return false;
}

// Reads the description: a section name alone on a line, then "key value" lines.
// Every key of every section must be given exactly once.
bool Parse(const char* path, std::map<std::string, Section>& sections) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "mkformationnets: cannot open %s\n", path);
    return false;
  }
  std::string line, current;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    // A '#' starts a comment anywhere in a line; what is left may be blank and is then skipped.
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string key, value, rest;
    if (!(fields >> key)) continue;
    fields >> value >> rest;
    // A single word is taken as a section name, so a key without its value is reported as an
    // unknown section.
    if (value.empty()) {
      if (!Contains(kSections, key) || sections.count(key)) {
        std::fprintf(stderr, "mkformationnets: %s:%d: unknown or repeated section '%s'\n",
                     path, line_no, key.c_str());
        return false;
      }
      current = key;
      // Indexing creates the empty section at once, so a second heading is caught even if no key
      // came between.
      sections[current];
      continue;
    }
    const bool training = current == "training";
    // The empty test comes first, so that a line before any heading does not create a section with
    // an empty name.
    if (current.empty() || !(training ? Contains(kTrainingKeys, key) : Contains(kRuleKeys, key)) ||
        sections[current].count(key) || !rest.empty()) {
      std::fprintf(stderr, "mkformationnets: %s:%d: unexpected line '%s'\n", path, line_no,
                   line.c_str());
      return false;
    }
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // Leftover characters refuse values such as "1.5m"; the finite test refuses "inf", "nan" and
    // overflowing numbers.
    if (*end != '\0' || !std::isfinite(v)) {
      std::fprintf(stderr, "mkformationnets: %s:%d: '%s' is not a number\n", path, line_no,
                   value.c_str());
      return false;
    }
    sections[current][key] = v;
  }
  for (const char* name : kSections) {
    const bool training = std::string(name) == "training";
    const std::size_t need = training ? std::size(kTrainingKeys) : std::size(kRuleKeys);
    // Keys are known to be listed and unique by now, so an equal count proves the section
    // complete. A section that was never given is created empty here and fails the same way. After
    // this loop, at() cannot throw for a listed key.
    if (sections[name].size() != need) {
      std::fprintf(stderr, "mkformationnets: %s: section '%s' needs all of its %zu keys\n",
                   path, name, need);
      return false;
    }
  }
  const Section& t = sections["training"];
  for (const char* key : {"bx_steps", "by_steps", "a_steps", "s_steps"}) {
    // Step divides by steps - 1, hence at least 2; whole numbers keep the casts in MakeNet exact.
    if (t.at(key) < 2 || t.at(key) > 100 || t.at(key) != std::floor(t.at(key))) {
      std::fprintf(stderr, "mkformationnets: %s: %s must be a whole number from 2 to 100\n",
                   path, key);
      return false;
    }
  }
  // These bounds keep the later casts to int and to a 32-bit seed within range.
  if (t.at("hidden") < 1 || t.at("hidden") > 100 || t.at("epochs") < 1 ||
      t.at("epochs") > 100000 || t.at("seed") < 0 || t.at("seed") > 4294967295.0) {
    std::fprintf(stderr, "mkformationnets: %s: hidden 1-100, epochs 1-100000, seed 0-2^32-1\n",
                 path);
    return false;
  }
  return true;
}

// The rule's position (metres, in the network's mirrored frame) for a ball at (bx, by)
// with |by| as the network sees it; side -1 offence, +1 defence.
void Target(const Section& r, double side, double bx, double by, double a, double s,
            double& x, double& y) {
  // Only the part that follows the ball is held between x_min and x_max; the shifts for a and s
  // are added afterwards and can carry x past them. At s = 0.5 the side shift is zero.
  x = clamp(r.at("x0") + r.at("x_gain") * bx, r.at("x_min"), r.at("x_max")) +
      r.at("x_attack") * a + r.at("x_side") * (s - 0.5);
  const double limit = r.at("y_limit");
  // Here the limit covers the whole sum before the sign is applied. With y_gain 0.5, by -20, width
  // 10, s 1 and y_limit 30, the sum is 10 + 5 = 15, so y is -15 for offence and 15 for defence.
  y = side * clamp(r.at("y_gain") * std::fabs(by) + r.at("width") * (s - 0.5), -limit, limit);
}

// Both ends are included: 5 steps from -52.5 to 52.5 give -52.5, -26.25, 0, 26.25 and 52.5.
double Step(double lo, double hi, int i, int steps) { return lo + (hi - lo) * i / (steps - 1); }

// Samples the rule on a full grid, trains on it, then saves the network and measures the saved
// copy. The measured error is only printed; false means that the file could not be written or read
// back.
bool MakeNet(const Section& rule, const Section& t, double side, const char* path) {
  const int nbx = static_cast<int>(t.at("bx_steps")), nby = static_cast<int>(t.at("by_steps"));
  const int na = static_cast<int>(t.at("a_steps")), ns = static_cast<int>(t.at("s_steps"));
  std::vector<double> inputs, targets;
  for (int i = 0; i < nbx; ++i) {
    for (int j = 0; j < nby; ++j) {
      for (int k = 0; k < na; ++k) {
        for (int m = 0; m < ns; ++m) {
          const double bx = Step(-kHalfLength, kHalfLength, i, nbx);
          // Each network sees the ball on one side only: by runs from 0 to -34 for offence and
          // from 0 to 34 for defence. Whoever uses the network must mirror the ball into that half
          // first.
          const double by = side * Step(0.0, kHalfWidth, j, nby);
          const double a = Step(0.0, 1.0, k, na), s = Step(0.0, 1.0, m, ns);
          double x, y;
          Target(rule, side, bx, by, a, s, x, y);
          // Four inputs and two targets go in per sample, in step; the layer sizes and the index
          // arithmetic in the check below depend on this layout.
          inputs.insert(inputs.end(), {bx / kHalfLength, by / kHalfWidth, a, s});
          targets.insert(targets.end(), {x / kHalfLength, y / kHalfWidth});
        }
      }
    }
  }
  const int count = static_cast<int>(targets.size() / 2);

  BPN net;
  const int sizes[3] = {4, static_cast<int>(t.at("hidden")), 2};
  net.Initialize(3, sizes);
  net.SetFunctype(1, BPN::FUNC_TANSIG);
  net.SetFunctype(2, BPN::FUNC_PURELIN);
  // The seed has to be set before the weights are drawn, or the output would not repeat from run
  // to run.
  net.SetSeed(static_cast<std::uint32_t>(t.at("seed")));
  net.RandomWeights(-t.at("init"), t.at("init"));
  net.SetLearningRate(t.at("rate"));
  net.SetMomentum(t.at("momentum"));
  net.SetTrainParam(0.0, static_cast<int>(t.at("epochs")), 1, BPN::TRAIN_ONLINE);
  net.TrainNet(count, inputs.data(), targets.data());
  // A second network is loaded from the written text, so the figures below include the rounding of
  // the weights in the file.
  BPN saved;
  if (!net.SaveNet(path) || !saved.RestoreNet(path)) {
    std::fprintf(stderr, "mkformationnets: cannot write %s\n", path);
    return false;
  }
  // How far the saved network's positions are from the rule's at the samples.
  double worst = 0.0, sum = 0.0;
  for (int i = 0; i < count; ++i) {
    double out[2];
    saved.SimulateNet(&inputs[4 * static_cast<std::size_t>(i)], out);
    // Differences are scaled back to metres per axis before the distance is taken, as the two axes
    // have different scales.
    const double dx = (out[0] - targets[2 * i]) * kHalfLength;
    const double dy = (out[1] - targets[2 * i + 1]) * kHalfWidth;
    const double d = std::sqrt(dx * dx + dy * dy);
    worst = std::fmax(worst, d);
    sum += d;
  }
  // The division is sound because each of the four grids has at least 2 steps, giving 16 samples
  // or more.
  std::printf("%s: %d samples, off the rule by %.2f m on average, %.2f m at most\n", path,
              count, sum / count, worst);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkformationnets <description> <offensive output> <defensive output>\n");
    return 2;
  }
  std::map<std::string, Section> sections;
  if (!Parse(argv[1], sections)) return 1;
  // Stays valid while sections is indexed again below, since a std::map does not move its
  // elements.
  const Section& training = sections["training"];
  // The side given here must match the sign the rule uses, -1 for offence and 1 for defence. If
  // the second network fails, the first file remains written.
  if (!MakeNet(sections["offense"], training, -1.0, argv[2])) return 1;
  if (!MakeNet(sections["defense"], training, 1.0, argv[3])) return 1;
  return 0;
}
