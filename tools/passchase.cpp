// Tells which intercepted passes a teammate could really have reached first. Reads a
// game log (.rcg, text, plain or gzipped) and the possession list of the same match
// (the output of `possessions GAMELOG --list`) and, for every "pass intercepted" line
// of the list, chases the ball from the picture of the pass's cycle K (the first picture
// with the passer's touch, the ball already on its way): every player on the pitch but
// the passer, from his true position, velocity and body angle, turning with his inertia
// and dashing forward (tools/gamelog/chase.h). One line per case:
//
//   l 495 -> r9 506 (10)  tool l6 5, r9 7  chase l5 7, l6 7 | r9 6, r10 14  taker 6  opponent first
//
// the passer's side and touch cycle; who took the ball, at which cycle and after how many
// cycles from K; the possessions tool's first teammate and opponent with their cycles
// ("-" where it named none); the chase's best two teammates and best two opponents
// (cycles, 999 for never); the taker's own chase figure; the verdict: "teammate first"
// (the best teammate needs strictly fewer cycles than the best opponent), "level" or
// "opponent first". "  taker faster than the model" ends the line when the taker took the
// ball in fewer cycles than his chase figure: the model misses how he got it (a tackle from
// beyond the kickable area, a deflected ball). Then a summary line per side and one for
// both: cases, teammate first, level, opponent first, taker faster than the model.
//
// Usage: passchase GAMELOG [LIST]   (LIST omitted or "-": standard input)
// Other lines of the list are passed over; a "pass intercepted" line that cannot be read
// or whose picture the log lacks is told on stderr and skipped. Exit status 1 when the
// game log or the list cannot be read or the log lacks a parameter the chase needs, 2 for
// a wrong command line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/gamelog/chase.h"
#include "tools/gamelog/gamelog.h"

namespace {

using gamelog::kNeverReached;

struct Who {
  int side = -1;  // 0 left, 1 right
  int number = 0;
};

std::string Name(const Who& w) { return std::string(1, w.side == 0 ? 'l' : 'r') + std::to_string(w.number); }

bool ParseWho(const std::string& token, Who& who) {
  if (token.size() < 2 || (token[0] != 'l' && token[0] != 'r')) return false;
  char* end = nullptr;
  const long number = std::strtol(token.c_str() + 1, &end, 10);
  if (*end != '\0' || number < 1 || number > 11) return false;
  who.side = token[0] == 'l' ? 0 : 1;
  who.number = static_cast<int>(number);
  return true;
}

bool ParseCycle(const std::string& token, int& cycle) {
  char* end = nullptr;
  const long value = std::strtol(token.c_str(), &end, 10);
  if (token.empty() || *end != '\0' || value < 0 || value > 1000000) return false;
  cycle = static_cast<int>(value);
  return true;
}

bool IsTouch(const std::string& kind) { return kind == "kick" || kind == "tackle" || kind == "catch"; }

struct Case {
  Who passer;
  int pass = 0;  // K, the passer's touch
  bool taken = false;
  Who taker;
  int taken_at = 0;
  std::string tool_mate, tool_opponent;  // "l6 5", or "-"
};

// One "possessions --list" line: start end "pass intercepted" zone, the last touch
// (who kind cycle), the next touch (who kind cycle, or "-"), then "teammate l6 5," or
// "no teammate,", and "opponent r9 7" or "no opponent".
bool ParseCase(const std::vector<std::string>& t, Case& c) {
  std::size_t i = 5;
  auto has = [&](std::size_t n) { return i + n <= t.size(); };
  if (!has(3) || !ParseWho(t[i], c.passer) || !IsTouch(t[i + 1]) || !ParseCycle(t[i + 2], c.pass)) return false;
  i += 3;
  if (has(1) && t[i] == "-") {
    i += 1;
  } else {
    if (!has(3) || !ParseWho(t[i], c.taker) || !IsTouch(t[i + 1]) || !ParseCycle(t[i + 2], c.taken_at)) return false;
    c.taken = true;
    i += 3;
  }
  // The reach figures: "teammate WHO N," / "no teammate," then "opponent WHO N" / "no opponent".
  auto figure = [&](const char* label, bool comma, std::string& out) {
    const std::string tail = comma ? "," : "";
    if (has(2) && t[i] == "no" && t[i + 1] == label + tail) {
      out = "-";
      i += 2;
      return true;
    }
    Who who;
    int cycles = 0;
    if (!has(3) || t[i] != label || !ParseWho(t[i + 1], who)) return false;
    std::string n = t[i + 2];
    if (comma) {
      if (n.empty() || n.back() != ',') return false;
      n.pop_back();
    }
    if (!ParseCycle(n, cycles)) return false;
    out = Name(who) + " " + std::to_string(cycles);
    i += 3;
    return true;
  };
  return figure("teammate", true, c.tool_mate) && figure("opponent", false, c.tool_opponent) && i == t.size() &&
         (!c.taken || c.taker.side != c.passer.side);
}

struct Tally {
  int cases = 0, mate_first = 0, level = 0, opponent_first = 0, taker_faster = 0;
  void Add(const Tally& o) {
    cases += o.cases;
    mate_first += o.mate_first;
    level += o.level;
    opponent_first += o.opponent_first;
    taker_faster += o.taker_faster;
  }
  void Print(const char* name) const {
    std::printf("%s: %d cases, teammate first %d, level %d, opponent first %d, taker faster than the model %d\n", name,
                cases, mate_first, level, opponent_first, taker_faster);
  }
};

class Chaser {
 public:
  Chaser(const gamelog::GameLog& log, const gamelog::ServerParams& server) : log_(log), server_(server) {}

