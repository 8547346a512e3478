/*
 * Finds passes by casting rays from the ball, splitting each ray by who is nearest along it, and
 * turning those stretches into bands of ball speed with the player who gets the ball in each. A
 * run needs the ball and players set first, nearest first with the holder at index 0, and the
 * cycle's route queue cleared by ResetCycle. ConsiderExplore then adds routes to the queue and to
 * a list of recent ones, and RecentRoutesInfos has CalPassInfos derive passes from that list into
 * a shared pool. The control list and the ray are scratch members rewritten for each route, so a
 * route keeps its own copy of the stretches.
 */
#include "decision/routecrawler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/mediator.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

namespace {

// The difference of two directions in [-180, 180).
float AngleDiff(float a, float b) { return NormalizeAngle(a - b, -180.0f); }

}  // namespace

// ---------------------------------------------------------------------------------------
// PassRoute
// ---------------------------------------------------------------------------------------

void PassRoute::Reset(float angle) {
  // Empties the route by its counts alone; the arrays keep old entries, so readers must stay below
  // the counts. QueueIndex is not touched here and is set by AddRoute once the route has its node.
  Angle = angle;
  SpeedSectionCount = 0;
  SpaceSectionCount = 0;
  PassInfoCount = 0;
  InfosDone = false;
}

// Keeps the pool index of a pass, not the pass itself. Once the route is full, further indices are
// dropped, though those passes stay in the pool.
void PassRoute::AddPassInfo(int index) {
  if (PassInfoCount < kMaxPassInfos) PassInfoIndex[PassInfoCount++] = index;
}

// ---------------------------------------------------------------------------------------
// RouteCrawler: set-up
// ---------------------------------------------------------------------------------------

RouteCrawler::RouteCrawler() {
  // Both queues are owned by the crawler, while CurrentRoutes merely points at one of them. The
  // index table starts at -1 so that IndexOf reports a number that was not added as absent.
  RouteQueues[0] = new RouteQueue();
  RouteQueues[1] = new RouteQueue();
  CurrentRoutes = RouteQueues[0];
  std::fill(PlayerIndex, PlayerIndex + kNumberSlots, -1);
}

RouteCrawler::~RouteCrawler() {
  delete RouteQueues[0];
  delete RouteQueues[1];
}

// Pulls the ball to at least 0.1 inside the pitch lines, because Initctrl_list measures the
// distance from the ball to the edge and would get a negative length for a ball outside. Player
// positions are stored relative to the ball, so moving it has to drop them too.
void RouteCrawler::InitialBall(const TVector<float>& pos) {
  const float hl = std::max(wm::PitchInfo.L2 - 0.1f, 0.0f);
  const float hw = std::max(wm::PitchInfo.W2 - 0.1f, 0.0f);
  BallPos = TVector<float>(std::min(std::max(pos.x, -hl), hl), std::min(std::max(pos.y, -hw), hw));
  ResetConsiderPlayers();
}

// Raising PlayerStamp makes every cached bisector in PlineCache out of date without clearing the
// table.
void RouteCrawler::ResetConsiderPlayers() {
  ConsideredCount = 0;
  std::fill(PlayerIndex, PlayerIndex + kNumberSlots, -1);
  ++PlayerStamp;
}

// The base class derives no passes; PassDepot supplies the version that does.
void RouteCrawler::CalPassInfos(PassRoute&) {}

// Even and odd cycles use separate queues, so starting a cycle leaves the routes of the cycle
// before in place. The double modulo keeps the index in 0..1 for negative cycles: -1 gives (-1 +
// 2) % 2 = 1. The ball and the considered players are not reset here.
void RouteCrawler::ResetCycle(int cycle) {
  const int parity = ((cycle % 2) + 2) % 2;
  CurrentRoutes = RouteQueues[parity];
  CurrentRoutes->cleanup();
  QueueCycle[parity] = cycle;
  ForbidActive = false;
  // Routes of another cycle's queue are not this cycle's to derive.
  RecentRouteCount = 0;
}

// Appends in call order and sorts nothing: the caller must give the holder first and the others by
// rising distance to the ball. AddtoCtrlList relies on this, since it takes a lower index to come
// earlier along a ray. When the table is full, further players are ignored.
void RouteCrawler::AddSortedPlayer(int number, const TVector<float>& pos, float speed_max, float body_facing,
                                   bool facing_guessed) {
  if (ConsideredCount >= kMaxPlayers) return;
  R_player& r = Considered[ConsideredCount];
  r.Number = number;
  r.RelPos = pos - BallPos;
  r.Direction = r.RelPos.Angle();
  r.Distance = r.RelPos.mod();
  r.SpeedMax = speed_max;
  r.BodyFacing = body_facing;
  r.FacingGuessed = facing_guessed;
  if (number >= 1 && number < kNumberSlots) PlayerIndex[number] = ConsideredCount;
  ++ConsideredCount;
  ++PlayerStamp;
}

void RouteCrawler::AddSortedPlayer(int number, const Player& player) {
  AddSortedPlayer(number, player.pos, player.player_speed_max, player.bodyfacing, player.facing_guessed);
}

// The holder goes in before the others because index 0 is treated as standing on the ball. The
// rest follow in the order of all_ball, which is used as the distance order.
void RouteCrawler::SetConsideredPlayers() {
  InitialBall(wm::ball.pos);
  HolderNumber = Agent::MyNumber;
  AddSortedPlayer(HolderNumber, wm::Self);
  for (int i = 0; i < wm::FieldInfo.num_players; ++i) {
    const int n = wm::FieldInfo.all_ball[i];
    AddSortedPlayer(n, wm::GetPlayer(n));
  }
}

int RouteCrawler::IndexOf(int number) const {
  return number >= 1 && number < kNumberSlots ? PlayerIndex[number] : -1;
}

