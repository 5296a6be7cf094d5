#pragma once
// The one random generator of the game. Seeded once (`--seed`), so a run with the same seed and the
// same input is the same run. Integer ranges exclude their second end, float ranges include both.
#include <cstdint>

namespace engine {

class Random {
 public:
  static void InitState(uint64_t seed);
  static uint64_t seed();
  // A value in [a, b) for a < b; a when a == b; in (b, a] when b < a — b itself never comes out.
  static int Range(int a, int b);
  // A value between a and b, either end included.
  static float Range(float a, float b);
  static float value();  // in [0, 1], both ends included
  static uint32_t NextUInt();

  // The whole generator, to set aside and give back (a nested engine reseeds it for its own run).
  struct State {
    uint64_t seed;
    uint64_t s0, s1;
  };
  static State state();
  static void set_state(const State& state);

 private:
  static uint64_t seed_;
  static uint64_t state_[2];
};

}  // namespace engine
