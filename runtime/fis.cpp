/*
 * Evaluates fuzzy inference systems and loads them from text. Loading passes lines from ReadLines
 * to a FisFileReader, which fills a fresh FIS that replaces the target only when the whole system
 * was accepted. A run goes from input values to membership degrees, then to one strength per rule,
 * and finally to the centroid of the combined output shape. These steps communicate through stored
 * state, last_value in the input functions and strength in the rules, so they must run in the
 * order FISRun uses. The reader checks rule indexes and parameter counts up front, and the
 * evaluation relies on that.
 */
#include "runtime/fis.h"

#include "runtime/log.h"
#include "runtime/smp_func.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <istream>
#include <sstream>
#include <string_view>
#include <utility>

// ---------------------------------------------------------------------------------------
// membership functions
// ---------------------------------------------------------------------------------------

namespace {

// The spelling a system file uses for the type, and how many parameters it takes.
struct TypeInfo {
  const char* name;
  int params;
};

// Indexed by MEMFUNC.
constexpr TypeInfo kTypes[] = {
    {"", 0},        {"trimf", 3}, {"trapmf", 4}, {"gaussmf", 2}, {"gauss2mf", 4},
    {"gbellmf", 3}, {"sigmf", 2}, {"dsigmf", 4}, {"psigmf", 4},  {"zmf", 2},
    {"pimf", 4},    {"smf", 2},   {"linear", 2}, {"constant", 1},
};

// Guards the index into kTypes. Slot 0, with its empty name, is deliberately not a known type.
bool KnownType(int type) { return type >= MF_TRIMF && type <= MF_CONSTANT; }

// Gives 1 at the centre c and about 0.607 at one sigma to either side. Sigma must not be 0, which
// the file reader ensures by refusing such functions.
float GaussCurve(float sigma, float c, float x) {
  const float u = (x - c) / sigma;
  return std::exp(-0.5f * u * u);
}

// Note: this is 1 / e^(a(c - x) + 1) = e^(a(x - c) - 1), not the logistic
// 1 / (1 + e^(a(c - x))): it is 1/e at x = c and passes 1 for x beyond c + 1/a.
float Sig(float a, float c, float x) { return 1.0f / std::exp(a * (c - x) + 1.0f); }

// Falls smoothly from 1 at a to 0 at b through two parabolas that meet at 0.5 in the middle. With
// a = 0 and b = 4, x = 1 gives 1 - 2/16 = 0.875 and x = 3 gives 2/16 = 0.125.
float Zmf(float a, float b, float x) {
  const float m = 0.5f * (a + b);
  // Equal or reversed ends become a step at the midpoint, which also keeps b - a = 0 out of the
  // divisions below.
  if (a >= b) return x <= m ? 1.0f : 0.0f;
  if (x <= a) return 1.0f;
  if (x >= b) return 0.0f;
  if (x >= m) {
    const float u = (b - x) / (b - a);
    return 2.0f * u * u;
  }
  const float u = (x - a) / (b - a);
  return 1.0f - 2.0f * u * u;
}

// Note: with a < b this is 1 from the midpoint m on (the curve jumps from 0.5 to 1
// there) and 2((x - a)/(b - a))^2 between a and m; with a > b it is a step from 0 to 1
// at a. The second quadratic branch is never reached.
float Smf(float a, float b, float x) {
  const float m = 0.5f * (a + b);
  if (a <= b && x >= m) return 1.0f;
  if (x <= a) return 0.0f;
  if (x >= b) return 1.0f;
  if (x >= m) {
    const float u = (b - x) / (b - a);
    return 1.0f - 2.0f * u * u;
  }
  const float u = (x - a) / (b - a);
  return 2.0f * u * u;
}

}  // namespace

// An unknown type has 0 parameters and, in TypeName, an empty name, so callers may pass an
// unchecked number.
int MemFunc::ParamCount(int type) { return KnownType(type) ? kTypes[type].params : 0; }

const char* MemFunc::TypeName(int type) { return KnownType(type) ? kTypes[type].name : ""; }

