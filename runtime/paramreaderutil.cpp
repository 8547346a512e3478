#include "runtime/paramreaderutil.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/log.h"
#include "runtime/smp_func.h"

namespace {

// Option-file lines are read whole up to this length, and longer ones are refused whole
// with a console line, rather than read in pieces of 99 characters each taken as a line
// of its own: a line cut in pieces stores a cut value, and its rest is read as an option
// of its own.
constexpr std::size_t kMaxFileLine = 1024;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Skips blanks and double quotes, then passes one word (up to a blank, a double quote,
// ')' or the end); returns where the word starts.
const char* pass_word(const char*& cursor) {
  while (is_blank(*cursor) || *cursor == '"') ++cursor;
  const char* start = cursor;
  while (*cursor && !is_blank(*cursor) && *cursor != '"' && *cursor != ')') ++cursor;
  return start;
}

// True when the word begins with "1", "on" or "yes".
bool word_is_true(const char* word) {
  return word[0] == '1' || std::strncmp(word, "on", 2) == 0 || std::strncmp(word, "yes", 3) == 0;
}

// Converts a decimal number at text into the row's int, float or double target. When
// nothing converts, the target is left alone, or set to 0 when zero_on_failure.
void store_number(const option_t& row, const char* text, bool zero_on_failure) {
  char* end = nullptr;
  errno = 0;
  switch (row.type) {
    case OPTION_INT: {
      long value = std::strtol(text, &end, 10);
      if (end == text && !zero_on_failure) return;
      if (value > INT_MAX) value = INT_MAX;
      if (value < INT_MIN) value = INT_MIN;
      *static_cast<int*>(row.target) = static_cast<int>(value);
      return;
    }
    case OPTION_FLOAT: {
      double value = std::strtod(text, &end);
      if (end == text && !zero_on_failure) return;
      *static_cast<float*>(row.target) = static_cast<float>(value);
      return;
    }
    case OPTION_DOUBLE: {
      double value = std::strtod(text, &end);
      if (end == text && !zero_on_failure) return;
      *static_cast<double*>(row.target) = value;
      return;
    }
    default:
      return;
  }
}

// Copies length characters of value into the row's string target. A value that does not
// fit is refused with a console line and the target keeps what it held.
void store_string(const option_t& row, const char* value, std::size_t length) {
  if (row.capacity == 0) return;
  if (length >= row.capacity) {
    my_error("option %s: value longer than %zu characters ignored", row.name, row.capacity - 1);
    return;
  }
  char* target = static_cast<char*>(row.target);
  std::memcpy(target, value, length);
  target[length] = '\0';
}

}  // namespace

void OurParamReader::AddItem(const option_t& item) { items_.push_back(item); }

void OurParamReader::AddItems(const option_t* table) {
  for (; table->name[0] != '\0'; ++table) AddItem(*table);
}

void OurParamReader::ResetItem() { items_.clear(); }

const option_t* OurParamReader::Find(const char* name) const {
  for (const option_t& row : items_) {
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

int OurParamReader::ReadString(const char*& cursor, char* out, std::size_t capacity) {
  const char* start = pass_word(cursor);
  std::size_t length = static_cast<std::size_t>(cursor - start);
  if (capacity == 0) return length > 0 ? SCAN_TRUNCATED : SCAN_NONE;
  std::size_t n = length < capacity - 1 ? length : capacity - 1;
  std::memcpy(out, start, n);
  out[n] = '\0';
  if (n < length) return SCAN_TRUNCATED;
  return length > 0 ? SCAN_FOUND : SCAN_NONE;
}

void OurParamReader::ParseItem(const char* text) {
  const char* cursor = text;
  char name[sizeof(option_t{}.name)];
  // A name too long for any row matches none.
  if (ReadString(cursor, name, sizeof name) != SCAN_FOUND) return;
  const option_t* row = Find(name);
  if (!row) return;
  switch (row->type) {
    case OPTION_INT:
    case OPTION_FLOAT:
    case OPTION_DOUBLE:
      store_number(*row, cursor, false);
      return;
    case OPTION_STRING: {
      const char* word = pass_word(cursor);
      store_string(*row, word, static_cast<std::size_t>(cursor - word));
      return;
    }
    case OPTION_FLAG:
    case OPTION_ONOFF: {
      char word[8];
      ReadString(cursor, word, sizeof word);
      *static_cast<bool*>(row->target) = word_is_true(word);
      return;
    }
    default:
      return;
  }
}

void OurParamReader::ParseOptions(const char* text) {
  for (const char* p = std::strchr(text, '('); p; p = std::strchr(p + 1, '(')) ParseItem(p + 1);
}

void OurParamReader::GetOptions(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) return;
  char line[kMaxFileLine];
  int number = 0;
  while (std::fgets(line, sizeof line, file)) {
    ++number;
    std::size_t length = std::strlen(line);
    if (length + 1 == sizeof line && line[length - 1] != '\n' && !std::feof(file)) {
      my_error("option file %s: line %d longer than %zu characters ignored", path, number,
               sizeof line - 2);
      int c;
      while ((c = std::fgetc(file)) != EOF && c != '\n') {}
      continue;
    }
    if (line[0] == '\0' || line[0] == '\n' || line[0] == '\r' || line[0] == '#') continue;
    for (char* p = line; *p; ++p) {
      if (*p == ':') *p = ' ';
    }
    ParseItem(line);
  }
  std::fclose(file);
}

void OurParamReader::GetOptions(int argc, const char* const* argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-file") == 0) GetOptions(argv[i + 1]);
  }
  int i = 1;
  while (i < argc) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "-file") == 0) {
      i += 2;
      continue;
    }
    const option_t* row = arg[0] != '\0' ? Find(arg + 1) : nullptr;
    if (!row) {
      ++i;
      continue;
    }
    const bool has_value = i + 1 < argc;
    switch (row->type) {
      case OPTION_INT:
      case OPTION_FLOAT:
      case OPTION_DOUBLE:
        if (!has_value) { ++i; break; }
        store_number(*row, argv[i + 1], true);
        i += 2;
        break;
      case OPTION_STRING:
        if (!has_value) { ++i; break; }
        store_string(*row, argv[i + 1], std::strlen(argv[i + 1]));
        i += 2;
        break;
      case OPTION_FLAG:
        *static_cast<bool*>(row->target) = true;
        ++i;
        break;
      case OPTION_ONOFF:
        if (!has_value || argv[i + 1][0] == '-') {
          *static_cast<bool*>(row->target) = true;
          ++i;
        } else {
          *static_cast<bool*>(row->target) = std::strcmp(argv[i + 1], "on") == 0;
          i += 2;
        }
        break;
      default:
        ++i;
        break;
    }
  }
}
