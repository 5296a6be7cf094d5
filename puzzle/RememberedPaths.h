#pragma once

// The winning paths found so far on one level key: every position on a path (the first state
// excluded) by the position it was reached from and the pour that reached it, in the order the
// paths were found, each path from its won end back to the start. A later request from any of
// those positions, in any tube order, is answered by the pour without searching.
//   paths.Add(code, canonical, sourceTube, destinationTube);  // one pour of a path
//   std::optional<Move> hint = paths.Find(state);               // mapped to state's tube order
// The positions are kept as canonical tube sequences, so remembering a path makes no States.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "puzzle/Move.h"
#include "puzzle/State.h"

class RememberedPaths {
 public:
  // A pour of a path: from the position with hash code `code` and canonical sequence `canonical`,
  // out of the tube holding `sourceTube` into the tube holding `destinationTube`.
  void Add(uint64_t code, std::span<const int32_t> canonical, int32_t sourceTube, int32_t destinationTube);
  // The pour of the first remembered step from `position`, in its tube order; empty when no step
  // starts there, or when the first such step's tubes are not all found in it.
  std::optional<Move> Find(const State& position) const;
  void Clear();
  size_t Count() const { return steps_.size(); }

 private:
  struct Step {
    uint64_t code;
    uint32_t offset;  // of the canonical sequence in pool_
    uint32_t length;
    int32_t sourceTube;
    int32_t destinationTube;
  };
  std::vector<Step> steps_;
  std::vector<int32_t> pool_;
};
