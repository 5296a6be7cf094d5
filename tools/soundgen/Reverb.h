#pragma once

#include "tools/soundgen/AudioBuffer.h"

namespace soundgen {

// A gentle stereo hall: a pre-delay, a band-limited input, eight damped feedback combs per side and
// four diffusing all-passes. Different comb lengths on the two sides make the tail wide.
class Reverb {
 public:
  struct Settings {
    double decaySeconds = 2.4;  // time for the tail to fall 60 dB
    double preDelay = 0.02;
    double damping = 0.35;  // 0 bright .. 1 dark; how fast high frequencies die in the tail
    double lowCut = 200.0;  // keeps the tail from muddying the bass
    double highCut = 7000.0;
    double width = 1.0;  // 0 mono .. 1 full stereo
  };

  explicit Reverb(Settings settings) : settings_(settings) {}

  // The wet signal only, as long as the input: callers leave room at the end for the tail.
  AudioBuffer Process(const AudioBuffer& send) const;

 private:
  Settings settings_;
};

}  // namespace soundgen
