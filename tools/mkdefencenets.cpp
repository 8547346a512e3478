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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bpn.h"

namespace {

struct Input {
  std::string name;
  double from = 0.0, to = 1.0, step = 0.1;
  int Count() const { return static_cast<int>(std::floor((to - from) / step + 1e-9)) + 1; }
};

struct NetSpec {
  std::string name;
  std::vector<Input> inputs;
  double low = 0.0, high = 1.0, bias = 0.0;
  std::vector<double> weights;
  int hidden = 4;
  int hidden_function = BPN::FUNC_TANSIG;
  int output_function = BPN::FUNC_LOGSIG;
  unsigned seed = 1;
  int epochs = 100;
  double rate = 0.05, momentum = 0.5;
  double tolerance = 0.05;
};

bool FunctionOf(const std::string& word, int& out) {
  for (int f : {BPN::FUNC_PURELIN, BPN::FUNC_LOGSIG, BPN::FUNC_TANSIG}) {
    if (word == BPN::FunctionName(f)) {
      out = f;
      return true;
    }
  }
  return false;
}

// Reads the description; false with a message on the first line it cannot read.
bool ReadSpecs(const char* path, std::vector<NetSpec>& specs) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "mkdefencenets: cannot read %s\n", path);
    return false;
  }
  std::string line;
  int number = 0;
  NetSpec* net = nullptr;
  while (std::getline(in, line)) {
    ++number;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    bool ok = true;
    if (key == "net") {
      specs.emplace_back();
      net = &specs.back();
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
    } else if (key == "hidden") {
      std::string f;
      ok = static_cast<bool>(words >> net->hidden >> f) && net->hidden >= 1 && net->hidden <= 50 &&
           FunctionOf(f, net->hidden_function);
    } else if (key == "output") {
      std::string f;
      ok = static_cast<bool>(words >> f) && FunctionOf(f, net->output_function);
    } else if (key == "train") {
      std::string w1, w2, w3, w4;
      ok = static_cast<bool>(words >> w1 >> net->seed >> w2 >> net->epochs >> w3 >> net->rate >> w4 >>
                             net->momentum) &&
           w1 == "seed" && w2 == "epochs" && w3 == "rate" && w4 == "momentum" && net->epochs >= 0;
    } else if (key == "tolerance") {
      ok = static_cast<bool>(words >> net->tolerance);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "mkdefencenets: %s:%d: cannot read \"%s\"\n", path, number, line.c_str());
      return false;
    }
  }
  for (const NetSpec& s : specs) {
    if (s.inputs.empty() || s.weights.size() != s.inputs.size()) {
      std::fprintf(stderr, "mkdefencenets: %s: %s needs one target weight per input\n", path, s.name.c_str());
      return false;
    }
  }
  if (specs.empty()) std::fprintf(stderr, "mkdefencenets: %s names no network\n", path);
  return !specs.empty();
}

double Target(const NetSpec& s, const double* x) {
  double sum = s.bias;
  for (std::size_t i = 0; i < s.weights.size(); ++i) sum += s.weights[i] * x[i];
  return s.low + (s.high - s.low) / (1.0 + std::exp(-sum));
}

// Trains one network; writes it and returns the largest difference of the written
// network's output from the target over the samples (negative on failure).
double MakeNet(const NetSpec& s, const std::string& directory) {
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

  BPN net;
  const int sizes[3] = {n, s.hidden, 1};
  net.Initialize(3, sizes);
  net.SetFunctype(1, s.hidden_function);
  net.SetFunctype(2, s.output_function);
  net.SetSeed(s.seed);
  net.RandomWeights(-0.5, 0.5);
  net.SetLearningRate(s.rate);
  net.SetMomentum(s.momentum);
  net.SetTrainParam(0.0, s.epochs, 0, BPN::TRAIN_ONLINE);
  net.TrainNet(count, inputs.data(), targets.data());

  const std::string path = directory + "/" + s.name;
  if (!net.SaveNet(path.c_str())) {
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
  std::vector<NetSpec> specs;
  if (!ReadSpecs(argv[1], specs)) return 1;
  int status = 0;
  for (const NetSpec& s : specs) {
    const double worst = MakeNet(s, argv[2]);
    if (worst < 0.0) return 1;
    std::printf("%s: largest difference from the target %.4f (tolerance %.4f)\n", s.name.c_str(), worst,
                s.tolerance);
    if (worst > s.tolerance) status = 1;
  }
  return status;
}
