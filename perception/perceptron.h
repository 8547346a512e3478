// Holder of the perception singletons and of the team names.
#ifndef PERCEPTION_PERCEPTRON_H
#define PERCEPTION_PERCEPTRON_H

#include "perception/sensory.h"

class Perceptron {
 public:
  Perceptron() = delete;

  static char MyTeamName[30];  // from the options Team_Name / team_name
  static int MyTeamNameLen;
  static char TheirTeamName[30];  // learned from the first foreign name in a see
  static int TheirTeamNameLen;

  static Sensory sensory;  // the message dispatcher
};

#endif
