// Positioning and defence: the own offside line memory, the path point of a block, the
// assignment's pool and search (against brute force), the stage timer of the position
// schemes, and a few fixed scenes of the positioning run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "decision/df_positioning.h"
#include "decision/positioning.h"
#include "decision/ps_scheme_lib.h"
#include "decision/scenario.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "support/linear_net.h"
#include "support/role_types.h"
#include "servermodel/model.h"
#include "support/self_state.h"
#include "support/udp_sink.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

void Place(Player& p, float x, float y) {
  p.pos = TVector<float>(x, y);
  p.conf = 1.0f;
  p.known = true;
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetSelf();
    wm::PitchInfo.Initialize(false);
    wm::situation = Situation();
    Agent::MyNumber = 2;
    wm::Self.unum = 2;
    for (Player& p : wm::MyTeam) p.known = false, p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) p.known = false, p.conf = 0.0f;
    wm::FieldInfo.our_goalie = 1;
    wm::situation.CurrentTime = 100;
  }
};

// ---- the own offside line ----------------------------------------------------------------

TEST_F(WorldTest, OffsideLineByGameStateRearmostPlayerAndBall) {
  struct Case {
    float rear_x;  // the rearmost own field player (none when 99)
    float ball_x;
    GameState state;
    float line;
  } cases[] = {
      {-20, -30, GS_Play_On, -30}, {-20, -30, GS_Our_Set_Play, -20}, {10, 5, GS_Play_On, 0},
      {10, -5, GS_Play_On, -5},    {10, -5, GS_Our_Set_Play, 0},      {99, 20, GS_Play_On, 0},
  };
  int t = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rear_x + c.ball_x);
    for (Player& p : wm::MyTeam) p.known = false;
    Place(wm::MyTeam[0], -50, 0);  // the goalkeeper does not pull the line back
    if (c.rear_x != 99) Place(wm::MyTeam[4], c.rear_x, 3);
    Place(wm::MyTeam[6], 15, 3);
    wm::ball.pos = TVector<float>(c.ball_x, 0);
    wm::situation.BallFree = false;
    wm::situation.gamestate = c.state;
    wm::situation.CurrentTime = ++t;
    Scenario line;
    EXPECT_FLOAT_EQ(line.getMyOffsideLine(), c.line);
    // Worked out once a cycle: a changed scene in the same cycle gives the first result.
    wm::ball.pos.x = -45;
    EXPECT_FLOAT_EQ(line.getMyOffsideLine(), c.line);
  }
}

TEST_F(WorldTest, OffsideLineFollowsAFreeBallToItsNextControlPoint) {
  Place(wm::MyTeam[4], -10, 0);
  wm::ball.pos = TVector<float>(-5, 0);
  wm::ball.conf = 1.0f;
  wm::ball.known = true;
  wm::ball.vel_conf = 1.0f;
  wm::situation.BallFree = true;
  wm::situation.FutureController = 14;
  wm::situation.NextControlPoint = TVector<float>(-25, 4);
  wm::situation.gamestate = GS_Play_On;
  Scenario line;
  EXPECT_FLOAT_EQ(line.getMyOffsideLine(), -25.0f);
  wm::situation.CurrentTime = -7;  // negative cycles keep a valid cell
  EXPECT_FLOAT_EQ(line.getMyOffsideLine(), -25.0f);
  // Its velocity barely known, or nobody known to reach it: the ball itself, and the
  // rearmost player sets the line.
  wm::ball.vel_conf = 0.5f;
  wm::situation.CurrentTime = 101;
  EXPECT_FLOAT_EQ(line.getMyOffsideLine(), -10.0f);
  wm::ball.vel_conf = 1.0f;
  wm::situation.FutureController = 0;
  wm::situation.CurrentTime = 102;
  EXPECT_FLOAT_EQ(line.getMyOffsideLine(), -10.0f);
}

// ---- the path point of a block ------------------------------------------------------------

TEST(SubPoint, RootsOfTheMeetingDistance) {
  const TVector<float> J(0, 0), T(-20, 0);
  TVector<float> point;
  // Equal speeds: the linear case; he meets him where both have run the same distance.
  ASSERT_TRUE(DF_Arrangement::getsubpoint(T, J, TVector<float>(-10, 5), 1.0f, 0.0f, point));
  EXPECT_NEAR(point.x, -6.25f, 1e-3);
  EXPECT_NEAR(point.y, 0.0f, 1e-4);
  // Equal speeds from straight beside the start: never in time.
  EXPECT_FALSE(DF_Arrangement::getsubpoint(T, J, TVector<float>(0, 10), 1.0f, 0.0f, point));
  EXPECT_NEAR(point.x, -10.0f, 1e-4);
  // The defender on the path ahead of him, twice as fast: he meets him on the way.
  ASSERT_TRUE(DF_Arrangement::getsubpoint(T, J, TVector<float>(-12, 0), 2.0f, 1.0f, point));
  EXPECT_LT(point.x, 0.0f);
  EXPECT_GT(point.x, -12.0f);
  EXPECT_NEAR(point.y, 0.0f, 1e-4);
  // Too slow and behind him: no point, the midpoint of the path.
  EXPECT_FALSE(DF_Arrangement::getsubpoint(T, J, TVector<float>(15, 0), 0.5f, 1.0f, point));
  EXPECT_NEAR(point.x, -10.0f, 1e-4);
  // A path of no length gives its start, never a division by zero.
  DF_Arrangement::getsubpoint(J, J, TVector<float>(-1, 0), 2.0f, 1.0f, point);
  EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
}

// ---- pool and search ----------------------------------------------------------------------

class Pool : public DF_positioning {
 public:
  void Clear() { ResetBuffer(); }
  void Add(int defender, int defendee, float priority, int type = DF_Mark) {
    DF_Arrangement a;
    a.defender = defender;
    a.defendee = defendee;
    a.dftype = type;
    a.priority = priority;
    a.valid = true;
    AddDF_Arrangement(a);
  }
  const DF_Arrangement& At(int i) const { return pool[order[i]]; }
};

TEST(Assignment, PoolEntry) {
  Pool pool;
  pool.Clear();
  pool.Add(2, 12, 0.2f, DF_Block);  // a block enters whatever its priority
  pool.Add(2, 13, 0.39f);           // a mark below 0.4 does not
  pool.Add(2, 14, 0.40f);
  EXPECT_EQ(pool.Count(), 2);
  for (int i = 0; i < 200; ++i) pool.Add(3, 15, 0.5f);  // a full pool refuses the rest
  EXPECT_EQ(pool.Count(), DF_positioning::kPool);
}

TEST(Assignment, TheFirstBlockCountsTenPercentMore) {
  Pool pool;
  pool.Clear();
  pool.Add(2, 12, 0.8f, DF_Block);
  pool.Add(2, -11, 0.5f, DF_Formation);
  ASSERT_TRUE(pool.Do_arranging());
  EXPECT_NEAR(pool.BestSum(), 0.88f, 1e-5);
}

TEST(Assignment, TwoDefendersWantingTheSameOpponent) {
  Pool pool;
  pool.Clear();
  Agent::MyNumber = 2;
  pool.Add(2, 12, 0.9f);
  pool.Add(3, 12, 0.8f);
  pool.Add(3, 13, 0.6f);
  pool.Add(2, -11, 0.5f, DF_Formation);
  pool.Add(3, -11, 0.5f, DF_Formation);
  ASSERT_TRUE(pool.Do_arranging());
  EXPECT_NEAR(pool.BestSum(), 1.5f, 1e-5);  // 2 marks 12, 3 takes 13
  EXPECT_EQ(pool.GetAssignment().defendee, 12);
  Agent::MyNumber = 3;
  EXPECT_EQ(pool.GetAssignment().defendee, 13);
  Agent::MyNumber = 7;  // nobody's task: the first candidate, marked not valid
  EXPECT_FALSE(pool.GetAssignment().valid);
}

TEST(Assignment, NoPositiveSumIsNoSolution) {
  Pool pool;
  pool.Clear();
  pool.Add(2, 12, 0.0f, DF_Block);
  EXPECT_FALSE(pool.Do_arranging());
}

// The search finds the best sum of brute force over every combination of one task per
// defender with no opponent taken twice (ties of priorities included).
TEST(Assignment, SearchEqualsBruteForce) {
  std::srand(7);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Pool pool;
    pool.Clear();
    const int defenders = 1 + std::rand() % 4;
    struct Cand {
      int d, k;
      float p;
    } cands[40];
    int n = 0;
    for (int d = 0; d < defenders; ++d) {
      const int tasks = 1 + std::rand() % 5;
      for (int t = 0; t < tasks && n < 40; ++t) {
        const bool formation = std::rand() % 4 == 0;
        const float p = 0.4f + 0.1f * (std::rand() % 6);  // ties happen
        cands[n++] = {2 + d, formation ? -11 : 12 + std::rand() % 4, p};
        pool.Add(2 + d, cands[n - 1].k, p, formation ? DF_Formation : DF_Mark);
      }
    }
    // Brute force.
    float best = 0.0f;
    std::function<void(int, float, int, unsigned)> walk = [&](int d, float acc, int, unsigned taken) {
      if (d == defenders) {
        best = std::max(best, acc);
        return;
      }
      for (int i = 0; i < n; ++i) {
        if (cands[i].d != 2 + d) continue;
        const unsigned bit = cands[i].k > 0 ? 1u << (cands[i].k - 12) : 0u;
        if (bit & taken) continue;
        walk(d + 1, acc + cands[i].p, 0, taken | bit);
      }
    };
    walk(0, 0.0f, 0, 0u);
    const bool found = pool.Do_arranging();
    EXPECT_EQ(found, best > 0.0f);
    EXPECT_NEAR(pool.BestSum(), best, 1e-4);
    // The combination holds one task per defender.
    if (found) {
      unsigned seen = 0;
      for (int i = 0; i < pool.TargetSize(); ++i) seen |= 1u << pool.At(pool.Best(i)).defender;
      EXPECT_EQ(__builtin_popcount(seen), defenders);
    }
  }
}

