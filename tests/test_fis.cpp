/*
 * Checks a fuzzy inference system from its single membership functions up to whole files, against
 * values worked out by hand. Most system tests start from one fixture file: Edited changes one
 * passage of its text, RestoreFISFromString loads the result, and Run2 feeds two inputs through
 * it. A run leaves state behind in the system, namely rule strengths and the last value of each
 * input function, and the tests read these afterwards, so a run has to come before such checks.
 * Integrators are tested on small one-rule systems whose areas and centroids are known in closed
 * form. The last part feeds the reader odd and broken text.
 */
#include "runtime/fis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// SOURCE_DIR has to be a string literal, because it is joined to the rest of the path at compile
// time.
const char* const kKickPower = SOURCE_DIR "/tests/fixtures/fis/kickpower.fis";

// Reads in binary mode so the edits work on the exact bytes. A file that can't be opened gives an
// empty string, which then shows up as a failed search in Edited.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The fixture with the first occurrence of from replaced by to.
std::string Edited(const std::string& from, const std::string& to) {
  // Only the first match changes, so a passage that may occur in several sections needs a
  // neighbouring line to pin it down, as in "NumMFs=2\nMF1='near'".
  std::string text = ReadFile(kKickPower);
  const std::size_t at = text.find(from);
  // Fails the test when the fixture no longer holds the passage; otherwise a case could run on
  // unedited text. ASSERT_NE can't be used in a function that returns a value, so the check
  // doesn't stop here and the next line must guard replace, which throws for npos.
  EXPECT_NE(at, std::string::npos) << "fixture has no " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// One input whose single function is 1 on [0, 1], one output with the given function,
// one rule joining them; implication by product, so that the rule's output membership is
// the output function itself wherever the input lies in [0, 1].
std::string OneRuleSystem(const std::string& output_mf) {
  // No Range is given for the output. The centroid of 2/3 expected for the line x further down
  // holds only if the reader then takes [0, 1].
  return "[System]\nName='one'\nNumInputs=1\nNumOutputs=1\nNumRules=1\nImpMethod='prod'\n"
         "[Input1]\nNumMFs=1\nMF1='all':'trapmf',[-1 0 1 2]\n"
         "[Output1]\nNumMFs=1\nMF1='out':" + output_mf + "\n"
         "[Rules]\n1, 1 (1) : 1\n";
}

// For systems with exactly two inputs and one output, since the arrays have just that room. The
// output starts at -99, which no caller expects, so a run that leaves it unwritten can't pass for
// a result. Rule strengths and last values stay in fis for the caller to inspect.
float Run2(FIS& fis, float a, float b) {
  const float in[2] = {a, b};
  float out[1] = {-99.0f};
  EXPECT_TRUE(fis.FISRun(in, out));
  return out[0];
}

// At distance 5 and angle 30: near 1, far 0, small 2/3, large 1/3. The rules fire with
// min(1, 2/3), max(0, 1/3) and min(1, 1 - 1/3); soft is clipped at 2/3, hard at 1/3, and
// Simpson's rule on the 11 points 0, 0.1, .. 1 of that aggregate gives 4.61333 / 10.4.
constexpr float kKickPowerAt5And30 = 4.613333f / 10.4f;

}  // namespace

// ---- membership functions -------------------------------------------------------------

