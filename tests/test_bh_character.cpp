// The ball holder's surroundings on fixed scenes: the weight and width tables, the open
// degree and obstruction measures, and the relative sensitivities.
#include "decision/bh_character.h"

#include <gtest/gtest.h>

#include "decision/agent.h"
#include "support/fixed_scene.h"
#include "worldmodel/worldmodel.h"

namespace {

// The agent (number 5) at me with the ball at his feet; opponents join through Opp.
void Scene(TVector<float> me, float goal_dir = 0.0f) {
  Agent::MyNumber = 5;
  ClearPlayers();
  wm::Self.pos = me;
  wm::Self.conf = 1.0f;
  wm::ball.pos = me;
  wm::ball.conf = 1.0f;
  wm::ball.known = true;
  wm::ball.dir_to_theirgoal = goal_dir;
  wm::FieldInfo = Field();
  wm::FieldInfo.their_goalie = 1;  // keeps the list of opponents to those the scene puts
}

void Opp(int n, float x, float y) { PutPlayer(wm::TheirTeam[n - 1], x, y); }

BHCharacter& C() { return Agent::bhcharacter; }

TEST(BHCharacterTables, WeightsAndWidths) {
  struct Row { float r, open, width; };
  const Row rows[] = {{0.5f, 1.0f, 150.0f}, {1.0f, 1.0f, 150.0f}, {5.0f, 0.6f, 90.0f}, {6.0f, 0.5f, 90.0f},
                      {10.0f, 0.5f - 4.0f * 0.2f / 3.0f, 90.0f}, {13.5f, 0.0f, 90.0f}, {20.0f, 0.0f, 90.0f},
                      {3.0f, 0.8f, 120.0f}};
  for (const Row& row : rows) {
    EXPECT_NEAR(Openextend::Getweight(row.r), row.open, 1e-5f) << row.r;
    EXPECT_FLOAT_EQ(GetAngleRange(row.r), row.width) << row.r;
  }
  // Reach 15 m ahead, 10 cos 45 + 5 sideways, 5 m behind; weight 1 at the spot, 0.1 at
  // the edge of the reach.
  struct ObsRow { float r, phi, weight; };
  const ObsRow obs[] = {{0.0f, 0.0f, 1.0f}, {15.0f, 0.0f, 0.1f}, {15.1f, 0.0f, 0.0f}, {5.0f, 180.0f, 0.1f},
                        {5.1f, 180.0f, 0.0f}, {5.1f, -180.0f, 0.0f}, {7.5f, 0.0f, 0.1f + 0.9f * 0.5f},
                        {12.2f, -90.0f, 0.0f}, {3.0f, 0.0f, 0.1f + 0.9f * 0.9f}};
  for (const ObsRow& row : obs) EXPECT_NEAR(Offense_obstruct::Getweight(row.r, row.phi), row.weight, 2e-3f) << row.r;
  struct GenRow { float x, scale; };
  const GenRow gen[] = {{0.0f, 0.5f}, {30.6f, 0.4f}, {-30.6f, 0.4f}, {90.0f, 0.15f}, {180.0f, 0.05f}, {-180.0f, 0.05f},
                        {360.0f, 0.5f}};
  for (const GenRow& row : gen) EXPECT_NEAR(Offense_obstruct::Getgenscale(row.x), row.scale, 1e-4f) << row.x;
}

TEST(BHCharacterMeasures, NobodyKnownGivesZero) {
  Scene(TVector<float>(0, 0));
  wm::FieldInfo.SetArounds();
  EXPECT_FLOAT_EQ(C().Cal_OpenD_Aroundme(), 0.0f);
  EXPECT_FLOAT_EQ(C().Cal_DefD_Aroundme(), 0.0f);
  EXPECT_FLOAT_EQ(C().Cal_OpenD_Around(TVector<float>(20, 5)), 0.0f);
  EXPECT_FLOAT_EQ(C().Cal_DefD_Around(TVector<float>(20, 5)), 0.0f);
}

TEST(BHCharacterMeasures, OneCloseOpponentCoversHisArc) {
  Scene(TVector<float>(0, 0));
  Opp(4, 0.0f, 0.9f);
  wm::FieldInfo.SetArounds();
  EXPECT_NEAR(C().Cal_OpenD_Aroundme(), 150.0f / 360.0f, 1e-4f);
  // The same from a point: his distance and direction from there.
  EXPECT_NEAR(C().Cal_OpenD_Around(TVector<float>(0.0f, 4.9f)), 105.0f / 360.0f * 0.7f, 1e-4f);
}

TEST(BHCharacterMeasures, OverlappingArcsTakeTheLargerWeight) {
  Scene(TVector<float>(0, 0));
  Opp(4, 0.9f, 0.0f);   // 150 degrees of weight 1
  Opp(6, 10.0f, 0.0f);  // 90 degrees inside it, lighter
  wm::FieldInfo.SetArounds();
  EXPECT_NEAR(C().Cal_OpenD_Aroundme(), 150.0f / 360.0f, 1e-4f);
  Opp(7, -10.0f, 0.0f);  // apart from both: adds its own arc
  wm::FieldInfo.SetArounds();
  EXPECT_NEAR(C().Cal_OpenD_Aroundme(), 150.0f / 360.0f + 0.25f * Openextend::Getweight(10.0f), 1e-4f);
}

TEST(BHCharacterMeasures, ObstructionAheadButNotFarBehind) {
  Scene(TVector<float>(0, 0));
  Opp(4, -10.0f, 0.0f);
  wm::FieldInfo.SetArounds();
  EXPECT_FLOAT_EQ(C().Cal_DefD_Aroundme(), 0.0f);
  Scene(TVector<float>(0, 0));
  Opp(4, 10.0f, 0.0f);
  wm::FieldInfo.SetArounds();
  const float ahead = C().Cal_DefD_Aroundme();
  EXPECT_GT(ahead, 0.0f);
  // Every measure stands alone: the ring is reset.
  EXPECT_FLOAT_EQ(C().Cal_DefD_Aroundme(), ahead);
  EXPECT_FLOAT_EQ(C().Cal_DefD_Around(TVector<float>(0, 0)), ahead);
}

TEST(BHCharacterMeasures, ObstructionCountsMostTowardTheGoal) {
  // The same opponent, 3 m from the holder, once toward the goal and once sideways of
  // it: with the goal up the pitch's y axis the one toward it obstructs more.
  Scene(TVector<float>(0, 0), 90.0f);
  Opp(4, 0.0f, 3.0f);
  wm::FieldInfo.SetArounds();
  const float toward = C().Cal_DefD_Aroundme();
  Scene(TVector<float>(0, 0), 90.0f);
  Opp(4, 3.0f, 0.0f);
  wm::FieldInfo.SetArounds();
  const float sideways = C().Cal_DefD_Aroundme();
  EXPECT_GT(toward, sideways);
  // Toward the goal the arc's middle has no deviation: 120 degrees at scale 0.5.
  const float w = Offense_obstruct::Getweight(3.0f, 90.0f);
  EXPECT_NEAR(toward, 120.0f / 360.0f * w * Offense_obstruct::Getgenscale(0.0f), 1e-4f);
}

TEST(BHCharacterRelative, FlatSensitivityKeepsTheLeastGradient) {
  Scene(TVector<float>(10, 0));
  wm::FieldInfo.SetArounds();  // no networks: every point has the same sensitivities
  const float off = wm::FieldInfo.GetOffensiveSensitivity(TVector<float>(10, 0));
  const float def = wm::FieldInfo.GetDefensiveSensitivity(TVector<float>(10, 0));
  C().SetCenter(TVector<float>(10, 0), off, def);
  EXPECT_FLOAT_EQ(C().OffGrad, 0.001f);
  EXPECT_FLOAT_EQ(C().DefGrad, 0.001f);
  EXPECT_FLOAT_EQ(C().Get_Relative_Offensive_Sensitivity(TVector<float>(30, 0)), 0.5f);
  // A value a little above the centre's is already far above 1: very steep.
  EXPECT_NEAR(C().Relative_Offensive_Sensitivity(off + 0.01f), 5.5f, 1e-3f);
  EXPECT_NEAR(C().Relative_Defensive_Sensitivity(def + 0.01f), -4.5f, 1e-3f);
}

TEST(BHCharacterRelative, TeamNetworksScaleByTheBestNeighbour) {
  Field& f = wm::FieldInfo;
  Scene(TVector<float>(0, 0));
  ASSERT_TRUE(f.Off_Sensitivity.RestoreNet(SOURCE_DIR "/data/OffSenweight"));
  ASSERT_TRUE(f.DF_Sensitivity.RestoreNet(SOURCE_DIR "/data/DF_Senweight"));
  const TVector<float> c(0, 0);
  C().SetCenter(c, f.GetOffensiveSensitivity(c), f.GetDefensiveSensitivity(c));
  EXPECT_GT(C().OffGrad, 0.001f);
  // Straight toward the goal (one of the six samples) is the best offensive neighbour
  // on the axis: it maps to 1; the centre maps to 0.5.
  EXPECT_NEAR(C().Get_Relative_Offensive_Sensitivity(0.0f), 1.0f, 1e-4f);
  EXPECT_NEAR(C().Get_Relative_Offensive_Sensitivity(c), 0.5f, 1e-5f);
  EXPECT_NEAR(C().Get_Relative_Defensive_Sensitivity(c), 0.5f, 1e-5f);
  EXPECT_LT(C().Get_Relative_Offensive_Sensitivity(180.0f), 0.5f);
  f = Field();
}

TEST(BHCharacterDanger, CountsAroundTheBall) {
  Scene(TVector<float>(0, 0));
  Opp(2, 2.0f, 0.0f);
  Opp(3, 0.0f, 5.0f);
  Opp(4, 0.0f, -6.0f);
  Opp(6, 9.0f, 0.0f);
  wm::FieldInfo.SetArounds();
  EXPECT_NEAR(C().GetDanger(), 1.0f, 1e-5f);  // 0.6 + 0.6 + 0.1, at most 1
  Scene(TVector<float>(0, 0));
  Opp(3, 0.0f, 5.0f);
  Opp(6, 9.0f, 0.0f);
  wm::FieldInfo.SetArounds();
  EXPECT_NEAR(C().GetDanger(), 0.3f + 0.1f, 1e-5f);
}

}  // namespace
