// The tracking rules one by one, on a world model set up by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "support/temp_dir.h"
#include "support/text_file.h"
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

// The facing from the sight of cycle 50: two landmarks, the line nearest the view, or
// both (the line wins). The agent's own estimate before the sight (body 49 + no turn,
// neck 0) is `estimate`. A line has no direction of its own: its seen direction is
// taken into [0, 180), and the other way round when the estimate is more than 60 degrees
// off and the agent stands outside the pitch shrunk by 2 m (it may see the line from
// beyond). The bound is the error + 1: 2.0 (error 3.0) after the landmarks, 0.5 (error
// 1.5) after a line, and one cycle later without a turn or a sight 4.0 and 2.5.
TEST(SelfFacing, FixedBySightAndOneCycleLater) {
  struct Case {
    const char* what;
    bool landmarks;  // the centre flag and the top centre flag, seen from (-10, 0) facing 30
    float line_dir;  // the bottom line's seen direction (1000: no line)
    TVector<float> at;
    float estimate;
    float head, bound, bound_next;
  };
  const Case cases[] = {
      {"two landmarks", true, 1000, {-10, 0}, 20.0f, 30.0f, 2.0f, 4.0f},
      // The bottom line runs at 180: 180 - (-30 + 180).
      {"a line", false, -30.0f, {-10, 0}, 20.0f, 30.0f, 0.5f, 2.5f},
      {"a line after the landmarks", true, -31.0f, {-10, 0}, 20.0f, 31.0f, 0.5f, 2.5f},
      // From (0, 37), beyond the bottom line: the estimate -150 is 180 off the reading
      // 180 - 150 = 30, so the line is read the other way: 180 - 330 = -150.
      {"beyond the line, estimate opposite", false, 150.0f, {0, 37}, -150.0f, -150.0f, 0.5f, 2.5f},
      {"beyond the line, estimate agrees", false, 150.0f, {0, 37}, 30.0f, 30.0f, 0.5f, 2.5f},
      {"inside the pitch, estimate opposite", false, 150.0f, {0, 20}, -150.0f, 30.0f, 0.5f, 2.5f},
  };
  for (const Case& c : cases) {
    Fresh(50);
    Sensory& s = Perceptron::sensory;
    MySelf& me = wm::Self;
    me.last_seen_time = 49;
    me.pos = c.at;
    me.pos_ring.Store(49, c.at);
    me.pos_ring.Store(50, c.at);
    me.bodyfacing_ring.Store(49, c.estimate);
    me.neckangle_ring.Store(49, 0.0f);
    me.neckangle_ring.Store(50, 0.0f);
    me.neckangle_ring.Store(51, 0.0f);
    me.facing_error.Store(49, 6.0f);
    me.facing_error_time = 49;
    for (int t : {49, 50}) Skill::action.ResetTurnEffect(t);
    s.NewSight = true;
    s.LastSightTime = 50;
    s.MarkerCount.Store(50, c.landmarks ? 2 : 0);
    s.MarkerList[50 % 8][0] = Flag_C;
    s.MarkerList[50 % 8][1] = Flag_CT;
    // Flag c at (0, 0): 10 m at 0 - 30; flag c t at (0, -34): sqrt(10² + 34²) m at
    // atan2(-34, 10) - 30 = -73.6104 - 30.
    wm::PitchInfo.Markers[Flag_C].set_polar(-30.0f, 10.0f, 50);
    wm::PitchInfo.Markers[Flag_CT].set_polar(-103.6104f, 35.44009f, 50);
    s.LineCount.Store(50, c.line_dir < 999.0f ? 1 : 0);
    s.LineList[50 % 8][0] = SL_Bottom;
    if (c.line_dir < 999.0f) wm::PitchInfo.Lines[SL_Bottom].set_polar(c.line_dir, 3.0f, 50);
    me.update(50);
    EXPECT_NEAR(me.headfacing_ring.ValueOr(50, 1000.0f), c.head, 1e-3f) << c.what;
    EXPECT_NEAR(me.bodyfacing_ring.ValueOr(50, 1000.0f), c.head, 1e-3f) << c.what;
    EXPECT_FLOAT_EQ(me.facing_bound.ValueOr(50, 0.0f), c.bound) << c.what;
    EXPECT_EQ(me.facing_error_time, 50) << c.what;

    wm::situation.CurrentTime = 51;
    s.NewSight = false;
    me.update(51);
    EXPECT_FLOAT_EQ(me.facing_bound.ValueOr(51, 0.0f), c.bound_next) << c.what;
    EXPECT_NEAR(me.bodyfacing, c.head, 1e-3f) << c.what;
  }
  Perceptron::sensory.NewSight = false;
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
  const testsupport::TempDir dir("update-log");
  const std::string path = dir.Path("rec");
  ASSERT_TRUE(Log::rec.AssociateFile(path.c_str()));
  Log::rec.SetLogOn(13);
  Log::rec.SetCycle(100);
  Perceptron::auditorysystem.ProcessMsg("", 3, 100);  // said in cycle 99
  ASSERT_TRUE(wm::UnknownTheirPlayerList.EnList(Record(30, 10, 100)));
  Perceptron::sensory.LastSightTime = 100;
  Perceptron::sensory.Update_others(100);
  Log::rec.SetLogOff(13);
  Log::rec.Close();
  const std::string text = testsupport::ReadFile(path);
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

// Of the heard reports offered before one update, the most precise is kept, whatever
// cycle each describes; an equally precise later one replaces the stored one.
TEST(HeardReports, TheMostPreciseReportIsKept) {
  struct Report {
    int time;
    float noise;
  };
  struct Case {
    const char* what;
    Report first, second;
    bool second_kept;
  };
  const Case cases[] = {
      {"a precise report stays against an older, rougher one", {100, 0.0f}, {99, 3.0f}, false},
      {"a rougher report of the same cycle is refused", {100, 1.0f}, {100, 3.0f}, false},
      {"a more precise report of another cycle replaces", {99, 3.0f}, {100, 1.0f}, true},
      {"a tie of the same cycle goes to the later one", {100, 2.0f}, {100, 2.0f}, true},
      {"a tie of another cycle goes to the later one", {100, 1.0f}, {99, 1.0f}, true},
  };
  for (const Case& c : cases) {
    Fresh(100);
    Ball& b = wm::ball;
    b.Prior_update();
    b.update_end();  // no report pending
    const TimedData<NoiseVector> first(NoiseVector(1, 0, c.first.noise), c.first.time);
    const TimedData<NoiseVector> second(NoiseVector(2, 0, c.second.noise), c.second.time);
    b.Parse_HearPos(first);
    b.Parse_HearPos(second);
    b.Parse_HearVel(first);
    b.Parse_HearVel(second);
    const TimedData<NoiseVector>& kept = c.second_kept ? second : first;
    for (const TimedData<NoiseVector>* got : {&b.heard_pos, &b.heard_vel}) {
      EXPECT_EQ(got->time, kept.time) << c.what;
      EXPECT_EQ(got->data.x, kept.data.x) << c.what;
      EXPECT_EQ(got->data.noise, kept.data.noise) << c.what;
    }
    EXPECT_TRUE(b.heard_pos_pending);
    EXPECT_TRUE(b.heard_vel_pending);
  }
  // After the update the next report is taken whatever its noise.
  wm::ball.update_end();
  wm::ball.Parse_HearPos(TimedData<NoiseVector>(NoiseVector(3, 0, 5.0f), 101));
  EXPECT_EQ(wm::ball.heard_pos.data.x, 3.0f);
}

namespace {
struct RadiusProbe : Player {
  using Player::estimate_pos_delta;
};
}  // namespace

// The active radius grows by the maximum speed for every cycle since its last cycle,
// also for the cycles before the three its ring keeps.
TEST(ActiveRadius, GrowsForEveryCycleOfAGap) {
  const struct {
    int asked_at;
    float radius;
  } cases[] = {{50, 1.0f}, {51, 2.0f}, {53, 4.0f}, {54, 5.0f}, {60, 11.0f}};
  for (const auto& c : cases) {
    RadiusProbe p;
    p.known = true;
    p.set_speed_param(1.0f, 0.4f);
    p.radius_ring.Store(50, 1.0f);
    p.radius_time = 50;
    EXPECT_FLOAT_EQ(p.estimate_pos_delta(c.asked_at), c.radius) << c.asked_at;
    EXPECT_FLOAT_EQ(p.ActiveRadius(c.asked_at), c.radius) << c.asked_at;
    EXPECT_FLOAT_EQ(p.estimate_pos_delta(c.asked_at), c.radius) << "asked again at " << c.asked_at;
  }
  RadiusProbe unknown;
  unknown.set_speed_param(1.0f, 0.4f);
  EXPECT_EQ(unknown.estimate_pos_delta(60), 0.0f);
}

// At the end of a cycle a player whose direction lies outside his domain is moved into
// it; one whose direction lies inside stays where the estimate puts him.
TEST(Domain, APlayerOutsideHisDomainIsMovedIntoIt) {
  struct Case {
    const char* what;
    float dist, dir;
    float want_dist, want_dir;
  };
  // The domain: 10 ± 1 m, directions 0 ± 10 degrees.
  const Case cases[] = {
      {"inside", 10.5f, 5.0f, 10.5f, 5.0f},
      {"direction inside, distance beyond the band", 15.0f, 0.0f, 15.0f, 0.0f},
      {"direction inside, distance short of the band", 5.0f, -5.0f, 5.0f, -5.0f},
      {"direction outside", 10.0f, 30.0f, 10.0f, 10.0f},
      {"direction and distance outside", 15.0f, -30.0f, 11.0f, -10.0f},
      {"too far to be judged", 37.0f, 30.0f, 37.0f, 30.0f},
  };
  for (const Case& c : cases) {
    Fresh(70);
    Perceptron::sensory.NewSight = false;
    Player& p = wm::TheirTeam[3];
    p.known = true;
    p.pos_ring.Store(70, Polar2Vector(c.dist, c.dir));
    p.domain.StoreRef(70).Set(NoiseData(10.0f, 1.0f), NoiseData(0.0f, 10.0f));
    p.domain_time = 70;
    p.MobileObject::update_end();
    EXPECT_NEAR(p.distance, c.want_dist, 1e-3f) << c.what;
    EXPECT_NEAR(p.global_dir, c.want_dir, 1e-3f) << c.what;
    EXPECT_NEAR((p.pos - Polar2Vector(c.want_dist, c.want_dir)).mod(), 0.0f, 1e-3f) << c.what;
  }
}

// The coach's "forget all" reaches the update before the players' own: a teammate known
// only by his domain of an earlier cycle is forgotten, so the domain does not bring him
// back at the end of the cycle.
TEST(Forget, ForgetRequestForgetsPlayersKnownByTheirDomain) {
  for (bool request : {false, true}) {
    Fresh(50);
    Sensory& s = Perceptron::sensory;
    s.NewSight = false;
    Player& p = wm::MyTeam[2];
    p.known = true;
    p.conf = 0.3f;
    p.pos_ring.Store(49, TVector<float>(10, 0));
    p.domain.StoreRef(49).Set(NoiseData(10.0f, 1.0f), NoiseData(0.0f, 10.0f));
    p.domain_time = 49;
    s.ForgetRequest = request;
    s.Update();
    EXPECT_EQ(p.known, !request) << request;
    if (request) {
      EXPECT_EQ(p.conf, 0.0f);
    }
    EXPECT_FALSE(s.ForgetRequest);
  }
}

// Reset forgets the player as of t - 1 only: the other cycles' sightings stay.
TEST(PlayerRecord, ResetClearsOnlyTheSlotOfTheCycleBefore) {
  Fresh(80);
  Player& p = wm::TheirTeam[5];
  p.set_polar(10.0f, 20.0f, 76);
  p.set_polar(12.0f, 21.0f, 79);
  p.set_chinfo(0.1f, 1.0f, 76);
  p.set_chinfo(0.2f, 2.0f, 79);
  p.pos_ring.Store(79, TVector<float>(5, 5));
  p.vel_ring.Store(79, TVector<float>(1, 0));
  p.vel_conf = 0.9f;
  p.Reset(80);
  PolarSighting sg;
  EXPECT_FALSE(p.GetSighting(79, sg));
  ASSERT_TRUE(p.GetSighting(76, sg));
  EXPECT_EQ(sg.dist, 20.0f);
  EXPECT_FALSE(p.changes.IsKnown(79));
  EXPECT_TRUE(p.changes.IsKnown(76));
  EXPECT_EQ(p.Pos(79), TVector<float>());
  EXPECT_EQ(p.Vel(79), TVector<float>());
  EXPECT_EQ(p.vel_conf, 0.0f);
  EXPECT_EQ(p.update_time, 79);
  EXPECT_EQ(p.last_seen_time, 79);
  p.Reset(0);
  EXPECT_EQ(p.last_seen_time, 0);
}

TEST(PlayerRecord, RolesMatchByName) {
  Role a, b;
  EXPECT_TRUE(a.IsRoleMatched(b));  // both " "
  a.SetRole(2, "CB");
  b.SetRole(3, "CB");
  EXPECT_TRUE(a.IsRoleMatched(b));
  b.SetRole(3, "CBL");
  EXPECT_FALSE(a.IsRoleMatched(b));
  EXPECT_FALSE(b.IsRoleMatched(a));
  b.SetRole(2, nullptr);
  EXPECT_FALSE(a.IsRoleMatched(b));
}

// The width now is the one the latest sense_body reported; the other form answers for
// the width last requested.
TEST(SelfView, WidthNowAndRequested) {
  Sensory& s = Perceptron::sensory;
  const int width = s.ViewWidth, requested = s.RequestedWidth;
  s.ViewWidth = VW_Narrow;
  s.RequestedWidth = VW_Wide;
  EXPECT_EQ(MySelf::MyViewWidth(VWT_Current), 45.0f);
  EXPECT_EQ(MySelf::MyViewAngle(VWT_Current), 22.5f);
  EXPECT_EQ(MySelf::MyViewWidth(VWT_Requested), 180.0f);
  EXPECT_EQ(MySelf::MyViewAngle(VWT_Requested), 90.0f);
  EXPECT_EQ(MySelf::MyViewWidth(VW_Normal), 90.0f);
  s.ViewWidth = width;
  s.RequestedWidth = requested;
}

// ---------------------------------------------------------------------------------------
// The ball's error model and the sightings that contradict its estimate.
// ---------------------------------------------------------------------------------------

namespace {

// The ball last fixed at cycle 99 at `at`, moving with `vel`, with small error bounds;
// the agent at (0, 0) facing 0, the current cycle 100 with a sight.
Ball& BallFixedAt99(TVector<float> at, TVector<float> vel) {
  Fresh(100);
  Perceptron::sensory.LastSightTime = 100;
  for (int t : {98, 99, 100}) Skill::action.ResetKickEffect(t);
  Ball& b = wm::ball;
  b.known = true;
  b.conf = 1.0f;
  b.vel_conf = 1.0f;
  b.pos_ring.Store(99, at);
  b.vel_ring.Store(99, vel);
  b.pos_time = b.vel_time = b.update_time = b.vel_estimate_time = b.last_seen_time = b.pos_fix_time = 99;
  b.poserr.Store(99, TVector<float>(0.05f, 0.05f));
  b.velerr.Store(99, TVector<float>(0.01f, 0.01f));
  b.poserr_time = b.velerr_time = 99;
  return b;
}

}  // namespace

TEST(BallModel, ContradictionMeasure) {
  struct Case {
    TVector<float> allowed, delta;
    bool contradicts;
    float error;
  };
  const Case cases[] = {
      {{1, 1}, {0.5f, -1}, false, 0.0f},
      {{1, 1}, {2, 0}, true, 0.840896f},     // sqrt(1 / sqrt 2)
      {{1, 1}, {-3, 2}, true, 1.880302f},    // sqrt((4 + 1) / sqrt 2)
      {{3, 4}, {0, -4.5f}, true, 0.223607f},  // sqrt(0.25 / 5)
  };
  for (const Case& c : cases) {
    float error = -1.0f;
    EXPECT_EQ(Ball::IsposError(c.allowed, c.delta, error), c.contradicts) << c.delta.x << "," << c.delta.y;
    EXPECT_NEAR(error, c.error, 1e-5f) << c.delta.x << "," << c.delta.y;
  }
}

// The error bounds of a sighting 10 m away, across and along the line of sight, and of
// its seen velocity; then their growth over one cycle.
TEST(BallModel, ErrorOfASightingAndItsGrowth) {
  struct Case {
    float head;
    bool with_change;
    TVector<float> poserr, velerr;
  };
  // dd = 10 × 0.513 × 0.1 ÷ 0.9 + 0.05 = 0.62, dR = 10.62, 2 degrees = 0.0349064 rad.
  const Case cases[] = {
      {0.0f, false, {0.62f, 0.370706f}, {}},
      {90.0f, false, {0.370706f, 0.62f}, {}},
      {0.0f, true, {0.62f, 0.370706f}, {0.138279f, 0.035873f}},
  };
  for (const Case& c : cases) {
    Fresh(30);
    Ball& b = wm::ball;
    wm::Self.headfacing_ring.Store(30, c.head);
    b.set_polar(0.0f, 10.0f, 30);
    if (c.with_change) b.set_chinfo(0.5f, 2.0f, 30);
    b.update_seengap(30);
    EXPECT_NEAR(b.PosError(30).x, c.poserr.x, 1e-4f) << c.head;
    EXPECT_NEAR(b.PosError(30).y, c.poserr.y, 1e-4f) << c.head;
    EXPECT_EQ(b.poserr_time, 30);
    EXPECT_EQ(b.velerr.IsKnown(30), c.with_change);
    if (c.with_change) {
      EXPECT_NEAR(b.VelError(30).x, c.velerr.x, 1e-4f);
      EXPECT_NEAR(b.VelError(30).y, c.velerr.y, 1e-4f);
    }
  }

  Fresh(11);
  Skill::action.ResetKickEffect(10);
  Ball& b = wm::ball;
  b.velerr.Store(10, TVector<float>(0.1f, 0.2f));
  b.poserr.Store(10, TVector<float>(0.3f, 0.4f));
  b.velerr_time = b.poserr_time = 10;
  b.vel_ring.Store(11, TVector<float>(1, 0));
  wm::Self.vel_ring.Store(11, TVector<float>(0.5f, 0));
  b.estimategap(11);
  // r = (1 ÷ 0.94 + |(0.1, 0.2)|) × 0.05; the agent adds 0.5 × 0.1 ÷ 0.4.
  const float r = (1.0f / 0.94f + std::sqrt(0.05f)) * 0.05f;
  EXPECT_NEAR(b.VelError(11).x, (0.1f + r) * 0.94f, 1e-5f);
  EXPECT_NEAR(b.VelError(11).y, (0.2f + r) * 0.94f, 1e-5f);
  EXPECT_NEAR(b.PosError(11).x, 0.1f + r + 0.3f + 0.125f, 1e-5f);
  EXPECT_NEAR(b.PosError(11).y, 0.2f + r + 0.4f + 0.125f, 1e-5f);
  EXPECT_EQ(b.velerr_time, 11);
  EXPECT_EQ(b.poserr_time, 11);
}

// A sighting one cycle after the last fix against the estimate (1, 0), the ball rolling
// towards the agent at 0.5 m a cycle.
TEST(BallModel, SightingsThatContradictTheEstimate) {
  const float L = 0.95f * 0.95f;
  struct Case {
    const char* what;
    TVector<float> fixed_at;
    float seen_dist;
    bool with_change;
    float seen_radial;  // the seen distance change, with a change
    bool refreshed;
    bool other_kick;
    TVector<float> vel;
    float vel_conf;
  };
  const Case cases[] = {
      {"as estimated", {1.5f, 0}, 1.0f, false, 0, false, false, {-0.47f, 0}, 1.0f},
      // 8.5 m in one cycle, beyond the maximum speed: the ball was moved.
      {"too far to have rolled there", {1.5f, 0}, 10.0f, false, 0, true, true, {0, 0}, 1.0f},
      // At the agent's body: the collision sends it back at -0.1 times its velocity.
      {"bounced off the agent", {1.5f, 0}, 0.35f, false, 0, true, true, {0.047f, 0}, L},
      // Out of touch: the velocity comes from the two positions, (0.6 - 1.5) × 0.94.
      {"kicked by somebody", {1.5f, 0}, 0.6f, false, 0, true, true, {-0.846f, 0}, L},
      {"seen velocity as estimated", {1.5f, 0}, 1.0f, true, -0.47f, false, false, {-0.47f, 0}, 1.0f},
      {"seen velocity against the estimate", {1.5f, 0}, 1.0f, true, 1.0f, true, true, {1.0f, 0}, 1.0f},
      // Beyond 30 m a sighting is merged but never tested.
      {"31 m away", {31.5f, 0}, 40.0f, false, 0, false, false, {-0.47f, 0}, 0.95f},
      {"20 m away", {11.5f, 0}, 20.0f, false, 0, true, true, {0, 0}, 1.0f},
  };
  for (const Case& c : cases) {
    Ball& b = BallFixedAt99(c.fixed_at, TVector<float>(-0.5f, 0));
    b.set_polar(0.0f, c.seen_dist, 100);
    if (c.with_change) b.set_chinfo(c.seen_radial, 0.0f, 100);
    b.Prior_update();
    b.update_seen(100);
    EXPECT_NEAR((b.Pos(100) - TVector<float>(c.seen_dist, 0)).mod(), 0.0f, 1e-4f) << c.what;
    EXPECT_EQ(b.refreshed, c.refreshed) << c.what;
    EXPECT_EQ(b.IsOtherKick(100), c.other_kick) << c.what;
    EXPECT_NEAR(b.Vel(100).x, c.vel.x, 1e-3f) << c.what;
    EXPECT_NEAR(b.Vel(100).y, c.vel.y, 1e-3f) << c.what;
    EXPECT_NEAR(b.vel_conf, c.vel_conf, 1e-4f) << c.what;
  }
}

// The latest fix is a pass report of cycle 99 (the ball at 3 m, coming at 1 m a cycle);
// a sighting without velocity in cycle 100. Within the report's resolution (half a code
// cell, 0.68 m, and a speed and direction step) the reported velocity stands; from the
// report's place to the sighting it would have been (1.6 - 3) x 0.94 = -1.32. Farther off,
// somebody touched the ball and the velocity comes from the two places as for any fix.
TEST(BallModel, ASightingNearAPassReportKeepsTheReportedVelocity) {
  struct Case {
    const char* what;
    float seen_dist;
    float vel;
  };
  const Case cases[] = {
      {"0.4 m short of the estimate", 1.6f, -0.94f},
      {"0.6 m beyond the estimate", 2.6f, -0.94f},
      {"1.5 m beyond the estimate", 3.5f, 0.47f},
  };
  for (const Case& c : cases) {
    Ball& b = BallFixedAt99(TVector<float>(3.0f, 0), TVector<float>(-1.0f, 0));
    b.heard_pass_time = 99;
    b.heard_pos = TimedData<NoiseVector>(NoiseVector(3.0f, 0.0f, 1.5f), 99);
    b.set_polar(0.0f, c.seen_dist, 100);
    b.Prior_update();
    b.update_seen(100);
    EXPECT_NEAR(b.Pos(100).x, c.seen_dist, 1e-4f) << c.what;
    EXPECT_NEAR(b.Vel(100).x, c.vel, 1e-3f) << c.what;
    EXPECT_NEAR(b.Vel(100).y, 0.0f, 1e-3f) << c.what;
  }
  wm::ball.heard_pass_time = -1000;
}

// A contradiction is reported for its own cycle and the next one.
TEST(BallModel, OtherKickIsReportedForTheNextCycleToo) {
  Ball& b = BallFixedAt99(TVector<float>(1.5f, 0), TVector<float>(-0.5f, 0));
  b.set_polar(0.0f, 10.0f, 100);
  b.Prior_update();
  b.update_seen(100);
  const int expected[][2] = {{100, 1}, {101, 1}, {102, 0}};
  for (const auto& e : expected) {
    wm::situation.CurrentTime = e[0];
    EXPECT_EQ(b.IsOtherKick(), e[1] == 1) << e[0];
  }
}

// Which teammate's report of the ball is taken. Now is cycle 101, the agent's latest
// sight is of cycle 100; the ball lies 10 m ahead at (10, 0), still, last seen at cycle
// `seen` with the position error `poserr` there. The report places it at (10.3, 0) in
// cycle 100.
TEST(BallModel, WhichHeardReportIsTaken) {
  struct Case {
    const char* what;
    int seen;
    float conf;
    TVector<float> poserr;
    float noise;       // of the heard position
    bool kicked;       // opponent 14 stood 0.5 m from the ball at the last sighting
    int vel_at;        // cycle of a heard velocity (0 none)
    float vel_x;       // the heard velocity along x (the ball's own is 0)
    bool taken;
  };
  // The error of a sighting of 100 stays 0.05 per axis (0.07); grown from 98 to 100 it
  // is about 0.07 per axis (0.10); 1.0 per axis is at least 1.41. The last test takes
  // a report when that error exceeds 0.2 + noise.
  const Case cases[] = {
      // In the last sight: refused unless somebody else kicked it, and then only the
      // error decides, however near the kicker stood.
      {"in sight, nobody else kicked", 100, 0.8f, {1, 1}, 0.0f, false, 0, 0, false},
      {"in sight, kicked, error 0.07 against 0.7", 100, 0.8f, {0.05f, 0.05f}, 0.5f, true, 101, 0.0f, false},
      {"in sight, kicked, error 0.85 against 0.7", 100, 0.8f, {0.6f, 0.6f}, 0.5f, true, 101, 0.0f, true},
      // Not in the last sight: a velocity heard after the kick near the ball takes the
      // report whatever the error.
      {"out of sight, kicked, velocity heard after", 98, 0.8f, {0.05f, 0.05f}, 0.5f, true, 101, 0.0f, true},
      {"out of sight, nobody kicked, error 0.10 against 0.7", 98, 0.8f, {0.05f, 0.05f}, 0.5f, false, 101, 0.0f,
       false},
      // A sure estimate (conf above 0.9) is kept unless the heard velocity of the
      // report's cycle differs from its own by 0.6 or more.
      {"sure, no velocity", 98, 0.95f, {1, 1}, 0.0f, false, 0, 0, false},
      {"sure, velocity 0.5 off", 98, 0.95f, {1, 1}, 0.0f, false, 100, 0.5f, false},
      {"sure, velocity 0.7 off", 98, 0.95f, {1, 1}, 0.0f, false, 100, 0.7f, true},
      {"sure, velocity 0.7 off but of another cycle", 98, 0.95f, {1, 1}, 0.0f, false, 99, 0.7f, false},
      {"less sure, no velocity", 98, 0.85f, {1, 1}, 0.0f, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    Fresh(101);
    Perceptron::sensory.LastSightTime = 100;
    Ball& b = wm::ball;
    b.known = true;
    b.lost = false;
    b.conf = c.conf;
    b.distance = 10.0f;
    b.pos = TVector<float>(10, 0);
    for (int t = c.seen; t <= 101; ++t) {
      b.pos_ring.Store(t, TVector<float>(10, 0));
      b.vel_ring.Store(t, TVector<float>(0, 0));
    }
    b.pos_time = b.vel_time = b.last_seen_time = b.pos_fix_time = c.seen;
    b.update_time = b.vel_estimate_time = 101;
    b.poserr.Store(c.seen, c.poserr);
    b.velerr.Store(c.seen, TVector<float>(0.01f, 0.01f));
    b.poserr_time = b.velerr_time = c.seen;
    if (c.kicked) b.Setball_CPlayer(14, TVector<float>(10.5f, 0), c.seen);
    b.Prior_update();
    b.Parse_HearPos(TimedData<NoiseVector>(NoiseVector(10.3f, 0, c.noise), 100));
    if (c.vel_at != 0) b.Parse_HearVel(TimedData<NoiseVector>(NoiseVector(c.vel_x, 0, 0), c.vel_at));
    EXPECT_EQ(b.Isupdate_heard(), c.taken) << c.what;
  }
}

// ---------------------------------------------------------------------------------------
// Confidence, heard positions and the players' own rules.
// ---------------------------------------------------------------------------------------

// Seen once, a player stays valid for 6 cycles of estimation and the ball for 5.
TEST(Confidence, ValidityAfterASighting) {
  struct Case {
    bool ball;
    int cycles;
    bool valid;
  };
  const Case cases[] = {{false, 6, true}, {false, 7, false}, {true, 5, true}, {true, 6, false}};
  for (const Case& c : cases) {
    Fresh(50);
    MobileObject& o = c.ball ? static_cast<MobileObject&>(wm::ball) : wm::TheirTeam[2];
    o.pos_ring.Store(50, TVector<float>(10, 0));
    o.conf = 1.0f;
    o.known = true;
    o.update_time = o.vel_estimate_time = o.pos_fix_time = 50;
    o.estimate(50 + c.cycles);
    EXPECT_EQ(o.pos_valid(), c.valid) << (c.ball ? "ball " : "player ") << c.cycles;
  }
}

// A heard position gets full confidence when it is at least as precise as the agent's
// own sight at that distance; its radius is its noise + 0.2.
TEST(Confidence, HeardPositionByItsPrecision) {
  struct Case {
    float x, noise, conf;
  };
  // 0.1 × 20 m = 2.0 m: a noise of 1.0 (1.2 with the margin) is better than a sight.
  // 0.95 ^ (3.2 - 2.0) and 0.95 ^ (1.2 - 0.5) for the rougher ones.
  const Case cases[] = {{20, 1.0f, 1.0f}, {20, 1.8f, 1.0f}, {20, 3.0f, 0.940303f}, {5, 1.0f, 0.964732f}};
  for (const Case& c : cases) {
    Fresh(40);
    Player& p = wm::TheirTeam[4];
    p.Prior_update();
    p.Parse_HearPos(TimedData<NoiseVector>(NoiseVector(c.x, 0, c.noise), 39));
    p.update_heard(40);
    ASSERT_TRUE(p.heard_pos_taken);
    EXPECT_NEAR(p.conf, c.conf, 1e-4f) << c.x << " " << c.noise;
    EXPECT_FLOAT_EQ(p.ActiveRadius(39), c.noise + 0.2f);
    EXPECT_EQ(p.Pos(39), TVector<float>(c.x, 0));
    EXPECT_TRUE(p.known);
  }
}

// A velocity history more than 5 cycles behind the position restarts from zero.
TEST(Confidence, StaleVelocityRestartsFromZero) {
  for (int lag : {5, 6}) {
    Fresh(100);
    Player& p = wm::TheirTeam[1];
    p.set_speed_param(1.0f, 0.5f);
    p.pos_ring.Store(100, TVector<float>(0, 0));
    p.vel_ring.Store(100 - lag, TVector<float>(0.8f, 0));
    p.vel_conf = 0.9f;
    p.update_time = p.pos_fix_time = 100;
    p.vel_estimate_time = 100 - lag;
    p.estimate(100);
    if (lag > 5) {
      EXPECT_EQ(p.Vel(100), TVector<float>(0, 0));
      EXPECT_EQ(p.vel_conf, 0.0f);
    } else {
      EXPECT_NEAR(p.Vel(100).x, 0.8f * std::pow(0.5f, 5.0f), 1e-6f);
      EXPECT_GT(p.vel_conf, 0.0f);
    }
    EXPECT_EQ(p.vel_estimate_time, 100);
  }
}

TEST(Confidence, PositionOfACycleTheRingNoLongerHolds) {
  Fresh(100);
  Player& p = wm::TheirTeam[1];
  p.pos = TVector<float>(7, 7);
  p.pos_ring.Store(80, TVector<float>(1, 1));
  EXPECT_EQ(p.Pos(80), TVector<float>(1, 1));
  p.pos_ring.Store(92, TVector<float>(2, 2));  // the same slot, 12 cycles on
  EXPECT_EQ(p.Pos(80), TVector<float>(7, 7));
  EXPECT_EQ(p.Pos(92), TVector<float>(2, 2));
}

// A heard position of a player the agent knows well is taken only when it is tighter
// than his grown uncertainty, counting the cycles since it was made.
TEST(PlayerRecord, HeardPositionAgainstTheGrownRadius) {
  struct Case {
    bool valid;
    int heard_at;
    float noise;
    bool taken;
  };
  // The radius 1.0 at cycle 60 grows by 1.0 a cycle to 3.0 at 62.
  const Case cases[] = {
      {true, 62, 2.7f, true},  {true, 62, 2.9f, false}, {true, 61, 1.0f, true},
      {true, 60, 1.0f, false}, {false, 60, 9.0f, true},
  };
  for (const Case& c : cases) {
    Fresh(62);
    Player& p = wm::TheirTeam[6];
    p.set_speed_param(1.0f, 0.4f);
    p.known = true;
    p.conf = c.valid ? 1.0f : 0.5f;
    p.radius_ring.Store(60, 1.0f);
    p.radius_time = 60;
    p.Parse_HearPos(TimedData<NoiseVector>(NoiseVector(5, 5, c.noise), c.heard_at));
    EXPECT_EQ(p.Isupdate_heard(), c.taken) << c.valid << " " << c.heard_at << " " << c.noise;
  }
}

// An unseen player's domain grows by his maximum speed a cycle while its band is
// narrower than 20 m (8 m for a goalkeeper).
TEST(PlayerRecord, DomainBandGrowsUpToItsCap) {
  struct Case {
    bool goalie;
    float dr, after_three;
  };
  const Case cases[] = {{false, 10.0f, 13.0f}, {false, 19.5f, 20.5f}, {false, 21.0f, 21.0f},
                        {true, 5.0f, 8.0f},    {true, 7.5f, 8.5f}};
  for (const Case& c : cases) {
    Fresh(63);
    Sensory& s = Perceptron::sensory;
    s.NewSight = false;
    for (int t = 60; t <= 63; ++t) s.SightFlags.Store(t, false);
    Player& p = wm::TheirTeam[0];
    p.is_goalie = c.goalie;
    p.set_speed_param(1.0f, 0.4f);
    p.domain.StoreRef(60).Set(NoiseData(25.0f, c.dr), NoiseData(0.0f, 10.0f));
    p.domain_time = 60;
    p.estimate_domain(63);
    ASSERT_TRUE(p.domain.IsKnown(63));
    EXPECT_FLOAT_EQ(p.domain.At(63).dr, c.after_three) << c.goalie << " " << c.dr;
  }
}

// The facing of a player at the end of a cycle: from the sighting's face directions,
// from a seen velocity, or from his movement between two near sightings.
TEST(PlayerRecord, FacingTable) {
  enum Source { kNotUpdated, kFace, kVelocity, kMovement };
  struct Case {
    const char* what;
    Source source;
    TVector<float> before, now;  // positions at 59 and 60 (for kVelocity: the velocity)
    bool seen_before;
    float body;
    bool guessed;
  };
  const Case cases[] = {
      {"not updated", kNotUpdated, {}, {4, 0}, false, 0, true},
      {"face seen: agent's head 20 + 30", kFace, {}, {4, 0}, false, 50, false},
      {"slow velocity seen", kVelocity, {}, {0, 0.05f}, false, 90, true},
      {"velocity seen", kVelocity, {}, {-0.5f, 0}, false, -180, false},
      {"moved 0.5 m at 4 m", kMovement, {4, 0}, {4, 0.5f}, true, 90, false},
      {"moved 0.3 m at 4 m", kMovement, {4, 0}, {4, 0.3f}, true, 90, true},
      {"moved 1 m at 10 m", kMovement, {10, 0}, {10, -1}, true, -90, true},
      {"not seen the cycle before", kMovement, {4, 0}, {4, 0.5f}, false, 90, true},
  };
  for (const Case& c : cases) {
    Fresh(60);
    wm::Self.headfacing_ring.Store(60, 20.0f);
    Player& p = wm::TheirTeam[7];
    p.set_speed_param(1.0f, 0.4f);
    p.updated = c.source != kNotUpdated;
    p.pos_ring.Store(60, c.source == kVelocity ? TVector<float>(4, 0) : c.now);
    if (c.source == kMovement) p.pos_ring.Store(59, c.before);
    if (c.seen_before) p.sightings.Store(59, PolarSighting{c.before.mod(), 0.0f});
    if (c.source == kFace) p.set_fcinfo(30.0f, 10.0f, 60);
    if (c.source == kVelocity) {
      p.vel_seen = true;
      p.vel_ring.Store(60, c.now);
    }
    p.update_end();
    if (c.source != kNotUpdated) {
      ASSERT_TRUE(p.bodyfacing_ring.IsKnown(60)) << c.what;
      EXPECT_NEAR(NormalizeAngle(p.bodyfacing_ring.At(60) - c.body, -180.0f), 0.0f, 1e-3f) << c.what;
    }
    EXPECT_EQ(p.facing_guessed, c.guessed) << c.what;
    if (c.source == kFace) {
      EXPECT_FLOAT_EQ(p.headfacing_ring.ValueOr(60, 0), 30.0f);
    }
    if (c.source == kMovement && c.seen_before && c.now.x < 5) {
      // The movement, less nothing of the agent's own, is taken as the velocity.
      EXPECT_NEAR((p.Vel(60) - (c.now - c.before) * 0.4f).mod(), 0.0f, 1e-5f) << c.what;
    }
  }
}

TEST(PlayerRecord, UnknownPlayerTypeKeepsTheCurrentOne) {
  Fresh(10);
  Player& p = wm::TheirTeam[0];
  p.ChangeType(0);
  const float speed = p.max_speed;
  const int types = static_cast<int>(wm::playertypes.size());
  for (int n : {-1, types, types + 5}) {
    p.ChangeType(n);
    EXPECT_EQ(p.player_type, 0) << n;
    EXPECT_EQ(p.max_speed, speed) << n;
  }
}

// Which records of players seen without number are dropped in the update of a cycle.
TEST(UnknownPlayers, ClearableTable) {
  enum List { kMine, kTheirs, kTeamless };
  enum Near { kNobody, kUpdatedMate, kUpdatedOpponent };
  struct Case {
    const char* what;
    List list;
    float dist, dir;
    float conf;
    bool updated, new_sight, clock_stopped;
    Near near;
    bool dropped;
  };
  const Case cases[] = {
      {"the clock stands still", kMine, 20, 90, 0.9f, true, true, true, kNobody, true},
      {"updated this cycle", kMine, 20, 0, 0.9f, true, true, false, kNobody, false},
      {"unsure", kMine, 20, 90, 0.75f, false, false, false, kNobody, true},
      {"no new sight", kMine, 20, 0, 0.85f, false, false, false, kNobody, false},
      {"in view and not seen", kMine, 20, 0, 0.85f, false, true, false, kNobody, true},
      {"in view beyond team_far_length", kMine, 45, 0, 0.85f, false, true, false, kNobody, false},
      {"teamless in view at any distance", kTeamless, 45, 0, 0.85f, false, true, false, kNobody, true},
      {"within the feel distance behind", kTheirs, 1, 180, 0.85f, false, true, false, kNobody, true},
      {"out of view", kMine, 20, 90, 0.85f, false, true, false, kNobody, false},
      {"out of view, an updated teammate there", kMine, 20, 90, 0.85f, false, true, false, kUpdatedMate, true},
      {"opponent, an updated teammate there", kTheirs, 20, 90, 0.85f, false, true, false, kUpdatedMate, false},
      {"opponent, an updated opponent there", kTheirs, 20, 90, 0.85f, false, true, false, kUpdatedOpponent, true},
      {"teamless, an updated teammate there", kTeamless, 20, 90, 0.85f, false, true, false, kUpdatedMate, true},
      {"teamless, an updated opponent there", kTeamless, 20, 90, 0.85f, false, true, false, kUpdatedOpponent, true},
  };
  for (const Case& c : cases) {
    Fresh(60);
    Sensory& s = Perceptron::sensory;
    s.LastSightTime = 60;
    s.SecondSight = false;
    wm::Self.viewwidth_ring.Store(60, VW_Normal);
    UnknownPlayerList& list = c.list == kMine     ? wm::UnknownMyPlayerList
                              : c.list == kTheirs ? wm::UnknownTheirPlayerList
                                                  : wm::TeamlessPlayerList;
    ASSERT_TRUE(list.EnList(Record(c.dist, c.dir, 60))) << c.what;
    list.Prior_update();
    Player& node = list.Item(0);
    node.conf = c.conf;
    node.updated = c.updated;
    if (c.near != kNobody) {
      Player& q = c.near == kUpdatedMate ? wm::MyTeam[3] : wm::TheirTeam[3];
      q.updated = true;
      q.pos = node.pos + TVector<float>(2, -3);
    }
    s.NewSight = c.new_sight;
    wm::situation.ClockStopped = c.clock_stopped;
    list.update(60);
    EXPECT_EQ(list.count, c.dropped ? 0 : 1) << c.what;
    wm::situation.ClockStopped = false;
    list.clear();
  }
  Perceptron::sensory.NewSight = false;
}

// A tackle seen over several sightings: its count runs up with the cycles it was seen
// lasting, and the cycles left run down between sightings.
TEST(PlayerRecord, TackleCounting) {
  const int T = ServerParam::TACKLE_CYCLES;
  struct Step {
    int now;
    int seen;       // the sighting's cycle (the player's last seen cycle), -1 none new
    bool tackling;  // what that sighting showed
    int count;      // the count stamped at the last observation
    bool tackling_now;
    int remaining;
  };
  const Step steps[] = {
      {46, 46, false, -1, false, -1},
      {50, 50, true, 1, true, T},  // a new tackle, 4 cycles after the last observation
      {51, 51, true, 2, true, T - 1},
      {52, 52, true, 3, true, T - 2},
      {54, -1, false, 3, true, T - 4},  // not seen: the tackle runs on
      {55, 55, false, -1, false, -1},
  };
  Fresh(46);
  Player& p = wm::TheirTeam[9];
  for (const Step& s : steps) {
    wm::situation.CurrentTime = s.now;
    if (s.seen >= 0) {
      p.last_seen_time = s.seen;
      p.tackling_ring.Store(s.seen, s.tackling);
    }
    p.update_end();
    EXPECT_EQ(p.tacklecount_ring.ValueOr(p.last_tackle_time, -100), s.count) << s.now;
    EXPECT_EQ(p.tackling_now, s.tackling_now) << s.now;
    EXPECT_EQ(p.tackle_remaining, s.remaining) << s.now;
    if (s.now == 50) {
      EXPECT_EQ(p.tackle_deviation, 3);  // min(50 - 46, T) - 1
    }
  }
}

// A localisation that moves the agent by more than 4 m, or one after a collision, is
// no position correction for the other objects; an ordinary one is.
TEST(Localisation, LargeJumpsAndCollisionsPassNoCorrectionOn) {
  struct Case {
    const char* what;
    TVector<float> dead_reckoning;
    bool collided;
    bool jump;
    bool correction;
  };
  const Case cases[] = {
      {"a small correction", {-11.0f, 0.5f}, false, false, true},
      {"a jump of 12 m", {-20.0f, 7.0f}, false, true, false},
      {"a collision", {-11.0f, 0.5f}, true, false, false},
  };
  for (const Case& c : cases) {
    std::srand(1);
    Fresh(30);
    wm::Self.pos_ring.Store(29, c.dead_reckoning);
    wm::Self.vel_ring.Store(29, TVector<float>(0, 0));
    wm::Self.collision.Store(30, c.collided);
    Sensory& s = Perceptron::sensory;
    s.MarkerCount.Store(30, 1);
    s.MarkerList[30 % 8][0] = Flag_C;
    s.ClosestMarkerRing.Store(30, Flag_C);
    wm::PitchInfo.Markers[Flag_C].set_polar(0.0f, 10.0f, 30);
    s.NewSight = true;
    s.LastSightTime = 30;
    wm::Self.update(30);
    EXPECT_NEAR(wm::Self.pos.x, -10.0f, 0.3f) << c.what;
    EXPECT_NEAR(wm::Self.pos.y, 0.0f, 0.3f) << c.what;
    EXPECT_EQ(wm::Self.self_jump, c.jump) << c.what;
    const TVector<float> moved = TVector<float>(-10.0f, 0.0f) - c.dead_reckoning;
    const TVector<float> got = wm::Self.poscorrection.ValueOr(30, TVector<float>(9, 9));
    if (c.correction) {
      EXPECT_NEAR((got - moved).mod(), 0.0f, 0.4f) << c.what;
    } else {
      EXPECT_EQ(got, TVector<float>()) << c.what;
    }
  }
  Perceptron::sensory.NewSight = false;
}

// The speed a sense_body reports is capped at what the agent can reach.
TEST(SelfModel, SensedSpeedIsCapped) {
  for (float speed : {0.3f, 2.0f}) {
    Fresh(40);
    Perceptron::sensory.SetMySensedInfo(40, 8000, 1, speed, 0, 0, VW_Normal, VQ_High, 0, 0, 0, 0, 0);
    wm::Self.update(40);
    const float cap = wm::Self.max_speed * wm::Self.decay;
    ASSERT_LT(0.3f, cap);
    EXPECT_FLOAT_EQ(wm::Self.sensespeed.ValueOr(40, -1), std::min(speed, cap)) << speed;
  }
}

// The agent's own predictions: two full dashes from standing along the body, a wait
// then a dash, and a turn then a dash.
TEST(SelfModel, PredictionsOfTheAgentsOwnMovement) {
  Fresh(10);
  MySelf& me = wm::Self;
  me.pos = TVector<float>(5, 5);
  me.vel = TVector<float>(0, 0);
  me.bodyfacing = 90.0f;
  ASSERT_FLOAT_EQ(Skill::action.Dashrate(), 0.006f);
  // 0.6 the first cycle, then 0.6 × 0.4 + 0.6 = 0.84.
  EXPECT_NEAR((me.PredictPos(100.0f, 2) - TVector<float>(5, 6.44f)).mod(), 0.0f, 1e-4f);
  EXPECT_NEAR((me.PredictPos(0.0f, 100.0f, 2) - TVector<float>(6.44f, 5)).mod(), 0.0f, 1e-4f);
  EXPECT_NEAR((me.PredictPosWithWait(100.0f, 2) - TVector<float>(5, 5.6f)).mod(), 0.0f, 1e-4f);
  EXPECT_NEAR((me.PredictPosWithTurnDash(180.0f, 100.0f) - TVector<float>(4.4f, 5)).mod(), 0.0f, 1e-4f);
  // Backwards the server gives 0.7 of the push: 0.42, then 0.42 x 0.4 + 0.42 = 0.588.
  EXPECT_NEAR((me.PredictPos(-100.0f, 2) - TVector<float>(5, 5 - 1.008f)).mod(), 0.0f, 1e-4f);
  EXPECT_NEAR((me.PredictPosWithTurnDash(0.0f, -100.0f) - TVector<float>(4.58f, 5)).mod(), 0.0f, 1e-4f);
  me.vel = TVector<float>(1, 0);
  // Without action: 1 + 0.4 + 0.16.
  EXPECT_NEAR((me.PredictPos(3) - TVector<float>(6.56f, 5)).mod(), 0.0f, 1e-4f);
}

namespace {
// A sight at cycle t of the centre flag 10 m straight ahead (the agent facing 0).
void CentreFlagAt(int t) {
  Sensory& s = Perceptron::sensory;
  s.MarkerCount.Store(t, 1);
  s.MarkerList[t % 8][0] = Flag_C;
  s.ClosestMarkerRing.Store(t, Flag_C);
  wm::PitchInfo.Markers[Flag_C].set_polar(0.0f, 10.0f, t);
  s.NewSight = true;
  s.LastSightTime = t;
}
}  // namespace

// The filter keeps its candidates through a sight without landmarks, starts afresh when
// a landmark lies more than 3 m from what the candidates expect, and after a gap of
// more than 4 cycles seeds anew from the next sight only.
TEST(Localisation, WhenTheFilterStartsAfresh) {
  std::srand(3);
  Fresh(20);
  const std::vector<TVector<float>> far_off(5, TVector<float>(30, 30));
  Sensory& s = Perceptron::sensory;

  GlobalPosFilter f(100);
  f.particles = far_off;
  f.filter_time = 20;
  s.MarkerCount.Store(20, 0);
  s.NewSight = true;
  f.Update(20);
  EXPECT_EQ(f.particles, far_off) << "no landmark: nothing to check against";

  // Two candidates fit the flag exactly, one is 32 m out: the whole population goes
  // and is seeded again from the flag, rather than keeping the two.
  f.particles = {TVector<float>(-10, 0), TVector<float>(30, 30), TVector<float>(-10, 0)};
  CentreFlagAt(20);
  f.Update(20);
  EXPECT_GT(f.Size(), 3);
  EXPECT_NEAR(f.GetMeanPoint().x, -10.0f, 0.2f);
  EXPECT_NEAR(f.GetMeanPoint().y, 0.0f, 0.3f);

  GlobalPosFilter g(100);
  g.particles = far_off;
  g.filter_time = 15;
  CentreFlagAt(20);
  s.NewSight = false;
  g.Update(20);
  EXPECT_EQ(g.filter_time, 15) << "a gap of 5 without a new sight waits for one";
  EXPECT_EQ(g.particles, far_off);
  s.NewSight = true;
  g.Update(20);
  EXPECT_EQ(g.filter_time, 20);
  ASSERT_FALSE(g.Empty());
  EXPECT_NEAR(g.GetMeanPoint().x, -10.0f, 0.2f);
  s.NewSight = false;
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