TEST(FisMembership, EveryTypeAtAFewPoints) {
  const float e = std::exp(1.0f);
  struct Case {
    int type;
    std::vector<float> params;
    float x;
    float expected;
  };
  // Parameter order can be read off the rows. gaussmf takes width, then centre, so {2, 1} at 3 is
  // one width out and gives exp(-1/2); gauss2mf takes two such pairs with a plateau of 1 between
  // the centres. linear is offset, then slope: 0.5 + 2 * 1 = 2.5. zmf on {0, 2} at 0.5 is 1 - 2 *
  // 0.25^2 = 0.875. dsigmf comes out positive although its first sigmoid is the smaller one in
  // both rows.
  const std::vector<Case> cases = {
      {MF_TRIMF, {0, 0.5f, 1}, 0.5f, 1},   {MF_TRIMF, {0, 0.5f, 1}, 0, 0},
      {MF_TRIMF, {0, 0.5f, 1}, 1, 0},      {MF_TRIMF, {0, 0.5f, 1}, 0.25f, 0.5f},
      {MF_TRIMF, {0, 0.5f, 1}, 0.75f, 0.5f}, {MF_TRIMF, {0, 0.5f, 1}, -3, 0},
      {MF_TRAPMF, {0, 1, 2, 4}, 0, 0},     {MF_TRAPMF, {0, 1, 2, 4}, 0.5f, 0.5f},
      {MF_TRAPMF, {0, 1, 2, 4}, 1, 1},     {MF_TRAPMF, {0, 1, 2, 4}, 2, 1},
      {MF_TRAPMF, {0, 1, 2, 4}, 3, 0.5f},  {MF_TRAPMF, {0, 1, 2, 4}, 4, 0},
      {MF_GAUSSMF, {2, 1}, 1, 1},          {MF_GAUSSMF, {2, 1}, 3, 1 / std::sqrt(e)},
      {MF_GAUSSMF, {2, 1}, -1, 1 / std::sqrt(e)},
      {MF_GAUSS2MF, {1, 0, 2, 3}, -1, 1 / std::sqrt(e)},
      {MF_GAUSS2MF, {1, 0, 2, 3}, 1.5f, 1}, {MF_GAUSS2MF, {1, 0, 2, 3}, 3, 1},
      {MF_GAUSS2MF, {1, 0, 2, 3}, 5, 1 / std::sqrt(e)},
      // (1 + |x - c| / a)^(-2b), a = 2, b = 1, c = 0.
      {MF_GBELLMF, {2, 1, 0}, 0, 1},       {MF_GBELLMF, {2, 1, 0}, 2, 0.25f},
      {MF_GBELLMF, {2, 1, 0}, -4, 1.0f / 9},
      // 1 / e^(a(c - x) + 1), a = 2, c = 1: 1/e at c, above 1 beyond c + 1/a.
      {MF_SIGMF, {2, 1}, 1, 1 / e},        {MF_SIGMF, {2, 1}, 0, 1 / (e * e * e)},
      {MF_SIGMF, {2, 1}, 2, e},
      {MF_DSIGMF, {2, 1, 1, 0}, 1, 1 - 1 / e},
      {MF_DSIGMF, {2, 1, 1, 0}, 0, 1 / e - 1 / (e * e * e)},
      {MF_PSIGMF, {2, 1, 1, 0}, 1, 1 / e}, {MF_PSIGMF, {2, 1, 1, 0}, 0, 1 / (e * e * e * e)},
      {MF_ZMF, {0, 2}, -1, 1},             {MF_ZMF, {0, 2}, 0, 1},
      {MF_ZMF, {0, 2}, 0.5f, 0.875f},      {MF_ZMF, {0, 2}, 1, 0.5f},
      {MF_ZMF, {0, 2}, 1.5f, 0.125f},      {MF_ZMF, {0, 2}, 2, 0},
      {MF_ZMF, {2, 0}, 1, 1},              {MF_ZMF, {2, 0}, 1.5f, 0},
      // smf is 1 from the midpoint on when a < b; a step at a when a > b.
      {MF_SMF, {0, 2}, -1, 0},             {MF_SMF, {0, 2}, 0, 0},
      {MF_SMF, {0, 2}, 0.5f, 0.125f},      {MF_SMF, {0, 2}, 1, 1},
      {MF_SMF, {0, 2}, 1.5f, 1},           {MF_SMF, {2, 0}, 1.5f, 0},
      {MF_SMF, {2, 0}, 2.5f, 1},
      {MF_PIMF, {0, 2, 3, 5}, 0.5f, 0.125f}, {MF_PIMF, {0, 2, 3, 5}, 4, 0.5f},
      {MF_PIMF, {0, 2, 3, 5}, 6, 0},
      {MF_LINEAR, {0.5f, 2}, 1, 2.5f},     {MF_LINEAR, {0.5f, 2}, -1, -1.5f},
      {MF_CONSTANT, {0.7f}, 123, 0.7f},
      // A parameter count that does not match the type gives 0.
      {MF_TRIMF, {0, 0.5f}, 0.25f, 0},     {MF_GAUSSMF, {2, 1, 0}, 1, 0},
      {MF_CONSTANT, {}, 0, 0},             {MF_LINEAR, {1}, 1, 0},
      {MF_TRAPMF, {0, 1, 2, 4, 5}, 1.5f, 0},
      {0, {}, 0, 0},                       {14, {1}, 0, 0},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.params.size());
    // For an empty list data() may be null, so Membership has to judge the count before it reads a
    // parameter.
    EXPECT_NEAR(MemFunc::Membership(c.type, c.params.data(), n, c.x), c.expected, 1e-5)
        << MemFunc::TypeName(c.type) << " type " << c.type << " with " << n << " parameters at " << c.x;
    // Type numbers outside the enumerated range go only to the static function, which must answer
    // 0; they are never cast to MEMFUNC.
    if (c.type >= MF_TRIMF && c.type <= MF_CONSTANT) {
      MemFunc mf;
      // Set takes a wrong parameter count without complaint, and the mismatch shows only as a
      // value of 0. The file reader is stricter and refuses a trimf with two parameters.
      ASSERT_TRUE(mf.Set(static_cast<MEMFUNC>(c.type), c.params.data(), n));
      EXPECT_NEAR(mf.Evaluate(c.x), c.expected, 1e-5);
      EXPECT_EQ(mf.last_input, c.x);
      EXPECT_EQ(mf.last_value, mf.Evaluate(c.x));
    }
  }
}

