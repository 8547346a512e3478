// Set plays by play mode: the restart-point variants, the goalkeeper's moves and kick
// after its catch, the pressure on their goal kick, the penalty shoot-out and the
// mode changes that feed them; the goalkeeper's free kick and the kick-off on the
// server model.
#include "decision/setplay.h"
#include "support/self_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decision/Script.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "servermodel/model.h"
#include "setplay_fixture.h"
#include "support/udp_sink.h"
#include "support/wm_scene.h"
#include "worldmodel/formationset.h"
#include "worldmodel/playertype.h"

namespace {

using testsupport::PlaceBall;
using testsupport::UdpSink;

std::vector<std::string> Moves(const std::vector<std::string>& sent) {
  std::vector<std::string> out;
  for (const std::string& d : sent)
    if (d.rfind("(move", 0) == 0) out.push_back(d.substr(0, d.size() - 1));
  return out;
}

using SetPlayTest = SetPlayScene;

// The positions of a set play by uniform number.
TEST_F(SetPlayTest, SetPlayEntriesByUniformNumber) {
  Set_Play play;
  EXPECT_FALSE(play.IsRole(3));
  EXPECT_EQ(play.GetSetPlayPos(3), TVector<float>(-1.0f, -1.0f));
  EXPECT_TRUE(play.AddRole(3, TVector<float>(-10, 5)));
  EXPECT_TRUE(play.AddRole(3, TVector<float>(-12, 6)));  // replaced, not doubled
  EXPECT_EQ(play.count, 1);
  EXPECT_TRUE(play.IsRole(3));
  EXPECT_EQ(play.GetSetPlayPos(3), TVector<float>(-12, 6));
  EXPECT_FALSE(play.AddRole(0, TVector<float>()));
  EXPECT_FALSE(play.AddRole(12, TVector<float>()));
  for (int n = 1; n <= 11; ++n) EXPECT_TRUE(play.AddRole(n, TVector<float>(-static_cast<float>(n), 0)));
  EXPECT_EQ(play.count, 11);
  Be(7);
  EXPECT_EQ(play.GetMySetPlayPos(), TVector<float>(-7, 0));
  // Seen lately: the agent and a teammate with an entry; nobody without one.
  SetCycle(100);
  wm::Self.last_seen_time = 99;
  wm::MyTeam[4].last_seen_time = 90;
  EXPECT_TRUE(play.RecentSeen(7, 1));
  EXPECT_TRUE(play.RecentSeen(5, 10));
  EXPECT_FALSE(play.RecentSeen(5, 9));
  Set_Play empty;
  EXPECT_FALSE(empty.RecentSeen(5, 100));
}

TEST_F(SetPlayTest, KickOffSpotWithinRangeAndTheRoleExchange) {
  PlaceSelf(-10, 0, 0);
  EXPECT_TRUE(BeforeKickOff::within_range(TVector<float>(-10, 1.73f)));
  EXPECT_FALSE(BeforeKickOff::within_range(TVector<float>(-10, 1.74f)));
  // Exchange_Map: pairs "a b" separated by '['; with the flag off every named number is
  // on its own role again.
  const TRoleMap saved = wm::rolemap;
  char map[sizeof ClientParam::Exchange_Map];
  std::memcpy(map, ClientParam::Exchange_Map, sizeof map);
  std::snprintf(ClientParam::Exchange_Map, sizeof ClientParam::Exchange_Map, "2 4[4 2[7 8[8 7");
  BeforeKickOff kickoff;
  kickoff.ToBeWhoIAmReally(true);
  EXPECT_EQ(wm::rolemap.RoleOfNumber(2), 4);
  EXPECT_EQ(wm::rolemap.RoleOfNumber(4), 2);
  EXPECT_EQ(wm::rolemap.RoleOfNumber(7), 8);
  EXPECT_EQ(wm::rolemap.RoleOfNumber(8), 7);
  EXPECT_EQ(wm::rolemap.RoleOfNumber(3), 3);
  kickoff.ToBeWhoIAmReally(false);
  for (int n : {2, 4, 7, 8}) EXPECT_EQ(wm::rolemap.RoleOfNumber(n), n) << n;
  std::memcpy(ClientParam::Exchange_Map, map, sizeof map);
  wm::rolemap = saved;
}

// The kick-off places by the letters of each role name, worked by hand: every role stands
// at a fixed defensive point for the ball at the centre spot.
TEST_F(SetPlayTest, KickOffPlacesByRoleLetters) {
  struct Case {
    int number;
    const char* name;
    TVector<float> at;           // its defensive point for the ball at (0, 0)
    TVector<float> ours, theirs;  // its place at the own and at their kick-off
  } cases[] = {
      {3, "DC", {-20, 5}, {-27, 3.25f}, {-28, 2.5f}},
      {2, "DL", {-15, -20}, {-26, -16}, {-24.3f, -16}},
      {7, "MC", {-5, 4}, {-14, 3.4f}, {-14, 3.4f}},
      {9, "FC", {-3, 2}, {-2.2f, 2}, {-9.65f, 1.5f}},
      {10, "FL", {2, -10}, {-2, -10}, {-1, -7.5f}},
      {5, "CD", {-20, 5}, {-26.2f, 3.25f}, {-28, 1.875f}},  // a back and, by its C, a forward
  };
  tPlayerType types[6];
  const tPlayerType* saved_types[tFormation::ROLES];
  TVector<float> saved_home[tFormation::ROLES];
  tActivity saved_activity[tFormation::ROLES];
  for (int r = 0; r < tFormation::ROLES; ++r) {
    saved_types[r] = wm::formationset.RoleType[r];
    saved_home[r] = wm::formationset.HomePos[r];
    saved_activity[r] = wm::formationset.Activity[r];
  }
  const TRoleMap saved_map = wm::rolemap;
  const bool saved_exchange = ClientParam::IsExchange_Formation;
  ClientParam::IsExchange_Formation = false;
  wm::rolemap = TRoleMap();
  for (int k = 0; k < 6; ++k) {
    const Case& c = cases[k];
    std::snprintf(types[k].name, sizeof types[k].name, "%s", c.name);
    for (int i = 0; i < SBP_NX; ++i)
      for (int j = 0; j < SBP_NY; ++j) types[k].grid[0][i][j] = types[k].grid[1][i][j] = c.at;
    wm::formationset.RoleType[c.number] = &types[k];
    wm::formationset.HomePos[c.number] = TVector<float>();
    wm::formationset.Activity[c.number] = tActivity();
  }
  Be(7);
  for (KickOff_Mode side : {KO_Mine, KO_Theirs}) {
    wm::situation.KickOffMode = side;
    BeforeKickOff kickoff;
    kickoff.set_roles();
    for (const Case& c : cases) {
      const TVector<float> want = side == KO_Mine ? c.ours : c.theirs;
      const TVector<float> got = kickoff.GetSetPlayPos(c.number);
      EXPECT_NEAR(got.x, want.x, 1e-4f) << c.name << " side " << side;
      EXPECT_NEAR(got.y, want.y, 1e-4f) << c.name << " side " << side;
    }
    EXPECT_EQ(wm::situation.setplayphase, SPP_Prepare);
  }
  for (int r = 0; r < tFormation::ROLES; ++r) {
    wm::formationset.RoleType[r] = saved_types[r];
    wm::formationset.HomePos[r] = saved_home[r];
    wm::formationset.Activity[r] = saved_activity[r];
  }
  wm::rolemap = saved_map;
  ClientParam::IsExchange_Formation = saved_exchange;
}

TEST_F(SetPlayTest, RestartPointVariantChangesEveryHundredCycles) {
  struct Case {
    int start, variant;
    float left_move_x;
  } cases[] = {{0, 0, -38.5f}, {100, 1, -44.5f}, {250, 2, -40.5f}, {300, 0, -38.5f}, {1450, 2, -40.5f}, {-1, 0, -38.5f}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetplaySolutions::Variant(c.start), c.variant) << c.start;
    wm::situation.ModeChangeTime = c.start;
    SetplaySolutions s;
    s.setpoints();
    EXPECT_FLOAT_EQ(s.leftmove.x, c.left_move_x);
    EXPECT_FLOAT_EQ(s.leftmove.y, -18.5f);
    EXPECT_FLOAT_EQ(s.rightmove.y, 18.5f);
    EXPECT_FLOAT_EQ(s.leftreceive.y, -25.0f);
    EXPECT_FLOAT_EQ(s.rightposition.y, 17.0f);
  }
}

