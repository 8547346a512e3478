// The control thread's rules as tables, the team-name check, the events and the
// scheduling request.
#include "runtime/client.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

#include "perception/sensory.h"

namespace {

struct WaitCase {
  const char* what;
  CycleWaitInput in;
  CycleWaitKind kind;
  int ms;
  bool counts;
};

// Defaults: step 100 ms, cost 24 ms, normal high view (interval 150 ms).
// predict = interval - elapsed; the see is waited for when predict < 100 - 18 = 82,
// and then until 100 - 6 = 94 ms after the sense_body.
const WaitCase kWaitCases[] = {
    {"see due at 81 ms", {100, 24, false, true, 150, 69, 3}, CycleWaitKind::Sight, 91, true},
    {"see due at 82 ms: too late", {100, 24, false, true, 150, 68, 3}, CycleWaitKind::Sound, 50, false},
    {"see due at 82 ms, clock stopped", {100, 24, false, false, 150, 68, 3}, CycleWaitKind::None, 0, false},
    {"see already here", {100, 24, true, true, 150, 140, 3}, CycleWaitKind::Sound, 50, false},
    {"see already here, clock stopped", {100, 24, true, false, 150, 140, 3}, CycleWaitKind::None, 0, false},
    {"early see, clock stopped: still waited for", {100, 24, false, false, 150, 100, 10}, CycleWaitKind::Sight, 84, true},
    {"only 6 ms left", {100, 24, false, true, 150, 100, 88}, CycleWaitKind::Sight, 6, true},
    {"only 5 ms left: say wait instead", {100, 24, false, true, 150, 100, 89}, CycleWaitKind::Sound, 50, true},
    {"slow server: step 200, cost 48", {200, 48, false, true, 300, 150, 20}, CycleWaitKind::Sight, 168, true},
    {"narrow view, due at once", {100, 24, false, true, 75, 80, 0}, CycleWaitKind::Sight, 94, true},
    // Five times real speed (step 20): a see is waited for only when it is due within
    // 20 - 18 = 2 ms, at most until 14 ms; the say wait ends before the next sense_body.
    {"step 20, see due at once", {20, 24, false, true, 30, 30, 1}, CycleWaitKind::Sight, 13, true},
    {"step 20, see due at 5 ms", {20, 24, false, true, 30, 25, 1}, CycleWaitKind::Sound, 10, false},
    {"step 20, see already here", {20, 24, true, true, 30, 10, 1}, CycleWaitKind::Sound, 10, false},
    {"step 20, clock stopped", {20, 24, true, false, 30, 10, 1}, CycleWaitKind::None, 0, false},
    // A slow server (step 200) still gets the 50 ms say wait, not half its step.
    {"slow server: step 200, see already here", {200, 48, true, true, 300, 150, 20}, CycleWaitKind::Sound, 50, false},
    {"step 120, see already here", {120, 24, true, true, 150, 140, 3}, CycleWaitKind::Sound, 50, false},
    {"step 80: half a step", {80, 24, true, true, 150, 140, 3}, CycleWaitKind::Sound, 40, false},
};

TEST(ControlThreadWaitRule, Table) {
  for (const WaitCase& c : kWaitCases) {
    CycleWait wait = DecideCycleWait(c.in);
    EXPECT_EQ(wait.kind, c.kind) << c.what;
    EXPECT_EQ(wait.milliseconds, c.ms) << c.what;
    EXPECT_EQ(wait.counts_as_sight_wait, c.counts) << c.what;
  }
}

TEST(ControlThreadWaitRule, SecondWaitUsesTheTimeLeft) {
  EXPECT_EQ(SightWaitMs(100, 24, 50.5f), 43);
  EXPECT_EQ(SightWaitMs(100, 24, 94), 0);
  EXPECT_LT(SightWaitMs(100, 24, 120), 0);
}

// The decision-time report (every 2000 cycles, re-armed at t mod 1000 = 1) and the wait
// report (every half, re-armed one cycle after): each prints once, also when its cycle is
// handled twice because the clock stood still; both start disarmed.
TEST(PeriodicReports, PrintOncePerPeriod) {
  const struct {
    const char* what;
    int every, rearm;
    std::vector<int> cycles;
    std::vector<int> printed;
  } cases[] = {
      {"decision time", 2000, 1000, {0, 1, 1000, 1001, 2000, 2000, 2001, 3000, 3001, 4000}, {2000, 4000}},
      {"decision time, cycle 1 never seen", 2000, 1000, {0, 2, 2000, 2001, 4000}, {4000}},
      {"wait, half 3000", 3000, 3000, {0, 1, 2999, 3000, 3000, 3000, 3001, 6000, 6000}, {3000, 6000}},
      {"wait, half 0", 0, 0, {0, 1, 2, 3}, {}},
  };
  for (const auto& c : cases) {
    bool disarmed = true;
    std::vector<int> printed;
    for (int t : c.cycles)
      if (ReportDue(t, c.every, c.rearm, disarmed)) printed.push_back(t);
    EXPECT_EQ(printed, c.printed) << c.what;
  }
}

TEST(DecisionTimeHistogram, BinBounds) {
  const struct {
    double ms;
    int bin;
  } cases[] = {{-1.0, 0}, {0, 0}, {4.99, 0}, {5, 1}, {9.99, 1}, {10, 2}, {15, 3},
               {20, 4}, {29.9, 4}, {30, 5}, {49.9, 5}, {50, 6}, {1000, 6}};
  for (const auto& c : cases) EXPECT_EQ(DecisionTimeBin(c.ms), c.bin) << c.ms;
}

TEST(TeamName, WhatTheInitCanCarry) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {{"Alpha", true},  {"a", true},          {"Team_2-b.x", true}, {"", false},
               {"two words", false}, {"tab\there", false}, {"par(en", false}, {"clo)se", false},
               {"quo\"te", false}, {"new\nline", false}, {"12345678901234567890123456789", true},
               {"123456789012345678901234567890", false}};
  for (const auto& c : cases) EXPECT_EQ(TeamNameIsSendable(c.name, 29), c.ok) << c.name;
  EXPECT_FALSE(TeamNameIsSendable(nullptr, 29));
}

