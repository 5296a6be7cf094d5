#include "puzzle/LookAhead.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "puzzle/HexHelper.h"

namespace {

template <class Bits>
Bits Bit(int32_t i) {
  return Bits{1} << i;
}

// One tube with a top run of `run` in Node::runCounts.
constexpr std::array<uint64_t, 8> kRunCount = [] {
  std::array<uint64_t, 8> counts{};
  for (size_t run = 0; run < counts.size(); ++run) counts[run] = uint64_t{1} << (8 * run);
  return counts;
}();
uint64_t RunCount(int32_t run) {
  return kRunCount[static_cast<size_t>(run)];
}

}  // namespace

static_assert(sizeof(LookAhead<16>::Node) == 128);

template <size_t N>
uint32_t LookAhead<N>::Root(const State& base) {
  layout_ = &base.layout();
  standard_ = layout_->standard;
  sizes_ = layout_->sizes.data();
  tubeCount_ = static_cast<int32_t>(layout_->Count());
  base_ = &base;
  const auto id = static_cast<uint32_t>(top_);
  MakeRoot(base, Slot(id));
  ++top_;
  return id;
}

template <size_t N>
typename LookAhead<N>::Line LookAhead<N>::LineOf(uint32_t root, const Line* above, uint32_t aboveRoot) const {
  Line line = above != nullptr ? *above : Line{};
  int64_t i = root;
  for (; i >= 0 && !(above != nullptr && i == aboveRoot); i = At(static_cast<uint32_t>(i)).parent) {
    line.Sift(At(static_cast<uint32_t>(i)).code);
  }
  if (i < 0) {
    for (const State* s = base_->Parent().get(); s != nullptr; s = s->Parent().get())
      line.Sift(s->hashCode());
  }
  return line;
}

template <size_t N>
typename LookAhead<N>::Outcome LookAhead<N>::Run(uint32_t root, const Line& line, int64_t valueBase,
                                                 int depth, const BlackList& blackList,
                                                 const std::atomic<bool>& abort, uint64_t& visited) {
  rootId_ = root;
  line_ = &line;
  blackList_ = &blackList;
  abort_ = &abort;
  valueBase_ = valueBase;
  visited_ = 0;
  aborted_ = false;
  won_ = -1;
  candidates_.Clear();

  Outcome outcome{true, false, false};
  if (abort.load(std::memory_order_relaxed)) {
    outcome.aborted = true;
    return outcome;
  }
  if (depth >= kMaxDepth || Listed(root, blackList)) return outcome;
  const auto expand = [&]<int Standard>() {
    switch (depth) {
      case 0:
        return Expand<0, Standard>(root, nullptr);
      case 1:
        return Expand<1, Standard>(root, nullptr);
      case 2:
        return Expand<2, Standard>(root, nullptr);
      default:
        return Expand<3, Standard>(root, nullptr);
    }
  };
  if (!layout_->uniform) {
    outcome.found = expand.template operator()<kMixed>();
  } else if (standard_ == 4) {
    outcome.found = expand.template operator()<4>();
  } else if (standard_ == 5) {
    outcome.found = expand.template operator()<5>();
  } else {
    outcome.found = expand.template operator()<kUniform>();
  }
  visited += visited_;
  outcome.aborted = aborted_;
  outcome.won = won_ >= 0;
  return outcome;
}

template <size_t N>
bool LookAhead<N>::Listed(uint32_t id, const BlackList& blackList) const {
  const Node& node = At(id);
  if (!blackList.MayContain(node.code)) return false;
  std::array<int32_t, N> canonical;
  layout_->Canonical(node.tubes.data(), canonical.data());
  return blackList.Contains(node.code, {canonical.data(), layout_->Count()});
}

template <size_t N>
Move LookAhead<N>::FirstPour(uint32_t id) const {
  uint32_t i = id;
  while (At(static_cast<uint32_t>(At(i).parent)).parent >= 0) i = static_cast<uint32_t>(At(i).parent);
  return Move(At(i).from, At(i).to);
}

