// Feed-forward network library.
#include "runtime/bpn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// Counts global allocations: a refused text must allocate nothing, and evaluation never.
namespace {
// Only ever counts up, so a test reads it just before the calls it measures and compares it
// straight after. Whatever else allocates outside that window has no effect. Atomic, because a
// replaced operator new serves every thread of the program.
std::atomic<long> g_allocations{0};
}
// Replaces the allocator for the whole test program. The default array form forwards here, so the
// storage of vectors and strings is counted too. malloc(0) may return null, hence the request for
// one byte: null then means only that memory ran out.
__attribute__((noinline)) void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both delete forms must use free, because the operator new above takes its memory from malloc.
// The compiler may call the sized form when it knows the size, so that one is replaced as well.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Layer count, units per layer, the bias, one weight for each of the two inputs, then the function
// word of the output layer. The network computes 0.5 + a + b, so inputs 2 and 3 give 5.5, the
// value by which later tests recognise it.
const char* const kPurelin21 = "2\n2 1\n0.5\n1\n1\npurelin\n";

// Fits only networks with two inputs and one output, since this form of SimulateNet is told no
// buffer sizes. The -99 shows up in the result if nothing was written. EXPECT is used because
// ASSERT can't be placed in a function that returns a value.
double Eval1(BPN& net, double a, double b) {
  const double in[2] = {a, b};
  double out[1] = {-99};
  EXPECT_TRUE(net.SimulateNet(in, out));
  return out[0];
}

// ---------------------------------------------------------------------------------------
// evaluation of loaded texts
// ---------------------------------------------------------------------------------------

TEST(BpnEvaluate, TwoOneNetworkTable) {
  struct Case { const char* word; double gain; double a, b; double expected; };
  // Each expected value comes from the sum 0.5 + a + b. For 2 and 3 that is 5.5, which a gain of 2
  // turns into 11 for logsig. For -0.25 twice it is 0, the middle of logsig, and for -0.5 and 0.25
  // it is 0.25.
  const Case cases[] = {
      {"purelin", 1.0, 2, 3, 5.5},
      {"purelin", 1.0, 0, 0, 0.5},
      {"purelin", 1.0, -1, -1, -1.5},
      {"purelin", 3.0, 2, 3, 5.5},  // purelin ignores the gain
      {"logsig", 1.0, 2, 3, 1.0 / (1.0 + std::exp(-5.5))},
      {"logsig", 2.0, 2, 3, 1.0 / (1.0 + std::exp(-11.0))},
      {"logsig", 1.0, -0.25, -0.25, 0.5},
      {"tansig", 1.0, 2, 3, 1.0 - 2.0 / (std::exp(11.0) + 1.0)},
      {"tansig", 1.0, -0.5, 0.25, std::tanh(0.25)},
  };
  for (const auto& c : cases) {
    // A new network for each row, so a gain set for one can't reach the next.
    BPN net;
    const std::string text = std::string("2\n2 1\n0.5\n1\n1\n") + c.word + "\n";
    ASSERT_TRUE(net.RestoreNetFromString(text.c_str())) << c.word;
    net.SetGain(c.gain);
    EXPECT_NEAR(Eval1(net, c.a, c.b), c.expected, 1e-12) << c.word << " " << c.a << "," << c.b;
    EXPECT_EQ(net.LayerCount(), 2);
    EXPECT_EQ(net.InputCount(), 2);
    EXPECT_EQ(net.OutputCount(), 1);
  }
}

TEST(BpnEvaluate, SeparatorsTable) {
  struct Case { const char* text; bool ok; };
  // One character after a number is consumed as its separator, then white space is skipped. In
  // "0.5,,1" the second comma therefore stands where a number must begin and the text is refused,
  // while the ";;" before the function word does no harm.
  const Case cases[] = {
      {"2\n2 1\n0.5\n1\n1\npurelin\n", true},
      {"2 2 1 0.5 1 1 purelin", true},
      {"2,2,1,0.5,1,1,purelin", true},          // any one character separates
      {"2\r\n2 1\r\n0.5\r\n1\r\n1\r\npurelin\r\n", true},
      {"  2\t 2\t1\n\n0.5   1 \n 1 ;; purelin", true},  // white space before numbers skipped
      {"2 2 1 .5 1 1 purelin", true},
      {"2 2 1 0.5,,1 1 purelin", false},        // a second non-blank separator
      {"2 2 1 0.5 x 1 purelin", false},         // a letter where a number is due
      {"2 2 1 0.5 1 1", false},                 // no function word
  };
  for (const auto& c : cases) {
    BPN net;
    EXPECT_EQ(net.RestoreNetFromString(c.text), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(Eval1(net, 2, 3), 5.5, 1e-6) << c.text;
    }
  }
}

