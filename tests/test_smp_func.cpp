/*
 * Runs the cursor-moving text scanners and the small numeric helpers on literal inputs. The
 * scanners take a const char* by reference and move it along the text, so the tests compare what
 * is left at the cursor as well as the value returned. The group readers also copy into a caller's
 * buffer and report whether a group was found, absent or cut short.
 */
#include "runtime/smp_func.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct IntCase { const char* text; int value; const char* rest; };

// Text before the number is skipped. A lone minus sign ends the search, so "x - 5" gives 0 and
// leaves " 5". Values beyond an int are clamped to its limits, with their digits still consumed.
TEST(Scanners, GetIntTable) {
  const IntCase cases[] = {
      {"(see 123 (b) 1)", 123, " (b) 1)"},
      {"x - 5", 0, " 5"},
      {"-12)", -12, ")"},
      {"", 0, ""},
      {"abc", 0, ""},
      {"99999999999999 x", std::numeric_limits<int>::max(), " x"},
      {"-99999999999999 x", std::numeric_limits<int>::min(), " x"},
  };
  for (const auto& c : cases) {
    const char* p = c.text;
    EXPECT_EQ(get_int(p), c.value) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
  }
}

struct RealCase { const char* text; double value; const char* rest; };

// A minus sign inside the digits negates the whole number instead of ending it: "1-2" reads as
// -12. An exponent is consumed but turns the result into 0.
TEST(Scanners, GetFloatTable) {
  const RealCase cases[] = {
      {"0.25)", 0.25, ")"},     {"1-2", -12, ""},       {"1.5e-03 x", 0, " x"},
      {".5", 0.5, ""},          {"(b 12.5 -3)", 12.5, " -3)"}, {"7,8", 7, ",8"},
      {"x", 0, ""},             {"3.x", 3, "x"},
  };
  for (const auto& c : cases) {
    const char* p = c.text;
    EXPECT_FLOAT_EQ(get_float(p), static_cast<float>(c.value)) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
  }
  const char* p = "-1.5e3 ";
  float negzero = get_float(p);
  EXPECT_EQ(negzero, 0.0f);
  // EXPECT_EQ takes -0 and 0 as equal, so signbit is needed to see the minus sign kept.
  EXPECT_TRUE(std::signbit(negzero));
}

TEST(Scanners, GetDoubleStopsAtExponent) {
  const char* p = "1e-05 x";
  EXPECT_DOUBLE_EQ(get_double(p), 1.0);
  // Unlike get_float, get_double does not consume the exponent: it keeps the 1 read so far.
  EXPECT_EQ(*p, 'e');
  EXPECT_DOUBLE_EQ(get_double("2.5)"), 2.5);
  EXPECT_EQ(get_int("42 "), 42);
  EXPECT_FLOAT_EQ(get_float("-0.5"), -0.5f);
}

TEST(Scanners, WordsAndAdvances) {
  const char* p = "(12 see";
  get_word(p);
  EXPECT_STREQ(p, "see");
  p = "hear 12 referee";
  get_next_word(p);
  EXPECT_STREQ(p, "referee");
  p = "ab (c) d";
  get_to_left_blanket(p);
  EXPECT_STREQ(p, "(c) d");
  get_to_right_blanket(p);
  EXPECT_STREQ(p, ") d");
  // The cursor already stands on the bracket and stays; a character that is absent sends it to the
  // terminator.
  advance_to(')', p);
  EXPECT_STREQ(p, ") d");
  advance_to('z', p);
  EXPECT_STREQ(p, "");
  p = "   tok rest";
  get_token(p);
  EXPECT_STREQ(p, " rest");
  const char* null_cursor = nullptr;
  advance_past_space(null_cursor);
  EXPECT_EQ(null_cursor, nullptr);
}

TEST(Scanners, BracketAndQuoteGroups) {
  char out[64];
  const char* p = "x (a (b) c) d";
  EXPECT_EQ(ReadStrBetweenBlanket(p, out, sizeof out), SCAN_FOUND);
  EXPECT_STREQ(out, "a (b) c");
  EXPECT_STREQ(p, " d");
  p = "((x))";
  EXPECT_EQ(ReadStrBetweenBlanket(p, out, sizeof out), SCAN_FOUND);
  EXPECT_STREQ(out, "(x)");
  p = "no group";
  EXPECT_EQ(ReadStrBetweenBlanket(p, out, sizeof out), SCAN_NONE);
  EXPECT_STREQ(p, "");
  p = "say \"hello\" rest";
  EXPECT_EQ(ReadStrBetweenQuot(p, out, sizeof out), SCAN_FOUND);
  EXPECT_STREQ(out, "hello");
  EXPECT_STREQ(p, " rest");
  p = "\"unterminated";
  // A missing closing quote still counts as found, with the rest of the text as content.
  EXPECT_EQ(ReadStrBetweenQuot(p, out, sizeof out), SCAN_FOUND);
  EXPECT_STREQ(out, "unterminated");
  EXPECT_STREQ(p, "");
}