float MemFunc::Membership(int type, const float* p, int count, float x) {
  // The count must match the type exactly, so the cases below may index p without further checks.
  // A trimf stored without parameters therefore has degree 0 everywhere.
  if (!KnownType(type) || count != ParamCount(type)) return 0.0f;
  switch (type) {
    case MF_TRIMF:
      // Testing the outer corners first keeps a vertical side from dividing by zero: if p[0]
      // equals p[1], no x that passes this test can be below p[1]. For the triangle 0 2 6, x = 1
      // gives 0.5 and x = 5 gives 0.25.
      if (x <= p[0] || x >= p[2]) return 0.0f;
      if (x < p[1]) return (x - p[0]) / (p[1] - p[0]);
      return (p[2] - x) / (p[2] - p[1]);
    case MF_TRAPMF:
      if (x <= p[0] || x >= p[3]) return 0.0f;
      // The plateau comes before the slopes, so a side of width 0 is answered here and never
      // divided by. For 0 2 4 8, both x = 1 and x = 6 give 0.5.
      if (x >= p[1] && x <= p[2]) return 1.0f;
      if (x < p[1]) return (x - p[0]) / (p[1] - p[0]);
      return (p[3] - x) / (p[3] - p[2]);
    case MF_GAUSSMF:
      return GaussCurve(p[0], p[1], x);
    case MF_GAUSS2MF:
      // The parameters are two pairs of sigma and centre. The left curve applies below the first
      // centre, the right one above the second, and the stretch between them is 1.
      if (x < p[1]) return GaussCurve(p[0], p[1], x);
      if (x > p[3]) return GaussCurve(p[2], p[3], x);
      return 1.0f;
    case MF_GBELLMF:
      // Note: this is (1 + |u|)^(-2b) with u = (x - c)/a, not the bell 1 / (1 + |u|^(2b)):
      // 1 at c like the bell, but with a cusp there instead of a flat top (for b = 1 it
      // is 0.25 at |u| = 1, where the bell is 0.5).
      return std::pow(1.0f + std::fabs((x - p[2]) / p[0]), -2.0f * p[1]);
    case MF_SIGMF:
      return Sig(p[0], p[1], x);
    case MF_DSIGMF:
      return std::fabs(Sig(p[0], p[1], x) - Sig(p[2], p[3], x));
    case MF_PSIGMF:
      return Sig(p[0], p[1], x) * Sig(p[2], p[3], x);
    case MF_ZMF:
      return Zmf(p[0], p[1], x);
    case MF_PIMF:
      // The rising side uses the first pair and the falling side the second. With 0 2 4 6, x = 3
      // gives 1 * 1 = 1 and x = 5 gives 1 * 0.5 = 0.5.
      return Smf(p[0], p[1], x) * Zmf(p[2], p[3], x);
    case MF_SMF:
      return Smf(p[0], p[1], x);
    case MF_LINEAR:
      // The constant term comes first: parameters 2 and 3 at x = 4 give 3 * 4 + 2 = 14. The result
      // is not limited to the range 0 to 1.
      return p[1] * x + p[0];
    case MF_CONSTANT:
      return p[0];
  }
  return 0.0f;
}

bool MemFunc::Set(MEMFUNC new_type, const float* values, int count) {
  // A refused count leaves the function as it was. Whether the count suits the type is not tested
  // here; Membership does that at evaluation.
  if (count < 0 || count > kMaxParams) return false;
  type = new_type;
  param_count = count;
  std::fill(params, params + kMaxParams, 0.0f);
  std::copy(values, values + count, params);
  return true;
}

// Remembers the result because ApplyRule later reads last_value instead of evaluating again.
float MemFunc::Evaluate(float x) {
  last_input = x;
  last_value = Membership(type, params, param_count, x);
  return last_value;
}

void FuzzyVariable::Fuzzify() {
  for (MemFunc& mf : mfs) mf.Evaluate(value);
}

// ---------------------------------------------------------------------------------------
// operators
// ---------------------------------------------------------------------------------------

float MinAND(float a, float b) { return std::min(a, b); }
float ProdAND(float a, float b) { return a * b; }
float MaxOR(float a, float b) { return std::max(a, b); }
// Combines degrees as for independent events: 0.5 and 0.5 give 0.75. The result stays within 0 to
// 1 when both arguments do.
float ProbOR(float a, float b) { return a + b - a * b; }
float NOT(float a) { return 1.0f - a; }

// Any method other than AND_MIN is treated as the product, just as OR below treats any method
// other than OR_MAX as the probabilistic sum.
float FIS::AND(float a, float b, int method) { return method == AND_MIN ? MinAND(a, b) : ProdAND(a, b); }
float FIS::OR(float a, float b, int method) { return method == OR_MAX ? MaxOR(a, b) : ProbOR(a, b); }

// ---------------------------------------------------------------------------------------
// running
// ---------------------------------------------------------------------------------------

bool FIS::SetInput(int index, float value) {
  if (index < 0 || index >= NumInputs()) return false;
  inputs_[static_cast<std::size_t>(index)].value = value;
  return true;
}

