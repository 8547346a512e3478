// The field sensitivity networks in data/ are remade by their tool from its
// description, byte for byte, and fit the sensitivity they stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/bpn.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Source(const std::string& relative) { return std::string(SOURCE_DIR) + "/" + relative; }

TEST(FieldNets, RemadeByTheirToolByteForByte) {
  const testsupport::TempDir dir("fieldnets");
  ASSERT_EQ(testsupport::RunTool("mkfieldnets", {Source("tools/fieldnets.txt"), dir.dir()}, " >/dev/null"), 0)
      << "a network misses its tolerance";
  for (const char* name : {"OffSenweight", "DF_Senweight"}) {
    const std::string remade = ReadAll(dir.Path(name));
    ASSERT_FALSE(remade.empty()) << name;
    EXPECT_TRUE(remade == ReadAll(Source(std::string("data/") + name)))
        << "data/" << name << " differs from the output of tools/mkfieldnets";
    std::istringstream words(remade);
    std::string word;
    while (words >> word) {  // plain decimals: the player's scanners read exponents as 0
      if (word == "tansig" || word == "logsig" || word == "purelin") continue;
      EXPECT_EQ(word.find_first_not_of("-.0123456789"), std::string::npos) << word;
    }
  }
}

// What the player reads at a few spots: the sensitivities are high where they should be.
TEST(FieldNets, ShapesOfTheSensitivities) {
  BPN off, def;
  ASSERT_TRUE(off.RestoreNet(Source("data/OffSenweight").c_str()));
  ASSERT_TRUE(def.RestoreNet(Source("data/DF_Senweight").c_str()));
  ASSERT_EQ(off.LayerCount(), 3);
  ASSERT_EQ(def.OutputCount(), 1);
  auto offensive = [&](double x, double y) {
    const double in[2] = {x / 52.5, std::fabs(y) / 35.0};
    double o = 0;
    off.SimulateNet(in, 2, &o, 1);
    return o * 0.5 * 1.111 + 0.5;
  };
  auto defensive = [&](double x, double y) {
    const double in[2] = {x / 52.5, std::fabs(y) / 34.0};
    double o = 0;
    def.SimulateNet(in, 2, &o, 1);
    return (o - 0.1) * 1.25;
  };
  EXPECT_GT(offensive(47, 0), 0.9);
  EXPECT_LT(offensive(-30, 0), 0.1);
  EXPECT_NEAR(defensive(-47, 0), 0.98, 0.05);
  EXPECT_NEAR(defensive(-41.5, 0), 0.91, 0.05);
  EXPECT_NEAR(defensive(-36, 0), 0.80, 0.05);
  EXPECT_NEAR(defensive(0, 0), 0.11, 0.05);
  // Both fall away from their goal along the pitch and across it.
  for (double x = -40; x <= 40; x += 10) {
    EXPECT_GT(defensive(x - 10, 5), defensive(x, 5)) << x;
    EXPECT_GT(offensive(x + 5, 5), offensive(x - 5, 5)) << x;
  }
  for (double y = 0; y < 30; y += 5) {
    EXPECT_GT(defensive(-40, y), defensive(-40, y + 5)) << y;
    EXPECT_GT(offensive(40, y), offensive(40, y + 5)) << y;
  }
}

}  // namespace
