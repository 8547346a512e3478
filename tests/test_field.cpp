// Field analysis on fixed scenes: orderings, the ball's controller, offside lines,
// cones, forbidden spots and direction dangers.
#include "worldmodel/field.h"

#include <gtest/gtest.h>

#include <random>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "support/fixed_scene.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace {

Field& F() { return wm::FieldInfo; }

// A scene: the agent (number 5) at me, the ball at ball; nobody else known.
void Scene(TVector<float> me, TVector<float> ball) {
  Agent::MyNumber = 5;
  wm::situation = Situation();
  wm::situation.CurrentTime = 200;
  wm::PitchInfo.Initialize(false);
  ClearPlayers();
  wm::Self.pos = me;
  wm::Self.conf = 1.0f;
  wm::ball.pos = ball;
  wm::ball.conf = 1.0f;
  wm::ball.known = true;
  F() = Field();
  F().their_goalie = -1;
}

Player& Mate(int n, float x, float y) { return PutPlayer(wm::MyTeam[n - 1], x, y); }
void Opp(int n, float x, float y) { PutPlayer(wm::TheirTeam[n - 1], x, y); }

TEST(FieldLists, OrderingsOnRandomScenes) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> x(-50, 50), y(-33, 33);
  for (int scene = 0; scene < 50; ++scene) {
    Scene(TVector<float>(x(rng), y(rng)), TVector<float>(x(rng), y(rng)));
    for (int n = 1; n <= 11; ++n) {
      if (rng() % 3 == 0) continue;
      if (n != 5) Mate(n, x(rng), y(rng));
      Opp(n, x(rng), y(rng));
    }
    if (scene % 5 == 0) {  // an opponent at exactly a teammate's distance from the agent
      Mate(2, 10, 0);
      Opp(3, -10, 0);
      wm::Self.pos = TVector<float>(0, 0);
    }
    F().SetArounds();
    const Field& f = F();
    ASSERT_LE(f.num_teammates, Field::LIST_SIZE);
    ASSERT_EQ(f.num_players, f.num_teammates + f.num_opponents);
    auto me = wm::Self.pos;
    for (int i = 1; i < f.num_teammates; ++i) {
      EXPECT_LE((f.MyPlayer_Close2Ball(i - 1).pos - wm::ball.pos).mod(), (f.MyPlayer_Close2Ball(i).pos - wm::ball.pos).mod());
      EXPECT_LE((f.MyPlayer_Close2Me(i - 1).pos - me).mod(), (f.MyPlayer_Close2Me(i).pos - me).mod());
      EXPECT_GE(f.MyPlayer_InFront(i - 1).pos.x, f.MyPlayer_InFront(i).pos.x);
      EXPECT_LE(f.MyPlayer_InBehind(i - 1).pos.x, f.MyPlayer_InBehind(i).pos.x);
    }
    for (int i = 1; i < f.num_opponents; ++i) {
      EXPECT_LE((f.TheirPlayer_Close2Me(i - 1).pos - me).mod(), (f.TheirPlayer_Close2Me(i).pos - me).mod());
      EXPECT_GE(f.TheirPlayer_InFront(i - 1).pos.x, f.TheirPlayer_InFront(i).pos.x);
    }
    for (int i = 1; i < f.num_players; ++i) {
      const float d0 = (f.GetPlayer_Close2Me(i - 1).pos - me).mod();
      const float d1 = (f.GetPlayer_Close2Me(i).pos - me).mod();
      EXPECT_LE(d0, d1);
      if (d0 == d1) {  // on equal distance the opponent first
        EXPECT_FALSE(f.all_me[i - 1] <= 11 && f.all_me[i] >= 12) << scene;
      }
    }
    for (int n = 1; n <= 11; ++n) EXPECT_NE(f.teammates[0], 5);
    // Past the count the accessors give the null player.
    EXPECT_EQ(&f.MyPlayer_Close2Me(f.num_teammates), &wm::NULLPLAYER);
  }
}

