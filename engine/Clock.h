#pragma once
// The wall clock the game reads for anything measured in local time (lives refill, daily reminders).
// Automation can set it; a set clock then moves on with the engine's frame time, so a script that
// runs ten minutes of frames also moves the clock ten minutes.
//
// Time points count nanoseconds in 64 bits, which holds 1677-09-21T00:12:44Z to 2262-04-11T23:47:16Z.
// Parse refuses any time outside that range, and a set clock that runs on stops at its end.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Clock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static TimePoint Now();
  static void Set(TimePoint t);
  static void UseSystem();
  static bool IsSet();
  // Called by the engine once per frame with the frame's real seconds.
  static void Advance(double seconds);

  // "2026-12-22T10:00:00" (local time), the same with a trailing "Z" (UTC), or seconds since the epoch.
  // Nothing for a text that is not such a time or names a time outside the range above; `outOfRange`
  // then says which of the two.
  static std::optional<TimePoint> Parse(std::string_view text, bool* outOfRange = nullptr);
  // Local time as "YYYY-MM-DDTHH:MM:SS".
  static std::string Format(TimePoint t);

  // The whole seconds since the epoch a time point can hold, both ends included.
  static constexpr int64_t kEarliestSecond = -9'223'372'036;
  static constexpr int64_t kLatestSecond = 9'223'372'036;
  // The same in words, for messages.
  static constexpr const char* kRangeText = "1677-09-21T00:12:44Z to 2262-04-11T23:47:16Z";

  // t moved by the seconds given, stopping at the ends of the range instead of overflowing.
  static TimePoint Later(TimePoint t, double seconds);
};

}  // namespace engine
