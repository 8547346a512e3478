// The tactics in play: the field predicates of the tactic conditions and the
// interpreter's role binding and stage advance, on fixed scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "tactic/tactic.h"
#include "worldmodel/worldmodel.h"

namespace {

// Writes small match scenes straight into the global world model, then asks the field predicates,
// the parsed tactic conditions and the tactic manager what they make of them. Scene resets that
// shared state before a test and offers helpers to move the agent, the ball, the owner and the
// players; the agent must be set before the players, whose lists are sorted by distance to him.
// Condition, action and region texts go through the real parsers. Play adds a manager that must
// read its tactics before it runs, and records the action kind published per cycle. A scene stays
// as it is between cycles until a helper changes it.
struct Placed {
  int number;  // 1-11 teammates, 12-22 opponents
  float x, y;
};

// A fixed scene: the agent, the ball and the players around it, listed in the field
// analysis in order of distance to the agent as its per-cycle lists would be.
class Scene : public ::testing::Test {
 protected:
  // The world model is global, so whatever the previous test left would leak into the next one.
  // SetSelf comes before Place because Place sorts by distance to the agent. A test that depends
  // on the offside line has to store it itself.
  void SetUp() override {
    Agent::MyNumber = 9;
    wm::situation.PlayMode = PM_Play_On;
    wm::situation.BallFree = false;
    wm::situation.BallController = -1;
    wm::situation.FutureController = -1;
    wm::FieldInfo.our_goalie = 1;
    wm::FieldInfo.their_goalie = 1;
    SetSelf(0, 0);
    SetBall(0, 0);
    Place({});
  }

