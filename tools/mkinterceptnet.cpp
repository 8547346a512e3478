// Makes the ball-control network of the interception table (cb_weight_file) from a
// readable description: the rule of the chance that the faster side wins a free ball,
// the sample grid, the network's size and the training. The network is trained with the
// network library's online back-propagation from a fixed seed and written with its
// SaveNet, so the output is the same byte for byte on every run.
//
//   mkinterceptnet <description> <output file>
//
// Prints the largest difference of the written network from the rule at the samples
// and fails when it exceeds the stated tolerance.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bpn.h"

namespace {

struct Description {
  double gain = 0.0, damping = 0.0;
  double lead0 = 0, lead1 = 0, lead_step = 1, first0 = 0, first1 = 0, first_step = 1;
  int hidden = 0;
  int hidden_function = BPN::FUNC_TANSIG, output_function = BPN::FUNC_LOGSIG;
  unsigned seed = 1;
  int epochs = 0;
  double rate = 0.0, momentum = 0.0, tolerance = 0.0;
};

bool Function(const std::string& word, int& out) {
  if (word == "tansig") out = BPN::FUNC_TANSIG;
  else if (word == "logsig") out = BPN::FUNC_LOGSIG;
  else if (word == "purelin") out = BPN::FUNC_PURELIN;
  else return false;
  return true;
}

bool Read(const char* path, Description& d) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "mkinterceptnet: cannot read %s\n", path);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string key, w1, w2, w3, w4;
    if (!(words >> key) || key[0] == '#') continue;
    bool ok;
    if (key == "gain") ok = static_cast<bool>(words >> d.gain);
    else if (key == "damping") ok = static_cast<bool>(words >> d.damping);
    else if (key == "lead") ok = static_cast<bool>(words >> d.lead0 >> d.lead1 >> d.lead_step) && d.lead_step > 0;
    else if (key == "first") ok = static_cast<bool>(words >> d.first0 >> d.first1 >> d.first_step) && d.first_step > 0;
    else if (key == "hidden") ok = static_cast<bool>(words >> d.hidden >> w1) && d.hidden > 0 && Function(w1, d.hidden_function);
    else if (key == "output") ok = static_cast<bool>(words >> w1) && Function(w1, d.output_function);
    else if (key == "tolerance") ok = static_cast<bool>(words >> d.tolerance);
    else if (key == "train")
      ok = static_cast<bool>(words >> w1 >> d.seed >> w2 >> d.epochs >> w3 >> d.rate >> w4 >> d.momentum) &&
           w1 == "seed" && w2 == "epochs" && w3 == "rate" && w4 == "momentum" && d.epochs >= 0;
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "mkinterceptnet: %s:%d: cannot read \"%s\"\n", path, number, line.c_str());
      return false;
    }
  }
  return d.hidden > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkinterceptnet <description> <output file>\n");
    return 2;
  }
  Description d;
  if (!Read(argv[1], d)) return 1;
  std::vector<double> inputs, targets;
  for (double lead = d.lead0; lead <= d.lead1 + 1e-9; lead += d.lead_step) {
    for (double first = d.first0; first <= d.first1 + 1e-9; first += d.first_step) {
      inputs.push_back(lead / 10.0);
      inputs.push_back(first / 10.0);
      targets.push_back(1.0 / (1.0 + std::exp(-d.gain * lead / (1.0 + d.damping * first))));
    }
  }
  const int count = static_cast<int>(targets.size());
  BPN net;
  const int sizes[3] = {2, d.hidden, 1};
  net.Initialize(3, sizes);
  net.SetFunctype(1, d.hidden_function);
  net.SetFunctype(2, d.output_function);
  net.SetSeed(d.seed);
  net.RandomWeights(-0.5, 0.5);
  net.SetLearningRate(d.rate);
  net.SetMomentum(d.momentum);
  net.SetTrainParam(0.0, d.epochs, 0, BPN::TRAIN_ONLINE);
  net.TrainNet(count, inputs.data(), targets.data());
  if (!net.SaveNet(argv[2])) {
    std::fprintf(stderr, "mkinterceptnet: cannot write %s\n", argv[2]);
    return 1;
  }
  // What the player reads: the network as loaded from the written text.
  BPN written;
  if (!written.RestoreNet(argv[2])) {
    std::fprintf(stderr, "mkinterceptnet: cannot read back %s\n", argv[2]);
    return 1;
  }
  double worst = 0.0;
  for (int k = 0; k < count; ++k) {
    double o = 0.0;
    written.SimulateNet(&inputs[2 * k], 2, &o, 1);
    worst = std::fmax(worst, std::fabs(o - targets[k]));
  }
  std::printf("CBweight: largest difference from the rule %.4f (tolerance %.4f)\n", worst, d.tolerance);
  return worst > d.tolerance ? 1 : 0;
}
