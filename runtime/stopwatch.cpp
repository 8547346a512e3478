/*
 * Stamps moments into rings indexed by cycle and reports the milliseconds between them, divided by
 * a running scale that follows the server's real step length. The stamps and the scale are shared
 * under one mutex. A message's arrival is noted first with SetArrivalTime and filed later under
 * its ring and cycle with TimeArrival.
 */
#include "runtime/stopwatch.h"

#include "runtime/serverparam.h"

Stopwatch World::stopwatch;

namespace {

UniformTime time_of_day() {
  timeval now;
  gettimeofday(&now, nullptr);
  return Stopwatch::FormatTime(now);
}

}  // namespace

// clock_ must be set before the body calls it. Until the first SetArrivalTime or TimeEvent, the
// arrival and event times are the moment of construction.
Stopwatch::Stopwatch() : clock_(time_of_day) {
  start_ = clock_();
  arrival_ = start_;
  event_ = start_;
}

// A null clock restores the system time, so clock_ can be called without a check.
void Stopwatch::SetClock(Clock clock) {
  std::lock_guard<std::mutex> guard(lock_);
  clock_ = clock != nullptr ? clock : time_of_day;
}

void Stopwatch::TimeNow(int ring, int cycle) {
  if (ring < 0 || ring >= StopwatchRings) return;
  // Read before taking the lock, so that waiting for it does not delay the stamp.
  UniformTime now = clock_();
  std::lock_guard<std::mutex> guard(lock_);
  rings_[ring].Store(cycle, now);
}

void Stopwatch::SetArrivalTime() {
  UniformTime now = clock_();
  std::lock_guard<std::mutex> guard(lock_);
  arrival_ = now;
}

UniformTime Stopwatch::GetArrivalTime() const {
  std::lock_guard<std::mutex> guard(lock_);
  return arrival_;
}

// Files the time of the last SetArrivalTime, not the current one, so work done between the two
// calls is not counted.
void Stopwatch::TimeArrival(int ring, int cycle) {
  if (ring < 0 || ring >= StopwatchRings) return;
  std::lock_guard<std::mutex> guard(lock_);
  rings_[ring].Store(cycle, arrival_);
}

void Stopwatch::TimeEvent(int index) {
  if (index != 0) return;
  UniformTime now = clock_();
  std::lock_guard<std::mutex> guard(lock_);
  event_ = now;
}

// The microsecond part may be negative: from 10 s 900000 to 11 s 100000 gives 1000 - 800 = 200 ms.
double Stopwatch::RawMs(const UniformTime& from, const UniformTime& to) {
  return static_cast<double>(to.sec - from.sec) * 1000.0 +
         static_cast<double>(to.usec - from.usec) * 0.001;
}

// Takes the lock itself, and std::mutex is not recursive, so methods already holding it repeat the
// division instead of calling this.
float Stopwatch::ScaledMs(const UniformTime& from, const UniformTime& to) const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<float>(RawMs(from, to)) / scale_;
}

float Stopwatch::MsCheckBetween(int ring_a, int ring_b, int cycle, float fallback) const {
  if (ring_a < 0 || ring_a >= StopwatchRings || ring_b < 0 || ring_b >= StopwatchRings) {
    return fallback;
  }
  std::lock_guard<std::mutex> guard(lock_);
  // Checked under the same lock as the reads below, so no stamp can change in between.
  if (!rings_[ring_a].IsKnown(cycle) || !rings_[ring_b].IsKnown(cycle)) return fallback;
  return static_cast<float>(RawMs(rings_[ring_a].At(cycle), rings_[ring_b].At(cycle))) / scale_;
}

float Stopwatch::TimeElapsed(int ring, int cycle) const {
  if (ring < 0 || ring >= StopwatchRings) return 0.0f;
  UniformTime now = clock_();
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<float>(RawMs(rings_[ring].At(cycle), now)) / scale_;
}

float Stopwatch::TimeElapsed_E(int index) const {
  if (index != 0) return 0.0f;
  UniformTime now = clock_();
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<float>(RawMs(event_, now)) / scale_;
}

UniformTime Stopwatch::GetRawData_Event(int index) const {
  std::lock_guard<std::mutex> guard(lock_);
  return index == 0 ? event_ : UniformTime{};
}

UniformTime Stopwatch::GetRawData(int ring, int cycle) const {
  if (ring < 0 || ring >= StopwatchRings) return UniformTime{};
  std::lock_guard<std::mutex> guard(lock_);
  return rings_[ring].At(cycle);
}

bool Stopwatch::HasStamp(int ring, int cycle) const {
  if (ring < 0 || ring >= StopwatchRings) return false;
  std::lock_guard<std::mutex> guard(lock_);
  return rings_[ring].IsKnown(cycle);
}

UniformTime Stopwatch::FormatTime(const timeval& time) {
  UniformTime out;
  out.sec = time.tv_sec;
  out.usec = time.tv_usec;
  return out;
}

timeval Stopwatch::DeFormatTime(const UniformTime& time) {
  timeval out;
  out.tv_sec = static_cast<time_t>(time.sec);
  out.tv_usec = static_cast<suseconds_t>(time.usec);
  return out;
}

// Compares the last two SenseReceived stamps with the nominal step, so both cycles need their
// stamp first. With a step of 100 and stamps 110 ms apart, m is 1.1 and a scale of 1 becomes 0.9 +
// 0.11 = 1.01.
void Stopwatch::Estimate_correction_factor() {
  const int c = current_cycle_.load();
  std::lock_guard<std::mutex> guard(lock_);
  if (ServerParam::simulator_step <= 0) return;
  const double m = RawMs(rings_[SenseReceived].At(c - 1), rings_[SenseReceived].At(c)) /
                   ServerParam::simulator_step;
  // Ratios outside this window, such as 2 after a missed step, would distort the average and are
  // ignored.
  if (m > 0.5 && m < 1.5) scale_ = 0.9f * scale_ + 0.1f * static_cast<float>(m);
}

// One lock covers the whole loop, so no reader finds only some rings shifted.
void Stopwatch::TimeShift() {
  std::lock_guard<std::mutex> guard(lock_);
  for (TimedDataArray<UniformTime, 4>& ring : rings_) ring.TimeShift();
}

float Stopwatch::Scale() const {
  std::lock_guard<std::mutex> guard(lock_);
  return scale_;
}