// Index 0, the holder, is placed exactly on the ball whatever his real offset, so his stretch
// starts at the ray's origin.
TVector<float> RouteCrawler::PlayerPos(int index) const {
  return index == 0 ? TVector<float>() : Considered[index].RelPos;
}

// Gives the distance along the ray at which stretch k ends. Asking for k - 1 gives the start of
// stretch k, which is why -1 yields 0; an index past the last stretch yields the last end.
float RouteCrawler::SectionEnd(const PassRoute& route, int k) {
  if (k < 0 || route.SpaceSectionCount == 0) return 0.0f;
  return route.SpaceSections[std::min(k, route.SpaceSectionCount - 1)].End;
}

// ---------------------------------------------------------------------------------------
// Exploring directions
// ---------------------------------------------------------------------------------------

bool RouteCrawler::ConsiderPlayer(int number) {
  const int index = IndexOf(number);
  if (index < 0) return false;
  ConsiderExplore(index);
  return true;
}

// Fans nine directions around the player, the direct one first so that it gets its place before
// its neighbours. A player at 20 degrees gives 20, 30, 40, 50, 80, 10, 0, -10 and -40. The two at
// 60 degrees off need 15 degrees of free room, the others 5, so the outer ones are left out where
// routes already lie close.
void RouteCrawler::ConsiderExplore(int index) {
  if (index < 0 || index >= ConsideredCount) return;
  const float d = Considered[index].Direction;
  static const float kOffsets[] = {0.0f, 10.0f, 20.0f, 30.0f, 60.0f, -10.0f, -20.0f, -30.0f, -60.0f};
  for (float o : kOffsets) {
    const float gap = std::fabs(o) > 45.0f ? 15.0f : 5.0f;
    ConsiderExplore(NormalizeAngle(d + o, -180.0f), gap);
  }
}

void RouteCrawler::ConsiderExplore(const float* directions, int count, float gap) {
  for (int i = 0; i < count; ++i) ConsiderExplore(directions[i], gap);
}

// Gives true when a route was added; a forbidden direction, a route nearer than gap and a full
// queue all give false. The queue runs from the largest angle to the smallest. With routes at 100,
// 40 and -60, a direction of 50 finds L = 100 and S = 40, while 170 lies above them all and wraps
// to L = -60 and S = 100. The nearer of the two becomes the reference for the new ray.
bool RouteCrawler::ConsiderExplore(float direction, float gap) {
  if (IsForbidden(direction)) return false;
  const float a = NormalizeAngle(direction, -180.0f);
  RouteQueue& q = *CurrentRoutes;
  PassRoute* reference = nullptr;
  if (!q.Empty()) {
    // L: the smallest angle not below a (circularly the smallest of all when a is above
    // every route); S: the one after it, circularly.
    int L = -1;
    for (int n = q.First(); RouteQueue::IsLink(n); n = q.Next(n)) {
      if (q[n].Angle >= a) L = n;
    }
    if (L < 0) L = q.Tail();
    const int S = RouteQueue::IsLink(q.Next(L)) ? q.Next(L) : q.First();
    const float dl = std::fabs(AngleDiff(a, q[L].Angle));
    const float ds = std::fabs(AngleDiff(a, q[S].Angle));
    if (dl < gap || ds < gap) return false;
    reference = &q[ds < dl ? S : L];
  }
  const int node = AddRoute(a);
  if (node < 0) return false;
  Explore(q[node], reference);
  return true;
}

// The new node is taken to be Count() - 1, which holds as long as nodes are added in sequence and
// none is removed before the next cleanup. Removing single routes would break this and the
// QueueIndex that GetRefNeighbour starts from.
int RouteCrawler::AddRoute(float angle) {
  RouteQueue& q = *CurrentRoutes;
  if (q.Full()) return -1;
  PassRoute route;
  route.Reset(NormalizeAngle(angle, -180.0f));
  if (!q.Insert(route)) return -1;
  const int node = q.Count() - 1;
  q[node].QueueIndex = node;
  return node;
}

void RouteCrawler::Explore(PassRoute& route, PassRoute* reference) {
  // Copies the control list into the route, since the next ray overwrites it, and then builds the
  // speed sections from that copy. The recent list stores pointers into the queue, so they hold no
  // longer than the queue's contents; ResetCycle drops them for that reason.
  Initctrl_list(route, reference);
  route.SpaceSectionCount = 0;
  for (int n = CtrlList.First(); ControlList::IsLink(n) && n != CtrlList.Head(); n = CtrlList.Next(n)) {
    if (route.SpaceSectionCount >= PassRoute::kMaxSpaceSections) break;
    route.SpaceSections[route.SpaceSectionCount++] = SpaceSection{n, CtrlList[n]};
  }
  GetGT_speedinfo(route);
  if (RecentRouteCount < kMaxRoutes) RecentRoutes[RecentRouteCount++] = &route;
}

// ---------------------------------------------------------------------------------------
// The control list: who is first along the ray
// ---------------------------------------------------------------------------------------

