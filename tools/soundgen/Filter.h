#pragma once

namespace soundgen {

// A state-variable filter in the trapezoidal (zero-delay feedback) form: it stays stable and keeps
// its tuning while the cutoff sweeps quickly, which the plucks and the pour rely on.
class Filter {
 public:
  enum class Mode { LowPass, BandPass, HighPass };

  Filter(Mode mode, double cutoff, double resonance);

  // Cutoff in Hz (clamped below Nyquist); resonance is Q (0.5 = no peak, 0.707 = flat).
  void SetCutoff(double cutoff);
  void SetResonance(double q);
  double Process(double x);
  void Reset();

 private:
  void Update();

  Mode mode_;
  double cutoff_;
  double q_;
  double g_ = 0.0;
  double k_ = 0.0;
  double a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
  double ic1_ = 0.0, ic2_ = 0.0;
};

}  // namespace soundgen