// A player seen without number, put at (x, y) in the list's next slot.
Player& Unknown(UnknownPlayerList& list, float x, float y, float radius = 0.0f) {
  VisualUnkPlayer r;
  r.dist = 10.0f;
  r.time = wm::situation.CurrentTime;
  EXPECT_TRUE(list.EnList(r));
  Player& p = list.Item(list.count - 1);
  PutPlayer(p, x, y);
  p.active_radius = radius;
  p.domain.Clear();
  return p;
}

// The ball model's controller record of this cycle.
int RecordedController() {
  int n = -1;
  return wm::ball.controller.Read(wm::situation.CurrentTime, n) ? n : -1;
}

TEST(FieldLists, BallControllerAndPresumedGoalie) {
  Scene(TVector<float>(0, 0), TVector<float>(0, 0));
  Opp(4, 150, 0);  // nobody of ours, one opponent very far away
  F().SetArounds();
  EXPECT_EQ(F().ball_controller, 15);
  EXPECT_EQ(RecordedController(), 15);
  EXPECT_FALSE(wm::ball.OtherKick(200));  // far beyond his kickable area
  EXPECT_EQ(F().num_teammates, 0);
  // The unseen opponent 1 is placed in front of his goal as the presumed goalkeeper.
  EXPECT_FLOAT_EQ(wm::TheirTeam[0].pos.x, 40.0f);
  Scene(TVector<float>(0, 0), TVector<float>(0, 0));
  Mate(2, 3, 0);
  Opp(2, 0, 3);  // equally near: the teammate stays
  F().SetArounds();
  EXPECT_EQ(F().ball_controller, 2);
  EXPECT_EQ(RecordedController(), 2);
  Opp(3, 0, 2.5f);
  F().SetArounds();
  EXPECT_EQ(F().ball_controller, 14);
  EXPECT_EQ(RecordedController(), 14);
  Scene(TVector<float>(0, 0), TVector<float>(0, 0));
  wm::ball.controller.Clear();
  F().SetArounds();
  EXPECT_EQ(F().ball_controller, -1);
  EXPECT_EQ(RecordedController(), -1);
}

// An opponent at the ball becomes its recorded controller, so the ball model takes the
// ball's next change as his kick.
TEST(FieldLists, AnOpponentAtTheBallKicksIt) {
  Scene(TVector<float>(0, 0), TVector<float>(10, 0));
  wm::ball.pos_ring.Store(200, wm::ball.pos);
  Mate(2, -20, 0);
  Opp(6, 10.4f, 0.2f);
  F().SetArounds();
  EXPECT_TRUE(wm::ball.OtherKick(200));
  EXPECT_FALSE(wm::ball.OtherKick(199));
  // An anonymous opponent counts as well.
  Scene(TVector<float>(0, 0), TVector<float>(10, 0));
  wm::ball.pos_ring.Store(200, wm::ball.pos);
  Mate(2, -20, 0);
  Unknown(wm::UnknownTheirPlayerList, 9.6f, 0.3f);
  F().SetArounds();
  EXPECT_EQ(F().ball_controller, 45);
  EXPECT_TRUE(wm::ball.OtherKick(200));
}

// Players seen without number join the lists: unknown teammates from 23, unknown
// opponents from 45 and players of unknown team from 67 with the opponents.
TEST(FieldLists, PlayersSeenWithoutNumberJoinTheLists) {
  Scene(TVector<float>(30, 0), TVector<float>(20, 0));
  Opp(5, 10, 0);
  Player& opp = Unknown(wm::UnknownTheirPlayerList, 29, 0, 3.0f);
  Player& mate = Unknown(wm::UnknownMyPlayerList, 25, -5);
  Unknown(wm::TeamlessPlayerList, 28, 8);
  F().SetArounds();
  const Field& f = F();
  ASSERT_EQ(f.num_teammates, 1);
  ASSERT_EQ(f.num_opponents, 3);
  EXPECT_EQ(f.num_players, 4);
  EXPECT_EQ(f.teammates[0], 23);
  EXPECT_EQ(f.opponents[0], 16);
  EXPECT_EQ(f.opponents[1], 45);
  EXPECT_EQ(f.opponents[2], 67);
  EXPECT_EQ(&f.MyPlayer_Close2Me(0), &mate);
  EXPECT_EQ(&f.TheirPlayer_Close2Me(0), &opp);
  EXPECT_EQ(f.their_front[0], 45);
  EXPECT_EQ(f.NumOpponentsWithin(5.0f), 1);
  // Known opponents alone give a line at the ball (20); the anonymous opponent level
  // with the agent may make it offside at his rearmost possible place.
  EXPECT_EQ(F().GuessOffside(), 45);
  EXPECT_FLOAT_EQ(F().GetMaybeOffsideLine(), 26.0f);
  EXPECT_FLOAT_EQ(F().GetOffsideLine(), 20.0f);
}

