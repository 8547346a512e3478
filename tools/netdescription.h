// What the tools that make the team's network weight files share: reading a
// description file (one key and its values a line, "#" starts a comment), the keys of
// the hidden layer, the output function, the training and the tolerance, and training a
// three-layer network from a fixed seed and writing it with SaveNet.
#ifndef TOOLS_NETDESCRIPTION_H
#define TOOLS_NETDESCRIPTION_H

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bpn.h"

// The layer shape and the training of one network.
struct NetTraining {
  int hidden = 4;
  int hidden_function = BPN::FUNC_TANSIG;
  int output_function = BPN::FUNC_LOGSIG;
  unsigned seed = 1;
  int epochs = 100;
  double rate = 0.05, momentum = 0.5;
  double tolerance = 0.05;
};

// The transfer function named by a word of a weight file ("purelin", "logsig", "tansig").
inline bool FunctionOf(const std::string& word, int& out) {
  for (int f : {BPN::FUNC_PURELIN, BPN::FUNC_LOGSIG, BPN::FUNC_TANSIG}) {
    if (word == BPN::FunctionName(f)) {
      out = f;
      return true;
    }
  }
  return false;
}

// Reads the values of a key every description has (hidden, output, train, tolerance).
// Returns false when the key is none of them; otherwise ok says whether its values read.
inline bool ReadTrainingKey(const std::string& key, std::istringstream& words, NetTraining& t, bool& ok) {
  if (key == "hidden") {
    std::string f;
    ok = static_cast<bool>(words >> t.hidden >> f) && t.hidden >= 1 && t.hidden <= 50 &&
         FunctionOf(f, t.hidden_function);
  } else if (key == "output") {
    std::string f;
    ok = static_cast<bool>(words >> f) && FunctionOf(f, t.output_function);
  } else if (key == "train") {
    std::string w1, w2, w3, w4;
    ok = static_cast<bool>(words >> w1 >> t.seed >> w2 >> t.epochs >> w3 >> t.rate >> w4 >> t.momentum) &&
         w1 == "seed" && w2 == "epochs" && w3 == "rate" && w4 == "momentum" && t.epochs >= 0;
  } else if (key == "tolerance") {
    ok = static_cast<bool>(words >> t.tolerance);
  } else {
    return false;
  }
  return true;
}

// Reads a description line by line and hands each key with the rest of its line to
// handle(key, words), which answers whether the line read. Stops with a message naming
// the file and line at the first line that does not read.
template <typename Handle>
bool ReadDescriptionLines(const char* tool, const char* path, Handle handle) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", tool, path);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    if (!handle(key, words)) {
      std::fprintf(stderr, "%s: %s:%d: cannot read \"%s\"\n", tool, path, number, line.c_str());
      return false;
    }
  }
  return true;
}

// Trains a network of `inputs` inputs, the hidden layer and one output on the samples
// (inputs row by row, one target each), from the fixed seed, and writes it to path.
inline bool TrainAndSave(const NetTraining& t, int inputs, const std::vector<double>& samples,
                         const std::vector<double>& targets, const std::string& path, BPN& net) {
  const int sizes[3] = {inputs, t.hidden, 1};
  net.Initialize(3, sizes);
  net.SetFunctype(1, t.hidden_function);
  net.SetFunctype(2, t.output_function);
  net.SetSeed(t.seed);
  net.RandomWeights(-0.5, 0.5);
  net.SetLearningRate(t.rate);
  net.SetMomentum(t.momentum);
  net.SetTrainParam(0.0, t.epochs, 0, BPN::TRAIN_ONLINE);
  net.TrainNet(static_cast<int>(targets.size()), samples.data(), targets.data());
  return net.SaveNet(path.c_str());
}

#endif