// ---- the stage timer ----------------------------------------------------------------------

TEST(StageTimer, StagesAndLimits) {
  Tactic_Struct t{};
  t.Init(2, 2, "", 20, 7);
  // A plan whose stage-2 flag never sets ends on the 21st call after the one starting it.
  t.Active = true;
  t.StageFlags[1] = true;
  ASSERT_TRUE(t.DoTiming());
  EXPECT_EQ(t.StageNow, 1);
  int calls = 0;
  while (t.DoTiming()) ++calls;
  EXPECT_EQ(calls, 20);
  EXPECT_EQ(t.StageNow, 0);
  // Entering stage 2, it ends at the latest on the 8th call after entering.
  t.Active = true;
  t.StageFlags[1] = true;
  ASSERT_TRUE(t.DoTiming());
  t.StageFlags[2] = true;
  ASSERT_TRUE(t.DoTiming());
  EXPECT_EQ(t.StageNow, 2);
  calls = 0;
  while (t.DoTiming()) ++calls;
  EXPECT_EQ(calls, 7);
  // Success ends the plan in the same call.
  t.Active = true;
  t.StageFlags[1] = true;
  ASSERT_TRUE(t.DoTiming());
  t.Succ = true;
  EXPECT_FALSE(t.DoTiming());
  EXPECT_EQ(t.StageNow, 0);
  EXPECT_FALSE(t.Succ);
}

// ---- positioning scenes -------------------------------------------------------------------

TEST_F(WorldTest, FormationRunSpeedOfABack) {
  std::strcpy(wm::MyTeam[1].rolename, "LD");
  std::strcpy(wm::Self.rolename, "LD");
  wm::formationset.Activity[wm::rolemap.RoleOfNumber(2)].defendness = 0.3f;
  wm::Self.pos = TVector<float>(-20, 0);
  DF_Arrangement task;
  task.defender = 2;
  task.dftype = DF_Formation;
  task.dfpoint = TVector<float>(-30, 0);  // straight back to the own goal
  EXPECT_NEAR(Agent::positioning.GetDefenseSpeed(task), 0.3f, 1e-5);
  task.dfpoint = TVector<float>(-10, 0);  // straight forward
  EXPECT_NEAR(Agent::positioning.GetDefenseSpeed(task), 0.6f, 1e-5);
  task.dfpoint = wm::Self.pos;  // already there
  EXPECT_NEAR(Agent::positioning.GetDefenseSpeed(task), 0.0f, 1e-5);
}

TEST_F(WorldTest, TheirKickInMovesTheTargetOntoTheCircleAroundTheBall) {
  wm::situation.PlayMode = PM_Their_Kick_In;
  wm::ball.pos = TVector<float>(10, 34);
  wm::ball.conf = 1.0f;
  PositionAction action;
  TVector<float> target = wm::ball.pos + TVector<float>(0, -3);
  ASSERT_TRUE(action.InvalidZoneAdjust(target));
  EXPECT_NEAR((target - wm::ball.pos).mod(), 0.5f + ServerParam::offside_kick_margin, 1e-4);
  EXPECT_NEAR(target.x, 10.0f, 1e-4);
  // A mode without a rule: the target cannot be used.
  wm::situation.PlayMode = PM_Their_Kick_Off;
  target = wm::ball.pos + TVector<float>(0, -3);
  if (wm::FieldInfo.IsInvalidZone(target)) {
    EXPECT_FALSE(action.InvalidZoneAdjust(target));
  }
}

}  // namespace

// ---- formation points of the runs -------------------------------------------------------

namespace {

// Every role of this type stands at (0.5 bx - 10, 0.25 by - 7.5) for the ball at (bx, by): the
// grid holds that plane, and home equals the reference point, so no offset is added.
tPlayerType Follower() {
  tPlayerType t;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < SBP_NX; ++i)
      for (int j = 0; j < SBP_NY; ++j) t.grid[k][i][j] = TVector<float>(0.5f * SBP_DX[i] - 10.0f, 0.25f * SBP_DY[j] - 7.5f);
  return t;
}

}  // namespace

class RunScene : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    wm::rolemap = TRoleMap();
    wm::FieldInfo = Field();
    wm::formation = Formation();
    roles_.Install(&follower_);
    for (int r = 1; r < tFormation::ROLES; ++r) {
      wm::formationset.Activity[r].attackness = 0.5f;
      wm::formationset.Activity[r].defendness = 0.5f;
    }
    wm::situation.PlayMode = PM_Play_On;
    wm::situation.gamestate = GS_Play_On;
    wm::ball.pos = TVector<float>(0, 0);
    wm::ball.conf = 1.0f;
    wm::ball.known = true;
    wm::ball.vel_conf = 1.0f;
  }
  void TearDown() override {
    roles_.Restore();
    wm::formation = Formation();
    wm::FieldInfo = Field();
    wm::situation = Situation();
  }
  // The agent is number n, role n, with the role name given, standing at (x, y).
  void Me(int n, const char* name, float x, float y) {
    Agent::MyNumber = n;
    wm::Self.unum = n;
    wm::Self.SetRole(n, name);
    wm::MyTeam[n - 1].SetRole(n, name);
    wm::Self.pos = TVector<float>(x, y);
    wm::Self.conf = 1.0f;
  }
  // An opponent holds the ball at b while the point where it last ran free is far off.
  void HeldBall(const TVector<float>& b, const TVector<float>& stale) {
    wm::ball.pos = b;
    wm::situation.BallFree = false;
    wm::situation.BallController = 14;
    wm::situation.FutureController = 14;
    wm::situation.NextControlPoint = stale;
  }

  const tPlayerType follower_ = Follower();
  RoleTypeSwap roles_;
};

TEST_F(RunScene, DefensivePointsFollowTheHeldBallNotWhereItLastRanFree) {
  Me(7, "MR", -35, -5);
  HeldBall(TVector<float>(-30, 0), TVector<float>(30, 0));
  Agent::positioning.DefensiveFormation();
  EXPECT_NEAR(Agent::positioning.Action.Target.x, -25.0f, 1e-3f);
  EXPECT_NEAR(Agent::positioning.Action.Target.y, -7.5f, 1e-3f);
  // The formation task of the assignment stands there too.
  const DF_Arrangement task(7, DF_Arrangement::kFormationTask);
  ASSERT_TRUE(task.valid);
  EXPECT_LT(task.dfpoint.x, -20.0f);
  EXPECT_LT(task.home.x, -20.0f);
  // A free ball with a known next controller: its next control point counts.
  wm::situation.BallFree = true;
  wm::situation.NextControlPoint = TVector<float>(-40, 20);
  wm::situation.CurrentTime = 101;
  Agent::positioning.DefensiveFormation();
  EXPECT_NEAR(Agent::positioning.Action.Target.x, -30.0f, 1e-3f);
  EXPECT_NEAR(Agent::positioning.Action.Target.y, -2.5f, 1e-3f);
}

TEST_F(RunScene, BacksRunToTheirNetworkPoints) {
  // Offence: x from the sidedness input, y the mirrored ball y; defence: x the ball's x.
  ASSERT_TRUE(wm::formation.FMOffense.RestoreNetFromString(
      LinearNet({0, 0}, {{0, 0}, {0, 1}, {0, 0}, {1, 0}}).c_str()));
  ASSERT_TRUE(wm::formation.FMDefense.RestoreNetFromString(
      LinearNet({0, 2.0 / 34.0}, {{1, 0}, {0, 0}, {0, 0}, {0, 0}}).c_str()));
  Me(2, "DL", -30, -10);
  wm::Self.SetOldRole(0.5f, 0.8f, 0.5f, 0.5f);
  HeldBall(TVector<float>(-20, -25), TVector<float>(30, 0));
  Agent::positioning.OffensiveFormation();
  EXPECT_NEAR(Agent::positioning.Action.Target.x, 0.8f * 52.5f, 1e-2f);
  EXPECT_NEAR(Agent::positioning.Action.Target.y, -25.0f, 1e-2f);
  // Defence: the network point (-20, -2), pulled 6 m toward the ball's side.
  wm::situation.CurrentTime = 101;
  Agent::positioning.DefensiveFormation();
  EXPECT_NEAR(Agent::positioning.Action.Target.x, -20.0f, 1e-2f);
  EXPECT_NEAR(Agent::positioning.Action.Target.y, -8.0f, 1e-2f);
  // The grid point of role 2 would be (-20, -13.75): not what a back runs to.
}

// ---- tackles of the defence -----------------------------------------------------------

