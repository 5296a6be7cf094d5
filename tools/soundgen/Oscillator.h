#pragma once

namespace soundgen {

// A band-limited oscillator: sine, or saw and square with polynomial corrections at their steps so
// high notes do not alias into harsh tones; the triangle is left plain (its harmonics fall fast).
class Oscillator {
 public:
  enum class Shape { Sine, Saw, Square, Triangle };

  explicit Oscillator(Shape shape, double phase = 0.0) : shape_(shape), phase_(phase) {}

  // Next sample at `frequency` Hz, in [-1, 1].
  double Next(double frequency);

 private:
  Shape shape_;
  double phase_;  // in cycles, [0, 1)
};

}  // namespace soundgen
