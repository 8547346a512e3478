// The stopwatch on an injected clock.
#include "runtime/stopwatch.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "runtime/serverparam.h"

namespace {

// The fake time in microseconds, shared by the tests; SetUp sets it back to the base time.
long long g_now_us = 0;
UniformTime fake_clock() {
  UniformTime t;
  t.sec = g_now_us / 1000000;
  t.usec = g_now_us % 1000000;
  return t;
}
// Sets the time to ms after a fixed base. It does not advance the clock, so successive calls in a
// test are all measured from the same base.
void at_ms(double ms) { g_now_us = 1700000000LL * 1000000 + static_cast<long long>(ms * 1000); }

class StopwatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    at_ms(0);
    watch.SetClock(fake_clock);
  }
  Stopwatch watch;
};

TEST_F(StopwatchTest, IntervalBetweenTwoStampsOfACycle) {
  at_ms(10);
  watch.TimeNow(BehaveBegin, 7);
  at_ms(22.5);
  watch.TimeNow(BehaveEnd, 7);
  EXPECT_FLOAT_EQ(watch.MsCheckBetween(BehaveBegin, BehaveEnd, 7, -1.0f), 12.5f);
  // Either stamp missing, or its slot reused by cycle 7 + 4: the fallback.
  EXPECT_FLOAT_EQ(watch.MsCheckBetween(BehaveBegin, BehaveEnd, 8, -1.0f), -1.0f);
  watch.TimeNow(BehaveEnd, 11);
  EXPECT_FLOAT_EQ(watch.MsCheckBetween(BehaveBegin, BehaveEnd, 7, -1.0f), -1.0f);
  // An event index of 99 also gives the fallback.
  EXPECT_FLOAT_EQ(watch.MsCheckBetween(BehaveBegin, 99, 7, -1.0f), -1.0f);
}

TEST_F(StopwatchTest, IntervalAcrossASecondBoundary) {
  g_now_us = 5 * 1000000LL + 999000;
  watch.TimeNow(SenseReceived, 1);
  // From 5.999 s to 6.004 s: the microsecond parts differ by -995000, and the extra second brings
  // that to 5000, or 5 ms.
  g_now_us = 6 * 1000000LL + 4000;
  EXPECT_FLOAT_EQ(watch.TimeElapsed(SenseReceived, 1), 5.0f);
}

// Sense_body arrivals gap milliseconds apart with a 100 ms step: the scale afterwards.
struct ScaleCase {
  double gap;
  float scale;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// its messages instead of raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.gap << " ms gap"; }

class ScaleTest : public StopwatchTest, public ::testing::WithParamInterface<ScaleCase> {};

// A tenth of the relative deviation goes into the scale: a 120 ms gap is 20 percent long and gives
// 1.02. Gaps of 50, 150 and 200 ms leave it at 1.
TEST_P(ScaleTest, CorrectionFactorFollowsOnlyPlausibleGaps) {
  // The expected scales hold only for a 100 ms step.
  ASSERT_EQ(ServerParam::simulator_step, 100);
  at_ms(1000);
  watch.TimeNow(SenseReceived, 4);
  at_ms(1000 + GetParam().gap);
  watch.TimeNow(SenseReceived, 5);
  // The estimate works from the current cycle, so it must be set after both stamps are in place
  // and before the call.
  watch.SetCurrentCycle(5);
  watch.Estimate_correction_factor();
  EXPECT_NEAR(watch.Scale(), GetParam().scale, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Gaps, ScaleTest,
                         ::testing::Values(ScaleCase{120, 1.02f}, ScaleCase{100, 1.0f},
                                           ScaleCase{80, 0.98f}, ScaleCase{150, 1.0f},
                                           ScaleCase{200, 1.0f}, ScaleCase{50, 1.0f}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                           // Test names may hold only letters, digits and underscores; the cast to
                           // int avoids the decimal point that to_string would write for a double.
                           return "gap_" + std::to_string(static_cast<int>(info.param.gap)) + "ms";
                         });

TEST_F(StopwatchTest, ScaleDividesEveryInterval) {
  at_ms(0);
  watch.TimeNow(SenseReceived, 0);
  at_ms(120);
  watch.TimeNow(SenseReceived, 1);
  watch.SetCurrentCycle(1);
  watch.Estimate_correction_factor();  // 1.02
  at_ms(120 + 51);
  // 51 ms on the clock divided by the scale of 1.02 gives 50 ms.
  EXPECT_NEAR(watch.TimeElapsed(SenseReceived, 1), 50.0f, 1e-4);
}

TEST_F(StopwatchTest, TimeShiftMovesEveryStampBackOneCycle) {
  at_ms(40);
  watch.TimeNow(UpdateBegin, 10);
  at_ms(45);
  watch.TimeNow(WaitEnd, 10);
  watch.TimeShift();
  EXPECT_TRUE(watch.HasStamp(UpdateBegin, 9));
  EXPECT_FALSE(watch.HasStamp(UpdateBegin, 10));
  // Both stamps moved together, so their interval is still 45 - 40 = 5 ms.
  EXPECT_FLOAT_EQ(watch.MsCheckBetween(UpdateBegin, WaitEnd, 9, -1.0f), 5.0f);
}

TEST_F(StopwatchTest, NegativeCycleLandsInTheLastSlot) {
  at_ms(7);
  watch.TimeNow(ControlWake, -1);
  // With four slots, cycle -1 belongs in slot 3, whereas -1 % 4 is -1 in C++. The stamp remembers
  // its cycle, so cycle 3 writing there makes the lookup for -1 fail.
  EXPECT_TRUE(watch.HasStamp(ControlWake, -1));
  watch.TimeNow(ControlWake, 3);  // the same slot
  EXPECT_FALSE(watch.HasStamp(ControlWake, -1));
}

TEST_F(StopwatchTest, ArrivalAndEventStamps) {
  at_ms(300);
  watch.SetArrivalTime();
  at_ms(310);
  watch.TimeArrival(SightReceived, 2);
  // The stamp holds the arrival time noted at 300 ms, not the 310 ms of the call. Comparing usec
  // alone works because both times lie in the same second.
  EXPECT_EQ(watch.GetRawData(SightReceived, 2).usec, fake_clock().usec - 10000);
  watch.TimeEvent(0);
  at_ms(335);
  EXPECT_FLOAT_EQ(watch.TimeElapsed_E(0), 25.0f);
  UniformTime event = watch.GetRawData_Event(0);
  timeval raw = Stopwatch::DeFormatTime(event);
  UniformTime back = Stopwatch::FormatTime(raw);
  EXPECT_EQ(back.sec, event.sec);
  EXPECT_EQ(back.usec, event.usec);
}

}  // namespace
