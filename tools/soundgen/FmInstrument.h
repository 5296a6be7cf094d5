#pragma once

#include <utility>
#include <vector>

#include "tools/soundgen/Envelope.h"
#include "tools/soundgen/Instrument.h"

namespace soundgen {

// Two-operator frequency modulation, several pairs summed: electric pianos, bells and glassy tones.
// The modulation index has its own envelope, so a strike starts bright and mellows as it rings.
class FmInstrument : public Instrument {
 public:
  struct Pair {
    double carrierRatio = 1.0;
    double modulatorRatio = 1.0;
    double index = 1.0;  // peak modulation index
    Envelope indexEnvelope{0.0, 0.5, 0.2, 0.3};
    double level = 1.0;
    double detuneCents = 0.0;
    double velocityToIndex = 0.5;  // 0: index fixed, 1: index scales fully with velocity
  };

  struct Patch {
    std::vector<Pair> pairs;
    Envelope amplitude{0.002, 1.0, 0.0, 0.3};
    double keyScaling = 0.3;  // high notes get a smaller index, so they do not turn shrill
    double vibratoRate = 0.0;
    double vibratoCents = 0.0;
    double vibratoDelay = 0.0;
    double gain = 1.0;
  };

  explicit FmInstrument(Patch patch) : patch_(std::move(patch)) {}

  std::vector<float> Render(const Note& note, std::uint64_t seed) const override;

 private:
  Patch patch_;
};

}  // namespace soundgen