TEST(FisOperators, AndOrByMethod) {
  EXPECT_FLOAT_EQ(MinAND(0.3f, 0.6f), 0.3f);
  EXPECT_FLOAT_EQ(ProdAND(0.5f, 0.6f), 0.3f);
  EXPECT_FLOAT_EQ(MaxOR(0.3f, 0.6f), 0.6f);
  // The probabilistic or is a + b - ab: 0.5 + 0.6 - 0.3 = 0.8.
  EXPECT_FLOAT_EQ(ProbOR(0.5f, 0.6f), 0.8f);
  EXPECT_FLOAT_EQ(NOT(0.25f), 0.75f);
  EXPECT_FLOAT_EQ(FIS::AND(0.5f, 0.6f, FIS::AND_MIN), 0.5f);
  EXPECT_FLOAT_EQ(FIS::AND(0.5f, 0.6f, FIS::AND_PROD), 0.3f);
  EXPECT_FLOAT_EQ(FIS::OR(0.5f, 0.6f, FIS::OR_MAX), 0.6f);
  EXPECT_FLOAT_EQ(FIS::OR(0.5f, 0.6f, FIS::OR_PROBOR), 0.8f);
}

// ---- the project's own system file ----------------------------------------------------

TEST(FisFile, TheKickPowerSystemLoads) {
  FIS fis;
  ASSERT_TRUE(fis.RestoreFIS(kKickPower));
  EXPECT_EQ(fis.Name(), "kickpower");
  EXPECT_EQ(fis.Type(), FIS::TYPE_MAMDANI);
  EXPECT_EQ(fis.AndMethod(), FIS::AND_MIN);
  EXPECT_EQ(fis.OrMethod(), FIS::OR_MAX);
  EXPECT_EQ(fis.ImpMethod(), FIS::IMP_MIN);
  EXPECT_EQ(fis.AggMethod(), FIS::AGG_MAX);
  EXPECT_EQ(fis.DefuzzMethod(), FIS::DEFUZZ_CENTROID);
  ASSERT_EQ(fis.NumInputs(), 2);
  ASSERT_EQ(fis.NumOutputs(), 1);
  ASSERT_EQ(fis.NumRules(), 3);

  // Variables are numbered from 0 but their functions from 1, the numbering used in the rule
  // lines, where 0 stands for no function.
  const FuzzyVariable& angle = fis.Input(1);
  EXPECT_EQ(angle.name, "angle");
  EXPECT_EQ(angle.low, 0.0f);
  EXPECT_EQ(angle.high, 90.0f);
  ASSERT_EQ(angle.NumMFs(), 2);
  EXPECT_EQ(angle.MF(2).name, "large");
  EXPECT_EQ(angle.MF(2).type, MF_TRIMF);
  EXPECT_EQ(angle.MF(2).param_count, 3);
  // A function may reach past its variable's range: this foot lies at 180 while the angle ends at
  // 90, which puts the peak of 1 right at the end of the range.
  EXPECT_EQ(angle.MF(2).params[2], 180.0f);
  EXPECT_EQ(fis.Input(0).MF(1).type, MF_TRAPMF);
  EXPECT_EQ(fis.Input(0).MF(1).params[0], -1.0f);
  EXPECT_EQ(fis.Output(0).name, "power");
  EXPECT_EQ(fis.Output(0).MF(2).name, "hard");

  // This is the rule line "1 -2, 1 (0.5) : 1". The negative index means the complement, here "not
  // large", and the number after the colon picks the connection, 1 for and, 2 for or.
  const Rule& third = fis.GetRule(2);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(third.antecedents, (std::vector<int>{1, -2}));
  EXPECT_EQ(third.consequents, (std::vector<int>{1}));
  EXPECT_EQ(third.connection, Rule::CONNECT_AND);
  EXPECT_EQ(fis.GetRule(1).connection, Rule::CONNECT_OR);
}

