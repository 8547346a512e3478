// The stopwatch: when things happen within each simulation cycle.
//
// Ten rings of four cycle-keyed time stamps (arrivals of the server's messages, the
// control thread's wake-up, waits and decision span), the arrival of the latest
// datagram, one event stamp (the last view change sent, or the start of play) and a
// self-correcting time scale. Intervals are "scaled milliseconds": real milliseconds
// divided by the scale, the smoothed ratio of the real to the nominal cycle length, so
// that they read in the server's time.
//
// The receive thread and the control thread both use it; an internal lock keeps their
// stamps and reads apart (it is held only for a few loads and stores), since a stamp
// written by one thread while the other reads it would be a data race.
#ifndef RUNTIME_STOPWATCH_H
#define RUNTIME_STOPWATCH_H

#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "runtime/utils.h"

// A time of day: seconds and microseconds.
struct UniformTime {
  long long sec = 0;
  long long usec = 0;
};

enum StopwatchRing {
  SenseReceived = 0,      // a sense_body arrived
  UpdateBegin = 1,        // the per-cycle world update starts
  CycleDetected = 2,      // a message started a new cycle
  ControlWake = 3,        // the control thread woke for a new sense_body
  SightReceived = 4,      // a see arrived
  WaitEnd = 5,            // the control thread's sight or say wait ended
  FullstateReceived = 6,  // a fullstate arrived
  BehaveBegin = 7,        // the decision starts
  BehaveEnd = 8,          // the decision returned
  TeamSayReceived = 9,    // a teammate's say message arrived
  StopwatchRings = 10
};

class Stopwatch {
 public:
  using Clock = UniformTime (*)();

  Stopwatch();

  // The time source; the system's time of day unless a test injects its own.
  void SetClock(Clock clock);
  UniformTime Now() const { return clock_(); }

  // Stores the current time in the ring's slot for the cycle, tagged with the cycle.
  void TimeNow(int ring, int cycle);
  // Stores the time of the latest datagram's arrival (receive thread, before parsing).
  void SetArrivalTime();
  UniformTime GetArrivalTime() const;
  // Stores the arrival time of the latest datagram in the ring's slot for the cycle.
  void TimeArrival(int ring, int cycle);
  // Stores the current time in the event slot (index 0, the only one).
  void TimeEvent(int index);

  // Scaled milliseconds from ring a's stamp to ring b's stamp of the cycle when both
  // slots are tagged with that cycle; otherwise the fallback.
  float MsCheckBetween(int ring_a, int ring_b, int cycle, float fallback) const;
  // Scaled milliseconds from the ring's stamp in the cycle's slot to now (the slot's
  // tag is not checked).
  float TimeElapsed(int ring, int cycle) const;
  // Scaled milliseconds from the event stamp to now.
  float TimeElapsed_E(int index) const;
  // Scaled milliseconds from one time to another.
  float ScaledMs(const UniformTime& from, const UniformTime& to) const;

  // The event stamp; the stamp in the ring's slot for the cycle (tag not checked), and
  // whether that slot is tagged with the cycle.
  UniformTime GetRawData_Event(int index) const;
  UniformTime GetRawData(int ring, int cycle) const;
  bool HasStamp(int ring, int cycle) const;

  static UniformTime FormatTime(const timeval& time);
  static timeval DeFormatTime(const UniformTime& time);

  // Updates the scale from the last two sense_body arrivals (control thread, at each
  // wake-up): m = their unscaled distance / simulator_step; when 0.5 < m < 1.5 the
  // scale becomes 0.9 * scale + 0.1 * m, else it stays.
  void Estimate_correction_factor();
  // Steps every stamp back by one cycle (the server's clock stands still).
  void TimeShift();

  void SetCurrentCycle(int cycle) { current_cycle_.store(cycle); }
  int CurrentCycle() const { return current_cycle_.load(); }
  float Scale() const;

 private:
  static double RawMs(const UniformTime& from, const UniformTime& to);

  Clock clock_;
  mutable std::mutex lock_;
  TimedDataArray<UniformTime, 4> rings_[StopwatchRings];
  std::atomic<int> current_cycle_{0};
  UniformTime start_;
  UniformTime arrival_;
  UniformTime event_;
  float scale_ = 1.0f;
};

// The one stopwatch of the process.
class World {
 public:
  static Stopwatch stopwatch;
};

#endif
