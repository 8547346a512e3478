// Makes and checks the team's tactic file.
//
//   mktactics SOURCE [OUTPUT]   reads a readable tactic source, checks it with the
//                               player's own reader and prints the tactics read through
//                               the dump writer; with OUTPUT also writes the scrambled
//                               tactic file the player reads.
//   mktactics --check FILE      reads a scrambled tactic file exactly as the player does
//                               and prints the tactics read.
//   mktactics --unscramble FILE prints the plain text of a scrambled tactic file.
//
// The source is the tactic language with comments: "#" starts a comment that runs to
// the end of its line. Before checking, comments are dropped and the layout folded:
// every run of blanks, tabs and newlines becomes one blank, blanks next to parentheses
// go, and each tactic stands on a line of its own. That folded text is what the file
// holds, so it is also what the limits count.
//
// The check fails (exit status 1) when the reader does not take every tactic of the
// source, when a tactic cannot be dumped (every tactic needs its three end conditions),
// when a tactic has no stages, when a ring sector covers none of the directions 0, 30,
// ..., 330 degrees that its representative point is chosen from, when the text holds a
// byte that is not printable ASCII, or when the text is longer than the file may be.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tactic/tactic.h"

namespace {

bool ReadFile(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Drops comments and folds the layout (see the top of the file).
std::string Fold(const std::string& source) {
  std::string text;
  bool blank = false;
  int depth = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    if (c == '#') {
      while (i < source.size() && source[i] != '\n') ++i;
      blank = true;
      continue;
    }
    if (IsBlank(c)) {
      blank = true;
      continue;
    }
    if (blank && !text.empty()) {
      const char last = text.back();
      const bool drop = last == '(' || last == '\n' || c == ')' || (last == ')' && c == '(');
      if (!drop) text += ' ';
    }
    blank = false;
    text += c;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) text += '\n';
  }
  return text;
}

// Does a ring sector take part in the choice of its representative point?
bool SamplesSomeDirection(const TacticGeometry& region) {
  for (int a = 0; a < 360; a += 30) {
    if (a >= region.start_dir && a <= region.start_dir + region.width) return true;
  }
  return false;
}

int CheckRegion(const TacticGeometry& region, const char* tactic, const char* where) {
  if (region.kind != TG_Ringsector || SamplesSomeDirection(region)) return 0;
  std::printf("error: tactic \"%s\": the ring sector of %s (start %g, width %g) covers none of the "
              "directions 0, 30, ..., 330\n", tactic, where, region.start_dir, region.width);
  return 1;
}

int CheckCondition(const TacticCondition& condition, const char* tactic) {
  int errors = CheckRegion(condition.region, tactic, "a condition");
  for (const TacticCondition& child : condition.children) errors += CheckCondition(child, tactic);
  return errors;
}

int CheckTactics(const tTacticManager& manager) {
  int errors = 0;
  for (const Tactic& t : manager.tactics) {
    if (t.stages.empty()) {
      std::printf("error: tactic \"%s\" has no stages\n", t.name);
      ++errors;
    }
    for (const TacticCondition* c : {&t.start, &t.success, &t.failure, &t.otherwise}) {
      errors += CheckCondition(*c, t.name);
    }
    for (const TacticStage& s : t.stages) {
      errors += CheckCondition(s.condition, t.name);
      for (const BaseTacticAction& a : s.actions.actions) {
        // A region is the target of a pos or dribble action; other kinds carry none.
        if (a.kind == TAK_PosRegion || a.kind == TAK_DribbleRegion) errors += CheckRegion(a.region, t.name, "an action");
      }
    }
  }
  return errors;
}

// Reads plain text with the player's reader, prints the tactics and checks them.
// Returns the number of errors.
int CheckText(const std::string& text, tTacticManager& manager) {
  int errors = 0;
  for (unsigned char c : text) {
    if ((c < 32 && c != '\n') || c > 126) {
      std::printf("error: the text holds the byte %d, which is not printable ASCII\n", c);
      ++errors;
      break;
    }
  }
  if (text.size() > kTacticTextMax) {
    std::printf("error: the text has %zu characters, more than the %zu a tactic file may hold\n", text.size(),
                kTacticTextMax);
    ++errors;
  }
  manager.ReadTactics(text.c_str());
  std::printf("Tactics = %d\n", manager.count);
  const int groups = CountTacticGroups(text.c_str());
  if (manager.count != groups) {
    std::printf("error: the reader took %d of the %d tactics; it stopped at tactic %d\n", manager.count, groups,
                manager.count + 1);
    ++errors;
  }
  if (!manager.SaveTactic(stdout)) {
    std::printf("\nerror: the dump stopped: a tactic lacks one of its end conditions (succ, fail, else) or "
                "holds an element the dump cannot write\n");
    ++errors;
  }
  return errors + CheckTactics(manager);
}

int Usage() {
  std::fprintf(stderr,
               "usage: mktactics SOURCE [OUTPUT]\n"
               "       mktactics --check FILE\n"
               "       mktactics --unscramble FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return Usage();
  const std::string first = argv[1];
  if (first == "--check" || first == "--unscramble") {
    if (argc != 3) return Usage();
    if (first == "--check") {
      tTacticManager manager;
      if (!manager.Init(argv[2])) return 1;
      return manager.SaveTactic(stdout) ? 0 : 1;
    }
    std::string bytes;
    if (!ReadFile(argv[2], bytes)) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    ScrambleTacticBytes(&bytes[0], bytes.size());
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
  }
  std::string source;
  if (!ReadFile(argv[1], source)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::string text = Fold(source);
  tTacticManager manager;
  const int errors = CheckText(text, manager);
  if (errors > 0) {
    std::printf("%d error(s)\n", errors);
    return 1;
  }
  if (argc == 3) {
    ScrambleTacticBytes(&text[0], text.size());
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      if (out != nullptr) std::fclose(out);
      return 1;
    }
    if (std::fclose(out) != 0) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
  }
  return 0;
}
