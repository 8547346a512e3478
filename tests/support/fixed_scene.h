// Fixed scenes written straight into the world model: the players' records cleared and
// players put where a test wants them.
#ifndef TESTS_SUPPORT_FIXED_SCENE_H
#define TESTS_SUPPORT_FIXED_SCENE_H

#include "worldmodel/player.h"

// Every teammate and opponent record: not known, confidence 0, no goalkeeper flag, no
// radius, domain or sensitivities; the lists of players seen without number emptied.
void ClearPlayers();
// A known player at (x, y) with confidence 1, his distance and direction from the agent
// as the world model keeps them.
Player& PutPlayer(Player& p, float x, float y);

#endif