template <size_t N>
void LookAhead<N>::Remember(uint32_t id, RememberedPaths& paths,
                            std::shared_ptr<const BoardLayout> layout) const {
  paths.BeginPath(std::move(layout));
  for (int64_t i = id; At(static_cast<uint32_t>(i)).parent >= 0; i = At(static_cast<uint32_t>(i)).parent) {
    const Node& node = At(static_cast<uint32_t>(i));
    const Node& parent = At(static_cast<uint32_t>(node.parent));
    paths.Add(parent.code, {parent.tubes.data(), layout_->Count()}, node.from, node.to);
  }
}

template <size_t N>
void LookAhead<N>::List(uint32_t id, BlackList& blackList) const {
  const Node& node = At(id);
  std::array<int32_t, N> canonical;
  layout_->Canonical(node.tubes.data(), canonical.data());
  blackList.Add(node.code, {canonical.data(), layout_->Count()});
}

template <size_t N>
void LookAhead<N>::MakeRoot(const State& root, Node& node) const {
  const auto tubes = root.tubes();
  const size_t n = tubes.size();
  node.tubes.fill(0);
  node.lengths.fill(0);
  node.runs.fill(0);
  node.runCounts = 0;
  node.unfinished = 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t run = root.TubeRun(i);
    node.tubes[i] = tubes[i];
    node.lengths[i] = static_cast<uint8_t>(root.TubeLength(i));
    node.runs[i] = static_cast<uint8_t>(run);
    if (layout_->sizes[i] == layout_->standard) node.runCounts += RunCount(run);
    if (run != 0 && run != layout_->standard) ++node.unfinished;
  }
  node.code = root.hashCode();
  node.value = root.value();
  node.parent = -1;
  node.force = static_cast<int8_t>(root.childForceFrom());
  node.from = static_cast<int8_t>(root.move() ? root.move()->fromIndex : -1);
  node.to = static_cast<int8_t>(root.move() ? root.move()->toIndex : -1);
}

template <size_t N>
template <int Standard>
void LookAhead<N>::Place(Masks& masks, const Node& node, int32_t i, bool in) const {
  const Bits bit = Bit<Bits>(i);
  const auto top = static_cast<size_t>(HexHelper::GetLastDigit(node.tubes[static_cast<size_t>(i)]));
  if (!in) {
    // A tube's bit is in no mask but its own, so taking it out clears it everywhere; an empty
    // tube's top digit is 0, whose entry never holds it.
    masks.empty &= ~bit;
    masks.occupied &= ~bit;
    masks.full &= ~bit;
    masks.topped[top] &= ~bit;
    return;
  }
  // Without branches: which masks a tube joins depends on the position, which branches guess badly.
  const int32_t capacity = Capacity<Standard>(i);
  const int32_t length = node.lengths[static_cast<size_t>(i)];
  const auto when = [&](bool condition) {
    return static_cast<Bits>(bit & (Bits{0} - static_cast<Bits>(condition)));
  };
  masks.empty |= when(length == 0 && capacity > 0);
  masks.occupied |= when(length > 0);
  masks.full |= when(length > 0 && length >= capacity);
  masks.topped[top] |= when(length > 0);
}

