#pragma once

#include "tools/soundgen/AudioBuffer.h"

namespace soundgen {

// A soft ping-pong echo: each repeat crosses to the other side and loses some treble, like a tape
// echo far in the background. Times are usually set to the beat of the piece.
class Delay {
 public:
  struct Settings {
    double leftSeconds = 0.375;
    double rightSeconds = 0.5;
    double feedback = 0.35;
    double toneCutoff = 3500.0;  // low-pass in the loop
  };

  explicit Delay(Settings settings) : settings_(settings) {}

  // The echoes only, as long as the input.
  AudioBuffer Process(const AudioBuffer& send) const;

 private:
  Settings settings_;
};

}  // namespace soundgen
