#pragma once

// A set of positions by their canonical hash (State::hash), kept as packed tube sequences in one pool
// with an open-addressing index, so a lookup costs no text and no allocation. Membership and count
// are exactly those of a list of hash texts.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "puzzle/State.h"

class BlackList {
 public:
  // Adds the position unless present; returns true when it was new.
  bool Add(const State& state);
  // The same for a position given by its hash code and canonical tube sequence.
  bool Add(uint64_t code, std::span<const int32_t> canonical);
  bool Contains(const State& state) const;
  // The same for a position given by its hash code and canonical tube sequence.
  bool Contains(uint64_t code, std::span<const int32_t> canonical) const;
  // False when no position with this hash code is held: then Contains is false for any state with it.
  // Inline: the search asks this of nearly every position it makes.
  bool MayContain(uint64_t code) const {
    if (entries_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = code & mask;; slot = (slot + 1) & mask) {
      const int32_t index = slots_[slot] - 1;
      if (index < 0) return false;
      if (entries_[static_cast<size_t>(index)].code == code) return true;
    }
  }
  void Clear();
  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    uint64_t code;
    uint32_t offset;
    uint32_t length;
  };
  // Index into entries_ of the position, or -1.
  int64_t Find(uint64_t code, std::span<const int32_t> canonical) const;
  void Grow();

  std::vector<Entry> entries_;
  std::vector<int32_t> pool_;
  std::vector<int32_t> slots_;  // entry index + 1, 0 for a free slot
};