TEST(BpnEvaluate, WeightsAreReadAsFloatsAndExponentsReadAsZero) {
  BPN net;
  // get_float: 0.1 is stored as the float 0.1f; "1e-05" reads as 0.
  ASSERT_TRUE(net.RestoreNetFromString("2 1 1 0.1 1e-05 purelin"));
  // GetWeight takes layer, output unit and input unit, with input unit 0 for the bias. The
  // comparison is exact on purpose: 0.1f differs from the double 0.1 by about 1.5e-9, so a weight
  // kept in double precision would fail here.
  EXPECT_EQ(net.GetWeight(1, 1, 0), static_cast<double>(0.1f));
  // The reader doesn't understand exponents, which is why the save tests insist that none is ever
  // written.
  EXPECT_EQ(net.GetWeight(1, 1, 1), 0.0);
}

TEST(BpnEvaluate, RowOrderIsBiasRowFirstThenOneRowPerInputUnit) {
  // 2 inputs, 3 outputs: row k holds the weights from unit k to outputs 1..3.
  BPN net;
  // Each row has its own power of ten, so a weight used in the wrong place changes a different
  // digit. With inputs 1 and 2 the first output is 1 + 10*1 + 100*2 = 211.
  ASSERT_TRUE(net.RestoreNetFromString("2\n2 3\n1 2 3\n10 20 30\n100 200 300\npurelin\n"));
  const double in[2] = {1, 2};
  double out[3];
  ASSERT_TRUE(net.SimulateNet(in, out));
  EXPECT_DOUBLE_EQ(out[0], 1 + 10 + 200);
  EXPECT_DOUBLE_EQ(out[1], 2 + 20 + 400);
  EXPECT_DOUBLE_EQ(out[2], 3 + 30 + 600);
}

TEST(BpnEvaluate, ThreeLayersAndBatchEvaluation) {
  // 2-2-1: hidden purelin doubling and summing, output logsig.
  BPN net;
  // The hidden rows 0 0, 1 0 and 0 1 pass both inputs through unchanged, and the last rows 0, 1, 1
  // add them up, so the output is logsig of a + b.
  ASSERT_TRUE(net.RestoreNetFromString("3\n2 2 1\n0 0\n1 0\n0 1\n0\n1\n1\npurelin\nlogsig\n"));
  const double in[6] = {0, 0, 1, 2, -3, 1};
  double out[3] = {0, 0, 0};
  // The batch form takes samples laid end to end: sample i starts at in[2 * i] and its single
  // output goes to out[i].
  ASSERT_TRUE(net.SimulateNet(3, in, out));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(out[i], 1.0 / (1.0 + std::exp(-(in[2 * i] + in[2 * i + 1]))), 1e-12) << i;
  }
  // The float form gets a wider tolerance than the double one, because its result is rounded to
  // float.
  float fin[2] = {1, 2};
  float fout[1] = {0};
  ASSERT_TRUE(net.SimulateNet(fin, fout));
  EXPECT_NEAR(fout[0], 1.0 / (1.0 + std::exp(-3.0)), 1e-6);
}

TEST(BpnEvaluate, EvaluationAllocatesNothing) {
  BPN net;
  ASSERT_TRUE(net.RestoreNetFromString("3\n2 2 1\n0 0\n1 0\n0 1\n0\n1\n1\ntansig\nlogsig\n"));
  const double in[2] = {0.3, -0.7};
  double out[1];
  // Taken after the restore, which may allocate. Only evaluation calls stand between this reading
  // and the comparison, because an allocation by anything else would be counted as theirs.
  const long before = g_allocations.load();
  for (int i = 0; i < 100; ++i) net.SimulateNet(in, out);
  net.SimulateNet(in, 2, out, 1);
  EXPECT_EQ(g_allocations.load(), before);
}

// ---------------------------------------------------------------------------------------
// unloaded networks and buffer checks
// ---------------------------------------------------------------------------------------

TEST(BpnUnloaded, EvaluatesToZerosAndReportsIt) {
  BPN net;
  EXPECT_FALSE(net.IsLoaded());
  EXPECT_EQ(net.LayerCount(), 0);
  EXPECT_EQ(net.OutputCount(), 0);
  const double in[2] = {1, 2};
  // The sevens are markers that separate "set to zero" from "not touched". The form with sizes
  // clears as many outputs as the caller names even though it fails, whereas the form without
  // sizes knows only the network's own count, here 0, and leaves them.
  double out[2] = {7, 7};
  EXPECT_FALSE(net.SimulateNet(in, 2, out, 2));
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  // The call above has cleared the markers, so they are put back before the form without sizes is
  // tried.
  out[0] = out[1] = 7;
  EXPECT_FALSE(net.SimulateNet(in, out));  // no output units: nothing written
  EXPECT_EQ(out[0], 7.0);
  EXPECT_FALSE(net.SimulateNet(2, in, out));
  const float fin[2] = {1, 2};
  float fout[2] = {7, 7};
  EXPECT_FALSE(net.SimulateNet(fin, 2, fout, 2));
  EXPECT_EQ(fout[0], 0.0f);
  EXPECT_EQ(fout[1], 0.0f);
  EXPECT_FALSE(net.SimulateNet(fin, fout));
  EXPECT_EQ(net.SaveNetToString(), "");
  const testsupport::TempDir dir("bpn");
  EXPECT_FALSE(net.SaveNet(dir.Path("unloaded").c_str()));
}

