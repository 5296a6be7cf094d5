#pragma once
// A fresh install for every test: empty in-memory preferences, no settings file, the store's key
// material not yet loaded, and the settings' run state as a new process has it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "platform/PlatformConfig.h"
#include "progress/GameSettings.h"
#include "progress/GemsManager.h"
#include "progress/PlayerPrefsG.h"

// Shared by every fixture that needs the game's storage as a new install has it.
inline void ResetToFreshInstall() {
  engine::Debug::SetEcho(false);
  engine::Debug::ClearCaptured();
  engine::PlayerPrefs::OpenInMemory();
  PlatformConfig::Clear();
  PlayerPrefsG::ForgetKeyMaterial();
  GameSettings::ResetRunState();
}

class ProgressFixture : public ::testing::Test {
 protected:
  void SetUp() override { ResetToFreshInstall(); }
  void TearDown() override {
    PlatformConfig::Clear();
    PlayerPrefsG::ForgetKeyMaterial();
    engine::PlayerPrefs::OpenInMemory();
  }

  // A new start of the game on the same preferences.
  static void Restart() { GameSettings::ResetRunState(); }

  static std::vector<std::string> Warnings() {
    std::vector<std::string> lines;
    for (const auto& line : engine::Debug::Captured())
      if (line.level != engine::LogLevel::Info) lines.push_back(line.text);
    return lines;
  }
  static bool LogMentions(const std::string& fragment) { return engine::Debug::Contains(fragment); }
};
