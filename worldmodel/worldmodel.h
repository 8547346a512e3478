// The world-model singletons.
#ifndef WORLDMODEL_WORLDMODEL_H
#define WORLDMODEL_WORLDMODEL_H

#include <atomic>
#include <vector>

#include "worldmodel/field.h"
#include "worldmodel/formationset.h"
#include "worldmodel/objects.h"
#include "worldmodel/pitch.h"
#include "worldmodel/player.h"
#include "worldmodel/strategy.h"

namespace wm {

extern Situation situation;
extern Field FieldInfo;
extern Pitch PitchInfo;
extern Ball ball;
extern Player MyTeam[11];
extern Player TheirTeam[11];
extern MySelf Self;
extern Player NULLPLAYER;

// Player numbers: the own number gives Self; 1-11 teammates, 12-22 opponents; 23-44,
// 45-66 and 67-77 the slots of the unknown-teammate, unknown-opponent and teamless
// lists; anything else, or an empty slot, the null player.
Player& GetPlayer(int n);
Player& MyPlayer(int n);
Player& TheirPlayer(int n);
Player& GetPlayer(char side, int n);

// Game-start setup once the side is known.
void InitializeObjs();
// The world model's part of the stopped-clock shift.
void TimeShift();

// The referee has announced time over; the control thread then plays its last cycles.
extern std::atomic<bool> isTimeOver;

// The heterogeneous player types: 50 default records at start, filled and grown by the
// server's player_type messages.
extern std::vector<PlayerType> playertypes;

// Most player types the table accepts; a player_type message with a larger id is refused.
constexpr int kMaxPlayerTypes = 64;

// Gives teammate `number` (1-11) player type `type`; false, and nothing changes, when
// either is out of range.
bool ChangePlayerType(int number, int type);
// The player type last given to teammate `number` (0 at start), or -1 outside 1-11.
int TeammatePlayerType(int number);

// Sets the role map from its text form; an empty text keeps the identity map.
void InitRolemap(const char* text);

// The cycle the game is in, as the situation keeps it; readable from any thread.
int CurrentCycle();
void SetCurrentCycle(int cycle);

}  // namespace wm

#endif