void RouteCrawler::Initctrl_list(PassRoute& route, PassRoute* reference) {
  // Builds the list of players who are nearest along the ray, in order, with each node holding the
  // distance where that player's stretch ends. The head node holds the length of the ray up to the
  // pitch edge: with a half length of 52.5 and the ball at x = 10, a ray along 0 degrees gets
  // 42.5.
  CtrlList.cleanup();
  const int head = CtrlList.Head();
  PassRay.SetValues(BallPos, route.Angle);
  // Where the ray leaves the pitch; the ball is inside it.
  float length = kNoEnd;
  const float hl = wm::PitchInfo.L2, hw = wm::PitchInfo.W2;
  if (PassRay.dx() > 1e-6f) length = std::min(length, (hl - BallPos.x) / PassRay.dx());
  if (PassRay.dx() < -1e-6f) length = std::min(length, (-hl - BallPos.x) / PassRay.dx());
  if (PassRay.dy() > 1e-6f) length = std::min(length, (hw - BallPos.y) / PassRay.dy());
  if (PassRay.dy() < -1e-6f) length = std::min(length, (-hw - BallPos.y) / PassRay.dy());
  CtrlList[head] = std::max(length, 0.0f);
  // The edge distances needed the real ball position; from here on the ray starts at the origin,
  // because player positions are relative to the ball.
  PassRay.SetOrigin(TVector<float>());
  PassRay.Normalize();

  if (ConsideredCount == 0) return;
  int cursor = head;
  AddtoCtrlList(0, cursor);
  // Players found on the neighbouring route are tried first, as they are likely to hold stretches
  // here too and let later candidates be turned down early. This is just a head start: the full
  // pass below still tries the rest.
  if (reference != nullptr && reference->SpaceSectionCount > 1) {
    for (int k = 1; k < reference->SpaceSectionCount; ++k) {
      const int p = reference->SpaceSections[k].PlayerIndex;
      if (p >= 0 && p < ConsideredCount) AddtoCtrlList(p, cursor);
    }
  }
  // The cursor goes back to the head because the second pass starts again from index 0, and
  // AddtoCtrlList searches forward from the cursor.
  cursor = head;
  for (int i = 0; i < ConsideredCount; ++i) {
    // A player more than 90 degrees off the ray cannot be nearer to a point on it than the holder
    // at its origin, so he is left out.
    if (std::fabs(AngleDiff(Considered[i].Direction, route.Angle)) <= 90.0f) AddtoCtrlList(i, cursor);
  }
}

// Gives the perpendicular bisector of two players, on which |X - pi| = |X - pj|; squaring gives
// 2(pj - pi)·X + |pi|² - |pj|² = 0. Pairs i < j are packed row by row for 44 players: row 0 fills
// slots 0 to 42, and the pair 1, 2 lands on 2 + 43 - 1 - 1 = 43. Any other pair uses the spare
// last slot and is worked out afresh on each call.
const Line& RouteCrawler::Pline(int i, int j) {
  if (i > j) std::swap(i, j);
  CachedLine* entry = &PlineCache[kPlinePairs];
  if (i >= 0 && i < j && j < kMaxPlayers) entry = &PlineCache[j + (87 - i) * i / 2 - i - 1];
  if (entry == &PlineCache[kPlinePairs] || entry->stamp != PlayerStamp) {
    const TVector<float> pi = PlayerPos(i), pj = PlayerPos(j);
    const TVector<float> d = (pj - pi) * 2.0f;
    entry->line = Line(d.x, d.y, pi.mod2() - pj.mod2());
    entry->stamp = PlayerStamp;
  }
  return entry->line;
}

// Gives the distance along the ray at which c and a are equally near. With the holder at the
// origin and a player 10 ahead on the ray, that is 5.
float RouteCrawler::Bound(int c, int a) {
  // Two players at the same spot have no bisector: the ray's crossing gives no
  // parameter (kRayNoCrossing), read as no crossing ahead. Whoever is nearer the ball
  // then has all the ray; on a tie the earlier player (the holder before anyone on the
  // ball with him) keeps it.
  const float t = PassRay.intersection(Pline(c, a));
  if (!(t >= 0.0f)) {
    const float dc = c == 0 ? 0.0f : Considered[c].Distance;
    const float da = a == 0 ? 0.0f : Considered[a].Distance;
    return dc <= da ? kNoEnd : 0.0f;
  }
  return std::min(t, kNoEnd);
}

// Tries to give player a a stretch of the ray; false when he is already listed or is nowhere
// first. The list stays in index order with rising ends. Take a ray of 40 with the holder ending
// at 15 and player 2, standing at 30, ending at 40. Player 1 at 20 meets the holder at 10 and
// player 2 at 25, so the ends become 10, 25 and 40.
bool RouteCrawler::AddtoCtrlList(int a, int& cursor) {
  const int head = CtrlList.Head();
  int c = cursor;
  for (;;) {
    const int n = CtrlList.Next(c);
    if (!ControlList::IsLink(n) || n > a) break;
    c = n;
  }
  cursor = c;
  if (c == a) return false;
  float b = 0.0f;
  if (c != head) {
    b = Bound(c, a);
    // By the time a would be nearer than c, c's stretch is already over and a later player holds
    // that ground, so a gets nothing.
    if (b >= CtrlList[c]) return false;
  }
  CtrlList.InsertAfter(c, a);
  cursor = a;
  // Before a: the players a overtakes lose their stretch or its end.
  if (c != head) {
    // If the crossing lies beyond the start of c's stretch, c keeps the part before it. Otherwise
    // a is ahead over the whole stretch: c drops out and the crossing is taken again with the
    // player before him, until one keeps ground or the head is reached.
    for (;;) {
      const int p = CtrlList.Prev(c);
      if ((p == head && b > 0.0f) || (p != head && b > CtrlList[p])) {
        CtrlList[c] = b;
        break;
      }
      CtrlList.Remove(c);
      c = CtrlList.Prev(a);
      if (c == head) break;
      b = Bound(c, a);
    }
  }
  // After a: the players a is ahead of over all their stretch drop out.
  for (;;) {
    const int n = CtrlList.Next(a);
    if (!ControlList::IsLink(n)) break;
    const float b2 = Bound(n, a);
    // Player n keeps the part of his stretch beyond the crossing. With no crossing ahead, Bound
    // gives 0 or kNoEnd, and either value fails this test, so n is removed.
    if (CtrlList[n] > b2 && b2 > 0.0f) {
      CtrlList[a] = b2;
      break;
    }
    CtrlList.Remove(n);
  }
  // The last player holds the ray up to the pitch edge, whose distance is stored in the head.
  if (!ControlList::IsLink(CtrlList.Next(a))) CtrlList[a] = CtrlList[head];
  return true;
}