template <size_t N>
template <int Depth, int Standard>
bool LookAhead<N>::Expand(uint32_t id, const Masks* above) {
  if (abort_->load(std::memory_order_relaxed)) {
    aborted_ = true;
    return false;
  }
  const Node& p = At(id);
  const auto n = static_cast<int32_t>(layout_->Count());
  const int32_t lastFrom = p.from;
  const int32_t lastTo = p.to;

  // A child's masks are its parent's with the two poured tubes redone; the root's are built whole.
  // The last level's children are leaves and need no masks of their own, so it reads its parent's
  // through a view that puts the two tubes right as it goes.
  Masks masks;
  View view;
  if (above != nullptr && Depth + 1 >= kMaxDepth) {
    view = {above, Bit<Bits>(lastFrom) | Bit<Bits>(lastTo), 0, 0, 0, {-1, -1}, {0, 0}};
    view.occupied = above->occupied & ~view.cut;
    view.empty = above->empty & ~view.cut;
    view.full = above->full & ~view.cut;
    size_t k = 0;
    for (const int32_t i : {lastFrom, lastTo}) {
      const Bits bit = Bit<Bits>(i);
      const int32_t length = p.lengths[static_cast<size_t>(i)];
      const int32_t capacity = Capacity<Standard>(i);
      if (length == 0) {
        if (capacity > 0) view.empty |= bit;
      } else {
        view.occupied |= bit;
        if (length >= capacity) view.full |= bit;
        view.tops[k] = HexHelper::GetLastDigit(p.tubes[static_cast<size_t>(i)]);
        view.bits[k] = bit;
      }
      ++k;
    }
  } else {
    if (above != nullptr) {
      masks = *above;
      const Node& up = At(static_cast<uint32_t>(p.parent));
      for (const int32_t i : {lastFrom, lastTo}) {
        Place<Standard>(masks, up, i, false);
        Place<Standard>(masks, p, i, true);
      }
    } else {
      masks.topped.fill(0);
      masks.full = 0;
      masks.empty = 0;
      masks.occupied = 0;
      for (int32_t i = 0; i < n; ++i) Place<Standard>(masks, p, i, true);
    }
    view = {&masks, 0, masks.occupied, masks.empty, masks.full, {-1, -1}, {0, 0}};
  }

  // The pours in tube order, sources first, found with bit masks: for each source, the destinations
  // that take its top colour are the tubes showing that colour that are not full, and the empty tubes
  // unless the source is a complete single-colour tube and the empty tube has its capacity. No
  // pour comes straight back out of the tube just poured into, and a pour cut short must go on.
  const int32_t force = p.force;
  Bits usable = view.occupied;
  if (lastTo >= 0) usable &= ~Bit<Bits>(lastTo);
  if (force >= 0) usable &= Bit<Bits>(force);
  const auto destinations = [&](int32_t from) {
    const Node& node = At(id);  // found again by index: records may have moved while children were made
    const auto f = static_cast<size_t>(from);
    Bits to = (view.Topped(HexHelper::GetLastDigit(node.tubes[f])) & ~view.full) | view.empty;
    // A complete single-colour tube is not poured into an empty tube of its own capacity.
    if (node.runs[f] == node.lengths[f]) {
      to &= Standard != kMixed ? ~view.empty : ~(view.empty & static_cast<Bits>(layout_->sameSize[f]));
    }
    return static_cast<Bits>(to & ~Bit<Bits>(from));
  };
  // Below the top level only pours touching a tube of the previous pour are followed. The others
  // only count, and only their existence matters, so they are looked for only if nothing else
  // counted. A source other than the previous pour's can only feed the two tubes of that pour.
  const bool onlyRelated = Depth >= 1 && lastFrom >= 0;
  Bits related = 0;
  Bits tried = usable;
  if (onlyRelated) {
    related = Bit<Bits>(lastFrom) | Bit<Bits>(lastTo);
    Bits feeders = Bit<Bits>(lastFrom);
    for (const int32_t r : {lastFrom, lastTo}) {
      const auto i = static_cast<size_t>(r);
      if (p.lengths[i] >= Capacity<Standard>(r)) continue;
      feeders |= p.lengths[i] == 0 ? view.occupied : view.Topped(HexHelper::GetLastDigit(p.tubes[i]));
    }
    tried &= feeders;
  }

  int count = 0;
  for (Bits sources = tried; sources != 0; sources &= sources - 1) {
    const auto from = static_cast<int32_t>(std::countr_zero(sources));
    Bits targets = destinations(from);
    if (onlyRelated && from != lastFrom) targets &= related;
    for (; targets != 0; targets &= targets - 1) {
      const Next next = TryChild<Depth, Standard>(id, *view.masks, from,
                                                  static_cast<int32_t>(std::countr_zero(targets)), count);
      if (next != Next::Continue) return next == Next::Done;
    }
  }
  if (onlyRelated && count == 0) {
    for (Bits sources = usable & ~Bit<Bits>(lastFrom); sources != 0; sources &= sources - 1) {
      if ((destinations(static_cast<int32_t>(std::countr_zero(sources))) & ~related) != 0) return true;
    }
  }
  return count > 0 || Depth == 0;
}

