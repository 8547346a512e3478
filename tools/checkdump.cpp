// Measures a player's picture of the world against the truth: reads a world dump that
// the replay wrote (build/replay -dump) and the server's game log of the same match
// (.rcg, text, version 5 or 6, plain or gzipped) and prints how far the dump is from
// the true positions, cycle by cycle and in sum:
//   self     the own position (m) and body facing (degrees)
//   ball     the ball's position, by the ball's true distance from the player:
//            0-10, 10-20 and 20-40 m
//   players  the numbered players the player holds valid (confidence at least the
//            threshold), each against the true position of that player
//   unknown  the players seen without number, each against the nearest true player of
//            its side (teammates other than the player itself)
// For each: the number of values, their mean, 95th percentile and maximum with the
// cycle of the maximum.
//
// Usage: checkdump DUMP GAMELOG [-sum] [-conf C]
//   -sum     only the sums, not the line of each cycle
//   -conf C  the confidence from which a dumped player counts (default 0.7, the world
//            model's own validity threshold)
// The game log holds one picture per step of the server; while its clock stands still
// (after a goal, say) it writes one per step under the same cycle, as the player gets a
// sense_body per step and dumps a block for each: the k-th dump block of a cycle is
// measured against the k-th picture of that cycle. The server writes no picture before
// the kick-off (cycle 0) nor at half time. A move command takes effect at once, so the
// picture of the step in which the player moves already shows it at its new place while
// the block is the belief before the move: that one block shows the whole jump. Coordinates of a player on the right are turned to its own
// frame, as the dump has them.
// Exit status 1 when a file cannot be read or is not what it should be, 2 for a wrong
// command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "runtime/geometry.h"
#include "tools/gamelog/gamelog.h"

namespace {

using Point = TVector<double>;
double Dist(const Point& a, const Point& b) { return (a - b).mod(); }
double AngleDiff(double a, double b) { return std::fabs(gamelog::NormalizeDegrees(a - b)); }

// The game log's pictures (tools/gamelog): true positions and body angles.
using gamelog::Picture;
using TruePlayer = gamelog::Player;

// ---- The dump --------------------------------------------------------------------------

struct DumpPlayer {
  int number = 0;
  Point pos;
  double body = 0;
  double conf = 0;
};
struct DumpBlock {
  int cycle = 0;
  char side = 0;
  int me = 0;
  Point ball;
  std::vector<DumpPlayer> players;  // the own player first
};

int malformed_lines = 0;
void Malformed(const std::string& path, int line, const char* what) {
  if (++malformed_lines <= 10) std::fprintf(stderr, "checkdump: %s line %d: %s: skipped\n", path.c_str(), line, what);
}

bool ReadDump(const std::string& path, std::vector<DumpBlock>& blocks) {
  std::string text;
  if (!gamelog::ReadText(path, text, "checkdump")) {
    std::fprintf(stderr, "checkdump: cannot read the dump %s\n", path.c_str());
    return false;
  }
  enum { None, Basic, Players, Routes } part = None;
  int line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    int cycle = 0, sub = 0;
    if (line.compare(0, 5, ">time") == 0) {
      if (std::sscanf(line.c_str(), ">time %d subtime %d", &cycle, &sub) != 2) {
        Malformed(path, line_number, "malformed block head");
        part = None;
        continue;
      }
      blocks.push_back(DumpBlock{});
      blocks.back().cycle = cycle;
      part = None;
      continue;
    }
    if (blocks.empty()) continue;
    DumpBlock& b = blocks.back();
    if (line == "[basic]") { part = Basic; continue; }
    if (line == "[players]") { part = Players; continue; }
    if (line == "[Routes]") { part = Routes; continue; }
    if (part == Basic) {
      char side = 0;
      int number = 0;
      double x, y;
      if (std::sscanf(line.c_str(), "myside: %c", &side) == 1) b.side = side;
      else if (std::sscanf(line.c_str(), "mynumber: %d", &number) == 1) b.me = number;
      else if (std::sscanf(line.c_str(), "ballpos: %lf %lf", &x, &y) == 2) b.ball = {x, y};
      else Malformed(path, line_number, "unknown line of [basic]");
    } else if (part == Players) {
      DumpPlayer p;
      double head_facing = 0, head_angle = 0;
      if (std::sscanf(line.c_str(), "%d (%lf %lf) %lf %lf %lf %lf", &p.number, &p.pos.x, &p.pos.y, &head_facing,
                      &p.body, &head_angle, &p.conf) != 7 ||
          p.number < 1 || p.number > 77) {
        Malformed(path, line_number, "malformed player line");
        continue;
      }
      b.players.push_back(p);
    }
  }
  if (blocks.empty()) {
    std::fprintf(stderr, "checkdump: the dump %s holds no block (\">time\")\n", path.c_str());
    return false;
  }
  return true;
}

// ---- Figures ---------------------------------------------------------------------------