// ---------------------------------------------------------------------------------------
// Speed sections
// ---------------------------------------------------------------------------------------

void RouteCrawler::GetGT_speedinfo(PassRoute& route) {
  // Turns the stretches into speed sections: the holder first, then for each teammate the opponent
  // who limits passes to him, if there is one, and the teammate himself. A ceiling is the highest
  // ball speed found at which that player still gets the ball. A teammate's floor is the highest
  // such speed among the opponents before him, so a pass to him has to be faster.
  route.SpeedSectionCount = 0;
  if (route.SpaceSectionCount == 0) return;
  const float theta = route.Angle;
  const float impossible = ClientParam::impossible_speed;
  auto end_of = [&](int k) { return SectionEnd(route, k); };
  auto local = [&](int k) { return PlayerPos(route.SpaceSections[k].PlayerIndex).Rotate(-theta); };
  auto add = [&](const SpeedSection& s) {
    if (route.SpeedSectionCount < PassRoute::kMaxSpeedSections) route.SpeedSections[route.SpeedSectionCount++] = s;
  };

  {
    const R_player& holder = Considered[route.SpaceSections[0].PlayerIndex];
    const float extra = std::fabs(AngleDiff(holder.BodyFacing, theta)) >= 3.0f ? 1.0f : 0.0f;
    SpeedSection s;
    s.Teammate = true;
    s.Number = holder.Number;
    s.SpaceIndex = 0;
    s.FloorSpeed = 0.0f;
    s.SpotSpeed = s.CeilingSpeed = calc_spottingspeed(TVector<float>(), end_of(0), s.Cycles, extra);
    s.Distance = end_of(0);
    add(s);
  }

  // curmax is the highest opponent speed so far and does not fall along the route. The pending
  // pair keeps an opponent whose peak point lies at or beyond the start of the teammate's stretch;
  // his speed counts for a later teammate whose stretch starts past that point. The -1 start
  // values leave curmax at 0.
  float curmax = 0.0f, pending_speed = -1.0f, pending_point = -1.0f;
  int last = 0;
  bool facing = false;  // of the last opponent examined on this route
  for (int j = 1; j < route.SpaceSectionCount; ++j) {
    const R_player& pj = Considered[route.SpaceSections[j].PlayerIndex];
    if (!Player::IsMyPlayer(pj.Number)) continue;
    const float before = end_of(j - 1);
    if (pending_point < before) curmax = std::max(curmax, pending_speed);
    int limiting = -1;
    float limiting_point = 0.0f;
    // Looks at the opponents between the last teammate handled and this one. For two teammates in
    // a row the range is empty, so no opponent section is added, and the second one's floor rises
    // only if a pending speed is taken over.
    for (int k = last + 1; k <= j - 1; ++k) {
      const R_player& opp = Considered[route.SpaceSections[k].PlayerIndex];
      const TVector<float> pos = local(k);
      facing = false;
      if (!opp.FacingGuessed) {
        const float dy = SinDeg(opp.BodyFacing - theta);
        const float dx = CosDeg(opp.BodyFacing - theta);
        // Finds where the opponent's body line, followed forward, meets the ray. He counts as
        // facing it only if that point lies inside his own stretch, and is then given no extra
        // cycle below.
        if (std::fabs(dy) > 1e-6f) {
          const float t = -pos.y / dy;
          const float x = pos.x + t * dx;
          facing = t >= 0.0f && x > end_of(k - 1) && x < end_of(k);
        }
      }
      float v = calc_peakpoint(pos);
      float s;
      if (v < before) {
        s = calc_spottingspeed(pos, v, facing ? 0.0f : 1.0f);
      } else {
        pending_speed = calc_spottingspeed(pos, v, 1.0f);
        pending_point = v;
        s = -1.0f;
      }
      // The opponent just before the teammate is also tested at the border between their
      // stretches, and the faster of the two results counts.
      if (k == j - 1) {
        const float s2 = calc_spottingspeed(pos, before, 1.0f);
        if (s < s2) {
          s = s2;
          v = before;
        }
      }
      if (s >= curmax) {
        curmax = s;
        limiting = k;
        limiting_point = v;
      }
      if (s >= impossible) break;
    }
    // A section is written just for the opponent who set the floor, not for the others in the gap.
    // When no one reached the earlier floor, none is added and the floor carries over.
    if (limiting >= 0) {
      SpeedSection s;
      s.Teammate = false;
      s.Number = Considered[route.SpaceSections[limiting].PlayerIndex].Number;
      s.SpaceIndex = limiting;
      s.CeilingSpeed = curmax;
      s.Distance = limiting_point;
      add(s);
    }
    // Once an opponent can get even a ball of impossible speed, no teammate further along can be
    // reached, so the route ends here.
    if (curmax >= impossible) break;

    const float extra = facing ? 0.0f : 1.0f;
    const TVector<float> pos = local(j);
    SpeedSection s;
    s.Teammate = true;
    s.Number = pj.Number;
    s.SpaceIndex = j;
    s.SpotSpeed = s.CeilingSpeed = calc_spottingspeed(pos, end_of(j), s.Cycles, extra);
    s.FloorSpeed = curmax;
    s.Distance = end_of(j);
    // The end of the stretch need not be where the teammate copes with the fastest ball. If his
    // peak point comes earlier and allows more speed, it sets the ceiling and the distance, while
    // SpotSpeed keeps the value for the end.
    const float peak = calc_peakpoint(pos);
    if (peak < end_of(j)) {
      const float sp = calc_spottingspeed(pos, peak, extra);
      if (sp > s.CeilingSpeed) {
        s.CeilingSpeed = sp;
        s.Distance = peak;
      }
    }
    add(s);
    last = j;
  }
}

