// The team's data files: each generated file in data/ is remade by its tool from the
// tool's input and must equal the checked-in file byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bpn.h"
#include "runtime/clientparam.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using testsupport::RunTool;

std::string Source(const std::string& relative) { return std::string(SOURCE_DIR) + "/" + relative; }

// Every number of a data file is plain decimal: the player's scanners read a number
// written with an exponent as 0.
void ExpectPlainNumbers(const std::string& text) {
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (word[0] != '-' && word[0] != '.' && (word[0] < '0' || word[0] > '9')) continue;
    EXPECT_EQ(word.find_first_not_of("-.0123456789"), std::string::npos) << word;
  }
}

}  // namespace

TEST(DataFiles, RoleTypeFileIsRemadeByItsTool) {
  const testsupport::TempDir dir("datafiles");
  const std::string out = dir.Path("roletypes.conf");
  ASSERT_EQ(RunTool("mkroletypes", {Source("tools/roletypes.txt"), out}), 0);
  const std::string remade = ReadAll(out);
  ASSERT_FALSE(remade.empty());
  EXPECT_TRUE(remade == ReadAll(Source("data/roletypes.conf")))
      << "data/roletypes.conf differs from the output of tools/mkroletypes";
  ExpectPlainNumbers(remade);
}

// Runs the formation checker on the team's data from the source folder (the option file
// names the networks relative to it) and gives its output; status gets its exit status.
std::string CheckFormation(int& status) {
  const std::string command = "cd " + testsupport::ShellQuoted(SOURCE_DIR) + " && " +
                              testsupport::ShellCommand({std::string(BINARY_DIR) + "/tools/checkformation",
                                                         "data/formation.conf", "data/roletypes.conf", "data/team.conf"});
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  if (pipe == nullptr) {
    status = -1;
    return output;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  status = testsupport::ExitStatus(pclose(pipe));
  return output;
}

TEST(DataFiles, CheckerPrintsEveryRoleOfTheTeamFormation) {
  int status = 0;
  const std::string output = CheckFormation(status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("formation \"Classic 4-3-3\": 20 role types loaded"), std::string::npos);
  for (const char* row : {"1   1    GK    goalkeeper", "3   3    DC    back central",
                          "7   7    IML   midfielder left", "11  11   FR    forward right"}) {
    EXPECT_NE(output.find(row), std::string::npos) << row << "\n" << output;
  }
  EXPECT_EQ(output.find("none"), std::string::npos) << output;
  EXPECT_EQ(output.find("failed"), std::string::npos) << output;
  // A formation file that cannot be read: the checker says so and fails.
  EXPECT_EQ(RunTool("checkformation", {"/nonexistent", Source("data/roletypes.conf")}, " >/dev/null"), 1);
}

// The team's shape at its formation points, as the checker prints it for each of its ball
// positions: compact in attack and in defence, the back line close behind a ball in
// midfield and stepping up as the ball goes forward.
TEST(DataFiles, TeamFormationKeepsACompactShapeThatMovesWithTheBall) {
  int status = 0;
  const std::string output = CheckFormation(status);
  ASSERT_EQ(status, 0) << output;
  struct Shape {
    float bx, by, off_length, off_line, def_length, def_line;
  };
  std::vector<Shape> shapes;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    Shape s;
    if (std::sscanf(line.c_str(),
                    "shape at ball (%f, %f): offence length %f back line %f | defence length %f back line %f",
                    &s.bx, &s.by, &s.off_length, &s.off_line, &s.def_length, &s.def_line) == 6)
      shapes.push_back(s);
  }
  ASSERT_GE(shapes.size(), 5u) << output;
  float last_bx = -100.0f, last_line_x = -100.0f;
  for (const Shape& s : shapes) {
    const std::string where = "ball (" + std::to_string(s.bx) + ", " + std::to_string(s.by) + ")";
    EXPECT_LE(s.off_length, 30.0f) << where;
    EXPECT_LE(s.def_length, 30.0f) << where;
    // In defence the back line stays on the own goal's side of the ball, and with the
    // ball in midfield it stands no more than 20 m behind it.
    EXPECT_GE(s.def_line, 0.0f) << where;
    if (std::fabs(s.bx) <= 12.0f) {
      EXPECT_LE(s.def_line, 20.0f) << where;
      EXPECT_LE(s.off_line, 20.0f) << where;
    }
    // The back line steps up as the ball goes forward (the checker's balls go from the
    // own goal to theirs).
    if (s.bx > last_bx) {
      EXPECT_GT(s.bx - s.def_line, last_line_x) << where;
      last_line_x = s.bx - s.def_line;
    }
    last_bx = s.bx;
  }
}

TEST(DataFiles, FormationNetworksAreRemadeByTheirTool) {
  const testsupport::TempDir dir("datafiles");
  const std::string offense = dir.Path("FMOffenseweight"), defense = dir.Path("FMDefenseweight");
  ASSERT_EQ(RunTool("mkformationnets", {Source("tools/formationnets.txt"), offense, defense}, " >/dev/null"), 0);
  for (const auto& [remade, checked_in] :
       {std::make_pair(offense, "data/FMOffenseweight"), std::make_pair(defense, "data/FMDefenseweight")}) {
    const std::string text = ReadAll(remade);
    ASSERT_FALSE(text.empty()) << remade;
    EXPECT_TRUE(text == ReadAll(Source(checked_in)))
        << checked_in << " differs from the output of tools/mkformationnets";
    ExpectPlainNumbers(text);
  }
}

