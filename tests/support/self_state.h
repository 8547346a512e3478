// Puts the agent's own model into a plain starting state for tests, and places the ball
// and players seen without number in it.
#ifndef TESTS_SUPPORT_SELF_STATE_H
#define TESTS_SUPPORT_SELF_STATE_H

#include "runtime/geometry.h"

class Player;
class UnknownPlayerList;

namespace servermodel {
struct Player;
}

namespace testsupport {

// The default player type, full stamina, effort 1, standing still at (0, 0) facing 0
// degrees with the neck straight, and no view change pending.
void ResetSelf();

// The ball at a position relative to the agent with a velocity, seen now with full
// confidence; kickable when within the agent's kickable area.
void PlaceBall(float rel_x, float rel_y, float vel_x = 0.0f, float vel_y = 0.0f);

// A player seen without number now, entered into one of the unknown-player lists and
// placed at a global position with full confidence; null when the list is full.
Player* PlaceAnonymous(UnknownPlayerList& list, const TVector<float>& pos);

// The agent's own state (position, velocity, speed and its direction, body, neck and
// stamina) from a server-model player, as a perfect world model would give it.
void SenseSelf(const servermodel::Player& p);

}  // namespace testsupport

#endif
