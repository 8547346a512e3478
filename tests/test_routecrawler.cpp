// The pass search: who is first along a pass direction, the ball speeds that reach a
// teammate before the opponents, and the pass candidates drawn from them.
#include "decision/routecrawler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "servermodel/model.h"
#include "skills/kick.h"
#include "skills/skill.h"
#include "support/self_state.h"
#include "support/temp_dir.h"
#include "worldmodel/worldmodel.h"

// Counting allocations of the whole test program. Kept out of line, so that the
// compiler does not pair the inlined malloc and free of the replacements with the new
// and delete expressions it sees.
namespace {
long g_allocations = 0;
}
__attribute__((noinline)) void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A crawler on a bare scene: the ball at the origin, the holder (number 1) on it facing
// 0, and the players given, all with guessed facing.
class CrawlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wm::PitchInfo.Initialize(false);
    crawler.ResetCycle(10);
    crawler.InitialBall(TVector<float>());
    crawler.HolderNumber = 1;
    crawler.AddSortedPlayer(1, TVector<float>(), 1.05f, 0.0f, false);
  }
  void Add(int number, float x, float y) {
    crawler.AddSortedPlayer(number, TVector<float>(x, y), 1.05f, 0.0f, true);
  }
  // The route of the angle in the cycle's queue (null when none).
  const PassRoute* Route(float angle) {
    for (const PassRoute& r : crawler.Routes())
      if (r.Angle == angle) return &r;
    return nullptr;
  }
  // Explores the direction as the first of the cycle: its route (null when refused).
  const PassRoute* Explored(float angle) { return crawler.ConsiderExplore(angle, 5.0f) ? Route(angle) : nullptr; }
  int Number(const PassRoute& r, int k) const { return crawler.Considered[r.SpaceSections[k].PlayerIndex].Number; }
  RouteCrawler crawler;
};

TEST_F(CrawlerTest, GapRuleAgainstTheNearestRoutesCircularly) {
  // The first direction of a cycle is explored without a reference route.
  EXPECT_TRUE(crawler.ConsiderExplore(0.0f, 5.0f));
  EXPECT_TRUE(crawler.ConsiderExplore(5.0f, 5.0f));   // exactly the gap away
  EXPECT_FALSE(crawler.ConsiderExplore(-4.9f, 5.0f));  // less than the gap
  EXPECT_FALSE(crawler.ConsiderExplore(360.0f, 5.0f));  // the same direction as 0
  struct Case {
    float direction, gap;
    bool explored;
  };
  // With routes at 0, 5 and now 179: -178 lies 3 degrees from 179 across the wrap.
  EXPECT_TRUE(crawler.ConsiderExplore(179.0f, 5.0f));
  const Case cases[] = {
      {-178.0f, 5.0f, false},  // below every route: compared with the largest, 179
      {-170.0f, 5.0f, true},
      {-160.0f, 11.0f, false},  // 10 from -170, the route of the smallest angle
      {170.0f, 9.5f, false},    // 9 below 179
      {150.0f, 5.0f, true},
  };
  for (const Case& c : cases) EXPECT_EQ(crawler.ConsiderExplore(c.direction, c.gap), c.explored) << c.direction;
  // The queue keeps the largest angle first.
  float previous = 1000.0f;
  for (const PassRoute& r : crawler.Routes()) {
    EXPECT_LT(r.Angle, previous);
    previous = r.Angle;
  }
}

TEST_F(CrawlerTest, SixtyRoutesACycleAndNoMore) {
  for (int k = 0; k < RouteCrawler::kMaxRoutes; ++k) ASSERT_TRUE(crawler.ConsiderExplore(-180.0f + 6.0f * k, 1.0f));
  EXPECT_FALSE(crawler.ConsiderExplore(177.0f, 1.0f));
  EXPECT_EQ(crawler.Routes().Count(), RouteCrawler::kMaxRoutes);
  EXPECT_EQ(crawler.RecentRouteCount, RouteCrawler::kMaxRoutes);
  // The next cycle has the other queue, empty; the cycle after that this one again.
  crawler.ResetCycle(11);
  EXPECT_EQ(crawler.Routes().Count(), 0);
  EXPECT_EQ(crawler.RecentRouteCount, 0);
  EXPECT_TRUE(crawler.ConsiderExplore(177.0f, 1.0f));
}