class DefenceScene : public RunScene {
 protected:
  void SetUp() override {
    RunScene::SetUp();
    const std::string data = std::string(SOURCE_DIR) + "/data/";
    ASSERT_TRUE(DF_positioning::blocknet.RestoreNet((data + "Block_weight").c_str()));
    ASSERT_TRUE(DF_positioning::marknet.RestoreNet((data + "Mark_weight").c_str()));
    ASSERT_TRUE(DF_positioning::formationnet.RestoreNet((data + "fmpriority").c_str()));
    ASSERT_TRUE(wm::FieldInfo.DF_Sensitivity.RestoreNet((data + "DF_Senweight").c_str()));
    ASSERT_TRUE(wm::FieldInfo.Off_Sensitivity.RestoreNet((data + "OffSenweight").c_str()));
    Agent::mediator.ResetBuffer();
  }
  // Opponent n at (x, y) with the ball at his feet, 0.5 m on my side of him, seen now.
  void Dribbler(int n, float x, float y) {
    Player& o = wm::TheirTeam[n - 12];
    Place(o, x, y);
    wm::ball.pos = TVector<float>(x - 0.5f, y);
    wm::ball.last_seen_time = wm::situation.CurrentTime;
    wm::situation.BallFree = false;
    wm::situation.BallController = n;
    wm::situation.FutureController = n;
    wm::situation.TheirControllerCount = 1;
    wm::situation.OurControllerCount = 0;
    wm::situation.ControlShare = 0.0f;
    wm::situation.AttackMode = false;
    wm::FieldInfo.SetArounds();
  }
  ActionType Proposed() {
    PrioredCommand best;
    Agent::mediator.Getbestaction(best);
    return best.action_type;
  }
};

TEST_F(DefenceScene, ABackBesideTheDribblerTacklesWhenItCan) {
  Me(3, "DC", -31, 0);  // facing 0: the ball 1.5 m straight ahead, away from the own goal
  Dribbler(14, -29, 0);
  ASSERT_TRUE(Skill::tackle.Tackable());
  Agent::positioning.Defense();
  EXPECT_EQ(Agent::positioning.HistoryTask(wm::situation.CurrentTime)->dftype, DF_Block);
  EXPECT_EQ(Proposed(), Action_tackle);
  // Facing sideways the tackle would most likely fail: the back blocks instead.
  Agent::mediator.ResetBuffer();
  wm::situation.CurrentTime = 101;
  wm::Self.bodyfacing = 60.0f;
  wm::ball.last_seen_time = 101;
  wm::FieldInfo.SetArounds();
  ASSERT_FALSE(Skill::tackle.Tackable());
  Agent::positioning.Defense();
  EXPECT_NE(Proposed(), Action_tackle);
}

TEST_F(DefenceScene, AForwardTacklesAnOpponentWhoHasTheBall) {
  Me(10, "FC", -11, 5);
  wm::Self.bodyfacing = 90.0f;  // the ball 1 m to the side: fails with p 0.26
  Dribbler(14, -10.5f, 6);
  wm::ball.pos = TVector<float>(-11, 6);
  ASSERT_TRUE(Skill::tackle.TackableForward());
  Agent::positioning.Defense();
  EXPECT_EQ(Proposed(), Action_tackle);
  // Tired: the tackle is still proposed, though no formation run follows.
  Agent::mediator.ResetBuffer();
  wm::Self.stamina = 3000.0f;
  Agent::positioning.Defense();
  EXPECT_EQ(Proposed(), Action_tackle);
  EXPECT_EQ(Agent::mediator.CommandCount(), 1);
}

// ---- scoring the candidate tasks --------------------------------------------------------

// The agent's candidate tasks against opponent 14, scored with small linear networks: the
// mark net gives 0.1 + 0.5 threat + 0.2 deviation / 45 + 0.3 distance / 45, the block net
// 0.5 whatever its inputs (a block priority of 0.5 before the bonuses).
class CandidateScene : public DefenceScene {
 protected:
  void SetUp() override {
    DefenceScene::SetUp();
    ASSERT_TRUE(DF_positioning::marknet.RestoreNetFromString(LinearNet({0.1}, {{0.5}, {0.2}, {0.3}}).c_str()));
    ASSERT_TRUE(DF_positioning::blocknet.RestoreNetFromString(LinearNet({0.5}, {{0}, {0}, {0}}).c_str()));
  }
  void TearDown() override {
    const std::string data = std::string(SOURCE_DIR) + "/data/";
    EXPECT_TRUE(DF_positioning::blocknet.RestoreNet((data + "Block_weight").c_str()));
    EXPECT_TRUE(DF_positioning::marknet.RestoreNet((data + "Mark_weight").c_str()));
    DefenceScene::TearDown();
  }
};

TEST_F(CandidateScene, MarkAndBlockPriorities) {
  struct Case {
    const char* what;
    int me;
    const char* role;
    TVector<float> my_pos, opp;
    bool holds;            // opponent 14 has the ball: a block; else 20 has it at `ball`
    TVector<float> ball;   // the holder's position when 14 is marked
    TVector<float> other;  // a further opponent (none when x is 0)
    // A mark: the rules that apply (he got past me, the point more than 30 m across from
    // the ball, a central midfielder's point ahead of the ball).
    bool past, across, no6;
    // A block: the way to go, |O - D| / 1.2 plus, behind the defender, the part behind over
    // k = 1.3 + 0.3 |O.y| / 5.5 (|O.y| < 5.5) or 1.6 + 8.4 |O.y| / 20; the widest attacker's
    // bonus; the cut for a block point not found.
    float pos_dist;
    bool bonus, cut;
  } cases[] = {
      {"mark", 2, "DL", {-30, -15}, {-25, -18}, false, {-10, 0}, {}, false, false, false, 0, false, false},
      {"mark across from the ball", 2, "DL", {-30, -15}, {-25, -20}, false, {-10, 15}, {}, false, true, false, 0,
       false, false},
      {"mark of one who got past me", 2, "DL", {-30, -15}, {-36, -17}, false, {-10, 0}, {}, true, false, false, 0,
       false, false},
      {"central midfielder's mark ahead of the ball", 6, "MC", {-20, 0}, {-5, 3}, false, {-25, 5}, {}, false,
       false, true, 0, false, false},
      {"block ahead", 3, "DC", {-30, 0}, {-20, 3}, true, {}, {}, false, false, false, 8.7003f, false, false},
      {"block behind, central", 3, "DC", {-30, 0}, {-34, 3}, true, {}, {}, false, false, false, 6.8996f, false,
       false},
      {"block behind, wide", 3, "DC", {-30, 0}, {-34, 8}, true, {}, {}, false, false, false, 8.2600f, false, false},
      {"block point not found", 3, "DC", {-20, 0}, {-44, 5}, true, {}, {}, false, false, false, 35.6895f, false,
       true},
      {"the widest attacker of the left back's flank", 2, "DL", {-30, -15}, {-25, -22}, true, {}, {}, false,
       false, false, 7.1686f, true, false},
      {"a deeper one wider still", 2, "DL", {-30, -15}, {-25, -22}, true, {}, {-40, -28}, false, false, false,
       7.1686f, false, false},
      {"the widest in their own half", 2, "DL", {-10, -15}, {2, -22}, true, {}, {}, false, false, false, 11.5770f,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Player& p : wm::TheirTeam) p.known = false, p.conf = 0.0f;
    Me(c.me, c.role, c.my_pos.x, c.my_pos.y);
    if (c.holds) {
      Dribbler(14, c.opp.x, c.opp.y);
    } else {
      Dribbler(20, c.ball.x, c.ball.y);
      Place(wm::TheirTeam[14 - 12], c.opp.x, c.opp.y);
    }
    if (c.other.x != 0.0f) Place(wm::TheirTeam[15 - 12], c.other.x, c.other.y);
    wm::FieldInfo.SetArounds();
    const DF_Arrangement a(c.me, 14);
    ASSERT_TRUE(a.valid);
    if (!c.holds) {
      ASSERT_EQ(a.dftype, DF_Mark);
      EXPECT_NEAR(a.threat, c.past ? 0.95f : wm::FieldInfo.CalcThreat(14), 1e-5f);
      EXPECT_NEAR(a.pos_dist, (a.dfpoint - wm::Self.pos).mod(), 1e-4f);
      EXPECT_NEAR(a.deviation, (a.dfpoint - a.home).mod(), 1e-4f);
      EXPECT_EQ(std::fabs(a.dfpoint.y - wm::ball.pos.y) > 30.0f, c.across);
      float o = 0.1f + 0.5f * a.threat + 0.2f * a.deviation / 45.0f + 0.3f * a.pos_dist / 45.0f;
      if (c.across) o /= 5.0f;
      o = std::max(o, 0.1f);
      EXPECT_NEAR(a.priority, c.no6 ? 0.0f : (o - 0.1f) * 1.25f, 1e-4f);
      EXPECT_EQ(a.mark_priority, a.priority);
      continue;
    }
    ASSERT_EQ(a.dftype, DF_Block);
    EXPECT_NEAR(a.pos_dist, c.pos_dist, 1e-3f);
    TVector<float> point;
    EXPECT_EQ(DF_Arrangement::getblockposition(c.me, 14, point), !c.cut);
    if (c.cut) {
      EXPECT_GT(a.threat, 0.85f);
    }
    const float cut = c.cut ? 0.25f * std::sqrt(a.threat - 0.85f) : 0.0f;
    EXPECT_NEAR(a.priority, 0.5f + (c.bonus ? 0.3f : 0.0f) - cut, 1e-4f);
    EXPECT_EQ(a.block_priority, a.priority);
  }
}

// ---- fixed points of their set plays ----------------------------------------------------

