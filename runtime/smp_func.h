// Cursor scanners over the server's parenthesised text, and a few small numerics.
//
// Every scanner takes a cursor (a pointer into a NUL-terminated text, by reference)
// and advances it while it reads. None allocates or reports errors: a scanner that
// finds nothing returns 0 (or false) and leaves the cursor at the end of the text or on
// the character that stopped it.
#ifndef RUNTIME_SMP_FUNC_H
#define RUNTIME_SMP_FUNC_H

#include <cstddef>

// The forms taking the text itself (an rvalue or a const pointer) read from its start
// and move nothing; the cursor forms take a modifiable pointer.

// Integer: skips to the first digit or '-', reads the digits and leaves the cursor on
// the first non-digit. Values beyond the int range saturate.
int get_int(const char*& cursor);
int get_int(const char* const& text);

// Float: skips to the first digit, '-' or '.'; a '-' anywhere in the number negates it;
// a blank, ')', newline or ',' ends it; any number written with an exponent reads as 0.
float get_float(const char*& cursor);
float get_float(const char* const& text);

// Double: as get_float, but an 'e' simply ends the number ("1e-05" reads as 1).
double get_double(const char*& cursor);
double get_double(const char* const& text);

void get_word(const char*& cursor);           // onto the next letter, or the end
void get_next_word(const char*& cursor);      // past the letters here, then onto the next letter
void get_to_left_blanket(const char*& cursor);   // onto the next '(', or the end
void get_to_right_blanket(const char*& cursor);  // onto the next ')', or the end
void advance_to(char c, const char*& cursor);    // onto the next c (stays on one), or the end
void advance_past_space(const char*& cursor);    // past blanks; a null cursor is left alone
void get_token(const char*& cursor);             // past blanks, then past the following non-blanks

// Result codes of the group copiers.
enum { SCAN_NONE = 0, SCAN_FOUND = 1, SCAN_TRUNCATED = -1 };

// Copies the contents of the next balanced parenthesised group (without its outer
// parentheses) into out, which holds capacity characters including the terminating NUL.
// Returns SCAN_FOUND, SCAN_NONE when no '(' follows, or SCAN_TRUNCATED when the group
// did not fit: out then holds its first capacity - 1 characters and the cursor still
// moves past the whole group.
int ReadStrBetweenBlanket(const char*& cursor, char* out, std::size_t capacity);

// Copies the text between the next pair of double quotes, with the same bound and codes.
int ReadStrBetweenQuot(const char*& cursor, char* out, std::size_t capacity);

// Brings an angle in degrees into [lower, lower + 360). A non-finite angle gives lower.
float NormalizeAngle(float angle, float lower = -180.0f);

// Roots of a*x^2 + b*x + c = 0; returns how many (0, 1 or 2) and writes them to x1, x2.
// With a = 0 it solves the linear equation b*x + c = 0.
int QuadraticFormula(float a, float b, float c, float& x1, float& x2);

// Raised-cosine ramps: LowPassFilter falls smoothly from 1 at low to 0 at high,
// HighPassFilter rises from 0 at low to 1 at high.
float LowPassFilter(float low, float high, float x);
float HighPassFilter(float low, float high, float x);

#endif