TEST_F(CrawlerTest, StretchesAlongTheRayEndAtTheBisectors) {
  Add(2, 10.0f, 0.0f);
  Add(13, 20.0f, 0.0f);
  const PassRoute* r = Explored(0.0f);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->SpaceSectionCount, 3);
  const int numbers[] = {1, 2, 13};
  const float ends[] = {5.0f, 15.0f, wm::PitchInfo.L2};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Number(*r, k), numbers[k]);
    EXPECT_NEAR(r->SpaceSections[k].End, ends[k], 1e-3);
  }
}

TEST_F(CrawlerTest, APlayerBesideOrBehindTheBallGetsNoStretch) {
  Add(2, 0.0f, 10.0f);   // level with the ball: the holder is nearer everywhere ahead
  Add(3, 12.0f, 0.0f);
  Add(13, 1.0f, -30.0f);  // far off the ray: the teammate ahead is nearer
  const PassRoute* r = Explored(0.0f);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->SpaceSectionCount, 2);
  EXPECT_EQ(Number(*r, 0), 1);
  EXPECT_EQ(Number(*r, 1), 3);
  EXPECT_NEAR(r->SpaceSections[0].End, 6.0f, 1e-3);
}

TEST_F(CrawlerTest, TwoPlayersOnOneSpotDoNotBreakTheList) {
  Add(2, 10.0f, 0.0f);
  Add(13, 10.0f, 0.0f);
  Add(14, 0.0f, 0.0f);  // another player on the ball itself
  const PassRoute* r = Explored(0.0f);
  ASSERT_NE(r, nullptr);
  for (int k = 0; k < r->SpaceSectionCount; ++k) {
    EXPECT_TRUE(std::isfinite(r->SpaceSections[k].End));
    EXPECT_GE(r->SpaceSections[k].End, 0.0f);
  }
  EXPECT_EQ(Number(*r, 0), 1);
}

TEST_F(CrawlerTest, AnOpenTeammateGetsAReachableSpeedRange) {
  Add(2, 15.0f, 0.0f);
  Add(13, 0.0f, 25.0f);
  const PassRoute* r = Explored(0.0f);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->SpeedSectionCount, 2);
  const SpeedSection& holder = r->SpeedSections[0];
  EXPECT_TRUE(holder.Teammate);
  EXPECT_EQ(holder.Number, 1);
  const SpeedSection& mate = r->SpeedSections[1];
  EXPECT_TRUE(mate.Teammate);
  EXPECT_EQ(mate.Number, 2);
  EXPECT_EQ(mate.FloorSpeed, 0.0f);
  // Below the holder's ceiling the holder himself gets the ball first; above it the
  // teammate until his own ceiling.
  EXPECT_GT(mate.CeilingSpeed, holder.CeilingSpeed);
  EXPECT_GT(mate.CeilingSpeed, 1.0f);
}

TEST_F(CrawlerTest, AnOpponentCloseOnTheRayNeedsAnImpossibleSpeed) {
  Add(13, 2.5f, 0.3f);
  Add(2, 20.0f, 0.0f);
  const PassRoute* r = Explored(0.0f);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->SpaceSectionCount, 3);
  ASSERT_EQ(r->SpeedSectionCount, 2);
  EXPECT_TRUE(r->SpeedSections[0].Teammate);
  EXPECT_FALSE(r->SpeedSections[1].Teammate);
  EXPECT_EQ(r->SpeedSections[1].Number, 13);
  EXPECT_GE(r->SpeedSections[1].CeilingSpeed, ClientParam::impossible_speed);
}

TEST_F(CrawlerTest, AnOpponentBetweenRaisesTheFloorOfTheTeammateBehind) {
  Add(13, 8.0f, 4.0f);
  Add(2, 20.0f, 0.0f);
  const PassRoute* r = Explored(0.0f);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->SpeedSectionCount, 3);
  const SpeedSection& opp = r->SpeedSections[1];
  const SpeedSection& mate = r->SpeedSections[2];
  EXPECT_FALSE(opp.Teammate);
  EXPECT_TRUE(mate.Teammate);
  EXPECT_GT(opp.CeilingSpeed, 0.5f);
  EXPECT_EQ(mate.FloorSpeed, opp.CeilingSpeed);
  EXPECT_GT(mate.CeilingSpeed, mate.FloorSpeed);
  // The floor beats the opponent on the going-through model: the ball is past every
  // point of his stretch before he can get there (the peak of his speed curve is found
  // to a few centimetres, so the floor may fall short of it by a little).
  const TVector<float> opp_pos(8.0f, 4.0f);
  float cycles = 0.0f;
  for (float x = 0.5f; x < r->SpaceSections[1].End; x += 0.5f) {
    const float needed = GT_speed_utils::calc_spottingspeed(opp_pos, x, cycles, 1.0f);
    EXPECT_GE(mate.FloorSpeed * 1.02f, needed) << x;  // within the peak search's precision
  }
}