// The array must hold at least NumInputs() values, in the order in which the input sections stood
// in the file.
void FIS::SetInput(const float* values) {
  for (int i = 0; i < NumInputs(); ++i) SetInput(i, values[i]);
}

void FIS::Fuzzify() {
  for (FuzzyVariable& v : inputs_) v.Fuzzify();
}

// Folds the degrees of the inputs a rule names into one strength and stores it in the rule for
// Aggregate. Fuzzify must have run for the current inputs, otherwise the degrees are those of an
// earlier run.
float FIS::ApplyRule(int i) {
  if (i < 0 || i >= NumRules()) return 0.0f;
  Rule& rule = rules_[static_cast<std::size_t>(i)];
  const bool is_and = rule.connection == Rule::CONNECT_AND;
  // The neutral start values: 1 changes neither a minimum nor a product, and 0 changes neither a
  // maximum nor a probabilistic sum. A rule that names no input therefore keeps strength 1 under
  // AND and 0 under OR.
  float strength = is_and ? 1.0f : 0.0f;
  for (int k = 0; k < rule.NumAntecedents(); ++k) {
    const int index = rule.antecedents[static_cast<std::size_t>(k)];
    // Indexes count from 1, so 0 is free to mean that the rule ignores this input, and a negative
    // index means the complement. With min, antecedents "1 -2" and degrees 0.7 and 0.4 give
    // min(0.7, 1 - 0.4) = 0.6.
    if (index == 0) continue;
    const float mu = inputs_[static_cast<std::size_t>(k)].MF(std::abs(index)).last_value;
    const float term = index < 0 ? NOT(mu) : mu;
    strength = is_and ? AND(strength, term) : OR(strength, term);
  }
  rule.strength = strength;
  return strength;
}

// Height of the combined output shape at one point x. Each rule that names this output contributes
// its membership degree there, shaped by the strength from the last ApplyRule. Evaluating
// overwrites the last value in the output functions, which is harmless because rule strengths read
// only the input ones.
float FIS::Aggregate(int output, float x) {
  if (output < 0 || output >= NumOutputs()) return 0.0f;
  FuzzyVariable& out = outputs_[static_cast<std::size_t>(output)];
  float total = 0.0f;
  for (const Rule& rule : rules_) {
    const int index = rule.consequents[static_cast<std::size_t>(output)];
    if (index == 0) continue;
    const float mu = out.MF(std::abs(index)).Evaluate(x);
    total = Agg(total, Imp(rule.strength, index < 0 ? NOT(mu) : mu));
  }
  return total;
}

// Selects between the two integrals of the centroid: the plain height for the area, or x times the
// height for the moment.
float FIS::Integrand(int output, float x, int mode) {
  const float mu = Aggregate(output, x);
  return mode == INTEGRAND_MOMENT ? x * mu : mu;
}

float FIS::Simpson(int output, int intervals, float low, float high, int mode) {
  if (output < 0 || output >= NumOutputs() || intervals < 1) return 0.0f;
  // Simpson's rule needs an even number of intervals, so an odd count is rounded up: 3 becomes 4.
  const int n = intervals + (intervals % 2);
  const float h = (high - low) / static_cast<float>(n);
  float sum = Integrand(output, low, mode) + Integrand(output, high, mode);
  for (int k = 1; k < n; ++k) {
    // Inner points alternate between weight 4 at odd k and 2 at even k, while the two end points
    // above count once. Ten intervals over [0, 1] mean h = 0.1 and 11 evaluations of the whole
    // rule base.
    sum += (k % 2 ? 4.0f : 2.0f) * Integrand(output, low + h * static_cast<float>(k), mode);
  }
  return sum * h / 3.0f;
}

// Refines a trapezoid sum by halving the step and extrapolates from the successive rows. The cost
// doubles with each level, and the level count is capped to the size of the local arrays.
float FIS::Romberg(int output, int levels, float low, float high, int mode) {
  if (output < 0 || output >= NumOutputs() || levels < 1) return 0.0f;
  levels = std::min(levels, kMaxRombergLevels);
  // r[m] holds the row of the level being built, prev the row before it.
  float prev[kMaxRombergLevels];
  float r[kMaxRombergLevels];
  float h = high - low;
  r[0] = 0.5f * h * (Integrand(output, low, mode) + Integrand(output, high, mode));
  for (int level = 1; level < levels; ++level) {
    // The row before has exactly level entries, so no uninitialised element is copied.
    std::copy(r, r + level, prev);
    // Halve the step: the trapezoid sum of the finer grid adds the midpoints.
    const long points = 1L << (level - 1);
    // Only the new grid points are evaluated; the old ones are already contained in prev[0]. They
    // lie halfway between the old ones, which is why h must still be the old step in this loop.
    float mid = 0.0f;
    for (long k = 0; k < points; ++k) {
      mid += Integrand(output, low + h * (static_cast<float>(k) + 0.5f), mode);
    }
    h *= 0.5f;
    r[0] = 0.5f * prev[0] + h * mid;
    float factor = 1.0f;
    for (int m = 1; m <= level; ++m) {
      factor *= 4.0f;
      // The divisors are 3, 15, 63 and so on, each cancelling the next error term. For f(x) = x *
      // x on [0, 1], r[0] goes from 0.5 to 0.375, and r[1] = 0.375 - 0.125 / 3 = 0.3333.
      r[m] = r[m - 1] + (r[m - 1] - prev[m - 1]) / (factor - 1.0f);
    }
  }
  return r[levels - 1];
}