// Looks round the circle for the closest route on either side that is at least near degrees away,
// and gives null if that one is beyond far. With limits 5 and 20, a route at 30 passes over 27 and
// takes 20 as its smaller neighbour. Next leads to smaller angles and Prev to larger, both
// wrapping at the ends.
void RouteCrawler::GetRefNeighbour(const PassRoute& route, PassRoute*& smaller, PassRoute*& larger, float near,
                                   float far) {
  smaller = larger = nullptr;
  RouteQueue& q = *CurrentRoutes;
  if (q.Count() < 2) return;
  const int self = route.QueueIndex;
  if (self < 0 || self >= q.Count()) return;
  auto walk = [&](bool toward_smaller) -> PassRoute* {
    int n = self;
    for (;;) {
      if (toward_smaller) {
        n = RouteQueue::IsLink(q.Next(n)) ? q.Next(n) : q.First();
      } else {
        const int p = q.Prev(n);
        n = p != q.Head() && RouteQueue::IsLink(p) ? p : q.Tail();
      }
      if (n == self) return nullptr;
      const float d = std::fabs(AngleDiff(q[n].Angle, route.Angle));
      if (d < near) continue;
      return d <= far ? &q[n] : nullptr;
    }
  };
  smaller = walk(true);
  larger = walk(false);
}

// ---------------------------------------------------------------------------------------
// Forbidden directions
// ---------------------------------------------------------------------------------------

void RouteCrawler::ForbidSection(float from, float to) {
  // The ring is cleared at the first section forbidden in a cycle, as ResetCycle merely drops the
  // flag. Until then IsForbidden answers false without reading the old ring.
  if (!ForbidActive) {
    ForbiddenRing.Reset();
    ForbidActive = true;
  }
  ForbiddenRing.InsertSection(from, to, 1.0f);
}

bool RouteCrawler::IsForbidden(float direction) const {
  return ForbidActive && ForbiddenRing.Findunit(NormalizeAngle(direction, -180.0f))->weight >= 0.5f;
}

// ---------------------------------------------------------------------------------------
// Helpers the live decision does not use
// ---------------------------------------------------------------------------------------

void RouteCrawler::ResetPline(int count) {
  // Marks the rows of the first count players as out of date, along with the spare slot, so that
  // Pline works them out again.
  count = std::min(std::max(count, 0), kMaxPlayers);
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < kMaxPlayers; ++j) PlineCache[j + (87 - i) * i / 2 - i - 1].stamp = -1;
  }
  PlineCache[kPlinePairs].stamp = -1;
}

// Gives the span of the ray inside the circle where the two players need equal time. With speeds 2
// and 1, a at the origin and c at 6 on the ray, the centre is 8 and the radius 4, so lo = 4 and hi
// = 12; at 4 both need 2 cycles. Equal speeds have no circle and give false, as does a ray whose
// line misses it. Parts behind the ray's origin are cut to 0.
bool RouteCrawler::getpoint(const Ray& ray, int a, int c, float& lo, float& hi) const {
  if (a < 0 || a >= ConsideredCount || c < 0 || c >= ConsideredCount) return false;
  // Points X with |X - pa| / va = |X - pc| / vc form a circle (Apollonius) when the speeds
  // differ: centre (pa - k² pc) / (1 - k²), radius k |pa - pc| / |1 - k²|, k = va / vc.
  const float va = Considered[a].SpeedMax, vc = Considered[c].SpeedMax;
  if (!(va > 0.0f) || !(vc > 0.0f) || va == vc) return false;
  const float k2 = (va / vc) * (va / vc);
  const TVector<float> pa = PlayerPos(a), pc = PlayerPos(c);
  const TVector<float> centre = (pa - pc * k2) / (1.0f - k2);
  const float radius = std::sqrt(k2) * (pa - pc).mod() / std::fabs(1.0f - k2);
  const TVector<float> o = ray.Origin();
  const TVector<float> d = ray.DirVector().Normalize();
  const TVector<float> w = o - centre;
  const float bq = w.x * d.x + w.y * d.y;
  const float disc = bq * bq - (w.mod2() - radius * radius);
  if (disc < 0.0f) return false;
  const float root = std::sqrt(disc);
  lo = std::min(std::max(-bq - root, 0.0f), kNoEnd);
  hi = std::min(std::max(-bq + root, 0.0f), kNoEnd);
  return true;
}

// ---------------------------------------------------------------------------------------
// PassDepot
// ---------------------------------------------------------------------------------------

PassDepot::PassDepot() = default;

// The pool is shared by both queues and filled again from 0, so pass indices kept by routes of the
// earlier cycle stop naming their own passes.
void PassDepot::ResetCycle(int cycle) {
  RouteCrawler::ResetCycle(cycle);
  PoolCount = 0;
  RecentPassInfoCount = 0;
}

void PassDepot::SetSituation_Default() { RouteCrawler::SetConsideredPlayers(); }

void PassDepot::RecentRoutesInfos() {
  // CalPassInfos may explore more routes; they join the list and are derived too.
  for (int i = 0; i < RecentRouteCount; ++i) CalPassInfos(*RecentRoutes[i]);
  // Empties the list so that a later call derives just the routes explored since.
  RecentRouteCount = 0;
}

// Starts at 1 to leave out the holder and explores around teammates alone; opponents come in
// through the control list of each ray. The ball, players and cycle must be set before this call.
void PassDepot::GeneratePassInfo_Default() {
  for (int i = 1; i < ConsideredCount; ++i) {
    if (Player::IsMyPlayer(Considered[i].Number)) ConsiderExplore(i);
  }
  RecentRoutesInfos();
}

void PassDepot::CalcRecentPassInfos() { RecentRoutesInfos(); }

