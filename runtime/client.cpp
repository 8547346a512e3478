#include "runtime/client.h"

#include <sched.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/netif.h"
#include "runtime/offclient.h"
#include "runtime/serverparam.h"
#include "runtime/stopwatch.h"
#include "skills/command.h"
#include "worldmodel/worldmodel.h"

Event newsenseinfo_event;
Event newsightinfo_event;
Event newsoundinfo_event;
Event newfullinfo_event;

std::atomic<int> ServerAlive{0};
std::atomic<int> NoResponseFromServer{0};
std::atomic<bool> infthread_exit{true};
std::atomic<bool> ctrlthread_exit{true};
std::atomic<int> time_overCountdown{3};
std::mutex parse_update_mutex;
float CP_est_max_AIcost = 24.0f;
bool showWaitStopped = true;

int AI_Cost::totalcount = 0;
double AI_Cost::totalcost = 0;
double AI_Cost::averagecost = 0;
double AI_Cost::max = 0;
int AI_Cost::count0_5 = 0;
int AI_Cost::count5_10 = 0;
int AI_Cost::count10_15 = 0;
int AI_Cost::count15_20 = 0;
int AI_Cost::count20_30 = 0;
int AI_Cost::count30_50 = 0;
int AI_Cost::count50_above = 0;
bool AI_Cost::stopped = true;

namespace {

pthread_t siginf;
pthread_t sigctrl;
bool siginf_started = false;
bool sigctrl_started = false;

double now_ms() {
  UniformTime now = World::stopwatch.Now();
  return static_cast<double>(now.sec) * 1000.0 + static_cast<double>(now.usec) * 0.001;
}

}  // namespace

// ---- Events -----------------------------------------------------------------------

void SetEvent(Event& event) {
  {
    std::lock_guard<std::mutex> lock(event.mutex);
    event.signalled = true;
  }
  event.cond.notify_one();
}

void ResetEvent(Event& event) {
  std::lock_guard<std::mutex> lock(event.mutex);
  event.signalled = false;
}

// A waiter woken with the flag still clear (a spurious wake-up) waits on, rather than
// going on as after a signal: the only untimed wait is the control thread's for the next
// sense_body, and a cycle begun without one would be handled twice. The link going down
// ends the wait as well.
void WaitEvent(Event& event) {
  std::unique_lock<std::mutex> lock(event.mutex);
  event.cond.wait(lock, [&] { return event.signalled || ServerAlive.load() == 0; });
}

// The same for a timed wait: a spurious wake-up waits on until the deadline. The deadline
// is taken on the monotonic clock, so that a change of the time of day cannot stretch or
// cut a wait.
bool WaitEventFor(Event& event, int milliseconds) {
  std::unique_lock<std::mutex> lock(event.mutex);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  return event.cond.wait_until(lock, deadline, [&] { return event.signalled; });
}

// ---- Pure rules ----------------------------------------------------------------------

int SightWaitMs(float step, float cost, float since_sense) {
  return static_cast<int>(step - 0.25f * cost - since_sense);
}

CycleWait DecideCycleWait(const CycleWaitInput& in) {
  CycleWait out{CycleWaitKind::None, 0, false, 0.0f};
  if (!in.sight_arrived) {
    out.predict = in.interval - in.elapsed;
    if (out.predict < in.step - 0.75f * in.cost) {
      out.counts_as_sight_wait = true;
      int w = SightWaitMs(in.step, in.cost, in.since_sense);
      if (w > 5) {
        out.kind = CycleWaitKind::Sight;
        out.milliseconds = w;
        return out;
      }
    }
  }
  if (in.clock_running) {
    // 50 ms, but never more than half a step: on a server that runs faster than the
    // normal 100 ms step (at 20 ms a cycle, say) a fixed 50 ms would keep the thread
    // waiting past the next sense_body, and every cycle after it would be handled late.
    out.kind = CycleWaitKind::Sound;
    out.milliseconds = static_cast<int>(std::min(50.0f, 0.5f * in.step));
  }
  return out;
}

