#pragma once

#include <utility>
#include <vector>

#include "tools/soundgen/Envelope.h"
#include "tools/soundgen/Filter.h"
#include "tools/soundgen/Instrument.h"
#include "tools/soundgen/Oscillator.h"

namespace soundgen {

// Oscillators and noise through a resonant filter with its own envelope: pads, basses, breathy
// leads, and (with a pitch sweep) drops, taps and whooshes for the effects.
class SubtractiveInstrument : public Instrument {
 public:
  struct Source {
    Oscillator::Shape shape = Oscillator::Shape::Saw;
    double ratio = 1.0;
    double detuneCents = 0.0;
    double level = 1.0;
  };

  struct Patch {
    std::vector<Source> sources;
    double noise = 0.0;  // white noise level beside the oscillators
    Filter::Mode filterMode = Filter::Mode::LowPass;
    double cutoff = 2000.0;         // Hz for middle C at full velocity
    double keyTracking = 0.5;       // 1: the cutoff follows the pitch fully
    double velocityToCutoff = 1.0;  // octaves lost from velocity 1 to velocity 0
    double resonance = 0.707;
    double filterEnvelopeOctaves = 0.0;
    Envelope filterEnvelope{0.005, 0.3, 0.0, 0.3};
    Envelope amplitude{0.01, 0.2, 0.8, 0.3};
    double sweepFrom = 1.0;  // starting pitch factor, gliding to 1 over sweepTime
    double sweepTime = 0.0;
    double vibratoRate = 0.0;
    double vibratoCents = 0.0;
    double vibratoDelay = 0.0;
    double driftCents = 0.0;  // slow wander of each source, for warm, living pads
    double gain = 1.0;
  };

  explicit SubtractiveInstrument(Patch patch) : patch_(std::move(patch)) {}

  std::vector<float> Render(const Note& note, std::uint64_t seed) const override;

 private:
  Patch patch_;
};

}  // namespace soundgen