TEST(FisRun, TheKickPowerSystemByHand) {
  FIS fis;
  ASSERT_TRUE(fis.RestoreFIS(kKickPower));
  EXPECT_NEAR(Run2(fis, 5, 30), kKickPowerAt5And30, 1e-5);
  EXPECT_NEAR(fis.GetRule(0).strength, 2.0f / 3, 1e-6);
  EXPECT_NEAR(fis.GetRule(1).strength, 1.0f / 3, 1e-6);
  // The third rule carries (0.5) in the file, yet its strength is the full min(1, 1 - 1/3) = 2/3:
  // that number does not scale the firing.
  EXPECT_NEAR(fis.GetRule(2).strength, 2.0f / 3, 1e-6);
  EXPECT_EQ(fis.Input(0).MF(1).last_value, 1.0f);
  EXPECT_EQ(fis.Input(0).MF(2).last_value, 0.0f);
  // At 15 and 45 every rule fires 0.5 and soft and hard mirror each other about 0.5.
  EXPECT_NEAR(Run2(fis, 15, 45), 0.5f, 1e-5);
}

TEST(FisRun, ProductAndProbabilisticOr) {
  FIS fis;
  // The new text leaves prod without quotes, so a method word is accepted bare, whereas a function
  // name without quotes is refused.
  ASSERT_TRUE(fis.RestoreFISFromString(
      Edited("AndMethod='min'\nOrMethod='max'\nImpMethod='min'\nAggMethod='max'",
             "AndMethod=prod\nOrMethod='probor'\nImpMethod='prod'\nAggMethod='probor'")));
  EXPECT_EQ(fis.AndMethod(), FIS::AND_PROD);
  // At 15 and 45: near 0.5, far 1/6, small 0.5, large 0.5.
  Run2(fis, 15, 45);
  EXPECT_NEAR(fis.GetRule(0).strength, 0.25f, 1e-6);
  // Probabilistic or of far and large: a + b - ab with 1/6 and 1/2 gives 7/12.
  EXPECT_NEAR(fis.GetRule(1).strength, 1.0f / 6 + 0.5f - 1.0f / 12, 1e-6);
  // Near times not large is 0.5 * (1 - 0.5) = 0.25, again without the 0.5 from the rule line.
  EXPECT_NEAR(fis.GetRule(2).strength, 0.25f, 1e-6);
  // soft(0.2) = 0.8, implied 0.2 by rules 1 and 3 each: 0.2 + 0.2 - 0.04.
  EXPECT_NEAR(fis.Aggregate(0, 0.2f), 0.36f, 1e-6);
}

