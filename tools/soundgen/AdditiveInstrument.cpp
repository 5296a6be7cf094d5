/*
 * Renders one note into a buffer by summing decaying sine partials, adding a short burst of
 * filtered noise and scaling the result by gain and velocity. The envelope and vibrato curves are
 * computed once and shared by the partials. A single seeded generator supplies first the start
 * phases and then the noise, so changing the order or number of draws changes the sound for a
 * given seed.
 */
#include "tools/soundgen/AdditiveInstrument.h"

#include <cmath>
#include <numbers>

#include "tools/soundgen/AudioBuffer.h"
#include "tools/soundgen/Filter.h"
#include "tools/soundgen/Random.h"

namespace soundgen {

std::vector<float> AdditiveInstrument::Render(const Note& note, std::uint64_t seed) const {
  const std::size_t frames = FramesFor(note, patch_.amplitude.Release());
  std::vector<float> out(frames, 0.0f);
  const double twoPi = 2.0 * std::numbers::pi;
  Random random(seed);

  std::vector<double> envelope(frames);
  std::vector<double> vibrato(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    envelope[i] = patch_.amplitude.At(t, note.gate);
    vibrato[i] = Vibrato(t, patch_.vibratoRate, patch_.vibratoCents, patch_.vibratoDelay);
  }

  for (const Partial& p : patch_.partials) {
    const double f = note.frequency * p.ratio * std::pow(2.0, p.detuneCents / 1200.0);
    // Partials close to half the sample rate or above it would alias, so they are left out, and
    // they draw no start phase.
    if (f >= 0.45 * kSampleRate) continue;
    // Soft notes are darker: upper partials lose level with falling velocity.
    const double soft = std::pow(std::max(0.05, static_cast<double>(note.velocity)),
                                 patch_.brightness * std::log2(std::max(1.0, p.ratio)));
    const double level = p.level * soft;
    // exp(-4.6) is about 0.01, which is the 40 dB fall after p.decay seconds. A rate of 0 makes
    // step 1.
    const double rate = p.decay > 0.0 ? 4.6 / p.decay : 0.0;
    const double step = std::exp(-rate / kSampleRate);
    double decay = 1.0;
    double phase = random.Next();
    for (std::size_t i = 0; i < frames; ++i) {
      out[i] += static_cast<float>(level * decay * envelope[i] * std::sin(twoPi * phase));
      phase += f * vibrato[i] / kSampleRate;
      // Keeping only the fraction of the cycle preserves precision in long notes.
      phase -= std::floor(phase);
      decay *= step;
    }
  }

  if (patch_.strikeNoise > 0.0) {
    Filter tap(Filter::Mode::BandPass, std::min(note.frequency * 4.0, 9000.0), 1.2);
    const double step = std::exp(-1.0 / (patch_.strikeDecay * kSampleRate));
    double level = patch_.strikeNoise * note.velocity;
    for (std::size_t i = 0; i < frames && level > 1e-5; ++i) {
      out[i] += static_cast<float>(level * tap.Process(random.Noise()));
      level *= step;
    }
  }

  const float gain = static_cast<float>(patch_.gain * note.velocity);
  for (float& s : out) s *= gain;
  return out;
}

}  // namespace soundgen
