/*
 * Renders one note as a single channel of samples. The patch's sources are summed at a shared,
 * moving pitch, noise is added, and the sum runs through one filter and then the amplitude
 * envelope. The length covers the release, and all randomness comes from the seed.
 */
#include "tools/soundgen/SubtractiveInstrument.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/soundgen/AudioBuffer.h"
#include "tools/soundgen/Random.h"

namespace soundgen {

std::vector<float> SubtractiveInstrument::Render(const Note& note, std::uint64_t seed) const {
  const std::size_t frames = FramesFor(note, patch_.amplitude.Release());
  std::vector<float> out(frames, 0.0f);
  Random random(seed);

  struct Running {
    Oscillator oscillator;
    double factor;
    double level;
    double driftRate;
    double driftPhase;
  };
  std::vector<Running> sources;
  for (const Source& s : patch_.sources) {
    // Braced values are evaluated left to right, so each source makes its three random draws in a
    // fixed order. A detune of 1200 cents doubles the factor.
    sources.push_back({Oscillator(s.shape, random.Next()), s.ratio * std::pow(2.0, s.detuneCents / 1200.0),
                       s.level, random.Range(0.07, 0.23), random.Next()});
  }

  Filter filter(patch_.filterMode, patch_.cutoff, patch_.resonance);
  const double keyOctaves = patch_.keyTracking * std::log2(note.frequency / 261.63);
  const double velocityOctaves = -patch_.velocityToCutoff * (1.0 - note.velocity);
  const double twoPi = 2.0 * std::numbers::pi;

  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    double pitch = note.frequency * Vibrato(t, patch_.vibratoRate, patch_.vibratoCents, patch_.vibratoDelay);
    // The first test also guards the division. With sweepFrom 4 the factor starts at 4, is 2
    // halfway and reaches 1 at sweepTime.
    if (patch_.sweepTime > 0.0 && t < patch_.sweepTime) {
      // Exponential glide: equal musical steps per unit of time.
      pitch *= std::pow(patch_.sweepFrom, 1.0 - t / patch_.sweepTime);
    }
    // The cutoff moves on every fourth sample, which saves work; sample 0 is included, so the
    // first output already has the note's own cutoff.
    if ((i & 3) == 0) {
      const double octaves = keyOctaves + velocityOctaves +
                             patch_.filterEnvelopeOctaves * patch_.filterEnvelope.At(t, note.gate);
      filter.SetCutoff(patch_.cutoff * std::pow(2.0, octaves));
    }
    double x = 0.0;
    for (Running& s : sources) {
      double f = pitch * s.factor;
      if (patch_.driftCents > 0.0) {
        f *= std::pow(2.0, patch_.driftCents * std::sin(twoPi * (s.driftPhase + s.driftRate * t)) / 1200.0);
      }
      x += s.level * s.oscillator.Next(f);
    }
    if (patch_.noise > 0.0) x += patch_.noise * random.Noise();
    out[i] = static_cast<float>(filter.Process(x) * patch_.amplitude.At(t, note.gate));
  }

  const float gain = static_cast<float>(patch_.gain * note.velocity);
  for (float& s : out) s *= gain;
  return out;
}

}  // namespace soundgen
