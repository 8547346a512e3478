// Formations: role letters, the role map, the formation file, and strategic positions
// (attraction, the pitch and goal-area borders), also with the team's own data files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "perception/bitaudio.h"
#include "runtime/clientparam.h"
#include "support/fixed_scene.h"
#include "support/linear_net.h"
#include "support/role_types.h"
#include "support/temp_dir.h"
#include "support/text_file.h"
#include "support/wm_scene.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

const std::string kData = std::string(SOURCE_DIR) + "/data/";

// A role type standing at p for every ball position, with reference point (0, 0).
tPlayerType Fixed(TVector<float> p) {
  tPlayerType t;
  for (auto& kind : t.grid)
    for (auto& column : kind)
      for (auto& cell : column) cell = p;
  return t;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The team's role types and formation, loaded quietly.
struct TeamFormation {
  TRoleMap rolemap;
  tPlayerTypeLibrary types;
  tFormation formation{rolemap, types};
  bool loaded = false;
  TeamFormation() {
    testing::internal::CaptureStdout();
    loaded = types.SetPlayerTypes((kData + "roletypes.conf").c_str()) &&
             formation.SetFormation((kData + "formation.conf").c_str());
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "");
  }
};

}  // namespace

TEST(RoleLetters, ClassifyRoleNames) {
  struct Case {
    const char* name;
    bool back, mid, forward, central, left, right;
  } cases[] = {
      {"DC", 1, 0, 0, 1, 0, 0},  {"DL", 1, 0, 0, 0, 1, 0},  {"MR", 0, 1, 0, 0, 0, 1},
      {"FC", 0, 0, 1, 1, 0, 0},  {"SL", 0, 0, 1, 0, 1, 0},  {"WG", 1, 1, 0, 0, 0, 0},
      {"CD", 1, 0, 1, 1, 0, 0},  {"SW", 1, 0, 1, 0, 0, 0},  {"MS", 0, 1, 0, 0, 0, 0},
      {"HMC", 0, 1, 0, 1, 0, 0}, {"IFR", 0, 0, 1, 0, 0, 1}, {"ODL", 1, 0, 0, 0, 1, 0},
      {"GK", 0, 0, 0, 0, 0, 0},  {" ", 0, 0, 0, 0, 0, 0},   {"", 0, 0, 0, 0, 0, 0},
      {"C", 0, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBackRole(c.name), c.back) << c.name;
    EXPECT_EQ(IsMidfielderRole(c.name), c.mid) << c.name;
    EXPECT_EQ(IsForwardRole(c.name), c.forward) << c.name;
    EXPECT_EQ(IsCentralRole(c.name), c.central) << c.name;
    EXPECT_EQ(IsLeftRole(c.name), c.left) << c.name;
    EXPECT_EQ(IsRightRole(c.name), c.right) << c.name;
  }
  EXPECT_FALSE(IsBackRole(nullptr) || IsForwardRole(nullptr) || IsCentralRole(nullptr));
}

TEST(RoleLetters, EveryTeamRoleTypeHasExactlyItsIntendedClass) {
  // The class each role type is meant for, by its place in the description: backs,
  // midfielders, forwards; and its side.
  struct Case {
    const char* name;
    char cls;   // 'D', 'M' or 'F'
    char side;  // 'C', 'L', 'R'
  } cases[] = {{"DC", 'D', 'C'},  {"DL", 'D', 'L'},  {"DR", 'D', 'R'},  {"ODL", 'D', 'L'},
               {"ODR", 'D', 'R'}, {"HDC", 'D', 'C'}, {"HMC", 'M', 'C'}, {"MC", 'M', 'C'},
               {"ML", 'M', 'L'},  {"MR", 'M', 'R'},  {"IML", 'M', 'L'}, {"IMR", 'M', 'R'},
               {"AMC", 'M', 'C'}, {"FC", 'F', 'C'},  {"FL", 'F', 'L'},  {"FR", 'F', 'R'},
               {"HFC", 'F', 'C'}, {"IFL", 'F', 'L'}, {"IFR", 'F', 'R'}};
  tPlayerTypeLibrary lib;
  ASSERT_TRUE(lib.SetPlayerTypes((kData + "roletypes.conf").c_str()));
  ASSERT_EQ(sizeof cases / sizeof cases[0], 19u);
  for (int i = 0; i < 19; ++i) {
    const Case& c = cases[i];
    ASSERT_NE(lib.type(i), nullptr);
    EXPECT_STREQ(lib.type(i)->name, c.name);
    EXPECT_EQ(IsBackRole(c.name), c.cls == 'D') << c.name;
    EXPECT_EQ(IsMidfielderRole(c.name), c.cls == 'M') << c.name;
    EXPECT_EQ(IsForwardRole(c.name), c.cls == 'F') << c.name;
    EXPECT_EQ(IsCentralRole(c.name), c.side == 'C') << c.name;
    EXPECT_EQ(IsLeftRole(c.name), c.side == 'L') << c.name;
    EXPECT_EQ(IsRightRole(c.name), c.side == 'R') << c.name;
  }
}