int DecisionTimeBin(double ms) {
  static const double bounds[] = {5, 10, 15, 20, 30, 50};
  for (int bin = 0; bin < 6; ++bin) {
    if (ms < bounds[bin]) return bin;
  }
  return 6;
}

bool ReportDue(int t, int every, int rearm_every, bool& disarmed) {
  if (every <= 0 || rearm_every <= 0) return false;
  bool due = false;
  if (t % every == 0 && !disarmed) {
    due = true;
    disarmed = true;
  }
  if (t % rearm_every == 1) disarmed = false;
  return due;
}

bool TeamNameIsSendable(const char* name, int max_length) {
  if (name == nullptr) return false;
  int length = 0;
  for (const char* c = name; *c != '\0'; ++c, ++length) {
    unsigned char ch = static_cast<unsigned char>(*c);
    if (ch <= ' ' || ch >= 127 || ch == '(' || ch == ')' || ch == '"') return false;
  }
  return length >= 1 && length <= max_length;
}

// ---- Receive thread --------------------------------------------------------------------

void* InfProc(void*) {
  infthread_exit.store(false);
  Sensory& sensory = Perceptron::sensory;
  while (Network::receive_message(StringBuffer::recvbuf, Network::sock) == 1 &&
         ServerAlive.load() != 0 &&
         (!wm::isTimeOver.load() || time_overCountdown.load() > 0)) {
    World::stopwatch.SetArrivalTime();
    NoResponseFromServer.store(0);

    std::lock_guard<std::mutex> lock(parse_update_mutex);
    const int previous_sense = sensory.LastSenseTime.load();
    const int previous_sight = sensory.LastSightTime.load();
    sensory.Parse(StringBuffer::recvbuf);
    const int sense = sensory.LastSenseTime.load();

    if (ClientParam::do_mat) {
      UniformTime arrival = World::stopwatch.GetArrivalTime();
      // The arrival second, and its microseconds after a point: the replay needs the
      // time within the cycle (a reader of whole seconds stops at the point).
      Log::logmat.LogAction(5, "%lld.%06lld", arrival.sec, arrival.usec);
      Log::logmat.LogAction(1, "%s", StringBuffer::recvbuf);
      Log::rec.LogAction(3, "%.3f",
                         static_cast<double>(arrival.sec) * 1000.0 + arrival.usec * 0.001);
    }

    switch (sensory.MessageKind) {
      case SensorMessageKind::See:
        SetEvent(newsightinfo_event);
        if (!sensory.ClockStopped.load()) {
          const Stopwatch& watch = World::stopwatch;
          Log::recmsg.LogAction(
              3, "%d See Time %.2f sight gap %.2f(%d %d) chview gap %.2f", sense,
              watch.MsCheckBetween(SenseReceived, SightReceived, sense, -1.0f),
              watch.ScaledMs(watch.GetRawData(SightReceived, previous_sight),
                             watch.GetArrivalTime()),
              previous_sight, sensory.LastSightTime.load(),
              watch.ScaledMs(watch.GetRawData_Event(0), watch.GetArrivalTime()));
        }
        break;
      case SensorMessageKind::SenseBody:
        SetEvent(newsenseinfo_event);
        break;
      case SensorMessageKind::Hear:
        // A teammate's message ends the control thread's wait for one.
        if (sensory.TeamSayTaken) {
          Log::recmsg.LogAction(3, "hear Time %.2f",
                                World::stopwatch.MsCheckBetween(SenseReceived, TeamSayReceived, sense, -1.0f));
          SetEvent(newsoundinfo_event);
        }
        break;
      default:
        break;
    }

    if (sense > previous_sense ||
        (sensory.MessageKind == SensorMessageKind::SenseBody && sensory.ClockStopped.load())) {
      ResetEvent(newfullinfo_event);
      ResetEvent(newsightinfo_event);
      World::stopwatch.TimeNow(CycleDetected, sense);
      Log::recmsg.LogAction(3, "Previous Cycle last%f",
                            World::stopwatch.ScaledMs(
                                World::stopwatch.GetRawData(SenseReceived, sense - 1),
                                World::stopwatch.GetRawData(SenseReceived, sense)));
    }
  }
  // The control thread is not woken here: the watchdog finds the link silent and wakes it.
  ServerAlive.store(0);
  infthread_exit.store(true);
  return nullptr;
}