// With two moves allowed: nothing before elapsed 25, the first move at 25, the second
// at 50, the kick at 51; with an odd thousand the last move and the kick go left.
TEST_F(SetPlayTest, GoalkeeperMovesTwiceThenKicksToTheReceivePointOfThatSide) {
  for (int start : {1200, 2100}) {
    SCOPED_TRACE(start);
    const bool odd = start / 1000 == 1;
    Be(1);
    wm::Self.is_goalie = true;
    wm::situation.GoalieKickMode = true;
    GoalieSetPlay& keeper = Agent::setplay.goalie;
    keeper.move_count = 2;
    PlaceSelf(-48.0f, 5.0f, 0.0f);
    PlaceBall(0.5f, 0.0f);
    UdpSink sink;
    std::vector<std::string> moves;
    for (int elapsed : {24, 25, 49, 50}) {
      Mode(PM_My_Goalie_Catch_Ball, start, start + elapsed);
      keeper.going();
      const std::vector<std::string> m = Moves(sink.TakeAll());
      moves.push_back(m.empty() ? "-" : m[0]);
      PlaceBall(0.5f, 0.0f);  // the ball stays in hand
    }
    const std::string first = odd ? "(move -38.50 18.50)" : "(move -38.50 -18.50)";
    const std::string second = odd ? "(move -38.50 -18.50)" : "(move -38.50 18.50)";
    EXPECT_EQ(moves, (std::vector<std::string>{"-", first, "-", second}));
    EXPECT_EQ(keeper.move_count, 0);
    // The world model stands where the move put the keeper and the ball.
    EXPECT_FLOAT_EQ(wm::Self.pos.y, odd ? -18.5f : 18.5f);
    Agent::mediator.ResetBuffer();
    keeper.going();  // elapsed 50: not yet
    EXPECT_EQ(Agent::mediator.CommandCount(), 0);
    Mode(PM_My_Goalie_Catch_Ball, start, start + 51);
    keeper.going();
    EXPECT_EQ(Best().type, CMD_kick);
    EXPECT_EQ(keeper.move_count, -1);
    Agent::mediator.ResetBuffer();
  }
}