TEST(FisRun, RulesWithNoAntecedentFireOneWithAndZeroWithOr) {
  // With nothing to combine, each connection yields its neutral element, 1 for and, 0 for or, so
  // the inputs passed below have no influence.
  for (const auto& [connection, strength] : std::vector<std::pair<std::string, float>>{{"1", 1}, {"2", 0}}) {
    FIS fis;
    ASSERT_TRUE(fis.RestoreFISFromString(Edited("1 1, 1 (1) : 1", "0 0, 1 (1) : " + connection)));
    Run2(fis, 30, 80);
    EXPECT_EQ(fis.GetRule(0).strength, strength) << "connection " << connection;
  }
}

TEST(FisRun, AZeroAggregateOrWtsumGivesZero) {
  struct Case { const char* name; std::string text; };
  const std::vector<Case> cases = {
      {"outputs outside [0, 1]",
       Edited("[0 0.25 0.5]\nMF2='hard':'trimf',[0.5 0.75 1]", "[2 2.5 3]\nMF2='hard':'trimf',[3 3.5 4]")},
      {"wtsum", Edited("DefuzzMethod='centroid'", "DefuzzMethod='wtsum'")},
  };
  // In the first case both output functions start at 2 or above, so the aggregate is 0 all over
  // [0, 1] and the centroid would be 0 / 0; the result must be a plain 0, not NaN. In the second
  // the rules do fire, but wtsum still yields 0.
  for (const Case& c : cases) {
    FIS fis;
    ASSERT_TRUE(fis.RestoreFISFromString(c.text)) << c.name;
    for (const auto& [a, b] : std::vector<std::pair<float, float>>{{5, 30}, {15, 45}, {40, 90}}) {
      EXPECT_EQ(Run2(fis, a, b), 0.0f) << c.name << " at " << a << ", " << b;
    }
  }
  // No rule firing at all: at distance 80 neither near nor far, and no rule is on the angle alone.
  FIS fis;
  // Rule 3 sees "not large" as 1 at angle 300, but near is 0 and the minimum keeps it silent. The
  // result also shows that inputs aren't clamped: a distance cut back to 40, the peak of far,
  // would fire rule 2.
  ASSERT_TRUE(fis.RestoreFISFromString(Edited("2 2, 2 (1) : 2", "2 0, 2 (1) : 1")));
  EXPECT_EQ(Run2(fis, 80, 300), 0.0f);
}

TEST(FisRun, AnUnloadedSystemWritesNothing) {
  FIS fis;
  const float in[2] = {1, 2};
  // A marker value that must survive the failed run.
  float out[1] = {-5};
  EXPECT_FALSE(fis.FISRun(in, out));
  EXPECT_EQ(out[0], -5.0f);
  // Index 0 is already out of range in an empty system, so these calls must check their index and
  // return 0 or false.
  EXPECT_EQ(fis.ApplyRule(0), 0.0f);
  EXPECT_EQ(fis.Imp_Defuzzy(0), 0.0f);
  EXPECT_FALSE(fis.SetInput(0, 1.0f));
}

// ---- integrators -----------------------------------------------------------------------

