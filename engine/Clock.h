#pragma once
// The wall clock the game reads for anything measured in local time (lives refill, daily reminders).
// Automation can set it; a set clock then moves on with the engine's frame time, so a script that
// runs ten minutes of frames also moves the clock ten minutes.
#include <chrono>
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
  static std::optional<TimePoint> Parse(std::string_view text);
  // Local time as "YYYY-MM-DDTHH:MM:SS".
  static std::string Format(TimePoint t);
};

}  // namespace engine