TEST(Scanners, GroupCopiesNeverPassTheirCapacity) {
  char out[8];
  // The fill exposes a write past the capacity: with 5, four characters and the terminator fit,
  // and out[5] must stay Z.
  std::memset(out, 'Z', sizeof out);
  const char* p = "(0123456789 (ab)) tail";
  EXPECT_EQ(ReadStrBetweenBlanket(p, out, 5), SCAN_TRUNCATED);
  EXPECT_STREQ(out, "0123");
  EXPECT_EQ(out[5], 'Z');
  EXPECT_STREQ(p, " tail");  // the whole group is still consumed
  p = "\"abcdefgh\" x";
  EXPECT_EQ(ReadStrBetweenQuot(p, out, 4), SCAN_TRUNCATED);
  EXPECT_STREQ(out, "abc");
  EXPECT_STREQ(p, " x");
  p = "(abc)";
  EXPECT_EQ(ReadStrBetweenBlanket(p, out, 0), SCAN_TRUNCATED);
}

// The result lies in [lower, lower + 360), so with lower -180 both 180 and 540 become -180.
TEST(Numerics, NormalizeAngle) {
  const struct { float in, lower, out; } cases[] = {
      {540, -180, -180}, {-180, -180, -180}, {180, -180, -180}, {90, -180, 90},
      {-190, -180, 170}, {370, 0, 10},       {-10, 0, 350},     {720, 0, 0},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(NormalizeAngle(c.in, c.lower), c.out) << c.in;
  const float odd[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 3.5e9f};
  for (float a : odd) {
    float r = NormalizeAngle(a, -180);
    EXPECT_GE(r, -180.0f) << a;
    EXPECT_LT(r, 180.0f) << a;
  }
  EXPECT_FLOAT_EQ(NormalizeAngle(360000.0f + 30.0f, -180), 30.0f);
}

TEST(Numerics, QuadraticFormula) {
  float x1 = 99, x2 = 99;
  EXPECT_EQ(QuadraticFormula(1, -2, 1, x1, x2), 1);
  EXPECT_FLOAT_EQ(x1, 1);
  x1 = x2 = 99;
  EXPECT_EQ(QuadraticFormula(1, 0, 1, x1, x2), 0);
  // Without real roots the outputs keep their old values, so callers must check the count first.
  EXPECT_EQ(x1, 99);
  EXPECT_EQ(QuadraticFormula(1, 0, -4, x1, x2), 2);
  EXPECT_FLOAT_EQ(x1, 2);
  EXPECT_FLOAT_EQ(x2, -2);
  // a = 0: the linear case, never NaN roots.
  EXPECT_EQ(QuadraticFormula(0, 2, -4, x1, x2), 1);
  EXPECT_FLOAT_EQ(x1, 2);
  EXPECT_EQ(QuadraticFormula(0, 0, 1, x1, x2), 0);
}

TEST(Numerics, RaisedCosineRamps) {
  EXPECT_NEAR(LowPassFilter(0, 10, 5), 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(LowPassFilter(0, 10, -1), 1);
  EXPECT_FLOAT_EQ(LowPassFilter(0, 10, 10), 0);
  EXPECT_FLOAT_EQ(HighPassFilter(0, 10, 10), 1);
  EXPECT_FLOAT_EQ(HighPassFilter(0, 10, 0), 0);
  // A quarter of the way up the ramp: (1 - cos 45 degrees) / 2, about 0.146.
  EXPECT_NEAR(HighPassFilter(0, 10, 2.5f), (1 - std::cos(0.25 * M_PI)) / 2, 1e-4);
  // On a ramp only 0.0005 wide both filters give 0, so here they do not add up to 1.
  EXPECT_FLOAT_EQ(LowPassFilter(1, 1.0005f, 1.0002f), 0);
  EXPECT_FLOAT_EQ(HighPassFilter(1, 1.0005f, 1.0002f), 0);
}

}  // namespace