// A back's point from a formation network, with the inputs and outputs mirrored as the
// player mirrors them: the offensive network sees the ball at y <= 0, the defensive one
// at y >= 0, and both get the player's leftness when the ball is on the left (y < 0),
// one minus it otherwise.
struct NetCase {
  bool defence;
  double bx, by, attackness, leftness;
  double x, y;  // the position of the rule in tools/formationnets.txt
};

TEST(DataFiles, FormationNetworksPlaceTheBacksWhereTheirRuleDoes) {
  constexpr double hl = 52.5, hw = 34.0;
  // The tool fits the rule to within about 2 m at its samples; these points lie between
  // samples too (leftness 1/3 and 2/3 of the centre backs).
  constexpr double kTolerance = 2.5;  // metres
  const NetCase cases[] = {
      // offence: left back (leftness 1) and right back (0) with the ball on the left wing
      {false, 10, -20, 0.1, 1.0, -1.0, -26.0},
      {false, 10, -20, 0.1, 0.0, -5.0, 14.0},
      // right centre back, ball high on the right; right back, ball on the right
      {false, 40, 25, 0.0, 1.0 / 3, 12.67, 14.17},
      {false, -20, 10, 0.1, 0.0, -19.0, 23.0},
      // left centre back, ball deep on the left
      {false, -40, -1, 0.0, 2.0 / 3, -33.33, -6.97},
      // defence: the left back tucks in and the right back goes out with the ball right
      {true, 0, 20, 0.1, 1.0, -13.5, -7.0},
      {true, 0, 20, 0.1, 0.0, -10.5, 23.0},
      // left centre back, ball deep on the left; right back at the line's highest (5 m up)
      {true, -30, -25, 0.0, 2.0 / 3, -33.5, -15.0},
      {true, 52, 30, 0.1, 0.0, 7.5, 27.0},
      // the holding midfielder (attackness 0.7) stands in front of the back four
      {true, 20, 5, 0.7, 0.5, 8.0, 2.0},
  };
  BPN offense, defense;
  ASSERT_TRUE(offense.RestoreNet(Source("data/FMOffenseweight").c_str()));
  ASSERT_TRUE(defense.RestoreNet(Source("data/FMDefenseweight").c_str()));
  for (const NetCase& c : cases) {
    const double side = c.defence ? std::fabs(c.by) : -std::fabs(c.by);
    const double in[4] = {c.bx / hl, side / hw, c.attackness,
                          c.by < 0 ? c.leftness : 1 - c.leftness};
    double out[2];
    ASSERT_TRUE((c.defence ? defense : offense).SimulateNet(in, 4, out, 2));
    const bool flip = c.defence ? c.by <= 0 : c.by > 0;
    const double x = out[0] * hl, y = (flip ? -out[1] : out[1]) * hw;
    EXPECT_LT(std::hypot(x - c.x, y - c.y), kTolerance)
        << (c.defence ? "defence" : "offence") << " ball (" << c.bx << ", " << c.by
        << ") attackness " << c.attackness << " leftness " << c.leftness << ": (" << x
        << ", " << y << ") instead of (" << c.x << ", " << c.y << ")";
  }
}

TEST(DataFiles, FormationNetToolRefusesMalformedDescriptions) {
  const std::string good = ReadAll(Source("tools/formationnets.txt"));
  auto with = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string broken[] = {
      with("x_side    4\n", ""),                  // a key missing
      with("x_side    4", "x_slide   4"),         // an unknown key
      with("width     40", "width     four"),     // not a number
      with("x_min     -40", "x_min     -40 -44"),  // two values
      with("hidden    8", "hidden    0"),          // no hidden units
      with("bx_steps  13", "bx_steps  1.5"),       // a fraction of a step
      good + "offense\n",                          // a section twice
  };
  const testsupport::TempDir dir("datafiles");
  const std::string path = dir.Path("formationnets.bad");
  for (const std::string& text : broken) {
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(RunTool("mkformationnets", {path, "/dev/null", "/dev/null"}, " 2>/dev/null"), 1)
        << text.substr(text.size() > 200 ? text.size() - 200 : 0);
  }
  EXPECT_EQ(RunTool("mkformationnets", {"/nonexistent", "/dev/null", "/dev/null"}, " 2>/dev/null"), 1);
}

// The team's option file names the formation networks, and the role tendencies they
// read put the back four from the left wing to the right and the holding midfielder
// in front of them.
TEST(DataFiles, TeamOptionsNameTheNetworksAndSetTheBacksTendencies) {
  OurParamReader reader;
  reader.AddItems(ClientParam::OptionTable());
  reader.GetOptions(Source("data/team.conf").c_str());
  for (const char* path : {ClientParam::FM_offense_weightfile, ClientParam::FM_defense_weightfile}) {
    BPN net;
    EXPECT_TRUE(net.RestoreNet(Source(path).c_str())) << path;
    EXPECT_EQ(net.InputCount(), 4) << path;
    EXPECT_EQ(net.OutputCount(), 2) << path;
  }
  // The back four from left to right: roles 2, 3, 5, 4; the forwards 10, 9, 11.
  const float* leftness = FieldParam::FP_leftness;  // index: role - 1
  EXPECT_EQ(leftness[1], 1.0f);
  EXPECT_GT(leftness[1], leftness[2]);
  EXPECT_GT(leftness[2], leftness[4]);
  EXPECT_GT(leftness[4], leftness[3]);
  EXPECT_EQ(leftness[3], 0.0f);
  EXPECT_EQ(leftness[5], 0.5f);
  EXPECT_GT(leftness[9], leftness[8]);
  EXPECT_EQ(leftness[8], 0.5f);
  EXPECT_GT(leftness[8], leftness[10]);
  EXPECT_GT(FieldParam::FP_attackness[5], FieldParam::FP_attackness[1] + 0.5f);
}
