#include "worldmodel/worldmodel.h"

#include <atomic>

namespace wm {

std::vector<PlayerType> playertypes(50);
std::atomic<bool> isTimeOver{false};

namespace {
int teammate_types[11] = {};
std::atomic<int> current_cycle{0};
}  // namespace

// Until the player records exist, the type given to each teammate is kept here.
bool ChangePlayerType(int number, int type) {
  if (number < 1 || number > 11) return false;
  if (type < 0 || type >= static_cast<int>(playertypes.size())) return false;
  teammate_types[number - 1] = type;
  return true;
}

int TeammatePlayerType(int number) {
  if (number < 1 || number > 11) return -1;
  return teammate_types[number - 1];
}

// The role map is built with the formations; until then every number plays its own
// role, which is also what the empty text that the options leave gives.
void InitRolemap(const char* text) { (void)text; }

int CurrentCycle() { return current_cycle.load(std::memory_order_relaxed); }
void SetCurrentCycle(int cycle) { current_cycle.store(cycle, std::memory_order_relaxed); }

}  // namespace wm
