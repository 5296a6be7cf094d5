#pragma once

// The look-ahead of the hint search: from one position, every position up to four pours ahead
// (after the first pour, only pours touching a tube of the pour before) whose value beats a base,
// each once by its shortest way; or a won position as soon as one is met. This is where the search
// spends its time, so the positions it makes are compact fixed-size records in stack-ordered
// storage instead of States: a record copies its parent and redoes the two tubes a pour changes.
// The climb steps from record to record and makes no States at all; a won path is remembered as
// records (Remember), and callers that want States get them made (Materialize).
//   LookAhead<16> look;
//   const uint32_t root = look.Root(*first);
//   auto outcome = look.Run(root, look.LineOf(root), first->value(), 0, blackList, abortFlag, visited);
//   look.TakeEntries(kids);  CandidateList::BringBest(kids, 0);
//   uint32_t next = kids[0].id;  // the next root, or look.Materialize(next, first) for a State
// N is the most tubes a record holds (16, or 64 for wide boards). One thread uses it at a time.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "puzzle/BlackList.h"
#include "puzzle/CandidateList.h"
#include "puzzle/RememberedPaths.h"
#include "puzzle/State.h"

template <size_t N>
class LookAhead {
 public:
  // The look-ahead depth in pours (Solver::maxDepth).
  static constexpr int kMaxDepth = 4;

  // One position of the look-ahead: 128 bytes, two cache lines, as every pour copies one.
  struct alignas(64) Node {
    std::array<int32_t, N> tubes;
    std::array<uint8_t, N> lengths;  // ball count of each tube
    std::array<uint8_t, N> runs;     // top-run length of each tube
    uint64_t code;                   // State::hashCode of the position
    int64_t value;                   // State::value
    uint64_t runCounts;              // standard tubes per top-run length 0 to 7, a byte each
    int32_t parent;                  // record index of the parent; -1 for a base
    int8_t unfinished;               // tubes neither empty nor a complete run: 0 when won
    int8_t force;                    // childForceFrom
    int8_t from, to;                 // the pour that made it; -1 for a root without one
    bool Won() const { return unfinished == 0; }
  };

  struct Outcome {
    bool found;    // false: a dead end (only when starting below the top level)
    bool aborted;  // the abort flag was seen; nothing else is meaningful
    bool won;      // the candidates are the one won position
  };

  LookAhead() = default;
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  // The positions on a root's line (its records back to the base, and the base's States above) as
  // a filter of their hash codes: a loop check walks the line only when the filter lets a code
  // through. With the few dozen positions of a line in 1024 bits, one off the line rarely does.
  class Line {
   public:
    void Sift(uint64_t code) { bits_[(code >> 58) & 15] |= uint64_t{1} << ((code >> 52) & 63); }
    bool Has(uint64_t code) const { return (bits_[(code >> 58) & 15] >> ((code >> 52) & 63)) & 1; }

   private:
    std::array<uint64_t, 16> bits_{};
  };

  // A root record for `base` (at most N tubes), the position a climb or a caller starts from.
  // Runs from it, and from the candidates they make, lead back to it; `base`'s own parents count
  // for the loop checks. `base` must outlive the records.
  uint32_t Root(const State& base);
  // The line of record `root`. Given the line of an earlier root on its way (`above`, the line of
  // `aboveRoot`), only the records between are added to it.
  Line LineOf(uint32_t root, const Line* above = nullptr, uint32_t aboveRoot = 0) const;
  // The look-ahead of record `root` (made by Root, or a candidate of an earlier Run that is still
  // held) with its `line`, counted as starting `depth` pours below the top. Adds the positions it
  // makes to `visited`.
  Outcome Run(uint32_t root, const Line& line, int64_t valueBase, int depth, const BlackList& blackList,
              const std::atomic<bool>& abort, uint64_t& visited);
  // The candidates of the last Run with their values, in the order found (CandidateList::BringBest
  // picks the best); or the won position alone. The list is empty afterwards. Returns the index of
  // the best when known (CandidateList::TakeEntries).
  size_t TakeEntries(std::vector<CandidateList::Entry>& out);
  // The same in list order.
  void TakeInOrder(std::vector<uint32_t>& out);

  const Node& At(uint32_t id) const { return nodes_[id]; }
  // The record `id` as a State whose line of parents runs through `base`, the State its root
  // record was made from.
  StatePtr Materialize(uint32_t id, const StatePtr& base) const;
  // The first pour on the way from the base to record `id`.
  Move FirstPour(uint32_t id) const;
  // Remembers the path to record `id` (a won one) in `paths`, from it back to the base, whose
  // capacities are `layout`.
  void Remember(uint32_t id, RememberedPaths& paths, std::shared_ptr<const BoardLayout> layout) const;
  // Whether the black list holds the position of record `id`; List adds it.
  bool Listed(uint32_t id, const BlackList& blackList) const;
  void List(uint32_t id, BlackList& blackList) const;

  // Records are released in stack order: Release(Mark()) forgets everything made since.
  size_t Mark() const { return top_; }
  void Release(size_t mark);