// An own restart is kicked without its looks, waits and moves once the referee would
// soon drop the ball, or the half would end on it.
TEST_F(SetPlayTest, RestartIsDueBeforeTheDropBallAndBeforeTheHalfEnds) {
  const int drop = ServerParam::drop_ball_time, half = ServerParam::half_time;
  struct Case {
    int drop, half, now, elapsed;
    bool due;
  } cases[] = {
      {100, 1000, 300, 69, false}, {100, 1000, 300, 70, true},   // 30 cycles before the drop
      {200, 1000, 300, 169, false}, {200, 1000, 300, 170, true},
      {0, 1000, 300, 500, false},                                 // no drop ball
      {100, 1000, 989, 5, false}, {100, 1000, 990, 5, true},      // 10 cycles before the half ends
      {100, 1000, 1999, 5, true}, {100, 1000, 1000, 5, false},    // a new half has begun
      {100, 0, 999, 5, false},                                    // no halves
  };
  for (const Case& c : cases) {
    ServerParam::drop_ball_time = c.drop;
    ServerParam::half_time = c.half;
    wm::situation.CurrentTime = c.now;
    EXPECT_EQ(RestartIsDue(c.elapsed), c.due) << c.drop << " " << c.half << " " << c.now << " " << c.elapsed;
  }
  ServerParam::drop_ball_time = drop;
  ServerParam::half_time = half;
}

