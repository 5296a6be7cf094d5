#pragma once

// The candidate list of one look-ahead, as MyExtensions::AddState keeps it (a position once, by the
// shortest way found; a shorter way replaces the old entry at the end of the list), with a hash
// index instead of a linear scan. It holds ids of positions the caller stores, so it never copies
// one; the caller says how to tell two positions with the same hash code apart.
//   list.Add(code, moves, key, id, [&](uint32_t other) { return same(other, id); });
//   list.TakeRanked(ranked);  CandidateList::BringBest(ranked, 0);  // ranked[0] is the best
#include <cstddef>
#include <cstdint>
#include <vector>

class CandidateList {
 public:
  enum class Added { New, Shorter, Kept };
  // A listed position with its key and its place in the list.
  struct Ranked {
    int64_t key;
    uint32_t order;
    uint32_t id;
  };

  // Offers position `id` with hash code `code`, reached in `moves` moves, sorting by `key`. `same(other)`
  // tells whether the listed position `other` is the one offered. New and Shorter mean the list now
  // holds `id`; Kept means it keeps the equal position it had.
  template <class Same>
  Added Add(uint64_t code, int32_t moves, int64_t key, uint32_t id, Same&& same);
  // True when Add would answer Kept: the list holds the position in at most `moves` moves.
  template <class Same>
  bool Holds(uint64_t code, int32_t moves, Same&& same) const;
  size_t Count() const { return live_; }
  // The ids in list order, into `out`; the list is empty afterwards.
  void TakeInOrder(std::vector<uint32_t>& out);
  // The ids with their keys in list order, into `out`; the list is empty afterwards.
  void TakeRanked(std::vector<Ranked>& out);
  // Moves the best of out[from...] (highest key, equal keys in list order) to out[from]. The
  // search tries candidates one by one and usually stops after the first few, so it picks them as
  // it goes instead of sorting whole lists.
  static void BringBest(std::vector<Ranked>& list, size_t from);
  // Sorts list[from...] best first, for a list the search is going through at length.
  static void SortRest(std::vector<Ranked>& list, size_t from);
  // Empties the list in constant time: the index keeps its size and forgets its slots by stamp.
  void Clear();

 private:
  struct Entry {
    uint64_t code;
    int64_t key;
    uint32_t id;
    int32_t moves;
    bool live;
  };
  struct Slot {
    uint64_t code;   // the entry's, so that a probe past other codes reads no entry
    uint32_t stamp;  // the slot is in use when this is the list's stamp
    uint32_t entry;
  };
  void Grow();

  std::vector<Entry> entries_;
  std::vector<Slot> slots_ = std::vector<Slot>(256, Slot{0, 0, 0});
  uint32_t stamp_ = 1;
  size_t live_ = 0;
};

template <class Same>
CandidateList::Added CandidateList::Add(uint64_t code, int32_t moves, int64_t key, uint32_t id, Same&& same) {
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t slot = code & mask;
  for (; slots_[slot].stamp == stamp_; slot = (slot + 1) & mask) {
    if (slots_[slot].code != code) continue;
    Entry& existing = entries_[slots_[slot].entry];
    if (!same(existing.id)) continue;
    if (moves >= existing.moves) return Added::Kept;
    // The shorter way replaces the old entry at the end of the list, as in a plain list.
    existing.live = false;
    slots_[slot].entry = static_cast<uint32_t>(entries_.size());
    entries_.push_back({code, key, id, moves, true});
    return Added::Shorter;
  }
  slots_[slot] = {code, stamp_, static_cast<uint32_t>(entries_.size())};
  entries_.push_back({code, key, id, moves, true});
  ++live_;
  return Added::New;
}

template <class Same>
bool CandidateList::Holds(uint64_t code, int32_t moves, Same&& same) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = code & mask; slots_[slot].stamp == stamp_; slot = (slot + 1) & mask) {
    if (slots_[slot].code != code) continue;
    const Entry& existing = entries_[slots_[slot].entry];
    if (same(existing.id)) return moves >= existing.moves;
  }
  return false;
}
