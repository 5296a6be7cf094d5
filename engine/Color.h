/*
 * An RGBA color held as floats, where 0..1 spans a channel's visible range. Values outside it may
 * be stored and are clamped only on conversion to bytes, which ToHex and the comparison both go
 * through.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Mathf.h"

namespace engine {

struct Color {
  // Opaque white by default, which leaves another color unchanged under operator*.
  float r = 1, g = 1, b = 1, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  // Black with no alpha, so a Lerp from here to white passes through grey as it fades in.
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }

  static Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  static Color Lerp(Color x, Color y, float t) {
    t = Mathf::Clamp01(t);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  // "#rgb", "#rrggbb" or "#rrggbbaa" (the leading '#' is required); nothing for anything else.
  static std::optional<Color> FromHex(std::string_view text);
  // "#rrggbbaa" in lower case.
  std::string ToHex() const;
  // Adding 0.5 rounds to the nearest byte instead of down: 0.5 gives 127.5 + 0.5 = 128.
  uint8_t R8() const { return uint8_t(Mathf::Clamp01(r) * 255.0f + 0.5f); }
  uint8_t G8() const { return uint8_t(Mathf::Clamp01(g) * 255.0f + 0.5f); }
  uint8_t B8() const { return uint8_t(Mathf::Clamp01(b) * 255.0f + 0.5f); }
  uint8_t A8() const { return uint8_t(Mathf::Clamp01(a) * 255.0f + 0.5f); }

  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  // Equal means equal as bytes: 0.5 and 0.501 both give 128 and match, and so do 1 and 1.5 because
  // of the clamp.
  bool operator==(const Color& o) const { return R8() == o.R8() && G8() == o.G8() && B8() == o.B8() && A8() == o.A8(); }
};

}  // namespace engine