  static void SetSelf(float x, float y) {
    wm::Self.pos = TVector<float>(x, y);
    wm::Self.vel = TVector<float>();
  }
  // Clears the ball's velocity too, so a test that wants a moving ball sets the velocity after
  // this call. An invalid ball keeps its position and only loses its confidence.
  static void SetBall(float x, float y, bool valid = true) {
    wm::ball.pos = TVector<float>(x, y);
    wm::ball.vel = TVector<float>();
    wm::ball.conf = valid ? 1.0f : 0.0f;
  }
  // Fills one of the two controller fields and sets the other to -1: Owner(15, true) leaves
  // BallController at -1 and FutureController at 15. Owner(-1) means nobody has the ball.
  static void Owner(int n, bool free = false) {
    wm::situation.BallFree = free;
    wm::situation.BallController = free ? -1 : n;
    wm::situation.FutureController = free ? n : -1;
  }
  // Places the players and lists them by distance to the agent.
  static void Place(std::vector<Placed> players) {
    Field& f = wm::FieldInfo;
    // Each call replaces both lists. A player placed earlier but not named now keeps his old
    // position in his record, yet stands on neither list.
    f.num_teammates = f.num_opponents = 0;
    // With the agent at (0, 0), players 7 at x = 3, 8 at x = 4 and 15 at x = 1 sort to 15, 7, 8,
    // which gives the teammate list 7, 8 and the opponent list 15. The stable sort keeps players
    // at equal distance in the order the test wrote them.
    std::stable_sort(players.begin(), players.end(), [](const Placed& a, const Placed& b) {
      const TVector<float> me = wm::Self.pos;
      return (TVector<float>(a.x, a.y) - me).mod2() < (TVector<float>(b.x, b.y) - me).mod2();
    });
    for (const Placed& p : players) {
      Player& player = wm::GetPlayer(p.number);
      player.pos = TVector<float>(p.x, p.y);
      player.vel = TVector<float>();
      player.is_goalie = p.number == 12;
      // Slots 23 to 44 join the teammates here; a number outside both ranges lands on the opponent
      // list.
      if (p.number <= 11 || (p.number >= 23 && p.number <= 44)) {  // numbered or seen without number
        f.my_me[f.num_teammates++] = p.number;
      } else {
        f.their_me[f.num_opponents++] = p.number;
      }
    }
  }
};

// ---------------------------------------------------------------------------------
// Containment.
TEST(FieldRegions, RingSectorAndRectangleBorders) {
  struct Case { float x, y; bool inside; const char* what; };
  const TVector<float> c(10, 0);
  // The centre is (10, 0), so x = 15 means radius 5 and x = 20 means radius 10, both borders
  // belonging to the ring.
  const Case cases[] = {
      {15, 0, true, "inner radius at the start direction"},
      {20, 0, true, "outer radius"},
      {14.9f, 0, false, "inside the inner radius"},
      {20.1f, 0, false, "beyond the outer radius"},
      {10, 7, true, "direction 90, the last before the end"},
      {10 + 7 * std::cos(0.0174532f * 90.01f), 7 * std::sin(0.0174532f * 90.01f), false, "beyond start + width"},
      {10 + 7 * std::cos(0.0174532f * 0.5f), -7 * std::sin(0.0174532f * 0.5f), false, "just before the start"},
  };
  // The end direction is excluded, so the width is 90.001 instead of 90: the point (10, 7) lies at
  // exactly 90 degrees from the centre and needs that slack, while the one at 90.01 still falls
  // outside.
  for (const Case& k : cases) {
    EXPECT_EQ(Field::IsPointWithinRingsector(TVector<float>(k.x, k.y), c, 5, 10, 0, 90.001f), k.inside) << k.what;
  }
  // A point exactly at start + width is outside, one at the start inside.
  EXPECT_FALSE(Field::IsPointWithinRingsector(TVector<float>(0, 5), TVector<float>(), 1, 10, 0, 90));
  EXPECT_TRUE(Field::IsPointWithinRingsector(TVector<float>(5, 0), TVector<float>(), 1, 10, 0, 90));
  // A sector across direction 0: start 350, width 20 holds direction 5.
  const TVector<float> at5(5 * std::cos(0.0174532f * 5), 5 * std::sin(0.0174532f * 5));
  // The sector runs from 350 to 370, so direction 5 has to be taken as 365 to fall inside.
  // Direction 90, as 450, stays outside.
  EXPECT_TRUE(Field::IsPointWithinRingsector(at5, TVector<float>(), 1, 10, 350, 20));
  EXPECT_FALSE(Field::IsPointWithinRingsector(TVector<float>(0, 5), TVector<float>(), 1, 10, 350, 20));
}

TEST(FieldRegions, TriangleAgreesWithBarycentricTestInBothOrientations) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coord(-40, 40);
  int inside = 0;
  for (int round = 0; round < 300; ++round) {
    const TVector<float> a(coord(random), coord(random)), b(coord(random), coord(random)),
        c(coord(random), coord(random));
    // Twice the signed area, positive or negative with the turning sense of the corners. Dividing
    // by it cancels the sign, so the three weights are positive inside either way. For a (0, 0), b
    // (10, 0), c (0, 10) and p (2, 3) it is 100 and the weights are 0.5, 0.2 and 0.3. Triangles
    // below 50 are too thin for the weights to be reliable in float.
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::fabs(area) < 50) continue;
    for (int k = 0; k < 20; ++k) {
      const TVector<float> p(coord(random), coord(random));
      const float l1 = ((b.x - p.x) * (c.y - p.y) - (c.x - p.x) * (b.y - p.y)) / area;
      const float l2 = ((c.x - p.x) * (a.y - p.y) - (a.x - p.x) * (c.y - p.y)) / area;
      const float l3 = 1 - l1 - l2;
      // So close to an edge, rounding alone could make the two methods disagree.
      if (std::fabs(l1) < 0.02f || std::fabs(l2) < 0.02f || std::fabs(l3) < 0.02f) continue;  // near an edge
      const bool expected = l1 > 0 && l2 > 0 && l3 > 0;
      inside += expected;
      EXPECT_EQ(Field::IsPointWithinTriangle(p, a, b, c), expected);
      // Swapping two corners reverses the turning sense, so this call and the next test the
      // opposite orientation to the first.
      EXPECT_EQ(Field::IsPointWithinTriangle(p, a, c, b), expected);
      EXPECT_EQ(Field::IsPointWithinTriangle(p, c, b, a), expected);
    }
  }
  // Guards against a run in which nearly all points fell outside, which a predicate that always
  // says no would pass.
  EXPECT_GT(inside, 50);
  // Corners on one line enclose nothing.
  EXPECT_FALSE(Field::IsPointWithinTriangle(TVector<float>(1, 1), TVector<float>(0, 0), TVector<float>(2, 2),
                                            TVector<float>(4, 4)));
}

