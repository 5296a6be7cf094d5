#pragma once

// The candidate list of one look-ahead: MyExtensions::AddState semantics (merge by position, fewer
// moves wins and moves to the end) with a hash index instead of a linear scan, for the lists of
// hundreds of positions the search builds. Take() hands the list over in the same order a plain
// list would have; TakeSorted() in the order the search tries them.
#include <cstdint>
#include <vector>

#include "puzzle/State.h"

class CandidateList {
 public:
  void AddState(const StatePtr& item);
  // True when AddState of the previewed child (reached in `moves` moves) would leave the list as it
  // is: it holds the same position reached in no more moves. False when unsure.
  bool Covers(const State::Preview& child, int moves) const;
  size_t Count() const { return live_; }
  // The positions in list order; the list is empty afterwards.
  StateList Take();
  // The positions highest sortValue first, equal keys in list order, into `out`; the list is empty
  // afterwards. The keys were read when the positions came in, while they were still in the cache.
  void TakeSorted(StateList& out);
  void Clear();

 private:
  struct Slot {
    uint64_t code;  // the item's hash code, so a probe reads no state
    int32_t index;  // item index + 1, 0 for a free slot
  };
  void Grow();

  std::vector<StatePtr> items_;  // empty slots mark replaced entries
  std::vector<int64_t> keys_;    // sortValue of each item
  std::vector<Slot> slots_;
  std::vector<std::pair<int64_t, uint32_t>> keyed_;  // TakeSorted's scratch, kept for the next list
  size_t live_ = 0;
};