TEST_F(CrawlerTest, NeighbourRoutesSkipTheTooNearAndStopAtTheFar) {
  for (float a : {0.0f, 3.0f, 15.0f, -30.0f}) ASSERT_TRUE(crawler.AddRoute(a) >= 0);
  PassRoute *smaller = nullptr, *larger = nullptr;
  crawler.GetRefNeighbour(*Route(0.0f), smaller, larger, 5.0f, 20.0f);
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(larger->Angle, 15.0f);
  EXPECT_EQ(smaller, nullptr);  // -30 is beyond 20 degrees
  crawler.GetRefNeighbour(*Route(15.0f), smaller, larger, 5.0f, 20.0f);
  ASSERT_NE(smaller, nullptr);
  EXPECT_EQ(smaller->Angle, 3.0f);
  EXPECT_EQ(larger, nullptr);  // round the circle to -30: 45 away
  // A single route has no neighbours.
  crawler.ResetCycle(11);
  crawler.AddRoute(0.0f);
  crawler.GetRefNeighbour(*Route(0.0f), smaller, larger, 5.0f, 20.0f);
  EXPECT_EQ(smaller, nullptr);
  EXPECT_EQ(larger, nullptr);
}

TEST_F(CrawlerTest, ForbiddenDirectionsHoldForTheCycle) {
  crawler.ForbidSection(60.0f, 120.0f);
  EXPECT_TRUE(crawler.IsForbidden(90.0f));
  EXPECT_FALSE(crawler.IsForbidden(59.0f));
  EXPECT_FALSE(crawler.ConsiderExplore(90.0f, 5.0f));
  EXPECT_TRUE(crawler.ConsiderExplore(59.0f, 5.0f));
  crawler.ResetCycle(11);
  EXPECT_FALSE(crawler.IsForbidden(90.0f));
  EXPECT_TRUE(crawler.ConsiderExplore(90.0f, 5.0f));
}

TEST_F(CrawlerTest, PlayersAreIndexedByNumberWithinRange) {
  Add(2, 10.0f, 0.0f);
  Add(70, 10.0f, 5.0f);  // beyond the indexed numbers: considered, not indexed
  Add(65, 12.0f, 5.0f);
  EXPECT_EQ(crawler.ConsideredCount, 4);
  EXPECT_EQ(crawler.IndexOf(2), 1);
  EXPECT_EQ(crawler.IndexOf(65), 3);
  EXPECT_EQ(crawler.IndexOf(70), -1);
  EXPECT_EQ(crawler.IndexOf(-3), -1);
  EXPECT_FALSE(crawler.ConsiderPlayer(70));
  EXPECT_FALSE(crawler.ConsiderPlayer(5));
  // Nine directions around the player: at 0, ±10, ±20, ±30 and ±60.
  EXPECT_TRUE(crawler.ConsiderPlayer(2));
  EXPECT_EQ(crawler.Routes().Count(), 9);
  for (int k = 0; k < 40; ++k) Add(23 + k, 30.0f, k - 20.0f);
  EXPECT_EQ(crawler.ConsideredCount, RouteCrawler::kMaxPlayers);
}

TEST_F(CrawlerTest, BisectorsFollowANewSetOfPlayers) {
  Add(2, 10.0f, 0.0f);
  const Line first = crawler.Pline(0, 1);
  EXPECT_NEAR(first.a * 5.0f + first.c, 0.0f, 1e-4);  // through (5, 0)
  crawler.InitialBall(TVector<float>());
  crawler.AddSortedPlayer(1, TVector<float>(), 1.05f, 0.0f, false);
  Add(2, 20.0f, 0.0f);
  const Line second = crawler.Pline(0, 1);
  EXPECT_NEAR(second.a * 10.0f + second.c, 0.0f, 1e-4);
}