float FIS::Gauss(int output, int intervals, float low, float high, int mode) {
  if (output < 0 || output >= NumOutputs() || intervals < 1) return 0.0f;
  const float width = (high - low) / static_cast<float>(intervals);
  // The two-point Gauss rule places its samples at this distance on either side of each interval's
  // centre, with equal weights. It is exact for cubics and never evaluates the interval ends.
  const float offset = width / (2.0f * std::sqrt(3.0f));
  float sum = 0.0f;
  for (int k = 0; k < intervals; ++k) {
    const float centre = low + width * (static_cast<float>(k) + 0.5f);
    sum += Integrand(output, centre - offset, mode) + Integrand(output, centre + offset, mode);
  }
  return sum * 0.5f * width;
}

float FIS::Imp_Defuzzy(int output) {
  // Any method but the centroid yields 0, so a file that selects wtsum loads but gives 0 for its
  // outputs.
  if (output < 0 || output >= NumOutputs() || defuzz_method_ != DEFUZZ_CENTROID) return 0.0f;
  // Note: the centroid is taken over [0, 1] whatever the output's range.
  const float area = Simpson(output, 10, 0.0f, 1.0f, INTEGRAND_AREA);
  // When no rule has fired the shape is flat at 0, and this returns 0 in place of a division by a
  // vanishing area.
  if (std::fabs(area) < 0.001f) return 0.0f;
  // The moment is taken over the same grid as the area. An area of 0.2 and a moment of 0.1 put the
  // centroid at 0.5.
  return Simpson(output, 10, 0.0f, 1.0f, INTEGRAND_MOMENT) / area;
}

// The caller supplies NumInputs() values and room for NumOutputs() results. Without a loaded
// system, outputs is left untouched.
bool FIS::FISRun(const float* inputs, float* outputs) {
  if (!IsLoaded()) return false;
  SetInput(inputs);
  Fuzzify();
  // All strengths must be in place before the first output is defuzzified, because each output is
  // aggregated over the whole rule list.
  for (int i = 0; i < NumRules(); ++i) ApplyRule(i);
  for (int j = 0; j < NumOutputs(); ++j) outputs[j] = Imp_Defuzzy(j);
  return true;
}

// ---------------------------------------------------------------------------------------
// the system file
// ---------------------------------------------------------------------------------------

namespace {

// Carriage return counts as blank because files are opened in binary mode, so lines ending in
// "\r\n" read the same as those ending in "\n".
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves s past the leading digits; how many there were.
std::size_t SkipDigits(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && IsDigit(s[n])) ++n;
  s.remove_prefix(n);
  return n;
}

// A whole token as an integer: an optional '-' and digits (saturating at the int range).
bool ParseInt(std::string_view token, int& value) {
  std::string_view rest = token;
  if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
  if (SkipDigits(rest) == 0 || !rest.empty()) return false;
  // A string_view has no terminator, so the token is copied before being passed on as a C string.
  const std::string copy(token);
  value = get_int(copy.c_str());
  return true;
}

// A whole token as a decimal: [-]digits[.digits][e[+-]digits] with at least one digit
// before the exponent, read by get_float; the value must be finite.
bool ParseReal(std::string_view token, float& value) {
  std::string_view rest = token;
  if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
  std::size_t digits = SkipDigits(rest);
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    digits += SkipDigits(rest);
  }
  // One digit on either side of the point is enough: ".5" and "5." pass, while "." and "-" do not.
  // A leading plus sign is refused, though the exponent may have one.
  if (digits == 0) return false;
  if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
    rest.remove_prefix(1);
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) rest.remove_prefix(1);
    if (SkipDigits(rest) == 0) return false;
  }
  if (!rest.empty()) return false;
  const std::string copy(token);
  value = get_float(copy.c_str());
  return std::isfinite(value);
}

