/*
 * Tracks moves, time and the extra tube during an attempt and reports each star as it is lost.
 * OnStartLevel resets the attempt, OnPlayerMove starts the timer and Update watches it.
 * OnFinishLevel works the stars out again from the raw counts, then newStars holds the stored
 * result.
 */
#include "progress/StarsManager.h"

#include <fmt/format.h>

#include "engine/Time.h"
#include "progress/GameSettings.h"

void StarsManager::Awake() {
  if (!instance.Claim(this)) return;
}

void StarsManager::OnDestroy() {
  instance.Release(this);
}

int StarsManager::levelTimerSecs() {
  // The setting is in minutes: 3 gives 180 seconds.
  return GameSettings::TimeLimit() * 60;
}

void StarsManager::OnStartLevel() {
  currentLevelSteps = 0;
  playTime = -1;
  ifTubeNotAdded = true;
  maxLevelSteps = GameSettings::MovesLimit();
  RefreshMovesText();
  newStars = {true, true, true};
}

void StarsManager::OnPlayerMove() {
  // Comparing the count before the move makes the loss fire once: with a limit of 20, only move 21
  // sees 20 here.
  const int before = currentLevelSteps;
  ++currentLevelSteps;
  if (before == 0) {
    firstMoveTime = engine::Time::time;
    playTime = 0;
  } else if (before == maxLevelSteps) {
    // This move goes over the limit.
    LoseStarAt(3);
  }
  RefreshMovesText();
}

void StarsManager::Update() {
  if (playTime >= 0) playTime += engine::Time::deltaTime;
  if (playTime >= float(levelTimerSecs()) && newStars[1] && currentLevelSteps > 0) {
    LoseStarAt(2);
    // Stops the timer, so playTime no longer tells the attempt's length.
    playTime = -1;
  }
}

void StarsManager::OnAddingTube() {
  ifTubeNotAdded = false;
  LoseStarAt(1);
}

void StarsManager::OnFinishLevel() {
  const int level = GameSettings::CurrentLevel();
  // Must be read before SetLevelStars stores the merged result.
  oldStars = GameSettings::GetLevelStars(level);
  const std::array<bool, 3> stars = {
      ifTubeNotAdded,
      float(levelTimerSecs()) >= engine::Time::time - firstMoveTime,
      maxLevelSteps >= currentLevelSteps,
  };
  newStars = GameSettings::SetLevelStars(level, stars);
}

void StarsManager::LoseStarAt(int starIndex) {
  // The panel shows the stars still held plus the one being lost, so it is told before the flag goes.
  if (LoseStar) LoseStar(newStars, starIndex);
  newStars[size_t(starIndex - 1)] = false;
}

// With a limit of 20 and an offset of 3: up to 16 is plain, 17 to 19 redden the count, 20 reddens
// everything, 21 to 23 use redAlphaColor, and 24 onwards gives no text.
std::string StarsManager::MovesText(int steps, int maxSteps) {
  const int s = steps, m = maxSteps;
  if (m - s > dangerRangeOffset) return fmt::format("{0} / {1}", s, m);
  if (s < m) return fmt::format("{0}{1}{2} / {3}{4}{5}", redColor, s, endColor, whiteColor, m, endColor);
  if (s == m) return fmt::format("{0}{1} / {2}{3}", redColor, s, m, endColor);
  if (s < m + 4) return fmt::format("{0}{1} / {2}{3}", redAlphaColor, s, m, endColor);
  return {};
}

void StarsManager::RefreshMovesText() {
  movesText_ = MovesText(currentLevelSteps, maxLevelSteps);
  if (UpdateCurrentLvlMoves) UpdateCurrentLvlMoves(movesText_);
}

nlohmann::json StarsManager::DumpState() const {
  return {
      {"currentLevelSteps", currentLevelSteps},
      {"maxLevelSteps", maxLevelSteps},
      {"movesText", movesText_},
      {"playTime", playTime},
      {"firstMoveTime", firstMoveTime},
      {"ifTubeNotAdded", ifTubeNotAdded},
      {"levelTimerSecs", levelTimerSecs()},
      {"newStars", newStars},
      {"oldStars", oldStars},
  };
}

void StarsManager::DumpSummary(nlohmann::json& out) const {
  out["currentLevelSteps"] = currentLevelSteps;
  out["movesText"] = movesText_;
  out["newStars"] = newStars;
}
