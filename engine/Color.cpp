/*
 * Reads and writes colors as hex text, going through bytes both ways, so a channel that falls
 * between two byte steps comes back rounded.
 */
#include "engine/Color.h"

#include <cstdio>

namespace engine {
namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<Color> Color::FromHex(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  text.remove_prefix(1);
  int d[8];
  // Checked before the loop, since d has room for eight digits only.
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    d[i] = HexDigit(text[i]);
    if (d[i] < 0) return std::nullopt;
  }
  // Times 17 repeats the digit: 8 becomes 136, which is 0x88, and f becomes 255.
  if (text.size() == 3) return FromBytes(uint8_t(d[0] * 17), uint8_t(d[1] * 17), uint8_t(d[2] * 17));
  auto byte = [&](int i) { return uint8_t(d[i] * 16 + d[i + 1]); };
  return FromBytes(byte(0), byte(2), byte(4), text.size() == 8 ? byte(6) : 255);
}

std::string Color::ToHex() const {
  char buf[10];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", R8(), G8(), B8(), A8());
  return buf;
}

}  // namespace engine
