// The team's data files: each generated file in data/ is remade by its tool from the
// tool's input and must equal the checked-in file byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs tools/<tool> with the arguments and returns its exit status.
int RunTool(const std::string& tool, const std::string& args) {
  std::string command = std::string(BINARY_DIR) + "/tools/" + tool + " " + args;
  return std::system(command.c_str());
}

std::string Source(const std::string& relative) { return std::string(SOURCE_DIR) + "/" + relative; }
std::string Temp(const std::string& name) { return std::string(BINARY_DIR) + "/" + name + ".remade"; }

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
  const std::string out = Temp("roletypes.conf");
  ASSERT_EQ(RunTool("mkroletypes", Source("tools/roletypes.txt") + " " + out), 0);
  const std::string remade = ReadAll(out);
  ASSERT_FALSE(remade.empty());
  EXPECT_TRUE(remade == ReadAll(Source("data/roletypes.conf")))
      << "data/roletypes.conf differs from the output of tools/mkroletypes";
  ExpectPlainNumbers(remade);
  std::remove(out.c_str());
}

TEST(DataFiles, CheckerPrintsEveryRoleOfTheTeamFormation) {
  const std::string command = std::string(BINARY_DIR) + "/tools/checkformation " +
                              Source("data/formation.conf") + " " +
                              Source("data/roletypes.conf");
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  EXPECT_NE(output.find("formation \"Classic 4-3-3\": 20 role types loaded"), std::string::npos);
  for (const char* row : {"1   1    GK    goalkeeper", "3   3    DC    back central",
                          "7   7    IML   midfielder left", "11  11   FR    forward right"}) {
    EXPECT_NE(output.find(row), std::string::npos) << row << "\n" << output;
  }
  EXPECT_EQ(output.find("none"), std::string::npos) << output;
  // A formation file that cannot be read: the checker says so and fails.
  pipe = popen((std::string(BINARY_DIR) + "/tools/checkformation /nonexistent " +
                Source("data/roletypes.conf") + " >/dev/null")
                   .c_str(),
               "r");
  ASSERT_NE(pipe, nullptr);
  EXPECT_NE(pclose(pipe), 0);
}
