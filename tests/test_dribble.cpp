// Dribbling: the short dribble's pieces on fixed scenes, the proposals of one dribble
// call by tactic kind, the long dribble's search limits, the break-through dribble's
// classification, gates and candidates, and closed loops on the server model with noise
// off (the agent, the ball and the opponents taken from the model's ground truth).
#include "skills/dribble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "servermodel/model.h"
#include "skills/skill.h"
#include "support/self_state.h"
#include "tactic/tactic.h"
#include "worldmodel/worldmodel.h"

namespace {

using testsupport::PlaceBall;

class DribbleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wm::SetCurrentCycle(50);
    wm::situation.CurrentTime = 50;
    testsupport::ResetSelf();
    wm::Self.ChangeType(0);
    wm::Self.is_goalie = false;
    wm::Self.last_seen_time = 50;
    wm::PitchInfo.Initialize(false);
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) {
      p.conf = 0.0f;
      p.is_goalie = false;
      p.tackle_remaining = -1;
    }
    wm::FieldInfo.their_goalie = -1;
    wm::FieldInfo.dirdanger.num_danger_players = 0;
    for (float& d : wm::FieldInfo.dirdanger.danger) d = 0.0f;
    wm::situation.BallFree = true;
    wm::situation.TheirControllerCount = 0;
    SetRole("MC");
    wm::tacticmanager.NoneAction().kind = TAK_None;
    wm::ball.lost = false;
    Agent::mediator.ResetBuffer();
    crazy.ResetAll();
  }
  void TearDown() override {
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
    wm::tacticmanager.NoneAction().kind = TAK_None;
    Agent::mediator.ResetBuffer();
    wm::FieldInfo.SetArounds();
    wm::SetCurrentCycle(0);
  }
  static void SetRole(const char* name) {
    std::strcpy(wm::Self.rolename, name);
    wm::Self.rolenamelen = static_cast<int>(std::strlen(name));
  }
  // Opponent `number` (12-22) seen now at a position, standing still.
  static void PlaceOpponent(int number, const TVector<float>& pos, float body = 180.0f) {
    Player& p = wm::TheirTeam[number - 12];
    p.SetDefaultType();
    p.pos = pos;
    p.vel = TVector<float>();
    p.conf = 1.0f;
    p.vel_conf = 1.0f;
    p.bodyfacing = body;
    p.last_seen_time = wm::Self.last_seen_time;
    p.tackle_remaining = -1;
  }
  static void SetArounds() { wm::FieldInfo.SetArounds(); }
  // A long dribble search with its grid filled and its safeties weighed.
  static LongDribble Searched() {
    LongDribble search;
    search.MakeOppMovement();
    search.MakeLongDribble();
    return search;
  }

  Dribble dribble;
  CrazyDribble crazy;
};

TEST_F(DribbleTest, DribbleRadiusFollowsTheSideOffset) {
  const struct {
    float offset, radius;
  } cases[] = {{90, 0.6f}, {-90, 0.6f}, {30, 0.9f}, {0, 0.9f}, {180, 0.9f}, {45, 0.6f / std::sin(45 * kDeg2Rad)}};
  for (const auto& c : cases) {
    const float r = dribble.GetDribbleRadius(c.offset);
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_NEAR(r, c.radius, 1e-4) << c.offset;
  }
}

TEST_F(DribbleTest, AvoidEnemyAngleLooksAwayFromCloseOpponents) {
  SetArounds();
  EXPECT_EQ(dribble.AvoidEnemyAngle(), 360.0f);  // nobody
  PlaceOpponent(13, TVector<float>(6, 0));
  SetArounds();
  EXPECT_EQ(dribble.AvoidEnemyAngle(), 360.0f);  // the nearest beyond 5 m
  PlaceOpponent(13, TVector<float>(2, 0));
  SetArounds();
  EXPECT_NEAR(dribble.AvoidEnemyAngle(), -180.0f, 1e-3);
  PlaceOpponent(13, TVector<float>(0, 2));
  SetArounds();
  EXPECT_NEAR(dribble.AvoidEnemyAngle(), -90.0f, 1e-3);
}