// A tactic's role search walks the field's teammate list, which holds the teammates seen
// without number too: such a teammate alone in the region binds the role to his slot
// number (23 on), which names nobody's own number, so the role's action goes to nobody.
TEST(FieldLists, ARoleSearchMeetsATeammateSeenWithoutNumber) {
  Scene(TVector<float>(30, 0), TVector<float>(20, 0));
  Mate(4, 0, 0);
  Unknown(wm::UnknownMyPlayerList, 10, 5);
  F().SetArounds();
  const int role = F().GetPvarInRect(TVector<float>(8, 3), TVector<float>(12, 7));
  EXPECT_EQ(role, 23);
  EXPECT_NE(role, Agent::MyNumber);
  EXPECT_EQ(F().GetPvarInRect(TVector<float>(-2, -2), TVector<float>(2, 2)), 4);
}

// The threat ordering places every listed opponent by the defensive sensitivity of his
// place, numbered or not: an unnumbered one in front of our goal heads the list.
TEST(FieldLists, ThreatOrderCountsOpponentsSeenWithoutNumber) {
  Scene(TVector<float>(-30, 0), TVector<float>(-20, 0));
  ASSERT_TRUE(F().DF_Sensitivity.RestoreNet(SOURCE_DIR "/data/DF_Senweight"));
  Opp(4, 0, 20);
  Unknown(wm::UnknownTheirPlayerList, -45, 0);
  Unknown(wm::TeamlessPlayerList, -20, 25);
  F().SetArounds();
  const Field& f = F();
  ASSERT_EQ(f.num_opponents, 3);
  const float near_goal = F().GetDefensiveSensitivity(TVector<float>(-45, 0));
  EXPECT_FLOAT_EQ(F().CalcThreat(45), near_goal);
  EXPECT_FLOAT_EQ(F().CalcThreat(67), F().GetDefensiveSensitivity(TVector<float>(-20, 25)));
  EXPECT_FLOAT_EQ(F().CalcThreat(15), F().GetDefensiveSensitivity(TVector<float>(0, 20)));
  ASSERT_GT(near_goal, F().CalcThreat(15));
  EXPECT_EQ(f.threat_list[0], 45);
  for (int i = 1; i < f.num_opponents; ++i)
    EXPECT_GE(F().CalcThreat(f.threat_list[i - 1]), F().CalcThreat(f.threat_list[i])) << i;
  // Numbers of no opponent: teammates, an empty slot, nothing.
  for (int n : {3, 23, 46, 68, 0, 78}) EXPECT_EQ(F().CalcThreat(n), 0.0f) << n;
}