// ---- Control thread --------------------------------------------------------------------

void* CtrlProc(void*) {
  ctrlthread_exit.store(false);
  Sensory& sensory = Perceptron::sensory;
  Stopwatch& watch = World::stopwatch;
  CP_est_max_AIcost *= static_cast<float>(ServerParam::slow_down_factor);
  int sight_waits = 0, sight_fails = 0;

  for (;;) {
    WaitEvent(newsenseinfo_event);
    if (ServerAlive.load() == 0) break;

    const int t = sensory.LastSenseTime.load();
    const bool clock_running = !sensory.ClockStopped.load();
    watch.SetCurrentCycle(t);
    watch.TimeNow(ControlWake, t);
    watch.Estimate_correction_factor();

    int& last_handled = wm::situation.LastControlTime;
    if (clock_running && t - 1 > last_handled) {
      my_error("Miss %d cycles?", t - 1 - last_handled);
    }
    last_handled = t;

    const float step = static_cast<float>(ServerParam::simulator_step);
    CycleWaitInput in;
    in.step = step;
    in.cost = CP_est_max_AIcost;
    in.sight_arrived = sensory.LastSightTime.load() >= t;
    in.clock_running = clock_running;
    in.interval = static_cast<float>(sensory.MySightInterval());
    in.elapsed = 0.0f;
    in.since_sense = watch.TimeElapsed(SenseReceived, t);
    if (!in.sight_arrived) {
      // The later of the latest see's arrival and the last view change (or start of play).
      UniformTime sight = watch.GetRawData(SightReceived, sensory.LastSightTime.load());
      UniformTime event = watch.GetRawData_Event(0);
      UniformTime from = watch.ScaledMs(event, sight) > 0 ? sight : event;
      in.elapsed = watch.ScaledMs(from, watch.GetRawData(SenseReceived, t));
    }
    CycleWait wait = DecideCycleWait(in);
    if (!in.sight_arrived) {
      Log::rec.LogAction(3, "time elapsed until this cycle%.2f, sight gap%.2f, predict sight time%.2f",
                         in.elapsed, in.interval, wait.predict);
    }
    if (wait.counts_as_sight_wait) ++sight_waits;

    if (wait.kind == CycleWaitKind::Sight) {
      Log::rec.LogAction(3, "== Now = %.3f, wait time= %.3f ==", now_ms(),
                         static_cast<double>(wait.milliseconds));
      WaitEventFor(newsightinfo_event, wait.milliseconds);
      Log::rec.LogAction(3, "== Now = %.3f ==", now_ms());
      if (sensory.LastSightTime.load() < t) {
        int again = SightWaitMs(step, CP_est_max_AIcost, watch.TimeElapsed(SenseReceived, t));
        if (again > 5) {
          WaitEventFor(newsightinfo_event, again);
          Log::rec.LogAction(3, "wait twice %.3f", static_cast<double>(again));
        }
      }
      watch.TimeNow(WaitEnd, t);
      parse_update_mutex.lock();
      if (sensory.LastSightTime.load() == t) {
        Log::rec.LogAction(3, "wait successfully");
      } else {
        Log::rec.LogAction(3, "wait fail (%d %d)", sensory.LastSightTime.load(), t);
        ++sight_fails;
      }
    } else {
      if (wait.kind == CycleWaitKind::Sound) {
        Log::recmsg.LogAction(3, "%d wait sound %.0f", t, static_cast<double>(wait.milliseconds));
        WaitEventFor(newsoundinfo_event, wait.milliseconds);
      }
      watch.TimeNow(WaitEnd, t);
      parse_update_mutex.lock();
    }

    ResetEvent(newsenseinfo_event);
    ResetEvent(newsoundinfo_event);
    watch.TimeNow(UpdateBegin, t);
    Log::rec.LogAction(0, "******** Sensory Cycle %d **********", t);
    Log::logmat.LogAction(2, "Update...");
    sensory.Update();
    Log::logmat.LogAction(3, "Exec...");
    parse_update_mutex.unlock();

    watch.TimeNow(BehaveBegin, watch.CurrentCycle());
    Agent::behave();
    watch.TimeNow(BehaveEnd, watch.CurrentCycle());
    Log::rec.LogAction(3, "AI exit at %.2f", watch.TimeElapsed(SenseReceived, t));

    const double cost = watch.MsCheckBetween(BehaveBegin, BehaveEnd, watch.CurrentCycle(), -1.0f);
    AI_Cost::totalcount += 1;
    AI_Cost::totalcost += cost;
    AI_Cost::averagecost = AI_Cost::totalcost / AI_Cost::totalcount;
    if (cost > AI_Cost::max) {
      if (ClientParam::do_log) Log::rec.LogAction(3, "MAX AI HERE ! (using %.3f)", cost);
      AI_Cost::max = cost;
    }
    int* bins[] = {&AI_Cost::count0_5,   &AI_Cost::count5_10,  &AI_Cost::count10_15,
                   &AI_Cost::count15_20, &AI_Cost::count20_30, &AI_Cost::count30_50,
                   &AI_Cost::count50_above};
    ++*bins[DecisionTimeBin(cost)];

    if (ReportDue(t, 2000, 1000, AI_Cost::stopped)) {
      const char* format = "AI MAX=%.2f/Average=%.2f||(0)%d(5)%d(10)%d(15)%d(20)%d(30)%d(50)(above)%d";
      my_error(format, AI_Cost::max, AI_Cost::averagecost, AI_Cost::count0_5, AI_Cost::count5_10,
               AI_Cost::count10_15, AI_Cost::count15_20, AI_Cost::count20_30, AI_Cost::count30_50,
               AI_Cost::count50_above);
      if (ClientParam::do_log) {
        Log::rec.LogAction(3, format, AI_Cost::max, AI_Cost::averagecost, AI_Cost::count0_5,
                           AI_Cost::count5_10, AI_Cost::count10_15, AI_Cost::count15_20,
                           AI_Cost::count20_30, AI_Cost::count30_50, AI_Cost::count50_above);
      }
    }

    // A half time that did not convert to a positive number of cycles reports nothing.
    if (ReportDue(t, ServerParam::half_time, ServerParam::half_time, showWaitStopped)) {
      my_error("Total Wait = %d, Total Fail = %d", sight_waits, sight_fails);
    }

    if (wm::isTimeOver.load()) {
      if (time_overCountdown.load() <= 0) break;
      time_overCountdown.fetch_sub(1);
    }
  }
  my_error("ByeBye...");
  ctrlthread_exit.store(true);
  return nullptr;
}