// The blank- (or comma-) separated tokens of s.
std::vector<std::string_view> Tokens(std::string_view s) {
  // The tokens are views into s and stay valid only as long as its text. Runs of separators yield
  // no empty tokens, so "1, 2,,3" gives three.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (IsBlank(s[i]) || s[i] == ',')) ++i;
    const std::size_t start = i;
    while (i < s.size() && !IsBlank(s[i]) && s[i] != ',') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Exactly count integers separated by blanks.
bool ParseInts(std::string_view s, std::size_t count, std::vector<int>& values) {
  const std::vector<std::string_view> tokens = Tokens(s);
  // An exact match is required. On failure values may be partly filled, which does no harm in
  // RuleLine because it drops the rule.
  if (tokens.size() != count) return false;
  values.assign(count, 0);
  for (std::size_t k = 0; k < count; ++k) {
    if (!ParseInt(tokens[k], values[k])) return false;
  }
  return true;
}

// "[v0 v1 ...]" with at most capacity numbers; their count into count.
bool ParseBracket(std::string_view s, float* values, int capacity, int& count) {
  s = Trim(s);
  if (s.size() < 2 || s.front() != '[' || s.back() != ']') return false;
  const std::vector<std::string_view> tokens = Tokens(s.substr(1, s.size() - 2));
  // Checked before anything is stored, so the caller's array cannot overflow. Empty brackets are
  // valid and give a count of 0.
  if (tokens.size() > static_cast<std::size_t>(capacity)) return false;
  count = static_cast<int>(tokens.size());
  for (int k = 0; k < count; ++k) {
    if (!ParseReal(tokens[static_cast<std::size_t>(k)], values[k])) return false;
  }
  return true;
}

// A quoted string at the start of s ('...'); s moves past its closing quote.
bool TakeQuoted(std::string_view& s, std::string& out) {
  s = Trim(s);
  if (s.empty() || s.front() != '\'') return false;
  // There is no escape for a quote, so the string ends at the next one. From "'low':'trimf',[0 1
  // 2]" this takes low and leaves ":'trimf',[0 1 2]".
  const std::size_t close = s.find('\'', 1);
  if (close == std::string_view::npos) return false;
  out.assign(s.substr(1, close - 1));
  s.remove_prefix(close + 1);
  return true;
}

// A string value: the whole value quoted, or (for the method words) bare.
bool ParseString(std::string_view value, std::string& out) {
  value = Trim(value);
  if (value.empty() || value.front() != '\'') {
    out.assign(value);
    return true;
  }
  // After the closing quote nothing but blanks may follow.
  return TakeQuoted(value, out) && Trim(value).empty();
}

// The index of word among the choices, or -1.
int Choice(const std::string& word, std::initializer_list<const char*> choices) {
  // Callers store the returned position directly as the method or type, so the order of the words
  // in a list carries meaning.
  int index = 0;
  for (const char* c : choices) {
    if (word == c) return index;
    ++index;
  }
  return -1;
}

}  // namespace

// Reads a system file line by line into a fresh FIS.
class FisFileReader {
 public:
  // Keeps a reference and appends variables and rules to it, so fis must outlive the reader and
  // start out empty.
  explicit FisFileReader(FIS& fis) : fis_(fis) {}

  // One line of the file without its newline; false with error() set.
  bool Line(std::string_view line);
  // After the last line: whether the whole system was read.
  bool Finish();
  const std::string& error() const { return error_; }

 private:
  // Stages are passed in this order and never go back. In kVariables, variable_ tells which
  // section is open.
  enum Stage { kStart, kSystem, kVariables, kRules, kDone };

  bool Fail(const char* what) {
    error_ = what;
    return false;
  }
  bool Section(std::string_view name);
  bool SystemEntry(std::string_view key, std::string_view value);
  bool VariableEntry(std::string_view key, std::string_view value);
  bool MembershipFunction(std::string_view key, std::string_view value);
  bool RuleLine(std::string_view line);
  bool CloseSystem();
  bool CloseVariable();
  // Valid only once Section has opened a variable, since back() needs a non-empty vector. Inputs
  // are all read before outputs, so the last element is the one being filled.
  FuzzyVariable& Current() { return CurrentIsOutput() ? fis_.outputs_.back() : fis_.inputs_.back(); }
  bool CurrentIsOutput() const { return variable_ >= num_inputs_; }

  FIS& fis_;
  std::string error_;
  Stage stage_ = kStart;
  int num_inputs_ = 0;
  int num_outputs_ = 0;
  int num_rules_ = 0;
  int variable_ = -1;  // the variable section being read: inputs first, then outputs
  int num_mfs_ = -1;   // its NumMFs (-1 not given yet)
};

