#pragma once

// The candidate list of one look-ahead: MyExtensions::AddState semantics (merge by position, fewer
// moves wins and moves to the end) with a hash index instead of a linear scan, for the lists of
// hundreds of positions the search builds. Take() hands the list over in the same order a plain
// list would have.
#include <cstdint>
#include <vector>

#include "puzzle/State.h"

class CandidateList {
 public:
  void AddState(const StatePtr& item);
  size_t Count() const { return live_; }
  // The positions in list order; the list is empty afterwards.
  StateList Take();
  void Clear();

 private:
  void Grow();

  std::vector<StatePtr> items_;  // empty slots mark replaced entries
  std::vector<int32_t> slots_;   // item index + 1, 0 for a free slot
  size_t live_ = 0;
};