TEST_F(CrawlerTest, BallIsClampedInsideThePitch) {
  crawler.InitialBall(TVector<float>(60.0f, -40.0f));
  EXPECT_NEAR(crawler.BallPos.x, wm::PitchInfo.L2 - 0.1f, 1e-5);
  EXPECT_NEAR(crawler.BallPos.y, -wm::PitchInfo.W2 + 0.1f, 1e-5);
  EXPECT_EQ(crawler.ConsideredCount, 0);
}

// ---------------------------------------------------------------------------------------
// Candidates on scenes of the world model
// ---------------------------------------------------------------------------------------

class DepotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wm::SetCurrentCycle(20);
    Agent::MyNumber = 1;
    testsupport::ResetSelf();
    wm::Self.ChangeType(0);
    wm::PitchInfo.Initialize(false);
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
    wm::FieldInfo.their_goalie = 1;
    wm::FieldInfo.our_goalie = -1;
    testsupport::PlaceBall(0.5f, 0.0f);
  }
  void TearDown() override { wm::SetCurrentCycle(0); }
  static void Place(int number, float x, float y) {
    Player& p = number <= 11 ? wm::MyTeam[number - 1] : wm::TheirTeam[number - 12];
    p.SetDefaultType();
    p.pos = TVector<float>(x, y);
    p.vel = TVector<float>();
    p.conf = 1.0f;
    p.known = true;
    p.facing_guessed = true;
  }
  void Run() {
    wm::FieldInfo.SetArounds();
    depot.ResetCycle(wm::CurrentCycle());
    depot.SetSituation_Default();
    depot.GeneratePassInfo_Default();
  }
  // The safest candidate for a receiver, null when none.
  const PassInfo* Best(int receiver) const {
    const PassInfo* best = nullptr;
    for (int i = 0; i < depot.PoolCount; ++i) {
      const PassInfo& p = depot.Pool[i];
      if (p.Receiver == receiver && (best == nullptr || p.RouteSecurity > best->RouteSecurity)) best = &p;
    }
    return best;
  }
  PassDepot depot;
};

TEST_F(DepotTest, AnOpenTeammateGetsASafePassAtASensibleSpeed) {
  Place(2, 15.5f, 0.0f);
  Place(12, 0.0f, 25.0f);
  Run();
  const PassInfo* p = Best(2);
  ASSERT_NE(p, nullptr);
  EXPECT_GT(p->RouteSecurity, 0.7f);
  EXPECT_LT(std::fabs(p->Direction), 10.0f);
  EXPECT_GE(p->Speed, p->MinSpeed - 1e-4f);
  EXPECT_LE(p->Speed, p->MaxSpeed + 1e-4f);
  EXPECT_GT(p->Speed, 0.8f);
  EXPECT_LE(p->Speed, ClientParam::impossible_speed);
  EXPECT_LT((p->ReceivePoint - wm::MyTeam[1].pos).mod(), 8.0f);
  EXPECT_GE(p->ReceiveCycles, 0.0f);
  EXPECT_LT(p->ReceiveCycles, 30.0f);
  // Every candidate is listed by its route.
  int listed = 0;
  for (const PassRoute& r : depot.Routes()) {
    EXPECT_TRUE(r.InfosDone);
    listed += r.PassInfoCount;
  }
  EXPECT_EQ(listed, depot.PoolCount);
  EXPECT_EQ(depot.RecentPassInfoCount, depot.PoolCount);
  EXPECT_EQ(depot.RecentRouteCount, 0);
}

TEST_F(DepotTest, NoCandidateThroughAnOpponentOnThePath) {
  Place(2, 15.5f, 0.0f);
  Place(12, 8.0f, 0.0f);
  Run();
  // Straight at the receiver the opponent stands in the way: no speed is fast enough,
  // and the routes 10 degrees off still pass within his reach. Only balls played into
  // the space beside him remain.
  int beside = 0;
  for (int i = 0; i < depot.PoolCount; ++i) {
    const PassInfo& p = depot.Pool[i];
    EXPECT_GE(std::fabs(p.Direction), 15.0f) << "a pass at " << p.Direction << " past the opponent";
    if (p.Receiver == 2) ++beside;
  }
  EXPECT_GT(beside, 0);
  const PassRoute* straight = nullptr;
  for (const PassRoute& r : depot.Routes())
    if (r.Angle == 0.0f) straight = &r;
  ASSERT_NE(straight, nullptr);
  ASSERT_EQ(straight->SpeedSectionCount, 2);  // the holder's and the opponent's
  EXPECT_EQ(straight->SpeedSections[1].Number, 12);
  EXPECT_EQ(straight->PassInfoCount, 0);
}