TEST(RoleMap, ForcefixSwapsTwoNumbers) {
  TRoleMap map;
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(map.RoleOfNumber(i), i);
  map.Forcefix(5, 9);
  EXPECT_EQ(map.RoleOfNumber(5), 9);
  EXPECT_EQ(map.RoleOfNumber(9), 5);
  EXPECT_EQ(map.NumberOfRole(9), 5);
  EXPECT_EQ(map.NumberOfRole(5), 9);
  map.Forcefix(5, 9);  // already so: nothing changes
  EXPECT_EQ(map.RoleOfNumber(5), 9);
  map.Forcefix(5, 2);  // number 2 takes number 5's role 9
  EXPECT_EQ(map.RoleOfNumber(5), 2);
  EXPECT_EQ(map.RoleOfNumber(2), 9);
  EXPECT_EQ(map.NumberOfRole(9), 2);
  EXPECT_EQ(map.NumberOfRole(2), 5);
  EXPECT_EQ(map.RoleOfNumber(9), 5);

  testing::internal::CaptureStdout();
  map.Forcefix(12, 3);
  map.Forcefix(3, 0);
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(map.RoleOfNumber(3), 3);
  EXPECT_EQ(map.RoleOfNumber(12), -1);
  EXPECT_EQ(map.NumberOfRole(0), -1);
}

