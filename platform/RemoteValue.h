#pragma once
// One remote-configuration value: a registered default or a value the server sent, with the
// conversions the game asks for. A conversion that does not fit the value gives no value, so the
// caller decides what a value of the wrong kind means.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class RemoteValue {
 public:
  enum class Source { Static, Default, Remote };  // Static: no such key at all

  RemoteValue() = default;
  RemoteValue(nlohmann::json value, Source source) : value_(std::move(value)), source_(source) {}

  Source source() const { return source_; }
  const nlohmann::json& json() const { return value_; }

  // Whole numbers, and texts holding one.
  std::optional<int64_t> AsLong() const;
  // true/false, the whole numbers 1 and 0, and the texts "true", "false", "1", "0" (any case).
  std::optional<bool> AsBool() const;
  std::optional<double> AsDouble() const;
  // Texts as they are, numbers and booleans as written in JSON; empty for no value.
  std::string AsString() const;

  // A value a settings answer may carry: a text, a number or true/false.
  static bool IsScalar(const nlohmann::json& value);
  // Whether `value` may replace a default like `fallback`: the same kind (a whole number for a whole
  // number, any number for a number with a fraction, a boolean, a text).
  static bool SameKind(const nlohmann::json& fallback, const nlohmann::json& value);
  static const char* SourceName(Source source);

 private:
  nlohmann::json value_;
  Source source_ = Source::Static;
};
