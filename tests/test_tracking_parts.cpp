// The tracking rules one by one, on a world model set up by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/log.h"
#include "skills/skill.h"
#include "support/wm_scene.h"
#include "worldmodel/particlefilter.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace {

// A fresh left-side player 1 at cycle `now`, its own record placed at (0, 0).
void Fresh(int now) {
  testsupport::ResetWorld();
  Agent::MyNumber = 1;
  wm::situation.MySide = 'l';
  wm::situation.TheirSide = 'r';
  wm::InitializeObjs();
  wm::situation.CurrentTime = now;
  wm::Self.update_time = now - 1;
  wm::Self.vel_estimate_time = now - 1;
}

VisualUnkPlayer Record(float dist, float dir, int t) {
  VisualUnkPlayer r;
  r.dist = dist;
  r.dir = dir;
  r.time = t;
  r.update();
  return r;
}

}  // namespace

TEST(Localisation, QuantisedLandmarkDistances) {
  // exp(round(ln d / 0.01) × 0.01), then to 0.1: worked out by hand.
  const float cases[][2] = {{0.5f, 0.5f}, {3.7f, 3.7f}, {10.0f, 10.0f}, {25.3f, 25.3f}, {60.0f, 59.7f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(GlobalPosFilter::QuantizedMarkerDist(c[0]), c[1]) << c[0];
}

TEST(Localisation, RandomDrawsStayInTheUnitInterval) {
  std::srand(5);
  for (int i = 0; i < 20000; ++i) {
    const float u = GlobalPosFilter::RandomUnit();
    ASSERT_GE(u, -1.0f);
    ASSERT_LT(u, 1.0f);
  }
}

TEST(Localisation, RestoreCyclesThroughTheSurvivorsInOrder) {
  GlobalPosFilter f(7);
  EXPECT_FALSE(f.RestorePopulation());
  f.particles = {TVector<float>(1, 0), TVector<float>(2, 0), TVector<float>(3, 0)};
  ASSERT_TRUE(f.RestorePopulation());
  const float expected[] = {1, 2, 3, 1, 2, 3, 1};
  ASSERT_EQ(f.Size(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(f.particles[i].x, expected[i]);
  f.Reset();
  EXPECT_TRUE(f.Empty());
  EXPECT_EQ(f.GetMeanPoint(), TVector<float>());
  EXPECT_EQ(f.filter_time, -1);
}

// The sight being processed seeds the filter, even when a later sight of the same
// update saw no landmark.
TEST(Localisation, SeedsFromTheSightBeingProcessed) {
  Fresh(20);
  Sensory& s = Perceptron::sensory;
  s.MarkerCount.Store(19, 1);
  s.MarkerList[19 % 8][0] = Flag_C;
  s.ClosestMarkerRing.Store(19, Flag_C);
  wm::PitchInfo.Markers[Flag_C].set_polar(0.0f, 10.0f, 19);
  s.MarkerCount.Store(20, 0);
  s.ClosestMarkerRing.Store(20, No_Marker);
  s.NewSight = true;
  s.LastSightTime = 20;
  GlobalPosFilter f(100);
  f.Update(19);
  ASSERT_FALSE(f.Empty());
  EXPECT_EQ(f.filter_time, 19);
  // Every candidate sees the flag at the distance seen, straight ahead.
  const TVector<float> m = f.GetMeanPoint();
  EXPECT_NEAR(m.x, -10.0f, 0.1f);
  EXPECT_NEAR(m.y, 0.0f, 0.2f);
}

// A failed seed leaves the agent where dead reckoning puts it, not on the centre spot.
TEST(Localisation, NoCandidateKeepsDeadReckoning) {
  Fresh(30);
  wm::Self.pos_ring.Store(29, TVector<float>(-20, 7));
  wm::Self.vel_ring.Store(29, TVector<float>(0, 0));
  Sensory& s = Perceptron::sensory;
  s.MarkerCount.Store(30, 1);
  s.MarkerList[30 % 8][0] = Flag_C;
  s.ClosestMarkerRing.Store(30, Flag_C);  // but the flag holds no sighting of cycle 30
  s.NewSight = true;
  s.LastSightTime = 30;
  wm::Self.update(30);
  EXPECT_NEAR(wm::Self.pos.x, -20.0f, 1e-4f);
  EXPECT_NEAR(wm::Self.pos.y, 7.0f, 1e-4f);
  EXPECT_EQ(wm::Self.poscorrection.ValueOr(30, TVector<float>(9, 9)), TVector<float>());
}

// The facing error bound grows by the size of each turn, whichever way it goes.
TEST(SelfFacing, BoundGrowsWithTurnsBothWays) {
  for (float turn : {40.0f, -40.0f}) {
    Fresh(11);
    wm::Self.bodyfacing_ring.Store(10, 0.0f);
    wm::Self.neckangle_ring.Store(10, 0.0f);
    wm::Self.facing_error.Store(10, 1.5f);
    wm::Self.facing_error_time = 10;
    Skill::action.SetTurnEffect(turn, 10);
    Perceptron::sensory.NewSight = false;
    wm::Self.update(11);
    EXPECT_FLOAT_EQ(wm::Self.facing_bound.ValueOr(11, 0.0f), 1.5f + 4.0f + 1.0f) << turn;
    EXPECT_FLOAT_EQ(wm::Self.bodyfacing, turn) << turn;
    Skill::action.ResetTurnEffect(10);
  }
}

TEST(BallControl, ControllerOfAnyNumberIsStampedAtItsCycle) {
  Fresh(40);
  wm::ball.pos_ring.Store(40, TVector<float>(5, 5));
  for (int n : {7, 15, 50, 70}) {
    wm::ball.Setball_CPlayer(n, TVector<float>(5.5f, 5), 40);
    EXPECT_EQ(wm::ball.controller.ValueOr(40, -1), n);
    EXPECT_TRUE(wm::ball.OtherKick(40)) << n;
    EXPECT_FALSE(wm::ball.OtherKick(39)) << n;
  }
}

// The cone of "should have been seen" lies 1 m inside the view's edges, with the view
// width in force at the sight: an object just beyond the edge is not taken as missed.
TEST(ViewCone, AnObjectJustOutsideTheViewIsNotMissed) {
  struct Case {
    float dir, dist;
    int width_at_sight;
    bool in_view;
  };
  const Case cases[] = {
      {30.0f, 10.0f, VW_Normal, true},   {47.0f, 10.0f, VW_Normal, false}, {50.0f, 10.0f, VW_Normal, false},
      {-47.0f, 10.0f, VW_Normal, false}, {43.0f, 30.0f, VW_Normal, true},  {60.0f, 10.0f, VW_Wide, true},
      {30.0f, 10.0f, VW_Narrow, false},  {120.0f, 1.2f, VW_Normal, true},  // within half the feel distance
  };
  for (const Case& c : cases) {
    Fresh(60);
    Sensory& s = Perceptron::sensory;
    s.ViewWidth = VW_Normal;  // the view now, which may differ from the one at the sight
    s.LastSightTime = 60;
    s.NewSight = true;
    wm::Self.pos_ring.Store(60, TVector<float>(0, 0));
    wm::Self.headfacing_ring.Store(60, 0.0f);
    wm::Self.viewwidth_ring.Store(60, c.width_at_sight);
    Ball& p = wm::ball;
    p.known = true;
    p.pos_ring.Store(60, Polar2Vector(c.dist, c.dir));
    p.update_time = 60;
    p.vel_estimate_time = 60;
    p.last_seen_time = 55;
    p.distance = c.dist;
    EXPECT_EQ(p.inview(60), c.in_view) << c.dir << " " << c.dist;
    p.updated = false;
    p.lost = false;
    p.update_end();
    EXPECT_EQ(p.lost, c.in_view) << c.dir << " " << c.dist;
  }
  Perceptron::sensory.NewSight = false;
}

// A player nearer than its own kickable area at the edge of the view keeps its ball
// mark while its velocity is seen (the angular test takes every direction).
TEST(BallControl, VeryNearControllerAtTheViewEdgeKeepsItsMark) {
  Fresh(50);
  Perceptron::sensory.LastSightTime = 50;
  Player& p = wm::MyTeam[4];
  p.is_control_ball = true;
  p.set_polar(44.0f, 0.3f, 50);
  p.set_chinfo(0.0f, 0.0f, 50);
  p.Prior_update();
  p.update(50);
  ASSERT_TRUE(p.vel_seen);
  EXPECT_TRUE(p.is_control_ball);
}

TEST(Numbers, LookupsByNumberReachTheRightPlayer) {
  Fresh(60);
  EXPECT_EQ(&wm::GetPlayer(1), &wm::Self);
  EXPECT_EQ(&wm::GetPlayer(14), &wm::TheirTeam[2]);
  EXPECT_EQ(&wm::TheirPlayer(3), &wm::TheirTeam[2]);
  EXPECT_EQ(&wm::GetPlayer(45), &wm::NULLPLAYER);
  EXPECT_FALSE(Player::IsTheirPlayer(45));
  ASSERT_TRUE(wm::UnknownTheirPlayerList.EnList(Record(30, 10, 60)));
  EXPECT_TRUE(Player::IsTheirPlayer(45));
  EXPECT_TRUE(Player::IsTheirPlayer(56));
  EXPECT_EQ(&wm::GetPlayer(45), &wm::GetPlayer(56));
  EXPECT_EQ(&wm::TheirPlayer(45), &wm::GetPlayer(45));
  EXPECT_EQ(&wm::MyPlayer(45), &wm::NULLPLAYER);
  EXPECT_NE(&wm::GetPlayer(45), &wm::NULLPLAYER);
  EXPECT_EQ(&wm::GetPlayer(46), &wm::NULLPLAYER);
  EXPECT_EQ(&wm::GetPlayer(34), &wm::NULLPLAYER);
}

// The per-cycle update logs the teammate heard in the cycle before and each list of
// players seen without number.
TEST(UpdateLog, SpeakerAndUnknownPlayerLists) {
  Fresh(100);
  char dir[] = "/tmp/update-log-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/rec";
  ASSERT_TRUE(Log::rec.AssociateFile(path.c_str()));
  Log::rec.SetLogOn(13);
  Log::rec.SetCycle(100);
  Perceptron::auditorysystem.ProcessMsg("", 3, 100);  // said in cycle 99
  ASSERT_TRUE(wm::UnknownTheirPlayerList.EnList(Record(30, 10, 100)));
  Perceptron::sensory.LastSightTime = 100;
  Perceptron::sensory.Update_others(100);
  Log::rec.SetLogOff(13);
  Log::rec.Close();
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  rmdir(dir);
  EXPECT_NE(text.find("speaker3 time99\n"), std::string::npos) << text;
  EXPECT_NE(text.find("unknown teammate list: 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("unknown opponent list: 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  45 pos("), std::string::npos) << text;
  EXPECT_NE(text.find("unknown teamless list: 0\n"), std::string::npos) << text;
}

TEST(UnknownPlayers, ATwelfthRecordIsNotListed) {
  Fresh(70);
  for (int i = 0; i < 11; ++i) EXPECT_TRUE(wm::UnknownMyPlayerList.EnList(Record(25.0f + i, -40.0f + 8 * i, 70)));
  EXPECT_FALSE(wm::UnknownMyPlayerList.EnList(Record(40, 40, 70)));
  EXPECT_EQ(wm::UnknownMyPlayerList.count, 11);
  wm::UnknownMyPlayerList.clear();
  for (int n = 23; n <= 44; ++n) EXPECT_EQ(&wm::GetPlayer(n), &wm::NULLPLAYER) << n;
}

// An unnumbered opponent near a known opponent whom IsSamePlayer rejects goes to a
// nearer entry of the unknown-opponent list.
TEST(Identification, RejectedSlotLeavesTheNearerListEntry) {
  Fresh(80);
  Sensory& s = Perceptron::sensory;
  s.LastSightTime = 79;
  ASSERT_TRUE(wm::UnknownTheirPlayerList.EnList(Record(30, 0, 79)));
  s.LastSightTime = 80;
  wm::UnknownTheirPlayerList.EndIdentification();
  Player& entry = wm::UnknownTheirPlayerList.Item(0);
  entry.conf = 0.9f;
  UnkPlayerSight& sight = s.UnkTheirs.StoreRef(80);
  sight.count = 1;
  sight.players[0] = Record(30, 0, 80);
  sight.players[0].gpos = entry.pos + TVector<float>(2, 0);
  Player& opp = wm::TheirTeam[3];
  opp.pos = sight.players[0].gpos + TVector<float>(0, 4);
  opp.conf = 0.5f;
  // Placed at the sight's cycle, so IsSamePlayer allows only 0.1 × the seen distance.
  opp.pos_ring.Store(80, opp.pos);
  opp.pos_time = 80;
  s.IdentifyUnkPlayers(80);
  EXPECT_TRUE(sight.players[0].assigned);
  EXPECT_EQ(entry.last_seen_time, 80);
  EXPECT_EQ(wm::UnknownTheirPlayerList.count, 1);
}

namespace {

// A fresh world (as Fresh) whose latest sight is of cycle now.
Sensory& FreshSight(int now) {
  Fresh(now);
  Sensory& s = Perceptron::sensory;
  s.LastSightTime = now;
  return s;
}

// A player known at cycle t at pos with confidence conf.
void Place(Player& p, TVector<float> pos, float conf, int t) {
  p.pos = pos;
  p.conf = conf;
  p.known = true;
  p.pos_ring.Store(t, pos);
  p.pos_time = t;
}

// The records of one kind of sight T, in order.
UnkPlayerSight& SightOf(TimedDataArray<UnkPlayerSight, 3>& ring, int T,
                        std::initializer_list<VisualUnkPlayer> records) {
  UnkPlayerSight& sight = ring.StoreRef(T);
  sight.count = 0;
  for (const VisualUnkPlayer& r : records) sight.players[sight.count++] = r;
  return sight;
}

// A teamless record is matched only within feel_distance (3 m); a farther one is neither
// matched to the opponent beside it nor entered in the teamless list.
TEST(Identification, TeamlessRecordsBeyondFeelDistanceAreLeftAlone) {
  const struct {
    float dist;
    bool matched;
  } cases[] = {{2.5f, true}, {2.9f, true}, {3.5f, false}, {5.0f, false}, {25.0f, false}};
  for (const auto& c : cases) {
    Sensory& s = FreshSight(80);
    UnkPlayerSight& sight = SightOf(s.UnkTeamless, 80, {Record(c.dist, 30, 80)});
    Player& opp = wm::TheirTeam[5];
    Place(opp, sight.players[0].gpos + TVector<float>(0.2f, 0), 0.9f, 79);
    s.IdentifyUnkPlayers(80);
    EXPECT_EQ(sight.players[0].assigned, c.matched) << c.dist;
    EXPECT_EQ(opp.last_seen_time == 80, c.matched) << c.dist;
    EXPECT_EQ(wm::TeamlessPlayerList.count, 0) << c.dist;
  }
}

// An unnumbered opponent is matched to the opponents' goalkeeper even when his confidence
// is below the least an ordinary opponent needs.
TEST(Identification, OpponentGoalkeeperOfLowConfidenceIsStillMatched) {
  for (bool goalie : {true, false}) {
    Sensory& s = FreshSight(80);
    UnkPlayerSight& sight = SightOf(s.UnkTheirs, 80, {Record(30, 10, 80)});
    Player& keeper = wm::TheirTeam[0];
    Place(keeper, sight.players[0].gpos + TVector<float>(0.5f, 0.5f), 0.1f, 79);
    keeper.is_goalie = goalie;
    s.IdentifyUnkPlayers(80);
    EXPECT_EQ(sight.players[0].assigned, goalie) << goalie;
    EXPECT_EQ(keeper.last_seen_time == 80, goalie) << goalie;
    EXPECT_EQ(wm::UnknownTheirPlayerList.count, goalie ? 0 : 1) << goalie;
  }
}

// The opponents' goalkeeper, known and not seen, takes the nearest teamless record that
// lies in their penalty area, however far it is from me.
TEST(Identification, OpponentGoalkeeperTakesATeamlessRecordInHisPenaltyArea) {
  const struct {
    const char* what;
    float record_x, keeper_x;
    bool taken;
  } cases[] = {{"in the penalty area", 45, 48, true},
               {"outside it", 30, 33, false}};
  for (const auto& c : cases) {
    Sensory& s = FreshSight(80);
    UnkPlayerSight& sight = SightOf(s.UnkTeamless, 80, {Record(c.record_x, 0, 80)});
    Player& keeper = wm::TheirTeam[0];
    Place(keeper, TVector<float>(c.keeper_x, 1), 0.9f, 79);
    wm::FieldInfo.their_goalie = 1;
    s.IdentifyUnkPlayers(80);
    EXPECT_EQ(sight.players[0].assigned, c.taken) << c.what;
    EXPECT_EQ(keeper.last_seen_time == 80, c.taken) << c.what;
    EXPECT_EQ(wm::TeamlessPlayerList.count, 0) << c.what;  // beyond feel_distance
  }
  wm::FieldInfo.their_goalie = -1;
}

// Two unnumbered opponents side by side, nobody known near them: the entry the first one
// makes is not a candidate for the second in the same identification.
TEST(Identification, EntriesOfThisIdentificationAreNotMatchedAgain) {
  Sensory& s = FreshSight(80);
  UnkPlayerSight& sight = SightOf(s.UnkTheirs, 80, {Record(30, 10, 80), Record(30.5f, 10, 80)});
  s.IdentifyUnkPlayers(80);
  EXPECT_EQ(wm::UnknownTheirPlayerList.count, 2);
  EXPECT_FALSE(sight.players[0].assigned);
  EXPECT_FALSE(sight.players[1].assigned);
  EXPECT_EQ(wm::UnknownTheirPlayerList.Candidates(), 2);  // both match from the next sight on
}

// A record of an older sight matched to a player seen since: the record is taken, the
// player keeps his later sighting.
TEST(Identification, AMatchToAPlayerSeenLaterOnlyMarksTheRecord) {
  Sensory& s = FreshSight(80);
  UnkPlayerSight& sight = SightOf(s.UnkTheirs, 79, {Record(30, 10, 79)});
  Player& opp = wm::TheirTeam[4];
  const TVector<float> later = sight.players[0].gpos + TVector<float>(0.4f, 0);
  Place(opp, later, 0.9f, 80);
  opp.last_seen_time = 80;
  s.IdentifyUnkPlayers(79);
  EXPECT_TRUE(sight.players[0].assigned);
  EXPECT_EQ(opp.last_seen_time, 80);
  EXPECT_FLOAT_EQ(opp.pos.x, later.x);
  EXPECT_FLOAT_EQ(opp.pos.y, later.y);
  EXPECT_EQ(wm::UnknownTheirPlayerList.count, 0);
}

}  // namespace
