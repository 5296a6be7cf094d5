#pragma once

#include "tools/soundgen/AudioBuffer.h"

namespace soundgen {

// Measures a finished sound: gated, K-weighted integrated loudness (in LUFS, after ITU-R BS.1770),
// sample peak, plain RMS, DC offset and how its edges behave, so every file can be normalised to
// the same loudness and checked without listening.
class LoudnessMeter {
 public:
  struct Report {
    double seconds = 0.0;
    double integratedLufs = -120.0;
    double peakDbfs = -120.0;
    double rmsDbfs = -120.0;
    double dcOffset = 0.0;     // largest mean of a channel, linear
    double startLevel = 0.0;   // largest absolute sample in the first 5 ms
    double endLevel = 0.0;     // largest absolute sample in the last 5 ms
    double seamJump = 0.0;     // step from the last sample to the first, as a loop plays it
    double largestStep = 0.0;  // largest step between neighbouring samples anywhere else
  };

  static Report Measure(const AudioBuffer& buffer);

  // Integrated loudness alone. Sounds shorter than one 400 ms gating block count as one block.
  static double IntegratedLufs(const AudioBuffer& buffer);

  static double ToDb(double linear);
  static double FromDb(double db);
};

}  // namespace soundgen