TEST(FisIntegrators, AgreeOnPolynomialAndSmoothOutputs) {
  FIS line;  // aggregate x on [0, 1]
  ASSERT_TRUE(line.RestoreFISFromString(OneRuleSystem("'linear',[0 1]")));
  // Lies where the input function is 1, so the rule fires fully and the aggregate equals the
  // output function.
  const float in[1] = {0.5f};
  float out[1];
  // The run must come first: the integrators below take no inputs and work on the rule strengths
  // it leaves. The centroid is moment over area, (1/3) / (1/2) = 2/3.
  ASSERT_TRUE(line.FISRun(in, out));
  EXPECT_NEAR(out[0], 2.0f / 3, 1e-6);
  struct Range { float low, high, area, moment; };
  // The second range goes past 1 on purpose: the integrators follow the limits they are given, and
  // x keeps growing there, so the area is 2 and the moment 8/3.
  for (const Range& r : {Range{0, 1, 0.5f, 1.0f / 3}, Range{0, 2, 2, 8.0f / 3}}) {
    for (int mode : {FIS::INTEGRAND_AREA, FIS::INTEGRAND_MOMENT}) {
      const float exact = mode == FIS::INTEGRAND_AREA ? r.area : r.moment;
      // The smallest sizes suffice because the integrands are x and x * x, and Simpson's rule is
      // exact up to cubics.
      EXPECT_NEAR(line.Simpson(0, 2, r.low, r.high, mode), exact, 1e-5);
      EXPECT_NEAR(line.Romberg(0, 2, r.low, r.high, mode), exact, 1e-5);
      EXPECT_NEAR(line.Gauss(0, 1, r.low, r.high, mode), exact, 1e-5);
    }
  }

  FIS bell;  // a narrow Gaussian at 0.5: area sigma * sqrt(2 pi), centroid 0.5
  ASSERT_TRUE(bell.RestoreFISFromString(OneRuleSystem("'gaussmf',[0.1 0.5]")));
  ASSERT_TRUE(bell.FISRun(in, out));
  EXPECT_NEAR(out[0], 0.5f, 1e-5);
  // The formula covers the whole axis. The ends 0 and 1 are five widths from the centre, so the
  // tails left out are far below the tolerance of 1e-4.
  const float area = 0.1f * std::sqrt(2.0f * 3.14159265f);
  EXPECT_NEAR(bell.Simpson(0, 100, 0, 1, FIS::INTEGRAND_AREA), area, 1e-4);
  EXPECT_NEAR(bell.Romberg(0, 8, 0, 1, FIS::INTEGRAND_AREA), area, 1e-4);
  EXPECT_NEAR(bell.Gauss(0, 50, 0, 1, FIS::INTEGRAND_AREA), area, 1e-4);
  // A very large count must still return, and accurately. By symmetry about 0.5 the moment is half
  // the area.
  EXPECT_NEAR(bell.Romberg(0, 1000, 0, 1, FIS::INTEGRAND_MOMENT), area * 0.5f, 1e-4);

  // Sizes of zero or less, and output numbers other than the only one, 0, must give 0 instead of
  // dividing by zero or reading outside the outputs.
  for (float v : {bell.Simpson(0, 0, 0, 1, 0), bell.Romberg(0, 0, 0, 1, 0), bell.Gauss(0, -1, 0, 1, 0),
                  bell.Simpson(1, 10, 0, 1, 0), bell.Gauss(-1, 10, 0, 1, 0)}) {
    EXPECT_EQ(v, 0.0f);
  }
}

// ---- what the reader accepts and refuses ------------------------------------------------

