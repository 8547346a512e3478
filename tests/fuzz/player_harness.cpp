/*
 * Drives a player in-process from raw datagrams and aborts when the state it reaches breaks a
 * bound. StartPlayer does the once-per-process set-up, and StartMatch puts the world, clock and
 * random seed back to the same start, so an input does not depend on the one before it. Receive
 * then parses one datagram at a time. A parsed sense_body leaves a cycle pending, which runs when
 * the next sense_body arrives or when the caller ends with FinishCycle. The state is file-level
 * and unlocked, so calls belong on one thread.
 */
#include "player_harness.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/stopwatch.h"
#include "skills/command.h"
#include "skills/skill.h"
#include "support/wm_scene.h"
#include "worldmodel/worldmodel.h"

namespace fuzzharness {

namespace {

// The messages a live player receives between its init reply and the first sense_body,
// taken from a real transcript.
std::vector<std::string> start_messages;
// Parsed by StartMatch in place of the transcript's own init line, which only marks where the
// start-up messages begin.
const char* const kInitReply = "(init l 7 before_kick_off)";

// The stopwatch's clock: 10 ms on for every datagram, so that the timing rules see the
// same times in every run.
long long clock_us = 0;
// Splits the microsecond count: after StartMatch and one datagram, 1010000 gives 1 s and 10000 us.
UniformTime FakeClock() {
  UniformTime t;
  t.sec = clock_us / 1000000;
  t.usec = clock_us % 1000000;
  return t;
}

bool cycle_pending = false;
// The extra byte holds the NUL that Receive writes after a datagram of full length.
char buffer[kMaxDatagram + 1];

void ReadStartMessages() {
  std::ifstream in(std::string(TRANSCRIPT_DIR) + "/field-player.txt");
  std::string line;
  bool after_init = false;
  while (std::getline(in, line)) {
    // SECONDS DIR MESSAGE
    const std::size_t first = line.find(' ');
    // With "0.5 < (init", the space is at 3, "< " is compared at 4 and the message starts at 6.
    if (first == std::string::npos || line.compare(first + 1, 2, "< ") != 0) continue;
    const std::string message = line.substr(first + 3);
    if (message.rfind("(init", 0) == 0) {
      after_init = true;
      continue;
    }
    if (!after_init) continue;
    if (message.rfind("(sense_body", 0) == 0 || message.rfind("(see", 0) == 0) break;
    start_messages.push_back(message);
  }
  if (start_messages.empty()) {
    std::fprintf(stderr, "fuzz harness: no start-up messages in %s\n", TRANSCRIPT_DIR);
    std::abort();
  }
}

// The stopwatch gets the cycle of the last sense_body before the update and the decision run; the
// model is checked last, so it covers what both left behind.
void RunCycle() {
  Sensory& sensory = Perceptron::sensory;
  const int t = sensory.LastSenseTime.load();
  World::stopwatch.SetCurrentCycle(t);
  sensory.Update();
  Agent::behave();
  CheckModel();
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz harness: the model holds %s\n", what);
  std::abort();
}

}  // namespace

// Order matters: the options are relative paths and need the chdir, and StartMatch replays the
// messages that ReadStartMessages collects.
void StartPlayer() {
  static bool started = false;
  if (started) return;
  started = true;
  if (std::getenv("FUZZ_VERBOSE") == nullptr) enable_my_error = 0;
  // The data files are named relative to the repository root, as the team starts there.
  if (chdir(SOURCE_DIR) != 0) {
    std::perror(SOURCE_DIR);
    std::abort();
  }
  World::stopwatch.SetClock(FakeClock);
  const char* argv[] = {"player", "-file", "data/team.conf", "-file", "data/player7.conf"};
  GetOptions(5, argv);
  ReadStartMessages();
  StartMatch();
  Actions::init_clang();
  Agent::Initialize();
}

void StartMatch() {
  testsupport::ResetWorld();
  cycle_pending = false;
  clock_us = 1000000;
  std::srand(1);
  Perceptron::sensory.Parse_initialize_message(kInitReply);
  for (const std::string& m : start_messages) Perceptron::sensory.Parse(m.c_str());
  wm::InitializeObjs();
  Perceptron::sensory.Initialize();
}

void Receive(const std::string& datagram) {
  const std::size_t n = std::min(datagram.size(), kMaxDatagram);
  std::memcpy(buffer, datagram.data(), n);
  buffer[n] = '\0';
  // The clock moves before a pending cycle runs, so that cycle already sees the new datagram's
  // time.
  clock_us += 10000;
  // The control thread handles a cycle after its wait, before the next sense_body.
  if (Sensory::Classify(buffer) == SensorMessageKind::SenseBody) FinishCycle();
  Perceptron::sensory.Parse(buffer);
  if (Perceptron::sensory.MessageKind == SensorMessageKind::SenseBody) cycle_pending = true;
}

void FinishCycle() {
  if (!cycle_pending) return;
  // Cleared first, so a cycle runs once however often this is called.
  cycle_pending = false;
  RunCycle();
}

std::string QuietSenseBody(int T) {
  char text[512];
  std::snprintf(text, sizeof text,
                "(sense_body %d (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) "
                "(kick 0) (dash 0) (turn 0) (say 0) (turn_neck 0) (catch 0) (move 0) (change_view 0) "
                "(arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target none) (count 0)) "
                "(tackle (expires 0) (count 0)))",
                T);
  return text;
}

std::vector<std::string> Lines(const unsigned char* data, std::size_t size, std::size_t max_lines) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Running to i == size flushes a last line without a newline; "a\n\nb" gives "a" and "b", as
  // empty lines are dropped and don't count towards max_lines.
  for (std::size_t i = 0; i <= size && lines.size() < max_lines; ++i) {
    if (i == size || data[i] == '\n') {
      if (i > start) lines.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
      start = i + 1;
    }
  }
  return lines;
}

void CheckModel() {
  const int bound = Sensory::MAX_SENSE_COUNT;
  for (const SenseBodyInfo& r : Perceptron::sensory.SenseBody) {
    if (r.time < 0) continue;
    // The negated range also catches NaN, which fails both comparisons.
    if (!(r.speed >= 0.0f && r.speed <= Sensory::MAX_SENSE_SPEED)) Fail("an own speed no server sends");
    if (!std::isfinite(r.stamina) || r.stamina < 0.0f) Fail("a stamina no server sends");
    if (r.focustarget != -1 && (r.focustarget < 1 || r.focustarget > 22)) Fail("an attended player beyond 22");
    for (int n : {r.kickcount, r.dashcount, r.turncount, r.saycount, r.turnneckcount, r.tacklecount})
      if (n < 0 || n > bound) Fail("a command count no server sends");
  }
  const Actions& a = Skill::action;
  // The agent's own counters run at most one command a cycle ahead of the server's.
  for (int n : {a.kick_count, a.dash_count, a.turn_count, a.turn_neck_count, a.say_count, a.tackle_count})
    if (n < 0 || n > bound + 1) Fail("a command counter beyond any match");
}

}  // namespace fuzzharness
