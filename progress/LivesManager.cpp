/*
 * Works out the player's lives from one stored number, the lives-clock second at which all of them
 * are back, so nothing has to run while the game is closed. Losing a life moves that second later
 * and winning one moves it earlier; the count and the countdown compare it with Now(). When Now()
 * gives nothing, lives read as full and no new time is stored. GetCurrentLiveCount may write to
 * the settings, while CountFor does not. A coroutine begun in Start keeps the display hooks and
 * timerText_ fresh.
 */
#include "progress/LivesManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "progress/GameSettings.h"

namespace {

// Days from 0001-01-01 to the given date of the proleptic Gregorian calendar.
int64_t DaysFromYearOne(int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day last, so it never shifts the months before it. For
  // 0001-01-01 the year becomes 0, doy is 306 and the result is 306 - 306 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t fromCivilEpoch = era * 146097 + int64_t(doe);  // days since 0000-03-01
  return fromCivilEpoch - 306;                                 // 0001-01-01 is 306 days later
}

// Stored values are 32-bit; a sum that would not fit stops at the nearest end instead of wrapping.
int ClampToInt(int64_t v) {
  return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void LivesManager::Awake() {
  if (!instance.Claim(this)) return;
  oneSecond_ = engine::WaitForSeconds{1};
}

void LivesManager::Start() {
  TotalSecToGetLive = GameSettings::TotalMinsToGetLive * 60;
  StartCoroutine(UpdateLives());
}

void LivesManager::OnDestroy() {
  instance.Release(this);
}

namespace {
// Seconds of the local date and time of a moment since 0001-01-01 00:00:00, less LivesDeltaTime.
int64_t LivesSeconds(std::chrono::system_clock::time_point moment) {
  const std::time_t t =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
  std::tm local{};
  localtime_r(&t, &local);
  const int64_t days =
      DaysFromYearOne(int64_t(local.tm_year) + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
  const int64_t seconds = days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return seconds - int64_t(GameSettings::LivesDeltaTime);
}
}  // namespace

int LivesManager::LivesClockAt(std::chrono::system_clock::time_point moment) {
  return ClampToInt(LivesSeconds(moment));
}

std::optional<int> LivesManager::LivesClockOf(std::chrono::system_clock::time_point moment) {
  const int64_t seconds = LivesSeconds(moment);
  if (seconds != ClampToInt(seconds)) return std::nullopt;
  return int(seconds);
}

int LivesManager::GetTimeNow() {
  return LivesClockAt(engine::Clock::Now());
}

std::optional<int64_t> LivesManager::Now() {
  const engine::Clock::TimePoint wall = engine::Clock::Now();
  if (const auto now = LivesClockOf(wall)) return *now;
  static bool said = false;
  if (!said) {
    said = true;
    engine::Debug::LogWarning("lives: the clock reads " + engine::Clock::Format(wall) +
                              ", beyond what the lives clock holds; the lives read full until it is back");
  }
  return std::nullopt;
}

int64_t LivesManager::FullRefillSeconds() const {
  return int64_t(GameSettings::MaxLivesCount) * TotalSecToGetLive;
}

int LivesManager::GetCurrentLiveCount() {
  const std::optional<int64_t> clock = Now();
  if (!clock) return GameSettings::MaxLivesCount;
  const int64_t now = *clock;
  const int64_t full = GameSettings::TimeToGetMaxLives();
  const int64_t perLife = std::max(TotalSecToGetLive, 1);
  // With 600 seconds per life and the refill 1250 seconds ahead, (3000 - 1250) / 600 gives 2
  // lives. A refill 3500 seconds ahead still gives 0 through truncation; from 3600 on the result
  // is negative and the restart below runs.
  const int64_t count = (now + FullRefillSeconds() - full) / perLife;  // truncates toward zero
  if (count >= 0) return int(std::min<int64_t>(count, GameSettings::MaxLivesCount));
  // The refill lies further ahead than it can: the clock was set back. Start the refill again from now.
  GameSettings::TimeToGetMaxLives(ClampToInt(now + FullRefillSeconds()));
  return 0;
}

void LivesManager::OnLoseLive() {
  if (const std::optional<int64_t> now = Now()) {
    int64_t full = GameSettings::TimeToGetMaxLives();
    // A refill time in the past is brought up to now first. Left 400 seconds behind, it would end
    // only 200 seconds ahead after the loss, and the life would be back early.
    if (full < *now) {
      full = *now;
      GameSettings::TimeToGetMaxLives(int(*now));
    }
    GameSettings::TimeToGetMaxLives(ClampToInt(full + TotalSecToGetLive));
    if (PlayLoseLiveParticle) PlayLoseLiveParticle();
  }
  UpdateLivesUI();
  // Only attempts at the furthest level count, and they count even when the clock gave nothing and
  // no life was charged.
  if (GameSettings::MaxLevel() == GameSettings::CurrentLevel())
    GameSettings::LastLevelTotalAttempts(GameSettings::LastLevelTotalAttempts() + 1);
}

namespace {

bool OnBeginnerLevel() {
  const int level = GameSettings::CurrentLevel();
  return level >= GameSettings::minLevelToDisableHearts && level <= GameSettings::maxLevelToDisableHearts;
}

}  // namespace

// The beginner exemption sits here and not in OnLoseLive, so calling that directly costs a life on
// levels 1 to 10 too.
void LivesManager::OnFirstMove() {
  if (!OnBeginnerLevel()) OnLoseLive();
}

void LivesManager::OnGainLive() {
  if (OnBeginnerLevel()) return;
  const int64_t full = GameSettings::TimeToGetMaxLives();
  // Now() serves only as a check that the clock is readable. With lives already full the time just
  // slips further into the past, which OnLoseLive evens out by starting from now.
  if (full > 0 && Now()) GameSettings::TimeToGetMaxLives(ClampToInt(full - TotalSecToGetLive));
  if (UpdateLivesCount) UpdateLivesCount();
  if (EnableCompleteLevelLiveAnim) EnableCompleteLevelLiveAnim();
}

float LivesManager::GetTimeToGetLive() const {
  return float(TimeToNextLife(GameSettings::TimeToGetMaxLives()));
}

int64_t LivesManager::TimeToNextLife(int64_t full) const {
  const std::optional<int64_t> now = Now();
  if (!now) return 0;
  const int64_t d = full - *now;
  if (d <= 0) return 0;
  // A whole number of lives away means the next one is a full life's time away, not due now.
  const int64_t perLife = std::max(TotalSecToGetLive, 1);
  // 1250 seconds to the full refill leave 50 until the next life; 1200 leave a remainder of 0,
  // reported as 600.
  const int64_t rest = d % perLife;
  return rest == 0 ? perLife : rest;
}

// Same sum as GetCurrentLiveCount, but a negative result is clamped to 0 without restarting the
// refill, so a state dump changes nothing.
int LivesManager::CountFor(int64_t full) const {
  const std::optional<int64_t> now = Now();
  if (!now) return GameSettings::MaxLivesCount;
  const int64_t count = (*now + FullRefillSeconds() - full) / std::max(TotalSecToGetLive, 1);
  return int(std::clamp<int64_t>(count, 0, GameSettings::MaxLivesCount));
}

int LivesManager::SecondsToMaxLives() const {
  const std::optional<int64_t> now = Now();
  if (!now) return 0;
  const int64_t d = int64_t(GameSettings::TimeToGetMaxLives()) - *now;
  return int(std::clamp<int64_t>(d, 0, FullRefillSeconds()));
}

std::string LivesManager::DisplayTime(float timeToDisplay) {
  // Written as a negated comparison so that NaN also reads as "Full"; 605 seconds gives "10:5".
  if (!(timeToDisplay > 0)) return "Full";
  const float minutes = std::floor(timeToDisplay / 60);
  const float seconds = std::floor(std::fmod(timeToDisplay, 60.0f));
  return fmt::format("{0}:{1}", int64_t(minutes), int64_t(seconds));
}

void LivesManager::UpdateLivesUI() {
  if (UpdateLivesCount) UpdateLivesCount();
  // Kept even when no timer hook is set, since DumpState and DumpSummary report it.
  timerText_ = DisplayTime(GetTimeToGetLive());
  if (UpdateLivesTimer) UpdateLivesTimer(timerText_);
}

engine::Routine LivesManager::UpdateLives() {
  for (;;) {
    UpdateLivesUI();
    co_await oneSecond_;
  }
}

nlohmann::json LivesManager::DumpState(int storedFull) const {
  const std::optional<int64_t> now = Now();
  const int64_t d = now ? int64_t(storedFull) - *now : 0;
  return {
      {"count", CountFor(storedFull)}, {"timerText", DisplayTime(float(TimeToNextLife(storedFull)))},
      {"shownTimerText", timerText_},  {"secondsToMaxLives", std::clamp<int64_t>(d, 0, FullRefillSeconds())},
      {"livesClock", GetTimeNow()},    {"TotalSecToGetLive", TotalSecToGetLive},
  };
}

void LivesManager::DumpSummary(nlohmann::json& out) const {
  out["timerText"] = timerText_;
}