// ---------------------------------------------------------------------------------
// Counting, searching and the ball owner, on one scene.
TEST_F(Scene, CountsOfPlayersInRegions) {
  SetSelf(10, 0);
  // The agent, number 9 at (10, 0), is not placed but still counts for our side. The rectangle
  // from (5, -5) to (15, 5) therefore holds 9, 7, 15 and 16.
  Place({{1, -50, 0}, {7, 12, 2}, {8, 30, 0}, {12, 50, 0}, {15, 11, -1}, {16, 13, 1}});
  const Field& f = wm::FieldInfo;
  const TVector<float> p(5, -5), q(15, 5);
  // n = 0 counts the whole side, any other n just that player, and the count must lie in lo to hi
  // with both ends included. An opponent can be named by slot or by number in his team: 16 and 5
  // are the same man, as 16 - 11 = 5.
  struct Case { bool ours; int n, lo, hi; bool expected; const char* what; };
  const Case cases[] = {
      {true, 0, 2, 2, true, "the agent and teammate 7"},
      {true, 0, 1, 1, false, "the agent counts too"},
      {true, 7, 1, 1, true, "teammate 7 alone"},
      {true, 8, 0, 0, true, "teammate 8 outside"},
      {true, 1, 0, 0, true, "our goalkeeper outside"},
      {false, 0, 2, 2, true, "opponents 15 and 16"},
      {false, 1, 0, 0, true, "their goalkeeper (opponent 1) outside"},
      {false, 16, 1, 1, true, "opponent 16 alone"},
      {false, 5, 1, 1, true, "opponent 16 by its number in its team"},
  };
  for (const Case& c : cases) {
    const bool r = c.ours ? f.IsMatchOurPlayerWithinRect(p, q, c.n, c.lo, c.hi)
                          : f.IsMatchOppPlayerWithinRect(p, q, c.n, c.lo, c.hi);
    EXPECT_EQ(r, c.expected) << c.what;
  }
  // Their goalkeeper in the region: "n 1" means him.
  EXPECT_TRUE(f.IsMatchOppPlayerInRingsector(TVector<float>(50, 0), 0, 2, 0, 360, 1, 1, 1));
  EXPECT_TRUE(f.IsMatchOurPlayerInTriangle(TVector<float>(-52, -3), TVector<float>(-45, 0), TVector<float>(-52, 3),
                                           1, 1, 1));
}

TEST_F(Scene, RoleSearchFindsTheAgentFirstThenTheNearestTeammate) {
  SetSelf(0, 0);
  Place({{7, 3, 0}, {8, 4, 0}, {6, 20, 0}, {15, 1, 0}});
  const Field& f = wm::FieldInfo;
  // The agent stands in this rectangle and is found although no list holds him. The next one
  // starts at x = 2 and leaves him out, so teammate 7 at distance 3 comes before 8 at distance 4.
  EXPECT_EQ(f.GetPvarInRect(TVector<float>(-1, -1), TVector<float>(5, 1)), 9);
  EXPECT_EQ(f.GetPvarInRect(TVector<float>(2, -1), TVector<float>(5, 1)), 7);
  EXPECT_EQ(f.GetPvarTriangle(TVector<float>(3.5f, -1), TVector<float>(5, 0), TVector<float>(3.5f, 1)), 8);
  EXPECT_EQ(f.GetPvarInRingSector(TVector<float>(20, 0), 0, 1, 0, 360), 6);
  EXPECT_EQ(f.GetPvarInRect(TVector<float>(30, 30), TVector<float>(40, 40)), -1);
  // An opponent in the region is nobody's role.
  EXPECT_EQ(f.GetPvarInRect(TVector<float>(0.5f, -1), TVector<float>(1.5f, 1)), -1);
}

TEST_F(Scene, RoleSearchWalksEveryTeammateWhateverTheOpponents) {
  SetSelf(0, 0);
  // Four teammates against one opponent: the player sought is fourth on his list, so a search
  // bounded by the number of opponents would stop too early and return -1.
  Place({{2, 1, 0}, {3, 2, 0}, {4, 3, 0}, {5, 4, 0}, {12, 1, 1}});
  EXPECT_EQ(wm::FieldInfo.GetPvarInRect(TVector<float>(3.5f, -1), TVector<float>(4.5f, 1)), 5);
}

