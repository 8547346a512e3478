// Holder of the perception singletons and of the team names.
#ifndef PERCEPTION_PERCEPTRON_H
#define PERCEPTION_PERCEPTRON_H

class Perceptron {
 public:
  Perceptron() = delete;

  static char MyTeamName[30];  // from the options Team_Name / team_name
  static int MyTeamNameLen;
};

#endif
