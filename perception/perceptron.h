// The holder of the perception singletons and of the two team names.
#ifndef PERCEPTION_PERCEPTRON_H
#define PERCEPTION_PERCEPTRON_H

#include "perception/auditorysystem.h"
#include "perception/sensory.h"

class VisualSystem;

class Perceptron {
 public:
  Perceptron() = delete;

  static const int TEAM_NAME_CAPACITY = 30;  // 29 characters and the terminator

  static Sensory sensory;
  static VisualSystem visualsystem;        // the look control
  static AuditoryProcessV8 auditorysystem;  // the say/hear state
  static char MyTeamName[TEAM_NAME_CAPACITY];
  static int MyTeamNameLen;
  static char TheirTeamName[TEAM_NAME_CAPACITY];
  static int TheirTeamNameLen;

  // Sets the own team name (cut to the capacity).
  static void SetMyTeamName(const char* name);
  // The stopped-clock shift of the perception side.
  static void TimeShift();
};

#endif