// A teammate seen without his number is on the teammate list like any other: the role
// search binds him by his slot number when he is the first in the region, and he can be
// the teammate nearest a point.
TEST_F(Scene, RoleSearchAndNearestTeammateMeetATeammateSeenWithoutNumber) {
  SetSelf(0, 0);
  Place({{23, 3, 0}, {7, 4, 0.5f}, {12, 2, 2}});
  const Field& f = wm::FieldInfo;
  EXPECT_EQ(f.GetPvarInRect(TVector<float>(2, -1), TVector<float>(5, 1)), 23);
  // Starting at x = 3.5 drops the unnumbered player at x = 3, which leaves 7 as the first in the
  // region.
  EXPECT_EQ(f.GetPvarInRect(TVector<float>(3.5f, -1), TVector<float>(5, 1)), 7);
  const TVector<float> nearest = f.MyPlayer_Close2Pos(TVector<float>(3, -1));
  EXPECT_EQ(nearest.x, 3.0f);
  EXPECT_EQ(nearest.y, 0.0f);
}

TEST_F(Scene, AdjustedBallOwner) {
  struct Case { float owner_x, vx, vy; int expected; const char* what; };
  // The ball at (0, 0) moving along +x.
  const Case cases[] = {
      {3.0f, 0, 1, 7, "3.0 m away: the owner whatever the velocities"},
      {3.1f, 0.5f * std::cos(0.0174532f * 19.9f), 0.5f * std::sin(0.0174532f * 19.9f), 7, "19.9 degrees apart"},
      {3.1f, 0.5f * std::cos(0.0174532f * 20.5f), 0.5f * std::sin(0.0174532f * 20.5f), -1, "20.5 degrees apart"},
      {10, 0, 0, 7, "a standing owner has direction 0, like the ball"},
      {10, -1, 0, -1, "running the other way"},
  };
  for (const Case& c : cases) {
    Place({{7, c.owner_x, 0}});
    // Index 6 is teammate 7. Place and SetBall clear the velocities, so both velocities are set
    // after those calls.
    wm::MyTeam[6].vel = TVector<float>(c.vx, c.vy);
    SetBall(0, 0);
    wm::ball.vel = TVector<float>(1, 0);
    Owner(7);
    EXPECT_EQ(wm::FieldInfo.AdjustedBallOwner(), c.expected) << c.what;
  }
  Owner(-1);
  EXPECT_EQ(wm::FieldInfo.AdjustedBallOwner(), -1);
  Owner(15, true);
  EXPECT_EQ(wm::FieldInfo.BallOwner(), 15);
}

// Parses one condition from a local cursor. A text the parser refuses is reported as a failure,
// but the test goes on with whatever the condition then holds.
TacticCondition ConditionOf(const char* text) {
  TacticCondition c;
  const char* cursor = text;
  EXPECT_TRUE(c.SetCondition(cursor)) << text;
  return c;
}

TEST_F(Scene, BallPositionTestsOnlyTheRectangleAsksForAValidBall) {
  // The point (5, 5) lies in all three regions that follow, so only the missing confidence can
  // turn the rectangle test false.
  SetBall(5, 5, false);
  EXPECT_FALSE(ConditionOf("(bpos (rec (pt 0 0) (pt 10 10)))").IsTrue());
  EXPECT_TRUE(ConditionOf("(bpos (tri (pt 0 0) (pt 20 0) (pt 0 20)))").IsTrue());
  EXPECT_TRUE(ConditionOf("(bpos (arc (pt 0 0) 0 10 0 90))").IsTrue());
  SetBall(5, 5, true);
  EXPECT_TRUE(ConditionOf("(bpos (rec (pt 0 0) (pt 10 10)))").IsTrue());
  EXPECT_FALSE(ConditionOf("(bpos (rec (pt 0 0) (pt 4 10)))").IsTrue());
}