// A player is blocked when a teammate stands in his way: an opponent when one stands
// between him and our goal; a teammate by the teammates' rule, a valid one counting
// himself. Unnumbered players are tested at their own place.
TEST(FieldLists, BlockedPlayersOfEveryNumber) {
  struct Case {
    const char* what;
    bool anonymous;   // the tested player is seen without a number
    bool opponent;    // the tested player is an opponent
    float blocker_x;  // our teammate 7 at (blocker_x, 0)
    bool blocked;
  };
  // The tested player at (-30, 0); our goal at x = -52.5.
  const Case cases[] = {
      {"opponent with a teammate towards our goal", false, true, -32, true},
      {"opponent with the teammate behind him", false, true, -28, false},
      {"unnumbered opponent with a teammate towards our goal", true, true, -32, true},
      {"unnumbered opponent with the teammate behind him", true, true, -28, false},
      {"teammate", false, false, -32, true},
      {"unnumbered teammate", true, false, -32, true},
  };
  for (const Case& c : cases) {
    Scene(TVector<float>(0, 20), TVector<float>(0, 0));
    Mate(7, c.blocker_x, 0);
    int n;
    if (c.anonymous) {
      Unknown(c.opponent ? wm::UnknownTheirPlayerList : wm::UnknownMyPlayerList, -30, 0);
      n = c.opponent ? 45 : 23;
    } else if (c.opponent) {
      Opp(3, -30, 0);
      n = 14;
    } else {
      Mate(2, -30, 0);
      n = 2;
    }
    F().SetArounds();
    EXPECT_EQ(F().IsBlocked(n), c.blocked) << c.what;
  }
}

// Goalkeepers are left out of the teammates' cone count; while our goalkeeper's own
// record is unsure, an unnumbered sighting at the rearmost teammate's place is taken
// for him.
TEST(Cones, TeammatesLessGoalkeepers) {
  struct Case {
    const char* what;
    int our_goalie;
    float goalie_conf;
    bool goalie_flag;  // teammate 1 carries the goalkeeper mark and stands in the cone
    int count;
  };
  const Case cases[] = {
      {"unsure goalkeeper record: the rearmost sighting is him", 1, 0.5f, false, 0},
      {"sure goalkeeper record: the sighting counts", 1, 0.9f, false, 1},
      {"no goalkeeper known: the sighting counts", -1, 0.5f, false, 1},
      {"the marked goalkeeper is skipped", 1, 0.9f, true, 1},
  };
  for (const Case& c : cases) {
    Scene(TVector<float>(0, 20), TVector<float>(0, 0));
    F().our_goalie = c.our_goalie;
    Player& keeper = Mate(1, c.goalie_flag ? -46.0f : 0.0f, c.goalie_flag ? 1.0f : 30.0f);
    keeper.conf = c.goalie_conf;
    keeper.is_goalie = c.goalie_flag;
    Unknown(wm::UnknownMyPlayerList, -50, 0);
    F().SetArounds();
    ASSERT_EQ(F().my_behind[0], 23) << c.what;
    EXPECT_EQ(F().NumNoneGoalieTeammatesInCone(TVector<float>(-45, 0), 180.0f, 10.0f, 90.0f), c.count) << c.what;
  }
}

// The interception ranking read through the field analysis: players and their numbers.
TEST(FieldLists, FirstToTheBallByTheInterceptionRanking) {
  Scene(TVector<float>(0, 0), TVector<float>(10, 0));
  Interception& it = Skill::interception;
  const int saved_my = it.my_count, saved_their = it.their_count;
  it.my_count = 2;
  it.my_order[0] = 7;
  it.my_order[1] = 5;  // the agent
  it.their_count = 1;
  it.their_order[0] = 14;
  const Field& f = F();
  EXPECT_EQ(f.MyPlayerNum_CtrlOfBall(0), 7);
  EXPECT_EQ(f.MyPlayerNum_CtrlOfBall(1), 5);
  EXPECT_EQ(f.MyPlayerNum_CtrlOfBall(2), -1);
  EXPECT_EQ(f.TheirPlayerNum_CtrlOfBall(0), 14);
  EXPECT_EQ(f.TheirPlayerNum_CtrlOfBall(1), -1);
  EXPECT_EQ(&f.MyPlayer_CtrlOfBall(0), &wm::MyTeam[6]);
  EXPECT_EQ(&f.MyPlayer_CtrlOfBall(1), &wm::Self);
  EXPECT_EQ(&f.TheirPlayer_CtrlOfBall(0), &wm::TheirTeam[2]);
  EXPECT_EQ(&f.TheirPlayer_CtrlOfBall(1), &wm::NULLPLAYER);
  it.my_count = saved_my;
  it.their_count = saved_their;
}

