#include "worldmodel/worldmodel.h"

#include <atomic>

#include "worldmodel/formationset.h"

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

// An empty text (what the options leave) keeps the identity map.
void InitRolemap(const char* text) {
  int list[11];
  const int count = TRoleMap::ReadText(text, list, 11);
  if (count > 0) rolemap.Setmap(list, count);
}

int CurrentCycle() { return current_cycle.load(std::memory_order_relaxed); }
void SetCurrentCycle(int cycle) { current_cycle.store(cycle, std::memory_order_relaxed); }

}  // namespace wm