// ---- Start-up and shut-down ------------------------------------------------------------

bool RequestRealTimeScheduling(pthread_t thread, int below_maximum) {
  sched_param param{};
  int policy = 0;
  if (pthread_getschedparam(thread, &policy, &param) != 0) return false;
  param.sched_priority = sched_get_priority_max(SCHED_RR) - below_maximum;
  return pthread_setschedparam(thread, SCHED_RR, &param) == 0;
}

unsigned SeedRandom() {
  timeval now;
  gettimeofday(&now, nullptr);
  const unsigned seed = static_cast<unsigned>(now.tv_usec);
  std::srand(seed);
  return seed;
}

int InitInstance() {
  // A team name the init cannot carry is refused before anything is sent, rather than
  // left to the server's error reply: the server reads a team name only up to a
  // parenthesis and accepts an init whose name goes on after one, under the cut name, so
  // a player named "a)b" would play as "a" and take every teammate it sees for an
  // opponent. Blanks, quotes and an empty name are refused alike.
  if (!TeamNameIsSendable(Perceptron::MyTeamName, static_cast<int>(sizeof Perceptron::MyTeamName) - 1)) {
    my_error("Team name '%s' cannot be sent to the server: it must be one word of 1 to %d "
             "characters without blanks, parentheses or quotes",
             Perceptron::MyTeamName, static_cast<int>(sizeof Perceptron::MyTeamName) - 1);
    return 0;
  }

  const unsigned seed = SeedRandom();
  Log::InitLog();

  Network::sock = Network::init_connection(ClientParam::host, ClientParam::port);
  if (Network::sock == nullptr) {
    my_error("Wrong Host %s!", ClientParam::host);
    return 0;
  }

  Actions::send_init_message();
  if (!Network::wait_message(StringBuffer::recvbuf, Network::sock)) {
    my_error("No response form server!");
    return 0;
  }
  if (!Perceptron::sensory.Parse_initialize_message(StringBuffer::recvbuf)) {
    my_error("Didn't get an init message: '%s')", StringBuffer::recvbuf);
    ServerAlive.store(0);
    return 0;
  }

  ServerAlive.store(1);
  Log::logmat.LogAction(0, "%s", Perceptron::MyTeamName);
  Log::logmat.LogAction(0, "%s", StringBuffer::recvbuf);

  for (int i = 0; i < 9; ++i) {
    if (!Network::wait_message(StringBuffer::recvbuf, Network::sock)) return 0;
    Perceptron::sensory.Parse(StringBuffer::recvbuf);
    Log::logmat.LogAction(0, "%s", StringBuffer::recvbuf);
  }
  // The seed goes into the match record too, so that a replay draws the same numbers
  // for the self-localisation as the live player did; a start-up line that no message
  // parser takes for one of the server's (see kReplaySeedLine).
  Log::logmat.LogAction(0, kReplaySeedLine, seed);

  Actions::init_clang();
  Agent::Initialize();

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setscope(&attr, PTHREAD_SCOPE_SYSTEM);
  // Explicit scheduling with the normal policy: real time is asked for only once the
  // threads exist, so a system that refuses it cannot stop them from starting.
  pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
  sched_param normal{};
  pthread_attr_setschedparam(&attr, &normal);
  // A created thread counts as running from its creation on, so that nobody takes the
  // flags of a thread not yet scheduled for those of one that has ended.
  infthread_exit.store(false);
  siginf_started = pthread_create(&siginf, &attr, InfProc, nullptr) == 0;
  if (!siginf_started) infthread_exit.store(true);
  if (siginf_started) {
    ctrlthread_exit.store(false);
    sigctrl_started = pthread_create(&sigctrl, &attr, CtrlProc, nullptr) == 0;
    if (!sigctrl_started) ctrlthread_exit.store(true);
  }
  pthread_attr_destroy(&attr);
  if (!siginf_started || !sigctrl_started) {
    my_error("create thread error");
    return 0;
  }

  RequestRealTimeScheduling(siginf, 1);
  RequestRealTimeScheduling(sigctrl, 2);

  World::stopwatch.TimeEvent(0);
  return 1;
}

bool CheckServer() {
  if (NoResponseFromServer.load() != 0) {
    ServerAlive.store(0);
    SetEvent(newsenseinfo_event);
    return false;
  }
  NoResponseFromServer.store(1);
  return true;
}

namespace {

// Stops the worker threads that were started, then releases the link. The threads are
// joined rather than their exit flags polled for up to five seconds: a receive thread
// blocked in its receive is woken by shutting the socket down, so both end at once.
void stop_threads_and_link() {
  ServerAlive.store(0);
  SetEvent(newsenseinfo_event);
  if (sigctrl_started) {
    pthread_join(sigctrl, nullptr);
    sigctrl_started = false;
  }
  Network::shutdown_connection(Network::sock);
  if (siginf_started) {
    pthread_join(siginf, nullptr);
    siginf_started = false;
  }
  Network::close_connection(Network::sock);
  delete Network::sock;
  Network::sock = nullptr;
}

}  // namespace

void destruction() { stop_threads_and_link(); }

void FinishRun() { stop_threads_and_link(); }
