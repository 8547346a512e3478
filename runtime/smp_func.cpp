/*
 * Scans numbers, words and bracketed or quoted groups out of server text by moving a caller's
 * cursor forward, and adds a few angle, root and ramp calculations. The real-number readers share
 * one scanner and the group copiers share one bounded copier. Successive calls on one cursor read
 * successive fields, while the overloads taking the text itself move a local copy of the pointer.
 */
#include "runtime/smp_func.h"

#include <cctype>
#include <climits>
#include <cmath>

namespace {

// The cast is needed because the character class functions are undefined for negative values,
// which a plain char can hold for bytes above 127.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool ends_number(char c) { return c == ' ' || c == ')' || c == '\n' || c == ','; }

// Shared by get_float and get_double: skips to the first digit, '-' or '.', then reads
// digits, '.' and '-' (a '-' anywhere makes the number negative, a '.' starts the
// fraction) until another character, or a space, ')', newline or comma, comes next.
// When exponent_is_zero, an 'e' after a consumed character skips the exponent and the
// number reads as (signed) zero; otherwise an 'e' ends the number.
double scan_real(const char*& cursor, bool exponent_is_zero) {
  while (*cursor && !is_digit(*cursor) && *cursor != '-' && *cursor != '.') ++cursor;
  if (!*cursor) return 0.0;
  double value = 0.0;
  double scale = 1.0;
  bool fraction = false;
  bool negative = false;
  while (*cursor) {
    char c = *cursor;
    if (is_digit(c)) {
      if (fraction) {
        // Each fraction digit weighs a tenth of the one before: 3.25 goes 3, then 3 + 2/10, then
        // 3.2 + 5/100.
        scale *= 10.0;
        value += (c - '0') / scale;
      } else {
        value = value * 10.0 + (c - '0');
      }
    } else if (c == '.') {
      fraction = true;
    } else if (c == '-') {
      negative = true;
    } else {
      break;
    }
    ++cursor;
    if (ends_number(*cursor)) break;
    // Moves past the whole exponent so that the next scan does not take its digits for a new
    // number.
    if (*cursor == 'e' && exponent_is_zero) {
      while (*cursor && !ends_number(*cursor)) ++cursor;
      value = 0.0;
      break;
    }
  }
  return negative ? -value : value;
}

// Copies up to the matching close and leaves the cursor behind it. With nested set, depth starts
// at 1 for the group the caller has already entered: from "(a b) c)" it copies "(a b) c" and stops
// at the last parenthesis. Otherwise the first close ends the copy, as quotes need, their open and
// close being the same character.
int copy_until(const char*& cursor, char* out, std::size_t capacity, char open, char close,
               bool nested) {
  std::size_t n = 0;
  bool truncated = false;
  int depth = 1;
  auto put = [&](char c) {
    if (capacity == 0) { truncated = true; return; }
    // Keeps one place for the NUL: with capacity 4, abcdef is stored as abc.
    if (n + 1 < capacity) out[n++] = c; else truncated = true;
  };
  if (nested) {
    while (*cursor == open) { put(*cursor); ++depth; ++cursor; }
  }
  while (*cursor) {
    char c = *cursor++;
    if (c == close) {
      if (!nested || --depth == 0) break;
    } else if (nested && c == open) {
      ++depth;
    }
    put(c);
  }
  if (capacity > 0) out[n] = '\0';
  return truncated ? SCAN_TRUNCATED : SCAN_FOUND;
}

}  // namespace

