#pragma once

// The look-ahead of the hint search: from one position, every position up to four pours ahead
// (after the first pour, only pours touching a tube of the pour before) whose value beats a base,
// each once by its shortest way; or a won position as soon as one is met. This is where the search
// spends its time, so the positions it makes are compact fixed-size records in stack-ordered
// storage instead of States: a record copies its parent and redoes the two tubes a pour changes,
// and only the few positions the climb steps into become States (Materialize).
//   LookAhead<16> look;
//   auto outcome = look.Run(*root, root->value(), 0, blackList, abortFlag);
//   look.TakeRanked(kids);  CandidateList::BringBest(kids, 0);
//   StatePtr next = look.Materialize(kids[0].id, root);
// N is the most tubes a record holds (16, or 64 for wide boards). One thread uses it at a time.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "puzzle/BlackList.h"
#include "puzzle/CandidateList.h"
#include "puzzle/State.h"

template <size_t N>
class LookAhead {
 public:
  // The look-ahead depth in pours.
  static constexpr int kMaxDepth = 4;

  // One position of the look-ahead.
  struct Node {
    std::array<int32_t, N> tubes;
    std::array<uint8_t, N> lengths;  // ball count of each tube
    std::array<uint8_t, N> runs;     // top-run length of each tube
    uint64_t code;                   // State::hashCode of the position
    int64_t value;                   // State::value
    int32_t parent;                  // record index of the parent; -1 for the root
    std::array<uint8_t, BoardLayout::kRuns> runCounts;  // standard tubes per top-run length
    int8_t unfinished;               // tubes neither empty nor a complete run
    int8_t force;                    // childForceFrom
    int8_t from, to;                 // the pour that made it; -1 for a root without one
    int8_t firstFrom, firstTo;       // the first pour from the search's first state; -1 for none
    uint8_t depth;                   // pours below the root
    bool won;
  };

  struct Outcome {
    bool found;    // false: a dead end (only when starting below the top level)
    bool aborted;  // the abort flag was seen; nothing else is meaningful
    bool won;      // the candidates are the one won position
  };

  LookAhead() = default;
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  // The look-ahead of `root` (at most N tubes), counted as starting `depth` pours below the top.
  // Adds the positions it makes to `visited`.
  Outcome Run(const State& root, int64_t valueBase, int depth, const BlackList& blackList,
              const std::atomic<bool>& abort, uint64_t& visited);
  // The candidates of the last Run with their values, in the order found (CandidateList::BringBest
  // picks the best); or the won position alone. The list is empty afterwards.
  void TakeRanked(std::vector<CandidateList::Ranked>& out);
  // The same in list order.
  void TakeInOrder(std::vector<uint32_t>& out);

  const Node& At(uint32_t id) const { return chunks_[id / kChunk][id % kChunk]; }
  // The record `id` as a State whose line of parents runs through `root`, the State the Run that
  // made the record started from.
  StatePtr Materialize(uint32_t id, const StatePtr& root) const;

  // Records are released in stack order: Release(Mark()) forgets everything made since.
  size_t Mark() const { return top_; }
  void Release(size_t mark);

 private:
  // What move generation needs of a position's tubes: per colour the tubes showing it with room
  // and the tubes showing it at all, the empty tubes and the tubes holding balls.
  using Bits = std::conditional_t<(N <= 32), uint32_t, uint64_t>;
  struct Masks {
    std::array<Bits, 16> showing;
    std::array<Bits, 16> topped;
    Bits empty;
    Bits occupied;
  };
  enum class Next { Continue, Done, Failed };

  static constexpr size_t kChunk = 512;
  static constexpr size_t kKeptChunks = 16;

  Node& Slot(size_t id) {
    if (id / kChunk >= chunks_.size()) chunks_.push_back(std::make_unique<Node[]>(kChunk));
    return chunks_[id / kChunk][id % kChunk];
  }
  void MakeRoot(const State& root, Node& node) const;
  // Puts tube `i` of `node` into the masks, or takes it out.
  [[gnu::always_inline]] inline void Place(Masks& masks, const Node& node, int32_t i, bool in) const;
  bool Expand(uint32_t id, const Masks* above, int depth);
  Next TryChild(uint32_t parentId, const Masks& masks, int32_t from, int32_t to, int depth, int& count);
  // Whether some record from `parent` up to the root, or some State above it, is `child`'s
  // position; with `exact` false only the codes are compared, which may say yes wrongly.
  bool Looping(const Node& parent, const Node& child, bool exact) const;
  bool RootChainHas(uint64_t code) const;
  // The same position. The same position reached two ways usually has every tube in its place
  // (pours never move tubes), which one comparison of the whole records tells; records hold zeros
  // past the last tube.
  bool Same(const Node& a, const Node& b) const {
    return a.tubes == b.tubes || layout_->SamePosition(a.tubes.data(), b.tubes.data());
  }

  std::vector<std::unique_ptr<Node[]>> chunks_;
  size_t top_ = 0;
  CandidateList candidates_;

  // The Run in progress.
  const BoardLayout* layout_ = nullptr;
  const State* root_ = nullptr;
  const BlackList* blackList_ = nullptr;
  const std::atomic<bool>* abort_ = nullptr;
  int64_t valueBase_ = 0;
  int32_t rootMoves_ = 0;
  uint64_t visited_ = 0;
  bool aborted_ = false;
  int64_t won_ = -1;
  std::vector<uint64_t> rootCodes_;  // hash codes of the root and its States above, open addressing
};

extern template class LookAhead<16>;
extern template class LookAhead<64>;