bool FisFileReader::Line(std::string_view line) {
  // Everything after the last expected rule is ignored, whatever it contains.
  if (stage_ == kDone) return true;
  if (line.size() > FIS::kMaxLineLength) return Fail("line too long");
  if (line.find('\0') != std::string_view::npos) return Fail("not a text file");
  // The cut is made before quotes are looked at, so a percent sign inside a quoted string starts a
  // comment as well.
  const std::size_t comment = line.find('%');
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  line = Trim(line);
  if (line.empty()) return true;
  if (line.front() == '[') {
    if (line.back() != ']') return Fail("section header without ']'");
    return Section(line.substr(1, line.size() - 2));
  }
  // Rule lines contain no equals sign, so they must branch off before the search for one.
  if (stage_ == kRules) return RuleLine(line);
  // The split is at the first equals sign; a later one belongs to the value.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return Fail("entry without '='");
  const std::string_view key = Trim(line.substr(0, eq));
  const std::string_view value = line.substr(eq + 1);
  switch (stage_) {
    case kSystem: return SystemEntry(key, value);
    case kVariables: return VariableEntry(key, value);
    default: return Fail("entry before the System section");
  }
}

bool FisFileReader::Section(std::string_view name) {
  switch (stage_) {
    case kStart:
      if (name != "System") return Fail("first section is not System");
      stage_ = kSystem;
      return true;
    case kSystem:
      // The counts are checked as the System section ends, because from here on they decide what
      // each following section is.
      if (!CloseSystem()) return false;
      stage_ = kVariables;
      break;
    case kVariables:
      if (!CloseVariable()) return false;
      break;
    case kRules:
      return Fail("fewer rules than NumRules");
    case kDone:
      return true;
  }
  // The next variable section, or the rules once every variable is read.
  ++variable_;
  num_mfs_ = -1;
  if (variable_ < num_inputs_) {
    fis_.inputs_.emplace_back();
  } else if (variable_ < num_inputs_ + num_outputs_) {
    fis_.outputs_.emplace_back();
  } else {
    stage_ = kRules;
  }
  return true;
}

bool FisFileReader::SystemEntry(std::string_view key, std::string_view value) {
  // Converts one of the three counts. A bad range is not noticed here but in CloseSystem, once all
  // entries have been seen.
  auto count = [&](int& n) {
    return ParseInt(Trim(value), n) ? true : Fail("count is not an integer");
  };
  if (key == "NumInputs") return count(num_inputs_);
  if (key == "NumOutputs") return count(num_outputs_);
  if (key == "NumRules") return count(num_rules_);
  if (key == "Version") return true;
  std::string word;
  if (!ParseString(value, word)) return Fail("unterminated string");
  // Unknown words keep the defaults.
  auto method = [&](int& target, std::initializer_list<const char*> choices) {
    const int c = Choice(word, choices);
    if (c >= 0) target = c;
    return true;
  };
  if (key == "Name") {
    fis_.name_ = word;
    return true;
  }
  // The positions are what gets stored: sugeno is 0 and mamdani is 1. The lists below work alike,
  // so reordering one would change the meaning of loaded files.
  if (key == "Type") return method(fis_.type_, {"sugeno", "mamdani"});
  if (key == "AndMethod") return method(fis_.and_method_, {"min", "prod"});
  if (key == "OrMethod") return method(fis_.or_method_, {"max", "probor"});
  if (key == "ImpMethod") return method(fis_.imp_method_, {"min", "prod"});
  if (key == "AggMethod") return method(fis_.agg_method_, {"max", "probor"});
  if (key == "DefuzzMethod") return method(fis_.defuzz_method_, {"centroid", "wtsum"});
  // Entries with other keys are accepted and dropped.
  return true;
}

bool FisFileReader::CloseSystem() {
  if (num_inputs_ < 1 || num_outputs_ < 1 || num_rules_ < 1) return Fail("count below 1");
  // Every rule line holds one number per input and output, so more variables than a
  // line can name are no system's; the bound also keeps their sum an int.
  if (num_inputs_ + static_cast<long long>(num_outputs_) > FIS::kMaxVariables) return Fail("count above its bound");
  if (num_rules_ > FIS::kMaxRules) return Fail("count above its bound");
  return true;
}

bool FisFileReader::CloseVariable() {
  if (num_mfs_ < 0) return Fail("variable without NumMFs");
  // More functions than announced are already refused when they are read, so a mismatch here means
  // too few.
  if (Current().NumMFs() != num_mfs_) return Fail("fewer membership functions than NumMFs");
  return true;
}