TEST_F(DepotTest, ThePassOutrunsTheOpponentOnTheBallModel) {
  Place(2, 20.5f, 0.0f);
  Place(12, 10.0f, 5.0f);
  Run();
  const PassInfo* p = Best(2);
  ASSERT_NE(p, nullptr);
  // The ball rolls along the pass; at every cycle before it is received the opponent
  // (running at full speed from the start, one cycle late to react) is still short of it.
  const TVector<float> ball = wm::ball.pos;
  const TVector<float> opp = wm::TheirTeam[0].pos;
  const float vmax = ServerParam::player_speed_max;
  for (int t = 1; t <= static_cast<int>(p->ReceiveCycles); ++t) {
    const TVector<float> at = ball + Polar2Vector(GT_speed_utils::BallTravel(p->Speed, t), p->Direction);
    EXPECT_GT((at - opp).mod() - 0.7f, vmax * (t - 1)) << "cycle " << t;
  }
}

TEST_F(DepotTest, OwnGoalkeeperIsNoReceiverAndHolderAloneGivesNone) {
  Place(2, 15.5f, 0.0f);
  wm::FieldInfo.our_goalie = 2;
  Run();
  EXPECT_EQ(Best(2), nullptr);
  // Without teammates no route has a receiver.
  wm::FieldInfo.our_goalie = -1;
  wm::MyTeam[1].conf = 0.0f;
  Place(12, 5.0f, 5.0f);
  Run();
  EXPECT_EQ(depot.PoolCount, 0);
  EXPECT_EQ(depot.Routes().Count(), 0);
}

TEST_F(DepotTest, SearchAllocatesNothing) {
  Place(2, 15.5f, 0.0f);
  Place(3, 5.0f, 15.0f);
  Place(4, -5.0f, -12.0f);
  Place(12, 8.0f, 3.0f);
  Place(13, 3.0f, -6.0f);
  Place(14, 20.0f, 10.0f);
  Run();  // warm
  const long before = g_allocations;
  Run();
  EXPECT_EQ(g_allocations, before);
  EXPECT_GT(depot.PoolCount, 0);
}

TEST(PassDepotSecurity, TeammateShareOfTheSpeedWindow) {
  PassDepot depot;
  PassRoute route;
  route.Reset(0.0f);
  auto section = [](bool mate, float ceiling) {
    SpeedSection s;
    s.Teammate = mate;
    s.CeilingSpeed = ceiling;
    return s;
  };
  EXPECT_EQ(depot.GetSecurity(route, 1.0f, 0.5f), 0.0f);  // no sections
  route.SpeedSections[0] = section(true, 0.5f);
  route.SpeedSections[1] = section(false, 1.5f);
  route.SpeedSections[2] = section(true, 3.0f);
  route.SpeedSectionCount = 3;
  struct Case {
    float v, w, security;
  };
  const Case cases[] = {
      {2.2f, 0.5f, 1.0f},  // inside the teammate's section
      {1.0f, 0.4f, 0.0f},  // inside the opponent's
      {0.2f, 0.5f, 0.5f},  // [0, 0.7]: the holder's 0.5
      {1.5f, 0.5f, 0.5f},  // half and half
      {3.0f, 0.5f, 0.5f},  // beyond the last ceiling counts as nobody's
  };
  for (const Case& c : cases) EXPECT_NEAR(depot.GetSecurity(route, c.v, c.w), c.security, 1e-5) << c.v;
  // Ceilings need not rise: a lower one after a higher one covers nothing twice.
  route.SpeedSections[0] = section(false, 2.0f);
  route.SpeedSections[1] = section(true, 1.0f);
  route.SpeedSections[2] = section(true, 2.5f);
  EXPECT_NEAR(depot.GetSecurity(route, 1.5f, 1.0f), 0.25f, 1e-5);
}

