/*
 * Makes a stereo reverb tail from a send signal. Each side runs alone with its own filters and
 * delay lines: the delayed input is band-limited, fed to the combs in parallel, and their sum goes
 * through the all-passes in series. The sides meet only in the final width blend.
 */
#include "tools/soundgen/Reverb.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "tools/soundgen/Biquad.h"

namespace soundgen {
namespace {

class Comb {
 public:
  Comb(std::size_t length, double feedback, double damping)
      : buffer_(length, 0.0), feedback_(feedback), damping_(damping) {}
  double Process(double x) {
    const double y = buffer_[pos_];
    // Smooths the echo inside the loop, so high frequencies lose more on each pass. At damping 0
    // the echo is fed back unfiltered; at 1 the store stays at 0 and nothing is fed back.
    store_ = y * (1.0 - damping_) + store_ * damping_;
    buffer_[pos_] = x + store_ * feedback_;
    if (++pos_ == buffer_.size()) pos_ = 0;
    return y;
  }

 private:
  std::vector<double> buffer_;
  double feedback_;
  double damping_;
  double store_ = 0.0;
  std::size_t pos_ = 0;
};

class AllPass {
 public:
  explicit AllPass(std::size_t length) : buffer_(length, 0.0) {}
  double Process(double x) {
    // An impulse of 1 comes out as -0.5 at once, then as 1, 0.5, 0.25 after each full turn of the
    // buffer.
    const double delayed = buffer_[pos_];
    const double y = delayed - 0.5 * x;
    buffer_[pos_] = x + 0.5 * delayed;
    if (++pos_ == buffer_.size()) pos_ = 0;
    return y;
  }

 private:
  std::vector<double> buffer_;
  std::size_t pos_ = 0;
};

// These lengths are all prime, so no two loops share a divisor and their echoes seldom coincide.
constexpr std::array<std::size_t, 8> kCombs = {1307, 1427, 1559, 1663, 1787, 1901, 2017, 2137};
constexpr std::array<std::size_t, 4> kAllPasses = {601, 467, 353, 241};
constexpr std::size_t kStereoSpread = 37;

}  // namespace

AudioBuffer Reverb::Process(const AudioBuffer& send) const {
  const std::size_t n = send.Frames();
  AudioBuffer wet(n);
  const auto preDelay = static_cast<std::size_t>(settings_.preDelay * kSampleRate);
  std::array<std::vector<double>, 2> sides;

  for (int side = 0; side < 2; ++side) {
    const std::size_t spread = side == 0 ? 0 : kStereoSpread;
    std::vector<Comb> combs;
    for (std::size_t length : kCombs) {
      // The spread is included, so both sides fade at the same rate. With a 2.4 s decay, a 0.03 s
      // loop gets about 0.917, and 80 turns bring it to 0.001, which is -60 dB.
      const std::size_t l = length + spread;
      // Feedback that gives the requested 60 dB fall for this comb's loop time.
      const double feedback =
          std::pow(10.0, -3.0 * static_cast<double>(l) / (settings_.decaySeconds * kSampleRate));
      combs.emplace_back(l, feedback, settings_.damping);
    }
    std::vector<AllPass> allPasses;
    for (std::size_t length : kAllPasses) allPasses.emplace_back(length + spread);
    Biquad lowCut = Biquad::HighPass(settings_.lowCut, 0.707);
    Biquad highCut = Biquad::LowPass(settings_.highCut, 0.707);

    const std::vector<float>& in = send.Channel(side);
    std::vector<double>& out = sides[side];
    out.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      const double x = i >= preDelay ? in[i - preDelay] : 0.0;
      const double filtered = highCut.Process(lowCut.Process(x));
      double sum = 0.0;
      for (Comb& c : combs) sum += c.Process(filtered);
      for (AllPass& a : allPasses) sum = a.Process(sum);
      out[i] = sum * 0.12;
    }
  }

  // Mid/side blend sets the width without changing the level of the centre.
  const double w = settings_.width;
  for (std::size_t i = 0; i < n; ++i) {
    const double mid = 0.5 * (sides[0][i] + sides[1][i]);
    // Left 0.6 and right 0.2 give a mid of 0.4 and a side of 0.2: width 1 restores both, width 0
    // puts 0.4 on each.
    const double sideSignal = 0.5 * (sides[0][i] - sides[1][i]) * w;
    wet.Left()[i] = static_cast<float>(mid + sideSignal);
    wet.Right()[i] = static_cast<float>(mid - sideSignal);
  }
  return wet;
}

}  // namespace soundgen