// Gives the pool index, or -1 when the pool is full. The entry is a copy, so the caller can go on
// changing and storing the same PassInfo.
int PassDepot::AddPassInfo(const PassInfo& info) {
  if (PoolCount >= kPoolSize) return -1;
  const int index = PoolCount++;
  Pool[index] = info;
  if (RecentPassInfoCount < kPoolSize) RecentPassInfos[RecentPassInfoCount++] = index;
  return index;
}

// Gives the share of the speed window v - w to v + w in which a teammate gets the ball, reading
// each section as the band from the ceilings before it up to its own. For v = 1.5 and w = 0.5,
// with an opponent ceiling of 1.2 and then a teammate's of 1.8, the teammate covers 0.6 of a
// window of 1.0, so the result is 0.6. Speeds above the last ceiling count as uncovered.
float PassDepot::GetSecurity(const PassRoute& route, float v, float w) const {
  if (route.SpeedSectionCount == 0 || !(w > 0.0f)) return 0.0f;
  const float low = std::max(v - w, 0.0f), high = v + w;
  int k = 0;
  while (k < route.SpeedSectionCount && !(route.SpeedSections[k].CeilingSpeed > low)) ++k;
  float covered = 0.0f, boundary = low;
  for (; k < route.SpeedSectionCount; ++k) {
    const SpeedSection& s = route.SpeedSections[k];
    const float end = std::min(s.CeilingSpeed, high);
    // The ceilings need not rise: a section ending below the boundary covers nothing.
    if (s.Teammate && end > boundary) covered += end - boundary;
    boundary = std::max(boundary, end);
    if (boundary >= high) break;
  }
  return covered / (2.0f * w);
}

// Fills in where and when the receiver meets the ball, and gives false if that is off the pitch or
// not within 0 to 1000 cycles. For a loaded scene the position comes from the considered players
// and the velocity is zero, as the file holds no velocities.
bool PassDepot::GetITInfo(PassInfo& info) {
  const TVector<float> ball_vel = Polar2Vector(info.Speed, info.Direction);
  const Player& receiver = wm::GetPlayer(info.Receiver);
  TVector<float> pos = receiver.pos, vel = receiver.vel;
  if (SceneLoaded) {
    const int index = IndexOf(info.Receiver);
    if (index < 0) return false;
    pos = BallPos + Considered[index].RelPos;
    vel = TVector<float>();
  }
  Skill::interception.SetITPlayer(&receiver);
  InterceptionInfo it;
  Skill::interception.getinterceptioninfo(BallPos, ball_vel, pos, vel, it);
  info.ReceivePoint = it.point;
  info.ReceiveCycles = it.cycles;
  return wm::PitchInfo.pitch_area.IsWithin(it.point) && it.cycles >= 0.0f && it.cycles < 1000.0f;
}

// Explores 10 degrees to either side where a neighbour is missing, then searches again.
// CalPassInfos calls this once it has a pass to rate, so routes without passes do not spread
// further. Routes added here join the recent list and are derived in turn. A neighbour can still
// be null afterwards, for instance in a forbidden direction.
void PassDepot::EnsureNeighbours(PassRoute& route, PassRoute*& smaller, PassRoute*& larger) {
  if (smaller == nullptr) ConsiderExplore(route.Angle - 10.0f, 5.0f);
  if (larger == nullptr) ConsiderExplore(route.Angle + 10.0f, 5.0f);
  if (smaller == nullptr || larger == nullptr) GetRefNeighbour(route, smaller, larger, 5.0f, 20.0f);
}