TEST(BpnUnloaded, CheckedFormRefusesBuffersOfTheWrongSize) {
  BPN net;
  ASSERT_TRUE(net.RestoreNetFromString(kPurelin21));
  struct Case { int in, out; bool ok; };
  const Case cases[] = {{2, 1, true}, {1, 1, false}, {3, 1, false}, {2, 2, false}, {2, 0, false}};
  for (const auto& c : cases) {
    // Three inputs, so that the row claiming three is backed by a real buffer. Only the first two
    // matter to the accepted row.
    const double in[3] = {2, 3, 4};
    double out[2] = {9, 9};
    EXPECT_EQ(net.SimulateNet(in, c.in, out, c.out), c.ok) << c.in << "," << c.out;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(out[0], 5.5);
    } else {
      // A refusal still clears the outputs the caller declared, so stale values aren't taken for a
      // result. With a declared size of 0 there is nothing to look at and only the return value
      // counts.
      for (int j = 0; j < c.out; ++j) EXPECT_EQ(out[j], 0.0);
    }
  }
}

// ---------------------------------------------------------------------------------------
// refused texts keep the old network
// ---------------------------------------------------------------------------------------

std::string Weights(int rows, int per_row) {
  // A layer fed by u units with v outputs needs u + 1 rows of v numbers, the extra row being the
  // bias. For sizes 2 3 1 that makes Weights(3, 3) followed by Weights(4, 1).
  std::string s;
  for (int r = 0; r < rows; ++r) {
    for (int j = 0; j < per_row; ++j) s += "0.5 ";
    s += "\n";
  }
  return s;
}

TEST(BpnRestore, MalformedTextsAreRefusedAndTheOldNetworkKept) {
  // Complete up to its weights. Three layers need two function words, so adding a single one still
  // leaves the text invalid.
  const std::string three_sizes = "3\n2 3 1\n" + Weights(3, 3) + Weights(4, 1);
  struct Case { std::string name; std::string text; };
  // Each text breaks one rule, and the rest is kept valid where that matters: "1001 units" brings
  // all 1002 rows, so the unit limit must refuse it and not a shortage of numbers. "truncated
  // mid-layer" loses nine characters, which leaves "0" of the third weight in the last layer and
  // nothing of the fourth.
  const std::vector<Case> cases = {
      {"one layer", "1\n2\n0.5\npurelin\n"},
      {"zero layers", "0\n"},
      {"negative layer count", "-3 2 1 0.5 1 1 purelin"},
      {"no number", "layers two"},
      {"missing sizes", "2\n2\n"},
      {"size zero", "2\n2 0\n0.5 1 1 purelin\n"},
      {"negative size", "2\n-2 1\n0.5 1 1 purelin\n"},
      {"three sizes one word", three_sizes + "purelin\n"},
      {"three sizes no word", three_sizes},
      {"truncated weights", "2\n2 1\n0.5\n1\n"},
      {"truncated weights then word", "2\n2 1\n0.5\n1\npurelin\n"},
      {"truncated mid-layer", three_sizes.substr(0, three_sizes.size() - 9)},
      {"unknown word", "2\n2 1\n0.5\n1\n1\nsigmoid\n"},
      {"capitalised word", "2\n2 1\n0.5\n1\n1\nPurelin\n"},
      {"eleven layers", "11\n1 1 1 1 1 1 1 1 1 1 1\n"},
      {"huge layer count", "2147483647\n1 1\n"},
      {"1001 units", "2\n1001 1\n" + Weights(1002, 1) + "purelin\n"},
      {"huge units", "2\n1 99999999999\n"},
      {"sizes count too large for the text", "2\n1000 1000\n0.5 0.5\npurelin\n"},
  };
  for (const auto& c : cases) {
    BPN net;
    ASSERT_TRUE(net.RestoreNetFromString(kPurelin21));
    // Output is captured around the restore alone, since a malformed text must be refused without
    // a message. Empty text behaves differently and has its own test below.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(net.RestoreNetFromString(c.text.c_str())) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name << ": refused silently";
    // The counts and the computed value are both checked, because a restore that failed halfway
    // could leave the old sizes with new weights.
    EXPECT_EQ(net.LayerCount(), 2) << c.name;
    EXPECT_EQ(net.InputCount(), 2) << c.name;
    EXPECT_EQ(net.OutputCount(), 1) << c.name;
    EXPECT_NEAR(Eval1(net, 2, 3), 5.5, 1e-12) << c.name;
  }
}

