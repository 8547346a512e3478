// Makes the four priority networks of the defensive assignment (data/Mark_weight,
// data/Block_weight, data/fmpriority, data/presspriorityweights) from the description
// in tools/defencenets.txt: for each network its inputs with their sample grids, the
// priority it is to learn (a logistic of a weighted sum of the inputs, scaled into a
// band), its hidden layer and the training settings. Each network is trained with the
// network library's back-propagation from a fixed seed and written with its SaveNet, so
// the output is the same byte for byte on every run.
//
// Usage: mkdefencenets <description> <output directory>
// Writes one file per network, named as the description names it, and prints for each
// the largest difference between what the player will read from the written file and
// the target; fails when it exceeds the network's tolerance.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bpn.h"
#include "tools/netdescription.h"

namespace {

struct Input {
  std::string name;
  double from = 0.0, to = 1.0, step = 0.1;
  int Count() const { return static_cast<int>(std::floor((to - from) / step + 1e-9)) + 1; }
};

struct NetDescription {
  std::string name;
  std::vector<Input> inputs;
  double low = 0.0, high = 1.0, bias = 0.0;
  std::vector<double> weights;
  NetTraining training;
};

// Reads the description; false with a message on the first line it cannot read.
bool ReadNets(const char* path, std::vector<NetDescription>& nets) {
  NetDescription* net = nullptr;
  const bool read = ReadDescriptionLines("mkdefencenets", path, [&](const std::string& key, std::istringstream& words) {
    bool ok = true;
    if (key == "net") {
      nets.emplace_back();
      net = &nets.back();
      ok = static_cast<bool>(words >> net->name);
    } else if (net == nullptr) {
      ok = false;
    } else if (key == "input") {
      Input i;
      ok = static_cast<bool>(words >> i.name >> i.from >> i.to >> i.step) && i.step > 0 && i.to >= i.from;
      net->inputs.push_back(i);
    } else if (key == "target") {
      std::string w1, w2, w3, w4;
      ok = static_cast<bool>(words >> w1 >> net->low >> w2 >> net->high >> w3 >> net->bias >> w4) && w1 == "low" &&
           w2 == "high" && w3 == "bias" && w4 == "weights";
      double w;
      net->weights.clear();
      while (ok && words >> w) net->weights.push_back(w);
    } else if (!ReadTrainingKey(key, words, net->training, ok)) {
      ok = false;
    }
    return ok;
  });
  if (!read) return false;
  for (const NetDescription& s : nets) {
    if (s.inputs.empty() || s.weights.size() != s.inputs.size()) {
      std::fprintf(stderr, "mkdefencenets: %s: %s needs one target weight per input\n", path, s.name.c_str());
      return false;
    }
  }
  if (nets.empty()) std::fprintf(stderr, "mkdefencenets: %s names no network\n", path);
  return !nets.empty();
}

double Target(const NetDescription& s, const double* x) {
  double sum = s.bias;
  for (std::size_t i = 0; i < s.weights.size(); ++i) sum += s.weights[i] * x[i];
  return s.low + (s.high - s.low) / (1.0 + std::exp(-sum));
}

// Trains one network; writes it and returns the largest difference of the written
// network's output from the target over the samples (negative on failure).
double MakeNet(const NetDescription& s, const std::string& directory) {
  const int n = static_cast<int>(s.inputs.size());
  std::vector<double> inputs, targets;
  std::vector<int> index(n, 0);
  std::vector<double> x(n);
  for (bool more = true; more;) {
    for (int i = 0; i < n; ++i) x[i] = s.inputs[i].from + index[i] * s.inputs[i].step;
    inputs.insert(inputs.end(), x.begin(), x.end());
    targets.push_back(Target(s, x.data()));
    // The next grid point, the last input running fastest.
    more = false;
    for (int i = n - 1; i >= 0 && !more; --i) {
      if (++index[i] < s.inputs[i].Count()) more = true;
      else index[i] = 0;
    }
  }
  const int count = static_cast<int>(targets.size());

  const std::string path = directory + "/" + s.name;
  BPN net;
  if (!TrainAndSave(s.training, n, inputs, targets, path, net)) {
    std::fprintf(stderr, "mkdefencenets: cannot write %s\n", path.c_str());
    return -1.0;
  }
  // Check what the player will read: the network as loaded from the written text.
  BPN written;
  if (!written.RestoreNet(path.c_str())) {
    std::fprintf(stderr, "mkdefencenets: cannot read back %s\n", path.c_str());
    return -1.0;
  }
  double worst = 0.0;
  for (int k = 0; k < count; ++k) {
    double o = 0.0;
    written.SimulateNet(&inputs[static_cast<std::size_t>(k) * n], n, &o, 1);
    worst = std::fmax(worst, std::fabs(o - targets[k]));
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkdefencenets <description> <output directory>\n");
    return 2;
  }
  std::vector<NetDescription> nets;
  if (!ReadNets(argv[1], nets)) return 1;
  int status = 0;
  for (const NetDescription& s : nets) {
    const double worst = MakeNet(s, argv[2]);
    if (worst < 0.0) return 1;
    std::printf("%s: largest difference from the target %.4f (tolerance %.4f)\n", s.name.c_str(), worst,
                s.training.tolerance);
    if (worst > s.training.tolerance) status = 1;
  }
  return status;
}
