// Fuzzy inference library.
//
// FIS is a fuzzy inference system read from a section-and-key text file and run on an
// input vector to give one crisp value per output. The player itself does not use it;
// the library stands on its own.
//
// System file (read by RestoreFIS / RestoreFISFromString):
//   - Line-based. A line holds at most kMaxLineLength characters (its newline not
//     counted); a longer line makes the file malformed. Everything from the first '%' of
//     a line is a comment; blanks (and a carriage return) at either end of a line are
//     dropped, and lines left empty are skipped.
//   - "[name]" opens a section; any other line is an entry "key=value" (blanks around
//     the key and the value dropped). String values are in single quotes ('...'); the
//     words of the method keys may also be written bare.
//   - The first section is "[System]" with the keys Name, Type (mamdani, sugeno),
//     Version (not read), NumInputs, NumOutputs, NumRules (integers, each at least 1),
//     AndMethod (min, prod), OrMethod (max, probor), ImpMethod (min, prod), AggMethod
//     (max, probor), DefuzzMethod (centroid, wtsum). Missing method keys and unknown
//     method words keep the defaults mamdani, min, max, min, max, centroid. Other keys
//     are ignored.
//   - Then one section per input and one per output, in order (their names are not
//     checked), with Name, Range=[low high] (default [0 1]), NumMFs (at least 0, before
//     the functions) and the functions MF1 .. MF<NumMFs>, in order, each
//     'name':'type',[p0 p1 ...] with at most five numbers. Inputs take the type words
//     trimf .. smf; outputs also constant and linear. A function with any other type word
//     is a trimf without parameters (which evaluates to 0), accepted only with an empty
//     bracket. Every other function must carry exactly its type's parameter count.
//   - Last a section (name not checked) with one line per rule:
//       <one index per input> , <one index per output> (<weight>) : <connection>
//     An index names a membership function of its variable (1 .. NumMFs), its negative
//     the complement of that function, 0 no part in the rule; the weight is read and not
//     used; the connection is 1 for and, 2 for or. The first NumRules such lines are the
//     rules; anything after them is not read.
//   - Numbers are decimals as get_float reads them (one written with an exponent reads
//     as 0); integers are plain decimals.
// A file that breaks any of these rules (a missing file, a first section other than
// System, a count below 1, a wrong parameter count, a rule index beyond its variable's
// functions, fewer rules than NumRules, an entry that does not parse, a number that is
// not finite, a gaussmf, gauss2mf or gbellmf whose width is 0) is refused with a console
// line (my_error): RestoreFIS returns false and the system keeps what it had.
//
// A system that has not been loaded has no inputs and no outputs; FISRun then writes
// nothing and returns false.
#ifndef RUNTIME_FIS_H
#define RUNTIME_FIS_H

#include <cstddef>
#include <string>
#include <vector>

// Membership function types; each has a fixed parameter count (MemFunc::ParamCount).
enum MEMFUNC {
  MF_TRIMF = 1,
  MF_TRAPMF = 2,
  MF_GAUSSMF = 3,
  MF_GAUSS2MF = 4,
  MF_GBELLMF = 5,
  MF_SIGMF = 6,
  MF_DSIGMF = 7,
  MF_PSIGMF = 8,
  MF_ZMF = 9,
  MF_PIMF = 10,
  MF_SMF = 11,
  MF_LINEAR = 12,
  MF_CONSTANT = 13,
};

struct MemFunc {
  static constexpr int kMaxParams = 5;

  MEMFUNC type = MF_TRIMF;
  std::string name;
  int param_count = 0;  // the parameters held; evaluation needs ParamCount(type)
  float params[kMaxParams] = {};
  float last_input = 0.0f;
  float last_value = 0.0f;

  // The parameter count of a type: 3 trimf, 4 trapmf, 2 gaussmf, 4 gauss2mf, 3 gbellmf,
  // 2 sigmf, 4 dsigmf, 4 psigmf, 2 zmf, 4 pimf, 2 smf, 2 linear, 1 constant; 0 for any
  // other value.
  static int ParamCount(int type);
  // The file word of a type ("trimf" .. "constant"), or "" for any other value.
  static const char* TypeName(int type);
  // The membership of x; 0 when count differs from the type's parameter count.
  static float Membership(int type, const float* params, int count, float x);

  // Sets type and parameters; false (nothing changed) for more than kMaxParams.
  bool Set(MEMFUNC new_type, const float* values, int count);
  // The membership of x, kept with x as the last input and value.
  float Evaluate(float x);
};

struct FuzzyVariable {
  float value = 0.0f;
  float low = 0.0f;  // range, default [0, 1]
  float high = 1.0f;
  std::string name;
  std::vector<MemFunc> mfs;  // function k (1 .. NumMFs()) is mfs[k - 1]

  int NumMFs() const { return static_cast<int>(mfs.size()); }
  MemFunc& MF(int k) { return mfs[static_cast<std::size_t>(k - 1)]; }
  const MemFunc& MF(int k) const { return mfs[static_cast<std::size_t>(k - 1)]; }
  // Every function computes its membership of the current value.
  void Fuzzify();
};

struct Rule {
  enum { CONNECT_AND = 0, CONNECT_OR = 1 };

  int connection = CONNECT_AND;
  // One index per input and per output: k names function k of the variable, -k its
  // complement, 0 no part in the rule.
  std::vector<int> antecedents;
  std::vector<int> consequents;
  float strength = 0.0f;  // firing strength of the last ApplyRule

  int NumAntecedents() const { return static_cast<int>(antecedents.size()); }
  int NumConsequents() const { return static_cast<int>(consequents.size()); }
};

