/*
 * Builds per-cycle views of the tracked players: lists ordered by distance, depth and threat,
 * counts in cones and bands, the offside line, and region tests for tactic conditions. SetArounds
 * refills the lists from the world model and then settles the ball controller; the counts, rank
 * accessors, offside guesses and region tests read those lists, so it has to run after the
 * positions of a cycle are set and before the queries. Players are passed around as numbers: 1-11
 * and from 23 for teammates, 12-22 and from 45 for opponents. Offside results are cached under the
 * cycle number, so repeated queries in a cycle share one computation. DirectionDanger separately
 * rates directions by where opponents without a valid position may be.
 */
#include "worldmodel/field.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/skill.h"
#include "tactic/tactic.h"
#include "worldmodel/formationset.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace {

int Now() { return wm::situation.CurrentTime; }

float Dist(const Player& p, const TVector<float>& q) { return (p.pos - q).mod(); }

// Exchange sort of a number list by a key: each later entry strictly before the entry
// at j (by `before`) is swapped into j.
template <class Key, class Before>
void ExchangeSort(int* list, int count, Key key, Before before) {
  // The key is computed anew for every comparison, so it must not change while sorting. Equal keys
  // do not swap with each other, yet their order is not kept: 5a, 5b, 3 sorted ascending becomes
  // 3, 5b, 5a, because the 3 trades places with 5a.
  for (int j = 0; j < count; ++j)
    for (int k = j + 1; k < count; ++k)
      if (before(key(list[k]), key(list[j]))) std::swap(list[j], list[k]);
}