  // The case's line, or false when the log lacks the picture of cycle K.
  bool Run(const Case& c, Tally& tally) {
    const auto pictures = log_.pictures.find(c.pass);
    if (pictures == log_.pictures.end()) return false;
    const gamelog::Picture& picture = pictures->second.front();
    const std::vector<gamelog::Vec> path =
        gamelog::BallPath(picture.ball, server_.ball_decay, gamelog::kChaseTargets);
    std::vector<std::pair<int, int>> figures[2];  // cycles, number; [0] the passer's side
    int taker = -1;
    for (int side = 0; side < 2; ++side) {
      for (int number = 1; number <= 11; ++number) {
        const gamelog::Player& p = picture.players[side][number];
        // State 0: a slot without a player on the pitch.
        if (!p.present || p.state == 0 || (side == c.passer.side && number == c.passer.number)) continue;
        const gamelog::PlayerType* type = Type(p.type);
        if (type == nullptr) continue;
        const int cycles = gamelog::ChaseCycles(p, *type, server_, path, (p.state & gamelog::kStateGoalie) != 0);
        figures[side == c.passer.side ? 0 : 1].push_back({cycles, number});
        if (c.taken && side == c.taker.side && number == c.taker.number) taker = cycles;
      }
    }
    for (auto& f : figures) std::sort(f.begin(), f.end());
    const int mate = figures[0].empty() ? kNeverReached : figures[0].front().first;
    const int opponent = figures[1].empty() ? kNeverReached : figures[1].front().first;
    const char* verdict = mate < opponent ? "teammate first" : mate == opponent ? "level" : "opponent first";
    ++tally.cases;
    ++(mate < opponent ? tally.mate_first : mate == opponent ? tally.level : tally.opponent_first);

    auto best_two = [](const std::vector<std::pair<int, int>>& f, int side) {
      std::string text;
      for (std::size_t i = 0; i < 2; ++i) {
        if (i > 0) text += ", ";
        text += i < f.size() ? Name({side, f[i].second}) + " " + std::to_string(f[i].first) : "-";
      }
      return text;
    };
    std::string line = std::string(1, c.passer.side == 0 ? 'l' : 'r') + " " + std::to_string(c.pass) + " -> ";
    const int took = c.taken_at - c.pass;
    line += c.taken ? Name(c.taker) + " " + std::to_string(c.taken_at) + " (" + std::to_string(took) + ")" : "-";
    line += "  tool " + c.tool_mate + ", " + c.tool_opponent;
    line += "  chase " + best_two(figures[0], c.passer.side) + " | " + best_two(figures[1], 1 - c.passer.side);
    line += "  taker " + (taker >= 0 ? std::to_string(taker) : std::string("-"));
    line += std::string("  ") + verdict;
    if (taker >= 0 && taker > took) {
      line += "  taker faster than the model";
      ++tally.taker_faster;
    }
    std::printf("%s\n", line.c_str());
    return true;
  }

 private:
  // The player type of the id; null (told once) when the log lacks it or one of its parameters.
  const gamelog::PlayerType* Type(int id) {
    const auto known = types_.find(id);
    if (known != types_.end()) return known->second.first ? &known->second.second : nullptr;
    auto& entry = types_[id];
    const auto params = log_.type_params.find(id);
    std::string missing = "its player_type line";
    entry.first = params != log_.type_params.end() && gamelog::GetPlayerType(params->second, entry.second, missing);
    if (!entry.first)
      std::fprintf(stderr, "passchase: player type %d lacks %s: its players are left out\n", id, missing.c_str());
    return entry.first ? &entry.second : nullptr;
  }

  const gamelog::GameLog& log_;
  const gamelog::ServerParams server_;
  std::map<int, std::pair<bool, gamelog::PlayerType>> types_;
};

std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> tokens;
  std::string token;
  while (in >> token) tokens.push_back(token);
  return tokens;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string(argv[1]).empty()) {
    std::fprintf(stderr, "usage: passchase GAMELOG [LIST]   (LIST omitted or -: standard input)\n");
    return 2;
  }
  gamelog::GameLog log;
  if (!gamelog::ReadGameLog(argv[1], log, "passchase")) return 1;
  gamelog::ServerParams server;
  std::string missing = "its server_param line";
  if (!gamelog::GetServerParams(log.server_params, server, missing)) {
    std::fprintf(stderr, "passchase: the game log %s lacks %s\n", argv[1], missing.c_str());
    return 1;
  }
  const std::string list_path = argc == 3 ? argv[2] : "-";
  std::ifstream file;
  if (list_path != "-") {
    file.open(list_path);
    if (!file) {
      std::fprintf(stderr, "passchase: cannot read the list %s\n", list_path.c_str());
      return 1;
    }
  }
  std::istream& list = list_path == "-" ? std::cin : file;

  Chaser chaser(log, server);
  Tally tally[2];
  std::string line;
  for (int number = 1; std::getline(list, line); ++number) {
    const std::vector<std::string> t = Tokens(line);
    int start = 0, end = 0;
    if (t.size() < 4 || t[2] != "pass" || t[3] != "intercepted" || !ParseCycle(t[0], start) ||
        !ParseCycle(t[1], end))
      continue;
    Case c;
    if (!ParseCase(t, c)) {
      std::fprintf(stderr, "passchase: list line %d: cannot read the intercepted pass: skipped\n", number);
      continue;
    }
    if (!chaser.Run(c, tally[c.passer.side]))
      std::fprintf(stderr, "passchase: list line %d: the game log has no picture of cycle %d: skipped\n", number,
                   c.pass);
  }
  tally[0].Print("side l");
  tally[1].Print("side r");
  Tally both = tally[0];
  both.Add(tally[1]);
  both.Print("both");
  return 0;
}
