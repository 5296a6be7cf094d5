#pragma once

// The candidate list of one look-ahead, as MyExtensions::AddState keeps it (a position once, by the
// shortest way found; a shorter way replaces the old entry at the end of the list), with a hash
// index instead of a linear scan. It holds ids of positions the caller stores, so it never copies
// one; the caller says how to tell two positions with the same hash code apart.
//   list.Add(code, moves, key, id, [&](uint32_t other) { return same(other, id); });
//   list.TakeEntries(entries);  CandidateList::BringBest(entries, 0);  // entries[0] is the best
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

class CandidateList {
 public:
  enum class Added { New, Shorter, Kept };
  // A listed position with its key and its place in the list; an entry a shorter way replaced is
  // no longer live.
  struct Entry {
    uint64_t code;
    int64_t key;
    uint32_t id;
    uint32_t order;
    int32_t moves;
    bool live;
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
  // The entries in list order, replaced ones included, into `out`; the list is empty afterwards.
  // Returns the index of the best live entry when the list kept track of it (it does unless the
  // best was replaced), or kUnknown.
  static constexpr size_t kUnknown = SIZE_MAX;
  size_t TakeEntries(std::vector<Entry>& out);
  // Moves the best live entry of list[from...] (highest key, equal keys in list order) to
  // list[from]; false when none is left. The search tries candidates one by one and usually stops
  // after the first few, so it picks them as it goes instead of sorting whole lists.
  static bool BringBest(std::vector<Entry>& list, size_t from);
  // Sorts the live entries of list[from...] best first and drops the others, for a list the search
  // is going through at length.
  static void SortRest(std::vector<Entry>& list, size_t from);
  // Empties the list in constant time: the index keeps its size and forgets its slots by stamp.
  void Clear();

 private:
  struct Slot {
    uint64_t code;   // the entry's, so that a probe past other codes reads no entry
    uint32_t stamp;  // the slot is in use when this is the list's stamp
    uint32_t entry;
  };
  void Grow();
  void Append(uint64_t code, int64_t key, uint32_t id, int32_t moves) {
    Entry& entry = entries_[count_];
    entry = {code, key, id, static_cast<uint32_t>(count_), moves, true};
    ++count_;
  }

  // Entries in list order: the first count_ are the list's. Sized with the index (half its slots),
  // so that adding one never has to make room.
  std::vector<Entry> entries_ = std::vector<Entry>(128);
  size_t count_ = 0;
  std::vector<Slot> slots_ = std::vector<Slot>(256, Slot{0, 0, 0});
  size_t mask_ = 255;  // slots_.size() - 1
  uint32_t stamp_ = 1;
  size_t live_ = 0;
  // The best live entry so far: a new entry is best when its key is higher, as it comes last.
  size_t best_ = kUnknown;
  bool bestKnown_ = true;
};

template <class Same>
CandidateList::Added CandidateList::Add(uint64_t code, int32_t moves, int64_t key, uint32_t id, Same&& same) {
  if ((count_ + 1) * 2 > mask_ + 1) Grow();
  const size_t mask = mask_;
  size_t slot = code & mask;
  for (; slots_[slot].stamp == stamp_; slot = (slot + 1) & mask) {
    if (slots_[slot].code != code) continue;
    Entry& existing = entries_[slots_[slot].entry];
    if (!same(existing.id)) continue;
    if (moves >= existing.moves) return Added::Kept;
    // The shorter way replaces the old entry at the end of the list, as in a plain list.
    existing.live = false;
    if (best_ == slots_[slot].entry) bestKnown_ = false;
    if (bestKnown_ && key > entries_[best_].key) best_ = count_;
    slots_[slot].entry = static_cast<uint32_t>(count_);
    Append(code, key, id, moves);
    return Added::Shorter;
  }
  slots_[slot] = {code, stamp_, static_cast<uint32_t>(count_)};
  if (bestKnown_ && (best_ == kUnknown || key > entries_[best_].key)) best_ = count_;
  Append(code, key, id, moves);
  ++live_;
  return Added::New;
}

template <class Same>
bool CandidateList::Holds(uint64_t code, int32_t moves, Same&& same) const {
  const size_t mask = mask_;
  for (size_t slot = code & mask; slots_[slot].stamp == stamp_; slot = (slot + 1) & mask) {
    if (slots_[slot].code != code) continue;
    const Entry& existing = entries_[slots_[slot].entry];
    if (same(existing.id)) return moves >= existing.moves;
  }
  return false;
}
