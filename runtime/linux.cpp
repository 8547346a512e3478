// The process entry: one process plays one player.
#include <unistd.h>

#include "runtime/client.h"
#include "runtime/clientparam.h"

int main(int argc, char** argv) {
  GetOptions(argc, argv);
  if (InitInstance() == 0) {
    destruction();
    return 1;
  }
  // The main thread is the watchdog: every 2 seconds at least one datagram must have
  // arrived since the check before, or the server counts as gone.
  do {
    sleep(2);
  } while (CheckServer());
  FinishRun();
  return 0;
}
