#pragma once

// One position of the hint search: packed tubes (see HexHelper), their capacities (shared by every
// position of a search) and the link to the position it was made from.
//   auto first = std::make_shared<const State>(std::vector<int32_t>{0x12, 0x21, 0},
//                                              std::vector<int32_t>{2, 2, 2});
//   if (first->CanMove(Move(0, 2))) auto child = std::make_shared<const State>(first, Move(0, 2));
// A state never changes after its constructor; value, hash and win flag are computed on first use and
// cached. States are used by one thread at a time (the solver's worker).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "puzzle/BoardLayout.h"
#include "puzzle/HexHelper.h"
#include "puzzle/IState.h"
#include "puzzle/Move.h"

class State;
using StatePtr = std::shared_ptr<const State>;
using StateList = std::vector<StatePtr>;

class State final : public IState<State> {
  // Boards up to this many tubes keep everything inside the state, so a child costs no allocation;
  // wider boards keep their tubes on the heap.
  static constexpr size_t kInlineTubes = 16;

 public:
  // The first state of a search: takes the arrays as they are. `sizes` must have one entry per tube
  // (missing ones count as 0).
  State(std::vector<int32_t> balls, std::vector<int32_t> sizes);
  // The same with the capacities already worked out, shared with other searches on that board
  // shape; `layout` has one capacity per tube.
  State(std::vector<int32_t> balls, std::shared_ptr<const BoardLayout> layout);
  // A child: the parent's tubes with `m` applied. `m` should be legal in the parent (CanMove).
  State(StatePtr _parent, const Move& m);

  // Legality of `m` in this state: not out of the tube just poured into, a non-empty source, a
  // destination with room and the same top colour (or empty), and no pointless pour of a complete
  // single-colour tube into an empty tube of the same capacity.
  bool CanMove(const Move& m) const;

  // True when every tube is empty or its top run is as tall as tube 0's capacity.
  bool didWin() const;
  // Heuristic value: -1 when won, 1 when a pour was cut short (childForceFrom), otherwise the decimal
  // number of the same-colour run lengths (tubes of tube 0's capacity first, longest first).
  int64_t value() const;
  // Ordering key: 10^(tube count + 5) for a won state (saturating), otherwise value().
  int64_t sortValue() const;
  // Canonical text of the position, the same for any order of equal-capacity tubes: "X0X2X11".
  const std::string& hash() const;
  // 64-bit digest of the canonical position; equal hashes give equal digests. Used for hash tables.
  uint64_t hashCode() const { return hashCode_; }
  // The canonical tube sequence that hash() spells out: equal-capacity tubes sorted ascending, then
  // the others from the last index down. Computed once and kept.
  std::span<const int32_t> canonical() const;

  // True when the parent or an earlier ancestor is the same position; false for a first state.
  bool IsLooping() const;
  // True when this state or one of its ancestors is the same position as `other`.
  bool HasState(const State& other) const;
  // -1, 0 or 1 comparing sortValue ascending.
  int CompareTo(const State& state) const;
  // Same position (same hash).
  bool Equals(const State& other) const;
  // This state's move re-expressed in the tube indices of `s` (a position with the same hash as this
  // state's parent). Empty for a first state or when `s` lacks the tubes.
  std::optional<Move> GetMappedMove(const State& s) const;
  // A pour out of the tube holding `sourceTube` into the tube holding `destinationTube`, in the
  // indices of `tubes`: the first tube with each value, the last for the destination when both are
  // the same tube. Empty when a value is missing.
  static std::optional<Move> MapMove(int32_t sourceTube, int32_t destinationTube,
                                     std::span<const int32_t> tubes);
  // "[0012, 0000] sortvalue = 21": each tube in hexadecimal padded to its capacity.
  std::string ToString() const;

  int MovesCount() const override { return movesCount_; }
  const StatePtr& Parent() const override { return parent_; }

  std::span<const int32_t> tubes() const { return {data(), count_}; }
  std::span<const int32_t> tubesSizes() const { return layout_->sizes; }
  int32_t childForceFrom() const { return childForceFrom_; }
  const StatePtr& parent() const { return parent_; }
  const std::optional<Move>& move() const { return move_; }
  const std::optional<Move>& firstMove() const { return firstMove_; }
  int movesCount() const { return movesCount_; }
  // Ball count and top run of tube `i`, kept with the state for the solver's move generation.
  int32_t TubeLength(size_t i) const { return Small() ? lengths_[i] : HexHelper::GetLength(data()[i]); }
  int32_t TubeRun(size_t i) const { return Small() ? runs_[i] : HexHelper::GetSameColorLength(data()[i]); }
  // The capacities and canonical order every state of this search shares.
  const BoardLayout& layout() const { return *layout_; }

 private:
  bool Small() const { return count_ <= kInlineTubes; }
  const int32_t* data() const { return Small() ? inline_.data() : heap_.data(); }
  int32_t* data() { return Small() ? inline_.data() : heap_.data(); }
  // The first state's tubes and running totals, once the layout is set.
  void Setup(std::vector<int32_t> balls);
  void MakeMove(const Move& m);
  bool CanPour(int32_t from, int32_t to) const;
  bool CheckWin() const;
  int64_t CalcValue() const;
  std::string CalcHash() const;
  // Adds (sign 1) or removes (sign -1) the share of tube `index`, holding `tube` with a top run of
  // `run`, in the running totals below.
  void Account(size_t index, int32_t tube, int32_t run, int sign);
  // Tube `index` now holds `length` balls with a top run of `run`.
  void Reshape(size_t index, int32_t length, int32_t run);
  bool SameCanonical(const State& other) const;

  uint32_t count_ = 0;
  std::array<int32_t, kInlineTubes> inline_{};
  mutable bool canonicalKnown_ = false;  // canonical(), filled on first use
  mutable std::array<int32_t, kInlineTubes> canonical_;
  std::array<uint8_t, kInlineTubes> lengths_{};
  std::array<uint8_t, kInlineTubes> runs_{};
  std::vector<int32_t> heap_;
  mutable std::vector<int32_t> canonicalWide_;  // the same for wide boards

  // The first state owns the layout; its descendants keep it alive through their parent links and
  // point at the same one.
  std::shared_ptr<const BoardLayout> ownLayout_;
  const BoardLayout* layout_ = nullptr;
  // Running totals kept up to date by each pour, so that a child's win flag, value and hash code
  // cost a few operations instead of a pass over every tube: the sum of the tubes' mixed values,
  // how many tubes of tube 0's capacity have each run length, and how many tubes are neither empty
  // nor a full run.
  uint64_t hashCode_ = 0;
  std::array<uint16_t, BoardLayout::kRuns> runCounts_{};
  int32_t unfinished_ = 0;

  mutable int64_t _value = 0;
  mutable std::string _hash;
  mutable int _didWin = 0;
  int32_t childForceFrom_ = -1;
  StatePtr parent_;
  std::optional<Move> move_;
  std::optional<Move> firstMove_;
  int movesCount_ = 0;
};