// A catch 38 cycles before the half ends: the moves are given up 10 cycles before it,
// and the keeper kicks from where it stands.
TEST_F(SetPlayTest, GoalkeeperKicksWithoutItsMovesWhenTheHalfEnds) {
  const int half = ServerParam::half_time;
  ServerParam::half_time = 1000;
  Be(1);
  wm::Self.is_goalie = true;
  wm::situation.GoalieKickMode = true;
  GoalieSetPlay& keeper = Agent::setplay.goalie;
  keeper.move_count = 2;
  PlaceSelf(-48.0f, 5.0f, 78.0f);  // facing its target (-44, 24)
  PlaceBall(0.5f, 0.0f);
  UdpSink sink;
  Mode(PM_My_Free_Kick, 962, 987);
  keeper.going();
  EXPECT_EQ(Moves(sink.TakeAll()).size(), 1u);  // the first move, at elapsed 25
  EXPECT_EQ(keeper.move_count, 1);
  PlaceSelf(-48.0f, 5.0f, 78.0f);
  PlaceBall(0.5f, 0.0f);
  Agent::mediator.ResetBuffer();
  Mode(PM_My_Free_Kick, 962, 989);
  keeper.going();
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
  Mode(PM_My_Free_Kick, 962, 990);
  keeper.going();
  EXPECT_EQ(Best().type, CMD_kick);
  EXPECT_EQ(keeper.move_count, -1);
  EXPECT_TRUE(Moves(sink.TakeAll()).empty());
  ServerParam::half_time = half;
}

TEST_F(SetPlayTest, GoalkeeperWithoutTheRestartDefendsAndOneWithoutTheBallWalksToIt) {
  Be(1);
  wm::Self.is_goalie = true;
  Mode(PM_My_Free_Kick, 100, 110);
  PlaceSelf(-45.0f, 0.0f, 0.0f);
  PlaceBall(20.0f, 5.0f);
  wm::situation.GoalieKickMode = false;
  Agent::setplay.goalie.going();
  EXPECT_EQ(wm::situation.setplayphase, SPP_GoalieNoRestart);
  wm::situation.GoalieKickMode = true;
  Agent::mediator.ResetBuffer();
  Agent::setplay.goalie.going();
  EXPECT_EQ(wm::situation.setplayphase, SPP_Prepare);
  EXPECT_NE(Best().type, CMD_none);
  // An invalid ball: nothing at all.
  wm::ball.conf = 0.1f;
  wm::situation.setplayphase = SPP_Begin;
  Agent::mediator.ResetBuffer();
  Agent::setplay.goalie.going();
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
  EXPECT_EQ(wm::situation.setplayphase, SPP_Begin);
}

class KillGoalieKickTest : public SetPlayTest {
 protected:
  void SetUp() override {
    SetPlayTest::SetUp();
    ClientParam::AG_IKnowTheirGoalieKick = true;
    ClientParam::KillTheirGoalieKick = true;
    Mode(PM_Their_Goal_Kick, 100, 110);
    PlaceSelf(20.0f, 0.0f, 0.0f);
    wm::ball.pos = TVector<float>(47.0f, 9.0f);
    wm::ball.conf = 1.0f;
  }
  void TearDown() override {
    ClientParam::AG_RecommendedPoint.clear();
    ClientParam::AG_IKnowTheirGoalieKick = false;
    ClientParam::KillTheirGoalieKick = false;
    SetPlayTest::TearDown();
  }
  static void Points(std::initializer_list<TVector<float>> points) {
    ClientParam::AG_RecommendedPoint.clear();
    for (const TVector<float>& p : points) {
      ClientParam::RecommendedPoint r;
      r.pos = p;
      ClientParam::AG_RecommendedPoint.push_back(r);
    }
  }
};

TEST_F(KillGoalieKickTest, PointsBetweenTheCentreAndTheSideBandsGiveNobodyAPart) {
  Points({TVector<float>(30, 2.5f), TVector<float>(30, -3.4f), TVector<float>(50, 0)});
  for (int role = 2; role <= 11; ++role) {
    Be(role);
    EXPECT_FALSE(Agent::setplay.newsetplay.SmartKillGoalieKick()) << role;
  }
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
}