TEST(PassDepotPool, FullPoolAndFullRouteListRefuse) {
  PassDepot depot;
  PassInfo info;
  for (int i = 0; i < PassDepot::kPoolSize; ++i) ASSERT_EQ(depot.AddPassInfo(info), i);
  EXPECT_EQ(depot.AddPassInfo(info), -1);
  EXPECT_EQ(depot.PoolCount, PassDepot::kPoolSize);
  EXPECT_EQ(depot.RecentPassInfoCount, PassDepot::kPoolSize);
  PassRoute route;
  for (int i = 0; i < PassRoute::kMaxPassInfos + 3; ++i) route.AddPassInfo(i);
  EXPECT_EQ(route.PassInfoCount, PassRoute::kMaxPassInfos);
  route.Reset(30.0f);
  EXPECT_EQ(route.PassInfoCount, 0);
  EXPECT_FALSE(route.InfosDone);
}

TEST(PassDepotLog, RouteDumpText) {
  wm::PitchInfo.Initialize(false);
  PassDepot depot;
  std::ostringstream none;
  depot.LogPassRoute(none);
  EXPECT_EQ(none.str(), "");  // no queue used yet
  depot.ResetCycle(4);
  depot.InitialBall(TVector<float>());
  depot.AddRoute(-12.5f);
  std::ostringstream out;
  depot.LogPassRoute(out);
  EXPECT_EQ(out.str(), "Angle:-12.5\nSpace Section:0\n\nSpeed Section:0\n\nPass Infos:0\n");
}

TEST(PassDepotScene, SceneFileGivesTheConsideredPlayers) {
  wm::PitchInfo.Initialize(false);
  Agent::MyNumber = 1;
  const testsupport::TempDir dir("routecrawler");
  const std::string path =
      dir.Write("scene.txt", "# a scene\nTime\n120\nBall:1.0,2.0\n0,1.0,2.0\n1,21.0,2.0\n12,9.0,2.0\n");
  PassDepot depot;
  ASSERT_TRUE(depot.LoadScheme(path.c_str()));
  EXPECT_TRUE(depot.SceneLoaded);
  EXPECT_EQ(depot.SceneCycle, 120);
  ASSERT_EQ(depot.ConsideredCount, 3);
  EXPECT_EQ(depot.Considered[0].Number, 1);
  EXPECT_EQ(depot.Considered[1].Number, 13);  // nearer than 2
  EXPECT_EQ(depot.Considered[2].Number, 2);
  EXPECT_FALSE(depot.LoadScheme("/nonexistent/scene"));
}

// ---------------------------------------------------------------------------------------
// On the server model: the ball kicked at the chosen speed reaches the receiver first
// ---------------------------------------------------------------------------------------

