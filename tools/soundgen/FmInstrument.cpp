/*
 * Renders a note by summing pairs of sine oscillators, in which the modulator shifts the phase of
 * the carrier. The shared amplitude envelope shapes every pair, while each pair's own envelope
 * controls its brightness over time.
 */
#include "tools/soundgen/FmInstrument.h"

#include <cmath>
#include <numbers>

#include "tools/soundgen/AudioBuffer.h"
#include "tools/soundgen/Random.h"

namespace soundgen {

std::vector<float> FmInstrument::Render(const Note& note, std::uint64_t seed) const {
  const std::size_t frames = FramesFor(note, patch_.amplitude.Release());
  std::vector<float> out(frames, 0.0f);
  const double twoPi = 2.0 * std::numbers::pi;
  // With a positive keyScaling, notes above 440 Hz get less modulation: at 880 Hz and a scaling of
  // 1 the index is halved.
  const double keyFactor = std::pow(440.0 / note.frequency, patch_.keyScaling);
  Random random(seed);

  for (const Pair& pair : patch_.pairs) {
    const double detune = std::pow(2.0, pair.detuneCents / 1200.0);
    const double index =
        pair.index * keyFactor * (1.0 - pair.velocityToIndex + pair.velocityToIndex * note.velocity);
    // Phases count in cycles, 0 to 1, and start at random. The draws follow a fixed order, so
    // reordering them or the pairs changes the sound for a given seed.
    double carrier = random.Next();
    double modulator = random.Next();
    for (std::size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      const double f =
          note.frequency * detune * Vibrato(t, patch_.vibratoRate, patch_.vibratoCents, patch_.vibratoDelay);
      const double mod = index * pair.indexEnvelope.At(t, note.gate) * std::sin(twoPi * modulator);
      const double v = std::sin(twoPi * carrier + mod);
      out[i] += static_cast<float>(v * pair.level * patch_.amplitude.At(t, note.gate));
      carrier += f * pair.carrierRatio / kSampleRate;
      modulator += f * pair.modulatorRatio / kSampleRate;
      carrier -= std::floor(carrier);
      modulator -= std::floor(modulator);
    }
  }
  const float gain = static_cast<float>(patch_.gain * note.velocity);
  for (float& s : out) s *= gain;
  return out;
}

}  // namespace soundgen