TEST_F(KillGoalieKickTest, ForwardsRunToTheirPointsThenWatchTheBall) {
  Points({TVector<float>(50, 0), TVector<float>(33, 1), TVector<float>(35, -8)});
  Be(10);
  EXPECT_FALSE(Agent::setplay.newsetplay.SmartKillGoalieKick());  // still running
  EXPECT_GT(Agent::mediator.CommandCount(), 0);
  // Arrived at (35, -8): a turn and a look toward (47, -9), and true.
  PlaceSelf(35.0f, -8.0f, 0.0f);
  Agent::mediator.ResetBuffer();
  EXPECT_TRUE(Agent::setplay.newsetplay.SmartKillGoalieKick());
  EXPECT_EQ(Agent::mediator.LookCount(), 1);
  // Role 9 at the centre point (33, 0); a ball only 9 m away gives no part.
  Be(9);
  PlaceSelf(33.0f, 0.0f, 0.0f);
  Agent::mediator.ResetBuffer();
  EXPECT_TRUE(Agent::setplay.newsetplay.SmartKillGoalieKick());
  wm::ball.pos = TVector<float>(40.0f, 5.0f);
  EXPECT_FALSE(Agent::setplay.newsetplay.SmartKillGoalieKick());
  // Without the coach's word nothing happens.
  ClientParam::AG_IKnowTheirGoalieKick = false;
  wm::ball.pos = TVector<float>(47.0f, 9.0f);
  EXPECT_FALSE(Agent::setplay.newsetplay.SmartKillGoalieKick());
}

// ---------------------------------------------------------------------------------------
// The penalty shoot-out.

TEST_F(SetPlayTest, ModeChangesPickTheShooterAndMirrorThePointsWithEachPenalty) {
  Situation& sit = wm::situation;
  Penalty& pen = Agent::setplay.penalty;
  sit.MySide = 'r';
  sit.TheirSide = 'l';
  Perceptron::sensory.PenaltySideLetter = 'r';
  sit.SetPlayMode(PM_My_Penalty_Setup);  // first penalty, on our side: mirrored
  EXPECT_EQ(pen.shooter, 1);
  EXPECT_EQ(pen.side, 'r');
  EXPECT_FLOAT_EQ(pen.p[5].x, -52.5f);
  EXPECT_FLOAT_EQ(pen.p[5].y, 6.0f);
  sit.SetPlayMode(PM_My_Penalty_Score);
  EXPECT_EQ(pen.count, 1);
  EXPECT_FLOAT_EQ(pen.p[5].x, 52.5f);
  sit.SetPlayMode(PM_Their_Penalty_Setup);  // counted already: no mirror
  EXPECT_FLOAT_EQ(pen.p[5].x, 52.5f);
  sit.SetPlayMode(PM_Their_Penalty_Miss);
  sit.SetPlayMode(PM_My_Penalty_Setup);
  EXPECT_EQ(pen.shooter, 2);
  EXPECT_EQ(pen.count, 2);
  EXPECT_FLOAT_EQ(pen.p[5].x, -52.5f);
  EXPECT_FLOAT_EQ(pen.p[4].x, 0.0f);
  for (int k = 0; k < 10; ++k) pen.shooter = pen.shooter % 11 + 1;
  EXPECT_EQ(pen.shooter, 1);  // the shooters go round all eleven roles
  Perceptron::sensory.PenaltySideLetter = 0;
}

TEST_F(SetPlayTest, ShooterDribblesUntilSixteenMetresThenShoots) {
  Be(7);
  Agent::setplay.penalty.shooter = 7;
  Mode(PM_My_Penalty_Taken, 100, 110);
  PlaceSelf(20.0f, 0.0f, 0.0f);
  PlaceBall(0.5f, 0.0f);
  EXPECT_TRUE(Agent::setplay.penalty.UsualPenalty());
  const PrioredCommand dribble = Best();
  ASSERT_EQ(dribble.type, CMD_kick);
  PlaceSelf(37.0f, 0.0f, 0.0f);
  PlaceBall(0.5f, 0.0f);  // 15 m from the goal centre
  Agent::mediator.ResetBuffer();
  EXPECT_TRUE(Agent::setplay.penalty.UsualPenalty());
  const PrioredCommand shot = Best();
  ASSERT_EQ(shot.type, CMD_kick);
  EXPECT_GT(shot.param1, dribble.param1);
  // Anyone else waits near the centre circle.
  Be(8);
  Agent::mediator.ResetBuffer();
  EXPECT_FALSE(Agent::setplay.penalty.UsualPenalty());
}