TEST(FisFile, OddButAcceptedEntries) {
  {  // An unknown type word with an empty bracket: a trimf without parameters, always 0.
    FIS fis;
    ASSERT_TRUE(fis.RestoreFISFromString(Edited("'trimf',[10 40 70]", "'tri', [ ]")));
    // A reference into the loaded system, so the value left by the run below is visible through
    // it.
    const MemFunc& far = fis.Input(0).MF(2);
    EXPECT_EQ(far.type, MF_TRIMF);
    EXPECT_EQ(far.param_count, 0);
    // 40 was the peak of the replaced function, where it would have given 1, so the 0 can only
    // come from the function without parameters.
    Run2(fis, 40, 0);
    EXPECT_EQ(far.last_value, 0.0f);
  }
  {  // Unknown method words keep the defaults; rules beyond NumRules are not read.
    FIS fis;
    ASSERT_TRUE(fis.RestoreFISFromString(Edited("NumRules=3\nAndMethod='min'", "NumRules=2\nAndMethod='minimum'")));
    EXPECT_EQ(fis.AndMethod(), FIS::AND_MIN);
    // The third rule line is still in the text and is passed over. The opposite mismatch, a
    // NumRules above the lines present, is refused.
    EXPECT_EQ(fis.NumRules(), 2);
  }
  {  // Carriage returns, blanks around keys and values, and a line of the longest length.
    std::string text = ReadFile(kKickPower);
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // 11 is the length of "Version=2.0"; the blanks go in before the key, around the equals sign
    // and at the end.
    crlf.replace(crlf.find("Version=2.0"), 11, "  Version = 2.0 ");
    // Added after the line ends were converted, so this line has exactly the permitted length with
    // no carriage return on top. It also shows that a comment may stand before [System], where an
    // entry may not.
    crlf = std::string(FIS::kMaxLineLength, '%') + "\n" + crlf;
    FIS fis;
    ASSERT_TRUE(fis.RestoreFISFromString(crlf));
    EXPECT_EQ(fis.Input(1).MF(2).name, "large");
    EXPECT_NEAR(Run2(fis, 5, 30), kKickPowerAt5And30, 1e-5);
  }
}

