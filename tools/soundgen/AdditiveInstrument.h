#pragma once

#include <utility>
#include <vector>

#include "tools/soundgen/Envelope.h"
#include "tools/soundgen/Instrument.h"

namespace soundgen {

// A sum of sine partials, each with its own frequency ratio, level and decay: mallets, kalimba,
// music box, glass. Inharmonic ratios give struck bars their woody or metallic colour.
class AdditiveInstrument : public Instrument {
 public:
  struct Partial {
    double ratio = 1.0;
    double level = 1.0;
    double decay = 0.0;  // seconds to fall 40 dB on its own; 0 = only the amplitude envelope
    double detuneCents = 0.0;
  };

  struct Patch {
    std::vector<Partial> partials;
    Envelope amplitude{0.002, 1.0, 0.0, 0.2};
    double brightness = 0.5;   // how much soft notes lose their upper partials
    double strikeNoise = 0.0;  // level of a short filtered noise tap at the start (the mallet)
    double strikeDecay = 0.004;
    double vibratoRate = 0.0;
    double vibratoCents = 0.0;
    double vibratoDelay = 0.0;
    double gain = 1.0;
  };

  explicit AdditiveInstrument(Patch patch) : patch_(std::move(patch)) {}

  std::vector<float> Render(const Note& note, std::uint64_t seed) const override;

 private:
  Patch patch_;
};

}  // namespace soundgen
