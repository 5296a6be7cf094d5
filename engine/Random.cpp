/*
 * Turns one 64-bit seed into a repeatable stream of 32-bit draws, held in static state that the
 * whole process shares. InitState spreads the seed over two state words and NextUInt steps them.
 * The integer Range, the float Range and value() get their numbers from NextUInt, so a draw in one
 * place shifts what later callers receive.
 */
#include "engine/Random.h"

namespace engine {

uint64_t Random::seed_ = 0;
uint64_t Random::state_[2] = {0x9E3779B97F4A7C15ull, 0xD1B54A32D192ED03ull};

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::InitState(uint64_t seed) {
  seed_ = seed;
  uint64_t x = seed;
  // SplitMix advances x through its reference, so the second call gives a different word.
  state_[0] = SplitMix(x);
  state_[1] = SplitMix(x);
  // An all-zero state would step to itself and yield zeros forever.
  if (state_[0] == 0 && state_[1] == 0) state_[1] = 1;
}

uint64_t Random::seed() { return seed_; }

Random::State Random::state() { return {seed_, state_[0], state_[1]}; }

void Random::set_state(const State& state) {
  seed_ = state.seed;
  state_[0] = state.s0;
  state_[1] = state.s1;
  if (state_[0] == 0 && state_[1] == 0) state_[1] = 1;
}

// xoroshiro128+: small, fast and the same on every platform.
uint32_t Random::NextUInt() {
  uint64_t s0 = state_[0], s1 = state_[1];
  uint64_t result = s0 + s1;
  s1 ^= s0;
  state_[0] = ((s0 << 24) | (s0 >> 40)) ^ s1 ^ (s1 << 16);
  state_[1] = (s1 << 37) | (s1 >> 27);
  return uint32_t(result >> 32);
}

int Random::Range(int a, int b) {
  // Equal ends use up no draw, and leaving here keeps span from being zero in the modulo below.
  if (a == b) return a;
  int64_t lo = a < b ? a : b, hi = a < b ? b : a;
  uint64_t span = uint64_t(hi - lo);
  // Rejection keeps the distribution even for spans that do not divide 2^32.
  uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
  // With span 10, limit is 4294967290, so the top six draws are thrown away and drawn again.
  uint64_t r;
  do r = NextUInt();
  while (r >= limit);
  int64_t k = int64_t(r % span);
  // Range(5, 2) has span 3 and k from 0 to 2, which gives 5, 4 or 3.
  return a < b ? int(lo + k) : int(hi - k);
}

// Dividing by 2^32 - 1 makes the largest draw come out as exactly 1.
float Random::value() { return float(double(NextUInt()) / 4294967295.0); }

float Random::Range(float a, float b) { return a + (b - a) * value(); }

}  // namespace engine