void PassDepot::CalPassInfos(PassRoute& route) {
  if (route.InfosDone) return;
  // Marked before the work starts, so a route is derived once even if it ends early without
  // passes.
  route.InfosDone = true;
  const float theta = route.Angle;
  const float d = ServerParam::ball_decay;
  const float impossible = ClientParam::impossible_speed;
  const SpeedSection* s = route.SpeedSections;
  const int m = route.SpeedSectionCount;

  PassInfo info;
  info.Direction = theta;
  info.Considered = false;

  PassRoute* smaller = nullptr;
  PassRoute* larger = nullptr;
  GetRefNeighbour(route, smaller, larger, 5.0f, 20.0f);
  // A single section is the holder's own, so there is no one to pass to.
  if (m <= 1) return;

  // Rates the same ball speed on a neighbouring route, as a measure of what a kick slightly off
  // direction would meet. A missing neighbour counts as a neutral 0.5.
  auto security = [&](PassRoute* r, float v) { return r != nullptr ? GetSecurity(*r, v, 0.5f) : 0.5f; };
  auto store = [&](const PassInfo& candidate) {
    const int index = AddPassInfo(candidate);
    if (index >= 0) route.AddPassInfo(index);
  };

  // floor is the highest opponent ceiling passed so far and floor_end the place where that
  // opponent's stretch ends. best is the top of the speeds already dealt with, starting with those
  // the holder would catch up with himself.
  float floor = 0.0f, floor_end = 0.0f, best = s[0].CeilingSpeed;
  int j = 1;
  // The top pass speed is what the kick will give, not ball_speed_max: on the current
  // server the top ball speed (3.0) lies above one kick's (2.7), and a single kick that
  // reaches kOneKickStands stands as the final kick even when slower than planned, so a
  // pass planned faster leaves the foot slower and arrives later than the receiver's and
  // the opponents' estimates assume. When the ball lies where one kick reaches that much
  // along the route, the top is that kick's reach; otherwise the kick turns the ball first
  // and its final kick may give what one kick gives from the best spot.
  float kick_top = ServerParam::OneKickSpeedMax();
  if (!SceneLoaded && wm::ball.kickable) {
    const float reach = Skill::kick.OneKickReach(theta);
    if (reach >= Kick::kOneKickStands) kick_top = std::min(kick_top, reach);
  }
  while (j < m) {
    while (j < m && !s[j].Teammate) ++j;
    if (j >= m) break;
    const int t = j;
    // Section 0 is the holder's, so t - 1 > 0 makes sure that the section before the run of
    // teammates is an opponent's. An opponent no ball can beat ends the route.
    if (t - 1 > 0 && s[t - 1].CeilingSpeed > floor) {
      if (s[t - 1].CeilingSpeed >= impossible) return;
      floor = s[t - 1].CeilingSpeed;
      floor_end = SectionEnd(route, s[t - 1].SpaceIndex);
    }
    int g = t;
    while (g + 1 < m && s[g + 1].Teammate) ++g;
    const SpeedSection& G = s[g];
    const float q = std::pow(d, G.Cycles);
    float U1 = G.Distance * (1.0f - q) / (1.0f - d * q);
    float U2 = U1 * (1.0f - d * q) / (1.0f - d * d * q);
    if (g == m - 1) {
      U1 = U2;
      U2 = U2 * (1.0f - d * d * q) / (1.0f - d * d * d * d * q);
    }
    const float Dc = std::min(G.Distance, impossible);
    U1 = std::min(U1, impossible);
    U2 = std::min(U2, impossible);
    const float E = SectionEnd(route, G.SpaceIndex);

    for (; j <= g; ++j) {
      const SpeedSection& S = s[j];
      // The goalkeeper is not offered as a receiver, but the speeds at which he gets the ball are
      // counted as dealt with, so the next teammate starts above them.
      if (!SceneLoaded && S.Number == wm::FieldInfo.our_goalie) {
        best = std::max(best, S.CeilingSpeed);
        continue;
      }
      const float top = std::min(S.CeilingSpeed, kick_top);
      // Speeds are tried twice as finely for directions within 60 degrees of the x axis with more
      // than 15 of room up to the end of the stretch.
      const float step = std::fabs(theta) < 60.0f && E > 15.0f ? 0.2f : 0.4f;
      const float lo = floor + 0.2f;
      if (lo > top) continue;
      float hi = std::min(top, Dc);
      if (Dc > lo && U1 > lo) hi = std::min(hi, U2 > lo ? U2 : U1);
      hi = std::min(hi, impossible);
      if (lo > hi) continue;

      info.MinSpeed = lo;
      info.MaxSpeed = hi;
      info.Receiver = S.Number;
      // Starts above the speeds already dealt with, but not below lo. If those reach hi, a short
      // span under hi is left: with hi = 2.0 and a step of 0.4, start is 1.8 and 1.9 is the one
      // speed tried.
      const float start = best < hi ? std::max(best, lo) : std::max(lo, hi - step / 2.0f);
      float near = SectionEnd(route, S.SpaceIndex - 1);
      // The ball's run is cut at 100 cycles by the geometric sum of its decay. With a decay of
      // 0.94, a speed of 2.0 covers about 33.
      const float reach = std::min(SectionEnd(route, S.SpaceIndex), hi * (1.0f - std::pow(d, 100.0f)) / (1.0f - d));

      // The speeds are steps of a tenth or more: a speed within rounding of hi is hi.
      const float hi_tol = hi + 1e-4f;
      // A span under 0.1 gets one try in its middle. Otherwise start = 1.4, hi = 2.0 and a step of
      // 0.4 give 1.5 and 1.9. The first speed without a valid reception, or with one beyond reach,
      // ends the series.
      for (float v = hi - start < 0.1f ? (start + hi) / 2.0f : start + 0.1f; v <= hi_tol; v += step) {
        info.Speed = std::min(v, hi);
        if (!GetITInfo(info)) break;
        const float r = (info.ReceivePoint - BallPos).mod();
        if (r > reach) break;
        near = std::max(near, r);
        EnsureNeighbours(route, smaller, larger);
        // Security is a mean of five parts: the two neighbours, the margin over the opponent
        // before, and twice the margin to the end of the receiver's band. With both neighbours
        // missing, a full low margin, and a speed 0.25 below the ceiling with ample room behind,
        // it is (0.5 + 0.5 + 1 + 2 * 0.5) / 5 = 0.6.
        const float margin_low = std::min({1.0f, (info.Speed - floor) / 0.4f, (r - floor_end) / 3.2f});
        const float margin_high = std::min({1.0f, 2.0f * (S.CeilingSpeed - info.Speed), (E - r) * 0.25f});
        info.RouteSecurity =
            (security(smaller, info.Speed) + security(larger, info.Speed) + margin_low + 2.0f * margin_high) / 5.0f;
        store(info);
      }

      // Adds passes into the space ahead of the receiver, at points 3 apart beyond the farthest
      // reception found above. The speed for each is worked out with 3 extra cycles; points that
      // need no more than start are skipped, and the speed is held at hi.
      if (!SceneLoaded && std::fabs(theta) < 90.0f) {
        const Player& receiver = wm::GetPlayer(S.Number);
        for (float p = near + 3.0f; p < reach; p += 3.0f) {
          const TVector<float> pos = (receiver.pos - BallPos).Rotate(-theta);
          const float sp = calc_spottingspeed(pos, p, info.ReceiveCycles, 3.0f);
          if (!(sp > start)) continue;
          const float v = std::min(hi, sp);
          EnsureNeighbours(route, smaller, larger);
          info.Speed = v;
          info.ReceivePoint = BallPos + Polar2Vector(p, theta);
          const float margin_low = std::min({1.0f, 2.0f * (v - floor), (p - floor_end) * 0.25f});
          const float margin_high = std::min({1.0f, 2.0f * (S.CeilingSpeed - v), (E - p) * 0.25f});
          info.RouteSecurity = (security(smaller, v) + security(larger, v) + margin_low + 2.0f * margin_high) / 5.0f;
          store(info);
        }
      }
      // The next teammate in the run begins above the speeds this one covered, so overlapping
      // bands are not tried twice.
      best = std::max(best, top);
    }
  }
}