bool FisFileReader::VariableEntry(std::string_view key, std::string_view value) {
  FuzzyVariable& v = Current();
  if (key == "Name") return ParseString(value, v.name) ? true : Fail("unterminated string");
  if (key == "Range") {
    float range[2];
    int n = 0;
    if (!ParseBracket(value, range, 2, n) || n != 2) return Fail("range is not two numbers");
    v.low = range[0];
    v.high = range[1];
    return true;
  }
  if (key == "NumMFs") {
    if (num_mfs_ >= 0) return Fail("NumMFs given twice");
    // -1 stands for "not given yet", so a negative count cannot be allowed in from the file.
    if (!ParseInt(Trim(value), num_mfs_) || num_mfs_ < 0) return Fail("bad NumMFs");
    return true;
  }
  // The rest of the key is the function's number: "MF2" passes on "2". Other unknown keys are
  // ignored.
  if (key.substr(0, 2) == "MF") return MembershipFunction(key.substr(2), value);
  return true;
}

bool FisFileReader::MembershipFunction(std::string_view number, std::string_view value) {
  FuzzyVariable& v = Current();
  int k = 0;
  // Functions must arrive as 1, 2, 3 without gaps, because rules refer to them by position. Since
  // num_mfs_ is -1 until NumMFs is read, a function placed before that entry is refused too.
  if (!ParseInt(number, k) || k != v.NumMFs() + 1 || k > num_mfs_) {
    return Fail("membership function out of order or beyond NumMFs");
  }
  // Filled locally and appended only after every check, in the form 'name':'type',[parameters].
  MemFunc mf;
  std::string type_word;
  if (!TakeQuoted(value, mf.name)) return Fail("membership function without a quoted name");
  value = Trim(value);
  if (value.empty() || value.front() != ':') return Fail("membership function without ':'");
  value.remove_prefix(1);
  if (!TakeQuoted(value, type_word)) return Fail("membership function without a quoted type");
  value = Trim(value);
  if (value.empty() || value.front() != ',') return Fail("membership function without ','");
  value.remove_prefix(1);
  float params[MemFunc::kMaxParams];
  int count = 0;
  if (!ParseBracket(value, params, MemFunc::kMaxParams, count)) {
    return Fail("membership function parameters are not up to five numbers in brackets");
  }
  // Inputs know the types up to smf, outputs all of them; any other word is a trimf
  // without parameters.
  const int last = CurrentIsOutput() ? MF_CONSTANT : MF_SMF;
  int type = MF_TRIMF;
  int expected = 0;
  for (int t = MF_TRIMF; t <= last; ++t) {
    if (type_word == MemFunc::TypeName(t)) {
      type = t;
      expected = MemFunc::ParamCount(t);
    }
  }
  // An unrecognised type word expects no parameters, so it passes only with empty brackets; the
  // resulting function has degree 0 everywhere.
  if (count != expected) return Fail("wrong parameter count for the membership function");
  // A width of 0 leaves these functions undefined (a division by zero).
  const bool zero_width = (type == MF_GAUSSMF && params[0] == 0.0f) ||
                          (type == MF_GAUSS2MF && (params[0] == 0.0f || params[2] == 0.0f)) ||
                          (type == MF_GBELLMF && params[0] == 0.0f);
  if (zero_width) return Fail("membership function of width 0");
  // Set cannot refuse here, because ParseBracket has already limited count to kMaxParams.
  mf.Set(static_cast<MEMFUNC>(type), params, count);
  v.mfs.push_back(std::move(mf));
  return true;
}

