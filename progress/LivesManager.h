#pragma once
// The player's lives: at most five; the first move of an attempt costs one outside the beginner levels,
// a win gives it back, and spent lives return one every ten minutes of local time, also while the game
// is closed. The whole state is one stored number, the second on the lives clock at which the lives
// are full again; the count and the countdown are worked out from it, so changing the device clock moves
// the refill with it. The lives display is refreshed once a second.
//
// The game screen wires the hooks below; until it does, the count and the timer text can be read here
// and in the state dump.
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/InstanceSlot.h"
#include "engine/Routine.h"

class LivesManager : public engine::ComponentT<LivesManager> {
 public:
  static inline engine::InstanceSlot<LivesManager> instance;

  // Seconds per life. Set again on the first frame; it already holds the value before, so the count can
  // be asked for by components that start earlier.
  int TotalSecToGetLive = 600;

  // The game screen's lives display.
  std::function<void()> UpdateLivesCount;
  std::function<void(const std::string& timerFormated)> UpdateLivesTimer;
  std::function<void()> PlayLoseLiveParticle;
  std::function<void()> EnableCompleteLevelLiveAnim;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The lives clock: local date and time as seconds since 0001-01-01 00:00:00, less
  // GameSettings::LivesDeltaTime, as a 32-bit number (seconds since 1997-05-23 16:00:00 local time).
  // Its 32 bits hold 1929-05-05 12:45:52 to 2065-06-10 19:14:07 local time; beyond that it reads the
  // nearest end.
  static int GetTimeNow();
  // The same for any moment.
  static int LivesClockAt(std::chrono::system_clock::time_point moment);
  // The lives clock of a moment, or nothing when the moment lies beyond what the clock holds. While
  // the wall clock is there no refill can be measured, so the lives read full, the timer "Full", and
  // spending or winning back a life stores nothing: the stored refill time waits, unchanged, for the
  // clock to come back.
  static std::optional<int> LivesClockOf(std::chrono::system_clock::time_point moment);

  // Lives now, 0-5. A lives clock that went back by more than the whole refill makes it 0 and restarts
  // the refill from now.
  int GetCurrentLiveCount();
  void OnLoseLive();
  // The first move of an attempt: costs a life, except on the beginner levels.
  void OnFirstMove();
  // Gives one life back, except on the beginner levels.
  void OnGainLive();
  // Seconds until the next life comes back; 0 when the lives are full.
  float GetTimeToGetLive() const;
  // Seconds until all lives are back, 0-3000.
  int SecondsToMaxLives() const;
  // Refreshes the count and the timer text.
  void UpdateLivesUI();
  // "Full" when nothing is left to wait for, else minutes and seconds without leading zeros ("9:5").
  static std::string DisplayTime(float timeToDisplay);

  const std::string& timerText() const { return timerText_; }
  // The lives as they stand for a stored refill time, worked out without storing anything.
  nlohmann::json DumpState(int storedFull) const;
  void DumpSummary(nlohmann::json& out) const override;

 private:
  engine::Routine UpdateLives();
  int64_t FullRefillSeconds() const;
  int64_t TimeToNextLife(int64_t full) const;
  int CountFor(int64_t full) const;
  // The lives clock now, or nothing (with one log line per run) when the wall clock lies beyond it.
  static std::optional<int64_t> Now();

  engine::WaitForSeconds oneSecond_{1};  // the refresh interval
  std::string timerText_;
};
