// Gives every role of the team's formation one role type for the length of a test.
#ifndef TESTS_SUPPORT_ROLE_TYPES_H
#define TESTS_SUPPORT_ROLE_TYPES_H

#include "worldmodel/formationset.h"

class RoleTypeSwap {
 public:
  // Every role takes `type`, home (0, 0) and the default activity.
  void Install(const tPlayerType* type);
  // Gives the roles back what they had before Install.
  void Restore();

 private:
  const tPlayerType* types_[tFormation::ROLES] = {};
  TVector<float> home_[tFormation::ROLES];
  tActivity activity_[tFormation::ROLES];
};

#endif
