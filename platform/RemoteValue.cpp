/*
 * Reads one JSON value as the type the caller wants, without rounding or guessing: numbers and
 * booleans are checked by kind, and a text must be used up to its last character. IsScalar and
 * SameKind judge raw JSON before it becomes a value, so they are static and touch no state.
 */
#include "platform/RemoteValue.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

std::optional<int64_t> RemoteValue::AsLong() const {
  // The library's is_number_integer is true for unsigned numbers too, so this test must come
  // first. Otherwise 9223372036854775808, one above the largest int64_t, would turn negative.
  if (value_.is_number_unsigned()) {
    const auto u = value_.get<uint64_t>();
    if (u <= uint64_t(INT64_MAX)) return int64_t(u);
    return std::nullopt;
  }
  if (value_.is_number_integer()) return value_.get<int64_t>();
  if (value_.is_string()) {
    const std::string& s = value_.get_ref<const std::string&>();
    int64_t out = 0;
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, out);
    // "12" gives 12, while "12a", " 12", "+12" and a number too large for int64_t give no value.
    if (ec == std::errc() && ptr == end && !s.empty()) return out;
  }
  return std::nullopt;
}

std::optional<bool> RemoteValue::AsBool() const {
  if (value_.is_boolean()) return value_.get<bool>();
  if (value_.is_number_integer() || value_.is_number_unsigned()) {
    const auto n = value_.get<int64_t>();
    if (n == 0 || n == 1) return n == 1;
    return std::nullopt;
  }
  if (value_.is_string()) {
    std::string s = value_.get<std::string>();
    // The unsigned char parameter matters, because tolower is undefined for negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (s == "true" || s == "1") return true;
    if (s == "false" || s == "0") return false;
  }
  return std::nullopt;
}

std::optional<double> RemoteValue::AsDouble() const {
  if (value_.is_number()) return value_.get<double>();
  if (value_.is_string()) {
    const std::string& s = value_.get_ref<const std::string&>();
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // Stopping short of the end means trailing characters, so "1.5x" gives no value.
    if (end == s.c_str() + s.size()) return d;
  }
  return std::nullopt;
}

std::string RemoteValue::AsString() const {
  if (value_.is_string()) return value_.get<std::string>();
  if (value_.is_null()) return {};
  return value_.dump();
}

bool RemoteValue::IsScalar(const nlohmann::json& value) {
  return value.is_string() || value.is_number() || value.is_boolean();
}

bool RemoteValue::SameKind(const nlohmann::json& fallback, const nlohmann::json& value) {
  if (fallback.is_boolean()) return value.is_boolean();
  if (fallback.is_number_integer() || fallback.is_number_unsigned())
    return value.is_number_integer() || value.is_number_unsigned();
  // A default of 1.5 accepts 2, but a default of 1 refuses 2.5.
  if (fallback.is_number_float()) return value.is_number();
  if (fallback.is_string()) return value.is_string();
  // A default of another kind, such as null, sets no type, so any scalar will do.
  return IsScalar(value);
}

const char* RemoteValue::SourceName(Source source) {
  switch (source) {
    case Source::Default:
      return "default";
    case Source::Remote:
      return "remote";
    case Source::Static:
      break;
  }
  return "static";
}
