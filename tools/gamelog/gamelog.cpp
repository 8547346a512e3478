/*
 * Loads a game log into memory as pictures by cycle plus raw parameter maps. ReadGameLog takes the
 * whole text from ReadText, checks its header, then walks it line by line and picks a parser by
 * the line's opening word. ParseShow fills one picture and ParseParams collects numeric pairs;
 * other lines are passed over. GetServerParams and GetPlayerType work afterwards on such a map,
 * copying the wanted entries into a plain struct through one shared table-driven loop.
 */
#include "tools/gamelog/gamelog.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gamelog {

// Appends to `text` rather than replacing it, so callers pass an empty string. On a false return
// it may already hold part of the content.
bool ReadText(const std::string& path, std::string& text, const char* program) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  unsigned char magic[2] = {0, 0};
  // A file shorter than two bytes counts as plain. Both branches below open the file afresh, so
  // these two bytes are not lost from the text.
  const bool gzipped = std::fread(magic, 1, 2, f) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
  std::fclose(f);
  int fds[2] = {-1, -1};
  pid_t child = -1;
  if (gzipped) {
    if (pipe(fds) != 0) return false;
    child = fork();
    if (child < 0) return false;
    if (child == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      // The "--" keeps a path beginning with a dash from being taken as an option. execlp returns
      // only on failure; _exit then leaves without flushing the stdio buffers copied from the
      // parent, and 127 fails the status check below.
      execlp("gzip", "gzip", "-dc", "--", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent must drop its own write end, or fread would never see the end of the data after
    // gzip exits.
    close(fds[1]);
    f = fdopen(fds[0], "rb");
  } else {
    f = std::fopen(path.c_str(), "rb");
  }
  if (f == nullptr) return false;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  // Only gzip's exit status tells a damaged archive from a complete one, since the pipe simply
  // ends in both cases. Waiting comes after the pipe is drained, because gzip could block on a
  // full pipe.
  if (child > 0) {
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s: %s could not be unpacked by gzip\n", program, path.c_str());
      return false;
    }
  }
  return true;
}

bool ParseShow(const char* line, int& cycle, Picture& picture) {
  const char* at = line;
  int used = 0;
  // %n stores how far the scan got but is not counted in the result, so success is 1.
  if (std::sscanf(at, "(show %d%n", &cycle, &used) != 1) return false;
  at += used;
  const char* ball = std::strstr(at, "((b)");
  if (ball == nullptr) return false;
  Ball& b = picture.ball;
  const int ball_numbers = std::sscanf(ball, "((b) %lf %lf %lf %lf", &b.pos.x, &b.pos.y, &b.vel.x, &b.vel.y);
  if (ball_numbers < 2) return false;
  // A velocity counts only when both parts were read; a lone third number is cleared again.
  if (ball_numbers < 4) b.vel = {};
  // Tries each "((" as the start of a player. The ball's "((b)" fails at the number and is skipped
  // like other mismatches. A side and number seen twice keep the later values.
  for (const char* p = std::strstr(at, "(("); p != nullptr; p = std::strstr(p + 2, "((")) {
    char side = 0;
    int number = 0, type = 0;
    unsigned state = 0;
    double x, y, vx, vy, body, neck;
    if (std::sscanf(p, "((%c %d) %d %x %lf %lf %lf %lf %lf %lf", &side, &number, &type, &state, &x, &y, &vx,
                    &vy, &body, &neck) != 10)
      continue;
    if ((side != 'l' && side != 'r') || number < 1 || number > 11) continue;
    Player& t = picture.players[side == 'l' ? 0 : 1][number];
    t.present = true;
    t.type = type;
    t.state = state;
    t.pos = {x, y};
    t.vel = {vx, vy};
    t.body = body;
    t.neck = neck;
  }
  return true;
}