// The fuzzy operators.
float MinAND(float a, float b);
float ProdAND(float a, float b);
float MaxOR(float a, float b);
float ProbOR(float a, float b);  // a + b - a * b
float NOT(float a);              // 1 - a

class FIS {
 public:
  enum { AND_MIN = 0, AND_PROD = 1 };
  enum { OR_MAX = 0, OR_PROBOR = 1 };
  enum { IMP_MIN = 0, IMP_PROD = 1 };
  enum { AGG_MAX = 0, AGG_PROBOR = 1 };
  enum { DEFUZZ_CENTROID = 0, DEFUZZ_WTSUM = 1 };
  enum { TYPE_SUGENO = 0, TYPE_MAMDANI = 1 };
  // What the integrators integrate over an output: its aggregated membership (the
  // area) or x times it (the first moment).
  enum { INTEGRAND_AREA = 0, INTEGRAND_MOMENT = 1 };

  static constexpr std::size_t kMaxLineLength = 1023;
  // NumInputs + NumOutputs at most: a rule line of kMaxLineLength characters names at
  // most this many variables (a digit and a blank each).
  static constexpr int kMaxVariables = static_cast<int>((kMaxLineLength + 1) / 2);
  static constexpr int kMaxRules = 1 << 20;  // NumRules at most
  static constexpr int kMaxRombergLevels = 20;

  // ---- loading (see the header comment) --------------------------------------------
  bool RestoreFIS(const char* path);
  // The same from text; source names it in the console line of a refusal.
  bool RestoreFISFromString(const std::string& text, const char* source = "text");

  // ---- running ---------------------------------------------------------------------
  // inputs[0 .. NumInputs() - 1] in, outputs[0 .. NumOutputs() - 1] out: sets the
  // inputs, fuzzifies, fires every rule and defuzzifies every output. False (nothing
  // written) for a system that has not been loaded.
  bool FISRun(const float* inputs, float* outputs);

  // The steps of FISRun. Indexes out of range are ignored (SetInput returns false,
  // ApplyRule and Imp_Defuzzy give 0).
  bool SetInput(int index, float value);
  void SetInput(const float* values);
  void Fuzzify();
  // The firing strength of rule i (0 .. NumRules() - 1) from the inputs' last
  // memberships: and starts at 1 and combines by the and method, or starts at 0 and
  // combines by the or method; a negative index takes 1 - membership. Kept in the rule.
  float ApplyRule(int i);
  // Output j (0 .. NumOutputs() - 1) from the rules' strengths: 0 unless the
  // defuzzification method is centroid, else the centroid of the aggregated membership
  // over [0, 1] by Simpson's rule with 10 intervals; an area below 0.001 in magnitude
  // gives 0.
  float Imp_Defuzzy(int output);

  // The aggregated membership of output j at x: over the rules naming a function of
  // output j, that function's membership of x (complemented for a negative index)
  // implied by the rule's strength, combined by the aggregation method from 0.
  float Aggregate(int output, float x);
  // The integrand of mode at x: Aggregate, or x * Aggregate.
  float Integrand(int output, float x, int mode);
  // Integrals of the integrand of mode over [low, high]. Simpson: composite rule with
  // intervals (rounded up to even) intervals. Romberg: the trapezoid rule refined by
  // halving levels - 1 times, Richardson-extrapolated (levels 1 .. kMaxRombergLevels;
  // more count as kMaxRombergLevels). Gauss: the two-point Gauss rule on each of
  // intervals equal intervals. Fewer than 1 interval or level gives 0.
  float Simpson(int output, int intervals, float low, float high, int mode);
  float Romberg(int output, int levels, float low, float high, int mode);
  float Gauss(int output, int intervals, float low, float high, int mode);

  // The operators by the system's methods or by a given one (0 min / max, else prod /
  // probor).
  float AND(float a, float b) const { return AND(a, b, and_method_); }
  float OR(float a, float b) const { return OR(a, b, or_method_); }
  static float AND(float a, float b, int method);
  static float OR(float a, float b, int method);
  float Imp(float a, float b) const { return AND(a, b, imp_method_); }
  float Agg(float a, float b) const { return OR(a, b, agg_method_); }

  // ---- state -----------------------------------------------------------------------
  bool IsLoaded() const { return !inputs_.empty() && !outputs_.empty(); }
  const std::string& Name() const { return name_; }
  int Type() const { return type_; }
  int AndMethod() const { return and_method_; }
  int OrMethod() const { return or_method_; }
  int ImpMethod() const { return imp_method_; }
  int AggMethod() const { return agg_method_; }
  int DefuzzMethod() const { return defuzz_method_; }
  int NumInputs() const { return static_cast<int>(inputs_.size()); }
  int NumOutputs() const { return static_cast<int>(outputs_.size()); }
  int NumRules() const { return static_cast<int>(rules_.size()); }
  const FuzzyVariable& Input(int i) const { return inputs_[static_cast<std::size_t>(i)]; }
  const FuzzyVariable& Output(int j) const { return outputs_[static_cast<std::size_t>(j)]; }
  const Rule& GetRule(int i) const { return rules_[static_cast<std::size_t>(i)]; }

 private:
  friend class FisFileReader;

  int and_method_ = AND_MIN;
  int or_method_ = OR_MAX;
  int imp_method_ = IMP_MIN;
  int agg_method_ = AGG_MAX;
  int defuzz_method_ = DEFUZZ_CENTROID;
  int type_ = TYPE_MAMDANI;
  std::string name_;
  std::vector<FuzzyVariable> inputs_;
  std::vector<FuzzyVariable> outputs_;
  std::vector<Rule> rules_;
};

#endif
