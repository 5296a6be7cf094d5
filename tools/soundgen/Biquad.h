#pragma once

namespace soundgen {

// A second-order IIR section in direct form I, with the usual analogue-prototype designs.
// The loudness meter's weighting and the master's low cut are made of these.
class Biquad {
 public:
  static Biquad HighPass(double frequency, double q);
  static Biquad LowPass(double frequency, double q);
  static Biquad HighShelf(double frequency, double q, double gainDb);
  // The two stages of the loudness meter's K-weighting, for this sample rate.
  static Biquad KWeightingShelf();
  static Biquad KWeightingHighPass();

  double Process(double x);
  void Reset();

 private:
  Biquad(double b0, double b1, double b2, double a0, double a1, double a2);

  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0.0, x2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};

}  // namespace soundgen