TEST(BpnRestore, TheLimitsThemselvesAreAccepted) {
  // 10 layers; a layer of 1000 units.
  std::string ten = "10\n1 1 1 1 1 1 1 1 1 1\n";
  // Ten layers have nine sets of weights, the input layer having none. Each set is bias 0 and
  // weight 1, so 4.25 comes out as it went in.
  for (int l = 1; l < 10; ++l) ten += "0 1\n";
  for (int l = 1; l < 10; ++l) ten += "purelin ";
  BPN net;
  ASSERT_TRUE(net.RestoreNetFromString(ten.c_str()));
  EXPECT_EQ(net.LayerCount(), 10);
  const double in[1] = {4.25};
  double out[1];
  ASSERT_TRUE(net.SimulateNet(in, out));
  EXPECT_DOUBLE_EQ(out[0], 4.25);

  // 1000 inputs and the bias make 1001 rows. With all inputs at 1 the output is 1001 * 0.5 =
  // 500.5, which a double holds exactly. The same object is restored again, so this also replaces
  // a ten-layer network by a two-layer one.
  const std::string wide = "2\n1000 1\n" + Weights(1001, 1) + "purelin\n";
  ASSERT_TRUE(net.RestoreNetFromString(wide.c_str()));
  std::vector<double> x(1000, 1.0);
  ASSERT_TRUE(net.SimulateNet(x.data(), out));
  EXPECT_DOUBLE_EQ(out[0], 0.5 * 1001);
}

TEST(BpnRestore, EmptyTextPrintsTheRestoreError) {
  BPN net;
  ASSERT_TRUE(net.RestoreNetFromString(kPurelin21));
  // A null pointer and an empty string are treated alike: refused with a printed message, with the
  // old network still in use.
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(net.RestoreNetFromString(text));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("BPN Restore Error!"), std::string::npos) << printed;
    EXPECT_NEAR(Eval1(net, 2, 3), 5.5, 1e-12);
  }
}

TEST(BpnRestore, OversizeCountsAreRefusedBeforeAnythingIsAllocated) {
  // The first text declares 1001 * 1000 weights and supplies three. The third has all its weights
  // but one function word too few, so the words as well have to be checked before storage is
  // taken.
  const std::vector<std::string> texts = {
      "2\n1000 1000\n0.5 0.5 0.5\npurelin\n",
      "10\n1000 1000 1000 1000 1000 1000 1000 1000 1000 1000\n1 2 3\n",
      "3\n2 3 1\n" + Weights(3, 3) + Weights(4, 1) + "purelin\n",
      "11\n1 1 1 1 1 1 1 1 1 1 1\n",
      "2\n5000 1\n",
  };
  BPN net;
  ASSERT_TRUE(net.RestoreNetFromString(kPurelin21));
  for (const auto& t : texts) {
    // Read anew for each text, directly before the call, so that messages and strings built in
    // between aren't counted.
    const long before = g_allocations.load();
    EXPECT_FALSE(net.RestoreNetFromString(t.c_str()));
    EXPECT_EQ(g_allocations.load(), before) << t.substr(0, 40);
  }
  EXPECT_NEAR(Eval1(net, 2, 3), 5.5, 1e-12);
}

