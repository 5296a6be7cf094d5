#pragma once
// A fresh install with a running engine, the wall clock set to a fixed local time, and a recording
// notification service: the ground the progress managers stand on.
#include <memory>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "platform/INotificationService.h"
#include "platform/RecordingNotificationService.h"
#include "progress/StarsManager.h"
#include "tests/progress/ProgressFixture.h"

class ManagersFixture : public ProgressFixture {
 protected:
  void SetUp() override {
    ProgressFixture::SetUp();
    engine::Clock::Set(*engine::Clock::Parse(kStart));
    engine::Random::InitState(1);
    notifications = std::make_shared<RecordingNotificationService>();
    INotificationService::SetCurrent(notifications);
    StarsManager::maxLevelSteps = 20;
    StarsManager::oldStars = {};
    StarsManager::newStars = {};
  }
  void TearDown() override {
    INotificationService::SetCurrent(nullptr);
    engine::Clock::UseSystem();
    ProgressFixture::TearDown();
  }

  // Moves the wall clock on (or back) without running frames.
  static void ShiftClock(double seconds) {
    engine::Clock::Set(engine::Clock::Now() + std::chrono::duration_cast<engine::Clock::TimePoint::duration>(
                                                  std::chrono::duration<double>(seconds)));
  }

  // Path 0 with its highest level at `maxLevel`, playing `currentLevel`.
  static void PlayOnPath0(int maxLevel, int currentLevel) {
    GameSettings::SelectedPathIndex(0);
    GameSettings::MaxLevel(maxLevel);
    GameSettings::CurrentLevel(currentLevel);
  }

  static constexpr const char* kStart = "2026-12-22T10:00:00";
  static constexpr int kStartLivesClock = 933530400;  // kStart on the lives clock

  engine::Engine engine;
  std::shared_ptr<RecordingNotificationService> notifications;
};
