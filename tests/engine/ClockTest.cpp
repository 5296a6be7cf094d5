// The wall clock: the times it reads, the range its 64-bit nanoseconds hold, and a set clock that runs
// on to the end of that range.
#include "engine/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

using engine::Clock;

TEST(Clock, ReadsTimesInsideItsRangeAndRefusesTheOthers) {
  enum Outcome { kTime, kOutOfRange, kNotATime };
  const struct {
    const char* text;
    Outcome outcome;
    int64_t epochSeconds;  // of a time read (all of them UTC or epoch seconds)
  } cases[] = {
      {"2026-12-22T10:00:00Z", kTime, 1797933600},
      {"0", kTime, 0},
      {"1797933600", kTime, 1797933600},
      {"1677-09-21T00:12:44Z", kTime, Clock::kEarliestSecond},
      {"2262-04-11T23:47:16Z", kTime, Clock::kLatestSecond},
      {"9223372036", kTime, Clock::kLatestSecond},
      {"1677-09-21T00:12:43Z", kOutOfRange, 0},
      {"2262-04-11T23:47:17Z", kOutOfRange, 0},
      {"2263-01-01T00:00:00", kOutOfRange, 0},
      {"9999-12-31T23:59:59", kOutOfRange, 0},
      {"1600-01-01T00:00:00", kOutOfRange, 0},
      {"9223372037", kOutOfRange, 0},
      {"999999999999", kOutOfRange, 0},
      {"12345678901234567890123", kOutOfRange, 0},
      {"noon", kNotATime, 0},
      {"", kNotATime, 0},
      {"-5", kNotATime, 0},
      {"2026-13-01T00:00:00", kNotATime, 0},
      {"2026-12-22T10:00:00X", kNotATime, 0},
      {"2026-12-22T10:00:00Zulu", kNotATime, 0},
  };
  for (const auto& c : cases) {
    bool outOfRange = !(c.outcome == kOutOfRange);  // the opposite, so the answer must set it
    const std::optional<Clock::TimePoint> t = Clock::Parse(c.text, &outOfRange);
    EXPECT_EQ(t.has_value(), c.outcome == kTime) << c.text;
    if (t) {
      EXPECT_EQ(std::chrono::system_clock::to_time_t(*t), c.epochSeconds) << c.text;
    } else {
      EXPECT_EQ(outOfRange, c.outcome == kOutOfRange) << c.text;
    }
  }
  // Local times a day inside either end, whatever the time zone.
  EXPECT_TRUE(Clock::Parse("1677-09-22T12:00:00"));
  EXPECT_TRUE(Clock::Parse("2262-04-10T12:00:00"));
}

TEST(Clock, LaterStopsAtTheEndsOfTheRange) {
  const Clock::TimePoint latest = *Clock::Parse("2262-04-11T23:47:16Z");
  const Clock::TimePoint earliest = *Clock::Parse("1677-09-21T00:12:44Z");
  EXPECT_EQ(Clock::Later(latest, 86400), Clock::TimePoint::max());
  EXPECT_EQ(Clock::Later(latest, 1e300), Clock::TimePoint::max());
  EXPECT_EQ(Clock::Later(Clock::TimePoint::max(), 1.0 / 60), Clock::TimePoint::max());
  EXPECT_EQ(Clock::Later(earliest, -86400), Clock::TimePoint::min());
  EXPECT_EQ(Clock::Later(earliest, -1e300), Clock::TimePoint::min());
  // Inside the range a step lands where it should, even one longer than the ticks of a duration hold.
  EXPECT_EQ(Clock::Later(latest, -0.5), latest - std::chrono::milliseconds(500));
  EXPECT_EQ(std::chrono::system_clock::to_time_t(Clock::Later(earliest, 1e10)),
            Clock::kEarliestSecond + 10'000'000'000);
  EXPECT_EQ(Clock::Later(latest, 0), latest);
}

TEST(Clock, ASetClockRunsOnToTheEndOfItsRangeAndStops) {
  Clock::Set(*Clock::Parse("2262-04-11T23:47:10Z"));
  Clock::Advance(5);
  EXPECT_EQ(std::chrono::system_clock::to_time_t(Clock::Now()), Clock::kLatestSecond - 1);
  for (int i = 0; i < 4; ++i) Clock::Advance(1e9);  // far past the end
  EXPECT_EQ(Clock::Now(), Clock::TimePoint::max());
  EXPECT_FALSE(Clock::Format(Clock::Now()).empty());
  Clock::UseSystem();
}

}  // namespace