TEST(SetPlayPoints, TheirCornerKickByRoleAndSide) {
  struct Case {
    int role;
    float ball_y;
    bool fresh;  // stamina above 3500
    TVector<float> point;
    float speed;
  } cases[] = {
      {2, 25, true, {-46, -7}, 1.0f},     {2, -25, true, {-47, -25}, 0.5f},
      {3, 25, true, {-42, 20}, 1.0f},     {3, -25, true, {-52, -20}, 0.5f},
      {4, 25, true, {-47, 25}, 1.0f},     {4, -25, true, {-46, 7}, 0.5f},
      {5, 25, true, {-52, 20}, 1.0f},     {5, -25, true, {-42, -20}, 0.5f},
      {6, 25, false, {-37, 20}, 1.0f},    {6, -25, true, {-37, -20}, 0.5f},   {6, -25, false, {0, 0}, 0.5f},
      {7, 25, false, {-46, 5}, 1.0f},     {7, -25, true, {-42.8f, -30.5f}, 0.5f}, {7, -25, false, {0, 0}, 0.5f},
      {8, 25, false, {-42.5f, 30.5f}, 1.0f}, {8, -25, true, {-46, -5}, 0.5f},  {8, -25, false, {0, 0}, 0.5f},
      {9, 25, true, {0, 16}, 1.0f},       {9, -25, true, {0, -16}, 0.5f},
      {10, 25, true, {0, 0}, 1.0f},       {10, -25, true, {-16, -20}, 0.5f},
      {11, 25, true, {-18, 20}, 1.0f},    {11, -25, true, {0, 0}, 0.5f},
      {1, 25, true, {0, 0}, 1.0f},        {12, -25, true, {0, 0}, 0.5f},
      {2, 20.01f, true, {-46, -7}, 1.0f}, {2, -20.01f, true, {-47, -25}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "role " << c.role << " ball y " << c.ball_y << " fresh " << c.fresh);
    TVector<float> p(99, 99);
    float speed = -1.0f;
    ASSERT_TRUE(Positioning::CornerKickPointOf(c.role, c.ball_y, c.fresh, p, speed));
    EXPECT_FLOAT_EQ(p.x, c.point.x);
    EXPECT_FLOAT_EQ(p.y, c.point.y);
    EXPECT_FLOAT_EQ(speed, c.speed);
  }
  // The ball within 20 m of the middle: no fixed point.
  for (float y : {-20.0f, 0.0f, 20.0f}) {
    TVector<float> p;
    float speed;
    EXPECT_FALSE(Positioning::CornerKickPointOf(11, y, true, p, speed)) << y;
  }
}

TEST(SetPlayPoints, TheWallOnTheGoalLine) {
  struct Case {
    int role;
    bool fresh;
    TVector<float> point;
  } cases[] = {
      {1, false, {-50, 0}}, {2, false, {-52, -6}}, {3, false, {-52, -3}}, {4, false, {-52, 6}},
      {5, false, {-52, 3}}, {6, true, {-52, 0}},   {7, true, {-52, -1}},  {8, true, {-52, 1}},
      {6, false, {0, 0}},   {7, false, {0, 0}},    {8, false, {0, 0}},    {9, true, {0, 0}},
  };
  for (const Case& c : cases) {
    const TVector<float> p = Positioning::WallPointOf(c.role, c.fresh);
    EXPECT_FLOAT_EQ(p.x, c.point.x) << c.role << c.fresh;
    EXPECT_FLOAT_EQ(p.y, c.point.y) << c.role << c.fresh;
  }
}