struct Figure {
  std::vector<std::pair<double, int>> values;  // value, cycle
  void Add(double v, int cycle) { values.push_back({v, cycle}); }
  void Print(const char* name, const char* unit) const {
    if (values.empty()) {
      std::printf("%-18s %6d values\n", name, 0);
      return;
    }
    std::vector<double> sorted;
    double sum = 0;
    std::pair<double, int> worst = values.front();
    for (const auto& v : values) {
      sorted.push_back(v.first);
      sum += v.first;
      if (v.first > worst.first) worst = v;
    }
    std::sort(sorted.begin(), sorted.end());
    // The 95th percentile: the smallest value that at least 95 % of the values do not exceed.
    const std::size_t rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(sorted.size())));
    const double p95 = sorted[std::max<std::size_t>(rank, 1) - 1];
    std::printf("%-18s %6zu values  mean %7.2f  p95 %7.2f  max %7.2f %s at cycle %d\n", name, values.size(),
                sum / static_cast<double>(values.size()), p95, worst.first, unit, worst.second);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  bool sum_only = false;
  double min_conf = 0.7;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-sum") {
      sum_only = true;
    } else if (arg == "-conf" && i + 1 < argc) {
      char* end = nullptr;
      min_conf = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(min_conf >= 0.0 && min_conf <= 1.0)) {
        std::fprintf(stderr, "checkdump: -conf takes a number from 0 to 1\n");
        return 2;
      }
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "usage: checkdump DUMP GAMELOG [-sum] [-conf C]\n");
    return 2;
  }
  std::vector<DumpBlock> blocks;
  gamelog::GameLog log;
  if (!ReadDump(files[0], blocks) || !gamelog::ReadGameLog(files[1], log, "checkdump")) return 1;
  const std::map<int, std::vector<Picture>>& shows = log.pictures;

  Figure self_pos, self_body, ball[3], numbered, unknown;
  static const char* kBands[3] = {"ball 0-10 m", "ball 10-20 m", "ball 20-40 m"};
  int measured = 0, stopped = 0, missing = 0, last_cycle = -1, index = 0;
  if (!sum_only) std::printf("cycle  self(m) body(deg)  ball-dist ball(m)  players: n mean max  unknown: n mean max\n");
  for (const DumpBlock& b : blocks) {
    // The how-many-th block of its cycle: beyond the first, the clock stood still.
    index = b.cycle == last_cycle ? index + 1 : 0;
    last_cycle = b.cycle;
    const auto found = shows.find(b.cycle);
    if (found == shows.end() || index >= static_cast<int>(found->second.size()) || (b.side != 'l' && b.side != 'r') ||
        b.me < 1 || b.me > 11 || b.players.empty()) {
      ++missing;
      continue;
    }
    const Picture& show = found->second[index];
    const int own = b.side == 'l' ? 0 : 1;
    const double turn = b.side == 'l' ? 1.0 : -1.0;  // into the player's own frame
    auto truth = [&](int team, int number) {
      TruePlayer t = show.players[team][number];
      t.pos = {turn * t.pos.x, turn * t.pos.y};
      if (turn < 0) t.body += 180.0;
      return t;
    };
    const TruePlayer me = truth(own, b.me);
    if (!me.present) {
      ++missing;
      continue;
    }
    ++measured;
    if (index > 0) ++stopped;
    const DumpPlayer& dumped_me = b.players.front();
    const double pos_error = Dist(dumped_me.pos, me.pos);
    const double body_error = AngleDiff(dumped_me.body, me.body);
    self_pos.Add(pos_error, b.cycle);
    self_body.Add(body_error, b.cycle);

    const Point true_ball = {turn * show.ball.pos.x, turn * show.ball.pos.y};
    const double ball_distance = Dist(true_ball, me.pos);
    const double ball_error = Dist(b.ball, true_ball);
    const int band = ball_distance < 10 ? 0 : ball_distance < 20 ? 1 : ball_distance < 40 ? 2 : -1;
    if (band >= 0) ball[band].Add(ball_error, b.cycle);

    Figure cycle_numbered, cycle_unknown;
    for (std::size_t i = 1; i < b.players.size(); ++i) {
      const DumpPlayer& p = b.players[i];
      if (p.conf < min_conf) continue;
      if (p.number <= 22) {
        const int team = p.number <= 11 ? own : 1 - own;
        const TruePlayer t = truth(team, p.number <= 11 ? p.number : p.number - 11);
        if (!t.present) continue;
        const double e = Dist(p.pos, t.pos);
        numbered.Add(e, b.cycle);
        cycle_numbered.Add(e, b.cycle);
      } else if (p.number <= 66) {
        const int team = p.number <= 44 ? own : 1 - own;
        double nearest = -1;
        for (int n = 1; n <= 11; ++n) {
          if (team == own && n == b.me) continue;
          const TruePlayer t = truth(team, n);
          if (!t.present) continue;
          const double e = Dist(p.pos, t.pos);
          if (nearest < 0 || e < nearest) nearest = e;
        }
        if (nearest < 0) continue;
        unknown.Add(nearest, b.cycle);
        cycle_unknown.Add(nearest, b.cycle);
      }
    }
    if (!sum_only) {
      auto mean_max = [](const Figure& f, double& mean, double& max) {
        mean = max = 0;
        for (const auto& v : f.values) {
          mean += v.first;
          max = std::max(max, v.first);
        }
        if (!f.values.empty()) mean /= static_cast<double>(f.values.size());
      };
      double nm, nx, um, ux;
      mean_max(cycle_numbered, nm, nx);
      mean_max(cycle_unknown, um, ux);
      std::printf("%5d  %7.2f %9.1f  %9.1f %7.2f  %10zu %5.2f %5.2f  %10zu %5.2f %5.2f\n", b.cycle, pos_error,
                  body_error, ball_distance, ball_error, cycle_numbered.values.size(), nm, nx,
                  cycle_unknown.values.size(), um, ux);
    }
  }
  if (malformed_lines > 10) std::fprintf(stderr, "checkdump: %d malformed lines in all\n", malformed_lines);
  std::printf("player %d (%s): %d dump blocks measured (%d of them while the clock stood still), %d without a "
              "picture in the game log\n",
              blocks.front().me, blocks.front().side == 'r' ? "right" : "left", measured, stopped, missing);
  self_pos.Print("self position", "m");
  self_body.Print("self body facing", "deg");
  for (int i = 0; i < 3; ++i) ball[i].Print(kBands[i], "m");
  numbered.Print("numbered players", "m");
  unknown.Print("without number", "m");
  return 0;
}
