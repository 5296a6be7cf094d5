#include "tools/soundgen/Envelope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {
namespace {

// Exponential fall from 1 to 0 over x in [0, 1], about -40 dB at x = 1 before the final correction
// that lands it on zero.
double Fall(double x) {
  constexpr double kFloor = 0.01;
  if (x >= 1.0) return 0.0;
  return (std::exp(-4.6 * x) - kFloor) / (1.0 - kFloor);
}

}  // namespace

double Envelope::Held(double t) const {
  if (t < 0.0) return 0.0;
  if (t < attack_) return 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack_);
  const double d = t - attack_;
  if (decay_ <= 0.0) return sustain_;
  return sustain_ + (1.0 - sustain_) * Fall(d / decay_);
}

double Envelope::At(double t, double gate) const {
  if (t < 0.0) return 0.0;
  if (t < gate) return Held(t);
  if (release_ <= 0.0) return 0.0;
  return Held(gate) * Fall((t - gate) / release_);
}

}  // namespace soundgen
