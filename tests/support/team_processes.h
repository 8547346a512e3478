// The team's player processes against the server model over UDP on loopback, started
// the way scripts/start-team starts them (the repository root as the working directory,
// data/team.conf then data/playerN.conf, the goalkeeper first).
#ifndef TESTS_SUPPORT_TEAM_PROCESSES_H
#define TESTS_SUPPORT_TEAM_PROCESSES_H

#include <sys/types.h>

#include <chrono>
#include <string>

#include "support/text_file.h"

namespace servermodel {
class UdpServer;
}

namespace testsupport {

struct Process {
  pid_t pid = -1;
  std::string output_file;  // its standard output
  int status = -1;
  bool exited = false;
};

// Starts player `number` (1 the goalkeeper) against the server on the loopback port;
// its standard output goes to playerN.out in the folder `output_dir`.
Process Launch(int number, int port, const std::string& output_dir);

// Waits for the process to end by itself within the time; kills it otherwise.
void Reap(Process& p, std::chrono::milliseconds timeout);

// So that the run does not hang on the kick-off, a few cycles into it the referee lets
// play go on with the ball where the kick-off left it, on the centre spot. Returns the
// cycle play went on from, or -1 when no kick-off came within 30 seconds.
int LetPlayGoOn(servermodel::UdpServer& server);

}  // namespace testsupport

#endif
