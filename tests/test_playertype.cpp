// Role types: the grid lookup and interpolation, the offset rule, the border cells of
// the role-type file, and the library's loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "runtime/clientparam.h"
#include "support/temp_dir.h"
#include "worldmodel/playertype.h"

namespace {

// A type whose grids hold a plane: cell (i, j) = (ax * X_i + bx, ay * Y_j + by). The
// bilinear interpolation then reproduces the plane everywhere, extrapolation included.
tPlayerType PlaneType(float ax, float bx, float ay, float by) {
  tPlayerType t;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < SBP_NX; ++i)
      for (int j = 0; j < SBP_NY; ++j)
        t.grid[k][i][j] = TVector<float>(ax * SBP_DX[i] + bx, ay * SBP_DY[j] + by);
  return t;
}

tPlayerType ConstantType(TVector<float> p) { return PlaneType(0, p.x, 0, p.y); }

// One block of the file's text: the inner cells of both grids from f(kind, i, j).
template <typename F>
std::string Block(const std::string& name, F f) {
  std::ostringstream out;
  out << name << "\n1.5 -2.5 reference\nskipped\n";
  for (int k = 0; k < 2; ++k) {
    for (int i = 1; i <= 9; ++i) {
      for (int j = 1; j <= 7; ++j) {
        TVector<float> c = f(k, i, j);
        out << c.x << ' ' << c.y << (j == 7 ? '\n' : ' ');
      }
    }
    if (k == 0) out << "skipped\n";
  }
  out << "0 1 extras\n";
  return out.str();
}

}  // namespace

TEST(RoleTypeGrid, InterpolatesAtAndBetweenGridPoints) {
  const TVector<float> home;  // reference point and home both (0, 0): no offset
  // Ball (0, 0) is x cell 5 and y cell 4 with t = u = 0: P is that very cell.
  tPlayerType t = ConstantType(TVector<float>(0, 0));
  t.grid[SBP_OFFENSIVE][5][4] = TVector<float>(-7, 3);
  TVector<float> p = t.GetStrategicPosition(TVector<float>(0, 0), home, SBP_OFFENSIVE);
  EXPECT_FLOAT_EQ(p.x, -7);
  EXPECT_FLOAT_EQ(p.y, 3);

  // Between grid lines the four surrounding cells are weighted bilinearly: with
  // cell values x = X * Y at the corners of the cell [12, 24] x [6, 15], the ball at
  // (15, 12) gets (1-t)(1-u)*72 + t(1-u)*144 + (1-t)u*180 + tu*360, t = 0.25, u = 2/3.
  tPlayerType prod;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < SBP_NX; ++i)
      for (int j = 0; j < SBP_NY; ++j)
        prod.grid[k][i][j] = TVector<float>(SBP_DX[i] * SBP_DY[j], 0);
  const float t1 = 0.25f, u = 2.0f / 3.0f;
  const float want = (1 - t1) * (1 - u) * 72 + t1 * (1 - u) * 144 + (1 - t1) * u * 180 +
                     t1 * u * 360;
  p = prod.GetStrategicPosition(TVector<float>(15, 12), home, SBP_DEFENSIVE);
  EXPECT_NEAR(p.x, want, 1e-3);
}

TEST(RoleTypeGrid, BallAtOrBeyondTheGridEdgesStaysInsideTheGrid) {
  // A plane grid is reproduced exactly by linear extrapolation, so the result tells
  // which cells were used; the sanitizer build catches any read outside the grid.
  const tPlayerType t = PlaneType(0.5f, -10, 0.25f, 2);
  const TVector<float> home;
  struct Case {
    float bx, by;
  } cases[] = {{52, 0},    {52, 38},  {60, 0},    {0, 38},   {0, 50},   {-52, -38},
               {-60, -45}, {44, 28},  {51.99f, 37.99f}, {200, -200}, {-52.5f, 34}};
  for (const Case& c : cases) {
    for (int kind : {SBP_OFFENSIVE, SBP_DEFENSIVE}) {
      TVector<float> p = t.GetStrategicPosition(TVector<float>(c.bx, c.by), home, kind);
      EXPECT_NEAR(p.x, 0.5f * c.bx - 10, 1e-3) << c.bx << "," << c.by;
      EXPECT_NEAR(p.y, 0.25f * c.by + 2, 1e-3) << c.bx << "," << c.by;
    }
  }
  // A ball exactly on the last lines gives the corner cell.
  tPlayerType corner = ConstantType(TVector<float>(0, 0));
  corner.grid[SBP_OFFENSIVE][10][8] = TVector<float>(40, 30);
  TVector<float> p = corner.GetStrategicPosition(TVector<float>(52, 38), home, SBP_OFFENSIVE);
  EXPECT_FLOAT_EQ(p.x, 40);
  EXPECT_FLOAT_EQ(p.y, 30);
  // A ball position that is not a number gives no crash.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  t.GetStrategicPosition(TVector<float>(nan, nan), home, SBP_OFFENSIVE);
}

