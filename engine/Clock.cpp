#include "engine/Clock.h"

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
}  // namespace

Clock::TimePoint Clock::Now() {
  if (!S().set) return std::chrono::system_clock::now();
  return S().fixed + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                         std::chrono::duration<double>(S().carried));
}

void Clock::Set(TimePoint t) {
  S().set = true;
  S().fixed = t;
  S().carried = 0;
}

void Clock::UseSystem() { S() = ClockState{}; }
bool Clock::IsSet() { return S().set; }

void Clock::Advance(double seconds) {
  if (S().set && seconds > 0) S().carried += seconds;
}

std::optional<Clock::TimePoint> Clock::Parse(std::string_view text) {
  std::string s(text);
  if (s.empty()) return std::nullopt;
  bool digitsOnly = s.find_first_not_of("0123456789") == std::string::npos;
  if (digitsOnly) {
    if (s.size() > 12) return std::nullopt;
    return TimePoint(std::chrono::seconds(std::stoll(s)));
  }
  std::tm tm{};
  int y, mo, d, h, mi, se;
  char tail[4] = {0};
  int n = std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%3s", &y, &mo, &d, &h, &mi, &se, tail);
  if (n < 6) return std::nullopt;
  bool utc = n == 7 && std::string(tail) == "Z";
  if (n == 7 && !utc) return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 60)
    return std::nullopt;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  tm.tm_isdst = -1;
  std::time_t t = utc ? timegm(&tm) : std::mktime(&tm);
  if (t == std::time_t(-1)) return std::nullopt;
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
