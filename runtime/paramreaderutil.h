// Table-driven reader of named values: client options from files and the command line,
// and the server's server_param message.
#ifndef RUNTIME_PARAMREADERUTIL_H
#define RUNTIME_PARAMREADERUTIL_H

#include <cstddef>
#include <vector>

#include "runtime/smp_func.h"  // SCAN_FOUND, SCAN_NONE, SCAN_TRUNCATED

// Kinds of option targets. OPTION_DOUBLE serves the few server parameters kept in
// double precision.
enum OptionType {
  OPTION_INT = 0,     // int
  OPTION_FLOAT = 1,   // float
  OPTION_FLAG = 2,    // bool, set by the bare option on the command line
  OPTION_STRING = 3,  // char array of `capacity` characters including the NUL
  OPTION_ONOFF = 4,   // bool, "on"/"off"
  OPTION_DOUBLE = 5,  // double
};

// One row of an option table. A table is an array of rows ended by a row with an empty
// name; where two rows carry the same name the first one is used.
struct option_t {
  char name[56];          // the key, compared exactly
  void* target;           // the variable that receives the value
  int type;               // OptionType
  std::size_t capacity;   // for OPTION_STRING: the target's size in bytes
};

// Row builders; they take the target by type so that a row cannot bind the wrong kind
// of variable, and a string row records its array's capacity.
constexpr option_t MakeOption(const char* name, void* target, int type, std::size_t capacity) {
  option_t row{};
  for (std::size_t i = 0; i + 1 < sizeof row.name && name[i]; ++i) row.name[i] = name[i];
  row.target = target;
  row.type = type;
  row.capacity = capacity;
  return row;
}
constexpr option_t IntOption(const char* name, int* target) {
  return MakeOption(name, target, OPTION_INT, 0);
}
constexpr option_t FloatOption(const char* name, float* target) {
  return MakeOption(name, target, OPTION_FLOAT, 0);
}
constexpr option_t DoubleOption(const char* name, double* target) {
  return MakeOption(name, target, OPTION_DOUBLE, 0);
}
constexpr option_t FlagOption(const char* name, bool* target) {
  return MakeOption(name, target, OPTION_FLAG, 0);
}
constexpr option_t OnOffOption(const char* name, bool* target) {
  return MakeOption(name, target, OPTION_ONOFF, 0);
}
template <std::size_t N>
constexpr option_t StringOption(const char* name, char (&target)[N]) {
  return MakeOption(name, target, OPTION_STRING, N);
}
constexpr option_t EndOfOptions() { return option_t{}; }

class OurParamReader {
 public:
  // Appends one row (copied).
  void AddItem(const option_t& item);
  // Appends every row of a table up to its row with the empty name.
  void AddItems(const option_t* table);
  void ResetItem();

  // Reads an option file: one option a line, name and value separated by blanks or a
  // colon, lines beginning with '#' skipped. A file that cannot be opened is skipped.
  void GetOptions(const char* path);
  // Reads the command line: first every file named after "-file", in order, then the
  // other options ("-name value", a flag alone, an on/off option alone meaning on).
  void GetOptions(int argc, const char* const* argv);

  // Reads one item: a name and, after it, its value.
  void ParseItem(const char* text);
  // ParseItem on the text after every '(' (the server_param message).
  void ParseOptions(const char* text);

  // Reads one word: skips blanks and double quotes, then copies up to the next blank,
  // double quote, ')' or the end, leaving the cursor there. A ')' or the end right away
  // gives an empty word. out holds capacity characters including the NUL; a longer word
  // is cut and SCAN_TRUNCATED returned (the cursor still passes the whole word).
  // Returns SCAN_FOUND, SCAN_NONE for an empty word, or SCAN_TRUNCATED.
  static int ReadString(const char*& cursor, char* out, std::size_t capacity);

  // The row of that name, or null.
  const option_t* Find(const char* name) const;

 private:
  std::vector<option_t> items_;
};

#endif
