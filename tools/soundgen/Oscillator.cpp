/*
 * Produces one sample per call from a running phase, smoothing the jumps of saw and square, then
 * advances the phase.
 */
#include "tools/soundgen/Oscillator.h"

#include <cmath>
#include <numbers>

#include "tools/soundgen/AudioBuffer.h"

namespace soundgen {
namespace {

// Correction for a unit step at phase 0, spread over one sample on each side.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

double Oscillator::Next(double frequency) {
  const double dt = std::fabs(frequency) / kSampleRate;
  double v = 0.0;
  switch (shape_) {
    case Shape::Sine:
      v = std::sin(2.0 * std::numbers::pi * phase_);
      break;
    case Shape::Saw:
      // At phase 0 the correction is -1, so the saw gives -1 + 1 = 0, the midpoint of its jump.
      v = 2.0 * phase_ - 1.0 - PolyBlep(phase_, dt);
      break;
    case Shape::Square: {
      v = phase_ < 0.5 ? 1.0 : -1.0;
      v += PolyBlep(phase_, dt);
      double shifted = phase_ + 0.5;
      if (shifted >= 1.0) shifted -= 1.0;
      v -= PolyBlep(shifted, dt);
      break;
    }
    case Shape::Triangle:
      v = phase_ < 0.5 ? 4.0 * phase_ - 1.0 : 3.0 - 4.0 * phase_;
      break;
  }
  // The sample is taken before the step, and subtracting the floor keeps the phase in [0, 1) even
  // for steps above one cycle.
  phase_ += dt;
  phase_ -= std::floor(phase_);
  return v;
}

}  // namespace soundgen