TEST(Offside, LineOnFixedScenes) {
  struct Case {
    const char* what;
    float me_x;
    float ball_x;
    bool goalie_valid;
    int gamestate;
    float line;
    int definer;
  };
  // Opponents: goalkeeper (1) at 48, backs at 30 and 25, one at -5.
  const Case cases[] = {
      {"at 34 the goalkeeper is left out", 34, 0, true, GS_Play_On, 30, 13},
      {"at 35 the second deepest with the goalkeeper", 35, 0, true, GS_Play_On, 30, 13},
      {"at 35 without a valid goalkeeper", 35, 0, false, GS_Play_On, 30, 13},
      {"the ball beyond the line", 10, 40, true, GS_Play_On, 40, 13},
      {"their set play ignores the ball", 10, 40, true, GS_Their_Set_Play, 30, 13},
  };
  for (const Case& c : cases) {
    Scene(TVector<float>(c.me_x, 0), TVector<float>(c.ball_x, 0));
    wm::situation.gamestate = static_cast<GameState>(c.gamestate);
    wm::situation.BallFree = false;
    Opp(1, 48, 0);
    wm::TheirTeam[0].is_goalie = true;
    if (!c.goalie_valid) wm::TheirTeam[0].conf = 0.5f;
    Opp(2, 30, 5);
    Opp(3, 25, -5);
    Opp(4, -5, 0);
    F().their_goalie = 1;
    EXPECT_FLOAT_EQ(F().GetOffsideLine(), c.line) << c.what;
    EXPECT_EQ(F().OffsideDefiner(), c.definer) << c.what;
  }
  // With the goalkeeper valid and the agent deep, the second deepest opponent defines
  // it even when the deepest field player is further back.
  Scene(TVector<float>(40, 0), TVector<float>(0, 0));
  Opp(1, 50, 0);
  Opp(2, 20, 0);
  Opp(3, 10, 0);
  F().their_goalie = 1;
  EXPECT_FLOAT_EQ(F().GetOffsideLine(), 20.0f);
  // Every opponent at x <= 0: the line is 0, or the ball's x, and nobody defines it.
  Scene(TVector<float>(10, 0), TVector<float>(-20, 0));
  Opp(2, -3, 0);
  Opp(3, -10, 0);
  EXPECT_FLOAT_EQ(F().GetOffsideLine(), 0.0f);
  EXPECT_EQ(F().OffsideDefiner(), -1);
  Scene(TVector<float>(10, 0), TVector<float>(7, 0));
  Opp(2, -3, 0);
  EXPECT_FLOAT_EQ(F().GetOffsideLine(), 7.0f);
  // A free ball: the line follows its next control point while the ball's motion is
  // trusted and somebody will reach it; otherwise that point is stale and the ball's own
  // place counts.
  struct FreeBall {
    const char* what;
    float vel_conf;
    int future_controller;
    float line;
  };
  const FreeBall free_balls[] = {
      {"trusted motion, a next controller", 0.9f, 3, 12.0f},
      {"motion not trusted", 0.5f, 3, 7.0f},
      {"nobody reaches it", 0.9f, 0, 7.0f},
  };
  for (const FreeBall& c : free_balls) {
    Scene(TVector<float>(10, 0), TVector<float>(7, 0));
    wm::ball.vel_conf = c.vel_conf;
    wm::situation.BallFree = true;
    wm::situation.FutureController = c.future_controller;
    wm::situation.NextControlPoint = TVector<float>(12, 0);
    EXPECT_FLOAT_EQ(F().GetOffsideLine(), c.line) << c.what;
  }
}

TEST(Offside, ForwardHolderAllowsHalfAMetre) {
  for (bool forward : {false, true}) {
    Scene(TVector<float>(29.3f, 0), TVector<float>(0, 0));
    wm::situation.gamestate = GS_Play_On;
    Opp(2, 30, 0);
    Mate(9, 0, 0);
    wm::MyTeam[8].is_control_ball = true;
    std::snprintf(wm::MyTeam[8].rolename, sizeof wm::MyTeam[8].rolename, "%s", forward ? "FC" : "MC");
    wm::situation.current.ismine = true;
    wm::situation.current.player = 9;
    EXPECT_EQ(F().IsOffside(), !forward) << forward;
    wm::MyTeam[8].is_control_ball = false;
  }
}

