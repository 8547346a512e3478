/*
 * Defines the shared perception objects and team-name buffers, fills the own name and passes the
 * stopped-clock shift to sensory and hearing.
 */
#include "perception/perceptron.h"

#include <cstring>

#include "skills/visualsystem.h"

Sensory Perceptron::sensory;
VisualSystem Perceptron::visualsystem;
AuditoryProcessV8 Perceptron::auditorysystem;
char Perceptron::MyTeamName[Perceptron::TEAM_NAME_CAPACITY] = "";
int Perceptron::MyTeamNameLen = 0;
char Perceptron::TheirTeamName[Perceptron::TEAM_NAME_CAPACITY] = "";
int Perceptron::TheirTeamNameLen = 0;

void Perceptron::SetMyTeamName(const char* name) {
  std::size_t n = name ? std::strlen(name) : 0;
  if (n > TEAM_NAME_CAPACITY - 1) n = TEAM_NAME_CAPACITY - 1;
  // A null name gives n = 0 and skips the copy; a 35-character name keeps 29.
  if (n) std::memcpy(MyTeamName, name, n);
  MyTeamName[n] = '\0';
  MyTeamNameLen = static_cast<int>(n);
}

void Perceptron::TimeShift() {
  sensory.TimeShift();
  auditorysystem.TimeShift();
}