 private:
  // What move generation needs of a position's tubes: per colour the tubes showing it on top, the
  // full tubes, the empty tubes and the tubes holding balls. Small, as every level copies it.
  using Bits = std::conditional_t<(N <= 32), uint32_t, uint64_t>;
  struct Masks {
    std::array<Bits, 16> topped;
    Bits full;
    Bits empty;
    Bits occupied;
  };
  // The masks as a level reads them: whole masks, or another level's with the tubes in `cut` taken
  // from the scalar words here and from `tops`/`bits` (the redone tubes' top colours, -1 when empty).
  struct View {
    const Masks* masks;
    Bits cut;
    Bits occupied;
    Bits empty;
    Bits full;
    std::array<int32_t, 2> tops;
    std::array<Bits, 2> bits;
    Bits Topped(int32_t colour) const {
      return static_cast<Bits>((masks->topped[static_cast<size_t>(colour)] & ~cut) |
                               (tops[0] == colour ? bits[0] : 0) | (tops[1] == colour ? bits[1] : 0));
    }
  };
  enum class Next { Continue, Done, Failed };

  // Records live in one array that grows as needed, so a reference to a record is only good until
  // the next Slot; the search holds indices across anything that may make records.
  static constexpr size_t kKeptNodes = 8192;

  Node& Slot(size_t id) {
    if (id >= room_) {
      nodes_.resize(std::max<size_t>(1024, nodes_.size() * 2));
      room_ = nodes_.size();
    }
    return nodes_[id];
  }
  void MakeRoot(const State& root, Node& node) const;
  // Puts tube `i` of `node` into the masks, or takes it out.
  template <int Standard>
  [[gnu::always_inline]] inline void Place(Masks& masks, const Node& node, int32_t i, bool in) const;
  // The kinds of board the look-ahead has instances for, as their Standard argument: every tube of one
  // capacity known when compiling (the game's boards have 4 or 5), every tube of the capacity read at
  // run time (kUniform), or tubes of several capacities (kMixed).
  static constexpr int kUniform = 0;
  static constexpr int kMixed = -1;
  // The standard capacity, and tube `i`'s.
  template <int Standard>
  int32_t StandardCapacity() const {
    if constexpr (Standard > 0) {
      return Standard;
    } else {
      return standard_;
    }
  }
  template <int Standard>
  int32_t Capacity(int32_t i) const {
    if constexpr (Standard == kMixed) {
      return sizes_[i];
    } else {
      return StandardCapacity<Standard>();
    }
  }
  // The look-ahead below record `id`, `Depth` pours below the top level; `above` holds its parent's
  // masks (none for the root). False for a dead end. The depth is a template argument so that each
  // level is compiled with what it does (only the last makes leaves) and leaves are tried inline.
  // Boards whose tubes all have one capacity, nearly every board of the game, are searched by their
  // own instances, which skip every capacity look-up and, for the usual capacities, have it as a
  // constant.
  template <int Depth, int Standard>
  bool Expand(uint32_t id, const Masks* above);
  template <int Depth, int Standard>
  [[gnu::always_inline]] inline Next TryChild(uint32_t parentId, const Masks& masks, int32_t from, int32_t to,
                                              int& count);
  // Whether some record from the parent (`Depth` pours below the root) up to the base, or some
  // State above the base, is `child`'s position. MayLoop compares only codes and may say yes wrongly.
  template <int Depth>
  bool MayLoop(uint64_t code) const;
  bool Looping(uint32_t parentId, const Node& child) const;
  // The same position. Reached two ways, it usually has every tube in its place (pours never move
  // tubes) or two tubes of one capacity exchanged, which the mismatches of the records tell.
  bool Same(const Node& a, const Node& b) const {
    const Bits mismatch = Mismatch(a, b);
    if (mismatch == 0) return true;
    const auto rest = static_cast<Bits>(mismatch & (mismatch - 1));
    if (rest != 0 && (rest & (rest - 1)) == 0) {  // exactly two tubes differ
      const auto i = static_cast<size_t>(std::countr_zero(mismatch));
      const auto j = static_cast<size_t>(std::countr_zero(rest));
      return a.tubes[i] == b.tubes[j] && a.tubes[j] == b.tubes[i] && layout_->otherSlot[i] < 0 &&
             layout_->otherSlot[j] < 0;
    }
    return layout_->SamePosition(a.tubes.data(), b.tubes.data());
  }

  // The tubes where two records differ, as bits.
  static Bits Mismatch(const Node& a, const Node& b) {
#if defined(__SSE2__)
    if constexpr (N % 4 == 0 && N <= 32) {
      Bits mismatch = 0;
      for (size_t i = 0; i < N; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.tubes.data() + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.tubes.data() + i));
        const auto equal = static_cast<Bits>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, y))));
        mismatch |= static_cast<Bits>((~equal & 15u) << i);
      }
      return mismatch;
    }
#endif
    Bits mismatch = 0;
    for (size_t i = 0; i < N; ++i) mismatch |= static_cast<Bits>(a.tubes[i] != b.tubes[i]) << i;
    return mismatch;
  }

  std::vector<Node> nodes_;
  size_t room_ = 0;  // nodes_.size(), at hand for the check of every new record
  size_t top_ = 0;
  CandidateList candidates_;

  // The Run in progress.
  const BoardLayout* layout_ = nullptr;
  int32_t standard_ = 0;  // the layout's, at hand
  const int32_t* sizes_ = nullptr;
  int32_t tubeCount_ = 0;  // the layout's, at hand
  const State* base_ = nullptr;
  int64_t rootId_ = -1;
  const BlackList* blackList_ = nullptr;
  const std::atomic<bool>* abort_ = nullptr;
  int64_t valueBase_ = 0;
  uint64_t visited_ = 0;
  bool aborted_ = false;
  int64_t won_ = -1;
  const Line* line_ = nullptr;
  std::array<uint64_t, kMaxDepth + 1> pathCodes_{};  // codes of the records being searched, by depth
};

extern template class LookAhead<16>;
extern template class LookAhead<64>;
