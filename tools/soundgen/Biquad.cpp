/*
 * Designs second-order filters from a frequency, a Q and sometimes a gain, then runs them one
 * sample at a time. The factories compute raw coefficients and the constructor normalizes them.
 * Each object remembers its last two inputs and outputs, so every channel needs its own.
 */
#include "tools/soundgen/Biquad.h"

#include <cmath>
#include <numbers>

#include "tools/soundgen/AudioBuffer.h"

namespace soundgen {
namespace {

struct Angles {
  double cosw;
  double alpha;
};

Angles AnglesOf(double frequency, double q) {
  const double w = 2.0 * std::numbers::pi * frequency / kSampleRate;
  return {std::cos(w), std::sin(w) / (2.0 * q)};
}

}  // namespace

// Dividing by a0 makes the leading feedback coefficient 1, so Process needs no division and a0 is
// not stored.
Biquad::Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
    : b0_(b0 / a0), b1_(b1 / a0), b2_(b2 / a0), a1_(a1 / a0), a2_(a2 / a0) {}

Biquad Biquad::HighPass(double frequency, double q) {
  const auto [c, a] = AnglesOf(frequency, q);
  return Biquad((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
}

Biquad Biquad::LowPass(double frequency, double q) {
  const auto [c, a] = AnglesOf(frequency, q);
  return Biquad((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
}

Biquad Biquad::HighShelf(double frequency, double q, double gainDb) {
  const auto [c, a] = AnglesOf(frequency, q);
  // The square root of the linear gain, hence 40 and not 20: the response is 1 at 0 Hz and A
  // squared at the top. For 12 dB, A is about 2 and the top gain about 4.
  const double A = std::pow(10.0, gainDb / 40.0);
  const double s = 2.0 * std::sqrt(A) * a;
  return Biquad(A * ((A + 1) + (A - 1) * c + s), -2 * A * ((A - 1) + (A + 1) * c),
                A * ((A + 1) + (A - 1) * c - s), (A + 1) - (A - 1) * c + s, 2 * ((A - 1) - (A + 1) * c),
                (A + 1) - (A - 1) * c - s);
}

// The weighting is defined by its 48 kHz coefficients; these are their analogue prototypes, warped
// again for our rate by the bilinear transform.
Biquad Biquad::KWeightingShelf() {
  constexpr double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  const double k = std::tan(std::numbers::pi * f0 / kSampleRate);
  // The gain reached at the top of the band, about 1.58; at 0 Hz it stays 1. vb, close to its
  // square root, shapes the slope between.
  const double vh = std::pow(10.0, gainDb / 20.0);
  const double vb = std::pow(vh, 0.4996667741545416);
  return Biquad(vh + vb * k / q + k * k, 2.0 * (k * k - vh), vh - vb * k / q + k * k, 1.0 + k / q + k * k,
                2.0 * (k * k - 1.0), 1.0 - k / q + k * k);
}

Biquad Biquad::KWeightingHighPass() {
  constexpr double f0 = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(std::numbers::pi * f0 / kSampleRate);
  // The numerator 1, -2, 1 sums to zero, so a constant offset is removed entirely.
  return Biquad(1.0, -2.0, 1.0, 1.0 + k / q + k * k, 2.0 * (k * k - 1.0), 1.0 - k / q + k * k);
}

double Biquad::Process(double x) {
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  // The older value must move first, or x1_ would be overwritten before x2_ takes it.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

void Biquad::Reset() {
  x1_ = x2_ = y1_ = y2_ = 0.0;
}

}  // namespace soundgen