bool FisFileReader::RuleLine(std::string_view line) {
  // <antecedents> , <consequents> (<weight>) : <connection>
  const std::size_t comma = line.find(',');
  // The separators must stand in this order, as in "1 -2, 3 (1) : 1". The first comma divides
  // inputs from outputs, so the input indexes themselves are separated by blanks.
  const std::size_t open = line.find('(');
  const std::size_t close = line.find(')');
  const std::size_t colon = line.find(':');
  if (comma == std::string_view::npos || open == std::string_view::npos ||
      close == std::string_view::npos || colon == std::string_view::npos ||
      !(comma < open && open < close && close < colon) ||
      !Trim(line.substr(close + 1, colon - close - 1)).empty()) {
    return Fail("rule line is not 'inputs, outputs (weight) : connection'");
  }
  Rule rule;
  float weight = 0.0f;
  int connection = 0;
  if (!ParseInts(line.substr(0, comma), fis_.inputs_.size(), rule.antecedents)) {
    return Fail("rule without one integer per input");
  }
  if (!ParseInts(line.substr(comma + 1, open - comma - 1), fis_.outputs_.size(), rule.consequents)) {
    return Fail("rule without one integer per output");
  }
  if (!ParseReal(Trim(line.substr(open + 1, close - open - 1)), weight)) return Fail("rule weight is not a number");
  if (!ParseInt(Trim(line.substr(colon + 1)), connection) || (connection != 1 && connection != 2)) {
    return Fail("rule connection is not 1 or 2");
  }
  // With three functions, -3 to 3 is allowed, 0 included. ApplyRule and Aggregate look functions
  // up by the absolute index without a test of their own, so they depend on this check; it also
  // keeps INT_MIN away from std::abs.
  auto in_range = [](const std::vector<int>& indexes, const std::vector<FuzzyVariable>& vars) {
    for (std::size_t k = 0; k < indexes.size(); ++k) {
      // Compared as magnitudes without negating (INT_MIN has no positive).
      if (indexes[k] > vars[k].NumMFs() || indexes[k] < -vars[k].NumMFs()) return false;
    }
    return true;
  };
  if (!in_range(rule.antecedents, fis_.inputs_) || !in_range(rule.consequents, fis_.outputs_)) {
    return Fail("rule index beyond its variable's membership functions");
  }
  rule.connection = connection == 1 ? Rule::CONNECT_AND : Rule::CONNECT_OR;
  fis_.rules_.push_back(std::move(rule));
  // The last announced rule completes the system. CloseSystem has ensured that at least one was
  // announced, so this point can be reached.
  if (fis_.NumRules() == num_rules_) stage_ = kDone;
  return true;
}

bool FisFileReader::Finish() {
  switch (stage_) {
    case kStart: return Fail("no System section");
    // CloseSystem reports its own reason when the counts are bad; only with good counts is the
    // missing section the message.
    case kSystem: return CloseSystem() ? Fail("no variable sections") : false;
    case kVariables:
      if (!CloseVariable()) return false;
      // variable_ counts from 0, so variable_ + 1 is the number of variable sections opened so
      // far.
      return Fail(variable_ + 1 < num_inputs_ + num_outputs_ ? "fewer variable sections than inputs and outputs"
                                                             : "no rules section");
    case kRules: return Fail("fewer rules than NumRules");
    case kDone: return true;
  }
  return false;
}

namespace {

// Reads lines from in into reader, stopping at the first line that a reader refuses or
// that is too long (read no further than one character past the limit).
bool ReadLines(std::istream& in, FisFileReader& reader, int& line_number) {
  std::string line;
  line_number = 0;
  // Characters are taken straight from the buffer so that an overlong line can be abandoned early
  // instead of being read to its end.
  std::streambuf* buf = in.rdbuf();
  for (;;) {
    line.clear();
    int c = 0;
    // Tells an empty line, where the newline was read, from the end of the input, where nothing
    // was.
    bool any = false;
    while ((c = buf->sbumpc()) != std::char_traits<char>::eof()) {
      any = true;
      if (c == '\n') break;
      line.push_back(static_cast<char>(c));
      // Stopping one character past the limit is enough for Line to see that the line is too long.
      if (line.size() > FIS::kMaxLineLength) break;
    }
    if (!any) return reader.Finish();
    ++line_number;
    if (!reader.Line(line)) return false;
    // The last line may lack a newline: it has been handled like the others, and the end of input
    // is dealt with here. An error from Finish carries the number of the last line read.
    if (c == std::char_traits<char>::eof()) return reader.Finish();
  }
}

bool Restore(FIS& target, std::istream& in, const char* source) {
  // Reading into a separate object means that a refused file leaves the target's previous system
  // intact.
  FIS fresh;
  FisFileReader reader(fresh);
  int line_number = 0;
  if (!ReadLines(in, reader, line_number)) {
    my_error("FIS file %s refused at line %d: %s", source, line_number, reader.error().c_str());
    return false;
  }
  target = std::move(fresh);
  return true;
}

}  // namespace

bool FIS::RestoreFIS(const char* path) {
  // A null path is replaced by an empty one because a stream cannot be constructed from a null
  // pointer; the message then prints (null).
  std::ifstream in(path ? path : "", std::ios::binary);
  if (!in) {
    my_error("FIS file %s cannot be read", path ? path : "(null)");
    return false;
  }
  return Restore(*this, in, path);
}

// Reads the same format from memory under the same rules as a file; source serves only to name the
// text in an error message.
bool FIS::RestoreFISFromString(const std::string& text, const char* source) {
  std::istringstream in(text);
  return Restore(*this, in, source);
}