TEST(BpnRestore, MissingFileIsSilentEmptyFileIsReported) {
  BPN net;
  const testsupport::TempDir dir("bpn");
  testing::internal::CaptureStdout();
  // A file that can't be opened is refused quietly, while one that opens but holds nothing ends in
  // the same message as empty text.
  EXPECT_FALSE(net.RestoreNet(dir.Path("does-not-exist").c_str(), 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const std::string empty = dir.Write("empty", "");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(net.RestoreNet(empty.c_str(), 0));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("BPN Restore Error!"), std::string::npos);
}

TEST(BpnRestore, FromAStream) {
  BPN net;
  std::istringstream in(kPurelin21);
  ASSERT_TRUE(net.Restore(in));
  EXPECT_NEAR(Eval1(net, 2, 3), 5.5, 1e-12);
  // One layer is below the minimum of two. Neither this stream nor the empty one may disturb the
  // network restored first, which the last line confirms.
  std::istringstream bad("1 2");
  EXPECT_FALSE(net.Restore(bad));
  std::istringstream empty("");
  EXPECT_FALSE(net.Restore(empty));
  EXPECT_NEAR(Eval1(net, 2, 3), 5.5, 1e-12);
}

// ---------------------------------------------------------------------------------------
// sizing
// ---------------------------------------------------------------------------------------

TEST(BpnSizing, FreshLayersAndRefusedSizes) {
  BPN net;
  const int sizes[3] = {3, 4, 2};
  ASSERT_TRUE(net.Initialize(3, sizes));
  EXPECT_EQ(net.InputCount(), 3);
  EXPECT_EQ(net.OutputCount(), 2);
  for (int l = 0; l < 3; ++l) {
    const auto& layer = net.Layer(l);
    // Slot 0 of each layer is the constant 1 that the bias weights multiply. Real units are
    // numbered from 1, hence the loop from 1 up to and including units.
    EXPECT_EQ(layer.output[0], 1.0);
    for (int j = 1; j <= layer.units; ++j) EXPECT_EQ(layer.output[j], 0.0);
    for (double w : layer.weight) EXPECT_EQ(w, 0.0);
  }
  const int bad1[1] = {3};
  const int bad2[2] = {3, 0};
  const int bad3[2] = {3, 1001};
  EXPECT_FALSE(net.Resize(1, bad1));
  EXPECT_FALSE(net.Resize(2, bad2));
  EXPECT_FALSE(net.Resize(2, bad3));
  // The array has only three entries, so the layer count has to be refused before any size is read
  // from it.
  EXPECT_FALSE(net.Resize(11, sizes));
  EXPECT_EQ(net.LayerCount(), 3);
  // Resize sets the counts too: evaluation never uses stale ones.
  const int small[2] = {1, 1};
  ASSERT_TRUE(net.Resize(2, small));
  EXPECT_EQ(net.InputCount(), 1);
  EXPECT_EQ(net.OutputCount(), 1);
}

// ---------------------------------------------------------------------------------------
// saving
// ---------------------------------------------------------------------------------------

BPN RandomNet(const std::vector<int>& sizes, std::uint32_t seed, double scale) {
  BPN net;
  EXPECT_TRUE(net.Initialize(static_cast<int>(sizes.size()), sizes.data()));
  // The seed must be set before the weights are drawn; the same arguments then give the same
  // network each time.
  net.SetSeed(seed);
  net.RandomWeights(-scale, scale);
  // Functions go round by layer number, then the last layer is forced to purelin. Sizes 3 5 4 2
  // thus get tansig, logsig, purelin, and sizes 2 3 1 get tansig, purelin.
  for (int l = 1; l < net.LayerCount(); ++l) net.SetFunctype(l, (l % 3 == 1) ? BPN::FUNC_TANSIG : (l % 3 == 2) ? BPN::FUNC_LOGSIG : BPN::FUNC_PURELIN);
  net.SetFunctype(net.LayerCount() - 1, BPN::FUNC_PURELIN);
  return net;
}

// Every number is followed by exactly one separator and written without an exponent.
void ExpectWellFormedWeightText(const std::string& text) {
  // Walks the text token by token and is stricter than the reader, which lets extra white space
  // pass. A failed ASSERT leaves only this function, not the test that called it.
  std::size_t i = 0;
  int numbers = 0;
  while (i < text.size()) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      std::size_t j = i;
      while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == '-' || text[j] == '.')) ++j;
      ASSERT_LT(j, text.size()) << "a number at the very end";
      EXPECT_TRUE(text[j] == ' ' || text[j] == '\n') << "after number " << numbers << ": " << int(text[j]);
      // A number can't be the last token, because the function words come after all the weights.
      ASSERT_LT(j + 1, text.size());
      EXPECT_FALSE(text[j + 1] == ' ' || text[j + 1] == '\n') << "two separators after number " << numbers;
      ++numbers;
      i = j + 1;
    } else if ((c >= 'a' && c <= 'z')) {
      while (i < text.size() && text[i] >= 'a' && text[i] <= 'z') ++i;
      ASSERT_LT(i, text.size());
      EXPECT_EQ(text[i], '\n');
      ++i;
    } else {
      ADD_FAILURE() << "unexpected character " << int(c) << " at " << i;
      // The index hasn't moved past the odd character, so carrying on would loop forever.
      return;
    }
  }
  EXPECT_GT(numbers, 0);
}

TEST(BpnSave, TheTwoOneNetworkIsWrittenInTheWeightTextLayout) {
  BPN net;
  ASSERT_TRUE(net.RestoreNetFromString(kPurelin21));
  // Weights are written with six decimals whatever the source text looked like: 0.5 comes back as
  // 0.500000.
  EXPECT_EQ(net.SaveNetToString(), "2\n2 1\n0.500000\n1.000000\n1.000000\npurelin\n");
  std::ostringstream out;
  out << net;
  EXPECT_EQ(out.str(), net.SaveNetToString());
}