TEST(RoleMap, SetmapFillsTheRestWithTheSmallestFreeRoles) {
  struct Case {
    std::vector<int> list;
    int roles[11];  // of numbers 1-11
    bool console;
  } cases[] = {
      {{2, 1, 3}, {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false},
      {{11}, {11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false},
      {{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false},
      {{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, false},
      // Cut after eleven entries.
      {{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 7, 99}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1}, true},
      // Roles outside 1-11 and roles given twice are skipped; those numbers take free roles.
      {{0, 12, 4, 4, -3}, {1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11}, true},
  };
  for (const Case& c : cases) {
    TRoleMap map;
    map.Forcefix(1, 7);
    testing::internal::CaptureStdout();
    map.Setmap(c.list.data(), static_cast<int>(c.list.size()));
    EXPECT_EQ(testing::internal::GetCapturedStdout() != "", c.console);
    for (int n = 1; n <= 11; ++n) {
      EXPECT_EQ(map.RoleOfNumber(n), c.roles[n - 1]) << "number " << n;
      EXPECT_EQ(map.NumberOfRole(c.roles[n - 1]), n);
    }
  }
}

TEST(FormationFile, TeamFormationIsASound433) {
  TeamFormation team;
  ASSERT_TRUE(team.loaded);
  const tFormation& f = team.formation;
  EXPECT_STREQ(f.FormationName, "Classic 4-3-3");
  EXPECT_EQ(f.AttractionOption, 2);
  const char* types[12] = {"", "GK", "DL", "DC", "DR", "DC", "HMC", "IML", "IMR", "FC", "FL", "FR"};
  int backs = 0, mids = 0, forwards = 0;
  for (int n = 1; n <= 11; ++n) {
    ASSERT_NE(f.GetPlayerType(n), nullptr) << n;
    EXPECT_STREQ(f.GetPlayerType(n)->name, types[n]);
    backs += IsBackRole(types[n]);
    mids += IsMidfielderRole(types[n]);
    forwards += IsForwardRole(types[n]);
  }
  EXPECT_EQ(backs, 4);
  EXPECT_EQ(mids, 3);
  EXPECT_EQ(forwards, 3);
  // The fixed role numbers of the set plays: 2-5 backs, 6-8 midfielders, 9-11 forwards.
  for (int n = 2; n <= 5; ++n) EXPECT_TRUE(IsBackRole(f.GetPlayerType(n)->name));
  for (int n = 6; n <= 8; ++n) EXPECT_TRUE(IsMidfielderRole(f.GetPlayerType(n)->name));
  for (int n = 9; n <= 11; ++n) EXPECT_TRUE(IsForwardRole(f.GetPlayerType(n)->name));
  // Left roles play at negative y, right ones at positive y.
  for (int n = 2; n <= 11; ++n) {
    const char* name = f.GetPlayerType(n)->name;
    if (IsLeftRole(name)) {
      EXPECT_LT(f.HomePos[n].y, 0) << n;
    }
    if (IsRightRole(name)) {
      EXPECT_GT(f.HomePos[n].y, 0) << n;
    }
    // A home position is where the role stands in attack with the ball at the centre
    // spot: the backs behind the midfield, the midfield behind the forwards, all within
    // 20 m of the half-way line.
    EXPECT_GT(f.HomePos[n].x, -20.0f) << n;
    EXPECT_LT(f.HomePos[n].x, 20.0f) << n;
    if (IsBackRole(name)) {
      EXPECT_LT(f.HomePos[n].x, f.HomePos[6].x) << n;
    }
    if (IsForwardRole(name)) {
      EXPECT_GT(f.HomePos[n].x, f.HomePos[7].x) << n;
    }
    EXPECT_GE(f.Activity[n].attackness, 0.05f);
    EXPECT_LE(f.Activity[n].attackness, 1.0f);
  }
  EXPECT_EQ(f.GetPassRecommend(2, 3), 1);
  EXPECT_EQ(f.GetPassRecommend(2, 4), 0);
  EXPECT_EQ(f.GetPassRecommend(6, 9), 1);
  EXPECT_EQ(f.GetPassRecommend(0, 3), 0);
  EXPECT_EQ(f.GetPassRecommend(3, 12), 0);
  EXPECT_EQ(f.GetActivity(10).value[0], 1);  // forwards may dribble long
  EXPECT_EQ(f.GetActivity(3).value[0], 0);
  EXPECT_EQ(f.GetActivity(12).AttractionMode(), 0);
  EXPECT_EQ(f.GetPlayerType(0), nullptr);
  EXPECT_EQ(f.GetPlayerType(12), nullptr);

  // The role map decides which number plays which role.
  team.rolemap.Forcefix(9, 3);
  EXPECT_STREQ(f.GetPlayerType(9)->name, "DC");
  EXPECT_STREQ(f.GetPlayerType(3)->name, "FC");
  EXPECT_EQ(f.GetPassRecommend(9, 2), f.PassRecommend[3][2]);
}

TEST(FormationFile, BadFilesAreReportedAndChangeNothing) {
  const testsupport::TempDir dir("formationset");
  TeamFormation team;
  ASSERT_TRUE(team.loaded);
  tFormation& f = team.formation;
  const std::string good = ReadAll(kData + "formation.conf");

  std::string bad_number = good;
  bad_number.replace(bad_number.find("-10 home x"), 3, "abc");
  std::string unknown_type = good;
  unknown_type.replace(unknown_type.find("\nHMC\n"), 5, "\nXYZ\n");

  struct Case {
    const char* tag;
    std::string text;
    bool taken;
    const char* console;
  } cases[] = {
      {"short", good.substr(0, good.size() / 2), false, "ends early"},
      {"number", bad_number, false, "expects a number"},
      {"unknown", unknown_type, true, "unknown role type \"XYZ\""},
  };
  for (const Case& c : cases) {
    tFormation copy(team.rolemap, team.types);
    ASSERT_TRUE(copy.SetFormation((kData + "formation.conf").c_str()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(copy.SetFormation(dir.Write(c.tag, c.text).c_str()), c.taken) << c.tag;
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find(c.console), std::string::npos) << console;
    if (c.taken) {
      EXPECT_EQ(copy.GetPlayerType(6), nullptr);
      // A role without type stands at its home position (moved by the attraction).
      TVector<float> p = copy.GetStrategicPosition(SBP_OFFENSIVE, TVector<float>(30, 30), 6);
      EXPECT_NEAR((p - copy.HomePos[6]).mod(), 1.0f, 1e-4);
    } else {
      EXPECT_STREQ(copy.GetPlayerType(6)->name, "HMC");
      EXPECT_FLOAT_EQ(copy.HomePos[3].x, -10);
    }
  }
  testing::internal::CaptureStdout();
  EXPECT_FALSE(f.SetFormation("/nonexistent/formation.conf"));
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("/nonexistent/formation.conf"), std::string::npos);
  EXPECT_STREQ(f.GetPlayerType(2)->name, "DL");
  // No file named: nothing to read and nothing to report.
  for (const char* unnamed : {"", static_cast<const char*>(nullptr)}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(f.SetFormation(unnamed));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(f.GetPlayerType(2)->name, "DL");
  }
}

TEST(StrategicPosition, AttractionModes) {
  TRoleMap map;
  tPlayerTypeLibrary lib;
  tFormation f(map, lib);
  const tPlayerType at_10_5 = Fixed(TVector<float>(10, 5));
  f.RoleType[4] = &at_10_5;  // home (0, 0) = the reference point: no offset
  struct Case {
    int mode, option;
    TVector<float> ball, want;
  } cases[] = {
      {0, 2, {13, 9}, {10, 5}},
      {1, 0, {13, 9}, {9.4f, 4.2f}},      // 1 m away from the ball
      {2, 0, {13, 9}, {10.6f, 5.8f}},     // 1 m towards it
      {2, 0, {10.3f, 5.4f}, {10.3f, 5.4f}},  // 0.5 m away: onto the ball
      {2, 0, {10, 5}, {10, 5}},           // the ball on p: no move
      {1, 0, {10, 5}, {10, 5}},
      {3, 1, {13, 9}, {9.4f, 4.2f}},
      {3, 2, {13, 9}, {10.6f, 5.8f}},
      {3, 0, {13, 9}, {10, 5}},
      {4, 2, {13, 9}, {10, 5}},
  };
  for (const Case& c : cases) {
    f.Activity[4].value[5] = c.mode;
    f.AttractionOption = c.option;
    TVector<float> p = f.GetStrategicPosition(SBP_DEFENSIVE, c.ball, 4);
    EXPECT_NEAR(p.x, c.want.x, 1e-4) << "mode " << c.mode << " option " << c.option;
    EXPECT_NEAR(p.y, c.want.y, 1e-4) << "mode " << c.mode << " option " << c.option;
  }
}

TEST(StrategicPosition, BordersOfThePitchAndTheGoalAreas) {
  TRoleMap map;
  tPlayerTypeLibrary lib;
  tFormation f(map, lib);
  // The server's pitch: 105 x 68, goal areas 5.5 deep and 18.32 wide, penalty areas
  // 40.32 wide.
  struct Case {
    TVector<float> grid, want;
  } cases[] = {
      {{-50, 10}, {-47, 10}},      // in front of the own goal, within the penalty area width
      {{-50, 19}, {-47, 19}},
      {{-50, 21}, {-50, 21}},      // beyond the penalty area's width
      {{-60, 0}, {-47, 0}},
      {{50, 8}, {47, 8}},          // the opponents' goal area
      {{50, 10}, {50, 10}},        // there only its own width counts
      {{70, -50}, {52.5f, -34}},
      {{0, 40}, {0, 34}},
      {{-53, -40}, {-52.5f, -34}},
  };
  tPlayerType types[sizeof cases / sizeof cases[0]];
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    types[i] = Fixed(cases[i].grid);
    f.RoleType[7] = &types[i];
    TVector<float> p = f.GetStrategicPosition(SBP_OFFENSIVE, TVector<float>(0, 0), 7);
    EXPECT_NEAR(p.x, cases[i].want.x, 1e-4) << i;
    EXPECT_NEAR(p.y, cases[i].want.y, 1e-4) << i;
  }
  // The goalkeeper's role and numbers outside the team.
  TVector<float> p = f.GetStrategicPosition(SBP_OFFENSIVE, TVector<float>(10, 10), 1);
  EXPECT_FLOAT_EQ(p.x, -50);
  EXPECT_FLOAT_EQ(p.y, 0);
  for (int n : {0, 12, -1}) {
    p = f.GetStrategicPosition(SBP_DEFENSIVE, TVector<float>(10, 10), n);
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 0);
  }
}

TEST(StrategicPosition, TeamPositionsStayOnThePitchForAnyBall) {
  TeamFormation team;
  ASSERT_TRUE(team.loaded);
  for (float bx = -70; bx <= 70; bx += 2.5f) {
    for (float by = -50; by <= 50; by += 2.5f) {
      for (int kind : {SBP_OFFENSIVE, SBP_DEFENSIVE}) {
        for (int n = 2; n <= 11; ++n) {
          TVector<float> p = team.formation.GetStrategicPosition(kind, TVector<float>(bx, by), n);
          ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
          ASSERT_LE(std::fabs(p.x), 52.5f) << bx << "," << by << " n " << n;
          ASSERT_LE(std::fabs(p.y), 34.0f) << bx << "," << by << " n " << n;
          ASSERT_FALSE(p.x < -47 && std::fabs(p.y) < 20.16f) << bx << "," << by << " n " << n;
          ASSERT_FALSE(p.x > 47 && std::fabs(p.y) < 9.16f) << bx << "," << by << " n " << n;
        }
      }
    }
  }
}

TEST(StrategicPosition, TeamRolesFollowTheBall) {
  TeamFormation team;
  ASSERT_TRUE(team.loaded);
  const tFormation& f = team.formation;
  // With the ball in midfield every role stands near its home position.
  for (int n = 2; n <= 11; ++n) {
    TVector<float> p = f.GetStrategicPosition(SBP_OFFENSIVE, TVector<float>(0, 0), n);
    EXPECT_LT((p - f.HomePos[n]).mod(), 12.0f) << n;
  }
  // Every role moves up (or stays) as the ball moves up, and defends deeper than it
  // attacks; the back four keep their order from left to right.
  for (float by : {-30.0f, -10.0f, 0.0f, 20.0f}) {
    for (int n = 2; n <= 11; ++n) {
      float last = -100;
      for (float bx = -50; bx <= 50; bx += 1) {
        TVector<float> o = f.GetStrategicPosition(SBP_OFFENSIVE, TVector<float>(bx, by), n);
        TVector<float> d = f.GetStrategicPosition(SBP_DEFENSIVE, TVector<float>(bx, by), n);
        EXPECT_GE(o.x, last - 2.5f) << "n " << n << " ball " << bx << "," << by;
        EXPECT_LE(d.x, o.x + 0.5f) << "n " << n << " ball " << bx << "," << by;
        last = o.x;
      }
    }
    for (int kind : {SBP_OFFENSIVE, SBP_DEFENSIVE}) {
      float y_last = -100;
      for (int n : {2, 3, 5, 4}) {  // left back, the centre backs, right back
        TVector<float> p = f.GetStrategicPosition(kind, TVector<float>(0, by), n);
        EXPECT_GT(p.y, y_last) << "n " << n << " ball y " << by;
        y_last = p.y;
      }
    }
  }
}

TEST(RoleMap, TextFormSetsTheMap) {
  struct Case {
    const char* text;
    int roles[11];
    bool console;
  } cases[] = {
      {"2_1_3", {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false},
      {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false},
      {"x2_1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false},  // no digit first: nothing
      {"3_2_", {3, 2, 1, 4, 5, 6, 7, 8, 9, 10, 11}, false},  // a '_' without digit ends it
      {"11_10_9_8_7_6_5_4_3_2_1_5_5", {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, true},
      {"99999999999_4", {1, 4, 2, 3, 5, 6, 7, 8, 9, 10, 11}, true},
  };
  for (const Case& c : cases) {
    wm::rolemap = TRoleMap();
    testing::internal::CaptureStdout();
    wm::InitRolemap(c.text);
    EXPECT_EQ(testing::internal::GetCapturedStdout() != "", c.console) << c.text;
    for (int n = 1; n <= 11; ++n) EXPECT_EQ(wm::rolemap.RoleOfNumber(n), c.roles[n - 1]) << c.text;
  }
  int list[2];
  EXPECT_EQ(TRoleMap::ReadText("1_2_3_4", list, 2), 4);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(TRoleMap::ReadText(nullptr, list, 2), 0);
  wm::rolemap = TRoleMap();
}

// ---- the own side's points and the opponents' --------------------------------------

namespace {

// The agent is number 1; teammate n gets role n with the role name, attackness and
// leftness given. The pitch is the server's, nobody is known.
Player& Role(int n, const char* name, float attackness = 0.5f, float leftness = 0.5f) {
  Player& p = wm::MyTeam[n - 1];
  p.SetRole(n, name);
  p.SetOldRole(attackness, leftness, 0.5f, 0.5f);
  return p;
}

class FormationPoints : public testing::Test {
 protected:
  void SetUp() override {
    Agent::MyNumber = 1;
    wm::rolemap = TRoleMap();
    wm::situation = Situation();
    wm::situation.CurrentTime = 50;
    wm::PitchInfo.Initialize(false);
    ClearPlayers();
    wm::Self.pos = TVector<float>(0, 0);
    wm::ball.pos = TVector<float>(0, 0);
    wm::ball.conf = 1.0f;
    wm::FieldInfo = Field();
    roles_.Install(&fixed_);
  }
  void TearDown() override {
    roles_.Restore();
    wm::formation = Formation();
    wm::oppformation = OppFormation();
    wm::FieldInfo = Field();
  }

  // Every role stands at (30, 3) for any ball.
  const tPlayerType fixed_ = Fixed(TVector<float>(30, 3));
  RoleTypeSwap roles_;
};

TEST_F(FormationPoints, BacksReadTheOffensiveNetworkInTheirMirroredFrame) {
  // x from the sidedness input, y the mirrored ball y straight back.
  ASSERT_TRUE(wm::formation.FMOffense.RestoreNetFromString(
      LinearNet({0, 0}, {{0, 0}, {0, 1}, {0, 0}, {1, 0}}).c_str()));
  Role(2, "DL", 0.6f, 0.8f);
  struct Row { TVector<float> ball; float x, y; };
  const Row rows[] = {
      {{10, -20}, 0.8f * 52.5f, -20.0f},  // the ball on the left: his leftness
      {{10, 20}, 0.2f * 52.5f, 20.0f},    // on the right: one minus it, y mirrored back
      {{-60, 0}, 0.2f * 52.5f, 0.0f},     // the offensive network takes the ball unclipped
  };
  for (const Row& row : rows) {
    const TVector<float> p = wm::formation.GetOffensivePoint(row.ball, 2);
    EXPECT_NEAR(p.x, row.x, 1e-3f) << row.ball.y;
    EXPECT_NEAR(p.y, row.y, 1e-3f) << row.ball.y;
    EXPECT_EQ(wm::formation.GetoposWithoutOffside(row.ball, 2), p);
  }
  EXPECT_NEAR(wm::formation.input[2], 0.6, 1e-6);
  EXPECT_NEAR(wm::formation.input[0], -60.0 / 52.5, 1e-6);
}

TEST_F(FormationPoints, BacksArePulledTowardTheBallsSideInDefence) {
  // The network puts the back 2 m off the centre line on the ball's side.
  ASSERT_TRUE(wm::formation.FMDefense.RestoreNetFromString(
      LinearNet({0, 2.0 / 34.0}, {{1, 0}, {0, 0}, {0, 0}, {0, 0}}).c_str()));
  Role(3, "DC");
  struct Row { float ball_y, y; };
  const Row rows[] = {
      {25.0f, 8.0f},   {12.0f, 4.0f},   {6.0f, 2.5f},   {4.0f, 2.0f},  {2.0f, 2.0f},
      {50.0f, 8.0f},   // clipped to 34 first
      {-25.0f, -8.0f}, {-10.0f, -4.0f},
      {0.0f, 2.0f},  // the ball on the centre line counts as on the right
  };
  for (const Row& row : rows) {
    const TVector<float> p = wm::formation.GetDefensivePoint(TVector<float>(-20, row.ball_y), 3);
    EXPECT_NEAR(p.y, row.y, 1e-4f) << row.ball_y;
    EXPECT_NEAR(p.x, -20.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(wm::formation.GetdposWithoutOffside(TVector<float>(-20, row.ball_y), 3).y), 2.0f, 1e-4f);
  }
  // The defensive network takes the ball clipped to the pitch.
  EXPECT_NEAR(wm::formation.GetDefensivePoint(TVector<float>(-70, 0), 3).x, -52.5f, 1e-3f);
  // A central midfielder takes the network point too, without the pull; one on the wing
  // stands at his strategic position.
  Role(6, "HMC");
  Role(7, "ML");
  EXPECT_NEAR(wm::formation.GetDefensivePoint(TVector<float>(-20, 25), 6).y, 2.0f, 1e-4f);
  EXPECT_EQ(wm::formation.GetdposWithoutOffside(TVector<float>(-20, 25), 6), TVector<float>(30, 3));
  EXPECT_NE(wm::formation.GetDefensivePoint(TVector<float>(-20, 25), 7).y, 2.0f);
}

// The networks as the team's rule trains them: the ball-side back on the ball's wing,
// the far-side back on the other, 20 m (offence) or 15 m (defence) off the centre line.
TEST_F(FormationPoints, BacksKeepTheirWingsWithTheBallOnTheCentreLine) {
  ASSERT_TRUE(wm::formation.FMOffense.RestoreNetFromString(
      LinearNet({-0.5, 20.0 / 34.0}, {{0, 0}, {0, 0}, {0, 0}, {0, -40.0 / 34.0}}).c_str()));
  ASSERT_TRUE(wm::formation.FMDefense.RestoreNetFromString(
      LinearNet({-0.5, -15.0 / 34.0}, {{0, 0}, {0, 0}, {0, 0}, {0, 30.0 / 34.0}}).c_str()));
  Role(2, "DL", 0.1f, 1.0f);
  Role(5, "DR", 0.1f, 0.0f);
  for (float ball_y : {-5.0f, -0.01f, 0.0f, 0.01f, 5.0f}) {
    const TVector<float> ball(0, ball_y);
    EXPECT_NEAR(wm::formation.GetOffensivePoint(ball, 2).y, -20.0f, 1e-3f) << ball_y;
    EXPECT_NEAR(wm::formation.GetOffensivePoint(ball, 5).y, 20.0f, 1e-3f) << ball_y;
    EXPECT_LT(wm::formation.GetDefensivePoint(ball, 2).y, -10.0f) << ball_y;
    EXPECT_GT(wm::formation.GetDefensivePoint(ball, 5).y, 10.0f) << ball_y;
  }
}

TEST_F(FormationPoints, OthersStayBehindTheOffsideLine) {
  Role(7, "ML");
  Role(10, "FC");
  Role(11, "FR");
  const TVector<float> ball(5, 0);
  const float line = wm::FieldInfo.GetOffsideLine();
  ASSERT_LT(line, 29.0f);
  using Point = TVector<float> (Formation::*)(const TVector<float>&, int);
  for (Point point : {Point(&Formation::GetOffensivePoint), Point(&Formation::GetDefensivePoint)}) {
    EXPECT_EQ((wm::formation.*point)(ball, 7), TVector<float>(line - 10.0f, 3));
    EXPECT_EQ((wm::formation.*point)(ball, 10), TVector<float>(line - 1.0f, 3));
  }
  EXPECT_EQ(wm::formation.GetoposWithoutOffside(ball, 10), TVector<float>(30, 3));
  EXPECT_EQ(wm::formation.GetdposWithoutOffside(ball, 7), TVector<float>(30, 3));
  // The goalkeeper's strategic position, for role 1.
  EXPECT_EQ(wm::formation.GetoposWithoutOffside(ball, 1), TVector<float>(-50, 0));
}

TEST_F(FormationPoints, FormationPointFollowsTheAttackMode) {
  ASSERT_TRUE(wm::formation.FMOffense.RestoreNetFromString(LinearNet({0.1, 0}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}).c_str()));
  ASSERT_TRUE(wm::formation.FMDefense.RestoreNetFromString(LinearNet({-0.1, 0}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}).c_str()));
  Role(2, "DL");
  wm::situation.AttackMode = true;
  EXPECT_NEAR(wm::formation.GetFormationPoint(2).x, 5.25f, 1e-4f);
  wm::situation.AttackMode = false;
  EXPECT_NEAR(wm::formation.GetFormationPoint(2).x, -5.25f, 1e-4f);
}

TEST_F(FormationPoints, GeneralPointsOfTeammates) {
  Role(2, "DL");
  Role(9, "FL");
  wm::FieldInfo.our_goalie = 1;
  struct Row { int n; TVector<float> ball; bool given; TVector<float> out; };
  const Row rows[] = {
      {1, {0, 0}, true, {-45, 0}},       // the goalkeeper, the ball far from the goal
      {1, {-40, 5}, true, {-46.5f, 8}},  // near it: toward the post on the ball's side
      {1, {-40, -5}, true, {-46.5f, -8}},
      {23, {0, 0}, true, {-45, 0}},      // the unknown-teammate slot of his number
      {9, {0, 0}, true, {30, 3}},        // the middle of both strategic positions
      {13, {0, 0}, false, {}},
      {0, {0, 0}, false, {}},
  };
  for (const Row& row : rows) {
    wm::ball.pos = row.ball;
    TVector<float> out(-1, -1);
    EXPECT_EQ(wm::formation.GetGeneralPoint(row.ball, row.n, out), row.given) << row.n;
    if (row.given) {
      EXPECT_EQ(out, row.out) << row.n;
    }
  }
  // With the goalkeeper unknown no number stands for him.
  wm::FieldInfo.our_goalie = -1;
  TVector<float> out;
  EXPECT_FALSE(wm::formation.GetGeneralPoint(TVector<float>(), -1, out));
  EXPECT_TRUE(wm::formation.GetGeneralPoint(TVector<float>(), 1, out));
  EXPECT_EQ(out, TVector<float>(-50, 0));
}

TEST_F(FormationPoints, OpponentNetworksFromTheCoach) {
  OppFormation& opp = wm::oppformation;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(opp.InitFormation(11, "2\n2 2\n"));
  EXPECT_FALSE(opp.InitFormation(-1, "x"));
  EXPECT_FALSE(opp.InitFormation(3, ""));
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Parse Formation Error!"), std::string::npos);
  EXPECT_FALSE(opp.InitFormation(3, "not a network"));
  EXPECT_FALSE(opp.loaded[3]);
  // Slot 3 (opponent 4): half the ball's position.
  ASSERT_TRUE(opp.InitFormation(3, LinearNet({0, 0}, {{0.5, 0}, {0, 0.5}}).c_str()));
  wm::FieldInfo.their_goalie = 1;
  wm::ball.pos = TVector<float>(12, 0);  // 40 m from (52, 0)
  struct Row { int n; bool given; TVector<float> out; };
  const Row rows[] = {{4, true, {15, -10}},  {15, true, {15, -10}}, {12, true, {45, 0}}, {1, true, {45, 0}},
                      {5, false, {}},        {0, false, {}},          {23, false, {}}};
  for (const Row& row : rows) {
    TVector<float> out(-1, -1);
    EXPECT_EQ(opp.GetGeneralPoint(TVector<float>(30, -20), row.n, out), row.given) << row.n;
    if (row.given) {
      EXPECT_NEAR(out.x, row.out.x, 1e-4f) << row.n;
      EXPECT_NEAR(out.y, row.out.y, 1e-4f) << row.n;
    }
  }
  wm::ball.pos = TVector<float>(40, -3);
  TVector<float> out;
  ASSERT_TRUE(opp.GetGeneralPoint(TVector<float>(), 12, out));
  EXPECT_EQ(out, TVector<float>(46.5f, -8));
  // The say codec's hook reaches both: 1-11 ours, 12-22 theirs.
  Role(9, "FL");
  ASSERT_TRUE(GeneralPointOfPlayer(15, TVector<float>(30, -20), out));
  EXPECT_NEAR(out.x, 15.0f, 1e-4f);
  ASSERT_TRUE(GeneralPointOfPlayer(9, TVector<float>(), out));
  EXPECT_EQ(out, TVector<float>(30, 3));
}

TEST(WorldStartUp, LoadsTheFormationNetworksAndNamesTheRoles) {
  testsupport::ResetWorld();
  Agent::MyNumber = 3;
  wm::rolemap = TRoleMap();
  wm::situation.MySide = 'l';
  wm::situation.TheirSide = 'r';
  char formation[100], types[100], off[100], def[100];
  std::snprintf(formation, sizeof formation, "%s", ClientParam::formation_file);
  std::snprintf(types, sizeof types, "%s", ClientParam::playertype_file);
  std::snprintf(off, sizeof off, "%s", ClientParam::FM_offense_weightfile);
  std::snprintf(def, sizeof def, "%s", ClientParam::FM_defense_weightfile);
  const int number = ClientParam::Number;
  ClientParam::Number = 3;
  std::snprintf(ClientParam::formation_file, sizeof ClientParam::formation_file, "%sformation.conf", kData.c_str());
  std::snprintf(ClientParam::playertype_file, sizeof ClientParam::playertype_file, "%sroletypes.conf", kData.c_str());
  std::snprintf(ClientParam::FM_offense_weightfile, 100, "%sFMOffenseweight", kData.c_str());
  std::snprintf(ClientParam::FM_defense_weightfile, 100, "/nonexistent/FMDefenseweight");
  CBitAuditory::general_point = nullptr;
  testing::internal::CaptureStdout();
  wm::InitializeObjs();
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("load weight file /nonexistent/FMDefenseweight failed"), std::string::npos);
  EXPECT_EQ(console.find("FMOffenseweight failed"), std::string::npos);
  double in[4] = {0, 0, 0.5, 0.5}, o[2];
  EXPECT_TRUE(wm::formation.FMOffense.SimulateNet(in, 4, o, 2));
  EXPECT_FALSE(wm::formation.FMDefense.SimulateNet(in, 4, o, 2));
  // The role-type names of the formation file (MyTeam is indexed by number - 1): role 2
  // the left back, 3 a centre back, 9 the centre forward, 10 the left forward.
  EXPECT_STREQ(wm::MyTeam[1].rolename, "DL");
  EXPECT_STREQ(wm::Self.rolename, "DC");
  EXPECT_STREQ(wm::MyTeam[8].rolename, "FC");
  EXPECT_STREQ(wm::MyTeam[9].rolename, "FL");
  EXPECT_TRUE(CBitAuditory::general_point == &GeneralPointOfPlayer);

  std::snprintf(ClientParam::formation_file, 100, "%s", formation);
  std::snprintf(ClientParam::playertype_file, 100, "%s", types);
  std::snprintf(ClientParam::FM_offense_weightfile, 100, "%s", off);
  std::snprintf(ClientParam::FM_defense_weightfile, 100, "%s", def);
  ClientParam::Number = number;
  CBitAuditory::general_point = nullptr;
  wm::formation = Formation();
  testsupport::ResetWorld();
}

// A player started with none of its world files named says nothing about the formation
// or the role types (it plays without them), but reports each network it could not load,
// in the order of loading, an empty name being a file that cannot be read.
TEST(WorldStartUp, UnnamedFormationFilesAreSilentAndUnnamedNetworksReported) {
  testsupport::ResetWorld();
  Agent::MyNumber = 3;
  wm::situation.MySide = 'l';
  wm::situation.TheirSide = 'r';
  char* options[] = {ClientParam::formation_file, ClientParam::playertype_file, ClientParam::FM_offense_weightfile,
                     ClientParam::FM_defense_weightfile, ClientParam::Off_sen_weightfile,
                     ClientParam::DF_Sensitivity_weightfile};
  std::vector<std::string> kept;
  for (char* o : options) {
    kept.emplace_back(o);
    o[0] = '\0';
  }
  testing::internal::CaptureStdout();
  wm::InitializeObjs();
  const std::string console = testing::internal::GetCapturedStdout();
  const std::vector<std::string> lines = testsupport::Lines(console);
  const char* reported[] = {"load weight file  failed", "load weight file  failed", "load weightfile  failed",
                            "load weightfile  failed"};
  ASSERT_EQ(lines.size(), std::size(reported)) << console;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), std::strlen(reported[k]))), reported[k]) << console;
  }
  for (std::size_t k = 0; k < kept.size(); ++k) std::snprintf(options[k], 100, "%s", kept[k].c_str());
  CBitAuditory::general_point = nullptr;
  wm::formation = Formation();
  testsupport::ResetWorld();
}

}  // namespace
