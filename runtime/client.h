// The running client: start-up and shut-down, the receive thread, the control thread,
// their events and the watchdog.
#ifndef RUNTIME_CLIENT_H
#define RUNTIME_CLIENT_H

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// ---- Events -----------------------------------------------------------------------

// A signalled flag with the mutex and condition variable that carry it from the receive
// thread to the control thread. A waiter never clears the flag.
struct Event {
  std::mutex mutex;
  std::condition_variable cond;
  bool signalled = false;
};

void SetEvent(Event& event);
void ResetEvent(Event& event);
// Waits until the event is signalled or the link is marked gone; a spurious wake-up
// waits on.
void WaitEvent(Event& event);
// Waits until the event is signalled or the given milliseconds have passed (measured on
// the monotonic clock). Returns whether it is signalled.
bool WaitEventFor(Event& event, int milliseconds);

extern Event newsenseinfo_event;
extern Event newsightinfo_event;
extern Event newsoundinfo_event;
extern Event newfullinfo_event;

// ---- Shared state of the threads ---------------------------------------------------

extern std::atomic<int> ServerAlive;           // the link to the server is up
extern std::atomic<int> NoResponseFromServer;  // no datagram since the last watchdog check
extern std::atomic<bool> infthread_exit;       // the receive thread is not running
extern std::atomic<bool> ctrlthread_exit;      // the control thread is not running
extern std::atomic<int> time_overCountdown;    // cycles still to play after time over
extern std::mutex parse_update_mutex;          // the world model is written under it
extern float CP_est_max_AIcost;                // assumed longest decision time, ms
extern bool showWaitStopped;                   // the half-time wait report is not re-armed

// Decision-time statistics of the control thread.
class AI_Cost {
 public:
  static int totalcount;
  static double totalcost;
  static double averagecost;
  static double max;
  static int count0_5, count5_10, count10_15, count15_20, count20_30, count30_50, count50_above;
  static bool stopped;
};

// ---- The control thread's rules, as pure functions ---------------------------------

// What the control thread knows when it decides how long to wait in a cycle.
struct CycleWaitInput {
  float step;          // simulator_step, ms
  float cost;          // CP_est_max_AIcost, ms
  bool sight_arrived;  // this cycle's see has already arrived
  bool clock_running;  // the server's clock runs
  float interval;      // the expected interval between two sees, ms
  float elapsed;       // scaled ms from the last see (or view change) to this sense_body
  float since_sense;   // scaled ms since this cycle's sense_body arrived
};

enum class CycleWaitKind { None, Sight, Sound };

struct CycleWait {
  CycleWaitKind kind;
  int milliseconds;       // how long to wait (0 for None)
  bool counts_as_sight_wait;  // the see is expected early enough to be waited for
  float predict;          // when the next see is due after the sense_body, ms
};

// The wait rule: wait for this cycle's see when it is due early enough in the cycle and
// there is more than 5 ms left to wait for it; otherwise, while the clock runs, wait
// 50 ms, and never more than half a step, for a teammate's say message.
CycleWait DecideCycleWait(const CycleWaitInput& in);
// How long a sight wait may last from now: step - 0.25 * cost - since_sense, truncated.
int SightWaitMs(float step, float cost, float since_sense);
// The histogram bin (0 .. 6) of a decision time: bounds 5, 10, 15, 20, 30, 50 ms.
int DecisionTimeBin(double milliseconds);
// Whether a periodic report is printed at cycle t: t a multiple of `every` while the
// report is armed, which disarms it; a cycle t with t mod `rearm_every` equal to 1 arms it
// again. So a cycle handled twice (the clock stood still) prints once. Non-positive
// periods print nothing.
bool ReportDue(int t, int every, int rearm_every, bool& disarmed);
// Whether a team name can be carried by the init command: one word of printable
// characters without parentheses or quotes, 1 to max_length characters.
bool TeamNameIsSendable(const char* name, int max_length);

// ---- Threads and start-up ----------------------------------------------------------

void* InfProc(void* arg);
void* CtrlProc(void* arg);

// Asks for round-robin real-time scheduling at the given distance below the maximum
// priority. Returns whether the system granted it; when refused, the thread keeps its
// normal scheduling.
bool RequestRealTimeScheduling(pthread_t thread, int below_maximum);

// Seeds the random generator from the microseconds of the time of day; gives the seed.
unsigned SeedRandom();
// Connects, performs the handshake, initialises the decision side and starts the two
// worker threads. Returns 1 on success, 0 on failure (after its console line).
int InitInstance();
// One watchdog check; false means the server is gone.
bool CheckServer();
// After a failed start-up: stops what was started and releases the link.
void destruction();
// At the end of a run: waits for the control thread, stops the receive thread and
// closes the link.
void FinishRun();

#endif
