#pragma once

// One pour of the solver: a source and a destination tube, counted from 0. The hint shown to the
// player is a Move; "no move" is an empty std::optional<Move>.
//   Move m(0, 2);  m.ToString() == "move from 1 to -> 3"
#include <cstdint>
#include <string>

class Move {
 public:
  Move(int32_t _from, int32_t _to) : fromIndex(_from), toIndex(_to) {}

  // True when `move` touches a tube this move touched.
  bool IsRelative(const Move& move) const {
    return move.toIndex == fromIndex || move.toIndex == toIndex || move.fromIndex == fromIndex ||
           move.fromIndex == toIndex;
  }

  // "move from " + (fromIndex + 1) + " to -> " + (toIndex + 1): tubes counted from 1 for people.
  std::string ToString() const;

  bool operator==(const Move&) const = default;

  int32_t fromIndex;
  int32_t toIndex;
};