TEST_F(DribbleTest, TouchLineLeavesNoSideSpot) {
  wm::Self.pos = TVector<float>(0, 33.6f);
  PlaceBall(0.5f, 0);
  SetArounds();
  EXPECT_EQ(dribble.GetBallAngle(90.0f, true), 360.0f);
  EXPECT_FALSE(dribble.CanDribble(90.0f));
  DribbleAccount account;
  Command c;
  EXPECT_FALSE(dribble.TwoStepDribble(90.0f, 360.0f, 1.0f, account, c));
  EXPECT_EQ(account.kind, 0);
  EXPECT_FALSE(dribble.KickAdjust(90.0f, 360.0f, 0.0f, account, c));
  // In open field along the pitch a side spot exists, an outer one first.
  wm::Self.pos = TVector<float>(0, 0);
  PlaceBall(0.5f, 0);
  const float side = dribble.GetBallAngle(0.0f, true);
  ASSERT_NE(side, 360.0f);
  EXPECT_GT(std::fabs(side), 50.0f);
  EXPECT_TRUE(dribble.CanDribble(0.0f));
}

TEST_F(DribbleTest, CoveredSideIsAvoided) {
  // An opponent beside the dash on the positive side covers the spots there.
  PlaceBall(0.5f, 0);
  PlaceOpponent(13, TVector<float>(0.6f, 0) + Polar2Vector(2.8f, 80.0f));
  SetArounds();
  const float side = dribble.GetBallAngle(0.0f, true);
  ASSERT_NE(side, 360.0f);
  EXPECT_LT(side, 0.0f);
}

TEST_F(DribbleTest, KickAdjustPutsTheBallAtTheDesiredDistance) {
  // Replayed by the server's kick rule: the ball ends desired_kickarea from N on the
  // asked side.
  const struct {
    float bx, by, side;
  } cases[] = {{0.5f, 0.0f, 90.0f}, {0.5f, 0.3f, -60.0f}, {-0.4f, 0.4f, 45.0f}};
  for (const auto& c : cases) {
    PlaceBall(c.bx, c.by);
    DribbleAccount account;
    Command cmd;
    ASSERT_TRUE(dribble.KickAdjust(0.0f, c.side, 0.0f, account, cmd)) << c.side;
    ASSERT_EQ(cmd.type, CMD_kick);
    EXPECT_EQ(account.kind, 3);
    const TVector<float> end =
        wm::ball.pos + wm::ball.vel + Polar2Vector(cmd.param1 * Skill::action.Kickrate(), cmd.param2);
    const TVector<float> n = wm::Self.PredictPos(1);
    EXPECT_NEAR((end - n).mod(), ClientParam::desired_kickarea, 0.02f) << c.side;
    EXPECT_NEAR(NormalizeAngle((end - n).Angle() - c.side), 0.0f, 2.0f) << c.side;
  }
}

TEST_F(DribbleTest, AvoidEnemyKeepsOutOfOpponentReach) {
  PlaceBall(0.5f, 0);
  PlaceOpponent(13, TVector<float>(1.6f, 0.3f));
  SetArounds();
  Command c;
  ASSERT_TRUE(dribble.AvoidEnemy(c));
  ASSERT_EQ(c.type, CMD_kick);
  const TVector<float> end = wm::ball.pos + Polar2Vector(c.param1 * Skill::action.Kickrate(), c.param2);
  const Player& o = wm::TheirTeam[1];
  EXPECT_GT((end - o.PredictPos(1)).mod(), o.kickable_area);
  // The ball out of reach: no spot can be kicked to.
  PlaceBall(1.2f, 0);
  EXPECT_FALSE(dribble.AvoidEnemy(c));
}

TEST_F(DribbleTest, HoldWithoutCloseOpponentStopsTheBall) {
  PlaceBall(0.7f, 0);
  SetArounds();
  Command c;
  ASSERT_TRUE(dribble.holdball(c));
  EXPECT_EQ(c.type, CMD_stay);  // already resting in the spot
}

