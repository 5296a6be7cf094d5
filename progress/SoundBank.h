#pragma once
// The game's sounds as scene data: reads the sound manifest into the engine's clips and, from the
// effect and track names of its entries ("effect": "Click", "music": "IN_GAME_1"), the sound manager's
// effect table and its music tracks.
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/AudioClip.h"
#include "progress/SoundEffect.h"

class SoundBank {
 public:
  // The manifest of the assets folder in use.
  static std::filesystem::path DefaultManifest();
  // Reads a manifest. Entries that name no known effect or track are skipped with one warning each; a
  // manifest that cannot be read leaves the tables as they were and says so. True when it was read.
  static bool Load(const std::filesystem::path& manifest);
  static bool IsLoaded();
  static void Clear();

  static const std::vector<SoundEffect>& Effects();
  // One clip per in-game track, by track index (missing ones are empty).
  static const std::vector<std::shared_ptr<const engine::AudioClip>>& Music();
};
