// Fuzz target: what a player hears. Each line is one message: its first character picks
// the kind and the rest is the text as the speaker wrote it.
//   'o' a teammate's say (the second character picks the speaker), 'c' the own coach's
//   freeform, 'd' the own coach's define, 'r' the referee, anything else a whole hear
//   datagram after its cycle.
// Every message comes in a cycle of its own, after a quiet sense_body, and the cycle
// runs its update and decision.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "player_harness.h"

namespace {

std::string HearOf(const std::string& line, int T) {
  const std::string text = line.size() > 1 ? line.substr(1) : "";
  char head[64];
  switch (line[0]) {
    case 'o': {
      const int speaker = 1 + (text.empty() ? 0 : static_cast<unsigned char>(text[0]) % 11);
      std::snprintf(head, sizeof head, "(hear %d -45 our %d \"", T, speaker);
      return head + (text.empty() ? text : text.substr(1)) + "\")";
    }
    case 'c':
      std::snprintf(head, sizeof head, "(hear %d online_coach_left (freeform \"", T);
      return head + text + "\"))";
    case 'd':
      std::snprintf(head, sizeof head, "(hear %d online_coach_left (define ", T);
      return head + text + "))";
    case 'r':
      std::snprintf(head, sizeof head, "(hear %d referee ", T);
      return head + text + ")";
    default:
      std::snprintf(head, sizeof head, "(hear %d ", T);
      return head + line;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzharness::StartPlayer();
  fuzzharness::StartMatch();
  int T = 0;
  for (const std::string& line : fuzzharness::Lines(data, size, 32)) {
    fuzzharness::Receive(fuzzharness::QuietSenseBody(T));
    fuzzharness::Receive(HearOf(line, T));
    ++T;
  }
  fuzzharness::FinishCycle();
  return 0;
}