TEST_F(DribbleTest, ProposalsByTacticKind) {
  // No opponent: every direction ends in a hold, unless holding is forbidden; the
  // proposals are otherwise the same.
  PlaceBall(0.5f, 0.3f);
  SetArounds();
  const struct {
    TacticActionKind kind;
    int holds;
  } cases[] = {{TAK_None, 5}, {TAK_DontHold, 0}, {TAK_Hold, 5}};
  Agent::mediator.ResetBuffer();
  dribble.DoDribble(0.0f, 0.5f);
  const int all = Agent::mediator.CommandCount();
  for (const auto& c : cases) {
    wm::tacticmanager.NoneAction().kind = c.kind;
    Agent::mediator.ResetBuffer();
    dribble.DoDribble(0.0f, 0.5f);
    EXPECT_EQ(all - Agent::mediator.CommandCount(), 5 - c.holds) << c.kind;
  }
  // With an opponent on the ball, an avoid kick is proposed; for kind 8 a hold follows
  // it, otherwise not.
  PlaceOpponent(13, TVector<float>(1.4f, 0.3f));
  SetArounds();
  wm::tacticmanager.NoneAction().kind = TAK_None;
  Agent::mediator.ResetBuffer();
  dribble.DoDribble(0.0f, 0.5f);
  const int plain = Agent::mediator.CommandCount();
  wm::tacticmanager.NoneAction().kind = TAK_Hold;
  Agent::mediator.ResetBuffer();
  dribble.DoDribble(0.0f, 0.5f);
  EXPECT_GT(Agent::mediator.CommandCount(), plain);
}

TEST_F(DribbleTest, LongDribbleRunLengths) {
  const struct {
    const char* role;
    TacticActionKind kind;
    TVector<float> ball;
    int min, max;
  } cases[] = {
      {"MC", TAK_None, {0, 0}, 4, 9},        {"FR", TAK_None, {0, 0}, 4, 12},
      {"FR", TAK_DontDribble, {0, 0}, 4, 11}, {"FR", TAK_None, {45, 0}, 3, 9},
      {"ML", TAK_None, {0, 0}, 4, 12},
  };
  for (const auto& c : cases) {
    SetRole(c.role);
    wm::tacticmanager.NoneAction().kind = c.kind;
    PlaceBall(c.ball.x, c.ball.y);
    LongDribble search;
    EXPECT_EQ(search.min_cycles, c.min) << c.role << c.kind;
    EXPECT_EQ(search.max_cycles, c.max) << c.role << c.kind;
  }
}

TEST_F(DribbleTest, LongDribbleFindsFreeSpaceAndRestoresTheSelfEstimate) {
  SetRole("FR");
  wm::Self.pos = TVector<float>(10, 0);
  PlaceBall(0.5f, 0);
  SetArounds();
  Skill::interception.SetSelfIT();
  // The search leaves the estimator loaded with the agent as any player is loaded, not
  // with the own-plan parameters (whose reliable area is 0.92 of the kickable area).
  Interception own;
  own.SetITPlayer(&wm::Self);
  ASSERT_NE(own.reliable_area, Skill::interception.reliable_area);
  LongDribble search;
  LongDribblePoint best = search.FindBest();
  ASSERT_TRUE(best.valid);
  EXPECT_TRUE(wm::PitchInfo.pitch_area.IsWithin(best.target));
  EXPECT_LT(std::fabs(NormalizeAngle(best.dir)), 75.0f);
  EXPECT_GT(best.safety, 0.7f);
  // Opponents crowding every way forward: no long dribble.
  int n = 12;
  for (float a = -90; a <= 90 && n <= 22; a += 20) PlaceOpponent(n++, wm::Self.pos + Polar2Vector(2.5f, a), a + 180);
  SetArounds();
  LongDribble crowded;
  best = crowded.FindBest();
  EXPECT_FALSE(best.valid);
  EXPECT_EQ(Skill::interception.dash_rate, own.dash_rate);
  EXPECT_EQ(Skill::interception.speed_max, own.speed_max);
  EXPECT_EQ(Skill::interception.reliable_area, own.reliable_area);
  EXPECT_EQ(Skill::interception.kickable_area, own.kickable_area);
  EXPECT_EQ(Skill::interception.dash_power, own.dash_power);
}

