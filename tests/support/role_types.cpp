/*
 * Saves each role's type, home and activity from the shared wm::formationset before overwriting
 * them, and Restore writes them back. Entry 0 is left alone. Restore must come before another
 * Install, which would save the swapped values.
 */
#include "support/role_types.h"

#include "worldmodel/worldmodel.h"

void RoleTypeSwap::Install(const tPlayerType* type) {
  for (int r = 1; r < tFormation::ROLES; ++r) {
    types_[r] = wm::formationset.RoleType[r];
    home_[r] = wm::formationset.HomePos[r];
    activity_[r] = wm::formationset.Activity[r];
    wm::formationset.RoleType[r] = type;
    wm::formationset.HomePos[r] = TVector<float>();
    wm::formationset.Activity[r] = tActivity();
  }
}

void RoleTypeSwap::Restore() {
  for (int r = 1; r < tFormation::ROLES; ++r) {
    wm::formationset.RoleType[r] = types_[r];
    wm::formationset.HomePos[r] = home_[r];
    wm::formationset.Activity[r] = activity_[r];
  }
}
