/*
 * Tracks players of incomplete identity in a linked chain threaded through a fixed pool, with an
 * array of pointers beside it for access by index. A sighting enters through EnList at the tail of
 * both; update later walks the chain, drops or advances each node and repacks the array in chain
 * order. ArraySet adds to the array alone, so count can exceed the chain's length until the next
 * update. SetKind has to come before the first EnList, because new nodes are copies of the player
 * it prepares.
 */
#include "worldmodel/unknownplayer.h"

#include <algorithm>
#include <cmath>

#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "worldmodel/worldmodel.h"

UnknownPlayerList::UnknownPlayerList() {
  for (auto& item : items) item = &wm::NULLPLAYER;
}

void UnknownPlayerList::SetKind(PlayerSide k) {
  kind = k;
  pristine.ChangeType(0);
  pristine.set_conf_param(ClientParam::conf_max, ClientParam::conf_decay, ClientParam::min_valid_conf);
  pristine.SetObjType(OBJ_Player);
  pristine.set_side(k);
}

UnknownPlayerNode* UnknownPlayerList::Allocate() {
  for (auto& node : pool) {
    if (node.in_use) continue;
    // Assigning through the Player base wipes what the node's previous occupant left; the link and
    // the in_use flag lie outside that base and are set separately.
    static_cast<Player&>(node) = pristine;
    node.next = nullptr;
    node.in_use = true;
    return &node;
  }
  return nullptr;
}

void UnknownPlayerList::Free(UnknownPlayerNode* node) {
  node->in_use = false;
  node->next = nullptr;
}

bool UnknownPlayerList::EnList(const VisualUnkPlayer& s) {
  // Entries made by ArraySet count here too, so the list can be full while pool nodes are still
  // free.
  if (count >= MAX_NODES) return false;
  UnknownPlayerNode* node = Allocate();
  if (!node) return false;
  node->set_polar(s.dir, s.dist, s.time);
  node->set_side(kind);
  node->Player::update(wm::situation.CurrentTime);
  if (tail) tail->next = node;
  else first = node;
  tail = node;
  items[count++] = node;
  return true;
}

void UnknownPlayerList::Prior_update() {
  for (UnknownPlayerNode* n = first; n; n = n->next) n->Prior_update();
}

bool UnknownPlayerList::Clearable(const UnknownPlayerNode& cp) const {
  UnknownPlayerNode& p = const_cast<UnknownPlayerNode&>(cp);
  // Tested before the updated flag, so a stopped clock drops even players seen this cycle.
  if (wm::situation.ClockStopped) return true;
  if (p.updated) return false;
  if (p.conf < 0.8f) return true;
  const Sensory& s = Perceptron::sensory;
  if (!s.NewSight) return false;
  // The player was not updated although its spot was in view or within feeling distance. Teamless
  // players then go at any distance, those of a known side only below team_far_length; the rest
  // fall through to the neighbour test.
  if (p.inview(s.LastSightTime) || (s.SecondSight && p.inview(s.PrevSightTime)) ||
      p.distance < ServerParam::feel_distance) {
    if (kind == PS_Unknown) return true;
    if (p.distance < ServerParam::team_far_length) return true;
  }
  auto near_updated = [&](const Player* team) {
    for (int i = 0; i < 11; ++i) {
      const Player& q = team[i];
      if (!q.updated) continue;
      // The larger axis offset is compared, not the straight distance: offsets of 3 and 4 count as
      // 4, not 5.
      if (std::max(std::fabs(q.pos.x - p.pos.x), std::fabs(q.pos.y - p.pos.y)) < ClientParam::different_distance)
        return true;
    }
    return false;
  };
  if ((kind == PS_Mine || kind == PS_Unknown) && near_updated(wm::MyTeam)) return true;
  if ((kind == PS_Theirs || kind == PS_Unknown) && near_updated(wm::TheirTeam)) return true;
  return false;
}

void UnknownPlayerList::update(int t) {
  int kept = 0;
  UnknownPlayerNode* prev = nullptr;
  UnknownPlayerNode* n = first;
  while (n) {
    // Free clears the node's link, so the successor must be read first.
    UnknownPlayerNode* next = n->next;
    if (Clearable(*n)) {
      if (prev) prev->next = next;
      else first = next;
      // Dropping the only node leaves tail null, which makes the next EnList set first again.
      if (tail == n) tail = prev;
      Free(n);
    } else {
      n->Player::update(t);
      items[kept++] = n;
      prev = n;
    }
    n = next;
  }
  // Entries from ArraySet vanish here, since only chained nodes were written back. With 3 kept,
  // slots 3 to 10 name the null player.
  for (int i = kept; i < MAX_NODES; ++i) items[i] = &wm::NULLPLAYER;
  count = oldcount = kept;
}

void UnknownPlayerList::update_end() {
  for (UnknownPlayerNode* n = first; n; n = n->next) n->update_end();
  for (int i = count; i < MAX_NODES; ++i) items[i] = &wm::NULLPLAYER;
}

void UnknownPlayerList::Set_IsControlball_FromHeard(int t) {
  for (UnknownPlayerNode* n = first; n; n = n->next) n->Set_Iscontrolball_Fromheard(t);
}

void UnknownPlayerList::clear() {
  for (UnknownPlayerNode* n = first; n;) {
    UnknownPlayerNode* next = n->next;
    Free(n);
    n = next;
  }
  first = tail = nullptr;
  count = oldcount = 0;
  for (auto& item : items) item = &wm::NULLPLAYER;
}

void UnknownPlayerList::TimeShift() {
  for (UnknownPlayerNode* n = first; n; n = n->next) n->TimeShift();
}

void UnknownPlayerList::ArraySet(Player& p) {
  // Stores the caller's address, so the player must outlive the entry. oldcount stays as it is,
  // which keeps the entry out of Candidates until EndIdentification or update.
  if (count < MAX_NODES) items[count++] = &p;
}

bool UnknownPlayerList::Occupied(int i) const {
  return i >= 0 && i < count && items[i] != &wm::NULLPLAYER;
}

void UnknownPlayerList::LogList(int first_number) const {
  static const char* const kNames[] = {"teammate", "opponent", "teamless"};
  const char* name = (kind >= 0 && kind <= 2) ? kNames[kind] : "player";
  Log::rec.LogAction(13, "unknown %s list: %d", name, count);
  for (int i = 0; i < count; ++i) {
    const Player& p = *items[i];
    Log::rec.LogAction(13, "  %d pos(%.1f,%.1f) conf%.2f radius%.1f seen%d", first_number + i, p.pos.x, p.pos.y, p.conf,
                       p.active_radius, p.last_seen_time);
  }
}