TEST_F(Scene, RegionOfTheCurrentActionAndTheNearestTeammate) {
  BaseTacticAction action;
  const char* cursor = "(do (pvar 1) (pos (rec (pt 0 0) (pt 10 10))))";
  ASSERT_TRUE(action.SetAction(cursor));
  const Field& f = wm::FieldInfo;
  EXPECT_TRUE(f.IsPosIn(action, TVector<float>(5, 5)));
  EXPECT_FALSE(f.IsPosIn(action, TVector<float>(-5, 5)));
  // The region is still stored in the action; the kind alone makes the answer false.
  action.kind = TAK_None;
  EXPECT_FALSE(f.IsPosIn(action, TVector<float>(5, 5)));

  SetSelf(0, 0);
  Place({{7, 10, 0}, {8, 6, 0}});
  EXPECT_EQ(f.MyPlayer_Close2Pos(TVector<float>(9, 0)), TVector<float>(10, 0));
  // The agent himself is a candidate: at (0, 0) he is 1 m from the point, while teammate 8 is 7 m
  // away.
  EXPECT_EQ(f.MyPlayer_Close2Pos(TVector<float>(-1, 0)), TVector<float>());
}

TEST_F(Scene, AtomsOnAFixedScene) {
  SetSelf(0, 0);
  SetBall(20, 0);
  Place({{7, 20.5f, 0}, {8, 30, 0}, {15, 22, 0}});
  Owner(7);
  struct Case { const char* text; bool truth; };
  // An unknown condition such as (xyz) still parses and is false. An empty and is true, an empty
  // or false. A binding child adds no truth of its own: the or that finds teammate 7 stays false.
  // In the last case role 2 becomes 7 at x = 20.5, and opponent 15 at x = 22 is 1.5 m away, inside
  // the radius of 2.
  const Case cases[] = {
      {"(bowner our 0)", true},       {"(bowner opp 0)", false},        {"(not (bowner opp 0))", true},
      {"(not (bowner our 0))", false}, {"(false)", false},               {"(xyz)", false},
      {"(ppos our 0 2 2 (rec (pt -1 -1) (pt 21 1)))", true},
      {"(ppos opp 0 1 1 (arc (pt ball) 0 5 0 360))", true},
      {"(and)", true},                {"(or)", false},
      {"(or (false) (bowner our 0))", true},
      {"(and (bowner our 0) (false))", false},
      // Binding children decide nothing when they find nobody.
      {"(and (in (pvar 1) (rec (pt 40 40) (pt 45 45))) (in (pvar 2) (rec (pt -40 40) (pt -45 45))))", true},
      {"(or (in (pvar 1) (rec (pt 19 -1) (pt 21 1))))", false},
      // A bound role is handed on to the following children.
      {"(and (in (pvar 1) (rec (pt 29 -1) (pt 31 1))) (not (bowner (pvar 1))))", true},
      {"(and (bowner (pvar 1)) (not (bowner (pvar 1))))", false},
      {"(and (bowner (pvar 2)) (in (pvar 2) (rec (pt 19 -1) (pt 21 1))))", true},
      {"(and (bowner (pvar 2)) (ppos opp 0 1 1 (arc (pvar 2 0) 0 2 0 360)))", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConditionOf(c.text).IsTrue(), c.truth) << c.text;
  }
}

// ---------------------------------------------------------------------------------
// The representative point of a ring sector.
TEST_F(Scene, RingSectorPointKeepsAwayFromOpponentsAndOnsideOfTheLine) {
  // At 50 the line lies beyond the whole region, so it cannot affect the first two results.
  wm::FieldInfo.offside_line.Store(wm::situation.CurrentTime, 50.0f);
  SetBall(0, 0);
  TacticGeometry region;
  // Equal radii shrink the ring to a quarter circle from (10, 0) to (0, 10). The opponent placed
  // later at (0, 11) is 1 m from the upper end and drives the choice to the other one.
  const char* cursor = "arc (pt 0 0) 10 10 0 90";
  ASSERT_TRUE(region.SetGeometry(cursor));
  // Without opponents the direction 90 gains most from the goal term.
  EXPECT_NEAR(region.GetRingsectorPoint().y, 10.0f, 1e-3);
  Place({{15, 0, 11}});
  const TVector<float> away = region.GetRingsectorPoint();
  EXPECT_NEAR(away.x, 10.0f, 1e-3);
  EXPECT_NEAR(away.y, 0.0f, 1e-3);
  // A sampled point beyond the offside line is pulled back to it before it is scored.
  wm::FieldInfo.offside_line.Store(wm::situation.CurrentTime, 4.0f);
  Place({});
  TacticGeometry ahead;
  // Equal radii and zero width leave the single point (10, 0), so the result shows the pull back
  // to x = 4 alone.
  cursor = "arc (pt 0 0) 10 10 0 0";
  ASSERT_TRUE(ahead.SetGeometry(cursor));
  EXPECT_EQ(ahead.GetRingsectorPoint(), TVector<float>(4, 0));
}

