#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/soundgen/Note.h"

namespace soundgen {

// A voice design that turns one note into samples. Implementations are pure: the same note and seed
// always give the same samples, whatever was rendered before.
class Instrument {
 public:
  virtual ~Instrument() = default;

  // The note from its start to the end of its release, mono, at unit gain for velocity 1.
  virtual std::vector<float> Render(const Note& note, std::uint64_t seed) const = 0;

 protected:
  // Frames a note occupies: its gate plus the release, never less than one frame.
  static std::size_t FramesFor(const Note& note, double release);
  // Vibrato as a frequency factor at time t: a sine of `rate` Hz, `depthCents` deep, faded in over
  // `delay` seconds so held notes start steady and bloom.
  static double Vibrato(double t, double rate, double depthCents, double delay);
};

}  // namespace soundgen
