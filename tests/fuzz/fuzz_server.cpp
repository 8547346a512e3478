// Fuzz target: the server's datagrams, one a line, through the receive thread's entry
// after a live player's start-up, each cycle followed by the world update and the
// decision as the control thread runs them.
#include <cstddef>
#include <cstdint>

#include "player_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzharness::StartPlayer();
  fuzzharness::StartMatch();
  for (const std::string& d : fuzzharness::Lines(data, size, 64)) fuzzharness::Receive(d);
  fuzzharness::FinishCycle();
  return 0;
}
