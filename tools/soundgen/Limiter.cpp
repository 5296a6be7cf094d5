#include "tools/soundgen/Limiter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <vector>

namespace soundgen {

void Limiter::Process(AudioBuffer& buffer, bool loop) const {
  const auto n = static_cast<std::ptrdiff_t>(buffer.Frames());
  if (n == 0) return;
  const auto look =
      std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(settings_.lookahead * kSampleRate));
  const double ceiling = settings_.ceiling;

  // Index into the signal for positions outside it: wrap for a loop, silence for a one-shot.
  auto required = [&](std::ptrdiff_t i) {
    if (i < 0 || i >= n) {
      if (!loop) return 1.0;
      i = ((i % n) + n) % n;
    }
    const double peak = std::max(std::fabs(buffer.Left()[i]), std::fabs(buffer.Right()[i]));
    return peak > ceiling ? ceiling / peak : 1.0;
  };

  // Minimum of the required gain over [i - 2L, i + 2L], by a monotonic queue over an extended range.
  const std::ptrdiff_t first = -3 * look, last = n + 3 * look;
  std::vector<double> minimum(static_cast<std::size_t>(last - first), 1.0);
  std::deque<std::pair<std::ptrdiff_t, double>> window;
  for (std::ptrdiff_t j = first; j < last + 2 * look; ++j) {
    if (j < last) {
      const double g = required(j);
      while (!window.empty() && window.back().second >= g) window.pop_back();
      window.emplace_back(j, g);
    }
    const std::ptrdiff_t centre = j - 2 * look;
    while (!window.empty() && window.front().first < centre - 2 * look) window.pop_front();
    if (centre >= first && centre < last && !window.empty()) {
      minimum[static_cast<std::size_t>(centre - first)] = window.front().second;
    }
  }

  // A box average of width 2L + 1 over the minimum: smooth ramps that still stay at or below the
  // gain every sample needs, because each averaged value's window covers the sample itself.
  std::vector<double> prefix(minimum.size() + 1, 0.0);
  for (std::size_t k = 0; k < minimum.size(); ++k) prefix[k + 1] = prefix[k] + minimum[k];
  auto smoothed = [&](std::ptrdiff_t i) {
    const auto lo = static_cast<std::size_t>(i - look - first);
    const auto hi = static_cast<std::size_t>(i + look + 1 - first);
    return (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
  };

  // Slow recovery after a reduction; a loop runs the pass twice so the seam starts warm.
  const double recover = 1.0 - std::exp(-1.0 / (settings_.release * kSampleRate));
  std::vector<double> gain(static_cast<std::size_t>(n));
  double g = 1.0;
  for (int pass = loop ? 0 : 1; pass < 2; ++pass) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      g = std::min(smoothed(i), g + (1.0 - g) * recover);
      gain[static_cast<std::size_t>(i)] = g;
    }
  }

  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const double k = gain[static_cast<std::size_t>(i)];
    for (int c = 0; c < 2; ++c) {
      float& s = buffer.Channel(c)[static_cast<std::size_t>(i)];
      // The clamp only catches rounding: the gain already keeps every sample under the ceiling.
      s = static_cast<float>(std::clamp(s * k, -ceiling, ceiling));
    }
  }
}

}  // namespace soundgen