TEST(BpnSave, FunctionWordsAndNoExponents) {
  BPN net;
  const int sizes[4] = {1, 2, 2, 1};
  ASSERT_TRUE(net.Initialize(4, sizes));
  net.SetFunctype(1, BPN::FUNC_TANSIG);
  net.SetFunctype(2, 7);  // neither purelin nor tansig: written "logsig"
  net.SetFunctype(3, BPN::FUNC_PURELIN);
  // These values tempt a formatter into exponents. 1.5e-9 is written as 0.000000 and so returns as
  // 0, while 1e20 has to appear with all its digits.
  net.SetWeight(1, 1, 0, 1.5e-9);
  net.SetWeight(1, 2, 0, -123456789.25);
  net.SetWeight(2, 1, 1, 1e20);
  net.SetWeight(3, 1, 2, -0.0000004);
  const std::string text = net.SaveNetToString();
  ExpectWellFormedWeightText(text);
  EXPECT_EQ(std::count(text.begin(), text.end(), 'e'), 1) << "no exponent: the only 'e' is purelin's";
  // The 'e' is the fourth letter of purelin, hence the + 3; tansig and logsig contain none.
  EXPECT_EQ(text.find('e'), text.find("purelin") + 3);
  EXPECT_NE(text.find("tansig\nlogsig\npurelin\n"), std::string::npos) << text;
  EXPECT_NE(text.find("100000000000000000000.000000"), std::string::npos) << text;
  BPN back;
  ASSERT_TRUE(back.RestoreNetFromString(text.c_str()));
  EXPECT_EQ(back.Function(2), BPN::FUNC_LOGSIG);
  EXPECT_EQ(back.GetWeight(1, 1, 0), 0.0);
  // Reading goes through float, whose steps are 8 apart at this size, so the weight returns as
  // -123456792.
  EXPECT_EQ(back.GetWeight(1, 2, 0), static_cast<double>(-123456789.25f));
}

TEST(BpnSave, SaveAndRestoreRoundTrip) {
  // Weights stay within 1.5, where rounding to float shifts them by far less than half of the
  // sixth decimal. That is why saving the restored network can reproduce the text exactly.
  const BPN original = RandomNet({3, 5, 4, 2}, 7u, 1.5);
  const testsupport::TempDir dir("bpn");
  const std::string path = dir.Path("roundtrip.net");
  ASSERT_TRUE(original.SaveNet(path.c_str()));
  std::ifstream file(path);
  const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, original.SaveNetToString());
  ExpectWellFormedWeightText(saved);
  // 2 lines of counts, (3+1)+(5+1)+(4+1) rows, 3 words.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 2 + 15 + 3);
  EXPECT_EQ(saved.substr(0, 10), "4\n3 5 4 2\n");

  BPN restored;
  ASSERT_TRUE(restored.RestoreNet(path.c_str(), 0));
  EXPECT_EQ(restored.LayerCount(), 4);
  for (int l = 1; l < 4; ++l) EXPECT_EQ(restored.Function(l), original.Function(l));
  BPN copy = original;
  for (int s = 0; s < 20; ++s) {
    const double in[3] = {std::sin(s * 1.0), std::cos(s * 0.7), 0.1 * s - 1.0};
    double a[2], b[2];
    ASSERT_TRUE(copy.SimulateNet(in, a));
    ASSERT_TRUE(restored.SimulateNet(in, b));
    // Each weight may be off by up to 0.0000005 after rounding to six decimals, so the outputs
    // agree closely but not exactly.
    EXPECT_NEAR(a[0], b[0], 1e-5) << s;
    EXPECT_NEAR(a[1], b[1], 1e-5) << s;
  }
  // Saving what was restored writes the same text again.
  EXPECT_EQ(restored.SaveNetToString(), saved);
}

TEST(BpnSave, AWeightFileOfAnyLengthIsReadWhole) {
  // 1001 * 120 + 121 = 120241 weights at nine or more characters each, separator included, come to
  // more than 1,080,000 characters.
  const BPN big = RandomNet({1000, 120, 1}, 11u, 0.05);
  const testsupport::TempDir dir("bpn");
  const std::string path = dir.Path("big.net");
  ASSERT_TRUE(big.SaveNet(path.c_str()));
  std::ifstream file(path, std::ios::ate | std::ios::binary);
  EXPECT_GT(static_cast<long>(file.tellg()), 1000000L) << "a file over 1 MB";
  BPN restored;
  ASSERT_TRUE(restored.RestoreNet(path.c_str()));
  EXPECT_EQ(restored.InputCount(), 1000);
  std::vector<double> in(1000);
  for (int i = 0; i < 1000; ++i) in[i] = std::sin(i * 0.01);
  BPN copy = big;
  double a[1], b[1];
  ASSERT_TRUE(copy.SimulateNet(in.data(), a));
  ASSERT_TRUE(restored.SimulateNet(in.data(), b));
  EXPECT_NEAR(a[0], b[0], 1e-4);
}

TEST(BpnSave, PrintGoesToTheConsole) {
  const BPN net = RandomNet({2, 3, 1}, 3u, 1.0);
  testing::internal::CaptureStdout();
  net.PrintSpecial();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("BPN: 3 layers 2-3-1"), std::string::npos) << printed;
  // Looks for a row of the last layer, so printing has to get past the heading and the first
  // layer.
  EXPECT_NE(printed.find("layer 2 row 3"), std::string::npos) << printed;
}

// ---------------------------------------------------------------------------------------
// training
// ---------------------------------------------------------------------------------------