// An opponent's information is as old as his latest position, seen or heard: one heard a
// cycle ago weighs as one seen a cycle ago, not as one last seen six cycles ago.
TEST_F(DribbleTest, LongDribbleAgesAnOpponentByHisLatestPosition) {
  SetRole("FR");
  wm::Self.pos = TVector<float>(10, 0);
  PlaceBall(0.5f, 0);
  auto safeties = [&](int seen, int heard) {
    PlaceOpponent(14, TVector<float>(20, 6), 180);
    Player& o = wm::TheirTeam[14 - 12];
    o.bodyfacing_ring.Store(wm::CurrentCycle(), 180.0f);  // his body known now
    o.last_seen_time = seen;
    o.pos_time = heard;
    SetArounds();
    LongDribble search;
    search.MakeOppMovement();
    search.MakeLongDribble();
    std::vector<float> out;
    for (int i = 0; i < LongDribble::kDirections; ++i)
      for (int j = search.min_cycles; j <= search.max_cycles; ++j)
        out.push_back(search.points[i][j].valid ? search.points[i][j].safety : -1.0f);
    return out;
  };
  const std::vector<float> fresh = safeties(49, 49);
  EXPECT_EQ(safeties(44, 49), fresh);  // seen 6 cycles ago, heard 1 cycle ago
  EXPECT_NE(safeties(44, 44), fresh);  // nothing since 6 cycles ago
}

// Ratings within 0.001 of the best go to the run nearer 8 cycles; a chain of such ties
// does not lower the rating to beat.
TEST_F(DribbleTest, LongDribbleTiesGoTowardEightCyclesWithoutDrifting) {
  SetRole("MC");
  PlaceBall(0.5f, 0);
  LongDribble search;
  search.min_cycles = 4;
  search.max_cycles = 12;
  for (auto& row : search.points)
    for (LongDribblePoint& p : row) p = LongDribblePoint();
  auto set = [&](int j, float safety) {
    LongDribblePoint& p = search.points[0][j];
    p.valid = true;
    p.dir = 0.0f;
    p.cycles = j;
    p.gain = 1.0f;
    p.safety = safety;
  };
  set(4, 0.9f);
  set(6, 0.9f - 0.0008f);  // a tie with the best: nearer 8, taken
  set(8, 0.9f - 0.0016f);  // a tie with the one before only: 0.0016 below the best
  EXPECT_EQ(search.PickBest().cycles, 6);
  set(10, 0.9f);  // an equal rating as far from 8 as the one taken: the later one
  EXPECT_EQ(search.PickBest().cycles, 10);
}

// An opponent goalkeeper within 3 m of a target cuts that run's safety to a fifth, on top
// of his chance to get the ball. Frozen by his tackle for the whole run he has no such
// chance, so the same opponent as a field player leaves every safety as it is, and as the
// goalkeeper only the runs ending within 3 m of him lose four fifths.
TEST_F(DribbleTest, LongDribbleGoalkeeperNearATargetCutsItsSafetyToAFifth) {
  SetRole("FR");
  wm::Self.pos = TVector<float>(20, 0);
  PlaceBall(0.5f, 0);
  auto safeties = [&](bool goalie) {
    PlaceOpponent(14, TVector<float>(25, 2), 180);
    Player& o = wm::TheirTeam[14 - 12];
    o.bodyfacing_ring.Store(wm::CurrentCycle(), 180.0f);  // his body known
    o.tackle_remaining = 30;
    o.is_goalie = goalie;
    SetArounds();
    return Searched();
  };
  const LongDribble field_player = safeties(false);
  const LongDribble goalie = safeties(true);
  const TVector<float> at = wm::TheirTeam[14 - 12].pos;
  int near = 0, far = 0;
  for (int i = 0; i < LongDribble::kDirections; ++i) {
    for (int j = field_player.min_cycles; j <= field_player.max_cycles; ++j) {
      const LongDribblePoint& f = field_player.points[i][j];
      const LongDribblePoint& g = goalie.points[i][j];
      if (!f.valid || !g.valid || f.safety <= 0.0f) continue;
      const float apart = (at - f.target).mod();
      const bool within = apart < 3.0f;
      EXPECT_NEAR(g.safety, within ? 0.2f * f.safety : f.safety, 1e-5f)
          << "direction " << f.dir << " cycles " << j << " at " << apart << " m";
      ++(within ? near : far);
    }
  }
  EXPECT_GT(near, 0);
  EXPECT_GT(far, 0);
}