// The type is cleared first so that a command left over from earlier use does not pass for this
// kick.
int PassDepot::pass(const PassInfo& info, Command& command) {
  command.type = CMD_none;
  return Skill::kick.oakick(info.Speed, info.Direction, command, KK_Exact);
}

// Builds the kick and enrolls it under Action_pass in one step. The value from oakick is handed
// back but does not decide whether the command is enrolled.
int PassDepot::pass(const PassInfo& info) {
  Command command;
  const int result = pass(info, command);
  Agent::mediator.enroll(command, Action_pass, 1.0f);
  return result;
}

// Sorts a direction into 0 within 45 degrees of the x axis, 1 beyond 135, and 2 for sideways, with
// 45 and 135 themselves sideways. The angle must already lie within -180 to 180, since 350 would
// give 1. The position plays no part.
int PassDepot::GetPolarity(const TVector<float>&, float angle) {
  const float a = std::fabs(angle);
  if (a < 45.0f) return 0;
  if (a > 135.0f) return 1;
  return 2;
}

void PassDepot::LogPassRoute(std::ostream& out) const {
  // Prints nothing while both queues still carry the -1000 mark, which ResetCycle replaces with a
  // cycle number.
  if (QueueCycle[0] == -1000 && QueueCycle[1] == -1000) return;
  const RouteQueue& q = *CurrentRoutes;
  for (const PassRoute& r : q) {
    out << "Angle:" << r.Angle << std::endl;
    out << "Space Section:" << r.SpaceSectionCount << std::endl;
    for (int k = 0; k < r.SpaceSectionCount; ++k) {
      const int p = r.SpaceSections[k].PlayerIndex;
      // Stretches store indices, not numbers, so the list of considered players must still be the
      // one the routes were explored with; an index outside it prints as -1.
      out << (p >= 0 && p < ConsideredCount ? Considered[p].Number : -1) << " (" << r.SpaceSections[k].End << ")  ";
    }
    out << std::endl;
    out << "Speed Section:" << r.SpeedSectionCount << std::endl;
    for (int k = 0; k < r.SpeedSectionCount; ++k) {
      const SpeedSection& s = r.SpeedSections[k];
      out << s.Number << " (" << s.SpotSpeed << " " << s.CeilingSpeed << " " << s.FloorSpeed << ")  ";
    }
    out << std::endl;
    out << "Pass Infos:" << r.PassInfoCount << std::endl;
    for (int k = 0; k < r.PassInfoCount; ++k) {
      const PassInfo& p = Pool[r.PassInfoIndex[k]];
      out << "Receiver:" << p.Receiver << "  " << "Speed:" << p.Speed << "  " << "MinSpd:" << p.MinSpeed << "  "
          << "MaxSpd:" << p.MaxSpeed << "  " << "Security:" << p.Security << "  " << "getpoint:" << p.ReceivePoint.x
          << "  " << p.ReceivePoint.y << "  " << "aggressive:" << p.Aggressiveness << "  " << "nextv:" << p.NextValue
          << "  " << "priority:" << p.Priority << " " << std::endl;
    }
  }
}

// Reads a scene from text: the line after one starting with "Time" holds the cycle, "Ball:" is
// followed by x,y, and a line slot,x,y places player slot + 1. Lines starting with # and lines
// that fit none of these are ignored, and a repeated slot takes the last position. If the file
// cannot be opened, it gives false and changes nothing.
bool PassDepot::LoadScheme(const char* path) {
  FILE* f = path != nullptr ? std::fopen(path, "r") : nullptr;
  if (f == nullptr) return false;
  char line[256];
  TVector<float> ball;
  TVector<float> pos[22];
  bool have[22] = {};
  bool want_time = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (line[0] == '#') continue;
    if (want_time) {
      std::sscanf(line, "%d", &SceneCycle);
      want_time = false;
      continue;
    }
    if (std::strncmp(line, "Time", 4) == 0) {
      want_time = true;
      continue;
    }
    if (std::strncmp(line, "Ball:", 5) == 0) {
      std::sscanf(line + 5, "%f,%f", &ball.x, &ball.y);
      continue;
    }
    int slot = -1;
    float x = 0.0f, y = 0.0f;
    if (std::sscanf(line, "%d,%f,%f", &slot, &x, &y) == 3 && slot >= 0 && slot < 22) {
      pos[slot] = TVector<float>(x, y);
      have[slot] = true;
    }
  }
  std::fclose(f);

  InitialBall(ball);
  HolderNumber = Agent::MyNumber;
  const int me = HolderNumber - 1;
  // The holder is added before the sorting below, as index 0 must be his. The file gives no body
  // directions, so they are entered as 0 and marked as guessed, which keeps the facing test from
  // using them.
  if (me >= 0 && me < 22 && have[me]) AddSortedPlayer(HolderNumber, pos[me], ServerParam::player_speed_max, 0.0f, true);
  // The others by distance to the ball (equal distances in slot order).
  bool used[22] = {};
  for (;;) {
    int next = -1;
    for (int k = 0; k < 22; ++k) {
      if (!have[k] || used[k] || k == me) continue;
      if (next < 0 || (pos[k] - ball).mod2() < (pos[next] - ball).mod2()) next = k;
    }
    if (next < 0) break;
    used[next] = true;
    AddSortedPlayer(next + 1, pos[next], ServerParam::player_speed_max, 0.0f, true);
  }
  // From here on GetITInfo and CalPassInfos leave live player data aside: no kick reach, no
  // goalkeeper exception and no passes into space.
  SceneLoaded = true;
  return true;
}

// The scene is loaded first because it supplies the cycle for ResetCycle, which in turn keeps the
// ball and players just set.
void PassDepot::DeBugFunc() {
  if (!LoadScheme("./passscene.txt")) return;
  ResetCycle(SceneCycle);
  GeneratePassInfo_Default();
}