TEST_F(SetPlayTest, GoalkeeperTakesItsPlaceForEachSideAndCatchesTheirShot) {
  Be(1);
  wm::Self.is_goalie = true;
  Penalty& pen = Agent::setplay.penalty;
  Mode(PM_Their_Penalty_Setup, 100, 110);
  PlaceSelf(0.0f, 0.0f, 180.0f);
  PlaceBall(5.0f, 5.0f);
  EXPECT_FALSE(pen.GoaliePenalty());
  EXPECT_NE(Best().type, CMD_none);  // on the way to (-42, 0)
  // Their kick taken, the ball in reach inside the area: the catch goes out at once.
  Mode(PM_Their_Penalty_Taken, 100, 120);
  PlaceSelf(-48.0f, 0.0f, 180.0f);
  PlaceBall(-1.0f, 0.0f);
  UdpSink sink;
  pen.GoaliePenalty();
  bool caught = false;
  for (const std::string& d : sink.TakeAll()) caught = caught || d.rfind("(catch", 0) == 0;
  EXPECT_TRUE(caught);
  Agent::goalie.kicked_out = true;
  Skill::action.last_catch_cycle = -100;
  EXPECT_FALSE(pen.PenaltyDefense());
  Agent::goalie.kicked_out = false;
}

// ---------------------------------------------------------------------------------------
// On the server model.

class SetPlayClosedLoop : public SetPlayTest {
 protected:
  void Sense(servermodel::Model& m, int me) {
    const servermodel::Player& p = m.player(me);
    MySelf& s = wm::Self;
    testsupport::SenseSelf(p);
    SetCycle(m.time());
    const servermodel::Ball& b = m.ball();
    PlaceBall(static_cast<float>(b.pos.x) - s.pos.x, static_cast<float>(b.pos.y) - s.pos.y,
              static_cast<float>(b.vel.x), static_cast<float>(b.vel.y));
  }
  // One cycle of the agent on the model: the decision, then the commands it sent.
  void Act(servermodel::Model& m, int me, UdpSink& sink) {
    Agent::mediator.mediation();
    for (const std::string& d : sink.TakeAll()) m.receive(me, d.substr(0, d.size() - 1));
    m.step();
  }
};

// The keeper catches, makes its two moves and kicks the ball back into play before
// the referee would drop it.
TEST_F(SetPlayClosedLoop, FreeKickAfterTheGoalkeepersCatchIsTaken) {
  servermodel::Config config;
  config.noise = false;
  config.kick_off_steps = 0;
  servermodel::Model m(config);
  const int me = m.add_player("Alpha", true);
  m.set_play_mode({servermodel::Mode::PlayOn, 0});
  m.run_steps(3);
  m.place_player(me, {-47.0, 3.0}, 0.0);
  m.place_ball({-46.0, 3.0});
  m.receive(me, "(catch 0)");
  ASSERT_EQ(m.play_mode().mode, servermodel::Mode::FreeKick);
  Be(1);
  wm::Self.is_goalie = true;
  ServerParam::goalie_max_moves = 2;
  wm::situation.CurrentTime = m.time();
  wm::situation.PlayMode = PM_Play_On;
  // The referee's two words of the catch, as the server sends them.
  wm::situation.SetPlayMode(PM_My_Goalie_Catch_Ball);
  wm::situation.SetPlayMode(PM_My_Free_Kick);
  ASSERT_EQ(Agent::setplay.goalie.move_count, 2);
  ASSERT_TRUE(wm::situation.GoalieKickMode);
  UdpSink sink;
  int played_on = -1;
  for (int k = 0; k < 99 && played_on < 0; ++k) {
    Sense(m, me);
    Agent::mediator.ResetBuffer();
    ASSERT_EQ(wm::situation.JudgeGameState(), GS_Our_Set_Play);
    Agent::setplay.goalie.going();
    Act(m, me, sink);
    if (m.play_mode().mode == servermodel::Mode::PlayOn) played_on = k;
  }
  ASSERT_GE(played_on, 0);
  EXPECT_LT(played_on, ServerParam::drop_ball_time);
  EXPECT_EQ(m.player(me).move_count, 2);
  EXPECT_EQ(m.player(me).kick_count, 1);
  m.run_steps(10);
  EXPECT_GT(std::fabs(m.ball().pos.y), 18.5);  // on toward the receive point
}

