// Feed-forward network library.
//
// BPN is a layered feed-forward network of double-precision units with a bias unit in
// every layer. The player only evaluates networks trained elsewhere: it loads them from
// weight text (files named by options, or text carried in the coach's formation message)
// and evaluates them with SimulateNet. The library also holds back-propagation training,
// printing and SaveNet, which the project's own tools use to make its weight files.
//
// Weight text (read by RestoreNetFromString, written by SaveNet):
//   1. L, the number of layers: 2 .. kMaxLayers.
//   2. L integers: the units of layers 0 .. L - 1, each 1 .. kMaxUnits.
//   3. For each layer l = 1 .. L - 1: n(l - 1) + 1 rows, the bias row (k = 0) first; row k
//      holds n(l) numbers, the weights from unit k of layer l - 1 to units 1 .. n(l).
//      Weights are read as single-precision decimals (as get_float reads them: a number
//      written with an exponent reads as 0) and stored as doubles.
//   4. L - 1 words naming the functions of layers 1 .. L - 1: "logsig", "tansig" or
//      "purelin". Characters other than letters between the words are skipped.
// Every number is followed by exactly one separator character, which is consumed; only
// white space is skipped before a number (anything else where a number is due makes the
// text malformed).
//
// Limits: weight text also arrives from the coach over the network, so a text may name
// at most kMaxLayers (10) layers of at most kMaxUnits (1000) units each, and the whole
// text is read and checked (every number and word counted and validated) before anything
// is allocated. A text that fails any check is refused and the network keeps what it had.
//
// A network that has not been loaded (or sized) has no layers: SimulateNet then writes
// zeros and returns false instead of reading past its (missing) layers.
//
// Not thread-safe: a network is evaluated on one thread at a time. To replace a network
// that another thread evaluates, load into a fresh BPN and swap() it in under the lock
// that guards the evaluation.
#ifndef RUNTIME_BPN_H
#define RUNTIME_BPN_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class BPN {
 public:
  // Layer functions.
  enum FuncType { FUNC_PURELIN = 0, FUNC_LOGSIG = 1, FUNC_TANSIG = 2 };
  // Training types of TrainNet.
  enum TrainType { TRAIN_ONLINE = 0, TRAIN_BATCH = 1, TRAIN_BATCH_RANDOM = 2 };

  static constexpr int kMaxLayers = 10;
  static constexpr int kMaxUnits = 1000;
  // The seed of a new network's random generator (RandomWeights, RandomInt and the
  // random draws of the trainers): training is deterministic for a given seed.
  static constexpr std::uint32_t kDefaultSeed = 20030101u;

  struct LAYER {
    int units = 0;        // n
    int input_units = 0;  // m, the units of the previous layer (0 for the input layer)
    std::vector<double> output;  // n + 1: output[0] = 1.0 (bias), then units 1 .. n
    std::vector<double> error;   // n + 1, training only
    // (n + 1) x (m + 1), row-major: weight[j * (m + 1) + k] from unit k of the previous
    // layer (k = 0 the bias) to unit j (1 .. n); row 0 unused.
    std::vector<double> weight;
    std::vector<double> dweight;       // weight change (training only)
    std::vector<double> last_dweight;  // previous weight change (training only)
    int function = FUNC_LOGSIG;
    double learning_rate = 0.25;
    double momentum = 0.9;

    double& W(int j, int k) { return weight[static_cast<std::size_t>(j) * (input_units + 1) + k]; }
    double W(int j, int k) const { return weight[static_cast<std::size_t>(j) * (input_units + 1) + k]; }
  };

  BPN();
  BPN(const BPN&) = default;
  BPN& operator=(const BPN&) = default;
  BPN(BPN&&) noexcept = default;
  BPN& operator=(BPN&&) noexcept = default;
  ~BPN() = default;
  void swap(BPN& other) noexcept;

  // ---- loading --------------------------------------------------------------------
  // Reads the whole file (of any length) as text and RestoreNetFromString's it. A file
  // that cannot be opened returns false without a message. The flag is not used.
  bool RestoreNet(const char* path, int flag = 0);
  // Builds the network from weight text. A null or empty text prints
  // "BPN Restore Error!" on the console and returns false; any other malformed text
  // (see the header comment) returns false silently. A failed load keeps the network.
  bool RestoreNetFromString(const char* text);
  // Reads the same layout from a stream (whitespace-separated items), silently.
  bool Restore(std::istream& in);

  // ---- sizing ---------------------------------------------------------------------
  // Size the network to L layers of the given unit counts: outputs 0 except the bias
  // output 1.0, all weights and training state 0, every layer logsig. Both also set the
  // layer, input and output counts (so that evaluation never uses stale counts). Refused
  // (false, network unchanged) for L outside 2 .. kMaxLayers or a size outside
  // 1 .. kMaxUnits.
  bool Resize(int L, const int* sizes);
  bool Initialize(int L, const int* sizes);

  // ---- evaluation (allocates nothing) ----------------------------------------------
  // inputs[0 .. InputCount() - 1] in, outputs[0 .. OutputCount() - 1] out. An unloaded
  // network returns false (and, having no output units, writes nothing).
  bool SimulateNet(const double* inputs, double* outputs);
  bool SimulateNet(const float* inputs, float* outputs);
  // count input vectors one after another: the i-th at inputs + i * InputCount(), its
  // result at outputs + i * OutputCount(). False for an unloaded network.
  bool SimulateNet(int count, const double* inputs, double* outputs);
  // The checked form for callers with fixed buffers: evaluates only when the network is
  // loaded and its input and output counts equal the buffers' sizes; otherwise writes
  // output_count zeros and returns false.
  bool SimulateNet(const double* inputs, int input_count, double* outputs, int output_count);
  bool SimulateNet(const float* inputs, int input_count, float* outputs, int output_count);

  // The steps of SimulateNet.
  void SetInput(const double* inputs);
  void GetOutput(double* outputs) const;
  void PropagateLayer(int lower, int upper);
  void PropagateNet();

  // ---- state ----------------------------------------------------------------------
  bool IsLoaded() const { return layer_count_ >= 2; }
  int LayerCount() const { return layer_count_; }
  int InputCount() const { return input_count_; }
  int OutputCount() const { return output_count_; }
  int Units(int layer) const { return layers_[layer].units; }
  int Function(int layer) const { return layers_[layer].function; }
  const LAYER& Layer(int layer) const { return layers_[layer]; }
  LAYER& Layer(int layer) { return layers_[layer]; }
  const LAYER& InputLayer() const { return layers_.front(); }
  const LAYER& OutputLayer() const { return layers_.back(); }
  // weight from unit k of layer l - 1 (k = 0 the bias) to unit j (1 .. n(l)) of layer l.
  double GetWeight(int l, int j, int k) const { return layers_[l].W(j, k); }
  void SetWeight(int l, int j, int k, double w) { layers_[l].W(j, k) = w; }
  double Gain() const { return gain_; }
  void SetGain(double gain) { gain_ = gain; }

  // ---- the unit functions and their derivatives (of the output y = f(s)) ------------
  static double Purelin(double s) { return s; }
  static double Logsig(double s, double gain);
  static double Tansig(double s);
  static double DPurelin(double /*y*/) { return 1.0; }
  static double DLogsig(double y, double gain) { return gain * y * (1.0 - y); }
  static double DTansig(double y) { return 1.0 - y * y; }
  double Activate(int function, double s) const;
  double Derivative(int function, double y) const;

  // ---- training --------------------------------------------------------------------
  void SetSeed(std::uint32_t seed);
  // Uniform random weights in [low, high] on every layer (bias weights included).
  void RandomWeights(double low, double high);
  // A uniform integer in [low, high].
  int RandomInt(int low, int high);
  double RandomUnit();  // uniform in [0, 1)

  // Output error of the last propagation against the targets: error[j] = f'(y_j) *
  // (t_j - y_j); returns 0.5 * sum (t_j - y_j)^2 and adds it to the error accumulator.
  double ComputeOutputError(const double* targets);
  // Sets the output layer's error terms directly (already multiplied by f').
  void SetOutputError(const double* errors);
  // error of unit i of lower = f'(y_i) * sum_j weight[j][i] * error_j of upper (for the
  // input layer, f' = 1: the error with respect to each input).
  void BackpropagateLayer(int upper, int lower);
  void BackpropagateNet();  // from the output layer down to layer 0
  void ResetdWeights();     // weight changes 0
  // Adds learning rate * error_j * y_k (previous layer) to every weight change.
  void GeneratedWeights();
  // Every weight += momentum * previous change + scale * change; the sum becomes the
  // previous change.
  void AdjustWeights(double scale = 1.0);
  // Forward pass, output error and back-propagation of one sample; returns its error.
  double ForwardBack(const double* inputs, const double* targets);
  // Online training: epoch * count random draws, the weights adjusted after each.
  // Returns the mean error of the last epoch's draws.
  double Adapt(int count, const double* inputs, const double* targets);
  // Batch training: each epoch the samples in batches of the batch period (in order, or
  // random draws when random is true), the weights adjusted after each batch by the
  // mean change; stops after the epochs or as soon as an epoch's mean error is below the
  // error goal. Returns the last epoch's mean error.
  double BatchTrain(int count, const double* inputs, const double* targets, bool random);
  // Adapt or BatchTrain by the training type, then TestNet.
  double TrainNet(int count, const double* inputs, const double* targets);
  // Mean error over the samples, no training.
  double TestNet(int count, const double* inputs, const double* targets);

  // Scaling of inputs and targets into the network's inside range (default [0, 1]):
  // each input i is mapped linearly from [input_min[i], input_max[i]], each target j
  // from [target_min[j], target_max[j]]. Without ranges set, nothing is scaled.
  void SetInputRange(const double* input_min, const double* input_max);
  void SetTargetRange(const double* target_min, const double* target_max);
  void SetInsideRange(double low, double high);
  // In place: count input vectors (and count target vectors when targets is not null).
  void Normalize(int count, double* inputs, double* targets) const;
  // In place: count output vectors back into the target range.
  void DeNormalize(int count, double* outputs) const;

  void SetEpoch(int epoch) { epoch_ = epoch; }
  void SetBatchPeriod(int period) { batch_period_ = period; }
  void SetTraintype(int type) { train_type_ = type; }
  void SetErrorGoal(double goal) { error_goal_ = goal; }
  void SetFunctype(int layer, int function);
  void SetFunctype(int function);  // every layer from 1 on
  void SetLearningRate(int layer, double rate);
  void SetLearningRate(double rate);  // every layer
  void SetMomentum(int layer, double momentum);
  void SetMomentum(double momentum);  // every layer
  void SetTrainParam(double error_goal, int epoch, int batch_period, int train_type);
  int Epoch() const { return epoch_; }
  int BatchPeriod() const { return batch_period_; }
  int Traintype() const { return train_type_; }
  double ErrorGoal() const { return error_goal_; }
  // The error accumulator (sum of sample errors since the last reset by a trainer).
  double GetError() const { return error_; }
  // The back-propagated error with respect to each input (after BackpropagateNet).
  void GetInputError(double* errors) const;

  // ---- output ---------------------------------------------------------------------
  // The weight text: "%d" for L and the sizes, "%f" for each weight (never with an
  // exponent), one line per row with exactly one separator after every number, and one
  // function word per line (any function other than purelin and tansig is "logsig").
  std::string SaveNetToString() const;
  bool SaveNet(const char* path) const;
  // Console lines (my_error): the shape, then with PrintSpecial every weight row too.
  void Print() const;
  void PrintSpecial() const;

  static const char* FunctionName(int function);

 private:
  bool BuildLayers(int L, const int* sizes, std::vector<LAYER>& out) const;
  void AllocateTraining();

  std::vector<LAYER> layers_;
  int layer_count_ = 0;
  int input_count_ = 0;
  int output_count_ = 0;
  double gain_ = 1.0;

  double error_goal_ = 0.0;
  double error_ = 0.0;
  int epoch_ = 0;
  int batch_period_ = 0;
  int train_type_ = TRAIN_ONLINE;

  std::vector<double> input_min_, input_max_, target_min_, target_max_;
  double inside_low_ = 0.0;
  double inside_high_ = 1.0;

  std::uint64_t rng_state_;
};

// Writes the weight text (SaveNetToString).
std::ostream& operator<<(std::ostream& out, const BPN& net);

#endif
