/*
 * Filters one sample at a time with two integrator states, from which the low, band and high
 * outputs are all derived. Changing cutoff or resonance recomputes the coefficients but keeps the
 * states, so a sweep continues without a restart.
 */
#include "tools/soundgen/Filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/soundgen/AudioBuffer.h"

namespace soundgen {

Filter::Filter(Mode mode, double cutoff, double resonance) : mode_(mode), cutoff_(cutoff), q_(resonance) {
  Update();
}

void Filter::SetCutoff(double cutoff) {
  if (cutoff == cutoff_) return;
  cutoff_ = cutoff;
  Update();
}

void Filter::SetResonance(double q) {
  q_ = q;
  Update();
}

void Filter::Update() {
  // The tangent below grows without bound towards half the sample rate, so the cutoff stops at
  // 19845 Hz.
  const double fc = std::clamp(cutoff_, 10.0, 0.45 * kSampleRate);
  g_ = std::tan(std::numbers::pi * fc / kSampleRate);
  k_ = 1.0 / std::max(0.05, q_);
  a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
  a2_ = g_ * a1_;
  a3_ = g_ * a2_;
}

double Filter::Process(double x) {
  const double v3 = x - ic2_;
  const double v1 = a1_ * ic1_ + a2_ * v3;
  const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  switch (mode_) {
    case Mode::LowPass:
      return v2;
    case Mode::BandPass:
      return v1;
    case Mode::HighPass:
      // What remains of the input once the damped band and the low part are taken out.
      return x - k_ * v1 - v2;
  }
  return v2;
}

void Filter::Reset() {
  ic1_ = ic2_ = 0.0;
}

}  // namespace soundgen
