#pragma once

#include <string>
#include <vector>

#include "tools/soundgen/SoundDesign.h"

namespace soundgen {

// The five in-game music tracks: calm loops in different keys, tempos and colours, written as
// melodies over chord progressions. A loop ends on a chord that leads back into its first bar.
class MusicComposer {
 public:
  // All five tracks in the game's order. False with `error` set when a written line does not parse.
  static bool All(std::vector<SoundDesign>& out, std::string& error);

  static bool MorningLight(SoundDesign& out, std::string& error);
  static bool StillWater(SoundDesign& out, std::string& error);
  static bool CloudGarden(SoundDesign& out, std::string& error);
  static bool PebbleWaltz(SoundDesign& out, std::string& error);
  static bool NightTubes(SoundDesign& out, std::string& error);
};

}  // namespace soundgen
