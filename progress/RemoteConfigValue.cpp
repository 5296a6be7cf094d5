/*
 * Each conversion tests which type the variant holds and works from that, without changing the
 * stored value. Whole-number and boolean requests can fail; text always succeeds.
 */
#include "progress/RemoteConfigValue.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // Goes through unsigned char because tolower is undefined for negative values.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<int64_t> RemoteConfigValue::LongValue() const {
  if (const auto* n = std::get_if<int64_t>(&value_)) return *n;
  if (const auto* d = std::get_if<double>(&value_)) {
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 &&
        *d < 9223372036854775808.0)
      return int64_t(*d);
    return std::nullopt;
  }
  if (const auto* s = std::get_if<std::string>(&value_)) {
    std::string_view text = *s;
    // from_chars takes a minus but no plus, so "+12" loses its sign here, while "+-12" keeps it
    // and fails.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be used up: "12ab" and numbers beyond 64 bits give nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

std::optional<bool> RemoteConfigValue::BooleanValue() const {
  if (const auto* b = std::get_if<bool>(&value_)) return *b;
  if (const auto* n = std::get_if<int64_t>(&value_)) {
    if (*n == 0 || *n == 1) return *n == 1;
    return std::nullopt;
  }
  if (const auto* s = std::get_if<std::string>(&value_)) {
    const std::string text = Lower(*s);
    if (text == "true" || text == "yes" || text == "on" || text == "1") return true;
    if (text == "false" || text == "no" || text == "off" || text == "0") return false;
  }
  // Fractional-type numbers end here too, even 1.0.
  return std::nullopt;
}

std::string RemoteConfigValue::StringValue() const {
  if (const auto* s = std::get_if<std::string>(&value_)) return *s;
  if (const auto* n = std::get_if<int64_t>(&value_)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(&value_)) return fmt::format("{}", *d);
  // Only the boolean is left after the three tests above.
  return std::get<bool>(value_) ? "true" : "false";
}
