/*
 * Converts between KeyCode values and the lower-case names scripts use. Both directions work out
 * letters, digits and function keys from their distance to the first key of the run, and search
 * kNamed from the top for the rest. A key is written with its first entry there, while a name may
 * match any entry, so "enter" reads as Return but Return is written "return".
 */
#include "engine/KeyCode.h"

#include <cctype>
#include <utility>

namespace engine {

namespace {

// The names of the keys that are not a letter or a digit; the first name of a key is its own, the
// others are what people also type.
constexpr std::pair<KeyCode, const char*> kNamed[] = {
    {KeyCode::UpArrow, "up"},
    {KeyCode::DownArrow, "down"},
    {KeyCode::LeftArrow, "left"},
    {KeyCode::RightArrow, "right"},
    {KeyCode::Return, "return"},
    {KeyCode::Return, "enter"},
    {KeyCode::Escape, "escape"},
    {KeyCode::Escape, "esc"},
    {KeyCode::Space, "space"},
    {KeyCode::Backspace, "backspace"},
    {KeyCode::Tab, "tab"},
    {KeyCode::Delete, "delete"},
    {KeyCode::Home, "home"},
    {KeyCode::End, "end"},
    {KeyCode::PageUp, "page-up"},
    {KeyCode::PageDown, "page-down"},
    {KeyCode::Minus, "minus"},
    {KeyCode::Equals, "equals"},
    {KeyCode::Comma, "comma"},
    {KeyCode::Period, "period"},
    {KeyCode::Slash, "slash"},
    {KeyCode::LeftShift, "left-shift"},
    {KeyCode::LeftShift, "shift"},
    {KeyCode::RightShift, "right-shift"},
    {KeyCode::LeftControl, "left-ctrl"},
    {KeyCode::LeftControl, "ctrl"},
    {KeyCode::RightControl, "right-ctrl"},
    {KeyCode::LeftAlt, "left-alt"},
    {KeyCode::LeftAlt, "alt"},
    {KeyCode::RightAlt, "right-alt"},
    {KeyCode::LeftCommand, "left-cmd"},
    {KeyCode::LeftCommand, "cmd"},
    {KeyCode::RightCommand, "right-cmd"},
};

// Compares enumerator numbers, both ends included, so A to Z, Alpha0 to Alpha9 and F1 to F12 must
// stay unbroken, ordered runs in the enum.
bool InRange(KeyCode key, KeyCode first, KeyCode last) {
  return int(key) >= int(first) && int(key) <= int(last);
}

}  // namespace

std::string KeyCodeName(KeyCode key) {
  if (InRange(key, KeyCode::A, KeyCode::Z)) return std::string(1, char('a' + (int(key) - int(KeyCode::A))));
  if (InRange(key, KeyCode::Alpha0, KeyCode::Alpha9))
    return std::string(1, char('0' + (int(key) - int(KeyCode::Alpha0))));
  if (InRange(key, KeyCode::F1, KeyCode::F12)) return "f" + std::to_string(int(key) - int(KeyCode::F1) + 1);
  for (const auto& [k, name] : kNamed)
    if (k == key) return name;
  return "none";
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  std::string lower;
  for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() == 1) {
    char c = lower[0];
    if (c >= 'a' && c <= 'z') return KeyCode(int(KeyCode::A) + (c - 'a'));
    if (c >= '0' && c <= '9') return KeyCode(int(KeyCode::Alpha0) + (c - '0'));
  }
  // A lone "f" has already returned as the letter. For "f12", n becomes 1, then 12, and the result
  // is F1 + 11; "f0" and "f13" give nothing. This branch always returns, so a kNamed entry of two
  // or three characters starting with f would never be reached.
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
    int n = 0;
    for (size_t i = 1; i < lower.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return std::nullopt;
      n = n * 10 + (lower[i] - '0');
    }
    if (n >= 1 && n <= 12) return KeyCode(int(KeyCode::F1) + n - 1);
    return std::nullopt;
  }
  for (const auto& [k, n] : kNamed)
    if (lower == n) return k;
  return std::nullopt;
}

}  // namespace engine