// The fixed points outrank the defence's own run; the wall only near the goal and not for
// forwards; no corner point with the ball in the middle.
TEST_F(DefenceScene, TheirSetPlaysProposeTheFixedPoints) {
  struct Case {
    const char* what;
    int mode;
    int role;
    const char* name;
    TVector<float> ball;
    bool fixed;
  } cases[] = {
      {"corner, right", PM_Their_Corner_Kick, 11, "FR", {-52, 25}, true},
      {"corner, left", PM_Their_Corner_Kick, 10, "FL", {-52, -25}, true},
      {"corner, ball in the middle", PM_Their_Corner_Kick, 11, "FR", {-52, 0}, false},
      {"free kick at (-40, 10)", PM_Their_Free_Kick, 3, "DC", {-40, 10}, true},
      {"back pass", PM_Their_Back_Pass, 2, "DL", {-40, 10}, true},
      {"indirect free kick", PM_Their_Indirect_Free_Kick, 5, "DC", {-40, -10}, true},
      {"free kick, a forward", PM_Their_Free_Kick, 10, "FL", {-40, 10}, false},
      {"free kick at x -30", PM_Their_Free_Kick, 3, "DC", {-30, 10}, false},
      {"free kick wide", PM_Their_Free_Kick, 3, "DC", {-40, 20}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wm::situation.CurrentTime += 1;
    Agent::mediator.ResetBuffer();
    Me(c.role, c.name, -20, c.ball.y > 0 ? 5.0f : -5.0f);
    wm::Self.stamina = 8000.0f;
    Dribbler(14, c.ball.x, c.ball.y);
    wm::ball.pos = c.ball;
    wm::situation.BallFree = true;
    wm::situation.BallController = -1;
    wm::situation.PlayMode = static_cast<TeamPlayMode>(c.mode);
    wm::situation.gamestate = GS_Their_Set_Play;
    wm::FieldInfo.SetArounds();
    Agent::positioning.Defense();
    EXPECT_EQ(Proposed() == Action_other, c.fixed);
  }
}

// ---- refining the block and the formation task -------------------------------------------

TEST_F(RunScene, CloseBlockStepsOntoTheOpponent) {
  struct Case {
    const char* what;
    TVector<float> me, opp, ball;
    float radius;  // the opponent's active radius now
    bool steps;
  } cases[] = {
      {"on the line to the goal", {-30, 0}, {-28, 0}, {-27.5f, 0.2f}, 0.0f, true},
      {"slanted, still into the goal", {-30, 2}, {-28, 2.2f}, {-27.4f, 2.26f}, 0.5f, true},
      {"farther than the block distance", {-30, 0}, {-26, 0}, {-25.5f, 0}, 0.0f, false},
      {"his place uncertain", {-30, 0}, {-28, 0}, {-27.5f, 0}, 0.7f, false},
      {"he is not ahead of me", {-30, 0}, {-30.05f, 2}, {-30.05f, 2.5f}, 0.0f, false},
      {"the ball off the line", {-30, 0}, {-28, 0}, {-27.5f, 1.0f}, 0.0f, false},
      {"the line misses the goal", {-30, 10}, {-28, 12}, {-27.5f, 12.5f}, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wm::situation.CurrentTime += 1;
    Me(3, "DC", c.me.x, c.me.y);
    Player& o = wm::TheirTeam[14 - 12];
    Place(o, c.opp.x, c.opp.y);
    o.radius_ring.Store(wm::situation.CurrentTime, c.radius);
    wm::ball.pos = c.ball;
    DF_Arrangement task;
    task.defender = 3;
    task.defendee = 14;
    task.dftype = DF_Block;
    task.dfpoint = TVector<float>(-40, 0);
    Agent::positioning.CloseBlock(task);
    if (c.steps) {
      const TVector<float> want = c.me + (c.opp - c.me).Normalize() * 0.7f;
      EXPECT_NEAR(task.dfpoint.x, want.x, 1e-4f);
      EXPECT_NEAR(task.dfpoint.y, want.y, 1e-4f);
    } else {
      EXPECT_FLOAT_EQ(task.dfpoint.x, -40.0f);
      EXPECT_FLOAT_EQ(task.dfpoint.y, 0.0f);
    }
  }
}

// A central back covering his side of the penalty area takes the place of the most
// threatening opponent (after the ball's controller) between him and the ball.
TEST_F(RunScene, ProtectCoversTheThreatBetweenMeAndTheBall) {
  struct Case {
    const char* what;
    const char* my_role;
    float leftness;
    TVector<float> ball;
    int threats;          // the threat list: 14 (the controller), 15, 16
    bool controller_14;   // 14 controls the ball
    bool mate_near_15;    // a teammate within 3 m of 15
    TVector<float> result;  // (99, 99): the point stays
  } cases[] = {
      {"covered", "DC", 0.3f, {-40, -15}, 2, true, false, {-44, -10}},
      {"no controller: the first threat", "DC", 0.3f, {-40, -15}, 2, false, false, {-44, -12.5f}},
      {"only the controller", "DC", 0.3f, {-40, -15}, 1, true, false, {99, 99}},
      {"not a central back", "DL", 0.3f, {-40, -15}, 2, true, false, {99, 99}},
      {"the other side's back", "DC", 0.7f, {-40, -15}, 2, true, false, {99, 99}},
      {"ball in front of the goal area", "DC", 0.3f, {-40, -4}, 2, true, false, {99, 99}},
      {"ball in front of the penalty area", "DC", 0.3f, {-30, -15}, 2, true, false, {99, 99}},
      {"a teammate near him", "DC", 0.3f, {-40, -15}, 2, true, true, {99, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wm::situation.CurrentTime += 1;
    for (Player& p : wm::MyTeam) p.known = false, p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) p.known = false, p.conf = 0.0f;
    Me(3, c.my_role, -45, -5);
    wm::Self.SetOldRole(0.5f, c.leftness, 0.5f, 0.5f);
    wm::ball.pos = c.ball;
    Place(wm::TheirTeam[14 - 12], c.ball.x, c.ball.y);
    Place(wm::TheirTeam[15 - 12], -42.5f, -10.0f);  // between me and the ball
    Place(wm::TheirTeam[16 - 12], -44.0f, -12.5f);  // off that line
    if (c.mate_near_15) Place(wm::MyTeam[5], -41, -9);
    wm::situation.BallFree = false;
    wm::situation.BallController = wm::situation.FutureController = c.controller_14 ? 14 : -1;
    wm::FieldInfo.SetArounds();
    Field& f = wm::FieldInfo;
    f.num_opponents = c.threats;
    const int order[3] = {c.controller_14 ? 14 : 16, 15, 16};
    for (int k = 0; k < c.threats; ++k) f.threat_list[k] = order[k];
    DF_Arrangement task;
    task.defender = 3;
    task.dftype = DF_Formation;
    task.dfpoint = TVector<float>(-44, -8);
    Agent::positioning.Protect(task);
    const TVector<float> want = c.result.x == 99 ? TVector<float>(-44, -8) : c.result;
    EXPECT_NEAR(task.dfpoint.x, want.x, 1e-4f);
    EXPECT_NEAR(task.dfpoint.y, want.y, 1e-4f);
  }
}

// A back beside a back of his side who holds the ball goes forward only when no opponent
// is near the ball; with no opponent listed at all there is none near it.
TEST_F(RunScene, ABackGoesForwardWhenNoOpponentIsListed) {
  ASSERT_TRUE(wm::FieldInfo.DF_Sensitivity.RestoreNetFromString(LinearNet({0.9}, {{0}, {0}}).c_str()));
  Me(2, "DL", -5, -10);
  Player& mate = wm::MyTeam[3];
  mate.SetRole(4, "DL");
  Place(mate, 0.5f, 0.5f);
  wm::ball.pos = TVector<float>(1, 0);  // within 2 m of the centre spot
  Situation& sit = wm::situation;
  sit.AttackMode = true;
  sit.BallFree = false;
  sit.BallController = sit.FutureController = 4;
  sit.current.ismine = true;
  sit.current.player = 4;
  sit.current.attack = 1.0f;
  wm::FieldInfo.SetArounds();
  ASSERT_EQ(wm::FieldInfo.num_opponents, 0);
  ASSERT_GT(wm::FieldInfo.GetDefensiveSensitivity(wm::ball.pos), 0.7f);
  Agent::positioning.Action.Type = Action_none;
  Agent::positioning.Position();
  EXPECT_EQ(Agent::positioning.Action.Type, Action_positioning_offense);
  // An opponent at the ball keeps him back.
  Place(wm::TheirTeam[2], 1.5f, 0);
  wm::FieldInfo.SetArounds();
  sit.CurrentTime += 1;
  Agent::positioning.Action.Type = Action_none;
  Agent::positioning.Position();
  EXPECT_NE(Agent::positioning.Action.Type, Action_positioning_offense);
  wm::FieldInfo.DF_Sensitivity = BPN();
}

// ---- offence: the choice, the midfielder's cap, the stay ------------------------------------

// In attack a back takes offence while the next control point's defensive sensitivity is at
// most 0.7; at 0.71 a central back defends.
TEST_F(RunScene, ABackInAttackGoesForwardUpToSensitivitySevenTenths) {
  // The sensitivity (out - 0.1) x 1.25 of a constant network; just below 0.7, as the
  // network's rounding may put 0.7 itself on either side.
  for (float sens : {0.6999f, 0.71f}) {
    SCOPED_TRACE(sens);
    ASSERT_TRUE(wm::FieldInfo.DF_Sensitivity.RestoreNetFromString(
        LinearNet({sens / 1.25 + 0.1}, {{0}, {0}}).c_str()));
    Me(3, "DC", -30, 0);
    wm::ball.pos = TVector<float>(0, 0);
    wm::situation.AttackMode = true;
    wm::situation.CurrentTime += 1;
    wm::FieldInfo.SetArounds();
    Agent::positioning.Action.Type = Action_none;
    Agent::positioning.Position();
    if (sens <= 0.7f) EXPECT_EQ(Agent::positioning.Action.Type, Action_positioning_offense);
    else EXPECT_NE(Agent::positioning.Action.Type, Action_positioning_offense);
  }
}

TEST_F(RunScene, AMidfieldersPointStaysTenMetresBehindTheOffsideLine) {
  // The ball held at (20, 0): every role's point is (0, -7.5); the offside line at 5.
  HeldBall(TVector<float>(20, 0), TVector<float>(-30, 0));
  struct Case {
    const char* name;
    float x;
  } cases[] = {{"MR", -5.0f}, {"FC", 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wm::situation.CurrentTime += 1;
    Me(7, c.name, -20, -7);
    wm::FieldInfo.offside_line.Store(wm::situation.CurrentTime, 5.0f);
    ASSERT_FALSE(wm::FieldInfo.IsOffside());
    ASSERT_FALSE(wm::FieldInfo.Maybeoffside());
    Agent::positioning.OffensiveFormation();
    EXPECT_NEAR(Agent::positioning.Action.Target.x, c.x, 1e-3f);
  }
}

// An offside forward whose fellow forward has the ball runs back onside without turning.
// Offside line at 10, the run's target (9, 0), effort 1: a full forward dash pushes 0.6
// along the body, a full backward one 0.42 (the server's back dash rate of 0.7).
class BackOnsideScene : public RunScene {
 protected:
  void SetUp() override {
    RunScene::SetUp();
    saved_min_power_ = ServerParam::min_power;
    ServerParam::min_power = -100.0f;  // the power range the server announces
    wm::MyTeam[9].SetRole(10, "FL");
    Situation& sit = wm::situation;
    sit.current.ismine = true;
    sit.current.player = 10;
    sit.current.cycles = 0.0f;  // he has just got it
  }
  void TearDown() override {
    ServerParam::min_power = saved_min_power_;
    RunScene::TearDown();
  }
  // The agent, number 9, stands at (x, 0) with that body and velocity; gives the command
  // the offside run proposes.
  PrioredCommand Decide(float x, float body, const TVector<float>& vel) {
    wm::situation.CurrentTime += 1;
    wm::SetCurrentCycle(wm::situation.CurrentTime);
    Me(9, "FC", x, 0);
    wm::Self.bodyfacing = body;
    wm::Self.vel = vel;
    wm::Self.speed = vel.mod();
    wm::Self.vel_dir = vel.Angle();
    Skill::action.PreProcess();
    wm::FieldInfo.offside_line.Store(wm::situation.CurrentTime, 10.0f);
    Agent::mediator.ResetBuffer();
    Agent::positioning.OffensiveFormation();
    PrioredCommand best;
    Agent::mediator.Getbestaction(best);
    Agent::mediator.ResetBuffer();
    return best;
  }

 private:
  float saved_min_power_ = 0.0f;
};

TEST_F(BackOnsideScene, ABackwardDashOnlyWhenItEndsWithinAMetreOfTheLine) {
  struct Case {
    const char* what;
    float x, body, vel_x;
    CMDType type;
    float power;  // for a dash
  } cases[] = {
      {"facing their goal at 11.0: 10.58 after", 11.0f, 0.0f, 0.0f, CMD_dash, -100.0f},
      // 11.08 after the 0.42 (the 0.6 of a forward push would give 10.9): the run turns.
      {"facing their goal at 11.5", 11.5f, 0.0f, 0.0f, CMD_turn, 0.0f},
      {"at 11.5 already moving back 0.2: 10.88", 11.5f, 0.0f, -0.2f, CMD_dash, -100.0f},
      // Facing 30 degrees off: the push back along 210 moves x by 0.42 x cos 30 = 0.364.
      {"30 degrees off at 11.3: 10.94", 11.3f, 30.0f, 0.0f, CMD_dash, -100.0f},
      {"30 degrees off at 11.4: 11.04", 11.4f, 30.0f, 0.0f, CMD_turn, 0.0f},
      {"facing the own goal", 11.5f, 180.0f, 0.0f, CMD_dash, 100.0f},
      // Facing 150: a forward push along the body moves x by 0.6 x cos 150 = -0.52.
      {"facing 150 at 10.5: 9.98", 10.5f, 150.0f, 0.0f, CMD_dash, 100.0f},
      {"facing 150 at 10.6: 10.08", 10.6f, 150.0f, 0.0f, CMD_turn, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PrioredCommand best = Decide(c.x, c.body, TVector<float>(c.vel_x, 0));
    EXPECT_EQ(best.action_type, Action_positioning_offside);
    EXPECT_EQ(best.type, c.type);
    if (c.type == CMD_dash) {
      EXPECT_NEAR(best.param1, c.power, 1e-3f);
    }
  }
}

TEST_F(BackOnsideScene, OnTheServerModelTheBackwardDashesBringHimOnside) {
  // 0.8 m offside facing their goal: he backs to the run's target x 9, which the server
  // carries out only for a backward dash sent as a dash in direction 180 (a negative
  // power is clamped to nothing). 0.42, then 0.59, 0.66 and 0.68 a cycle: four cycles.
  servermodel::Config config;
  config.noise = false;
  config.kick_off_steps = 0;
  servermodel::Model model(config);
  const int me = model.add_player("Alpha");
  model.set_play_mode({servermodel::Mode::PlayOn, 0});
  model.place_player(me, {10.8, 0}, 0);
  testsupport::UdpSink sink;
  int cycles = 0;
  for (; cycles < 10; ++cycles) {
    const servermodel::Player& p = model.player(me);
    if (p.pos.x <= 9.0) break;
    const PrioredCommand best =
        Decide(static_cast<float>(p.pos.x), static_cast<float>(p.body_deg()),
               TVector<float>(static_cast<float>(p.vel.x), static_cast<float>(p.vel.y)));
    ASSERT_EQ(best.type, CMD_dash) << "cycle " << cycles;
    Skill::action.execute(best);
    for (const std::string& d : sink.TakeAll()) model.receive(me, d.substr(0, d.size() - 1));
    model.step();
    EXPECT_NEAR(model.player(me).body_deg(), 0.0, 1e-6);
  }
  EXPECT_EQ(cycles, 4);
  EXPECT_LE(model.player(me).pos.x, 9.0);
}

// Within the buffer an offensive run stays facing the opponents' goal, a defensive one stays
// without a wished direction.
TEST_F(RunScene, AtTheTargetOffenceFacesTheirGoalDefenceStaysAsItIs) {
  Me(7, "MR", 0, -7.5f);
  HeldBall(TVector<float>(20, 0), TVector<float>(-30, 0));
  struct Case {
    ActionType type;
    float direction;
  } cases[] = {{Action_positioning_offense, 0.0f}, {Action_positioning_defense, 360.0f},
               {Action_positioning_mark, 360.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Agent::mediator.ResetBuffer();
    PositionAction action;
    action.SetPositioningInfo(TVector<float>(0.5f, -7.5f), 1.0f, 2.0f, 0.8f, c.type, 1);
    action.position();
    PrioredCommand best;
    Agent::mediator.Getbestaction(best);
    EXPECT_EQ(best.type, CMD_stay);
    EXPECT_FLOAT_EQ(best.param2, c.direction);
  }
  Agent::mediator.ResetBuffer();
}

// ---- the mark point -----------------------------------------------------------------------

// An opponent standing at (-20, 5) with the ball at (-10, 5): the mark point lies mark_dist
// from the reference point on his goal-side post line, turned between the goal side and
// the ball side by e. The field's sensitivity is 0.6 everywhere: s = 0.2, e = 0.2 +
// 0.3 x 0.15 / 0.65.
TEST_F(RunScene, MarkPointOfAStandingOpponent) {
  ASSERT_TRUE(wm::FieldInfo.DF_Sensitivity.RestoreNetFromString(LinearNet({0.58}, {{0}, {0}}).c_str()));
  Me(2, "DL", -45, -20);  // the agent is not the marker
  Player& mate = wm::MyTeam[4];
  mate.SetRole(5, "DC");
  Place(mate, -30, 3);
  Player& o = wm::TheirTeam[14 - 12];
  Place(o, -20, 5);
  o.vel = TVector<float>();
  const TVector<float> B(-10, 5);
  TVector<float> point;
  ASSERT_TRUE(DF_Arrangement::getmarkposition(5, 14, B, point));
  const float e = 0.2f + 0.3f * 0.15f / 0.65f;
  const float r = std::min(o.ActiveRadius(wm::situation.CurrentTime) + o.player_speed_max, 5.0f);
  const TVector<float> O(-20, 5), post(-52.5f, ServerParam::goal_width / 2.0f);
  const TVector<float> q = O + (post - O).Normalize() * r;
  const TVector<float> u1 = (B - q).Normalize(), u2 = (TVector<float>(-52.5f, 0) - q).Normalize();
  const TVector<float> w = (u2 * (0.5f * (1.0f - e)) + u1 * (0.5f * e)).Normalize() * ClientParam::mark_dist;
  EXPECT_NEAR(point.x, q.x + w.x, 1e-3f);
  EXPECT_NEAR(point.y, q.y + w.y, 1e-3f);
  EXPECT_NEAR((point - q).mod(), 1.5f, 1e-3f);
  // Numbers that are not a teammate and an opponent: no point.
  EXPECT_FALSE(DF_Arrangement::getmarkposition(14, 5, B, point));
  EXPECT_FALSE(DF_Arrangement::getmarkposition(5, 3, B, point));
}

// ---- the press point ----------------------------------------------------------------------

// A block margin in front of the opponent on his way to the own goal, as the line from the
// presser through him meets the goal line (kept between the posts); the ball's next control
// point when a teammate already blocks him; the agent itself presses on its body line.
TEST_F(RunScene, PressPointOnTheLineFromThePresserThroughHim) {
  const float m = ClientParam::block_margin;
  const float post = ServerParam::goal_width / 2.0f;
  struct Case {
    const char* what;
    TVector<float> presser, opp;
    TVector<float> goal;  // where his way meets the goal line
  } cases[] = {
      {"into the goal", {-25, 12}, {-30, 10}, {-52.5f, 1.0f}},
      {"wide of the post", {-25, 20}, {-30, 10}, {-52.5f, -post}},
      {"the presser goal-side of him", {-35, 12}, {-30, 10}, {-52.5f, 0}},
  };
  Me(2, "DL", -45, -20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place(wm::MyTeam[5], c.presser.x, c.presser.y);
    Place(wm::TheirTeam[15 - 12], c.opp.x, c.opp.y);
    wm::FieldInfo.SetArounds();
    TVector<float> point;
    ASSERT_TRUE(DF_Arrangement::getpressposition(6, 15, point));
    const TVector<float> want = c.opp + (c.goal - c.opp).Normalize() * m;
    EXPECT_NEAR(point.x, want.x, 1e-3f);
    EXPECT_NEAR(point.y, want.y, 1e-3f);
  }
  // A teammate stands between him and the goal: the ball's next control point.
  wm::ball.pos = TVector<float>(-28, 9);
  Place(wm::MyTeam[3], -32, 9.5f);
  wm::FieldInfo.SetArounds();
  ASSERT_TRUE(wm::FieldInfo.IsBlocked(15));
  TVector<float> point;
  ASSERT_TRUE(DF_Arrangement::getpressposition(6, 15, point));
  EXPECT_NEAR(point.x, -28.0f, 1e-4f);
  EXPECT_NEAR(point.y, 9.0f, 1e-4f);
  // The agent pressing, its body 10 degrees off the point: onto the body line.
  wm::MyTeam[3].known = false, wm::MyTeam[3].conf = 0.0f;
  wm::MyTeam[5].known = false, wm::MyTeam[5].conf = 0.0f;
  Me(6, "MC", -25, 12);
  wm::Self.vel = TVector<float>();
  wm::FieldInfo.SetArounds();
  const TVector<float> plain = TVector<float>(-30, 10) + (TVector<float>(-52.5f, 1.0f) - TVector<float>(-30, 10)).Normalize() * m;
  wm::Self.bodyfacing = (plain - wm::Self.pos).Angle() + 10.0f;
  ASSERT_TRUE(DF_Arrangement::getpressposition(6, 15, point));
  const TVector<float> Y = wm::Self.pos + Polar2Vector((plain - wm::Self.pos).mod() + 1.0f, wm::Self.bodyfacing);
  EXPECT_NEAR(point.x, Y.x, 1e-3f);
  EXPECT_NEAR(point.y, Y.y, 1e-3f);
  // Not a teammate pressing an opponent: no point.
  EXPECT_FALSE(DF_Arrangement::getpressposition(15, 6, point));
}

// ---- the order of the position schemes -----------------------------------------------------

namespace {

std::vector<Scheme*> g_active;         // the schemes whose activity test holds
std::vector<PositionScheme*> g_ran;    // the schemes whose ponder and executor ran

bool ActiveStub(Scheme* s) { return std::find(g_active.begin(), g_active.end(), s) != g_active.end(); }
void PonderStub(PositionScheme*) {}
bool ExecutorStub(PositionScheme* s) {
  g_ran.push_back(s);
  s->command.turn(10.0f);
  s->ProposalPriority = 0.8f;
  return true;
}

}  // namespace

// Installed in this order, all of priority 0.1: the one installed last among the active
// ones is run and proposed, and no other.
TEST_F(RunScene, TheLastInstalledActiveSchemeIsTheOneRun) {
  PositionScheme* (*const makers[6])() = {PS_Flank_Assist::Generate,       PS_Forward_List::Generate,
                                          PS_Flank_Shrink::Generate,       PS_AllBackfielder_Defence::Generate,
                                          PS_Forwarder_Followed::Generate, SF_SetPlay_Assist::Generate};
  const char* names[6] = {"Flank_Assist", "Forward_List", "Flank_Shrink", "AllBackfielder_Defence",
                          "Forwarder_Followed", "SetPlay_Assist"};
  struct Case {
    std::vector<int> active;
    int run;  // -1: none
  } cases[] = {
      {{0, 1, 2, 3, 4, 5}, 5}, {{0, 1}, 1}, {{1, 0}, 1}, {{0, 2, 4}, 4}, {{3}, 3}, {{}, -1},
  };
  for (const Case& c : cases) {
    PositionAction action;
    PositionScheme* made[6];
    for (int k = 0; k < 6; ++k) {
      made[k] = makers[k]();
      made[k]->IsActive = ActiveStub;
      made[k]->Ponder = PonderStub;
      made[k]->Executor = ExecutorStub;
      action.AddScheme(made[k]);
    }
    g_active.clear();
    g_ran.clear();
    for (int k : c.active) g_active.push_back(made[k]);
    wm::situation.CurrentTime += 1;
    Agent::mediator.ResetBuffer();
    EXPECT_EQ(action.RunPS(), c.run >= 0);
    if (c.run < 0) {
      EXPECT_TRUE(g_ran.empty());
      continue;
    }
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0], made[c.run]) << "expected " << names[c.run];
    EXPECT_EQ(Agent::mediator.CommandCount(), 1);
  }
  g_active.clear();
  g_ran.clear();
  Agent::mediator.ResetBuffer();
}

// ---- position schemes -------------------------------------------------------------------

TEST_F(RunScene, FlankShrinkMovesTheFarForwardIn) {
  Me(10, "FL", 40, -20);
  HeldBall(TVector<float>(45, 10), TVector<float>(-30, 0));
  wm::situation.BallFree = false;
  wm::situation.BallController = wm::situation.FutureController = 9;
  PositionScheme* s = PS_Flank_Shrink::Generate();
  // His offensive point (12.5, -5) lies more than w = 9 + 6 x 7.5 / 16.5 from the
  // ball's y: moved to 10 - w.
  PS_Flank_Shrink::PS_Flank_Shrink_Ponder(s);
  EXPECT_NEAR(s->Target.x, 12.5f, 1e-3f);
  EXPECT_NEAR(s->Target.y, 10.0f - (9.0f + 6.0f * 7.5f / 16.5f), 1e-3f);
  // The right forward on the far side: towards the centre, never past it.
  Me(11, "FR", 40, 20);
  HeldBall(TVector<float>(45, -30), TVector<float>(-30, 0));
  PS_Flank_Shrink::PS_Flank_Shrink_Ponder(s);
  EXPECT_NEAR(s->Target.y, 0.0f, 1e-3f);
  delete s;
}

// The wide forward waits 1 m short of the offside line, 15 m out from the ball, and faces
// 115 degrees back from the ball towards the opponents' goal, never past straight ahead.
TEST_F(RunScene, FlankAssistFacesBackFromTheBallTowardsTheGoal) {
  wm::FieldInfo.offside_line.Store(wm::situation.CurrentTime, 28.0f);  // the target at x 27
  PositionScheme* s = PS_Flank_Assist::Generate();
  struct Case {
    const char* what;
    int me;
    const char* role;
    float my_y;
    TVector<float> ball;  // held
    float target_y, face;
  } cases[] = {
      {"ball at 150 degrees", 10, "FL", -20, {27 - 25.981f, -12}, -27, 35},
      {"ball at 60 degrees", 10, "FL", -20, {27 + 8.660f, -12}, -27, 0},
      {"ball at -60 degrees", 11, "FR", 20, {27 + 8.660f, 12}, 27, 0},
      {"ball at -150 degrees", 11, "FR", 20, {27 - 25.981f, 12}, 27, -35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Me(c.me, c.role, 20, c.my_y);
    HeldBall(c.ball, c.ball);
    PS_Flank_Assist::PS_Flank_Assist_Ponder(s);
    EXPECT_NEAR(s->Target.x, 27.0f, 1e-3f);
    EXPECT_NEAR(s->Target.y, c.target_y, 1e-3f);
    EXPECT_NEAR(s->FaceDirection, c.face, 0.01f);
  }
  delete s;
}

// The centre forward follows under a ball that a teammate brings near the goal. A next
// control point out wide counts only while the ball is about to be controlled and the
// ball's own y is at most 17: inside the band on both wings, and on the left wing (negative
// y) even when the ball is wide too; on the right wing a ball that is and stays wide does
// not take him out of the middle.
TEST_F(RunScene, ForwardListTakesAWideBallOnTheLeftWingOnly) {
  Me(9, "FC", 36, 0);
  wm::situation.AttackMode = true;
  wm::situation.ControlCycles = 0.0f;
  wm::situation.current.hold = 0.5f;
  PositionScheme* s = PS_Forward_List::Generate();
  struct Case {
    float ball_y;  // the ball at (44, ball_y)
    bool free;     // running free to the next control point (46, next_y), else held there
    float next_y;
    bool active;
  } cases[] = {
      {-10, false, 0, true},  {10, false, 0, true},     // held inside the band
      {-25, false, 0, true},  {25, false, 0, false},    // held out wide
      {-15, true, -20, true}, {15, true, 20, true},     // still inside, controlled out wide
      {-25, true, -22, true}, {25, true, 22, false},    // wide and staying wide
      {17, true, 22, true},   {17.5f, true, 22, false}, // the ball's y at the band's edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ball_y);
    SCOPED_TRACE(c.free);
    wm::ball.pos = TVector<float>(44, c.ball_y);
    wm::situation.BallFree = c.free;
    wm::situation.BallController = c.free ? -1 : 10;
    wm::situation.FutureController = 10;
    wm::situation.NextControlPoint = c.free ? TVector<float>(46, c.next_y) : TVector<float>(-30, 0);
    EXPECT_EQ(PS_Forward_List::PS_Forward_List_Active(s), c.active);
    if (!c.active) continue;
    // Under the ball, 10 m towards the middle.
    PS_Forward_List::PS_Forward_List_Ponder(s);
    const TVector<float> B = c.free ? TVector<float>(46, c.next_y) : TVector<float>(44, c.ball_y);
    EXPECT_NEAR(s->Target.x, B.x - 1.0f, 1e-3f);
    EXPECT_NEAR(s->Target.y, B.y > 0 ? B.y - 10.0f : B.y + 10.0f, 1e-3f);
  }
  delete s;
}

// The attacking schemes seen from the other wing: the same scene with every y negated and
// the left and right roles exchanged must make the same choice and run to the mirrored
// point. Each scene is one a scheme takes up.
namespace {

// The role number that plays the mirrored place (data/README.md's numbering: 2 and 4 the
// full backs, 3 and 5 the centre backs, 7 and 8 the inside midfielders, 10 and 11 the
// wide forwards).
int Mirrored(int role, float side) {
  const int other[12] = {0, 1, 4, 5, 2, 3, 6, 8, 7, 9, 11, 10};
  return side < 0.0f ? other[role] : role;
}

std::string Mirrored(const char* name, float side) {
  std::string n = name;
  if (side < 0.0f)
    for (char& c : n) c = c == 'L' ? 'R' : (c == 'R' ? 'L' : c);
  return n;
}

// A type that stands at (0.5 bx, 0.25 by): the same on both wings.
tPlayerType EvenFollower() {
  tPlayerType t;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < SBP_NX; ++i)
      for (int j = 0; j < SBP_NY; ++j) t.grid[k][i][j] = TVector<float>(0.5f * SBP_DX[i], 0.25f * SBP_DY[j]);
  return t;
}

}  // namespace

TEST_F(RunScene, AttackingSchemesAreTheSameOnBothWings) {
  const tPlayerType even = EvenFollower();
  for (int r = 1; r < tFormation::ROLES; ++r) wm::formationset.RoleType[r] = &even;
  struct Case {
    const char* scheme;
    int me;
    const char* my_role;
    TVector<float> my_pos;
    int holder;  // the teammate holding the ball at the ball
    const char* holder_role;
    TVector<float> ball;
    float line_x;  // the opponents' rearmost field players stand here
    bool active;
  } cases[] = {
      {"Flank_Assist", 10, "FL", {20, -20}, 7, "IML", {18, -25}, 28, true},
      {"Forward_List", 9, "FC", {36, 3}, 10, "FL", {44, -12}, 47, true},
      // (A ball held out wide is not alike on both wings: see ForwardListTakesAWideBall...)
      {"Flank_Shrink", 10, "FL", {40, -20}, 9, "FC", {45, 10}, 48, true},
      {"Forwarder_Followed", 10, "FL", {20, -25}, 7, "IML", {25, -30}, 35, true},
      {"Forwarder_Followed", 9, "FC", {22, -3}, 11, "FR", {28, 25}, 36, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    bool active[2];
    TVector<float> target[2];
    for (int k = 0; k < 2; ++k) {
      const float side = k == 0 ? 1.0f : -1.0f;
      auto at = [side](const TVector<float>& p) { return TVector<float>(p.x, side * p.y); };
      wm::situation.CurrentTime += 10;
      for (Player& p : wm::MyTeam) p.known = false, p.conf = 0.0f;
      for (Player& p : wm::TheirTeam) p.known = false, p.conf = 0.0f;
      const int holder = Mirrored(c.holder, side);
      Me(Mirrored(c.me, side), Mirrored(c.my_role, side).c_str(), c.my_pos.x, side * c.my_pos.y);
      wm::Self.stamina = 8000.0f;
      Player& h = wm::MyTeam[holder - 1];
      h.SetRole(holder, Mirrored(c.holder_role, side).c_str());
      Place(h, c.ball.x, side * c.ball.y);
      wm::ball.pos = at(c.ball);
      Place(wm::TheirTeam[0], 51, 0);
      wm::TheirTeam[0].is_goalie = true;
      Place(wm::TheirTeam[3], c.line_x, side * -6.0f);
      Place(wm::TheirTeam[4], c.line_x - 2.0f, side * 8.0f);
      wm::FieldInfo.their_goalie = 1;
      wm::FieldInfo.SetArounds();
      Situation& sit = wm::situation;
      sit.BallFree = false;
      sit.BallController = sit.FutureController = holder;
      sit.AttackMode = true;
      sit.ControlCycles = 0.0f;
      sit.current.kind = FS_Hold;
      sit.current.ismine = true;
      sit.current.player = holder;
      sit.current.attack = 1.0f;
      sit.current.hold = 1.0f;
      const std::string name = c.scheme;
      PositionScheme* s = name == "Flank_Assist"   ? PS_Flank_Assist::Generate()
                          : name == "Forward_List" ? PS_Forward_List::Generate()
                          : name == "Flank_Shrink" ? PS_Flank_Shrink::Generate()
                                                   : PS_Forwarder_Followed::Generate();
      active[k] = s->IsActive(s);
      s->Ponder(s);
      target[k] = s->Target;
      delete s;
    }
    EXPECT_EQ(active[0], c.active);
    EXPECT_EQ(active[1], c.active);
    if (!c.active) continue;
    EXPECT_NEAR(target[1].x, target[0].x, 1e-3f);
    EXPECT_NEAR(target[1].y, -target[0].y, 1e-3f);
  }
  for (int r = 1; r < tFormation::ROLES; ++r) wm::formationset.RoleType[r] = &follower_;
}

TEST_F(RunScene, SetPlaySupportLeavesOutTheTaker) {
  wm::situation.gamestate = GS_Our_Set_Play;
  wm::situation.PlayMode = PM_My_Free_Kick;
  wm::situation.GoalieKickMode = false;
  wm::ball.pos = TVector<float>(10, 0);
  // The support spot: 8.15 m from the ball towards the opponents' goal, (18.15, 0).
  Me(7, "MC", 17, 0);  // cost 1.15
  Place(wm::MyTeam[4], 10.5f, 0);  // the taker, 0.5 m from the ball
  Place(wm::MyTeam[5], 18.15f, 1.0f);  // the best placed, cost 1.0
  wm::FieldInfo.SetArounds();
  PositionScheme* s = SF_SetPlay_Assist::Generate();
  EXPECT_FALSE(SF_SetPlay_Assist::SF_SetPlay_Assist_Active(s));
  // The best placed player takes the kick himself: I am the one to support it.
  Agent::setplay.newsetplay.executor = 6;
  EXPECT_TRUE(SF_SetPlay_Assist::SF_SetPlay_Assist_Active(s));
  EXPECT_NEAR(s->Target.x, 18.15f, 1e-3f);
  Agent::setplay.newsetplay.executor = 0;
  // Beside the spot, level with it, 1.0 m off for the best placed: I support only while
  // my cost stays below 1.1 times his.
  const TVector<float> T = s->Target;
  Place(wm::MyTeam[5], T.x, T.y + 1.0f);
  const struct {
    float off;
    bool active;
  } cases[] = {{1.09f, true}, {1.1f, false}, {1.11f, false}};
  for (const auto& c : cases) {
    Me(7, "MC", T.x, T.y - c.off);
    wm::FieldInfo.SetArounds();
    EXPECT_EQ(SF_SetPlay_Assist::SF_SetPlay_Assist_Active(s), c.active) << c.off;
  }
  delete s;
}

// The backs drop to the line x = -47 and stand in the path of a runner coming at them,
// shifted by his kickable margin: down for a point above y 6.5, then up for any point
// below 6.5. Well out on the right that is down, everywhere below 6.5 up, and a point
// just above 6.5 comes down and goes up again, back on his path.
TEST_F(RunScene, BacksDropIntoTheRunnersPath) {
  Me(2, "DL", -40, -5);
  PositionScheme* s = PS_AllBackfielder_Defence::Generate();
  struct Case {
    float y;       // the runner's y, running straight at the own goal line
    float shift;   // where the back stands on x = -47: y + shift x his kickable margin
  } cases[] = {{-12.0f, 1.0f}, {12.0f, -1.0f}, {2.0f, 1.0f}, {-2.0f, 1.0f}, {6.8f, 0.0f}};
  int t = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    wm::situation.CurrentTime = ++t;
    Player& N = wm::TheirTeam[6];
    Place(N, -37, c.y);
    N.vel = TVector<float>(-0.8f, 0);
    N.speed = 0.8f;
    N.vel_conf = 1.0f;
    const float km = N.kickable_margin;
    ASSERT_GT(km, 0.3f);  // 6.8 minus the margin falls below 6.5
    wm::Self.pos = TVector<float>(-40, c.y + 3.0f);  // within 5.5 m of him
    wm::FieldInfo.SetArounds();
    PS_AllBackfielder_Defence::PS_AllBackfielder_Defence_Ponder(s);
    EXPECT_NEAR(s->Target.x, -47.0f, 1e-3f);
    EXPECT_NEAR(s->Target.y, c.y + c.shift * km, 1e-3f);
  }
  delete s;
}

// ---- defensive task points --------------------------------------------------------------

// A teammate blocks a standing opponent on his way to the goal mouth: at once on the way
// when he is already that close, further back along it when he must run there first.
TEST_F(RunScene, BlockPointOnTheOpponentsWayToTheGoal) {
  Me(9, "FC", 10, 0);
  Player& O = wm::TheirTeam[5];
  Place(O, -20, 0);
  O.vel = TVector<float>();
  wm::situation.BallFree = false;
  wm::situation.BallController = 17;
  Player& D = wm::MyTeam[3];
  D.SetRole(4, "DC");
  struct Case {
    TVector<float> defender;
    float max_x, min_x;  // where on the way (y = 0) the point lies
  } cases[] = {
      {{-21.5f, 0.3f}, -20.99f, -21.01f},  // within the head start of J = (-21, 0)
      {{-30.0f, 6.0f}, -21.0f, -52.5f},    // the nearest point he reaches in time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defender.x);
    Place(D, c.defender.x, c.defender.y);
    TVector<float> point;
    DF_Arrangement::getblockposition(4, 17, point);
    EXPECT_LE(point.x, c.max_x);
    EXPECT_GE(point.x, c.min_x);
    EXPECT_NEAR(point.y, 0.0f, 1e-3f);
  }
}

// Whatever the formation says, a back's formation point is never ahead of the ball.
TEST_F(RunScene, ABacksFormationPointStaysBehindTheBall) {
  Me(9, "FC", 10, 0);
  Player& D = wm::MyTeam[3];
  D.SetRole(4, "DR");
  Place(D, -25, 10);
  HeldBall(TVector<float>(-28, 15), TVector<float>(30, 0));
  wm::situation.BallController = 0;
  const TVector<float> p = DF_Arrangement::adjusted_defensivepoint(TVector<float>(-20, 12), 4);
  EXPECT_LE(p.x, -28.0f);
}

// A back of role 3 or 5 pulls a midfielder's formation point onto the goal line (and a
// third of the way to the middle) when the midfielder stands level with him; another back
// holds it no farther forward than the midfielder, the opponent and the ball.
TEST_F(RunScene, CentreBacksPullAMidfieldersPointToTheGoalLine) {
  struct Case {
    int me;
    const char* name;
    TVector<float> result;
  } cases[] = {
      {3, "DC", {0.5f - 52.5f, -6.0f}},
      {5, "DC", {0.5f - 52.5f, -6.0f}},
      {2, "DL", {-38.0f, -9.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.me);
    wm::situation.CurrentTime += 1;
    for (Player& p : wm::MyTeam) p.known = false, p.conf = 0.0f;
    Me(c.me, c.name, -40, 0);
    Player& M = wm::MyTeam[6];
    M.SetRole(7, "MR");
    Place(M, -38, -5);
    HeldBall(TVector<float>(-20, 0), TVector<float>(30, 0));
    wm::FieldInfo.SetArounds();
    ASSERT_FALSE(Skill::tackle.TackableForward());
    const TVector<float> p = DF_Arrangement::adjusted_defensivepoint(TVector<float>(-35, -9), 7);
    EXPECT_NEAR(p.x, c.result.x, 1e-3f);
    EXPECT_NEAR(p.y, c.result.y, 1e-3f);
  }
}

// A back beside an opponent near the goal line covers him 0.7 m away: on the ball's side
// of him when another opponent has the ball, between the ball and the goal when he has it.
TEST_F(RunScene, SatelliteCoverOfAnOpponentNearTheGoalLine) {
  struct Case {
    const char* what;
    TVector<float> me, ball;
    int controller;  // 14 stands at (-46, 5); 15 at the ball when he controls it
    TVector<float> result;  // (99, 99): the point stays
  } cases[] = {
      // a = atan(1 / 3): 14 + (0.7 sin a, 0.7 cos a).
      {"another opponent has the ball", {-45.5f, 4.5f}, {-45, 8}, 15, {-45.7786f, 5.6641f}},
      // a = atan(1.5 / 1), b = acos(0.7 / 1.8028): B - (|0.7 sin(a + b)|, |0.7 cos(a + b)|).
      {"he has the ball", {-45.2f, 5.8f}, {-44.5f, 6}, 14, {-45.0838f, 5.6138f}},
      {"a teammate has the ball", {-45.5f, 4.5f}, {-45, 8}, 6, {99, 99}},
      {"the back too far from him", {-44.2f, 5}, {-45, 8}, 15, {99, 99}},
      {"the back not level with the ball", {-46.5f, 4.2f}, {-45, 8}, 15, {99, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wm::situation.CurrentTime += 1;
    for (Player& p : wm::MyTeam) p.known = false, p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) p.known = false, p.conf = 0.0f;
    Me(3, "DC", c.me.x, c.me.y);
    Place(wm::TheirTeam[14 - 12], -46, 5);
    if (c.controller == 15) Place(wm::TheirTeam[15 - 12], c.ball.x, c.ball.y);
    if (c.controller == 6) {
      wm::MyTeam[5].SetRole(6, "MC");
      Place(wm::MyTeam[5], c.ball.x, c.ball.y);
    }
    HeldBall(c.ball, TVector<float>(30, 0));
    wm::situation.BallController = wm::situation.FutureController = c.controller;
    wm::FieldInfo.SetArounds();
    const TVector<float> P(-40, 3);
    const TVector<float> p = DF_Arrangement::satellite_defend(P, 3, 14);
    const TVector<float> want = c.result.x == 99 ? P : c.result;
    EXPECT_NEAR(p.x, want.x, 1e-3f);
    EXPECT_NEAR(p.y, want.y, 1e-3f);
  }
}