TEST(Cones, CountsAcrossTheBackDirection) {
  Scene(TVector<float>(0, 0), TVector<float>(0, 0));
  Opp(2, -10, 0.5f);   // direction about 177
  Opp(3, -10, -0.5f);  // about -177
  Opp(4, 10, 0);       // 0
  Opp(5, -30, 0);      // beyond 20 m
  F().SetArounds();
  EXPECT_EQ(F().NumOpponentsInCone(180.0f, 20.0f, 10.0f), 2);
  EXPECT_EQ(F().NumOpponentsInCone(-180.0f, 40.0f, 10.0f), 3);
  EXPECT_EQ(F().NumOpponentsInCone(TVector<float>(0, 0), 0.0f, 10.5f, 20.0f), 1);
  EXPECT_EQ(F().NumOpponentsWithin(10.0f), 1);
  EXPECT_EQ(F().NumOpponentsWithin(11.0f, TVector<float>(0, 0)), 3);
  // An opponent number outside the opponents' numbers is never blocked.
  EXPECT_FALSE(F().IsBlocked(50));
  EXPECT_FALSE(F().IsBlocked(0));
  EXPECT_FLOAT_EQ(Field::FitPosDegree(TVector<float>(0, 0), TVector<float>(0.5f, 0), 0.2f), 1.0f);
  EXPECT_FLOAT_EQ(Field::FitPosDegree(TVector<float>(0, 0), TVector<float>(3, 0), 1.0f), 1.0f / 17.0f);
}

TEST(InvalidZone, ByPlayMode) {
  struct Case {
    int mode;
    TVector<float> p;
    bool invalid;
  };
  const Case cases[] = {
      {PM_My_Kick_Off, {1, 0}, true},          {PM_My_Kick_Off, {-1, 0}, false},
      {PM_Their_Kick_Off, {-5, 0}, true},      {PM_Their_Kick_Off, {-11, 0}, false},
      {PM_Their_Kick_In, {15, 5}, true},       {PM_Their_Corner_Kick, {20, 10}, false},
      {PM_Their_Free_Kick, {20, 0}, true},     {PM_Their_Goal_Kick, {45, 0}, true},
      {PM_Their_Goal_Kick, {30, 0}, false},    {PM_My_Offside, {20, 20}, true},
      {PM_My_Offside, {18, 20}, false},        {PM_Play_On, {20, 0}, false},
  };
  for (const Case& c : cases) {
    Scene(TVector<float>(0, 0), TVector<float>(-1, 0));
    if (c.mode != PM_Their_Kick_Off) wm::ball.pos = TVector<float>(20.5f, 0);
    wm::situation.PlayMode = static_cast<TeamPlayMode>(c.mode);
    EXPECT_EQ(F().IsInvalidZone(c.p), c.invalid) << c.mode << " " << c.p.x;
  }
}

