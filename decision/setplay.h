// Set plays by play mode. For now the kick-off placement: before each kick-off every
// player moves to its kick-off position, derived from the formation and the kick-off
// side.
#ifndef DECISION_SETPLAY_H
#define DECISION_SETPLAY_H

#include "runtime/geometry.h"

// The positions of a set play by uniform number, and the player who takes it.
class Set_Play {
 public:
  struct Entry {
    int number = 0;
    TVector<float> pos;
  };
  // The entry of a uniform number, or (-1, -1) when there is none.
  TVector<float> PositionOf(int number) const;

  int count = 0;
  Entry entries[11];
  int executor = 0;
};

class BeforeKickOff : public Set_Play {
 public:
  // Each cycle before kick-off: the kick-off table at the start of the phase, then a
  // move to the agent's entry every eighth cycle while it stands away from it.
  void going();
  // Roles of every player and the kick-off table of this phase.
  void set_roles();
  // Applies the option Exchange_Map: pairs "a b" separated by '['; with flag false
  // every named number goes back to its own role.
  void ToBeWhoIAmReally(bool flag);

  int move_count = 0;  // kept across kick-offs
};

class SetPlays : public BeforeKickOff {};

#endif