TEST(BpnTrain, BackpropagationMatchesNumericalGradients) {
  BPN net = RandomNet({3, 4, 2}, 5u, 0.8);
  // RandomNet left the output layer as purelin. Setting both functions here puts the derivatives
  // of tansig and logsig, and the gain, under test.
  net.SetFunctype(1, BPN::FUNC_TANSIG);
  net.SetFunctype(2, BPN::FUNC_LOGSIG);
  net.SetGain(1.3);
  net.SetLearningRate(1.0);
  const double in[3] = {0.4, -0.9, 0.2};
  const double target[2] = {0.2, 0.9};
  // Old weight changes are cleared first, so that GeneratedWeights gives the gradient of this one
  // sample. It needs the errors that ForwardBack has just computed, so the order is fixed.
  net.ResetdWeights();
  net.ForwardBack(in, target);
  net.GeneratedWeights();  // = -dE/dw with a learning rate of 1
  // A central difference with this step has a rounding error near 1e-10, well under the 1e-7
  // allowed.
  const double h = 1e-6;
  for (int l = 1; l < 3; ++l) {
    for (int j = 1; j <= net.Units(l); ++j) {
      for (int k = 0; k <= net.Units(l - 1); ++k) {
        const double w = net.GetWeight(l, j, k);
        net.SetWeight(l, j, k, w + h);
        const double up = net.TestNet(1, in, target);
        net.SetWeight(l, j, k, w - h);
        const double down = net.TestNet(1, in, target);
        // Put back before the next weight is moved, or the later gradients would be measured at a
        // shifted point.
        net.SetWeight(l, j, k, w);
        const double numeric = -(up - down) / (2 * h);
        const auto& layer = net.Layer(l);
        // Weights are stored by output unit, each row having input_units + 1 entries with the bias
        // first, unlike the text, which goes by input unit. With three inputs, j = 2 and k = 3
        // give index 2 * 4 + 3 = 11. The changes were computed once before the loops, so TestNet
        // must leave them alone.
        EXPECT_NEAR(layer.dweight[j * (layer.input_units + 1) + k], numeric, 1e-7) << l << " " << j << " " << k;
      }
    }
  }
  // The error with respect to the inputs, likewise.
  net.ForwardBack(in, target);
  double input_error[3];
  net.GetInputError(input_error);
  for (int i = 0; i < 3; ++i) {
    double x[3] = {in[0], in[1], in[2]};
    x[i] += h;
    const double up = net.TestNet(1, x, target);
    // x[i] stands at + h here, so taking off 2 * h brings it to - h. The array is copied again for
    // each input.
    x[i] -= 2 * h;
    const double down = net.TestNet(1, x, target);
    EXPECT_NEAR(input_error[i], -(up - down) / (2 * h), 1e-7) << i;
  }
}

struct Samples {
  std::vector<double> in, target;
  // Number of samples, not of array elements. The two agree only because each sample has one input
  // and one target.
  int count = 0;
};

Samples Square() {  // y = x^2 on [-1, 1]
  Samples s;
  for (int i = 0; i <= 20; ++i) {
    const double x = -1.0 + 0.1 * i;
    s.in.push_back(x);
    s.target.push_back(x * x);
  }
  s.count = 21;
  return s;
}

double MaxError(BPN& net, const Samples& s) {
  double worst = 0;
  for (int i = 0; i < s.count; ++i) {
    double y;
    // Passing the address of element i as a whole sample is right only for networks with one input
    // and one output.
    EXPECT_TRUE(net.SimulateNet(&s.in[i], &y));
    worst = std::max(worst, std::fabs(y - s.target[i]));
  }
  return worst;
}

TEST(BpnTrain, TrainingFitsASimpleFunctionDeterministically) {
  struct Case { int type; double learning_rate; double momentum; int epochs; int batch; };
  const Case cases[] = {
      {BPN::TRAIN_ONLINE, 0.02, 0.5, 3000, 0},
      {BPN::TRAIN_BATCH, 0.3, 0.9, 3000, 0},
      {BPN::TRAIN_BATCH_RANDOM, 0.1, 0.5, 3000, 7},
  };
  const Samples s = Square();
  for (const auto& c : cases) {
    std::string texts[2];
    // The whole network is built and trained twice from the same seed. The two saved texts must
    // match, so any dependence on leftover state or on another source of randomness would show.
    for (int run = 0; run < 2; ++run) {
      BPN net;
      const int sizes[3] = {1, 8, 1};
      ASSERT_TRUE(net.Initialize(3, sizes));
      net.SetFunctype(1, BPN::FUNC_TANSIG);
      net.SetFunctype(2, BPN::FUNC_PURELIN);
      net.SetSeed(42u);
      net.RandomWeights(-0.5, 0.5);
      net.SetLearningRate(c.learning_rate);
      net.SetMomentum(c.momentum);
      net.SetTrainParam(1e-6, c.epochs, c.batch, c.type);
      // Measured before training, as the mark that the trained mean error has to beat.
      const double untrained = net.TestNet(s.count, s.in.data(), s.target.data());
      const double mean = net.TrainNet(s.count, s.in.data(), s.target.data());
      EXPECT_LT(mean, untrained) << c.type;
      EXPECT_LT(MaxError(net, s), 0.05) << "type " << c.type << ", mean error " << mean;
      texts[run] = net.SaveNetToString();
    }
    EXPECT_EQ(texts[0], texts[1]) << "same seed, same network (type " << c.type << ")";
  }
}

