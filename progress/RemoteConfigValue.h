#pragma once
// One value of the remote configuration as the service hands it over: a text, a whole number, a number
// with a fraction or a boolean, with the conversions the game asks of it. A conversion that does not
// fit the value gives nothing, and the caller decides what that means.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class RemoteConfigValue {
 public:
  RemoteConfigValue() = default;
  RemoteConfigValue(std::string text) : value_(std::move(text)) {}
  RemoteConfigValue(const char* text) : value_(std::string(text)) {}
  RemoteConfigValue(int64_t number) : value_(number) {}
  RemoteConfigValue(int number) : value_(int64_t(number)) {}
  RemoteConfigValue(double number) : value_(number) {}
  RemoteConfigValue(bool flag) : value_(flag) {}

  // Whole numbers: a whole number, a number with no fraction within range, or a text of decimal digits
  // with an optional sign. Booleans and anything else give nothing.
  std::optional<int64_t> LongValue() const;
  // Booleans: a boolean, the numbers 1 and 0, or one of the texts true/false, yes/no, on/off, 1/0, in
  // any letter case.
  std::optional<bool> BooleanValue() const;
  // The value written as text (what the service would show for it).
  std::string StringValue() const;

 private:
  std::variant<std::string, int64_t, double, bool> value_;
};

// The fetched configuration in the order the service lists it; the copy walks it front to back.
using RemoteConfigValues = std::vector<std::pair<std::string, RemoteConfigValue>>;
