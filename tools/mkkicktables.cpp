// Makes the kick planner's four value tables from their description.
//
//   mkkicktables tools/kicktables.txt data
//
// reads the description (see tools/kicktables.txt for what a value means) and writes one
// file per table into the directory: the two leading numbers on the first line, then
// 120 rows of 120 values, "%.6f" each, separated by single spaces. The output depends on
// the description only.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A ball position has the number ring * 24 + sector, with ring 0 nearest the player. The same
// numbering serves rows (ball before the move) and columns (ball after it).
const int kRings = 5, kSectors = 24, kCount = kRings * kSectors;
const double kPi = 3.14159265358979323846;

// These values hold unless a "server" line of the description replaces them.
struct Server {
  double player_size = 0.3, ball_size = 0.085, kickable_margin = 0.7, kick_power_rate = 0.027,
         max_power = 100, ball_decay = 0.94, ball_speed_max = 3;
};

// The zero speed and the empty body list mark values not yet given; Read refuses a table that
// still has them at the end.
struct Table {
  std::string name;
  double speed = 0;
  std::vector<double> bodies;
  double scale = 0;
};

double Angle(double x, double y) { return std::atan2(y, x) * 180.0 / kPi; }
// Brings an angle into [-180, 180), so that its absolute value is the smaller turn: 270 becomes
// -90, and 180 becomes -180.
double Normalize(double a) {
  while (a >= 180.0) a -= 360.0;
  while (a < -180.0) a += 360.0;
  return a;
}

bool Read(const char* path, Server& s, int leading[2], std::vector<Table>& tables) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "mkkicktables: cannot read %s\n", path);
    return false;
  }
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    bool ok = true;
    if (key == "server") {
      std::string name;
      double v;
      while (ok && words >> name >> v) {
        if (name == "player_size") s.player_size = v;
        else if (name == "ball_size") s.ball_size = v;
        else if (name == "kickable_margin") s.kickable_margin = v;
        else if (name == "kick_power_rate") s.kick_power_rate = v;
        else if (name == "max_power") s.max_power = v;
        else if (name == "ball_decay") s.ball_decay = v;
        else if (name == "ball_speed_max") s.ball_speed_max = v;
        else ok = false;
      }
    } else if (key == "leading") {
      ok = static_cast<bool>(words >> leading[0] >> leading[1]);
    } else if (key == "table") {
      // Opens a new table; the speed, scale and bodies lines that follow fill the last one opened,
      // so they are refused before the first "table" line.
      tables.emplace_back();
      ok = static_cast<bool>(words >> tables.back().name);
    } else if (tables.empty()) {
      ok = false;
    } else if (key == "speed") {
      ok = static_cast<bool>(words >> tables.back().speed) && tables.back().speed > 0;
    } else if (key == "scale") {
      ok = static_cast<bool>(words >> tables.back().scale);
    } else if (key == "bodies") {
      double b;
      while (words >> b) tables.back().bodies.push_back(b);
      ok = !tables.back().bodies.empty();
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "mkkicktables: %s line %d not understood\n", path, n);
      return false;
    }
  }
  // A table's lines may come in any order, so completeness shows only after the last line. Quality
  // divides by the speed and Write by the number of bodies, so neither may be zero.
  for (const Table& t : tables) {
    if (t.speed <= 0 || t.bodies.empty()) {
      std::fprintf(stderr, "mkkicktables: table %s needs a speed and bodies\n", t.name.c_str());
      return false;
    }
  }
  return !tables.empty();
}

// Gives the middle of the ring and the sector's direction, relative to the player's centre. The
// integer division picks the ring: i = 30 is ring 1, sector 6, so with the default sizes the
// radius is 0.385 + 1.5 * 0.14 = 0.595 at 90 degrees.
void Position(const Server& s, int i, double& x, double& y) {
  const double radius =
      s.player_size + s.ball_size + (i / kSectors + 0.5) * s.kickable_margin / kRings;
  const double a = (i % kSectors) * 15.0 * kPi / 180.0;
  x = radius * std::cos(a);
  y = radius * std::sin(a);
}

// The share of the wished speed the final kick from c reaches after the move r -> c.
double Quality(const Server& s, const Table& t, int r, int c, double body) {
  double rx, ry, cx, cy;
  Position(s, r, rx, ry);
  Position(s, c, cx, cy);
  // A ball that covers r to c in one cycle keeps that displacement times the decay as its velocity
  // when the final kick comes.
  const double ux = (cx - rx) * s.ball_decay, uy = (cy - ry) * s.ball_decay;
  const double dist = std::hypot(cx, cy) - s.player_size - s.ball_size;
  // The largest velocity change one kick gives, less up to a quarter for a ball behind the body
  // and up to a quarter for its distance. With the defaults, a ball straight ahead in ring 0 has
  // dist 0.07 and reach 2.7 * 0.975 = 2.6325.
  const double reach =
      s.max_power * s.kick_power_rate *
      (1.0 - 0.25 * std::fabs(Normalize(Angle(cx, cy) - body)) / 180.0 -
       0.25 * dist / s.kickable_margin);
  // The ball must leave along the x axis, so the kick first has to cancel uy. Returning here also
  // keeps the square root below from a negative argument.
  if (reach < std::fabs(uy)) return 0.0;
  // What is left of the kick after cancelling uy goes along x. With reach 2.5, uy 0.7 and ux 0.2
  // this gives 0.2 + 2.4 = 2.6.
  double best = ux + std::sqrt(reach * reach - uy * uy);
  if (best > s.ball_speed_max) best = s.ball_speed_max;
  if (best <= 0.0) return 0.0;
  return best >= t.speed ? 1.0 : best / t.speed;
}

bool Write(const std::string& path, const Server& s, const int leading[2], const Table& t) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    std::fprintf(stderr, "mkkicktables: cannot write %s\n", path.c_str());
    return false;
  }
  std::fprintf(f, "%d %d\n", leading[0], leading[1]);
  for (int r = 0; r < kCount; ++r) {
    for (int c = 0; c < kCount; ++c) {
      double v = 0.0;
      // The diagonal stays 0, as it stands for no move.
      if (r != c) {
        double sum = 0.0;
        for (double b : t.bodies) sum += Quality(s, t, r, c, b);
        // The mean over the body directions, scaled: shares 1.0 and 0.5 with scale 2 give 1.5.
        v = t.scale * sum / static_cast<double>(t.bodies.size());
      }
      std::fprintf(f, c == 0 ? "%.6f" : " %.6f", v);
    }
    std::fprintf(f, "\n");
  }
  // fclose writes out what is still buffered, so a failure there counts as a failed table.
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkkicktables description output-directory\n");
    return 2;
  }
  Server server;
  // Used when the description has no "leading" line. The two numbers are only printed; the table
  // size stays kCount.
  int leading[2] = {kCount, kCount};
  std::vector<Table> tables;
  if (!Read(argv[1], server, leading, tables)) return 1;
  for (const Table& t : tables) {
    if (!Write(std::string(argv[2]) + "/" + t.name, server, leading, t)) return 1;
    std::printf("%s: wished speed %.2f over %d body directions\n", t.name.c_str(), t.speed,
                static_cast<int>(t.bodies.size()));
  }
  return 0;
}
