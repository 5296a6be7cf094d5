#include "tools/soundgen/Mastering.h"

#include <algorithm>
#include <cmath>

#include "tools/soundgen/Biquad.h"
#include "tools/soundgen/Limiter.h"

namespace soundgen {
namespace {

// Runs a filter over both channels; around a loop it runs twice so the filter's state at the seam
// is the one it has while the loop repeats.
void Equalise(AudioBuffer& buffer, const Biquad& design, bool loop) {
  const std::size_t n = buffer.Frames();
  for (int c = 0; c < 2; ++c) {
    Biquad filter = design;
    std::vector<float>& s = buffer.Channel(c);
    if (loop) {
      for (std::size_t i = 0; i < n; ++i) filter.Process(s[i]);
    }
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<float>(filter.Process(s[i]));
  }
}

}  // namespace

AudioBuffer Mastering::Process(AudioBuffer buffer, const Settings& settings) {
  if (buffer.Empty()) return buffer;
  Equalise(buffer, Biquad::HighPass(settings.lowCut, 0.707), settings.loop);
  if (settings.presenceDb != 0.0) {
    Equalise(buffer, Biquad::HighShelf(3000.0, 0.6, settings.presenceDb), settings.loop);
  }
  if (!settings.loop) {
    // Cut where the tail has fallen below -60 dB of the peak, keeping a little air.
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c) {
      for (float s : buffer.Channel(c)) peak = std::max(peak, std::fabs(s));
    }
    buffer.TrimTail(peak * 1e-3f, 0.02);
    buffer.FadeEdges(settings.fadeIn, std::min(settings.fadeOut, 0.25 * buffer.Seconds()));
  }

  // Gain to target, limit, and correct once more for what the limiter took away.
  const Limiter limiter({settings.ceiling, 0.004, 0.15});
  AudioBuffer out;
  const double firstGuess = settings.targetLufs - LoudnessMeter::IntegratedLufs(buffer);
  double gainDb = firstGuess;
  for (int round = 0; round < 4; ++round) {
    out = buffer;
    out.Scale(static_cast<float>(LoudnessMeter::FromDb(gainDb)));
    limiter.Process(out, settings.loop);
    const double miss = settings.targetLufs - LoudnessMeter::IntegratedLufs(out);
    if (std::fabs(miss) < 0.05) break;
    // A very peaky sound would reach its target only by crushing its attack: allow the limiter at
    // most 3 dB of extra push and accept a slightly quieter result.
    gainDb = std::min(gainDb + miss, firstGuess + 3.0);
  }
  return out;
}

}  // namespace soundgen