// Before the kick-off every player goes to its spot; on the own kick-off the centre
// forward kicks the ball into play.
TEST_F(SetPlayClosedLoop, KickOffIsTakenByTheCentreForward) {
  servermodel::Config config;
  config.noise = false;
  config.kick_off_steps = 0;
  servermodel::Model m(config);
  const int me = m.add_player("Alpha");
  m.place_player(me, {-20.0, 10.0}, 0.0);
  Be(9);
  UdpSink sink;
  wm::situation.KickOffMode = KO_Mine;
  wm::situation.SetPlayMode(PM_Before_Kick_Off);
  for (int k = 0; k < 12; ++k) {
    Sense(m, me);
    Agent::mediator.ResetBuffer();
    Agent::setplay.kickoff.going();
    Act(m, me, sink);
  }
  // At its spot (the model keeps it just out of the centre circle's middle).
  const TVector<float> spot = Agent::setplay.kickoff.GetSetPlayPos(9);
  EXPECT_EQ(m.player(me).move_count, 1);
  EXPECT_LT(std::hypot(m.player(me).pos.x - spot.x, m.player(me).pos.y - spot.y), 1.0);
  // The kick-off: the script of role 9 walks to the ball and kicks it.
  m.kick_off();
  wm::situation.CurrentTime = m.time();
  wm::situation.SetPlayMode(PM_My_Kick_Off);
  int played_on = -1;
  for (int k = 0; k < 99 && played_on < 0; ++k) {
    Sense(m, me);
    Agent::mediator.ResetBuffer();
    if (!Agent::script.trytorun() && wm::situation.JudgeGameState() == GS_Our_Set_Play)
      Agent::script.enroll(ST_MySetPlay);
    Act(m, me, sink);
    if (m.play_mode().mode == servermodel::Mode::PlayOn) played_on = k;
  }
  ASSERT_GE(played_on, 0);
  EXPECT_EQ(m.player(me).kick_count, 1);
}

// The whole player on the server model, with the team's own formation: as the centre
// forward (the scene's player, number 1, is given role 9) it moves to its kick-off spot
// before the kick-off, then walks to the ball and kicks it off within a few cycles.
TEST(KickOffScene, CentreForwardTakesTheOwnKickOff) {
  servermodel::Config config;
  config.noise = false;
  testsupport::WorldScene s(config, 0, 0);
  wm::playertypelib.SetPlayerTypes(SOURCE_DIR "/data/roletypes.conf");
  ASSERT_TRUE(wm::formationset.SetFormation(SOURCE_DIR "/data/formation.conf"));
  wm::rolemap.Forcefix(1, 9);
  servermodel::Model& m = s.model();
  m.set_play_mode({servermodel::Mode::BeforeKickOff, 0});
  m.place_player(s.me(), {-20, 10}, 0);
  m.place_ball({0, 0});
  Agent::setplay.kickoff.move_count = 8;  // the first move goes out at once
  for (int k = 0; k < 5; ++k) s.Cycle([] { Agent::behave(); });
  ASSERT_EQ(wm::Self.role, 9);
  const TVector<float> spot = Agent::setplay.kickoff.GetSetPlayPos(1);
  const servermodel::Vec at = s.TruthOf(s.me()).pos;
  EXPECT_LT(std::hypot(at.x - spot.x, at.y - spot.y), 0.1);
  EXPECT_LT((wm::Self.pos - spot).mod(), 0.3f);
  m.kick_off();
  ASSERT_EQ(m.play_mode().mode, servermodel::Mode::KickOff);
  int taken = -1;
  for (int k = 0; k < 100 && taken < 0; ++k) {
    s.Cycle([] { Agent::behave(); });
    if (m.play_mode().mode == servermodel::Mode::PlayOn) taken = k;
  }
  ASSERT_GE(taken, 0) << "the kick-off was never taken";
  // Its spot lies next to the centre spot: a few cycles' walk at the kick-off's pace.
  EXPECT_LT((spot - TVector<float>(0, 0)).mod(), 2.0f);
  EXPECT_LT(taken, 10);
  EXPECT_EQ(m.player(s.me()).kick_count, 1);
  wm::InitRolemap("");
  Agent::script = Script();
  Agent::setplay = SetPlays();
}

}  // namespace
