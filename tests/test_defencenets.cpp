// The defence's priority networks in data/ are remade by their tool from its
// description, byte for byte, and score tasks the way the assignment expects.
#include <gtest/gtest.h>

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

const char* const kNets[] = {"Mark_weight", "Block_weight", "fmpriority", "presspriorityweights"};

TEST(DefenceNets, RemadeByTheirToolByteForByte) {
  const testsupport::TempDir dir("defencenets");
  ASSERT_EQ(testsupport::RunTool("mkdefencenets", {Source("tools/defencenets.txt"), dir.dir()}, " >/dev/null"), 0)
      << "a network misses its tolerance";
  for (const char* name : kNets) {
    const std::string remade = ReadAll(dir.Path(name));
    ASSERT_FALSE(remade.empty()) << name;
    EXPECT_TRUE(remade == ReadAll(Source(std::string("data/") + name)))
        << "data/" << name << " differs from the output of tools/mkdefencenets";
  }
}

double Priority(BPN& net, double threat, double deviation_m, double distance_m) {
  const double in[3] = {threat, deviation_m / 45.0, distance_m / 45.0};
  double o = 0.0;
  net.SimulateNet(in, 3, &o, 1);
  return (o - 0.1) * 1.25;
}

TEST(DefenceNets, PrioritiesRiseWithDangerAndFallWithDistance) {
  BPN mark, block, formation, press;
  ASSERT_TRUE(mark.RestoreNet(Source("data/Mark_weight").c_str()));
  ASSERT_TRUE(block.RestoreNet(Source("data/Block_weight").c_str()));
  ASSERT_TRUE(formation.RestoreNet(Source("data/fmpriority").c_str()));
  ASSERT_TRUE(press.RestoreNet(Source("data/presspriorityweights").c_str()));
  for (BPN* net : {&mark, &block, &press}) {
    ASSERT_EQ(net->InputCount(), 3);
    ASSERT_EQ(net->OutputCount(), 1);
    for (double t = 0.0; t < 1.0; t += 0.1) {
      EXPECT_LT(Priority(*net, t, 5, 5), Priority(*net, t + 0.1, 5, 5)) << t;
      EXPECT_GT(Priority(*net, t, 5, 5), Priority(*net, t, 5, 10)) << t;
      EXPECT_GT(Priority(*net, t, 5, 5), Priority(*net, t, 10, 5)) << t;
    }
    EXPECT_GT(Priority(*net, 1.0, 0, 0), 0.85);
    EXPECT_LT(Priority(*net, 0.1, 10, 20), 0.4);  // stays out of the pool
  }
  // Blocking the ball's man beats marking the same opponent.
  EXPECT_GT(Priority(block, 0.8, 5, 5), Priority(mark, 0.8, 5, 5));
  // Formation keeping: 0.5 in midfield up to 0.7 before the own goal, always in the pool.
  auto fm = [&](double s) {
    double o = 0.0;
    formation.SimulateNet(&s, 1, &o, 1);
    return o;
  };
  EXPECT_NEAR(fm(0.0), 0.50, 0.02);
  EXPECT_NEAR(fm(1.0), 0.70, 0.02);
  for (double s = -0.125; s < 1.1; s += 0.125) {
    EXPECT_GE(fm(s), 0.4) << s;
    EXPECT_LT(fm(s), fm(s + 0.125)) << s;
  }
  // A dangerous mark close by beats keeping formation.
  EXPECT_GT(Priority(mark, 0.9, 2, 3), fm(1.0));
}

}  // namespace