template <size_t N>
template <int Depth, int Standard>
inline typename LookAhead<N>::Next LookAhead<N>::TryChild(uint32_t parentId, const Masks& masks, int32_t from,
                                                          int32_t to, int& count) {
  ++visited_;
  const auto id = static_cast<uint32_t>(top_);
  // The child is written into the next free record and kept only if something needs it.
  Node& c = Slot(id);
  const Node& p = At(parentId);
  c = p;
  const auto f = static_cast<size_t>(from);
  const auto t = static_cast<size_t>(to);
  const int32_t source = p.tubes[f];
  const int32_t destination = p.tubes[t];
  const int32_t run = p.runs[f];
  const int32_t destinationLength = p.lengths[t];
  const int32_t destinationRun = p.runs[t];
  const int32_t standard = StandardCapacity<Standard>();
  const int32_t* sizes = sizes_;
  const int32_t room = Capacity<Standard>(to) - destinationLength;
  // A pour moves at least one ball and at most a capacity's worth; said so, the packing of the
  // poured block needs no checks.
  if (run < 1 || room < 1 || room > 7) __builtin_unreachable();
  const auto poured = HexHelper::Pour(source, destination, run, room);
  const int32_t moved = poured.moved;
  const int32_t sourceLength = p.lengths[f] - moved;
  // What is left of the run stays on top of the source, or when all of it went, the run below (of at
  // most the balls left); the poured balls join the destination's run (0 on an empty tube).
  const int32_t sourceRun = moved < run ? run - moved : HexHelper::GetSameColorLength(poured.source, sourceLength);
  const int32_t newDestinationRun = destinationRun + moved;
  c.tubes[f] = poured.source;
  c.tubes[t] = poured.destination;
  c.lengths[f] = static_cast<uint8_t>(sourceLength);
  c.runs[f] = static_cast<uint8_t>(sourceRun);
  c.lengths[t] = static_cast<uint8_t>(destinationLength + moved);
  c.runs[t] = static_cast<uint8_t>(newDestinationRun);
  c.code = p.code - BoardLayout::TubeCode(source) - BoardLayout::TubeCode(destination) +
           BoardLayout::TubeCode(poured.source) + BoardLayout::TubeCode(poured.destination);
  if constexpr (Standard != kMixed) {
    const uint64_t counts = p.runCounts + RunCount(sourceRun) - RunCount(run) + RunCount(newDestinationRun) -
                            RunCount(destinationRun);
    c.runCounts = counts;
    // Every tube is standard: the unfinished ones are those whose run is neither 0 nor the capacity.
    c.unfinished = static_cast<int8_t>(tubeCount_ - static_cast<int32_t>(counts & 0xFF) -
                                       static_cast<int32_t>((counts >> (8 * standard)) & 0xFF));
  } else {
    // A tube is finished when its top run is 0 (empty) or the standard capacity (full of one colour).
    const uint32_t open = ~(1u | (1u << standard));
    const auto unfinished = [&](int32_t r) { return static_cast<int>((open >> r) & 1u); };
    c.unfinished = static_cast<int8_t>(c.unfinished - unfinished(run) - unfinished(destinationRun) +
                                       unfinished(sourceRun) + unfinished(newDestinationRun));
    if (sizes[f] == standard) c.runCounts += RunCount(sourceRun) - RunCount(run);
    if (sizes[t] == standard) c.runCounts += RunCount(newDestinationRun) - RunCount(destinationRun);
  }
  const bool forced = moved < run;
  c.force = static_cast<int8_t>(forced ? from : -1);
  c.from = static_cast<int8_t>(from);
  c.to = static_cast<int8_t>(to);
  c.parent = static_cast<int32_t>(parentId);
  if (c.Won()) {
    c.value = -1;
    ++top_;
    won_ = id;
    return Next::Done;
  }
  constexpr bool leaf = Depth + 1 >= kMaxDepth;
  const auto same = [&](uint32_t other) { return Same(At(other), c); };
  // Once some pour has counted, a leaf the candidates already hold by as short a way changes
  // nothing, whatever its value and whether it is black-listed or looping.
  if (leaf && count > 0 && candidates_.Holds(c.code, Depth + 1, same)) return Next::Continue;
  // The board holds no tube fuller than its capacity, so no standard run is above the capacity.
  if (forced) {
    c.value = 1;
  } else {
    c.value = layout_->ValueOfRuns([&](size_t run) { return (c.runCounts >> (8 * run)) & 0xFF; },
                                   [&](size_t i) { return c.runs[i]; }, static_cast<size_t>(standard));
  }

  // A leaf no better than the base is never kept, and once some pour has counted, whether it is
  // black-listed or looping changes nothing.
  if (leaf && c.value <= valueBase_ && count > 0) return Next::Continue;
  // The code probe first, on the code at hand: Listed probes again, but only for the rare hits.
  if (blackList_->MayContain(c.code) && Listed(id, *blackList_)) return Next::Continue;
  if (MayLoop<Depth>(c.code) && Looping(parentId, c)) return Next::Continue;

  const auto offer = [&] { return candidates_.Add(c.code, Depth + 1, c.value, id, same); };
  if constexpr (leaf) {
    if (c.value > valueBase_ && offer() != CandidateList::Added::Kept) ++top_;
    ++count;
    return Next::Continue;
  } else {
    ++top_;
    pathCodes_[Depth + 1] = c.code;
    if (!Expand<Depth + 1, Standard>(id, &masks)) {
      if (aborted_) return Next::Failed;
      // A dead end keeps nothing of what it made.
      top_ = id;
      return Next::Continue;
    }
    if (won_ >= 0) return Next::Done;
    // The child's own deeper candidates were offered while it was searched; now the child itself
    // (found again by index: records may have moved meanwhile).
    const Node& searched = At(id);
    if (searched.value > valueBase_) {
      candidates_.Add(searched.code, Depth + 1, searched.value, id,
                      [&](uint32_t other) { return Same(At(other), searched); });
    }
    ++count;
    return Next::Continue;
  }
}