int get_int(const char*& cursor) {
  while (*cursor && !is_digit(*cursor) && *cursor != '-') ++cursor;
  if (!*cursor) return 0;
  bool negative = false;
  if (*cursor == '-') {
    ++cursor;
    // A '-' without a digit after it gives 0, with the cursor just behind the '-'.
    if (!is_digit(*cursor)) return 0;
    negative = true;
  }
  long long value = 0;
  while (is_digit(*cursor)) {
    // Stops accumulating once past INT_MAX, so a long run of digits cannot overflow value but is
    // still consumed.
    if (value <= INT_MAX) value = value * 10 + (*cursor - '0');
    ++cursor;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int get_int(const char* const& text) {
  const char* cursor = text;
  return get_int(cursor);
}

float get_float(const char*& cursor) { return static_cast<float>(scan_real(cursor, true)); }
float get_float(const char* const& text) {
  const char* cursor = text;
  return get_float(cursor);
}
double get_double(const char*& cursor) { return scan_real(cursor, false); }
double get_double(const char* const& text) {
  const char* cursor = text;
  return get_double(cursor);
}

void get_word(const char*& cursor) {
  while (*cursor && !is_alpha(*cursor)) ++cursor;
}

// The first loop leaves the current word; get_word alone would stay on its first letter.
void get_next_word(const char*& cursor) {
  while (is_alpha(*cursor)) ++cursor;
  get_word(cursor);
}

void get_to_left_blanket(const char*& cursor) { advance_to('(', cursor); }
void get_to_right_blanket(const char*& cursor) { advance_to(')', cursor); }

void advance_to(char c, const char*& cursor) {
  while (*cursor && *cursor != c) ++cursor;
}

void advance_past_space(const char*& cursor) {
  if (!cursor) return;
  while (is_space(*cursor)) ++cursor;
}

void get_token(const char*& cursor) {
  advance_past_space(cursor);
  while (*cursor && !is_space(*cursor)) ++cursor;
}

int ReadStrBetweenBlanket(const char*& cursor, char* out, std::size_t capacity) {
  advance_to('(', cursor);
  if (!*cursor) return SCAN_NONE;
  ++cursor;
  return copy_until(cursor, out, capacity, '(', ')', true);
}

int ReadStrBetweenQuot(const char*& cursor, char* out, std::size_t capacity) {
  advance_to('"', cursor);
  if (!*cursor) return SCAN_NONE;
  ++cursor;
  return copy_until(cursor, out, capacity, '"', '"', false);
}

float NormalizeAngle(float angle, float lower) {
  if (!std::isfinite(angle) || !std::isfinite(lower)) return lower;
  // Far outside the range the stepping loops below would take too long (or never end
  // once 360 is below the float's resolution); fold with fmod first.
  if (std::fabs(angle - lower) > 36000.0f) {
    // The remainder is less than one turn: with lower -180, an angle of 36190 gives -180 + 10 =
    // -170. A negative remainder is lifted by the last loop.
    angle = lower + std::fmod(angle - lower, 360.0f);
  }
  while (angle >= lower + 360.0f) angle -= 360.0f;
  while (angle < lower) angle += 360.0f;
  return angle;
}

int QuadraticFormula(float a, float b, float c, float& x1, float& x2) {
  if (a == 0.0f) {
    if (b == 0.0f) return 0;
    x1 = -c / b;
    return 1;
  }
  float d = b * b - 4 * a * c;
  // A discriminant this near zero, even slightly negative from rounding, counts as one double
  // root; x2 is then left unwritten, as in the linear case.
  if (std::fabs(d) < 0.001f) {
    x1 = -b / (2 * a);
    return 1;
  }
  if (d < 0) return 0;
  float root = std::sqrt(d);
  // For positive a, x1 is the larger root: 1, -3, 2 gives d = 1, x1 = 2, x2 = 1.
  x1 = (root - b) / (2 * a);
  x2 = (-b - root) / (2 * a);
  return 2;
}

namespace {
// Maps low..high onto 0..pi radians. Both ramps first rule out a width under 0.001, which keeps
// the divisor away from zero.
float raised_cosine_theta(float low, float high, float x) {
  return (x - low) / (high - low) * 180.0f * 0.0174532f;
}
}  // namespace

float LowPassFilter(float low, float high, float x) {
  if (x <= low) return 1.0f;
  if (x >= high) return 0.0f;
  if (high - low < 0.001f) return 0.0f;
  return (1.0f + std::cos(raised_cosine_theta(low, high, x))) / 2.0f;
}

float HighPassFilter(float low, float high, float x) {
  if (x <= low) return 0.0f;
  if (x >= high) return 1.0f;
  if (high - low < 0.001f) return 0.0f;
  return (1.0f - std::cos(raised_cosine_theta(low, high, x))) / 2.0f;
}
