/*
 * Stores a layered network as a vector of layers, evaluates it, trains it and converts it to and
 * from weight text. Loading or sizing comes first: it fills a fresh vector and swaps it in, so a
 * refused text or size leaves the old layers standing. Evaluation writes the inputs into layer 0's
 * output array and works upward, each layer reading the outputs of the one below. Training reuses
 * those stored outputs: output errors are passed down, turned into weight changes and then added
 * to the weights, so the steps depend on the state the previous one left in the layers. The
 * trainers share one error accumulator and one random state, which makes results depend on the
 * order of draws.
 */
#include "runtime/bpn.h"

#include "runtime/log.h"
#include "runtime/smp_func.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <utility>

namespace {

// The casts matter in all three helpers: the C character functions are undefined for a negative
// value other than EOF, which a plain char above 127 can become in text from a file or the
// network.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A cursor over weight text. Only white space is skipped before a number; a number is
// followed by exactly one separator character, which is consumed.
struct WeightTextReader {
  // Must point into null-terminated text; the terminator is what stops each scan.
  const char* p;

  void SkipSpace() {
    while (*p && is_space(*p)) ++p;
  }
  void ConsumeSeparator() {
    // At the terminator the cursor stays put, so the last number may end the text and a later read
    // fails instead of running past the end.
    if (*p) ++p;
  }
  bool Int(int& value) {
    SkipSpace();
    // Checked before converting, so a missing number is a failure and not a value of 0. A minus
    // sign counts only with a digit right after it.
    if (!(is_digit(*p) || (*p == '-' && is_digit(p[1])))) return false;
    value = get_int(p);
    ConsumeSeparator();
    return true;
  }
  bool Real(float& value) {
    SkipSpace();
    // The look ahead uses a copy so that get_float still sees the sign and point. "-.5" passes:
    // the copy steps over '-' and '.', then finds 5; "-x" is refused.
    const char* q = p;
    if (*q == '-') ++q;
    if (*q == '.') ++q;
    if (!is_digit(*q)) return false;
    value = get_float(p);
    ConsumeSeparator();
    // A value too large for a float is refused here, since one infinite weight would spoil each
    // sum it enters.
    return std::isfinite(value);
  }
  // The next word of letters (other characters before it skipped) as a function; false
  // at the end of the text or for a word that names no function.
  bool Function(int& function) {
    while (*p && !is_alpha(*p)) ++p;
    if (!*p) return false;
    const char* start = p;
    while (is_alpha(*p)) ++p;
    const std::size_t n = static_cast<std::size_t>(p - start);
    // The length is compared first, so neither a prefix such as "log" nor a longer word such as
    // "logsigx" matches.
    auto is = [&](const char* word) { return n == std::strlen(word) && std::strncmp(start, word, n) == 0; };
    if (is("logsig")) function = BPN::FUNC_LOGSIG;
    else if (is("tansig")) function = BPN::FUNC_TANSIG;
    else if (is("purelin")) function = BPN::FUNC_PURELIN;
    else return false;
    return true;
  }
};

// The result of the checking pass, held in fixed arrays so that it needs no heap memory. Entry 0
// of functions stays unused, as the input layer has no function.
struct WeightTextShape {
  int layers = 0;
  int sizes[BPN::kMaxLayers] = {};
  int functions[BPN::kMaxLayers] = {};
};

// Reads weight text. With layers null it only checks the whole text and records its
// shape, allocating nothing; with layers sized from that shape it also stores the
// weights and functions.
bool ParseWeightText(const char* text, WeightTextShape& shape, std::vector<BPN::LAYER>* layers) {
  WeightTextReader in{text};
  int L = 0;
  // L is bounded before the loops use it as an index limit for the arrays of kMaxLayers entries.
  if (!in.Int(L) || L < 2 || L > BPN::kMaxLayers) return false;
  for (int l = 0; l < L; ++l) {
    int n = 0;
    if (!in.Int(n) || n < 1 || n > BPN::kMaxUnits) return false;
    shape.sizes[l] = n;
  }
  shape.layers = L;
  for (int l = 1; l < L; ++l) {
    const int m = shape.sizes[l - 1];
    const int n = shape.sizes[l];
    // The text runs through the units of the lower layer outside and those of the upper layer
    // inside, the reverse of the storage order in LAYER. For sizes 2 and 3 it holds three rows
    // (bias, unit 1, unit 2) of three numbers each. SaveNetToString must keep the same nesting.
    for (int k = 0; k <= m; ++k) {
      for (int j = 1; j <= n; ++j) {
        float w = 0.0f;
        if (!in.Real(w)) return false;
        if (layers) (*layers)[l].W(j, k) = static_cast<double>(w);
      }
    }
  }
  for (int l = 1; l < L; ++l) {
    int f = 0;
    if (!in.Function(f)) return false;
    shape.functions[l] = f;
    if (layers) (*layers)[l].function = f;
  }
  // Whatever follows the last function word is not looked at.
  return true;
}

// The SplitMix64 generator: the state advances by a fixed odd constant, wrapping modulo 2^64, and
// the output is a mix of the new state. Any seed works, zero included.
std::uint64_t SplitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void AppendNumber(std::string& out, const char* format, double value) {
  // Large enough for "%f" of any double: the largest has 309 digits before the point, and sign,
  // point and six decimals bring it to 317 characters.
  char buf[400];
  std::snprintf(buf, sizeof buf, format, value);
  out += buf;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// construction, sizing
// ---------------------------------------------------------------------------------------

BPN::BPN() : rng_state_(kDefaultSeed) {}

// Exchanges the whole state, training settings, scaling ranges and random state included. A member
// added to the class has to be added here too, or it would stay behind with the wrong network.
void BPN::swap(BPN& other) noexcept {
  using std::swap;
  swap(layers_, other.layers_);
  swap(layer_count_, other.layer_count_);
  swap(input_count_, other.input_count_);
  swap(output_count_, other.output_count_);
  swap(gain_, other.gain_);
  swap(error_goal_, other.error_goal_);
  swap(error_, other.error_);
  swap(epoch_, other.epoch_);
  swap(batch_period_, other.batch_period_);
  swap(train_type_, other.train_type_);
  swap(input_min_, other.input_min_);
  swap(input_max_, other.input_max_);
  swap(target_min_, other.target_min_);
  swap(target_max_, other.target_max_);
  swap(inside_low_, other.inside_low_);
  swap(inside_high_, other.inside_high_);
  swap(rng_state_, other.rng_state_);
}

// Fills only the caller's vector and leaves the network itself alone, which is what lets Resize
// and the loader fail without damage.
bool BPN::BuildLayers(int L, const int* sizes, std::vector<LAYER>& out) const {
  if (L < 2 || L > kMaxLayers || sizes == nullptr) return false;
  for (int l = 0; l < L; ++l) {
    if (sizes[l] < 1 || sizes[l] > kMaxUnits) return false;
  }
  // Starting from default layers also resets function, learning rate and momentum, so per-layer
  // settings have to be made after sizing or loading, not before.
  out.assign(static_cast<std::size_t>(L), LAYER());
  for (int l = 0; l < L; ++l) {
    LAYER& layer = out[l];
    layer.units = sizes[l];
    layer.input_units = l == 0 ? 0 : sizes[l - 1];
    layer.output.assign(static_cast<std::size_t>(layer.units) + 1, 0.0);
    // The constant bias input. Evaluation writes only slots 1 and up, so this is set once and the
    // weight sums can treat the bias as an ordinary unit k = 0.
    layer.output[0] = 1.0;
    layer.error.assign(static_cast<std::size_t>(layer.units) + 1, 0.0);
    if (l > 0) {
      // With 3 units fed by 2 the array holds (3 + 1) * (2 + 1) = 12 weights, and W(1, 0), the
      // bias weight of unit 1, sits at index 3. The input layer gets no weights.
      layer.weight.assign(static_cast<std::size_t>(layer.units + 1) * (layer.input_units + 1), 0.0);
    }
  }
  return true;
}

bool BPN::Resize(int L, const int* sizes) {
  std::vector<LAYER> fresh;
  if (!BuildLayers(L, sizes, fresh)) return false;
  // The counts below must change together with the layers, because the loops run by the counts and
  // not by the vector's size.
  layers_.swap(fresh);
  layer_count_ = L;
  input_count_ = sizes[0];
  output_count_ = sizes[L - 1];
  return true;
}

bool BPN::Initialize(int L, const int* sizes) { return Resize(L, sizes); }

// Creates the training arrays on first use, so a network that is only evaluated never carries
// them. Arrays of the right size are left as they are, which keeps accumulated changes and
// momentum when the training steps call this again and again.
void BPN::AllocateTraining() {
  for (std::size_t l = 1; l < layers_.size(); ++l) {
    LAYER& layer = layers_[l];
    if (layer.dweight.size() != layer.weight.size()) layer.dweight.assign(layer.weight.size(), 0.0);
    if (layer.last_dweight.size() != layer.weight.size()) layer.last_dweight.assign(layer.weight.size(), 0.0);
  }
}

// ---------------------------------------------------------------------------------------
// loading
// ---------------------------------------------------------------------------------------

bool BPN::RestoreNetFromString(const char* text) {
  if (text == nullptr || *text == '\0') {
    my_error("BPN Restore Error!");
    return false;
  }
  // First pass: the whole text is checked and its numbers counted; nothing allocated.
  WeightTextShape shape;
  if (!ParseWeightText(text, shape, nullptr)) return false;
  // Second pass into fresh layers; the network is replaced only once they are complete.
  std::vector<LAYER> fresh;
  // Allocation happens only now, with a shape that the first pass has found to be fully backed by
  // numbers in the text.
  if (!BuildLayers(shape.layers, shape.sizes, fresh)) return false;
  WeightTextShape again;
  if (!ParseWeightText(text, again, &fresh)) return false;
  // Gain, scaling ranges and trainer settings are not part of the weight text and survive a load;
  // learning rates, momentum and previous weight changes go with the old layers.
  layers_.swap(fresh);
  layer_count_ = shape.layers;
  input_count_ = shape.sizes[0];
  output_count_ = shape.sizes[shape.layers - 1];
  return true;
}

bool BPN::RestoreNet(const char* path, int /*flag*/) {
  if (path == nullptr) return false;
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file) return false;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  file.close();
  // Passed on as a C string, so reading ends at the first null byte in the file. An empty file
  // takes the path that prints the console message.
  return RestoreNetFromString(text.c_str());
}

bool BPN::Restore(std::istream& in) {
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Returns before RestoreNetFromString could print its message for empty text, which keeps this
  // form silent for an empty stream.
  if (text.empty()) return false;
  return RestoreNetFromString(text.c_str());
}

// ---------------------------------------------------------------------------------------
// evaluation
// ---------------------------------------------------------------------------------------

double BPN::Logsig(double s, double gain) { return 1.0 / (1.0 + std::exp(-gain * s)); }
// Equal to tanh(s). This form holds at the extremes: for large s the exponential becomes infinite
// and the result 1, for very negative s it becomes 0 and the result -1.
double BPN::Tansig(double s) { return 1.0 - 2.0 / (std::exp(2.0 * s) + 1.0); }

double BPN::Activate(int function, double s) const {
  switch (function) {
    case FUNC_PURELIN: return Purelin(s);
    case FUNC_TANSIG: return Tansig(s);
    // Any value that is not purelin or tansig acts as logsig; Derivative and FunctionName fall
    // back the same way, and the three have to agree.
    default: return Logsig(s, gain_);
  }
}

// Takes the unit's output y and not its sum s, so back-propagation can work from the stored
// outputs without keeping the sums.
double BPN::Derivative(int function, double y) const {
  switch (function) {
    case FUNC_PURELIN: return DPurelin(y);
    case FUNC_TANSIG: return DTansig(y);
    default: return DLogsig(y, gain_);
  }
}

void BPN::SetInput(const double* inputs) {
  if (!IsLoaded()) return;
  double* out = layers_[0].output.data();
  // Shifted by one because slot 0 holds the bias and must not be overwritten.
  for (int i = 0; i < input_count_; ++i) out[i + 1] = inputs[i];
}

void BPN::GetOutput(double* outputs) const {
  if (!IsLoaded()) return;
  const double* out = layers_.back().output.data();
  for (int j = 0; j < output_count_; ++j) outputs[j] = out[j + 1];
}

// The layers must be neighbours, upper = lower + 1, since the number of inputs read from lower is
// taken from upper's input_units.
void BPN::PropagateLayer(int lower, int upper) {
  const LAYER& below = layers_[lower];
  LAYER& layer = layers_[upper];
  const int m = layer.input_units;
  const double* x = below.output.data();
  for (int j = 1; j <= layer.units; ++j) {
    const double* w = &layer.weight[static_cast<std::size_t>(j) * (m + 1)];
    double s = 0.0;
    // Starts at k = 0 to include the bias. Weights 0.5, 1 and -1 with inputs 2 and 1 give 0.5 * 1
    // + 1 * 2 - 1 * 1 = 1.5.
    for (int k = 0; k <= m; ++k) s += w[k] * x[k];
    layer.output[j] = Activate(layer.function, s);
  }
}

void BPN::PropagateNet() {
  // Upward order is required: each layer reads outputs that the step before has just computed.
  for (int l = 1; l < layer_count_; ++l) PropagateLayer(l - 1, l);
}

bool BPN::SimulateNet(const double* inputs, double* outputs) {
  if (!IsLoaded()) {
    for (int j = 0; j < output_count_; ++j) outputs[j] = 0.0;  // none: no output units
    return false;
  }
  SetInput(inputs);
  PropagateNet();
  GetOutput(outputs);
  return true;
}

bool BPN::SimulateNet(const float* inputs, float* outputs) {
  if (!IsLoaded()) return false;
  double* in = layers_[0].output.data();
  // Converts straight into the input layer's double slots, so the float form needs no temporary
  // buffer.
  for (int i = 0; i < input_count_; ++i) in[i + 1] = inputs[i];
  PropagateNet();
  const double* out = layers_.back().output.data();
  for (int j = 0; j < output_count_; ++j) outputs[j] = static_cast<float>(out[j + 1]);
  return true;
}

bool BPN::SimulateNet(int count, const double* inputs, double* outputs) {
  if (!IsLoaded()) return false;
  for (int i = 0; i < count; ++i) {
    // The offset is computed in size_t, as the product of two ints could overflow for a long run
    // of samples. A count of zero or less evaluates nothing and still returns true.
    SimulateNet(inputs + static_cast<std::size_t>(i) * input_count_,
                outputs + static_cast<std::size_t>(i) * output_count_);
  }
  return true;
}

bool BPN::SimulateNet(const double* inputs, int input_count, double* outputs, int output_count) {
  if (!IsLoaded() || inputs == nullptr || input_count != input_count_ || output_count != output_count_) {
    // The zeros follow the caller's output_count and not the network's, so a mismatched network
    // cannot cause a write past the caller's buffer.
    for (int j = 0; outputs != nullptr && j < output_count; ++j) outputs[j] = 0.0;
    return false;
  }
  return SimulateNet(inputs, outputs);
}

bool BPN::SimulateNet(const float* inputs, int input_count, float* outputs, int output_count) {
  if (!IsLoaded() || inputs == nullptr || input_count != input_count_ || output_count != output_count_) {
    for (int j = 0; outputs != nullptr && j < output_count; ++j) outputs[j] = 0.0f;
    return false;
  }
  return SimulateNet(inputs, outputs);
}

// ---------------------------------------------------------------------------------------
// random numbers
// ---------------------------------------------------------------------------------------

void BPN::SetSeed(std::uint32_t seed) { rng_state_ = seed; }

// Keeps the top 53 bits, the precision of a double, and divides by 2^53. The largest result is 1 -
// 2^-53, so 1 itself is never returned.
double BPN::RandomUnit() { return static_cast<double>(SplitMix64(rng_state_) >> 11) * (1.0 / 9007199254740992.0); }

int BPN::RandomInt(int low, int high) {
  if (high < low) std::swap(low, high);
  // Widened to 64 bits because high - low can overflow an int. For 2 and 5 the range is 4, the
  // remainder 0 to 3, and the result 2 to 5. Reversed bounds were swapped above.
  const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
  return static_cast<int>(low + static_cast<std::int64_t>(SplitMix64(rng_state_) % range));
}

void BPN::RandomWeights(double low, double high) {
  for (int l = 1; l < layer_count_; ++l) {
    LAYER& layer = layers_[l];
    for (int j = 1; j <= layer.units; ++j) {
      // One draw per weight, in this loop order; changing the order gives different weights for
      // the same seed.
      for (int k = 0; k <= layer.input_units; ++k) layer.W(j, k) = low + (high - low) * RandomUnit();
    }
  }
}

// ---------------------------------------------------------------------------------------
// training
// ---------------------------------------------------------------------------------------

double BPN::ComputeOutputError(const double* targets) {
  if (!IsLoaded()) return 0.0;
  LAYER& out = layers_.back();
  double e = 0.0;
  for (int j = 1; j <= out.units; ++j) {
    const double y = out.output[j];
    const double diff = targets[j - 1] - y;
    // The sign is target minus output, so weight changes are later added, not subtracted. With
    // logsig, gain 1, y = 0.75 and target 1, the term is 0.1875 * 0.25 = 0.046875 and the sample
    // error gains 0.5 * 0.0625 = 0.03125.
    out.error[j] = Derivative(out.function, y) * diff;
    e += 0.5 * diff * diff;
  }
  error_ += e;
  return e;
}

// Replaces ComputeOutputError when the caller has its own error measure; BackpropagateNet can
// follow directly. The error accumulator is not touched.
void BPN::SetOutputError(const double* errors) {
  if (!IsLoaded()) return;
  LAYER& out = layers_.back();
  for (int j = 1; j <= out.units; ++j) out.error[j] = errors[j - 1];
}

void BPN::BackpropagateLayer(int upper, int lower) {
  const LAYER& above = layers_[upper];
  LAYER& below = layers_[lower];
  // Starts at 1 because the bias unit has a constant output and nothing below it to correct.
  for (int i = 1; i <= below.units; ++i) {
    double sum = 0.0;
    // Reads the upper layer's current weights, so the errors have to be passed down before
    // AdjustWeights changes them.
    for (int j = 1; j <= above.units; ++j) sum += above.W(j, i) * above.error[j];
    const double d = lower == 0 ? 1.0 : Derivative(below.function, below.output[i]);
    below.error[i] = d * sum;
  }
}

void BPN::BackpropagateNet() {
  // Goes down to layer 0 although that layer has no weights to train, since GetInputError reads
  // the errors left there.
  for (int l = layer_count_ - 1; l >= 1; --l) BackpropagateLayer(l, l - 1);
}

// Clears only the accumulated changes. The previous changes stay, so momentum carries over from
// one batch to the next.
void BPN::ResetdWeights() {
  AllocateTraining();
  for (int l = 1; l < layer_count_; ++l) std::fill(layers_[l].dweight.begin(), layers_[l].dweight.end(), 0.0);
}

void BPN::GeneratedWeights() {
  AllocateTraining();
  for (int l = 1; l < layer_count_; ++l) {
    LAYER& layer = layers_[l];
    const double* x = layers_[l - 1].output.data();
    const int m = layer.input_units;
    for (int j = 1; j <= layer.units; ++j) {
      // The layer's own learning rate is applied here and not in AdjustWeights. Rate 0.25 and
      // error 0.4 give a step of 0.1, and an input of 2 then adds 0.2 to that weight's change.
      const double step = layer.learning_rate * layer.error[j];
      double* dw = &layer.dweight[static_cast<std::size_t>(j) * (m + 1)];
      // Adds to what is there, so several samples can be summed into one batch; ResetdWeights has
      // to start each batch.
      for (int k = 0; k <= m; ++k) dw[k] += step * x[k];
    }
  }
}

void BPN::AdjustWeights(double scale) {
  AllocateTraining();
  for (int l = 1; l < layer_count_; ++l) {
    LAYER& layer = layers_[l];
    const std::size_t row = static_cast<std::size_t>(layer.input_units) + 1;
    for (std::size_t i = row; i < layer.weight.size(); ++i) {  // row 0 unused
      // With scale 0.5, an accumulated change of 0.2, momentum 0.9 and a previous change of 0.1,
      // the weight moves by 0.1 + 0.09 = 0.19. The accumulated change is not cleared here.
      const double change = scale * layer.dweight[i] + layer.momentum * layer.last_dweight[i];
      layer.weight[i] += change;
      layer.last_dweight[i] = change;
    }
  }
}

// Leaves the weights alone but leaves outputs and errors of this sample in the layers, which is
// what GeneratedWeights needs next.
double BPN::ForwardBack(const double* inputs, const double* targets) {
  if (!IsLoaded()) return 0.0;
  SetInput(inputs);
  PropagateNet();
  const double e = ComputeOutputError(targets);
  BackpropagateNet();
  return e;
}

double BPN::Adapt(int count, const double* inputs, const double* targets) {
  if (!IsLoaded() || count <= 0) return 0.0;
  // A new network has an epoch count of 0, so until one is set the trainers only measure the
  // error.
  if (epoch_ <= 0) return TestNet(count, inputs, targets);
  double mean = 0.0;
  for (int e = 0; e < epoch_; ++e) {
    error_ = 0.0;
    for (int d = 0; d < count; ++d) {
      // Drawn with replacement: an epoch makes count draws, yet a sample may come up twice or not
      // at all.
      const int s = RandomInt(0, count - 1);
      ResetdWeights();
      ForwardBack(inputs + static_cast<std::size_t>(s) * input_count_,
                  targets + static_cast<std::size_t>(s) * output_count_);
      GeneratedWeights();
      AdjustWeights();
    }
    // Each draw's error is taken before its own weight adjustment, so this is a running figure and
    // not the error of the final weights.
    mean = error_ / count;
  }
  return mean;
}

double BPN::BatchTrain(int count, const double* inputs, const double* targets, bool random) {
  if (!IsLoaded() || count <= 0) return 0.0;
  if (epoch_ <= 0) return TestNet(count, inputs, targets);
  // A period of zero or less, or one above count, means one batch of all samples.
  const int period = batch_period_ <= 0 ? count : std::min(batch_period_, count);
  double mean = 0.0;
  for (int e = 0; e < epoch_; ++e) {
    error_ = 0.0;
    for (int start = 0; start < count; start += period) {
      // The last batch may be short: 10 samples with period 4 make batches of 4, 4 and 2. Dividing
      // by n below keeps the mean right for the short one.
      const int n = std::min(period, count - start);
      ResetdWeights();
      for (int i = 0; i < n; ++i) {
        const int s = random ? RandomInt(0, count - 1) : start + i;
        ForwardBack(inputs + static_cast<std::size_t>(s) * input_count_,
                    targets + static_cast<std::size_t>(s) * output_count_);
        GeneratedWeights();
      }
      AdjustWeights(1.0 / n);
    }
    mean = error_ / count;
    // The comparison is strict and errors are never negative, so the default goal of 0 never ends
    // training early.
    if (mean < error_goal_) break;
  }
  return mean;
}

double BPN::TrainNet(int count, const double* inputs, const double* targets) {
  switch (train_type_) {
    case TRAIN_BATCH: BatchTrain(count, inputs, targets, false); break;
    case TRAIN_BATCH_RANDOM: BatchTrain(count, inputs, targets, true); break;
    default: Adapt(count, inputs, targets); break;
  }
  // The trainers' own means are dropped because the weights moved while they were gathered; this
  // measures all samples with the finished weights.
  return TestNet(count, inputs, targets);
}

double BPN::TestNet(int count, const double* inputs, const double* targets) {
  if (!IsLoaded() || count <= 0) return 0.0;
  LAYER& out = layers_.back();
  // Summed locally with the same formula as ComputeOutputError, so testing does not disturb the
  // accumulator. The layers' outputs do end up holding the last sample.
  double sum = 0.0;
  for (int s = 0; s < count; ++s) {
    SetInput(inputs + static_cast<std::size_t>(s) * input_count_);
    PropagateNet();
    const double* t = targets + static_cast<std::size_t>(s) * output_count_;
    for (int j = 1; j <= out.units; ++j) {
      const double diff = t[j - 1] - out.output[j];
      sum += 0.5 * diff * diff;
    }
  }
  return sum / count;
}

void BPN::GetInputError(double* errors) const {
  if (!IsLoaded()) return;
  for (int i = 0; i < input_count_; ++i) errors[i] = layers_[0].error[i + 1];
}

// ---------------------------------------------------------------------------------------
// scaling and setters
// ---------------------------------------------------------------------------------------

void BPN::SetInputRange(const double* input_min, const double* input_max) {
  // Copies as many values as the network has inputs, so the network must be loaded or sized first.
  // SetTargetRange depends on the output count in the same way.
  input_min_.assign(input_min, input_min + input_count_);
  input_max_.assign(input_max, input_max + input_count_);
}

void BPN::SetTargetRange(const double* target_min, const double* target_max) {
  target_min_.assign(target_min, target_min + output_count_);
  target_max_.assign(target_max, target_max + output_count_);
}

void BPN::SetInsideRange(double low, double high) {
  inside_low_ = low;
  inside_high_ = high;
}

namespace {
double ScaleInto(double x, double lo, double hi, double in_lo, double in_hi) {
  // An input that never varies has an empty range; the middle of the inside range avoids a
  // division by zero.
  if (hi == lo) return 0.5 * (in_lo + in_hi);
  // Linear without clamping: from [0, 10] into [0, 1], 5 becomes 0.5 and 12 becomes 1.2.
  return in_lo + (x - lo) / (hi - lo) * (in_hi - in_lo);
}
}  // namespace

void BPN::Normalize(int count, double* inputs, double* targets) const {
  // Ranges whose length no longer fits the network, as after loading one of another shape, count
  // as not set.
  const bool scale_inputs = static_cast<int>(input_min_.size()) == input_count_ && input_count_ > 0;
  const bool scale_targets = static_cast<int>(target_min_.size()) == output_count_ && output_count_ > 0;
  for (int s = 0; s < count; ++s) {
    if (scale_inputs && inputs) {
      double* x = inputs + static_cast<std::size_t>(s) * input_count_;
      for (int i = 0; i < input_count_; ++i) x[i] = ScaleInto(x[i], input_min_[i], input_max_[i], inside_low_, inside_high_);
    }
    if (scale_targets && targets) {
      double* t = targets + static_cast<std::size_t>(s) * output_count_;
      for (int j = 0; j < output_count_; ++j) t[j] = ScaleInto(t[j], target_min_[j], target_max_[j], inside_low_, inside_high_);
    }
  }
}

void BPN::DeNormalize(int count, double* outputs) const {
  if (static_cast<int>(target_min_.size()) != output_count_ || output_count_ == 0 || !outputs) return;
  for (int s = 0; s < count; ++s) {
    double* y = outputs + static_cast<std::size_t>(s) * output_count_;
    for (int j = 0; j < output_count_; ++j) {
      // The inverse of Normalize. When the inside range is a single point the position is lost, so
      // the lower target bound is returned. A target with equal bounds comes back as that
      // constant.
      y[j] = inside_high_ == inside_low_ ? target_min_[j]
                                        : ScaleInto(y[j], inside_low_, inside_high_, target_min_[j], target_max_[j]);
    }
  }
}

void BPN::SetFunctype(int layer, int function) {
  // Layer 0 is excluded because its outputs are the inputs themselves. An index outside the
  // network is ignored without a message, as in the other per-layer setters.
  if (layer >= 1 && layer < layer_count_) layers_[layer].function = function;
}
void BPN::SetFunctype(int function) {
  for (int l = 1; l < layer_count_; ++l) layers_[l].function = function;
}
void BPN::SetLearningRate(int layer, double rate) {
  if (layer >= 0 && layer < layer_count_) layers_[layer].learning_rate = rate;
}
void BPN::SetLearningRate(double rate) {
  for (auto& layer : layers_) layer.learning_rate = rate;
}
void BPN::SetMomentum(int layer, double momentum) {
  if (layer >= 0 && layer < layer_count_) layers_[layer].momentum = momentum;
}
void BPN::SetMomentum(double momentum) {
  for (auto& layer : layers_) layer.momentum = momentum;
}
void BPN::SetTrainParam(double error_goal, int epoch, int batch_period, int train_type) {
  error_goal_ = error_goal;
  epoch_ = epoch;
  batch_period_ = batch_period;
  train_type_ = train_type;
}

// ---------------------------------------------------------------------------------------
// output
// ---------------------------------------------------------------------------------------

const char* BPN::FunctionName(int function) {
  switch (function) {
    case FUNC_PURELIN: return "purelin";
    case FUNC_TANSIG: return "tansig";
    default: return "logsig";
  }
}

std::string BPN::SaveNetToString() const {
  std::string out;
  if (!IsLoaded()) return out;
  out += std::to_string(layer_count_);
  out += '\n';
  for (int l = 0; l < layer_count_; ++l) {
    out += std::to_string(layers_[l].units);
    out += l + 1 < layer_count_ ? ' ' : '\n';
  }
  for (int l = 1; l < layer_count_; ++l) {
    const LAYER& layer = layers_[l];
    // The same nesting as in ParseWeightText, lower units outside and upper units inside; the two
    // must change together.
    for (int k = 0; k <= layer.input_units; ++k) {
      for (int j = 1; j <= layer.units; ++j) {
        // Six decimals are kept, so a saved and reloaded network can differ slightly, and a weight
        // of 0.0000001 comes back as 0.
        AppendNumber(out, "%f", layer.W(j, k));
        out += j < layer.units ? ' ' : '\n';
      }
    }
  }
  for (int l = 1; l < layer_count_; ++l) {
    out += FunctionName(layers_[l].function);
    out += '\n';
  }
  return out;
}

bool BPN::SaveNet(const char* path) const {
  if (path == nullptr || !IsLoaded()) return false;
  const std::string text = SaveNetToString();
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The file is closed first, whether or not the write was complete, and a failed close counts as
  // failure since buffered text may only reach the disk then.
  return std::fclose(file) == 0 && written;
}

void BPN::Print() const {
  if (!IsLoaded()) {
    my_error("BPN: no layers");
    return;
  }
  std::string shape;
  for (int l = 0; l < layer_count_; ++l) {
    if (l) shape += '-';
    shape += std::to_string(layers_[l].units);
  }
  my_error("BPN: %d layers %s, gain %f", layer_count_, shape.c_str(), gain_);
  for (int l = 1; l < layer_count_; ++l) {
    my_error("BPN layer %d: %d units from %d, %s, learning rate %f, momentum %f", l, layers_[l].units,
             layers_[l].input_units, FunctionName(layers_[l].function), layers_[l].learning_rate,
             layers_[l].momentum);
  }
}

void BPN::PrintSpecial() const {
  Print();
  // One console line per row of weights, at most ten weights a line (the console line
  // holds 999 characters).
  for (int l = 1; l < layer_count_; ++l) {
    const LAYER& layer = layers_[l];
    for (int k = 0; k <= layer.input_units; ++k) {
      // Splits a wide row into pieces: 25 units give lines starting at units 1, 11 and 21, and j0
      // in the printed line tells which piece it is.
      for (int j0 = 1; j0 <= layer.units; j0 += 10) {
        std::string line;
        for (int j = j0; j < j0 + 10 && j <= layer.units; ++j) {
          if (j > j0) line += ' ';
          AppendNumber(line, "%f", layer.W(j, k));
        }
        my_error("BPN layer %d row %d [%d..]: %s", l, k, j0, line.c_str());
      }
    }
  }
}

std::ostream& operator<<(std::ostream& out, const BPN& net) { return out << net.SaveNetToString(); }