// ---------------------------------------------------------------------------------
// The interpreter.
class Play : public Scene {
 protected:
  // A new one for each test, but kept across the Kinds calls within a test, so a running tactic
  // carries on where the last call left it.
  tTacticManager manager;

  void Read(const std::string& text, int expected) { ASSERT_EQ(manager.ReadTactics(text.c_str()), expected); }
  // Runs the given cycles and records the kind published in each.
  std::vector<int> Kinds(int cycles) {
    std::vector<int> kinds;
    for (int i = 0; i < cycles; ++i) {
      manager.Run();
      kinds.push_back(manager.CurrentAction().kind);
    }
    return kinds;
  }
};

// The default end conditions are all false, so such a tactic ends only through its stages or the
// play mode. The count is written as given and has to match the stages passed in. Priority is 1
// throughout, which leaves the order in the text to decide between tactics.
std::string Tactic(const std::string& name, const std::string& start, const std::string& stages, int count,
                   const std::string& ends = "(succ (false)) (fail (false)) (else (false))") {
  return "(tactic (name \"" + name + "\") (pnum 1) (condition " + start + ") (stagenum " + std::to_string(count) +
         ") (priority 1) " + stages + " " + ends + ")";
}

// Its parentheses shield the commas of a braced list, which would otherwise split the arguments of
// the EXPECT_EQ macro.
const std::vector<int> K(std::initializer_list<int> kinds) { return kinds; }

TEST_F(Play, OutsidePlayOnTheNoneActionIsPublished) {
  Read(Tactic("hold", "(bowner our 0)", "(50 (bowner (pvar 1)) (do (pvar 1) (hold)))", 1), 1);
  Owner(9);
  EXPECT_EQ(Kinds(2), K({TAK_Hold, TAK_Hold}));
  wm::situation.PlayMode = PM_My_Kick_In;
  EXPECT_EQ(Kinds(1), K({TAK_None}));
  // Neither the time-out of 50 nor an end condition was reached; leaving play on is enough to drop
  // the running tactic.
  EXPECT_EQ(manager.running_tactic, -1);
}

TEST_F(Play, StageTimeOuts) {
  struct Case { int timeout; std::vector<int> kinds; };
  const Case cases[] = {
      {1, {TAK_Hold, TAK_None}},
      {0, {TAK_None, TAK_None}},
      {-1, {TAK_None, TAK_None}},
      {3, {TAK_Hold, TAK_Hold, TAK_Hold, TAK_None}},
  };
  // A time-out of n allows n cycles of action: 3 gives three holds and then none, while 0 and -1
  // give no action even in the first cycle. Each case has its own manager, so no running tactic
  // carries over.
  for (const Case& c : cases) {
    tTacticManager fresh;
    const std::string text = Tactic("t", "(bpos (rec (pt -1 -1) (pt 1 1)))",
                                    "(" + std::to_string(c.timeout) + " (bowner (pvar 1)) (do (pvar 1) (hold)))", 1);
    ASSERT_EQ(fresh.ReadTactics(text.c_str()), 1);
    SetBall(0, 0);
    Owner(9);
    std::vector<int> kinds;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      fresh.Run();
      kinds.push_back(fresh.CurrentAction().kind);
      SetBall(2, 0);  // the tactic cannot start again
    }
    EXPECT_EQ(kinds, c.kinds) << "time-out " << c.timeout;
  }
}

