/*
 * Reduces a finished buffer to a handful of figures, keeping no state between calls.
 * IntegratedLufs filters both channels, sums their squares frame by frame, averages them over
 * overlapping blocks and gates out the quiet blocks in two rounds. Measure takes that figure, then
 * walks the unfiltered samples itself for peak, RMS, offset and edge values.
 */
#include "tools/soundgen/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "tools/soundgen/Biquad.h"

namespace soundgen {

double LoudnessMeter::ToDb(double linear) {
  // 1e-6 is exactly -120 dB, so the floor meets the curve without a step and zero never reaches
  // the logarithm.
  return linear > 1e-6 ? 20.0 * std::log10(linear) : -120.0;
}

double LoudnessMeter::FromDb(double db) {
  return std::pow(10.0, db / 20.0);
}

double LoudnessMeter::IntegratedLufs(const AudioBuffer& buffer) {
  const std::size_t n = buffer.Frames();
  if (n == 0) return -120.0;

  // K-weighting: a high shelf for the head's effect and a high pass for the ear's low-end fall.
  std::vector<double> weighted(n, 0.0);
  for (int c = 0; c < 2; ++c) {
    // Filters carry state, so each channel starts with its own pair.
    Biquad shelf = Biquad::KWeightingShelf();
    Biquad highPass = Biquad::KWeightingHighPass();
    for (std::size_t i = 0; i < n; ++i) {
      const double y = highPass.Process(shelf.Process(buffer.Channel(c)[i]));
      weighted[i] += y * y;  // channels summed with unit weight
    }
  }

  const auto block = static_cast<std::size_t>(0.4 * kSampleRate);
  const auto hop = static_cast<std::size_t>(0.1 * kSampleRate);
  std::vector<double> powers;
  if (n <= block) {
    double sum = 0.0;
    for (double w : weighted) sum += w;
    powers.push_back(sum / static_cast<double>(n));
  } else {
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + weighted[i];
    // Neighbouring blocks share 0.3 of their 0.4 s. Frames after the last whole block are left
    // out.
    for (std::size_t start = 0; start + block <= n; start += hop) {
      powers.push_back((prefix[start + block] - prefix[start]) / static_cast<double>(block));
    }
  }

  auto lufs = [](double power) { return power > 0.0 ? -0.691 + 10.0 * std::log10(power) : -120.0; };
  auto gatedMean = [&](double gate) {
    double sum = 0.0;
    std::size_t count = 0;
    for (double p : powers) {
      if (lufs(p) > gate) {
        sum += p;
        ++count;
      }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
  };
  // Means are taken over power, not decibels. If the blocks above -70 average -20 LUFS, the second
  // round keeps only those above -30.
  const double absolute = gatedMean(-70.0);
  if (absolute <= 0.0) return -120.0;
  const double relative = gatedMean(lufs(absolute) - 10.0);
  return lufs(relative);
}

LoudnessMeter::Report LoudnessMeter::Measure(const AudioBuffer& buffer) {
  Report r;
  const std::size_t n = buffer.Frames();
  r.seconds = buffer.Seconds();
  if (n == 0) return r;
  r.integratedLufs = IntegratedLufs(buffer);

  double peak = 0.0, square = 0.0;
  // Capping the edge at n keeps n - edge from wrapping below zero in a very short sound.
  const auto edge = std::min(n, static_cast<std::size_t>(0.005 * kSampleRate));
  for (int c = 0; c < 2; ++c) {
    const std::vector<float>& s = buffer.Channel(c);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double v = s[i];
      peak = std::max(peak, std::fabs(v));
      square += v * v;
      sum += v;
      if (i + 1 < n) r.largestStep = std::max(r.largestStep, std::fabs(static_cast<double>(s[i + 1]) - v));
      if (i < edge) r.startLevel = std::max(r.startLevel, std::fabs(v));
      if (i >= n - edge) r.endLevel = std::max(r.endLevel, std::fabs(v));
    }
    r.dcOffset = std::max(r.dcOffset, std::fabs(sum / static_cast<double>(n)));
    r.seamJump = std::max(r.seamJump, std::fabs(static_cast<double>(s[0]) - s[n - 1]));
  }
  r.peakDbfs = ToDb(peak);
  // The squares of both channels share one sum, hence 2n samples.
  r.rmsDbfs = ToDb(std::sqrt(square / (2.0 * static_cast<double>(n))));
  return r;
}

}  // namespace soundgen