// "Don't dribble": a run whose direction, less the direction to the action's target (for
// this kind the origin), is below 10 degrees as a signed difference is shut, so every run
// to the right of the target's direction as well; every other run stays as it was.
TEST_F(DribbleTest, LongDribbleDontDribbleShutsTheRunsTowardsTheTarget) {
  SetRole("FR");
  wm::Self.pos = TVector<float>(-20, 1.5f);  // the origin 4.3 degrees to the right
  PlaceBall(0.5f, 0);
  SetArounds();
  const TVector<float> me = wm::Self.pos;
  auto towards = [&](const LongDribblePoint& p) {
    return NormalizeAngle((p.target - me).Angle() - (TVector<float>() - me).Angle()) < 10.0f;
  };
  auto search = [](TacticActionKind kind) {
    wm::tacticmanager.NoneAction().kind = kind;
    return Searched();
  };
  const LongDribble free_runs = search(TAK_None);
  const LongDribble dont = search(TAK_DontDribble);
  // Exactly the runs towards it are shut; the rest stay as they are.
  int open = 0, shut = 0;
  for (int i = 0; i < LongDribble::kDirections; ++i) {
    for (int j = dont.min_cycles; j <= dont.max_cycles; ++j) {
      const LongDribblePoint& p = free_runs.points[i][j];
      if (!p.valid) continue;
      ++(towards(p) ? shut : open);
      EXPECT_EQ(dont.points[i][j].valid, !towards(p)) << "direction " << p.dir << " cycles " << j;
    }
  }
  EXPECT_GT(open, 0);
  EXPECT_GT(shut, 0);
  wm::tacticmanager.NoneAction().kind = TAK_DontDribble;
  LongDribble pick;
  const LongDribblePoint best = pick.FindBest();
  ASSERT_TRUE(best.valid);
  EXPECT_FALSE(towards(best));
}

TEST_F(DribbleTest, LongDribbleOpponentChanceByCycles) {
  // The opponent reaches a ball resting at the target in c cycles; the point needs n.
  PlaceOpponent(13, TVector<float>(5, 0));
  LongDribble search;
  LongDribblePoint p;
  p.valid = true;
  p.target = TVector<float>(5, 0.5f);
  p.ball_pos = p.target;
  OppInfo opp;
  opp.pos = TVector<float>(5, 0);
  opp.number = 13;
  p.cycles = 10;
  EXPECT_EQ(search.OppCanGetBall(p, opp), 1.0f);
  p.valid = false;
  EXPECT_EQ(search.OppCanGetBall(p, opp), 1.0f);
  // Too far to get there at all.
  p.valid = true;
  opp.pos = TVector<float>(-30, 0);
  EXPECT_EQ(search.OppCanGetBall(p, opp), 0.0f);
}

// ---------------------------------------------------------------------------------------
// The break-through dribble
// ---------------------------------------------------------------------------------------

