#pragma once

// The winning paths found so far on one level key: every position on a path (the first state
// excluded) by the position it was reached from and the pour that reached it, in the order the
// paths were found, each path from its won end back to the start. A later request from any of
// those positions, in any tube order, is answered by the pour without searching.
//   paths.BeginPath(layout);                    // the board's capacities
//   paths.Add(code, tubes, from, to);           // one pour of the path, from its won end back
//   std::optional<Move> hint = paths.Find(state);  // mapped to state's tube order
// The positions are kept as their tubes in their own order and put in canonical order only when a
// request's hash code matches, so remembering a path makes no States and sorts nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "puzzle/BoardLayout.h"
#include "puzzle/Move.h"
#include "puzzle/State.h"

class RememberedPaths {
 public:
  // Starts a path on a board of these capacities.
  void BeginPath(std::shared_ptr<const BoardLayout> layout);
  // A pour of the path: from the position with hash code `code` and `tubes`, out of tube `from` into
  // tube `to`.
  void Add(uint64_t code, std::span<const int32_t> tubes, int32_t from, int32_t to);
  // The pour of the first remembered step from `position`, in its tube order; empty when no step
  // starts there, or when the first such step's tubes are not all found in it.
  std::optional<Move> Find(const State& position) const;
  void Clear();
  size_t Count() const { return steps_.size(); }

 private:
  struct Step {
    uint64_t code;
    uint32_t offset;  // of the tubes in pool_
    uint32_t path;    // index in layouts_
    int32_t sourceTube;
    int32_t destinationTube;
  };
  std::vector<Step> steps_;
  std::vector<int32_t> pool_;
  std::vector<std::shared_ptr<const BoardLayout>> layouts_;
};
