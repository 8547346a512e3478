#include "decision/agent.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "tactic/tactic.h"
#include "worldmodel/worldmodel.h"

int Agent::MyNumber = 0;
bool Agent::InitedOpp = false;

bool Agent::Initialize() {
  InitedOpp = false;
  wm::InitializeObjs();
  Perceptron::sensory.Initialize();
  // Last: the tactics. A missing tactic file is reported and the match is played without.
  return wm::tacticmanager.Init();
}

int Agent::behave() {
  const int now = wm::CurrentCycle();
  if (ClientParam::do_offclient && now < ClientParam::off_client_start_cycle - 200) return 0;
  if (now == 3) InitOpp();
  Perceptron::auditorysystem.ResetBuffer();
  wm::FieldInfo.SetArounds();
  // Field players publish their current tactic action before anything decides; the
  // goalkeeper plays without tactics.
  if (!ClientParam::goalie) wm::tacticmanager.Run();
  // The team's message and the attention close the decision.
  Perceptron::auditorysystem.CommunicationV8();
  return 1;
}

void Agent::InitOpp() {
  if (InitedOpp || Perceptron::TheirTeamName[0] == '\0') return;
  char name[30];
  std::snprintf(name, sizeof name, "%s", Perceptron::TheirTeamName);
  for (char* c = name; *c != '\0'; ++c) {
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  static const char* const prefixes[] = {"KVELDOR", "BRIMAX",  "QOR", "FELTA",
                                         "GORMUND", "VAK", "PLOXARN", "TURVELINE"};
  for (const char* prefix : prefixes) {
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) {
      my_error("\n");
      break;
    }
  }
  my_error(" Opp is : %s \n", name);
  InitedOpp = true;
}