TEST(RoleTypeGrid, OffsetGrowsWithTheRootOfTheBallDistance) {
  struct Case {
    TVector<float> grid_point, ball, offset;
    int kind;
    float want_x, want_y;
  } cases[] = {
      // The ball 20 m from P: D is clamped to 10.
      {{20, 0}, {0, 0}, {4, -9}, SBP_OFFENSIVE, std::sqrt(40.0f), -std::sqrt(90.0f)},
      {{20, 0}, {0, 0}, {4, -9}, SBP_DEFENSIVE, 0.5f * std::sqrt(40.0f), -std::sqrt(90.0f)},
      // Negative x offsets shrink in offence, not in defence.
      {{20, 0}, {0, 0}, {-4, 9}, SBP_OFFENSIVE, -0.25f * std::sqrt(40.0f), std::sqrt(90.0f)},
      {{20, 0}, {0, 0}, {-4, 9}, SBP_DEFENSIVE, -std::sqrt(40.0f), std::sqrt(90.0f)},
      // The ball 1 m from P: D is at least 2.
      {{0, 1}, {0, 0}, {1, 0}, SBP_OFFENSIVE, std::sqrt(2.0f), 0},
      {{0, 1}, {0, 0}, {0, -1}, SBP_DEFENSIVE, 0, -std::sqrt(2.0f)},
      // In between: the ball 5 m from P.
      {{3, 4}, {0, 0}, {5, 20}, SBP_OFFENSIVE, 5, 10},
      // A zero offset stays zero.
      {{3, 4}, {0, 0}, {0, 0}, SBP_DEFENSIVE, 0, 0},
  };
  for (const Case& c : cases) {
    tPlayerType t = ConstantType(c.grid_point);
    t.refpos = TVector<float>(10, -5);
    TVector<float> home = t.refpos + c.offset;
    TVector<float> p = t.GetStrategicPosition(c.ball, home, c.kind);
    EXPECT_NEAR(p.x - c.grid_point.x, c.want_x, 1e-3) << c.offset.x << "," << c.offset.y;
    EXPECT_NEAR(p.y - c.grid_point.y, c.want_y, 1e-3) << c.offset.x << "," << c.offset.y;
  }
}

TEST(RoleTypeFile, BorderCellsFollowTheTypeRules) {
  // Inner cells x = 10 * i + j, y = i + 3 * j (offence) and x + 100 (defence).
  auto cell = [](int k, int i, int j) {
    return TVector<float>(10.0f * i + j + 100.0f * k, i + 3.0f * j);
  };
  struct Case {
    const char* name;
    bool linear_far_x;
  } cases[] = {{"FC", true}, {"SL", true}, {"DC", false}, {"MF", false}};
  for (const Case& c : cases) {
    std::istringstream in(Block(c.name, cell));
    tPlayerType t;
    ASSERT_TRUE(t.Read(in, 3)) << c.name;
    EXPECT_STREQ(t.name, c.name);
    EXPECT_EQ(t.index, 3);
    EXPECT_FLOAT_EQ(t.refpos.x, 1.5f);
    EXPECT_FLOAT_EQ(t.refpos.y, -2.5f);
    EXPECT_FLOAT_EQ(t.extra2, 1.0f);
    for (int k = 0; k < 2; ++k) {
      const auto& g = t.grid[k];
      for (int i = 1; i <= 9; ++i) {  // y borders copy their neighbour
        EXPECT_FLOAT_EQ(g[i][0].x, g[i][1].x);
        EXPECT_FLOAT_EQ(g[i][0].y, g[i][1].y);
        EXPECT_FLOAT_EQ(g[i][8].x, g[i][7].x);
        EXPECT_FLOAT_EQ(g[i][8].y, g[i][7].y);
      }
      for (int j = 0; j < 9; ++j) {
        EXPECT_FLOAT_EQ(g[0][j].x, g[1][j].x);
        EXPECT_FLOAT_EQ(g[0][j].y, 2 * g[1][j].y - g[2][j].y);
        EXPECT_FLOAT_EQ(g[10][j].y, 2 * g[9][j].y - g[8][j].y);
        float far_x = k == SBP_DEFENSIVE ? g[9][j].x
                      : c.linear_far_x   ? 2 * g[9][j].x - g[8][j].x
                                         : 5.0f / 3 * g[9][j].x - 2.0f / 3 * g[8][j].x;
        EXPECT_NEAR(g[10][j].x, far_x, 1e-4) << c.name << " kind " << k << " y cell " << j;
      }
    }
  }
}

