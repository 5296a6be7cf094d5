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
  // AddState of a previewed child reached in `moves` moves, looked up once: `make()` builds the
  // child only when the list takes it.
  template <class Make>
  void AddPreviewed(const State::Preview& child, int moves, Make&& make);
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

template <class Make>
void CandidateList::AddPreviewed(const State::Preview& child, int moves, Make&& make) {
  if ((items_.size() + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t slot = child.hashCode & mask;
  for (; slots_[slot].index != 0; slot = (slot + 1) & mask) {
    if (slots_[slot].code != child.hashCode) continue;
    const auto index = static_cast<size_t>(slots_[slot].index - 1);
    const State& existing = *items_[index];
    // A code shared with a position the preview cannot tell apart: the built child decides.
    if (!existing.SamePosition(child)) {
      AddState(make());
      return;
    }
    if (moves < existing.MovesCount()) {
      items_[index].reset();
      slots_[slot].index = static_cast<int32_t>(items_.size() + 1);
      items_.push_back(make());
      keys_.push_back(items_.back()->sortValue());
    }
    return;
  }
  slots_[slot] = {child.hashCode, static_cast<int32_t>(items_.size() + 1)};
  items_.push_back(make());
  keys_.push_back(items_.back()->sortValue());
  ++live_;
}