TEST_F(Play, StagesAdvanceOneAtATimeAndBindRoles) {
  SetSelf(0, 0);
  SetBall(0, 0);
  Place({{7, 20, 10}});
  Owner(9);
  Read(Tactic("two", "(bowner our 0)",
              "(20 (and (bowner (pvar 1)) (in (pvar 2) (rec (pt 15 5) (pt 25 15)))) (do (pvar 1) (pass (pvar 2))) "
              "(do (pvar 2) (pos (pvar 2 0)))) "
              "(20 (bowner (pvar 2)) (do (pvar 1) (pos (pt 30 0))))",
              2),
       1);
  EXPECT_EQ(Kinds(1), K({TAK_Pass}));
  EXPECT_EQ(manager.CurrentAction().GetPassReceiver(), 7);
  // Teammate 7 now has the ball: stage 1, where the agent (role 1) runs on.
  Place({{7, 20, 10}});
  wm::ball.pos = TVector<float>(20, 10);
  // Stage 0 bound role 2 to teammate 7, and stage 1 waits for role 2 to own the ball, so this
  // change of owner is what moves the tactic on.
  Owner(7);
  EXPECT_EQ(Kinds(1), K({TAK_PosPoint}));
  EXPECT_EQ(manager.tactics[0].current_stage, 1);
  EXPECT_EQ(manager.CurrentAction().GetTargetPos(), TVector<float>(30, 0));
  // Seen from teammate 7: he is role 2 and waits where he stands for the pass.
  tTacticManager mate;
  Agent::MyNumber = 7;
  Place({{9, 0, 0}});
  wm::Self.pos = TVector<float>(20, 10);
  ASSERT_EQ(mate.ReadTactics(Tactic("two", "(bowner our 0)",
                                    "(20 (and (bowner (pvar 1)) (in (pvar 2) (rec (pt 15 5) (pt 25 15)))) "
                                    "(do (pvar 1) (pass (pvar 2))) (do (pvar 2) (pos (pvar 2 0)))) "
                                    "(20 (bowner (pvar 2)) (do (pvar 1) (pos (pt 30 0))))",
                                    2)
                                .c_str()),
            1);
  Owner(9);
  wm::ball.pos = TVector<float>(0, 0);
  mate.Run();
  EXPECT_EQ(mate.CurrentAction().kind, TAK_PosPoint);
  EXPECT_EQ(mate.CurrentAction().GetTargetPos(), TVector<float>(20, 10));
  // Once he owns the ball, stage 1 has no action for him and the tactic ends; it starts
  // again in the same cycle with him as the owner, role 1, and so as role 1 of stage 1.
  Owner(7);
  // On the restart the role 2 rectangle holds the agent himself at (20, 10), so 7 fills both roles
  // and the condition of stage 1 is true at once. The target (30, 0) exists only in that stage.
  mate.Run();
  EXPECT_EQ(mate.tactics[0].pvar[0], 7);
  EXPECT_EQ(mate.CurrentAction().GetTargetPos(), TVector<float>(30, 0));
}

TEST_F(Play, ANextStageTrueAtOnceWithoutMyActionEndsAndTheNextTacticIsTried) {
  Owner(9);
  // The second stage needs only an owner on our side, which is already true, and its one action
  // belongs to role 3, which nobody holds.
  Read(Tactic("first", "(bowner our 0)",
              "(20 (bowner (pvar 1)) (do (pvar 1) (hold))) (20 (bowner our 0) (do (pvar 3) (hold)))", 2) +
           Tactic("second", "(bowner our 0)", "(20 (bowner (pvar 1)) (do (pvar 1) (pass)))", 1),
       2);
  EXPECT_EQ(Kinds(1), K({TAK_Pass}));
  EXPECT_EQ(manager.running_tactic, 1);
}

TEST_F(Play, ATacticWhoseFirstStageHasNoActionForMeDoesNotStart) {
  Owner(9);
  Read(Tactic("not me", "(bowner our 0)", "(20 (bowner (pvar 1)) (do (pvar 2) (hold)))", 1) +
           Tactic("me", "(bowner our 0)", "(20 (bowner (pvar 1)) (do (pvar 1) (pass)))", 1),
       2);
  EXPECT_EQ(Kinds(1), K({TAK_Pass}));
  EXPECT_EQ(manager.running_tactic, 1);
  EXPECT_FALSE(manager.tactics[0].running);
}

TEST_F(Play, TheEarlierOfTwoStartableTacticsWins) {
  Owner(9);
  Read(Tactic("a", "(bowner our 0)", "(20 (bowner (pvar 1)) (do (pvar 1) (hold)))", 1) +
           Tactic("b", "(bowner our 0)", "(20 (bowner (pvar 1)) (do (pvar 1) (pass)))", 1),
       2);
  // Three cycles show that the second tactic, startable all along, does not take over from the
  // running one.
  EXPECT_EQ(Kinds(3), K({TAK_Hold, TAK_Hold, TAK_Hold}));
  EXPECT_EQ(manager.running_tactic, 0);
}