TEST(Danger, SectorsAcrossZero) {
  DirectionDanger d;
  d.Initialize();
  EXPECT_EQ(DirectionDanger::Sector(-1.0f), 47);
  EXPECT_EQ(DirectionDanger::Sector(0.0f), 0);
  d.danger[47] = 2.0f;
  d.danger[1] = 1.0f;
  EXPECT_FLOAT_EQ(d.DirDanger(3.0f, 5.0f), 2.0f);  // -2 .. 8: sectors 47, 0, 1
  EXPECT_FLOAT_EQ(d.DirDanger(10.0f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(d.DirDanger(90.0f, 5.0f), 0.0f);
  // The least-confident direction: the first sector of the lowest confidence; with
  // every sector sure it stays.
  for (float& c : d.dirconf) c = ClientParam::conf_max;
  d.least_conf_dir = 33.0f;
  d.Update_dirconf();
  EXPECT_FLOAT_EQ(d.least_conf_dir, 33.0f);
  d.dirconf[10] = 0.2f;
  d.dirconf[20] = 0.2f;
  d.Update_dirconf();
  EXPECT_FLOAT_EQ(d.least_conf_dir, 75.0f);
  // A known opponent not seen well enough, with a domain covering -10 .. 10 degrees.
  Scene(TVector<float>(0, 0), TVector<float>(0, 0));
  Player& p = wm::TheirTeam[6];
  p.known = true;
  p.conf = 0.5f;
  p.domain.Store(200, RingSector(NoiseData{20.0f, 1.0f}, NoiseData{0.0f, 10.0f}));
  F().dirdanger.Update_dirdanger(200);
  EXPECT_EQ(F().dirdanger.num_danger_players, 1);
  EXPECT_FLOAT_EQ(F().dirdanger.DirDanger(-5.0f), 1.0f);
  EXPECT_FLOAT_EQ(F().dirdanger.DirDanger(5.0f), 1.0f);
  EXPECT_FLOAT_EQ(F().dirdanger.DirDanger(90.0f), 0.0f);
}

// An unseen opponent so near that his possible directions close round the agent adds
// danger in every direction, also when both ends of his interval share a sector.
TEST(Danger, ADomainAllRoundCoversEverySector) {
  struct Case {
    float dir, half;
    int sectors;
  };
  const Case cases[] = {{0.0f, 10.0f, 4}, {3.75f, 179.0f, 48}, {0.0f, 180.0f, 48}, {90.0f, 250.0f, 48}};
  for (const Case& c : cases) {
    Scene(TVector<float>(0, 0), TVector<float>(0, 0));
    Player& p = wm::TheirTeam[6];
    p.known = true;
    p.conf = 0.5f;
    p.domain.Store(200, RingSector(NoiseData{2.0f, 1.0f}, NoiseData{c.dir, c.half}));
    F().dirdanger.Update_dirdanger(200);
    int covered = 0;
    for (int s = 0; s < 48; ++s) covered += F().dirdanger.danger[s] > 0.0f ? 1 : 0;
    EXPECT_EQ(covered, c.sectors) << c.dir << " " << c.half;
  }
  // The largest danger over an interval that closes round the circle.
  DirectionDanger d;
  d.Initialize();
  d.danger[0] = 3.0f;
  EXPECT_FLOAT_EQ(d.DirDanger(3.75f, 179.0f), 3.0f);  // both ends in sector 24
}

TEST(Sensitivity, TransformAndMirrorWithTheTeamNetworks) {
  Field f;
  ASSERT_TRUE(f.Off_Sensitivity.RestoreNet(SOURCE_DIR "/data/OffSenweight"));
  ASSERT_TRUE(f.DF_Sensitivity.RestoreNet(SOURCE_DIR "/data/DF_Senweight"));
  // Inside the goal area the spot is mirrored at its front; beside it, moved onto it.
  EXPECT_FLOAT_EQ(f.GetOffensiveSensitivity(TVector<float>(50, 3)), f.GetOffensiveSensitivity(TVector<float>(44, 3)));
  EXPECT_FLOAT_EQ(f.GetOffensiveSensitivity(TVector<float>(51, 15)), f.GetOffensiveSensitivity(TVector<float>(47, 15)));
  EXPECT_FLOAT_EQ(f.GetDefensiveSensitivity(TVector<float>(-30, 8)), f.GetDefensiveSensitivity(TVector<float>(-30, -8)));
  EXPECT_GT(f.GetDefensiveSensitivity(TVector<float>(-45, 0)), 0.9f);
  // Without networks the reading is fixed and defined.
  Field none;
  EXPECT_FLOAT_EQ(none.GetOffensiveSensitivity(TVector<float>(40, 0)), 0.5f);
  EXPECT_FLOAT_EQ(none.GetDefensiveSensitivity(TVector<float>(-40, 0)), -0.125f);
}

}  // namespace