TEST_F(DribbleTest, RidStateAndDribbleAngleByOpponentLayout) {
  SetRole("MC");
  wm::Self.pos = TVector<float>(10, 0);
  PlaceBall(0.5f, 0);
  const struct {
    const char* what;
    const char* role;
    TVector<float> opps[2];
    int count;
    int state;
    float angle;
  } cases[] = {
      {"nobody", "MC", {}, 0, GRS_Free, 0.0f},
      {"left only", "MC", {{22, -3}}, 1, GRS_SameSide, -4.0f},
      {"right only", "MC", {{22, 3}}, 1, GRS_SameSide, 4.0f},
      {"both, wide: clamped", "MC", {{14, -9}, {14, 2}}, 2, -1, -30.0f},
      {"side forward, one", "FR", {{22, 3}}, 1, GRS_Blocked, 4.0f},
      {"side forward, none", "FR", {}, 0, GRS_Free, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
    for (int i = 0; i < c.count; ++i) PlaceOpponent(13 + i, c.opps[i]);
    SetArounds();
    SetRole(c.role);
    crazy.ResetAll();
    crazy.corridor.SetParamForSelfDribble(0.0f);
    crazy.SetGetRidState();
    crazy.DecideDribbleAngle();
    if (c.state >= 0) {
      EXPECT_EQ(crazy.rid_state, c.state);
    }
    EXPECT_NEAR(crazy.dribble_angle, c.angle, 1e-3);
    EXPECT_TRUE(crazy.angle_set);
  }
}

TEST_F(DribbleTest, BreakThroughGateByPlaceAndStamina) {
  SetRole("MC");
  SetArounds();
  const struct {
    float x, stamina;
    CrazyAction previous;
    bool stops;
  } cases[] = {
      {0, 3499, CA_None, true},      {0, 3500, CA_None, false},  {35, 2499, CA_None, true},
      {35, 2501, CA_None, false},    {35.01f, 4000, CA_None, true}, {-0.01f, 4000, CA_None, true},
      {35.01f, 4000, CA_Dash, false},
  };
  for (const auto& c : cases) {
    crazy.ResetAll();
    crazy.previous_action = c.previous;
    wm::Self.pos = TVector<float>(c.x, 0);
    wm::Self.stamina = c.stamina;
    // The ball far and free: the decision itself answers false without a reset.
    PlaceBall(5, 0);
    crazy.ICanCrazyDribble();
    // A stop resets the previous action; passing on to the decision ends in a reset
    // as well here, so the difference shows in whether the gate let the follow through.
    if (c.stops) {
      EXPECT_EQ(crazy.previous_action, CA_None) << c.x << " " << c.stamina;
    }
  }
  // A back never starts it.
  SetRole("DC");
  wm::Self.pos = TVector<float>(10, 0);
  wm::Self.stamina = 8000;
  PlaceBall(0.5f, 0);
  EXPECT_FALSE(crazy.ICanCrazyDribble());
  SetRole("MC");
  EXPECT_TRUE(crazy.ICanCrazyDribble());
  // A lost ball answers false and keeps the state.
  crazy.previous_action = CA_Turn;
  wm::ball.lost = true;
  EXPECT_FALSE(crazy.ICanCrazyDribble());
  EXPECT_EQ(crazy.previous_action, CA_Turn);
  wm::ball.lost = false;
}

TEST_F(DribbleTest, BreakThroughCandidateRejections) {
  wm::Self.pos = TVector<float>(10, 0);
  wm::Self.vel = TVector<float>(0.5f, 0);
  wm::Self.speed = 0.5f;
  PlaceBall(0.6f, 0.2f, 0.5f, 0);
  crazy.PredictSelfPos(0.0f, 11);
  // Accepted: ahead of the run at a moderate distance.
  EXPECT_TRUE(crazy.AddOneDribblePoint(3, 2, 30, 0.3f, 60));
  ASSERT_EQ(crazy.candidates.size(), 1u);
  EXPECT_TRUE(crazy.candidates[0].valid);
  EXPECT_LE(crazy.candidates[0].misses, 2.0f);
  const struct {
    const char* what;
    int n;
    float m, r, e, o;
  } rejected[] = {
      {"farther than allowed", 3, 2, 0.5f, 0.3f, 60},
      {"too much power", 1, 9, 30, -5.0f, 0},
      {"through the body", 2, 9, 30, 1.085f, 0},
  };
  for (const auto& c : rejected) {
    EXPECT_FALSE(crazy.AddOneDribblePoint(c.n, c.m, c.r, c.e, c.o)) << c.what;
  }
  EXPECT_EQ(crazy.candidates.size(), 1u);
  // Equal priorities: the first stays the best.
  crazy.candidates.push_back(crazy.candidates[0]);
  crazy.candidates[1].target = TVector<float>(99, 99);
  ASSERT_TRUE(crazy.LogBestDribblePoint());
  EXPECT_NE(crazy.best.target.x, 99.0f);
}

TEST_F(DribbleTest, NothingPendingEnrollsNothingAndResets) {
  crazy.active = true;
  crazy.pending_action = CA_None;
  Agent::mediator.ResetBuffer();
  crazy.DoCrazyDribble(1.0f);
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
  EXPECT_FALSE(crazy.active);
  crazy.pending_action = CA_Dash;
  crazy.follow_cycles = 2;
  crazy.DoCrazyDribble(1.0f);
  EXPECT_EQ(Agent::mediator.CommandCount(), 1);
  EXPECT_EQ(crazy.follow_cycles, 1);
  EXPECT_EQ(crazy.previous_action, CA_Dash);
  EXPECT_EQ(crazy.pending_action, CA_None);
  PrioredCommand best;
  Agent::mediator.Getbestaction(best);
  EXPECT_EQ(best.action_type, Action_fast_dribble);
}

// ---------------------------------------------------------------------------------------
// Closed loops on the server model
// ---------------------------------------------------------------------------------------

class DribbleLoop : public DribbleTest {
 public:
  void SetUp() override {
    DribbleTest::SetUp();
    servermodel::Config config;
    config.noise = false;
    config.kick_off_steps = 0;
    model = new servermodel::Model(config);
    me = model->add_player("Alpha");
    model->set_play_mode({servermodel::Mode::PlayOn, 0});
  }
  void TearDown() override {
    delete model;
    DribbleTest::TearDown();
  }
  static TVector<float> V(const servermodel::Vec& v) {
    return TVector<float>(static_cast<float>(v.x), static_cast<float>(v.y));
  }
  // The agent, the ball and the opponents from the model.
  void Sense() {
    const servermodel::Player& p = model->player(me);
    MySelf& s = wm::Self;
    ++cycle;
    wm::SetCurrentCycle(cycle);
    wm::situation.CurrentTime = cycle;
    s.pos = V(p.pos);
    s.vel = V(p.vel);
    s.speed = s.vel.mod();
    s.vel_dir = s.vel.Angle();
    s.bodyfacing = NormalizeAngle(static_cast<float>(p.body_deg()));
    s.effort = static_cast<float>(p.effort);
    s.stamina = static_cast<float>(p.stamina);
    s.last_seen_time = cycle;
    for (size_t i = 0; i < opponents.size(); ++i) {
      const servermodel::Player& o = model->player(opponents[i]);
      PlaceOpponent(13 + static_cast<int>(i), V(o.pos), static_cast<float>(o.body_deg()));
      wm::TheirTeam[1 + i].vel = V(o.vel);
    }
    const servermodel::Ball& b = model->ball();
    PlaceBall(static_cast<float>(b.pos.x) - s.pos.x, static_cast<float>(b.pos.y) - s.pos.y,
              static_cast<float>(b.vel.x), static_cast<float>(b.vel.y));
    wm::FieldInfo.SetArounds();
  }
  void Act(const Command& c) {
    char text[64] = "";
    switch (c.type) {
      case CMD_kick: std::snprintf(text, sizeof text, "(kick %.2f %.2f)", c.param1, c.param2); break;
      case CMD_dash: std::snprintf(text, sizeof text, "(dash %.2f)", c.param1); break;
      case CMD_turn: std::snprintf(text, sizeof text, "(turn %.2f)", c.param2); break;
      default: break;
    }
    if (text[0] != '\0') model->receive(me, text);
    model->step();
  }
  float BallDistance(int id) const {
    const servermodel::Player& p = model->player(id);
    const servermodel::Ball& b = model->ball();
    return static_cast<float>(std::hypot(b.pos.x - p.pos.x, b.pos.y - p.pos.y));
  }
  // One cycle of the dribble along dir, the Mediator's best proposal sent.
  void DribbleCycle(float dir) {
    Sense();
    Agent::mediator.ResetBuffer();
    if (wm::ball.kickable) dribble.DoDribble(dir, 0.8f);
    PrioredCommand best;
    Agent::mediator.Getbestaction(best);
    if (!wm::ball.kickable) {
      // Between touches the agent runs after the ball as the interception would.
      Agent::motion.go_to(wm::ball.PredictPos(1), 1.0f, best);
    }
    Act(best);
  }

  servermodel::Model* model = nullptr;
  int me = -1;
  std::vector<int> opponents;
  int cycle = 100;
};

TEST_F(DribbleLoop, DribblesAlongALineAndKeepsTheBall) {
  SetRole("MC");
  model->place_player(me, {-20, 0}, 0);
  model->place_ball({-19.5, 0.2});
  int out_of_reach = 0;
  for (int i = 0; i < 40; ++i) {
    DribbleCycle(0.0f);
    if (BallDistance(me) > 3.0f) ++out_of_reach;
  }
  const servermodel::Player& p = model->player(me);
  EXPECT_GT(p.pos.x, -20 + 10);  // real progress along the line
  EXPECT_LT(std::fabs(p.pos.y), 6.0);
  EXPECT_EQ(out_of_reach, 0);
  EXPECT_LT(BallDistance(me), 2.5f);
}

TEST_F(DribbleLoop, GoesRoundOrShieldsFromAnOpponentInTheWay) {
  SetRole("MC");
  model->place_player(me, {-20, 0}, 0);
  model->place_ball({-19.5, 0.2});
  opponents.push_back(model->add_player("Beta"));
  model->place_player(opponents[0], {-15, 0}, 180);
  int opponent_touches = 0;
  for (int i = 0; i < 30; ++i) {
    DribbleCycle(0.0f);
    if (BallDistance(opponents[0]) < ServerParam::kickable_area) ++opponent_touches;
  }
  EXPECT_EQ(opponent_touches, 0);
  EXPECT_LT(BallDistance(me), 3.0f);
}

// The break-through dribble on the server model, nobody in front: a kick leaves the chosen
// candidate's cycles - 1 follow dashes. Here the ball is then knocked out of reach along
// the body, and the dribble follows it with a dash, one follow cycle fewer each time, for
// as long as the ball's next position stays in the corridor along the body (2.17 m wide);
// the first cycle it does not, the dribble ends and proposes nothing.
TEST_F(DribbleLoop, BreakThroughFollowsTheKickedBallWhileItStaysInTheCorridor) {
  struct Case {
    const char* what;
    float y[2];  // where the ball rolls, across, before each of the two follow cycles
    int dashes;  // follow dashes before the end
  } cases[] = {
      {"stays in the corridor", {0.2f, 0.3f}, 2},
      {"leaves it after the first dash", {0.2f, 1.6f}, 1},
      {"leaves it at once", {1.6f, 1.6f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    crazy.ResetAll();
    model->place_player(me, {10, 0}, 0);
    model->place_ball({10.5, 0.2});
    Sense();
    Agent::mediator.ResetBuffer();
    ASSERT_TRUE(crazy.ICanCrazyDribble());
    ASSERT_GE(crazy.pending_action, CA_ThroughKick);
    ASSERT_LE(crazy.pending_action, CA_OppSideKick);
    crazy.DoCrazyDribble(1.0f);
    ASSERT_EQ(crazy.best.cycles, 3);
    EXPECT_EQ(crazy.follow_cycles, 2);
    PrioredCommand kick;
    Agent::mediator.Getbestaction(kick);
    ASSERT_EQ(kick.type, CMD_kick);
    Act(kick);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      // The ball 2 m ahead of the player, out of his reach, rolling on along the body.
      const servermodel::Player& p = model->player(me);
      model->place_ball({p.pos.x + 2.0, c.y[k]}, {0.6, 0});
      Sense();
      ASSERT_FALSE(wm::ball.kickable);
      Agent::mediator.ResetBuffer();
      const bool on = crazy.ICanCrazyDribble();
      EXPECT_EQ(on, k < c.dashes);
      if (!on) {
        EXPECT_FALSE(crazy.active);
        EXPECT_EQ(crazy.follow_cycles, 0);
        EXPECT_EQ(crazy.previous_action, CA_None);
        break;
      }
      EXPECT_EQ(crazy.pending_action, CA_Dash);
      crazy.DoCrazyDribble(1.0f);
      EXPECT_EQ(crazy.follow_cycles, 1 - k);
      PrioredCommand dash;
      Agent::mediator.Getbestaction(dash);
      ASSERT_EQ(dash.type, CMD_dash);
      EXPECT_NEAR(dash.param1, Skill::action.Max_DashEffect() / Skill::action.Dashrate(), 1e-3f);
      Act(dash);
    }
  }
}

}  // namespace
