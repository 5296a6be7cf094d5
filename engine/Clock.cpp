#include "engine/Clock.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {

namespace {
struct ClockState {
  bool set = false;
  Clock::TimePoint fixed{};
  double carried = 0;  // seconds not yet added to `fixed`
};
ClockState& S() {
  static ClockState s;
  return s;
}

using Ticks = Clock::TimePoint::duration;
}  // namespace

Clock::TimePoint Clock::Later(TimePoint t, double seconds) {
  if (std::isnan(seconds) || seconds == 0) return t;
  // Worked out in seconds of a double first: a sum past the range never reaches the 64-bit ticks.
  const double ticksPerSecond = double(Ticks::period::den) / double(Ticks::period::num);
  const double target = double(t.time_since_epoch().count()) + seconds * ticksPerSecond;
  // A little inside +-2^63, so that the rounding of the double sum can never hide an overflow.
  constexpr double kTop = 9.2233720368547e18;
  if (target >= kTop) return TimePoint::max();
  if (target <= -kTop) return TimePoint::min();
  // A step that fits the ticks is added exactly, as frame after frame adds them.
  if (std::fabs(seconds) < 9e9)
    return t + std::chrono::duration_cast<Ticks>(std::chrono::duration<double>(seconds));
  return TimePoint(Ticks(Ticks::rep(target)));
}

Clock::TimePoint Clock::Now() {
  if (!S().set) return std::chrono::system_clock::now();
  return Later(S().fixed, S().carried);
}

void Clock::Set(TimePoint t) {
  S().set = true;
  S().fixed = t;
  S().carried = 0;
}

void Clock::UseSystem() {
  S() = ClockState{};
}
bool Clock::IsSet() {
  return S().set;
}

void Clock::Advance(double seconds) {
  if (S().set && seconds > 0) S().carried += seconds;
}

std::optional<Clock::TimePoint> Clock::Parse(std::string_view text, bool* outOfRange) {
  auto refuse = [outOfRange](bool beyond) -> std::optional<TimePoint> {
    if (outOfRange) *outOfRange = beyond;
    return std::nullopt;
  };
  constexpr bool kNotATime = false;
  constexpr bool kOutOfRange = true;
  std::string s(text);
  if (s.empty()) return refuse(kNotATime);
  std::time_t t = 0;
  bool digitsOnly = s.find_first_not_of("0123456789") == std::string::npos;
  if (digitsOnly) {
    int64_t seconds = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), seconds);
    if (ec == std::errc::result_out_of_range) return refuse(kOutOfRange);
    if (ec != std::errc() || end != s.data() + s.size()) return refuse(kNotATime);
    t = std::time_t(seconds);
  } else {
    std::tm tm{};
    int y, mo, d, h, mi, se;
    char tail[4] = {0};
    int used = 0;
    int n = std::sscanf(s.c_str(), "%5d-%2d-%2dT%2d:%2d:%2d%n%3s", &y, &mo, &d, &h, &mi, &se, &used, tail);
    if (n < 6) return refuse(kNotATime);
    const std::string rest = s.substr(size_t(used));
    const bool utc = rest == "Z";
    if (!rest.empty() && !utc) return refuse(kNotATime);
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 60)
      return refuse(kNotATime);
    if (y < 0) return refuse(kNotATime);
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = se;
    tm.tm_isdst = -1;
    t = utc ? timegm(&tm) : std::mktime(&tm);
    // mktime's error value is also one second before 1970 UTC, which is a time like any other.
    if (t == std::time_t(-1) && !(tm.tm_year == 69 || tm.tm_year == 70)) return refuse(kNotATime);
  }
  if (int64_t(t) < kEarliestSecond || int64_t(t) > kLatestSecond) return refuse(kOutOfRange);
  return std::chrono::system_clock::from_time_t(t);
}

std::string Clock::Format(TimePoint t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

}  // namespace engine
