#pragma once

#include "tools/soundgen/AudioBuffer.h"

namespace soundgen {

// A look-ahead peak limiter for finished mixes. It knows the whole signal, so the gain starts to
// fall before a peak arrives and no sample ever passes the ceiling; both channels share one gain so
// the stereo image does not shift. A loop is treated as a circle, so its seam gets the same gain
// on both sides.
class Limiter {
 public:
  struct Settings {
    double ceiling = 0.84;  // linear; about -1.5 dBFS leaves room for the encoder's overshoot
    double lookahead = 0.004;
    double release = 0.15;  // seconds for the gain to recover most of the way
  };

  explicit Limiter(Settings settings) : settings_(settings) {}

  void Process(AudioBuffer& buffer, bool loop) const;

 private:
  Settings settings_;
};

}  // namespace soundgen
