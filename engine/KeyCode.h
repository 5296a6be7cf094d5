#pragma once
// The keys of a keyboard the game can read, by the names 2D engines give them: letters A to Z, the
// digits of the main row Alpha0 to Alpha9, the arrows, Return, Escape, Space and the modifiers on
// either side. Names for scripts are lower case: "a", "0", "escape", "return", "up", "left-ctrl";
// "ctrl", "shift" and "alt" name the left-hand modifier.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The keys in rows, as a keyboard has them.
// clang-format off
enum class KeyCode {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  Return, Escape, Space, Backspace, Tab, Delete, Home, End, PageUp, PageDown,
  Minus, Equals, Comma, Period, Slash,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt, LeftCommand, RightCommand,
  Count
};
// clang-format on

// The script name of a key ("z", "escape", "left-ctrl"); "none" for None and anything out of range.
std::string KeyCodeName(KeyCode key);
// The key a script name stands for, in any case; nothing for a name no key has.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

}  // namespace engine
