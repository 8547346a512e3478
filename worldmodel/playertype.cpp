#include "worldmodel/playertype.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "runtime/clientparam.h"
#include "runtime/log.h"

const float SBP_DX[SBP_NX] = {-52, -44, -36, -24, -12, 0, 12, 24, 36, 44, 52};
const float SBP_DY[SBP_NY] = {-38, -28, -15, -6, 0, 6, 15, 28, 38};

namespace {

// The cell below `v` among `count` grid lines: the last line that is not above v,
// kept in [0, count - 2] so that the cell always has a next line. A value below the
// first line or at or beyond the last one uses the first or last cell, and the
// interpolation then extrapolates linearly.
int grid_cell(const float* lines, int count, float v) {
  int cell = count - 2;
  for (int i = 1; i < count; ++i) {
    if (v < lines[i]) {
      cell = i - 1;
      break;
    }
  }
  return cell;
}

void skip_line(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

bool read_cells(std::istream& in, TVector<float> (&cells)[SBP_NX][SBP_NY]) {
  for (int i = 1; i <= SBP_NX - 2; ++i) {
    for (int j = 1; j <= SBP_NY - 2; ++j) {
      if (!(in >> cells[i][j].x >> cells[i][j].y)) return false;
    }
  }
  return true;
}

// Border cells from the inner ones: the y borders copy their neighbour; at the x
// borders y is extrapolated linearly, and x is copied at the own end and at the far end
// extrapolated by `far_x` (called with the two cells before the border).
template <typename FarX>
void fill_borders(TVector<float> (&cells)[SBP_NX][SBP_NY], FarX far_x) {
  for (int i = 1; i <= SBP_NX - 2; ++i) {
    cells[i][0] = cells[i][1];
    cells[i][SBP_NY - 1] = cells[i][SBP_NY - 2];
  }
  const int last = SBP_NX - 1;
  for (int j = 0; j < SBP_NY; ++j) {
    cells[0][j].x = cells[1][j].x;
    cells[0][j].y = 2 * cells[1][j].y - cells[2][j].y;
    cells[last][j].x = far_x(cells[last - 1][j].x, cells[last - 2][j].x);
    cells[last][j].y = 2 * cells[last - 1][j].y - cells[last - 2][j].y;
  }
}

float signed_root(float c, float d) {
  if (c == 0) return 0;
  float r = std::sqrt(std::fabs(c) * d);
  return c > 0 ? r : -r;
}

}  // namespace

TVector<float> tPlayerType::GetStrategicPosition(TVector<float> ball, TVector<float> home,
                                                 int kind) const {
  const int k = kind == SBP_DEFENSIVE ? SBP_DEFENSIVE : SBP_OFFENSIVE;
  const int gx = grid_cell(SBP_DX, SBP_NX, ball.x);
  const int gy = grid_cell(SBP_DY, SBP_NY, ball.y);
  const float t = (ball.x - SBP_DX[gx]) / (SBP_DX[gx + 1] - SBP_DX[gx]);
  const float u = (ball.y - SBP_DY[gy]) / (SBP_DY[gy + 1] - SBP_DY[gy]);
  const TVector<float>(&g)[SBP_NX][SBP_NY] = grid[k];

  // Along x first, then along y.
  const TVector<float> low = g[gx][gy] + (g[gx + 1][gy] - g[gx][gy]) * t;
  const TVector<float> high = g[gx][gy + 1] + (g[gx + 1][gy + 1] - g[gx][gy + 1]) * t;
  const TVector<float> p = low + (high - low) * u;

  float d = (ball - p).mod();
  if (!(d >= 2)) d = 2;  // also catches a NaN distance
  if (d > 10) d = 10;

  // The role's offset from the type's reference point grows with the root of the
  // distance to the ball: roles spread when the ball is far and close up near it.
  TVector<float> e = home - refpos;
  e.x = signed_root(e.x, d);
  e.y = signed_root(e.y, d);
  if (k == SBP_OFFENSIVE && e.x < 0) e.x *= 0.25f;
  if (k == SBP_DEFENSIVE && e.x > 0) e.x *= 0.5f;
  return p + e;
}

bool tPlayerType::Read(std::istream& in, int type_index) {
  std::string line;
  if (!std::getline(in, line)) return false;
  if (line.size() >= sizeof name) {
    my_error("role type name of %zu characters cut to %zu", line.size(), sizeof name - 1);
  }
  std::snprintf(name, sizeof name, "%s", line.c_str());
  index = type_index;
  if (!(in >> refpos.x >> refpos.y)) return false;
  skip_line(in);
  skip_line(in);
  if (!read_cells(in, grid[SBP_OFFENSIVE])) return false;
  skip_line(in);
  skip_line(in);
  if (!read_cells(in, grid[SBP_DEFENSIVE])) return false;
  if (!(in >> extra1 >> extra2)) return false;
  skip_line(in);
  CompleteBorders();
  return true;
}

void tPlayerType::CompleteBorders() {
  // Forwards and strikers keep moving up with the ball at the far end; the others
  // follow it there more slowly.
  const bool striker = name[0] == 'F' || name[0] == 'S';
  fill_borders(grid[SBP_OFFENSIVE], [striker](float x9, float x8) {
    return striker ? 2 * x9 - x8 : 5.0f / 3.0f * x9 - 2.0f / 3.0f * x8;
  });
  fill_borders(grid[SBP_DEFENSIVE], [](float x9, float) { return x9; });
}

void tPlayerType::MakeGoalie(int type_index) {
  *this = tPlayerType();
  std::snprintf(name, sizeof name, "%s", "GK");
  index = type_index;
  extra1 = 0.0f;
  extra2 = 1.0f;
}

namespace wm {
tPlayerTypeLibrary playertypelib;
}

bool tPlayerTypeLibrary::SetPlayerTypes() { return SetPlayerTypes(ClientParam::playertype_file); }

bool tPlayerTypeLibrary::SetPlayerTypes(const char* path) {
  Reset();
  bool complete = false;
  std::ifstream in(path ? path : "");
  // A missing file leaves the library empty. A named one is reported on the console, so
  // that a mistyped path in the options does not go unnoticed.
  if (!in) {
    if (FileNamed(path)) my_error("cannot open role-type file \"%s\"", path);
  } else {
    int read = 0;
    while (read < FILE_TYPES && types_[read].Read(in, read)) {
      loaded_[read] = true;
      ++read;
    }
    complete = read == FILE_TYPES;
    if (!complete) {
      types_[read] = tPlayerType();
      my_error("role-type file \"%s\": block %d is missing or malformed; %d role types read",
               path, read + 1, read);
    }
  }
  types_[SLOTS - 1].MakeGoalie(SLOTS - 1);
  loaded_[SLOTS - 1] = true;
  return complete;
}

void tPlayerTypeLibrary::Reset() {
  for (int i = 0; i < SLOTS; ++i) {
    types_[i] = tPlayerType();
    loaded_[i] = false;
  }
}

const tPlayerType* tPlayerTypeLibrary::playertypename(const char* name) const {
  if (!name) return nullptr;
  for (int i = 0; i < SLOTS; ++i) {
    if (loaded_[i] && std::strcmp(types_[i].name, name) == 0) return &types_[i];
  }
  return nullptr;
}

const tPlayerType* tPlayerTypeLibrary::type(int i) const {
  if (i < 0 || i >= SLOTS || !loaded_[i]) return nullptr;
  return &types_[i];
}

int tPlayerTypeLibrary::size() const {
  int n = 0;
  for (bool b : loaded_) n += b;
  return n;
}
