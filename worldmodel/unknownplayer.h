// Players seen without uniform number (or without team) that match no known player:
// kept as anonymous players in three lists, unknown teammates, unknown opponents and
// players of unknown team, tracked like the others and dropped when they should have
// been seen again and were not, or when a known player shows up where they are.
//
// The nodes are a fixed pool of each list: entering and dropping a player allocates
// nothing.
#ifndef WORLDMODEL_UNKNOWNPLAYER_H
#define WORLDMODEL_UNKNOWNPLAYER_H

#include "worldmodel/player.h"

struct VisualUnkPlayer;

class UnknownPlayerNode : public Player {
 public:
  UnknownPlayerNode* next = nullptr;
  bool in_use = false;
};

class UnknownPlayerList {
 public:
  static const int MAX_NODES = 11;

  UnknownPlayerList();

  // The list's side (0 teammates, 1 opponents, 2 teamless) and the set-up its players
  // share: confidences, object type, player type 0.
  void SetKind(PlayerSide k);
  // A new player from the sighting, when fewer than 11 are listed.
  bool EnList(const VisualUnkPlayer& s);
  void Prior_update();
  // Drops the players that should be dropped, updates the others and lists them in
  // order; count and old count become the number kept.
  void update(int t);
  // End of the cycle for every player; the slots past count name the null player.
  void update_end();
  void Set_IsControlball_FromHeard(int t);
  // Writes the listed players to the decision log, numbered from first_number.
  void LogList(int first_number) const;
  void clear();
  void TimeShift();
  int NumUnknownPlayers() const { return count; }
  void ArraySet(Player& p);

  // Whether slot i names a listed player.
  bool Occupied(int i) const;
  Player& Item(int i) const { return *items[i]; }
  // The entries a search of the running identification may match.
  int Candidates() const { return oldcount; }
  // Closes an identification: entries added from now on count as candidates.
  void EndIdentification() { oldcount = count; }

  PlayerSide kind = PS_Unknown;
  int count = 0;
  int oldcount = 0;
  Player* items[MAX_NODES];

 private:
  bool Clearable(const UnknownPlayerNode& p) const;
  UnknownPlayerNode* Allocate();
  void Free(UnknownPlayerNode* node);

  UnknownPlayerNode* first = nullptr;
  UnknownPlayerNode* tail = nullptr;
  UnknownPlayerNode pool[MAX_NODES];
  // A player as the list sets it up, copied into a node when it is entered.
  Player pristine;
};

namespace wm {
extern UnknownPlayerList UnknownMyPlayerList;
extern UnknownPlayerList UnknownTheirPlayerList;
extern UnknownPlayerList TeamlessPlayerList;
}  // namespace wm

#endif