TEST(RoleTypeFile, LibraryLoadsBlocksAndAddsTheGoalie) {
  auto cell = [](int k, int i, int j) { return TVector<float>(i + k, j); };
  std::string text;
  for (int n = 0; n < 19; ++n) text += Block("T" + std::to_string(n), cell);
  const testsupport::TempDir dir("playertype");
  const std::string path = dir.Write("full", text);

  tPlayerTypeLibrary lib;
  EXPECT_EQ(lib.size(), 0);
  EXPECT_EQ(lib.playertypename("GK"), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(lib.SetPlayerTypes(path.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(lib.size(), 20);
  for (int n = 0; n < 19; ++n) {
    const tPlayerType* t = lib.playertypename(("T" + std::to_string(n)).c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->index, n);
    EXPECT_EQ(t, lib.type(n));
  }
  const tPlayerType* gk = lib.playertypename("GK");
  ASSERT_NE(gk, nullptr);
  EXPECT_EQ(gk, lib.type(19));
  EXPECT_FLOAT_EQ(gk->extra1, 0.0f);
  EXPECT_FLOAT_EQ(gk->extra2, 1.0f);
  // The goalie type gives the home offset, scaled, around (0, 0).
  TVector<float> p = gk->GetStrategicPosition(TVector<float>(30, 0), TVector<float>(-4, 9),
                                              SBP_OFFENSIVE);
  EXPECT_NEAR(p.x, -0.25f * std::sqrt(40.0f), 1e-4);
  EXPECT_NEAR(p.y, std::sqrt(90.0f), 1e-4);
  EXPECT_EQ(lib.playertypename("T19"), nullptr);
  EXPECT_EQ(lib.playertypename(nullptr), nullptr);
  EXPECT_EQ(lib.type(20), nullptr);
  EXPECT_EQ(lib.type(-1), nullptr);
}

TEST(RoleTypeFile, ShortMalformedOrMissingFilesKeepWhatWasRead) {
  auto cell = [](int, int i, int j) { return TVector<float>(i, j); };
  std::string three;
  for (int n = 0; n < 3; ++n) three += Block("T" + std::to_string(n), cell);
  std::string broken = Block("A", cell) + Block("B", cell);
  broken.replace(broken.find("0 1 extras", broken.find("\nB\n")), 3, "x y");

  struct Case {
    const char* tag;
    std::string text;
    int types;  // file types loaded
  } cases[] = {{"empty", "", 0}, {"short", three, 3}, {"broken", broken, 1}};
  const testsupport::TempDir dir("playertype");
  for (const Case& c : cases) {
    const std::string path = dir.Write(c.tag, c.text);
    tPlayerTypeLibrary lib;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(lib.SetPlayerTypes(path.c_str()));
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find(c.tag == std::string("empty") ? "block 1" : "role types read"),
              std::string::npos)
        << console;
    EXPECT_EQ(lib.size(), c.types + 1) << c.tag;
    EXPECT_NE(lib.playertypename("GK"), nullptr);
    EXPECT_EQ(lib.type(c.types), nullptr) << c.tag;  // the broken block is not kept
  }

  // A missing file: one console line naming it; earlier types are released.
  tPlayerTypeLibrary lib;
  testing::internal::CaptureStdout();
  lib.SetPlayerTypes(dir.Write("again", three).c_str());
  testing::internal::GetCapturedStdout();
  EXPECT_NE(lib.playertypename("T1"), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(lib.SetPlayerTypes("/nonexistent/roletypes.conf"));
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("/nonexistent/roletypes.conf"), std::string::npos);
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1);
  EXPECT_EQ(lib.playertypename("T1"), nullptr);
  EXPECT_EQ(lib.size(), 1);
  // No file named: nothing to read and nothing to report.
  for (const char* unnamed : {"", static_cast<const char*>(nullptr)}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(lib.SetPlayerTypes(unnamed));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(lib.size(), 1);
  }
}

TEST(RoleTypeFile, StartUpReadsTheFileNamedByTheOption) {
  const std::string path = std::string(SOURCE_DIR) + "/data/roletypes.conf";
  std::snprintf(ClientParam::playertype_file, sizeof ClientParam::playertype_file, "%s",
                path.c_str());
  ASSERT_LT(path.size(), sizeof ClientParam::playertype_file);
  tPlayerTypeLibrary lib;
  EXPECT_TRUE(lib.SetPlayerTypes());
  EXPECT_EQ(lib.size(), 20);
  // An empty option names no file: the library is emptied without a word.
  ClientParam::playertype_file[0] = '\0';
  testing::internal::CaptureStdout();
  EXPECT_FALSE(lib.SetPlayerTypes());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(lib.size(), 1);
}