TEST(Events, TimedWaitEndsOnSignalOrDeadlineAndNeverClearsTheFlag) {
  Event event;
  EXPECT_FALSE(WaitEventFor(event, 10));
  std::thread setter([&] { SetEvent(event); });
  EXPECT_TRUE(WaitEventFor(event, 10000));
  setter.join();
  EXPECT_TRUE(event.signalled);
  EXPECT_TRUE(WaitEventFor(event, 0));
  ResetEvent(event);
  EXPECT_FALSE(event.signalled);
}

TEST(Events, UntimedWaitReturnsOnlyForASignalOrALostLink) {
  ServerAlive.store(1);
  Event event;
  bool woke = false;
  std::thread waiter([&] {
    WaitEvent(event);
    woke = true;
  });
  // A notification without the flag (a spurious wake-up) does not end the wait.
  for (int i = 0; i < 20; ++i) {
    event.cond.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  {
    std::lock_guard<std::mutex> lock(event.mutex);
    EXPECT_FALSE(woke);
  }
  SetEvent(event);
  waiter.join();
  EXPECT_TRUE(woke);

  ResetEvent(event);
  std::thread second([&] { WaitEvent(event); });
  {
    std::lock_guard<std::mutex> lock(event.mutex);
    ServerAlive.store(0);
  }
  event.cond.notify_all();
  second.join();
}

TEST(Scheduling, RefusedRealTimeLeavesNormalScheduling) {
  std::thread worker([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
  pthread_t handle = worker.native_handle();
  bool granted = RequestRealTimeScheduling(handle, 1);
  int policy = -1;
  sched_param param{};
  ASSERT_EQ(pthread_getschedparam(handle, &policy, &param), 0);
  EXPECT_EQ(policy, granted ? SCHED_RR : SCHED_OTHER);
  worker.join();
}

TEST(MessageKind, ClassifiedByFixedCharacters) {
  const struct {
    const char* text;
    SensorMessageKind kind;
  } cases[] = {
      {"(see 0 ((b) 1 2))", SensorMessageKind::See},
      {"(sense_body 0 (view_mode high normal))", SensorMessageKind::SenseBody},
      {"(hear 0 referee play_on)", SensorMessageKind::Hear},
      {"(server_param (goal_width 14.02))", SensorMessageKind::ServerParam},
      {"(score 0 0 0)", SensorMessageKind::Score},
      {"(player_param (x 1))", SensorMessageKind::PlayerParam},
      {"(player_type (id 0))", SensorMessageKind::PlayerType},
      {"(fullstate 0)", SensorMessageKind::Fullstate},
      {"(change_player_type 2 1)", SensorMessageKind::ChangePlayerType},
      {"(init l 1 before_kick_off)", SensorMessageKind::Other},
      {"(error unknown_command)", SensorMessageKind::Other},
      {"(ok synch_see)", SensorMessageKind::Other},
      {"(pla", SensorMessageKind::Other},
      {"", SensorMessageKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(Sensory::Classify(c.text), c.kind) << c.text;
}

TEST(MessageKind, ShortParameterMessagesAreNotReadPastTheirEnd) {
  Sensory sensory;
  for (const char* text : {"(server_par", "(player_ty", "(change_pla", "(player_pa"}) {
    sensory.Parse(text);  // nothing to read after the keyword; must not touch memory beyond
  }
  sensory.Parse("(sense_body 12 (view_mode high normal))");
  EXPECT_EQ(sensory.LastSenseTime.load(), 12);
  EXPECT_FALSE(sensory.ClockStopped.load());
  sensory.Parse("(sense_body 12 (view_mode high normal))");
  EXPECT_TRUE(sensory.ClockStopped.load());
  sensory.Parse("(see 12 ((b) 1 2))");
  EXPECT_EQ(sensory.LastSightTime.load(), 12);
  EXPECT_EQ(sensory.MessageKind, SensorMessageKind::See);
}

}  // namespace
