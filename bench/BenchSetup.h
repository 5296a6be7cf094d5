#pragma once
// The state of a fresh install for a benchmark that runs the game's scene in the process: in-memory
// preferences with the built-in key material, settings as a new run has them, a fixed wall clock, a
// seeded generator, notifications only recorded, and the real assets.
#include <memory>
#include <string>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "platform/INotificationService.h"
#include "platform/RecordingNotificationService.h"
#include "progress/GameSettings.h"
#include "progress/PlayerPrefsG.h"

inline void BenchFreshInstall() {
  engine::Debug::SetEcho(false);
  engine::PlayerPrefs::OpenInMemory();
  PlayerPrefsG::ForgetKeyMaterial();
  GameSettings::ResetRunState();
  engine::Clock::Set(*engine::Clock::Parse("2026-12-22T10:00:00"));
  engine::Random::InitState(1);
  INotificationService::SetCurrent(std::make_shared<RecordingNotificationService>());
  engine::Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/assets");
}