TEST_F(Play, AnOwnerAmongTheOpponentsLeavesRoleOneWithoutAction) {
  SetSelf(0, 0);
  Place({{15, 1, 0}});
  Owner(15);
  // Role 1 becomes opponent 15. The role 2 rectangle holds both him and the agent, but a region
  // search does not bind opponents, so the agent gets role 2 and its mark action.
  Read(Tactic("x", "(bowner opp 0)",
              "(20 (and (bowner (pvar 1)) (in (pvar 2) (rec (pt -1 -1) (pt 1 1)))) (do (pvar 1) (hold)) "
              "(do (pvar 2) (mark 15)))",
              1),
       1);
  EXPECT_EQ(Kinds(1), K({TAK_Mark}));
  EXPECT_EQ(manager.tactics[0].stages[0].pvar[0], 15);
  EXPECT_EQ(manager.tactics[0].stages[0].pvar[1], 9);
}

TEST_F(Play, DontActionsAreConvertedWhenFirstUsedAndStaySo) {
  Owner(9);
  Read(Tactic("d", "(bowner our 0)", "(1 (bowner (pvar 1)) (dont (pvar 1) (pass)) (do (pvar 2) (pass)))", 1), 1);
  EXPECT_EQ(Kinds(1), K({TAK_DontPass}));
  // A reference, not a copy, so the checks after later cycles see what the manager holds by then.
  const std::vector<BaseTacticAction>& stored = manager.tactics[0].stages[0].actions.actions;
  EXPECT_EQ(stored[0].kind, TAK_DontPass);
  // After its time-out of one cycle it starts again: converted once, it stays so.
  EXPECT_EQ(Kinds(2), K({TAK_DontPass, TAK_DontPass}));
  EXPECT_EQ(stored[1].kind, TAK_Pass);
}

TEST_F(Play, EndConditionsEndTheTactic) {
  Owner(9);
  Read(Tactic("e", "(bowner our 0)", "(50 (bowner (pvar 1)) (do (pvar 1) (hold)))", 1,
              "(succ (bpos (rec (pt 30 -5) (pt 40 5)))) (fail (bowner opp 0)) (else (false))"),
       1);
  EXPECT_EQ(Kinds(1), K({TAK_Hold}));
  SetBall(35, 0);
  EXPECT_EQ(Kinds(1), K({TAK_None}));
  // The start condition stayed true while the ball was in the success region, yet that cycle
  // published nothing. With the ball back out of it the tactic can start again.
  SetBall(0, 0);
  EXPECT_EQ(Kinds(1), K({TAK_Hold}));
  Owner(14);
  EXPECT_EQ(Kinds(1), K({TAK_None}));
}

TEST_F(Play, ATacticWithoutStagesNeverStarts) {
  Owner(9);
  Read(Tactic("empty", "(bowner our 0)", "", 0) +
           Tactic("b", "(bowner our 0)", "(20 (bowner (pvar 1)) (do (pvar 1) (pass)))", 1),
       2);
  EXPECT_EQ(Kinds(1), K({TAK_Pass}));
  EXPECT_EQ(manager.running_tactic, 1);
}

TEST_F(Play, BindingsLeftInAStartConditionAreTestedAgainNextTime) {
  // The and start condition binds role 1 to the agent while its other child is false;
  // next time role 1 is bound, so the region tests that same player instead of searching.
  SetSelf(0, 0);
  Place({{7, 10, 0}});
  Owner(9);
  Read(Tactic("s", "(and (in (pvar 1) (rec (pt -1 -1) (pt 11 1))) (bpos (rec (pt 30 -5) (pt 40 5))))",
              "(20 (bowner our 0) (do (pvar 1) (hold)))", 1),
       1);
  EXPECT_EQ(Kinds(1), K({TAK_None}));
  // The binding survives although the condition as a whole was false.
  EXPECT_EQ(manager.tactics[0].start.pvar[0], 9);
  // The agent leaves the region and teammate 7 is still in it: the start stays false.
  SetSelf(-20, 0);
  // The ball now satisfies the other child, so only the role test can keep the start false. A
  // fresh search would find teammate 7 at (10, 0) and make it true.
  SetBall(35, 0);
  EXPECT_FALSE(manager.tactics[0].start.IsTrue());
}

}  // namespace
