#pragma once

#include "tools/soundgen/AudioBuffer.h"
#include "tools/soundgen/LoudnessMeter.h"

namespace soundgen {

// The last stage before encoding: removes sub-bass rumble and DC, brings the sound to its target
// loudness, limits its peaks below the ceiling and, for one-shots, trims the silent tail and fades
// the edges. Loops are processed as circles so nothing changes at their seam.
class Mastering {
 public:
  struct Settings {
    double targetLufs = -16.0;
    double ceiling = 0.84;  // linear sample peak
    bool loop = false;
    double lowCut = 30.0;
    double presenceDb = 0.0;  // gentle lift above 3 kHz, so soft music still speaks on phone speakers
    double fadeIn = 0.0015;   // one-shots only
    double fadeOut = 0.03;
  };

  static AudioBuffer Process(AudioBuffer buffer, const Settings& settings);
};

}  // namespace soundgen