// Merges a teammate and an opponent list, each ordered by the key ascending; on equal
// keys the opponent comes first.
template <class Key>
int Merge(const int* mine, int nm, const int* theirs, int nt, int* out, int capacity, Key key) {
  int i = 0, j = 0, n = 0;
  // A full output stops the merge, which drops the entries with the largest keys.
  while ((i < nm || j < nt) && n < capacity) {
    // With teammate keys 2, 7 and opponent keys 2, 5 the output is opponent 2, teammate 2,
    // opponent 5, teammate 7. Both inputs must already be sorted by this same key, or the result
    // is not ordered.
    if (j < nt && (i >= nm || key(theirs[j]) <= key(mine[i]))) out[n++] = theirs[j++];
    else out[n++] = mine[i++];
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// DirectionDanger
// ---------------------------------------------------------------------------------------

namespace {

// The sectors in use: num_divisions, within the arrays.
int Divisions() { return std::min(std::max(ClientParam::num_divisions, 1), DirectionDanger::MAX_DIVISIONS); }

// Calls f with every sector that the directions from angle - half to angle + half touch,
// wrapping through 0. An interval that leaves a gap narrower than one sector touches
// every sector, although its two ends may fall into the same one.
template <class F>
void ForEachSector(float angle, float half, F f) {
  const int n = Divisions();
  // The walk below stops at the first sector equal to the end sector. If the interval is nearly a
  // full turn, both ends can share a sector and the walk would visit just that one, so this case
  // is handled apart. With 5-degree sectors, a half of 179 leaves a gap of 2 degrees and takes
  // this branch.
  if (360.0f - 2.0f * half < ClientParam::division) {
    for (int s = 0; s < n; ++s) f(s);
    return;
  }
  const int from = DirectionDanger::Sector(angle - half);
  const int to = DirectionDanger::Sector(angle + half);
  // The end test comes after the call, so the end sector is included and an interval inside one
  // sector visits it once. With 72 sectors of 5 degrees, angle 2 and half 5 run from 357 to 7
  // degrees and visit sectors 71, 0 and 1.
  for (int s = from;; s = (s + 1) % n) {
    f(s);
    if (s == to) break;
  }
}

}  // namespace

// Maps a direction to its sector index after bringing it into the turn that starts at 0. With 72
// sectors of 5 degrees, -10 becomes 350 and falls into sector 70.
int DirectionDanger::Sector(float angle) {
  const int n = Divisions();
  const int s = static_cast<int>(std::floor(NormalizeAngle(angle, 0.0f) / ClientParam::division));
  // The clamp keeps the index inside the sectors in use when rounding, or a division that does not
  // fit the sector count exactly, would lead past the last one.
  return std::min(std::max(s, 0), n - 1);
}

// Clears the whole danger array, not just the sectors in use, and empties the player list. The
// confidences in dirconf are left as they are.
void DirectionDanger::Initialize() {
  for (float& d : danger) d = 0.0f;
  num_danger_players = 0;
}

float DirectionDanger::DirDanger(float angle) const { return danger[Sector(angle)]; }

// Takes the largest danger among the sectors touched. The width is applied to each side of the
// angle, so a width of 30 covers 60 degrees.
float DirectionDanger::DirDanger(float angle, float width) const {
  float m = 0.0f;
  bool first = true;
  ForEachSector(angle, width, [&](int s) {
    // The first sector sets the maximum, so the result is always a value from the array and not
    // the initial 0.
    m = first ? danger[s] : std::max(m, danger[s]);
    first = false;
  });
  return m;
}

float DirectionDanger::DirConf(float angle) const { return dirconf[Sector(angle)]; }

// Finds the sector with the lowest confidence below conf_max; on a tie the lowest index wins
// because the comparison is strict. If no sector is below conf_max, least_conf_dir keeps its
// former value.
void DirectionDanger::Update_dirconf() {
  const int n = Divisions();
  int least = -1;
  for (int s = 0; s < n; ++s)
    if (dirconf[s] < ClientParam::conf_max && (least < 0 || dirconf[s] < dirconf[least])) least = s;
  // The direction stored is the lower edge of the sector, not its middle: sector 10 of 5-degree
  // sectors gives 50.
  if (least >= 0) least_conf_dir = least * ClientParam::division;
}

// Rebuilds the danger from nothing for time t. Each opponent that is known but has no valid
// position adds 1 to the sectors his possible region covers, so a sector's value grows with the
// number of opponents who may be there.
void DirectionDanger::Update_dirdanger(int t) {
  Initialize();
  for (int i = 0; i < 11; ++i) {
    const Player& p = wm::TheirTeam[i];
    if (p.pos_valid() || !p.known || !p.domain.IsKnown(t)) continue;
    const RingSector& d = p.domain.At(t);
    // Regions whose r exceeds team_far_length are left out entirely: they add no danger and their
    // players are not listed.
    if (!d.valid || d.r > ServerParam::team_far_length) continue;
    // Array index 0-10 becomes opponent number 12-22. Once the list is full, further opponents
    // still add their danger below; they are just not recorded.
    if (num_danger_players < MAX_DANGER_PLAYERS) danger_players[num_danger_players++] = i + 12;
    // Each angular piece of the region is added by itself, so a sector touched by two pieces of
    // one player is raised by 2.
    for (int k = 0; k < d.count; ++k)
      ForEachSector(d.sectors[k].dir, d.sectors[k].half, [this](int s) { danger[s] += 1.0f; });
  }
}

// ---------------------------------------------------------------------------------------
// Set-up and the per-cycle lists
// ---------------------------------------------------------------------------------------

void Field::Initialize() {
  dirdanger.Initialize();
  const float half_length = ServerParam::semi_pitch_length;
  shoot_area = Rect(half_length - ClientParam::max_shoot_distance, half_length, -ServerParam::semi_pitch_width,
                    ServerParam::semi_pitch_width);
  // A negative number marks the opposing goalkeeper as not identified; SetArounds tests for this.
  their_goalie = -1;
  // An agent that is itself the goalkeeper uses its own number. Otherwise the configured
  // goalkeeper role, if within 1-11, is translated through the role map, and -1 means that our
  // goalkeeper is not known.
  if (ClientParam::goalie) {
    our_goalie = Agent::MyNumber;
  } else if (FieldParam::FP_goalie_number >= 1 && FieldParam::FP_goalie_number <= 11) {
    our_goalie = wm::rolemap.NumberOfRole(FieldParam::FP_goalie_number);
  } else {
    our_goalie = -1;
  }
}

// Refills every list from zero. The order of steps matters: the base lists come first, the sorted
// copies are made from them, the merged lists need both sorted halves, and SetBallInf reads the
// first entries of the ball lists.
void Field::SetArounds() {
  num_teammates = num_opponents = num_players = 0;
  Player& first = wm::TheirTeam[0];
  // While no opposing goalkeeper is identified and the first opponent slot has almost no
  // confidence, that slot gets a place in front of the opposing goal. Only the position is
  // written; the confidence stays low.
  if (their_goalie < 0 && first.conf < 0.1f) first.pos = TVector<float>(40.0f, 0.0f);
  for (int n = 1; n <= 11; ++n) {
    // The agent itself is never in the teammate lists. Code that has to include it, such as
    // CountMatches and SearchPvar, tests wm::Self separately.
    if (n != Agent::MyNumber && wm::MyTeam[n - 1].pos_valid() && num_teammates < LIST_SIZE)
      teammates[num_teammates++] = n;
    const Player& opp = wm::TheirTeam[n - 1];
    // A known opposing goalkeeper is listed even without a valid position, unlike other opponents.
    // Opponent numbers are the uniform number plus 11, giving 12-22.
    if ((opp.pos_valid() || (opp.is_goalie && opp.known)) && num_opponents < LIST_SIZE)
      opponents[num_opponents++] = n + 11;
  }
  // The players seen without number: unknown teammates as 23..., unknown opponents as
  // 45... and players of unknown team as 67..., the last two with the opponents.
  auto append = [](const UnknownPlayerList& from, int base, int* list, int& count) {
    // The slot index, not a running count, goes into the number, so the number leads back to the
    // same slot. With slots 0 and 2 occupied, the unknown teammates are 23 and 25.
    for (int i = 0; i < from.NumUnknownPlayers() && count < LIST_SIZE; ++i)
      if (from.Occupied(i)) list[count++] = base + i;
  };
  append(wm::UnknownMyPlayerList, 23, teammates, num_teammates);
  append(wm::UnknownTheirPlayerList, 45, opponents, num_opponents);
  append(wm::TeamlessPlayerList, 67, opponents, num_opponents);

  const TVector<float> ball = wm::ball.pos;
  const TVector<float> me = wm::Self.pos;
  auto ball_dist = [&](int n) { return Dist(wm::GetPlayer(n), ball); };
  auto my_dist = [&](int n) { return Dist(wm::GetPlayer(n), me); };
  auto xpos = [](int n) { return wm::GetPlayer(n).pos.x; };
  auto less = [](float a, float b) { return a < b; };
  auto greater = [](float a, float b) { return a > b; };
  auto copy = [](int* to, const int* from, int n) { std::copy(from, from + n, to); };

  copy(my_ball, teammates, num_teammates);
  ExchangeSort(my_ball, num_teammates, ball_dist, less);
  copy(their_ball, opponents, num_opponents);
  ExchangeSort(their_ball, num_opponents, ball_dist, less);
  copy(my_me, teammates, num_teammates);
  ExchangeSort(my_me, num_teammates, my_dist, less);
  copy(their_me, opponents, num_opponents);
  ExchangeSort(their_me, num_opponents, my_dist, less);
  copy(my_front, teammates, num_teammates);
  // Descending x puts the player closest to the opposing goal line first. GuessOffside depends on
  // this order in their_front to stop its scan early.
  ExchangeSort(my_front, num_teammates, xpos, greater);
  copy(their_front, opponents, num_opponents);
  ExchangeSort(their_front, num_opponents, xpos, greater);
  // The rear-to-front lists are the front lists reversed, so index 0 is the player with the
  // smallest x.
  for (int i = 0; i < num_teammates; ++i) my_behind[i] = my_front[num_teammates - 1 - i];
  for (int i = 0; i < num_opponents; ++i) their_behind[i] = their_front[num_opponents - 1 - i];
  copy(threat_list, opponents, num_opponents);
  ExchangeSort(threat_list, num_opponents, [this](int n) { return CalcThreat(n); }, greater);

  num_players = num_teammates + num_opponents;
  // The keys passed here must be the ones that sorted the two halves: distance to the agent for
  // all_me, distance to the ball for all_ball.
  Merge(my_me, num_teammates, their_me, num_opponents, all_me, MIXED_SIZE, my_dist);
  Merge(my_ball, num_teammates, their_ball, num_opponents, all_ball, MIXED_SIZE, ball_dist);
  SetBallInf();
}

// Names the listed player nearest to the ball as its controller and reports him to the ball record
// with his position and the cycle. It relies on my_ball and their_ball being sorted. With both
// lists empty nothing is changed, so ball_controller keeps its former value.
void Field::SetBallInf() {
  if (num_teammates == 0 && num_opponents == 0) return;
  int controller;
  if (num_teammates == 0) {
    controller = their_ball[0];  // nobody of ours: the nearest opponent, however far
  } else {
    controller = my_ball[0];
    // The strict comparison gives the ball to our side when both nearest players are equally far.
    if (num_opponents > 0 && Dist(wm::GetPlayer(their_ball[0]), wm::ball.pos) <
                                 Dist(wm::GetPlayer(my_ball[0]), wm::ball.pos))
      controller = their_ball[0];
  }
  ball_controller = controller;
  wm::ball.Setball_CPlayer(controller, wm::GetPlayer(controller).pos, Now());
}

// The accessors below turn a rank, 0 being the nearest or the foremost in the list's own sense,
// into a player number and then into the player's record. Each passes the count belonging to its
// list; the mixed lists use num_players. The references lead to world model records, not to
// copies.
Player& Field::MyPlayer_Close2Ball(int i) const { return wm::MyPlayer(At(my_ball, num_teammates, i)); }
Player& Field::TheirPlayer_Close2Ball(int i) const { return wm::TheirPlayer(At(their_ball, num_opponents, i)); }
Player& Field::GetPlayer_Close2Ball(int i) const { return wm::GetPlayer(At(all_ball, num_players, i)); }
Player& Field::MyPlayer_Close2Me(int i) const { return wm::MyPlayer(At(my_me, num_teammates, i)); }
Player& Field::TheirPlayer_Close2Me(int i) const { return wm::TheirPlayer(At(their_me, num_opponents, i)); }
Player& Field::GetPlayer_Close2Me(int i) const { return wm::GetPlayer(At(all_me, num_players, i)); }
Player& Field::MyPlayer_InFront(int i) const { return wm::MyPlayer(At(my_front, num_teammates, i)); }
Player& Field::MyPlayer_InBehind(int i) const { return wm::MyPlayer(At(my_behind, num_teammates, i)); }
Player& Field::TheirPlayer_InFront(int i) const { return wm::TheirPlayer(At(their_front, num_opponents, i)); }
Player& Field::TheirPlayer_InBehind(int i) const { return wm::TheirPlayer(At(their_behind, num_opponents, i)); }

// These four rank the players by the order the interception skill has worked out, not by the
// distance lists of SetArounds, so they depend on that skill's data.
Player& Field::MyPlayer_CtrlOfBall(int i) const { return Skill::interception.MyPlayer_CtrlOfBall(i); }
Player& Field::TheirPlayer_CtrlOfBall(int i) const { return Skill::interception.TheirPlayer_CtrlOfBall(i); }
int Field::MyPlayerNum_CtrlOfBall(int i) const {
  const Interception& it = Skill::interception;
  return At(it.my_order, it.my_count, i);
}
int Field::TheirPlayerNum_CtrlOfBall(int i) const {
  const Interception& it = Skill::interception;
  return At(it.their_order, it.their_count, i);
}

// ---------------------------------------------------------------------------------------
// Offside
// ---------------------------------------------------------------------------------------

float Field::GetOffsideLine() {
  const int now = Now();
  float line = 0.0f;
  if (offside_line.Read(now, line)) return line;
  const int g = TheirGoalieNumber();
  int definer = -1;
  // Far forward and with a valid goalkeeper position, the goalkeeper counts like any other
  // opponent and the second deepest sets the line. Otherwise he is taken as the deepest and left
  // out, so the deepest of the rest sets it. TheirGoalieNumber has to be within 1-11, as it
  // indexes the team array.
  if (wm::Self.pos.x >= 35.0f && wm::TheirTeam[g - 1].pos_valid()) {
    float max1 = 0.0f, max2 = 0.0f;
    int def1 = -1, def2 = -1;
    for (int n = 1; n <= 11; ++n) {
      const Player& p = wm::TheirTeam[n - 1];
      if (!p.known || !p.pos_valid()) continue;
      // A new deepest player pushes the former one into second place. With x values 40, 50, 44 the
      // pair (max1, max2) goes (40, 0), (50, 40), (50, 44), and the line is 44.
      if (p.pos.x > max1) {
        max2 = max1;
        def2 = def1;
        max1 = p.pos.x;
        def1 = n + 11;
      } else if (p.pos.x > max2) {
        max2 = p.pos.x;
        def2 = n + 11;
      }
    }
    line = max2;
    definer = def2;
  } else {
    float max1 = 0.0f;
    for (int n = 1; n <= 11; ++n) {
      const Player& p = wm::TheirTeam[n - 1];
      if (n == g || !p.known || !p.pos_valid()) continue;
      if (p.pos.x > max1) {
        max1 = p.pos.x;
        definer = n + 11;
      }
    }
    line = max1;
  }
  // A player level with or behind the ball is not offside, so the ball can move the line forward.
  // For a free ball, the place where it is next controlled counts too if it is farther ahead.
  float b = wm::ball.pos.x;
  if (wm::situation.BallFree && wm::ball.pos_valid() && wm::ball.known)
    b = std::max(b, wm::situation.NextControlBallPos().x);
  if (wm::situation.gamestate != GS_Their_Set_Play) line = std::max(line, b);
  offside_line.Store(now, line);
  // The definer is stored only if one was found; with no opponent beyond x 0 there is none. He
  // remains the defining opponent even when the ball has moved the line past him.
  if (definer > 0) offside_player.Store(now, definer);
  return line;
}

// Takes the deepest known opponent other than the goalkeeper, at least 0. Unlike GetOffsideLine it
// ignores the ball and caches nothing.
float Field::GetOffsideLine_CanNotSeeGoalie() {
  const int g = TheirGoalieNumber();
  float line = 0.0f;
  for (int n = 1; n <= 11; ++n) {
    const Player& p = wm::TheirTeam[n - 1];
    if (n != g && p.known && p.pos_valid()) line = std::max(line, p.pos.x);
  }
  return line;
}

int Field::OffsideDefiner() {
  // Called for its side effect: it fills offside_player for this cycle if that has not happened
  // yet.
  GetOffsideLine();
  return offside_player.ValueOr(Now(), -1);
}

bool Field::IsOffside() {
  const float line = GetOffsideLine();
  const FieldState& s = wm::situation.current;
  float margin = 1.0f;
  if (s.ismine && s.player >= 1 && s.player <= 11) {
    const Player& holder = wm::MyPlayer(s.player);
    if (holder.is_control_ball && IsForwardRole(holder.rolename)) margin = 0.5f;
  }
  // The margin makes the test trip before the line is reached. With the line at 40, a position of
  // 39.5 counts as offside under margin 1 but not under 0.5, which applies when a teammate in a
  // forward role controls the ball.
  return wm::Self.pos.x > line - margin;
}

// Looks for an opponent whose uncertain position leaves open whether the agent is offside, and
// returns his number or -1. It works with the range Min_posx to Max_posx of each opponent. One
// opponent whose whole range lies ahead of the agent settles the matter as onside.
int Field::GuessOffside() {
  const float m = wm::Self.pos.x;
  // Offside needs the agent in the opposing half and not behind the ball; otherwise there is
  // nothing to guess.
  if (!(m > 0.0f && m >= wm::ball.pos.x)) return -1;
  const int now = Now();
  int result = -1;
  int h = -1;
  // The stored definer is examined first, if this cycle has one. With the agent at 30, a range of
  // 31 to 35 ends the search with -1, while 28 to 38 makes him the candidate.
  if (offside_player.Read(now, h)) {
    const Player& d = wm::TheirPlayer(h);
    if (m < d.Min_posx()) return -1;
    if (m < d.Max_posx()) result = h;
  }
  const int g = TheirGoalieNumber();
  // One opponent must be left out because the law asks for two between the agent and the goal
  // line. Normally this is the goalkeeper; when the agent is far forward and the goalkeeper's
  // position is valid, it is the opponent with the largest Min_posx.
  int excluded = g + 11;
  if (m >= 35.0f && wm::TheirTeam[g - 1].pos_valid()) {
    float deepest = -1000.0f;
    for (int i = 0; i < num_opponents; ++i) {
      const float x = wm::TheirPlayer(opponents[i]).Min_posx();
      if (x > deepest) {
        deepest = x;
        excluded = opponents[i];
      }
    }
  }
  for (int i = 0; i < num_opponents; ++i) {
    const int n = their_front[i];
    if (n == excluded) continue;
    const Player& p = wm::TheirPlayer(n);
    // The list descends in x, so everyone after this player is at least as far back and the scan
    // can end.
    if (p.pos.x < m - 10.0f) break;
    // This test comes before the candidate test and stays active after a candidate is found, so a
    // later opponent who is surely ahead still overrules him.
    if (m < p.Min_posx()) return -1;
    if (result < 0 && p.Max_posx() > m) result = n;
  }
  if (result < 0) result = OffsideDefiner();
  return result;
}

// A shorter form of GuessOffside that always leaves out the goalkeeper, skips the stored definer
// and has no fallback. It returns at the first opponent whose range decides the case, so those
// after him are not examined.
int Field::GuessOffside_CanNotSeeGoalie() {
  const float m = wm::Self.pos.x;
  if (!(m > 0.0f && m >= wm::ball.pos.x)) return -1;
  const int excluded = TheirGoalieNumber() + 11;
  for (int i = 0; i < num_opponents; ++i) {
    const int n = their_front[i];
    if (n == excluded) continue;
    const Player& p = wm::TheirPlayer(n);
    if (p.pos.x < m - 10.0f) break;
    if (m < p.Min_posx()) return -1;
    if (p.Max_posx() > m) return n;
  }
  return -1;
}

bool Field::Maybeoffside() {
  if (IsOffside()) return true;
  const int now = Now();
  int guess = -1;
  // A guess of -1 is stored as well, so a cycle without a doubtful opponent does not repeat the
  // search. GetMaybeOffsideLine shares this cache.
  if (!guessed_offside.Read(now, guess)) {
    guess = GuessOffside();
    guessed_offside.Store(now, guess);
  }
  return guess > 0;
}

float Field::GetMaybeOffsideLine() {
  const int now = Now();
  int guess = -1;
  if (!guessed_offside.Read(now, guess)) {
    guess = GuessOffside();
    guessed_offside.Store(now, guess);
  }
  // With a doubtful opponent, the line is put at the rearmost x he may have, the cautious end of
  // his range; otherwise the computed line applies.
  if (guess > 0) return wm::TheirPlayer(guess).Min_posx();
  return GetOffsideLine();
}

// ---------------------------------------------------------------------------------------
// Counts
// ---------------------------------------------------------------------------------------

namespace {

bool InCone(const TVector<float>& from, const TVector<float>& to, float dir, float width, bool closed) {
  // The difference is normalized before its size is taken, so directions on both sides of the wrap
  // compare correctly: 175 and -175 are 10 degrees apart. The width is the full opening, so 60
  // allows 30 to each side, and `closed` decides whether exactly 30 counts.
  const float off = std::fabs(NormalizeAngle((to - from).Angle() - dir));
  return closed ? off <= width / 2 : off < width / 2;
}

}  // namespace

int Field::NumOpponentsInCone(float dir, float dist, float width) const {
  int n = 0;
  for (int i = 0; i < num_opponents; ++i) {
    const Player& p = wm::TheirPlayer(their_me[i]);
    // The list is sorted by distance to the agent, so the first player beyond the limit ends the
    // count. A player exactly at the limit is still counted.
    if (Dist(p, wm::Self.pos) > dist) break;
    if (InCone(wm::Self.pos, p.pos, dir, width, false)) ++n;
  }
  return n;
}

int Field::NumTeammatesInCone(float dir, float dist, float width) const {
  int n = 0;
  for (int i = 0; i < num_teammates; ++i) {
    const Player& p = wm::MyPlayer(my_me[i]);
    if (Dist(p, wm::Self.pos) > dist) break;
    if (InCone(wm::Self.pos, p.pos, dir, width, false)) ++n;
  }
  return n;
}

template <class Pred>
int Field::CountInCone(const int* list, int count, const TVector<float>& point, float dir, float dist, float width,
                       Pred skip) const {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const Player& p = wm::GetPlayer(list[i]);
    // The skip test runs for every player in list order, before distance and angle, because a
    // predicate may carry state from one player to the next. Moving it behind the distance check
    // would change what such a predicate sees.
    if (skip(list[i], p)) continue;
    // Here the distance limit is exclusive and the cone edge inclusive, the reverse of the counts
    // measured from the agent. The whole list is scanned, as it is not ordered by distance to an
    // arbitrary point.
    if (Dist(p, point) < dist && InCone(point, p.pos, dir, width, true)) ++n;
  }
  return n;
}

int Field::NumOpponentsInCone(const TVector<float>& point, float dir, float dist, float width) const {
  return CountInCone(opponents, num_opponents, point, dir, dist, width, [](int, const Player&) { return false; });
}

int Field::NumTeammatesInCone(const TVector<float>& point, float dir, float dist, float width) const {
  return CountInCone(teammates, num_teammates, point, dir, dist, width, [](int, const Player&) { return false; });
}

int Field::NumNoneGoalieTeammatesInCone(const TVector<float>& point, float dir, float dist, float width) const {
  bool goalie_met = false;
  // The number of the teammate with the smallest x, or -1 with no teammates. The test for a value
  // above 22 below also keeps -1 from being looked up.
  const int rearmost = num_teammates > 0 ? my_behind[0] : -1;
  auto skip = [&](int n, const Player& p) {
    if (p.is_goalie) {
      goalie_met = true;
      return true;
    }
    // Before the goalkeeper is met, an unnumbered sighting at the rearmost teammate's
    // place is taken for him while his own record is unsure.
    if (!goalie_met && n > 22 && rearmost > 22 &&
        (p.pos - wm::GetPlayer(rearmost).pos).mod() <= 0.01f && our_goalie >= 1 &&
        wm::MyPlayer(our_goalie).conf <= 0.8f)
      return true;
    return false;
  };
  // The list ordered by distance to the agent is passed on purpose: goalie_met depends on the
  // order in which the players are met.
  return CountInCone(my_me, num_teammates, point, dir, dist, width, skip);
}

int Field::NumNoneGoalieTeammatesInCone(const TVector<float>& from, const TVector<float>& to, float width) const {
  // The distance between the points is an exclusive limit, so a teammate standing exactly at `to`
  // is not counted.
  return NumNoneGoalieTeammatesInCone(from, (to - from).Angle(), (to - from).mod(), width);
}

int Field::NumOpponentsWithin(float dist) const {
  int n = 0;
  for (int i = 0; i < num_opponents; ++i)
    if (Dist(wm::TheirPlayer(opponents[i]), wm::Self.pos) <= dist) ++n;
  return n;
}

int Field::NumTeammatesWithin(float dist) const {
  int n = 0;
  for (int i = 0; i < num_teammates; ++i)
    if (Dist(wm::MyPlayer(teammates[i]), wm::Self.pos) <= dist) ++n;
  return n;
}

namespace {

bool InBand(const Player& p, float r1, float a1, float r2, float a2) {
  const TVector<float> rel = p.pos - wm::Self.pos;
  const float d = rel.mod();
  // Radii exclude r1 and include r2, while angles include a1 and exclude a2, so adjoining bands do
  // not count a player twice. The angle runs upward from a1 and may wrap: from 350 to 20 the
  // opening is 30, and a player at 5 is 15 past the start and inside. Equal angles give an opening
  // of 0 and match nobody.
  return r1 < d && d <= r2 && NormalizeAngle(rel.Angle() - a1, 0.0f) < NormalizeAngle(a2 - a1, 0.0f);
}

}  // namespace

int Field::NumOpponentsWithin(float r1, float a1, float r2, float a2) const {
  int n = 0;
  for (int i = 0; i < num_opponents; ++i) n += InBand(wm::TheirPlayer(opponents[i]), r1, a1, r2, a2) ? 1 : 0;
  return n;
}

int Field::NumTeammatesWithin(float r1, float a1, float r2, float a2) const {
  int n = 0;
  for (int i = 0; i < num_teammates; ++i) n += InBand(wm::MyPlayer(teammates[i]), r1, a1, r2, a2) ? 1 : 0;
  return n;
}

// Measures from a given point with an exclusive radius, while the one-argument form measures from
// the agent and includes the limit.
int Field::NumOpponentsWithin(float r, const TVector<float>& point) const {
  int n = 0;
  for (int i = 0; i < num_opponents; ++i)
    if (Dist(wm::TheirPlayer(opponents[i]), point) < r) ++n;
  return n;
}

int Field::NumTeammatesWithin(float r, const TVector<float>& point) const {
  int n = 0;
  for (int i = 0; i < num_teammates; ++i)
    if (Dist(wm::MyPlayer(teammates[i]), point) < r) ++n;
  return n;
}

// Splits by number range: 12-22 become uniform numbers 1-11 for the form with a side, and teammate
// numbers pass unchanged. A number of neither side gives false.
bool Field::IsBlocked(int n) const {
  if (n >= 12 && n <= 22) return IsBlocked(wm::situation.TheirSide, n - 11);
  // An opponent seen without a number (45-77) is tested at his own place: his number
  // less 11 would name another list's slot or none.
  if (Player::IsTheirPlayer(n)) return OpponentBlocked(wm::GetPlayer(n).pos);
  if (Player::IsMyPlayer(n)) return IsBlocked(wm::situation.MySide, n);
  return false;
}

// Tells whether one of our listed players stands within block_dist in the cone that the opponent
// sees between our goal posts.
bool Field::OpponentBlocked(const TVector<float>& pos) const {
  const float a1 = (wm::PitchInfo.ourgoal_top - pos).Angle();
  const float a2 = (wm::PitchInfo.ourgoal_bottom - pos).Angle();
  float cone = (a1 + a2) / 2;
  // The plain average of two angles can point the opposite way across the wrap. For 170 and -170
  // it is 0, which is 170 away from the first post, while 180 is only 10 away, so half a turn is
  // added.
  if (std::fabs(NormalizeAngle(cone + 180.0f - a1)) < std::fabs(NormalizeAngle(cone - a1))) cone += 180.0f;
  const float width = std::fabs(NormalizeAngle(a1 - a2));
  return NumTeammatesInCone(pos, NormalizeAngle(cone), ClientParam::block_dist, width) > 0;
}

// An opponent by his uniform number 1-11; a teammate by any teammate number (1-11, or
// 23-44 for one seen without a number).
bool Field::IsBlocked(char side, int n) const {
  if (side == wm::situation.TheirSide) return n >= 1 && n <= 11 && OpponentBlocked(wm::TheirTeam[n - 1].pos);
  if (!Player::IsMyPlayer(n)) return false;
  const Player& mate = wm::MyPlayer(n);
  if (!mate.pos_valid()) return false;
  const float dir = (wm::PitchInfo.theirgoal - mate.pos).Angle();
  return NumNoneGoalieTeammatesInCone(mate.pos, dir, ClientParam::block_dist, 120.0f) > 0;
}

// Rates closeness as 1 within the radius, falling smoothly beyond it with no jump at the edge. For
// r 2, a distance of 3 gives 0.5 and a distance of 4 gives 0.2. The radius is raised to at least
// 1, which also rules out a division by zero.
float Field::FitPosDegree(const TVector<float>& from, const TVector<float>& to, float r) {
  const float rr = std::max(r, 1.0f);
  const float d = (to - from).mod();
  if (d < rr) return 1.0f;
  const float e = d / rr - 1.0f;
  return 1.0f / (4.0f * e * e + 1.0f);
}

float Field::FitPosDegree(int teammate, const TVector<float>& to, float r) const {
  return FitPosDegree(wm::MyPlayer(teammate).pos, to, r);
}

// ---------------------------------------------------------------------------------------
// Sensitivities and forbidden spots
// ---------------------------------------------------------------------------------------

// Every opponent number counts: the numbered opponents and those seen without a number
// (the unknown-opponent and the teamless lists), so that the threat ordering places
// them by where they are.
float Field::CalcThreat(int n) {
  if (!Player::IsTheirPlayer(n)) return 0.0f;
  return wm::GetPlayer(n).GetDefsensitivity();
}

// Rates a point for attack with a neural net. The sign of y is dropped, so both wings score alike.
// The net buffers are members shared with GetDefensiveSensitivity and are overwritten by each
// call.
float Field::GetOffensiveSensitivity(const TVector<float>& point) {
  const float g = ServerParam::semi_pitch_length - ServerParam::goal_area_length;
  float x = point.x;
  const float y = std::fabs(point.y);
  if (x > g) {
    // In front of the goal, points beyond the goal area line are mirrored back over it, so going
    // deeper scores like going farther out: with the line at 47, x 50 becomes 44. Beside the goal
    // area but within the penalty area's width, x is held at the line. Farther out it stays
    // unchanged.
    if (y < ServerParam::goal_area_width / 2) x = 2 * g - x;
    if (x > g && y >= ServerParam::goal_area_width / 2 && y < ServerParam::penalty_area_width / 2) x = g;
  }
  net_input[0] = x / 52.5;
  net_input[1] = y / 35.0;
  Off_Sensitivity.SimulateNet(net_input, 2, &net_output, 1);
  // Stretches net outputs from about -0.9 to 0.9 onto about 0 to 1.
  return static_cast<float>(net_output * 0.5 * 1.111 + 0.5);
}

float Field::GetDefensiveSensitivity(const TVector<float>& point) {
  net_input[0] = point.x / 52.5;
  // The divisor for y differs from the one in GetOffensiveSensitivity. Each belongs to the input
  // of its own net, and making them equal would shift the results.
  net_input[1] = std::fabs(point.y) / 34.0;
  DF_Sensitivity.SimulateNet(net_input, 2, &net_output, 1);
  // Maps a net output of 0.1 to 0 and 0.9 to 1; outputs outside that span fall outside 0 to 1, as
  // nothing is clamped.
  return static_cast<float>((net_output - 0.1) * 1.25);
}

// Tells whether the play mode forbids standing at a point: mostly the circle around the ball at an
// opposing set play, the opposing half at either kick-off, or the opposing penalty area at their
// goal kick. Modes not listed forbid nothing.
bool Field::IsInvalidZone(const TVector<float>& p) const {
  const TVector<float> ball = wm::ball.pos;
  const bool near_ball = (p - ball).mod() < ServerParam::offside_kick_margin;
  switch (wm::situation.PlayMode) {
    case PM_My_Kick_Off: return p.x > 0.0f;
    case PM_Their_Kick_Off: return p.x > 0.0f || (wm::ball.pos_valid() && near_ball);
    case PM_Their_Kick_In:
    case PM_Their_Corner_Kick:
    case PM_Their_Free_Kick: return near_ball;
    case PM_Their_Goal_Kick: return wm::PitchInfo.their_penalty_area.IsWithin(p);
    case PM_My_Offside: return near_ball || p.x > ball.x - 1.0f;
    default: return false;
  }
}

// Moves the three cached offside values on together. The player lists need no such step, because
// SetArounds rebuilds them.
void Field::TimeShift() {
  offside_line.TimeShift();
  offside_player.TimeShift();
  guessed_offside.TimeShift();
}

// ---------------------------------------------------------------------------------
// The region tests of the tactic conditions.
namespace {

// A region with its points evaluated in the current world.
struct TacticShape {
  TacticGeometryKind kind = TG_None;
  TVector<float> p[3];
  float r1 = 0.0f, r2 = 0.0f, s = 0.0f, w = 0.0f;

  static TacticShape Rectangle(const TVector<float>& a, const TVector<float>& b) {
    TacticShape shape;
    shape.kind = TG_Rect;
    shape.p[0] = a;
    shape.p[1] = b;
    return shape;
  }
  static TacticShape Triangle(const TVector<float>& a, const TVector<float>& b, const TVector<float>& c) {
    TacticShape shape;
    shape.kind = TG_Triangle;
    shape.p[0] = a;
    shape.p[1] = b;
    shape.p[2] = c;
    return shape;
  }
  static TacticShape Sector(const TVector<float>& c, float r1, float r2, float s, float w) {
    TacticShape shape;
    shape.kind = TG_Ringsector;
    shape.p[0] = c;
    shape.r1 = r1;
    shape.r2 = r2;
    shape.s = s;
    shape.w = w;
    return shape;
  }
  // A valid region of a tactic; its kind stays none otherwise.
  static TacticShape Of(const TacticGeometry& region) {
    TacticShape shape;
    if (!region.IsValid()) return shape;
    shape.kind = region.kind;
    // Points are evaluated at this moment, so a shape is meant for immediate use and would go
    // stale if kept across cycles.
    for (int i = 0; i < 3; ++i) shape.p[i] = region.point[i].GetPoint();
    shape.r1 = region.inner_radius;
    shape.r2 = region.outer_radius;
    shape.s = region.start_dir;
    shape.w = region.width;
    return shape;
  }

  bool Contains(const TVector<float>& x) const {
    switch (kind) {
      case TG_Rect: return Rect(p[0].x, p[1].x, p[0].y, p[1].y).IsWithin(x);
      case TG_Triangle: return Field::IsPointWithinTriangle(x, p[0], p[1], p[2]);
      case TG_Ringsector: return Field::IsPointWithinRingsector(x, p[0], r1, r2, s, w);
      default: return false;
    }
  }
};

// How many players of a side stand in the shape (see IsMatchOurPlayerWithinRect).
bool CountMatches(const Field& field, const TacticShape& shape, bool ours, int n, int lo, int hi) {
  int count = 0;
  // A number of 0 counts the whole side, 1 stands for the side's goalkeeper whatever his actual
  // number, and any other value names one player. For a single player the count is just 0 or 1,
  // which lo and hi then judge.
  if (n != 0) {
    const int goalie = ours ? field.our_goalie : field.their_goalie;
    const int m = n == 1 ? goalie : n;
    count = shape.Contains((ours ? wm::MyPlayer(m) : wm::TheirPlayer(m)).pos) ? 1 : 0;
  } else if (ours) {
    for (int i = 0; i < field.num_teammates; ++i) {
      if (shape.Contains(field.MyPlayer_Close2Me(i).pos)) ++count;
    }
    // The agent is missing from the teammate lists and is added here. With the agent and one
    // teammate inside, the count is 2, which passes limits of 2 to 3.
    if (shape.Contains(wm::Self.pos)) ++count;
  } else {
    for (int i = 0; i < field.num_opponents; ++i) {
      if (shape.Contains(field.TheirPlayer_Close2Me(i).pos)) ++count;
    }
  }
  return lo <= count && count <= hi;
}

// The agent when it stands in the shape, else the first teammate in it by distance.
int SearchPvar(const Field& field, const TacticShape& shape) {
  if (shape.kind == TG_None) return -1;
  if (shape.Contains(wm::Self.pos)) return Agent::MyNumber;
  for (int i = 0; i < field.num_teammates; ++i) {
    if (shape.Contains(field.MyPlayer_Close2Me(i).pos)) return field.my_me[i];
  }
  return -1;
}

int ConditionRole(const TacticCondition& condition, TacticAtomKind first) {
  // Relies on the atom kinds of the roles being numbered consecutively from `first`: first + 2
  // gives role 2. A kind outside that run gives -1.
  const int role = condition.atom - first;
  return role >= 0 && role < TacticPlayer::kRoles ? role : -1;
}

}  // namespace

// Draws a line through the point parallel to side t2-t3 and takes its crossings o and r with the
// other two sides. The point is inside when both crossings lie on those sides and the point lies
// between them. For (0,0), (4,0), (0,4) and the point (1,1), the crossings are (2,0) and (0,2), so
// it is inside; for (3,3) the first crossing is (6,0), beyond the side.
bool Field::IsPointWithinTriangle(const TVector<float>& point, const TVector<float>& t1, const TVector<float>& t2,
                                  const TVector<float>& t3) {
  const Line l12 = Line::FromTwoPoints(t1, t2);
  const Line l13 = Line::FromTwoPoints(t1, t3);
  const Line l23 = Line::FromTwoPoints(t2, t3);
  // Three corners on one line enclose nothing (and the construction below would cross
  // parallel lines).
  if (l12.SameSlope(l23)) return false;
  const Line through(l23.a, l23.b, -(l23.a * point.x + l23.b * point.y));
  const TVector<float> o = through.intersection(l12);
  const TVector<float> r = through.intersection(l13);
  const auto on_segment = [](const TVector<float>& a, const TVector<float>& m, const TVector<float>& b) {
    // A point lies on a segment when its distances to the ends add up to the segment's length. The
    // tolerance absorbs rounding and also lets points on the edges count as inside.
    return std::fabs((b - a).mod() - (m - a).mod() - (b - m).mod()) < kGeomTolerance;
  };
  return on_segment(t1, o, t2) && on_segment(t1, r, t3) && on_segment(o, point, r);
}

bool Field::IsPointWithinRingsector(const TVector<float>& point, const TVector<float>& c, float r1, float r2,
                                    float s, float w) {
  const TVector<float> d = point - c;
  const float dist = d.mod();
  if (dist < r1 || dist > r2) return false;
  // The angle is measured upward from the start direction, so sectors across 0 work: with s 350
  // and w 30, direction 10 is 20 past the start and inside. The start edge belongs to the sector
  // and the end edge does not; both radii are included.
  return NormalizeAngle(d.Angle() - s, 0.0f) < w;
}

bool Field::IsBallWithinRect(const TVector<float>& p, const TVector<float>& q) const {
  return wm::ball.pos_valid() && TacticShape::Rectangle(p, q).Contains(wm::ball.pos);
}

bool Field::IsBallWithinTriangle(const TVector<float>& t1, const TVector<float>& t2, const TVector<float>& t3) const {
  return IsPointWithinTriangle(wm::ball.pos, t1, t2, t3);
}

bool Field::IsBallWithinRingsector(const TVector<float>& c, float r1, float r2, float s, float w) const {
  return IsPointWithinRingsector(wm::ball.pos, c, r1, r2, s, w);
}

bool Field::IsSelfWithinRect(const TVector<float>& p, const TVector<float>& q) const {
  return TacticShape::Rectangle(p, q).Contains(wm::Self.pos);
}

bool Field::IsMatchOurPlayerWithinRect(const TVector<float>& p, const TVector<float>& q, int n, int lo,
                                       int hi) const {
  return CountMatches(*this, TacticShape::Rectangle(p, q), true, n, lo, hi);
}

bool Field::IsMatchOurPlayerInTriangle(const TVector<float>& t1, const TVector<float>& t2, const TVector<float>& t3,
                                       int n, int lo, int hi) const {
  return CountMatches(*this, TacticShape::Triangle(t1, t2, t3), true, n, lo, hi);
}

bool Field::IsMatchOurPlayerInRingsector(const TVector<float>& c, float r1, float r2, float s, float w, int n,
                                         int lo, int hi) const {
  return CountMatches(*this, TacticShape::Sector(c, r1, r2, s, w), true, n, lo, hi);
}

bool Field::IsMatchOppPlayerWithinRect(const TVector<float>& p, const TVector<float>& q, int n, int lo,
                                       int hi) const {
  return CountMatches(*this, TacticShape::Rectangle(p, q), false, n, lo, hi);
}

bool Field::IsMatchOppPlayerInTriangle(const TVector<float>& t1, const TVector<float>& t2, const TVector<float>& t3,
                                       int n, int lo, int hi) const {
  return CountMatches(*this, TacticShape::Triangle(t1, t2, t3), false, n, lo, hi);
}

bool Field::IsMatchOppPlayerInRingsector(const TVector<float>& c, float r1, float r2, float s, float w, int n,
                                         int lo, int hi) const {
  return CountMatches(*this, TacticShape::Sector(c, r1, r2, s, w), false, n, lo, hi);
}

bool Field::IsMatchOurPlayerFromGeometry(const TacticCondition& condition) const {
  const TacticShape shape = TacticShape::Of(condition.region);
  // A region that is not valid must fail here. Its empty shape would count 0 players, and a
  // condition with a minimum of 0 would then hold. The opponent form below needs the same test.
  if (shape.kind == TG_None) return false;
  return CountMatches(*this, shape, true, condition.number, condition.minimum, condition.maximum);
}

bool Field::IsMatchOppPlayerFromGeometry(const TacticCondition& condition) const {
  const TacticShape shape = TacticShape::Of(condition.region);
  if (shape.kind == TG_None) return false;
  return CountMatches(*this, shape, false, condition.number, condition.minimum, condition.maximum);
}

bool Field::IsMatchBallFromGeometry(const TacticCondition& condition) const {
  const TacticShape shape = TacticShape::Of(condition.region);
  // Only the rectangle form asks for a valid ball position.
  if (shape.kind == TG_Rect && !wm::ball.pos_valid()) return false;
  return shape.Contains(wm::ball.pos);
}

int Field::GetPvarInRect(const TVector<float>& p, const TVector<float>& q) const {
  return SearchPvar(*this, TacticShape::Rectangle(p, q));
}

int Field::GetPvarTriangle(const TVector<float>& t1, const TVector<float>& t2, const TVector<float>& t3) const {
  return SearchPvar(*this, TacticShape::Triangle(t1, t2, t3));
}

int Field::GetPvarInRingSector(const TVector<float>& c, float r1, float r2, float s, float w) const {
  return SearchPvar(*this, TacticShape::Sector(c, r1, r2, s, w));
}

int Field::GetPvarFromGeometry(const TacticGeometry& region) const {
  return SearchPvar(*this, TacticShape::Of(region));
}

bool Field::IsPvarInGeometry(const TacticCondition& condition) const {
  const int role = ConditionRole(condition, TA_InPvar1);
  // A role holding -1 has no player bound to it, so the condition fails before any player is
  // looked up.
  if (role < 0 || condition.pvar[role] == -1) return false;
  return TacticShape::Of(condition.region).Contains(wm::GetPlayer(condition.pvar[role]).pos);
}

bool Field::IsPvarBallOwner(const TacticCondition& condition) const {
  const int role = ConditionRole(condition, TA_BownerPvar1);
  if (role < 0 || condition.pvar[role] == -1) return false;
  const int owner = AdjustedBallOwner();
  return owner != -1 && owner == condition.pvar[role];
}

// While the ball is free, the player expected to control it stands in as the owner.
int Field::BallOwner() const {
  return wm::situation.BallFree ? wm::situation.FutureController : wm::situation.BallController;
}

// Accepts the owner from BallOwner if he is within 3 of the ball, or if he is farther away but
// moves in nearly the ball's direction; otherwise it returns -1.
int Field::AdjustedBallOwner() const {
  const int owner = BallOwner();
  if (owner == -1) return -1;
  const Player& player = wm::GetPlayer(owner);
  if ((player.pos - wm::ball.pos).mod() <= 3.0f) return owner;
  // The difference is brought into the turn from -180, so headings on either side of 0 compare
  // properly: 350 against 10 gives -20, which is just within the limit.
  const float diff = NormalizeAngle(player.vel.Angle() - wm::ball.vel.Angle(), -180.0f);
  return std::fabs(diff) > 20.0f ? -1 : owner;
}

bool Field::IsPosIn(const BaseTacticAction& action, const TVector<float>& point) const {
  if (action.kind == TAK_None) return false;
  return TacticShape::Of(action.region).Contains(point);
}

TVector<float> Field::MyPlayer_Close2Pos(const TVector<float>& point) const {
  float best = (wm::Self.pos - point).mod2();
  TVector<float> result;
  for (int i = 0; i < num_teammates; ++i) {
    const TVector<float>& p = MyPlayer_Close2Me(i).pos;
    // Squared distances order the players as plain distances do, so no root is needed; both sides
    // of the comparison must stay squared.
    const float d = (p - point).mod2();
    if (best > d) {
      best = d;
      result = p;
    }
  }
  return result;
}