TEST(BpnTrain, BatchTrainingStopsAtTheErrorGoal) {
  const Samples s = Square();
  BPN net;
  const int sizes[3] = {1, 8, 1};
  ASSERT_TRUE(net.Initialize(3, sizes));
  net.SetFunctype(1, BPN::FUNC_TANSIG);
  net.SetFunctype(2, BPN::FUNC_PURELIN);
  net.RandomWeights(-0.5, 0.5);
  net.SetLearningRate(0.3);
  net.SetMomentum(0.9);
  // The epoch limit is set far beyond need, so it is the goal of 0.01 that ends training. Running
  // on would push the error below the lower bound of 0.001.
  net.SetTrainParam(0.01, 100000, 0, BPN::TRAIN_BATCH);
  const double mean = net.BatchTrain(s.count, s.in.data(), s.target.data(), false);
  EXPECT_LT(mean, 0.01);
  EXPECT_GT(mean, 0.001) << "stopped soon after crossing the goal";
}

TEST(BpnTrain, RandomNumbersAreSeededAndInRange) {
  BPN a, b;
  a.SetSeed(9);
  b.SetSeed(9);
  for (int i = 0; i < 100; ++i) {
    // Both generators must make the same calls in the same order to stay in step. RandomInt
    // includes both ends of its range, whereas RandomUnit can return 0 but not 1.
    const int x = a.RandomInt(-3, 5);
    EXPECT_EQ(x, b.RandomInt(-3, 5));
    EXPECT_GE(x, -3);
    EXPECT_LE(x, 5);
    const double u = a.RandomUnit();
    EXPECT_EQ(u, b.RandomUnit());
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
  const int sizes[2] = {2, 3};
  a.Initialize(2, sizes);
  // The range leaves out 0, the value Initialize gives, so a weight that was never drawn would be
  // noticed. Bias weights, at k = 0, are included.
  a.RandomWeights(0.25, 0.75);
  for (int j = 1; j <= 3; ++j)
    for (int k = 0; k <= 2; ++k) {
      EXPECT_GE(a.GetWeight(1, j, k), 0.25);
      EXPECT_LE(a.GetWeight(1, j, k), 0.75);
    }
}

TEST(BpnTrain, NormalizeAndDeNormalize) {
  BPN net;
  const int sizes[2] = {2, 1};
  ASSERT_TRUE(net.Initialize(2, sizes));
  const double in_min[2] = {-10, 0}, in_max[2] = {10, 4};
  const double t_min[1] = {100}, t_max[1] = {200};
  net.SetInputRange(in_min, in_max);
  net.SetTargetRange(t_min, t_max);
  net.SetInsideRange(-1, 1);
  // Two samples of two inputs, scaled in place, each input by its own range. In the second sample
  // 5 becomes -1 + 2 * 15 / 20 = 0.5 and 3 becomes -1 + 2 * 3 / 4 = 0.5.
  double inputs[4] = {-10, 0, 5, 3};
  double targets[2] = {150, 200};
  net.Normalize(2, inputs, targets);
  EXPECT_DOUBLE_EQ(inputs[0], -1);
  EXPECT_DOUBLE_EQ(inputs[1], -1);
  EXPECT_DOUBLE_EQ(inputs[2], 0.5);
  EXPECT_DOUBLE_EQ(inputs[3], 0.5);
  EXPECT_DOUBLE_EQ(targets[0], 0);
  EXPECT_DOUBLE_EQ(targets[1], 1);
  net.DeNormalize(2, targets);
  EXPECT_DOUBLE_EQ(targets[0], 150);
  EXPECT_DOUBLE_EQ(targets[1], 200);
}

TEST(BpnState, SwapReplacesANetworkWhole) {
  BPN live;
  ASSERT_TRUE(live.RestoreNetFromString(kPurelin21));
  BPN fresh;
  // Bias 1 instead of 0.5 tells the two apart: inputs 2 and 3 give 6 here and 5.5 in the other.
  // After the swap each object must answer with the other's value.
  ASSERT_TRUE(fresh.RestoreNetFromString("2\n2 1\n1\n1\n1\npurelin\n"));
  live.swap(fresh);
  EXPECT_NEAR(Eval1(live, 2, 3), 6.0, 1e-12);
  EXPECT_NEAR(Eval1(fresh, 2, 3), 5.5, 1e-12);
}

}  // namespace
