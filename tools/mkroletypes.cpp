// Makes the role-type file (data/roletypes.conf) from the description in
// tools/roletypes.txt: for each of the 19 role types its reference point and the gains
// with which it follows the ball, sampled at the inner ball-position grid lines.
//
// Usage: mkroletypes <description> <output>
// The output is deterministic and written with a fixed number format without exponents
// (the player's number scanners do not read exponents).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "worldmodel/playertype.h"

namespace {

// How one phase of play follows the ball: gx and gy are gains on the ball's coordinates, shift
// moves the reference x, and xmin and xmax bound the resulting x.
struct Kind {
  double gx, gy, shift, xmin, xmax;
};

// Both phases share the reference point and the y bounds; goalside applies to the defensive one
// only.
struct RoleType {
  std::string name;
  double ref_x, ref_y;
  Kind off, def;
  double goalside;
  double ymin, ymax;
};

double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Two decimals; a value that rounds to zero is written as 0.00, never -0.00.
std::string num(double v) {
  if (std::fabs(v) < 0.005) v = 0.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// With ref_x -10, shift 2, gx 0.5 and ball x -20, x is -18; in defence a goalside of -5 then caps
// it at -25.
void position(const RoleType& t, bool defence, double bx, double by, double& x, double& y) {
  const Kind& k = defence ? t.def : t.off;
  x = t.ref_x + k.shift + k.gx * bx;
  // The cap comes before the clamp, so xmin has the last word: with xmin -20 the -25 above becomes
  // -20.
  if (defence) x = std::fmin(x, bx + t.goalside);
  x = clamp(x, k.xmin, k.xmax);
  y = clamp(t.ref_y + k.gy * by, t.ymin, t.ymax);
}

void write_grid(std::ostream& out, const RoleType& t, bool defence) {
  // Leaves out the first and last index of both axes, so only inner grid lines are sampled.
  for (int i = 1; i <= SBP_NX - 2; ++i) {
    std::string row;
    for (int j = 1; j <= SBP_NY - 2; ++j) {
      double x, y;
      position(t, defence, SBP_DX[i], SBP_DY[j], x, y);
      if (!row.empty()) row += ' ';
      row += num(x) + ' ' + num(y);
    }
    out << row << '\n';
  }
}

bool parse(const char* path, std::vector<RoleType>& types) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "mkroletypes: cannot open %s\n", path);
    return false;
  }
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    // Counting '\r' as blank lets empty lines with Windows line ends pass. A '#' opens a comment
    // only as the first visible character.
    std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    RoleType t;
    fields >> t.name >> t.ref_x >> t.ref_y >> t.off.gx >> t.off.gy >> t.off.shift >>
        t.off.xmin >> t.off.xmax >> t.def.gx >> t.def.gy >> t.def.shift >> t.def.xmin >>
        t.def.xmax >> t.goalside >> t.ymin >> t.ymax;
    std::string rest;
    // Refuses a line with too few values as well as one with anything after the last number, a
    // trailing comment included.
    if (!fields || (fields >> rest)) {
      std::fprintf(stderr, "mkroletypes: %s:%d: expected a name and 15 numbers\n", path,
                   line_no);
      return false;
    }
    // A name must be shorter than the capacity; one of exactly that length is refused.
    if (t.name.size() >= static_cast<std::size_t>(tPlayerType::NAME_CAPACITY)) {
      std::fprintf(stderr, "mkroletypes: %s:%d: name too long\n", path, line_no);
      return false;
    }
    for (const RoleType& other : types) {
      if (other.name == t.name) {
        std::fprintf(stderr, "mkroletypes: %s:%d: %s named twice\n", path, line_no,
                     t.name.c_str());
        return false;
      }
    }
    types.push_back(t);
  }
  // The count must match exactly, so a missing type fails just like a surplus one.
  if (types.size() != static_cast<std::size_t>(tPlayerTypeLibrary::FILE_TYPES)) {
    std::fprintf(stderr, "mkroletypes: %s: %zu role types, need %d\n", path, types.size(),
                 tPlayerTypeLibrary::FILE_TYPES);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkroletypes <description> <output>\n");
    return 2;
  }
  std::vector<RoleType> types;
  if (!parse(argv[1], types)) return 1;

  // The text is built in memory and the output opened only afterwards, so a refused description
  // leaves an existing output file untouched.
  std::ostringstream out;
  for (const RoleType& t : types) {
    out << t.name << '\n';
    out << num(t.ref_x) << ' ' << num(t.ref_y) << " reference point\n";
    out << "offensive grid: one row for each ball x from -44 to 44 and in it"
           " one pair x y for each ball y from -28 to 28\n";
    write_grid(out, t, false);
    out << "defensive grid: the same layout\n";
    write_grid(out, t, true);
    out << "0.00 1.00 extras\n";
  }
  // Binary mode keeps '\n' as the line end on every platform, so the bytes do not differ between
  // systems.
  std::ofstream file(argv[2], std::ios::binary);
  file << out.str();
  // A failed open leaves the stream in a failed state, so this one test covers opening, writing
  // and flushing.
  if (!file.flush()) {
    std::fprintf(stderr, "mkroletypes: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