// A far, open teammate asks for the fastest pass. It is planned at what the kick gives:
// at most what one kick gives (2.7 on the current server, whose top ball speed is 3.0),
// and no more than one kick gives from where the ball lies, when that kick is strong
// enough to stand as the final one. The kick the pass makes, played on the server model,
// sends the ball at the planned speed.
TEST_F(DepotTest, TheFastestPassIsKickedAtItsPlannedSpeed) {
  struct Case {
    const char* what;
    float bx, by, vx, vy;
  };
  const Case cases[] = {
      {"ball at the ideal spot", 0.4f, 0.0f, 0.0f, 0.0f},
      {"ball off the foot", 0.5f, 0.5f, 0.0f, 0.0f},
      {"ball rolling on", 0.5f, -0.2f, 0.3f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::PlaceBall(c.bx, c.by, c.vx, c.vy);
    Place(2, 40.0f, 0.0f);
    Place(12, 20.0f, 6.0f);
    Run();
    const PassInfo* fastest = nullptr;
    for (int i = 0; i < depot.PoolCount; ++i)
      if (depot.Pool[i].Receiver == 2 && (fastest == nullptr || depot.Pool[i].Speed > fastest->Speed))
        fastest = &depot.Pool[i];
    ASSERT_NE(fastest, nullptr);
    ASSERT_GT(fastest->Speed, 1.9f);  // the pass needs a fast ball
    EXPECT_LE(fastest->Speed, ServerParam::OneKickSpeedMax() + 1e-4f);

    Skill::action.PreProcess();
    Command kick;
    ASSERT_EQ(Skill::kick.oakick(fastest->Speed, fastest->Direction, kick, KK_Exact), KR_Final);
    servermodel::Config config;
    servermodel::Model model(config);
    const int holder = model.add_player("Alpha");
    model.kick_off();
    model.set_play_mode(servermodel::PlayMode{servermodel::Mode::PlayOn, 0});
    model.place_player(holder, servermodel::Vec{wm::Self.pos.x, wm::Self.pos.y}, wm::Self.bodyfacing);
    model.place_ball(servermodel::Vec{wm::ball.pos.x, wm::ball.pos.y}, servermodel::Vec{c.vx, c.vy});
    char text[64];
    std::snprintf(text, sizeof text, "(kick %.2f %.2f)", kick.param1, kick.param2);
    model.receive(holder, text);
    model.step();
    const servermodel::Vec v = model.ball().vel;
    const double kicked = std::sqrt(v.x * v.x + v.y * v.y) / ServerParam::ball_decay;
    EXPECT_NEAR(kicked, fastest->Speed, 0.05) << text;
  }
}

TEST_F(DepotTest, KickedOnTheServerModelTheReceiverGetsTheBallFirst) {
  Place(2, 18.5f, 4.0f);
  Place(12, 9.0f, -5.0f);
  Place(13, 14.0f, 12.0f);
  Run();
  const PassInfo* p = Best(2);
  ASSERT_NE(p, nullptr);
  ASSERT_GT(p->RouteSecurity, 0.6f);

  servermodel::Config config;
  servermodel::Model model(config);
  const int holder = model.add_player("Alpha");
  const int mate = model.add_player("Alpha");
  const int opp1 = model.add_player("Beta");
  const int opp2 = model.add_player("Beta");
  model.kick_off();
  model.set_play_mode(servermodel::PlayMode{servermodel::Mode::PlayOn, 0});
  auto vec = [](const TVector<float>& v) { return servermodel::Vec{v.x, v.y}; };
  model.place_player(holder, vec(wm::Self.pos), 0.0);
  model.place_player(mate, vec(wm::MyTeam[1].pos), 180.0);
  model.place_player(opp1, vec(wm::TheirTeam[0].pos), 0.0);
  model.place_player(opp2, vec(wm::TheirTeam[1].pos), 0.0);
  const TVector<float> v0 = Polar2Vector(p->Speed, p->Direction);
  model.place_ball(vec(wm::ball.pos), servermodel::Vec{v0.x, v0.y});

  // Everybody turns once toward where he goes, then dashes: the receiver to the receive
  // point, each opponent to the nearest point of the pass line.
  auto target_of = [&](int id) {
    if (id == mate) return p->ReceivePoint;
    const servermodel::Player& q = model.player(id);
    const TVector<float> rel = TVector<float>(q.pos.x, q.pos.y) - wm::ball.pos;
    const float along = std::max(0.0f, rel.x * CosDeg(p->Direction) + rel.y * SinDeg(p->Direction));
    return wm::ball.pos + Polar2Vector(along, p->Direction);
  };
  auto near_ball = [&](int id) {
    const servermodel::Player& q = model.player(id);
    const double dx = q.pos.x - model.ball().pos.x, dy = q.pos.y - model.ball().pos.y;
    return std::sqrt(dx * dx + dy * dy) <= model.type_of(q).kickable_margin + 0.3 + 0.085;
  };
  int got = 0;  // 1 the receiver, -1 an opponent
  for (int t = 0; t < 40 && got == 0; ++t) {
    for (int id : {mate, opp1, opp2}) {
      const servermodel::Player& q = model.player(id);
      const TVector<float> to = target_of(id) - TVector<float>(q.pos.x, q.pos.y);
      const float turn = NormalizeAngle(to.Angle() - static_cast<float>(q.body_deg()), -180.0f);
      char text[64];
      if (to.mod() < 0.5f) {
        std::snprintf(text, sizeof text, "(turn 0)");
      } else if (std::fabs(turn) > 5.0f) {
        std::snprintf(text, sizeof text, "(turn %.2f)", turn);
      } else {
        std::snprintf(text, sizeof text, "(dash 100)");
      }
      model.receive(id, text);
    }
    model.step();
    if (near_ball(opp1) || near_ball(opp2)) got = -1;
    else if (near_ball(mate)) got = 1;
  }
  EXPECT_EQ(got, 1);
}

}  // namespace
// The speed loop starts from the fastest speed an earlier receiver (the holder here) is
// already given, max(best, lo), or half a step below hi once best reaches hi, and steps
// from a tenth above the start (halfway to hi when the start lies within a tenth of it).
// Only directions less than 90 degrees off straight ahead then add receive points every 3 m
// beyond the farthest the speed loop found. The ball lies where one kick gives 1.99 at
// most, below the holder's own ceiling toward the flanks, so there best >= hi.
TEST_F(DepotTest, SpeedLoopStepsFromTheBestSpeedAndOnlyForwardRoutesAddReceivePoints) {
  struct Case {
    const char* what;
    float x, y;          // the one teammate
    bool some_one_speed;  // a route with best >= hi
    bool some_beyond;     // a route with receive points beyond the speed loop's
  };
  const Case cases[] = {
      {"straight across", 0.0f, 20.77f, true, true},
      {"behind", -20.0f, 0.0f, true, false},
      {"wide and behind", -1.0f, -25.0f, true, true},
      {"ahead", 10.0f, 0.0f, true, true},
      {"straight across, exactly 90 degrees first", 0.0f, 20.77f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    Place(2, c.x, c.y);
    testsupport::PlaceBall(0.0f, 0.77f);
    if (std::strstr(c.what, "exactly") == nullptr) {
      Run();
    } else {
      // The direction 90 itself explored first; its neighbours at 80 and 100 follow.
      wm::FieldInfo.SetArounds();
      depot.ResetCycle(wm::CurrentCycle());
      depot.SetSituation_Default();
      ASSERT_TRUE(depot.ConsiderExplore(90.0f, 5.0f));
      depot.CalcRecentPassInfos();
    }
    int routes = 0, one_speed = 0, beyond = 0;
    for (const PassRoute& r : depot.Routes()) {
      if (r.PassInfoCount == 0) continue;
      ASSERT_EQ(r.SpeedSectionCount, 2);  // the holder's and the receiver's: floor 0
      const SpeedSection& s = r.SpeedSections[1];
      ++routes;
      const float E = r.SpaceSections[std::min(s.SpaceIndex, r.SpaceSectionCount - 1)].End;
      const float step = std::fabs(r.Angle) < 60.0f && E > 15.0f ? 0.2f : 0.4f;
      const float best = r.SpeedSections[0].CeilingSpeed, lo = 0.2f;
      const float hi = depot.Pool[r.PassInfoIndex[0]].MaxSpeed;
      const float start = best < hi ? std::max(best, lo) : std::max(lo, hi - step / 2.0f);
      const float v0 = hi - start < 0.1f ? (start + hi) / 2.0f : start + 0.1f;
      // The speed loop's candidates come first, each one step faster.
      int k = 0;
      float farthest = 0.0f;
      for (; k < r.PassInfoCount; ++k) {
        const PassInfo& p = depot.Pool[r.PassInfoIndex[k]];
        if (v0 + k * step > hi + 1e-4f || std::fabs(p.Speed - std::min(hi, v0 + k * step)) > 1e-4f) break;
        farthest = std::max(farthest, (p.ReceivePoint - wm::ball.pos).mod());
      }
      ASSERT_GT(k, 0) << "route " << r.Angle << ": the first speed " << depot.Pool[r.PassInfoIndex[0]].Speed
                      << " is not " << v0;
      if (best >= hi) {
        EXPECT_EQ(k, 1) << "route " << r.Angle;
        ++one_speed;
      }
      // The rest are receive points beyond.
      if (std::fabs(r.Angle) >= 90.0f) {
        EXPECT_EQ(k, r.PassInfoCount) << "route " << r.Angle;
      }
      for (; k < r.PassInfoCount; ++k, ++beyond)
        EXPECT_GE((depot.Pool[r.PassInfoIndex[k]].ReceivePoint - wm::ball.pos).mod(), farthest + 3.0f - 1e-3f)
            << "route " << r.Angle;
    }
    EXPECT_GT(routes, 0);
    EXPECT_EQ(one_speed > 0, c.some_one_speed);
    EXPECT_EQ(beyond > 0, c.some_beyond);
  }
}
