// The fuzz targets' player: the start-up a live player goes through (options, init
// reply, parameter messages), the datagram entry of the receive thread and the cycle of
// the control thread, run in one thread on a stopwatch clock of its own so that a run
// is the same every time.
#ifndef TESTS_FUZZ_PLAYER_HARNESS_H
#define TESTS_FUZZ_PLAYER_HARNESS_H

#include <cstddef>
#include <string>
#include <vector>

namespace fuzzharness {

// The longest datagram the receive buffer holds.
const std::size_t kMaxDatagram = 8191;

// Once per process: reads the team's options and data files from the source tree and
// initialises the decision side. Console lines are silenced unless FUZZ_VERBOSE is set.
void StartPlayer();
// Before each input: a fresh world model, the init reply and the parameter messages of a
// real start-up, and the same random and clock sequence.
void StartMatch();
// One datagram as the receive thread hands it over: at most kMaxDatagram bytes, cut
// at the first NUL. A sense_body first runs the cycle of the one before it.
void Receive(const std::string& datagram);
// Runs the pending cycle, if any, as the control thread does after its wait.
void FinishCycle();
// A sense_body of cycle T in the form the server sends when nothing happens.
std::string QuietSenseBody(int T);
// The input's lines (a line holds one datagram), at most max_lines of them.
std::vector<std::string> Lines(const unsigned char* data, std::size_t size, std::size_t max_lines);
// Aborts with a message when the model holds what no sense_body can have put there.
void CheckModel();

}  // namespace fuzzharness

#endif