Params ParseParams(const std::string& line) {
  Params params;
  // Trying every opening bracket copes with nesting: in "(player_type (id 3))" the outer name is
  // followed by no number and is skipped, then the inner bracket yields id = 3.
  for (std::size_t open = line.find('('); open != std::string::npos; open = line.find('(', open + 1)) {
    std::size_t end = open + 1;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
    if (end == open + 1 || end >= line.size() || line[end] != ' ') continue;
    const char* number = line.c_str() + end + 1;
    char* after = nullptr;
    const double value = std::strtod(number, &after);
    // The number must run right up to the closing bracket, so quoted text and lists of several
    // values are left out.
    if (after == number || *after != ')') continue;
    params[line.substr(open + 1, end - open - 1)] = value;
  }
  return params;
}

namespace {

// Ties a parameter's name in the log to the struct member that receives it.
template <typename T>
struct Named {
  const char* name;
  double T::*field;
};

// Stops at the first absent name; members listed before it have already been written to `out`.
template <typename T, std::size_t N>
bool GetNamed(const Params& params, const Named<T> (&names)[N], T& out, std::string& missing) {
  for (const Named<T>& n : names) {
    const auto found = params.find(n.name);
    if (found == params.end()) {
      missing = n.name;
      return false;
    }
    out.*n.field = found->second;
  }
  return true;
}

}  // namespace

bool GetServerParams(const Params& params, ServerParams& out, std::string& missing) {
  static const Named<ServerParams> kNames[] = {{"ball_decay", &ServerParams::ball_decay},
                                               {"ball_size", &ServerParams::ball_size},
                                               {"catchable_area_l", &ServerParams::catchable_area_l},
                                               {"maxmoment", &ServerParams::maxmoment}};
  return GetNamed(params, kNames, out, missing);
}

bool GetPlayerType(const Params& params, PlayerType& out, std::string& missing) {
  static const Named<PlayerType> kNames[] = {{"player_speed_max", &PlayerType::player_speed_max},
                                             {"player_decay", &PlayerType::player_decay},
                                             {"inertia_moment", &PlayerType::inertia_moment},
                                             {"dash_power_rate", &PlayerType::dash_power_rate},
                                             {"player_size", &PlayerType::player_size},
                                             {"kickable_margin", &PlayerType::kickable_margin},
                                             {"effort_max", &PlayerType::effort_max}};
  return GetNamed(params, kNames, out, missing);
}

bool ReadGameLog(const std::string& path, GameLog& log, const char* program) {
  std::string text;
  if (!ReadText(path, text, program)) {
    std::fprintf(stderr, "%s: cannot read the game log %s\n", program, path.c_str());
    return false;
  }
  if (text.compare(0, 4, "ULG5") != 0 && text.compare(0, 4, "ULG6") != 0) {
    std::fprintf(stderr, "%s: %s is not a text game log of version 5 or 6 (no ULG5/ULG6 header)\n", program,
                 path.c_str());
    return false;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, 6, "(show ") == 0) {
      const std::string line = text.substr(start, end - start);
      int cycle = 0;
      Picture picture;
      if (ParseShow(line.c_str(), cycle, picture)) log.pictures[cycle].push_back(picture);
    } else if (text.compare(start, 14, "(server_param ") == 0) {
      log.server_params = ParseParams(text.substr(start, end - start));
    } else if (text.compare(start, 13, "(player_type ") == 0) {
      const Params params = ParseParams(text.substr(start, end - start));
      const auto id = params.find("id");
      // The range is tested before the cast, which keeps the cast defined for huge values; the
      // last test refuses fractions such as 2.5.
      if (id != params.end() && id->second >= 0 && id->second < 1000 && id->second == static_cast<int>(id->second))
        log.type_params[static_cast<int>(id->second)] = params;
    }
    start = end + 1;
  }
  if (log.pictures.empty()) {
    std::fprintf(stderr, "%s: the game log %s holds no picture of the pitch\n", program, path.c_str());
    return false;
  }
  return true;
}

}  // namespace gamelog
