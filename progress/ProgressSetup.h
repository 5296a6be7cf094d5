#pragma once
// Puts the progress subsystem into a run: the manager objects of the game scene (stars, lives with
// their notifications, and the sound manager with its two sources and the sound tables), the script
// commands that drive them, and the "progress" section of the state dump.
#include <nlohmann/json.hpp>

class ProgressSetup {
 public:
  // Objects "StarsManager", "LivesManager" (with Notification) and "SoundManager" in the scene being
  // built (else the active one). A manager that already exists is not made again. The sound tables come
  // from the assets' sound manifest, read on first use. The settings' defaults of a fresh install are
  // stored first (GameSettings::StoreDefaults).
  static void CreateManagers();

  // Script commands "progress", "stars", "lives", "gems" and "sound", and the dump section.
  static void RegisterScriptCommands();

  // Settings, gems, stars, lives, notifications and sound as they stand; reading stores nothing.
  static nlohmann::json DumpState();

  // Volumes the two sources of the sound manager start with.
  static constexpr float kEffectsVolume = 1.0f;
  static constexpr float kMusicVolume = 0.6f;
};