TEST(FisFile, MalformedFilesAreRefusedAndTheSystemKept) {
  // Must match the fixture's rules section character for character, header included, or the case
  // that removes it fails in Edited.
  const std::string rules = "[Rules]\n1 1, 1 (1) : 1\n2 2, 2 (1) : 2\n1 -2, 1 (0.5) : 1\n";
  struct Case { const char* name; std::string text; };
  // Apart from the empty text, each case is the valid fixture with one edit, so a refusal points
  // at that edit. Some values sit at limits of the number types: -2147483648 has no positive int
  // counterpart, so an index check can't simply negate it, and a 1 with 400 zeros overflows even a
  // double. The NUL case passes its length, 17, because the string would otherwise end at the NUL.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"first section not System", Edited("[System]", "[Sys]")},
      {"entry before System", Edited("[System]", "Name='x'\n[System]")},
      {"no inputs", Edited("NumInputs=2", "NumInputs=0")},
      {"NumOutputs missing", Edited("NumOutputs=1\n", "")},
      {"no rules", Edited("NumRules=3", "NumRules=0")},
      {"count not an integer", Edited("NumInputs=2", "NumInputs=two")},
      {"huge count", Edited("NumInputs=2", "NumInputs=99999999999")},
      {"NumOutputs beyond any rule line", Edited("NumOutputs=1", "NumOutputs=9999999999")},
      {"more variables than a rule line holds", Edited("NumInputs=2", "NumInputs=600")},
      {"NumRules beyond its bound", Edited("NumRules=3", "NumRules=2000000")},
      {"too few rules", Edited("NumRules=3", "NumRules=4")},
      {"no rules section", Edited(rules, "")},
      {"a section among the rules", Edited("2 2, 2 (1) : 2\n", "[More]\n2 2, 2 (1) : 2\n")},
      {"antecedent beyond NumMFs", Edited("1 1, 1 (1) : 1", "3 1, 1 (1) : 1")},
      {"complement beyond NumMFs", Edited("1 -2, 1", "1 -3, 1")},
      {"consequent beyond NumMFs", Edited("2 2, 2 (1)", "2 2, 3 (1)")},
      {"lowest int index", Edited("1 1, 1 (1) : 1", "1 -2147483648, 1 (1) : 1")},
      {"rule missing an input", Edited("1 1, 1 (1) : 1", "1, 1 (1) : 1")},
      {"rule with an extra output", Edited("1 1, 1 (1) : 1", "1 1, 1 1 (1) : 1")},
      {"rule with a word", Edited("1 1, 1 (1) : 1", "1 x, 1 (1) : 1")},
      {"connection 3", Edited("1 1, 1 (1) : 1", "1 1, 1 (1) : 3")},
      {"no connection", Edited("1 1, 1 (1) : 1", "1 1, 1 (1)")},
      {"weight not a number", Edited("(0.5)", "(half)")},
      {"trimf with two parameters", Edited("[10 40 70]", "[10 40]")},
      {"six parameters", Edited("[0 0.25 0.5]", "[0 0.25 0.5 1 1 1]")},
      {"unknown type with parameters", Edited("'trimf',[10 40 70]", "'tri',[10 40 70]")},
      {"output type on an input", Edited("'far':'trimf',[10 40 70]", "'far':'constant',[10]")},
      {"fewer functions than NumMFs", Edited("NumMFs=2\nMF1='near'", "NumMFs=3\nMF1='near'")},
      {"function beyond NumMFs", Edited("NumMFs=2\nMF1='near'", "NumMFs=1\nMF1='near'")},
      {"functions out of order", Edited("MF1='near'", "MF2='near'")},
      {"no NumMFs", Edited("NumMFs=2\nMF1='near'", "MF1='near'")},
      {"negative NumMFs", Edited("NumMFs=2\nMF1='near'", "NumMFs=-2\nMF1='near'")},
      {"function name unquoted", Edited("MF1='near':", "MF1=near:")},
      {"parameters without brackets", Edited("[-1 0 10 20]", "-1 0 10 20")},
      {"range of one number", Edited("Range=[0 40]", "Range=[0]")},
      {"range with a word", Edited("Range=[0 40]", "Range=[0 far]")},
      {"infinite number", Edited("Range=[0 40]", "Range=[0 1" + std::string(400, '0') + "]")},
      {"gaussmf of width 0", Edited("'small':'trimf',[-90 0 90]", "'small':'gaussmf',[0 0]")},
      {"gbellmf of width 0", Edited("'small':'trimf',[-90 0 90]", "'small':'gbellmf',[0 1 0]")},
      {"line too long", Edited("% a trailing comment", std::string(FIS::kMaxLineLength, '%'))},
      {"NUL byte", Edited("Name='kickpower'", std::string("Name='kick\0power'", 17))},
      {"unterminated name", Edited("Name='kickpower'", "Name='kickpower")},
      {"entry without '='", Edited("Version=2.0", "Version 2.0")},
      {"header without ']'", Edited("[Input1]", "[Input1")},
  };
  for (const Case& c : cases) {
    FIS fis;
    // Loads a good system first, so that the refusal has something to damage.
    ASSERT_TRUE(fis.RestoreFIS(kKickPower));
    testing::internal::CaptureStdout();
    // A non-fatal check on purpose: an ASSERT would leave the test with the output still being
    // captured. The second argument is the name the reader puts in its message.
    EXPECT_FALSE(fis.RestoreFISFromString(c.text, c.name)) << c.name;
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(std::string("FIS file ") + c.name + " refused"), std::string::npos)
        << c.name << ": " << printed;
    // The name, the rule count and a computed result must all be those of the earlier system, so a
    // refused text may not leave even a part of itself behind.
    EXPECT_EQ(fis.Name(), "kickpower") << c.name;
    ASSERT_EQ(fis.NumRules(), 3) << c.name;
    EXPECT_NEAR(Run2(fis, 5, 30), kKickPowerAt5And30, 1e-5) << c.name;
  }
}

TEST(FisFile, AMissingFileIsRefused) {
  FIS fis;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(fis.RestoreFIS(SOURCE_DIR "/tests/fixtures/fis/no-such.fis"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot be read"), std::string::npos);
  // With no earlier system to keep, a failed load leaves the object unloaded, the state in which
  // FISRun returns false.
  EXPECT_FALSE(fis.IsLoaded());
}