template <size_t N>
template <int Depth>
bool LookAhead<N>::MayLoop(uint64_t code) const {
  for (size_t depth = 1; depth <= Depth; ++depth) {
    if (pathCodes_[depth] == code) return true;
  }
  return line_->Has(code);
}

template <size_t N>
bool LookAhead<N>::Looping(uint32_t parentId, const Node& child) const {
  int64_t i = parentId;
  for (; i != rootId_; i = At(static_cast<uint32_t>(i)).parent) {
    const Node& s = At(static_cast<uint32_t>(i));
    if (s.code == child.code && Same(s, child)) return true;
  }
  if (!line_->Has(child.code)) return false;
  for (; i >= 0; i = At(static_cast<uint32_t>(i)).parent) {
    const Node& s = At(static_cast<uint32_t>(i));
    if (s.code == child.code && Same(s, child)) return true;
  }
  for (const State* s = base_->Parent().get(); s != nullptr; s = s->Parent().get()) {
    if (s->hashCode() == child.code && layout_->SamePosition(s->tubes().data(), child.tubes.data()))
      return true;
  }
  return false;
}

template <size_t N>
size_t LookAhead<N>::TakeEntries(std::vector<CandidateList::Entry>& out) {
  if (won_ >= 0) {
    const Node& won = At(static_cast<uint32_t>(won_));
    out.assign(1, {won.code, won.value, static_cast<uint32_t>(won_), 0, 0, true});
    candidates_.Clear();
    return 0;
  }
  return candidates_.TakeEntries(out);
}

template <size_t N>
void LookAhead<N>::TakeInOrder(std::vector<uint32_t>& out) {
  if (won_ >= 0) {
    out.assign(1, static_cast<uint32_t>(won_));
    candidates_.Clear();
    return;
  }
  candidates_.TakeInOrder(out);
}

template <size_t N>
StatePtr LookAhead<N>::Materialize(uint32_t id, const StatePtr& base) const {
  std::vector<uint32_t> chain;
  for (int64_t i = id; At(static_cast<uint32_t>(i)).parent >= 0; i = At(static_cast<uint32_t>(i)).parent) {
    chain.push_back(static_cast<uint32_t>(i));
  }
  StatePtr state = base;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Node& node = At(*it);
    state = std::make_shared<const State>(state, Move(node.from, node.to));
    // The record's arithmetic must agree with the State's own pour to the bit.
    assert(state->hashCode() == node.code && state->value() == node.value && state->didWin() == node.Won() &&
           state->childForceFrom() == node.force);
  }
  return state;
}

template <size_t N>
void LookAhead<N>::Release(size_t mark) {
  top_ = mark;
  // Gives memory back after an unusually large search, keeping enough for a usual one.
  if (mark == 0 && nodes_.size() > kKeptNodes) {
    nodes_.resize(kKeptNodes);
    nodes_.shrink_to_fit();
    room_ = nodes_.size();
  }
}

template class LookAhead<16>;
template class LookAhead<64>;
