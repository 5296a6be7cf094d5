/*
 * Stateless scalar math for game code, all static and without allocation. The clamped forms build
 * on Clamp and Clamp01, and PingPong builds on Repeat. Lengths of zero or less and equal ends give
 * 0 instead of dividing by zero.
 */
#pragma once
// Scalar helpers with the usual 2D-engine meanings (clamped lerp, move-towards, ping-pong, ...).
#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

struct Mathf {
  static constexpr float PI = 3.14159265358979f;
  static constexpr float Deg2Rad = PI / 180.0f;
  static constexpr float Rad2Deg = 180.0f / PI;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();
  static constexpr float Epsilon = 1.17549435e-38f;

  static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // Works for descending ranges too: a = 10, b = 0, v = 7.5 gives -2.5 / -10 = 0.25.
  static float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
  // Lands exactly on the target once it is within maxDelta, so it never overshoots. A negative
  // maxDelta moves away from the target.
  static float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
  }
  // Wraps t into [0, length).
  static float Repeat(float t, float length) {
    if (length <= 0.0f) return 0.0f;
    // floor, unlike fmod, wraps negatives upwards: t = -1 with length 3 gives -1 + 3 = 2. The
    // clamp catches rounding that would slip past an end.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
  }
  // Goes 0 → length → 0 as t grows.
  static float PingPong(float t, float length) {
    if (length <= 0.0f) return 0.0f;
    t = Repeat(t, length * 2.0f);
    // With length 3, t = 4 stays 4 within the period of 6, and 3 - |4 - 3| = 2, already on the way
    // back.
    return length - std::fabs(t - length);
  }
  static float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // The cubic has zero slope at both ends: t = 0.25 becomes 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
  }
  static bool Approximately(float a, float b) {
    // The tolerance scales with the larger magnitude; the tiny floor lets two zeros pass the
    // strict comparison.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
  }
  // Zero counts as positive, so the result is never 0.
  static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
  static float Abs(float f) { return std::fabs(f); }
  static int Abs(int v) { return v < 0 ? -v : v; }
  static float Min(float a, float b) { return a < b ? a : b; }
  static float Max(float a, float b) { return a > b ? a : b; }
  static int Min(int a, int b) { return a < b ? a : b; }
  static int Max(int a, int b) { return a > b ? a : b; }
  static float Sqrt(float f) { return std::sqrt(f); }
  static float Pow(float f, float p) { return std::pow(f, p); }
  static float Sin(float f) { return std::sin(f); }
  static float Cos(float f) { return std::cos(f); }
  static float Floor(float f) { return std::floor(f); }
  static float Ceil(float f) { return std::ceil(f); }
  static int FloorToInt(float f) { return int(std::floor(f)); }
  static int CeilToInt(float f) { return int(std::ceil(f)); }
  // Halves round to the even neighbour, as the engine's games expect.
  static int RoundToInt(float f) { return int(std::nearbyint(f)); }
  static float Round(float f) { return std::nearbyint(f); }
};

}  // namespace engine
