#include "puzzle/State.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "puzzle/HexHelper.h"

namespace {

// A strong 64-bit mix (the finaliser of SplitMix64), so sums of mixed tubes rarely collide.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// `count` balls of one colour as a packed block.
uint32_t Block(int32_t colour, int32_t count) {
  if (count <= 0) return 0;
  if (count >= 8) return static_cast<uint32_t>(colour) * 0x11111111u;
  return static_cast<uint32_t>(colour) * (0x11111111u >> (32 - 4 * count));
}

// 10^k and the repunit 11...1 (k ones), modulo 2^64: appending k equal digits d to a number v gives
// v * 10^k + d * repunit(k), wrapping exactly as appending them one at a time would.
struct DecimalTables {
  std::array<uint64_t, 65> power{};
  std::array<uint64_t, 65> repunit{};
  DecimalTables() {
    power[0] = 1;
    for (size_t k = 1; k < power.size(); ++k) {
      power[k] = power[k - 1] * 10;
      repunit[k] = repunit[k - 1] * 10 + 1;
    }
  }
};
const DecimalTables kDecimal;

uint64_t AppendDigits(uint64_t value, uint64_t digit, size_t count) {
  while (count >= kDecimal.power.size()) {
    const size_t step = kDecimal.power.size() - 1;
    value = value * kDecimal.power[step] + digit * kDecimal.repunit[step];
    count -= step;
  }
  return value * kDecimal.power[count] + digit * kDecimal.repunit[count];
}

}  // namespace

State::State(std::vector<int32_t> balls, std::shared_ptr<const std::vector<int32_t>> sizes)
    : count_(static_cast<uint32_t>(balls.size())) {
  auto layout = std::make_shared<Layout>();
  if (sizes) layout->sizes = *sizes;
  // A capacity array shorter than the tubes would be read out of range everywhere below.
  if (layout->sizes.size() < balls.size()) layout->sizes.resize(balls.size(), 0);
  const auto& all = layout->sizes;
  layout->standard = count_ > 0 ? all[0] : 0;
  layout->otherSlot.assign(count_, -1);
  for (size_t i = 0; i < count_; ++i) {
    if (all[i] == layout->standard) ++layout->standardCount;
  }
  uint32_t slot = layout->standardCount;
  for (size_t i = count_; i-- > 0;) {
    if (all[i] != layout->standard) layout->otherSlot[i] = static_cast<int32_t>(slot++);
  }
  layout->uniform = layout->standardCount == count_;
  if (count_ <= 64) {
    layout->sameSize.assign(count_, 0);
    for (size_t i = 0; i < count_; ++i) {
      for (size_t j = 0; j < count_; ++j) {
        if (all[i] == all[j]) layout->sameSize[i] |= uint64_t{1} << j;
      }
    }
  }
  ownLayout_ = std::move(layout);
  layout_ = ownLayout_.get();

  if (Small()) {
    std::copy(balls.begin(), balls.end(), inline_.begin());
  } else {
    heap_ = std::move(balls);
  }
  hashCode_ = Mix(count_);
  const int32_t* tubes = data();
  for (size_t i = 0; i < count_; ++i) Account(i, tubes[i], HexHelper::GetSameColorLength(tubes[i]), 1);
  if (Small()) {
    for (size_t i = 0; i < count_; ++i) {
      lengths_[i] = static_cast<uint8_t>(HexHelper::GetLength(tubes[i]));
      runs_[i] = static_cast<uint8_t>(HexHelper::GetSameColorLength(tubes[i]));
    }
  }
}

State::State(std::vector<int32_t> balls, std::vector<int32_t> sizes)
    : State(std::move(balls), std::make_shared<const std::vector<int32_t>>(std::move(sizes))) {}

State::State(StatePtr _parent, const Move& m)
    : count_(_parent->count_),
      inline_(_parent->inline_),
      lengths_(_parent->lengths_),
      runs_(_parent->runs_),
      heap_(_parent->heap_),
      layout_(_parent->layout_),
      hashCode_(_parent->hashCode_),
      runCounts_(_parent->runCounts_),
      unfinished_(_parent->unfinished_),
      parent_(std::move(_parent)),
      firstMove_(parent_->firstMove_),
      movesCount_(parent_->movesCount_ + 1) {
  MakeMove(m);
}

State::State(StatePtr _parent, const Move& m, const Preview& preview)
    : count_(_parent->count_),
      inline_(preview.tubes),
      lengths_(_parent->lengths_),
      runs_(_parent->runs_),
      layout_(_parent->layout_),
      hashCode_(preview.hashCode),
      runCounts_(preview.runCounts),
      unfinished_(preview.unfinished),
      _value(preview.value),
      _didWin(preview.won ? 1 : -1),
      parent_(std::move(_parent)),
      move_(m),
      firstMove_(parent_->firstMove_ ? parent_->firstMove_ : m),
      movesCount_(parent_->movesCount_ + 1) {
  const auto from = static_cast<size_t>(m.fromIndex);
  const auto to = static_cast<size_t>(m.toIndex);
  lengths_[from] = preview.sourceLength;
  runs_[from] = preview.sourceRun;
  lengths_[to] = preview.destinationLength;
  runs_[to] = preview.destinationRun;
  if (preview.forced) childForceFrom_ = m.fromIndex;
}

void State::Account(size_t index, int32_t tube, int32_t run, int sign) {
  const uint64_t mixed = Mix(static_cast<uint32_t>(tube));
  hashCode_ = sign > 0 ? hashCode_ + mixed : hashCode_ - mixed;
  if (layout_->sizes[index] == layout_->standard) {
    auto& bucket = runCounts_[static_cast<size_t>(run) & 15];
    bucket = static_cast<uint16_t>(bucket + sign);
  }
  if (run != 0 && run != layout_->standard) unfinished_ += sign;
}

void State::Reshape(size_t index, int32_t length, int32_t run) {
  if (!Small()) return;
  lengths_[index] = static_cast<uint8_t>(length);
  runs_[index] = static_cast<uint8_t>(run);
}

bool State::CanPour(int32_t from, int32_t to) const {
  const auto n = static_cast<int32_t>(count_);
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
  const auto f = static_cast<size_t>(from);
  const auto t = static_cast<size_t>(to);
  const int32_t i = TubeLength(f);
  const int32_t j = TubeLength(t);
  const int32_t c = layout_->sizes[t];
  if (i == 0 || j >= c) return false;
  if (j > 0 && HexHelper::GetLastDigit(data()[f]) != HexHelper::GetLastDigit(data()[t])) return false;
  if (TubeRun(f) < i) return true;
  if (j > 0) return true;
  return layout_->sizes[f] != c;
}

bool State::CanMove(const Move& m) const {
  if (move_ && move_->toIndex == m.fromIndex) return false;
  return CanPour(m.fromIndex, m.toIndex);
}

void State::MakeMove(const Move& m) {
  _value = 0;
  _hash.clear();
  // Poured one ball at a time, the top run keeps going while the destination has room; so the
  // balls that move are the run or the free places, whichever is fewer.
  if (CanPour(m.fromIndex, m.toIndex)) {
    const auto from = static_cast<size_t>(m.fromIndex);
    const auto to = static_cast<size_t>(m.toIndex);
    int32_t* tubes = data();
    const int32_t source = tubes[from];
    const int32_t destination = tubes[to];
    const int32_t run = TubeRun(from);
    const int32_t sourceLength = TubeLength(from);
    const int32_t destinationLength = TubeLength(to);
    const int32_t destinationRun = TubeRun(to);
    const int32_t moved = std::min(run, layout_->sizes[to] - destinationLength);
    const int32_t colour = HexHelper::GetLastDigit(source);
    // Widened so that even a tube of eight balls shifts without overflowing.
    const auto newSource = static_cast<int32_t>(static_cast<int64_t>(source) >> (4 * moved));
    const auto newDestination = static_cast<int32_t>(
        (static_cast<uint64_t>(static_cast<uint32_t>(destination)) << (4 * moved)) | Block(colour, moved));
    // What is left of the run stays on top of the source; the poured balls join the destination's
    // run of their colour.
    const int32_t newSourceRun = moved < run ? run - moved : HexHelper::GetSameColorLength(newSource);
    const int32_t newDestinationRun = destinationLength == 0 ? moved : destinationRun + moved;
    Account(from, source, run, -1);
    Account(to, destination, destinationRun, -1);
    Account(from, newSource, newSourceRun, 1);
    Account(to, newDestination, newDestinationRun, 1);
    tubes[from] = newSource;
    tubes[to] = newDestination;
    Reshape(from, sourceLength - moved, newSourceRun);
    Reshape(to, destinationLength + moved, newDestinationRun);
    // The run was cut short by the destination's capacity: the rest must follow next.
    if (moved < run) childForceFrom_ = m.fromIndex;
  }
  move_ = m;
  if (!firstMove_) firstMove_ = m;
}

bool State::CheckWin() const {
  return unfinished_ == 0;
}

bool State::didWin() const {
  if (_didWin == 0) _didWin = CheckWin() ? 1 : -1;
  return _didWin == 1;
}

int64_t State::CalcValue() const {
  if (didWin()) return -1;
  if (childForceFrom_ >= 0) return 1;
  return ValueOfRuns(runCounts_, [this](size_t i) { return TubeRun(i); });
}

template <class RunOf>
int64_t State::ValueOfRuns(const std::array<uint16_t, 16>& runCounts, RunOf runOf) const {
  // Unsigned, so that more than 19 tubes wrap instead of overflowing.
  uint64_t value = 0;
  // Tubes of tube 0's capacity, longest run first, then the others in tube order.
  // A packed tube has at most eight digits, so runs above 8 never occur.
  if (count_ < kDecimal.power.size()) {
    // No count can reach the table's end, and appending no digits is the identity (10^0 = 1 and an
    // empty repunit), so every digit is appended without a branch.
    for (size_t digit = 9; digit-- > 0;) {
      const size_t times = runCounts[digit];
      value = value * kDecimal.power[times] + digit * kDecimal.repunit[times];
    }
  } else {
    for (size_t digit = 9; digit-- > 0;) {
      if (runCounts[digit] != 0) value = AppendDigits(value, digit, runCounts[digit]);
    }
  }
  if (!layout_->uniform) {
    for (size_t i = 0; i < count_; ++i) {
      if (layout_->otherSlot[i] >= 0) value = value * 10 + static_cast<uint64_t>(runOf(i));
    }
  }
  return static_cast<int64_t>(value);
}

void State::PreviewChild(const Move& m, Preview& out) const {
  // MakeMove on copies of the running totals; only the two poured tubes are touched. The layout is
  // read once: the byte-sized writes below could alias it as far as the compiler knows.
  const int32_t standard = layout_->standard;
  const int32_t* sizes = layout_->sizes.data();
  const auto from = static_cast<size_t>(m.fromIndex);
  const auto to = static_cast<size_t>(m.toIndex);
  const int32_t source = inline_[from];
  const int32_t destination = inline_[to];
  const int32_t run = runs_[from];
  const int32_t destinationLength = lengths_[to];
  const int32_t destinationRun = runs_[to];
  const int32_t moved = std::min(run, sizes[to] - destinationLength);
  const int32_t colour = HexHelper::GetLastDigit(source);
  const auto newSource = static_cast<int32_t>(static_cast<int64_t>(source) >> (4 * moved));
  const auto newDestination = static_cast<int32_t>(
      (static_cast<uint64_t>(static_cast<uint32_t>(destination)) << (4 * moved)) | Block(colour, moved));
  const int32_t newSourceRun = moved < run ? run - moved : HexHelper::GetSameColorLength(newSource);
  const int32_t newDestinationRun = destinationLength == 0 ? moved : destinationRun + moved;

  out.layout = layout_;
  out.hashCode = hashCode_ - Mix(static_cast<uint32_t>(source)) - Mix(static_cast<uint32_t>(destination)) +
                 Mix(static_cast<uint32_t>(newSource)) + Mix(static_cast<uint32_t>(newDestination));
  out.tubes = inline_;
  out.tubes[from] = newSource;
  out.tubes[to] = newDestination;

  out.sourceLength = static_cast<uint8_t>(lengths_[from] - moved);
  out.sourceRun = static_cast<uint8_t>(newSourceRun);
  out.destinationLength = static_cast<uint8_t>(destinationLength + moved);
  out.destinationRun = static_cast<uint8_t>(newDestinationRun);
  out.forced = moved < run;
  int32_t unfinished = unfinished_;
  const auto finished = [&](int32_t r) { return r == 0 || r == standard; };
  unfinished += (finished(run) ? 0 : -1) + (finished(destinationRun) ? 0 : -1) +
                (finished(newSourceRun) ? 0 : 1) + (finished(newDestinationRun) ? 0 : 1);
  out.unfinished = unfinished;
  out.won = unfinished == 0;
  std::array<uint16_t, 16>& counts = out.runCounts;
  counts = runCounts_;
  const auto shift = [&](size_t index, int32_t r, int sign) {
    if (sizes[index] != standard) return;
    auto& bucket = counts[static_cast<size_t>(r) & 15];
    bucket = static_cast<uint16_t>(bucket + sign);
  };
  shift(from, run, -1);
  shift(to, destinationRun, -1);
  shift(from, newSourceRun, 1);
  shift(to, newDestinationRun, 1);
  if (out.won) {
    out.value = -1;
    return;
  }
  if (out.forced) {
    out.value = 1;
    return;
  }
  out.value = ValueOfRuns(counts, [&](size_t i) -> int32_t {
    if (i == from) return newSourceRun;
    if (i == to) return newDestinationRun;
    return runs_[i];
  });
}

bool State::SamePosition(const Preview& child) const {
  if (child.layout != layout_ || !Small()) return false;
  return SameInLayout(inline_.data(), child.tubes.data());
}

int64_t State::value() const {
  if (_value == 0) _value = CalcValue();
  return _value;
}

int64_t State::sortValue() const {
  if (!didWin()) return value();
  const double power = std::pow(10.0, static_cast<double>(count_) + 5.0);
  // 2^63 is exactly representable; anything at or above it saturates.
  if (power >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(power);
}

namespace {

// Tubes of the standard capacity sorted ascending, then the others in the slots the layout gives.
template <class Out>
void WriteCanonical(const int32_t* tubes, size_t count, const std::vector<int32_t>& otherSlot, Out& out) {
  size_t seen = 0;
  for (size_t i = 0; i < count; ++i) {
    const int32_t other = otherSlot[i];
    if (other >= 0) {
      out[static_cast<size_t>(other)] = tubes[i];
    } else {
      // Insertion sort as it goes: the sequences are a dozen values long.
      size_t k = seen++;
      for (; k > 0 && out[k - 1] > tubes[i]; --k) out[k] = out[k - 1];
      out[k] = tubes[i];
    }
  }
}

}  // namespace

std::span<const int32_t> State::canonical() const {
  if (Small()) {
    if (!canonicalKnown_) {
      WriteCanonical(inline_.data(), count_, layout_->otherSlot, canonical_);
      canonicalKnown_ = true;
    }
    return {canonical_.data(), count_};
  }
  if (canonicalWide_.size() != count_) {
    canonicalWide_.assign(count_, 0);
    WriteCanonical(heap_.data(), count_, layout_->otherSlot, canonicalWide_);
  }
  return canonicalWide_;
}

void State::CanonicalTubes(std::vector<int32_t>& out) const {
  const auto c = canonical();
  out.assign(c.begin(), c.end());
}

std::string State::CalcHash() const {
  std::string text;
  text.reserve(count_ * 6);
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int32_t tube : canonical()) {
    text.push_back('X');
    auto u = static_cast<uint32_t>(tube);
    char buffer[8];
    int length = 0;
    do {
      buffer[length++] = kDigits[u & 15];
      u >>= 4;
    } while (u != 0);
    while (length > 0) text.push_back(buffer[--length]);
  }
  return text;
}

const std::string& State::hash() const {
  if (_hash.empty()) _hash = CalcHash();
  return _hash;
}

bool State::SameInLayout(const int32_t* mine, const int32_t* theirs) const {
  // Both canonical sequences come from one layout, so they are equal when the tubes of another
  // capacity are equal place by place and the others are the same multiset. Pours never move
  // tubes, so most tubes match in place; the multisets are equal when those that do not match are
  // the same multiset, and those are few, so they are paired off without building anything.
  const auto& otherSlot = layout_->otherSlot;
  std::array<int32_t, 32> left;
  std::array<int32_t, 32> right;
  uint32_t open = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    if (mine[i] == theirs[i]) continue;
    if (otherSlot[i] >= 0) return false;
    left[open] = mine[i];
    right[open] = theirs[i];
    ++open;
  }
  uint32_t paired = 0;
  for (uint32_t i = 0; i < open; ++i) {
    uint32_t j = 0;
    while (j < open && ((paired & (1u << j)) != 0 || right[j] != left[i])) ++j;
    if (j == open) return false;
    paired |= 1u << j;
  }
  return true;
}

bool State::SameCanonical(const State& other) const {
  if (count_ != other.count_) return false;
  if (layout_ == other.layout_ && count_ <= 32) return SameInLayout(data(), other.data());
  const auto mine = canonical();
  const auto theirs = other.canonical();
  return std::equal(mine.begin(), mine.end(), theirs.begin());
}

bool State::Equals(const State& other) const {
  // The code is a sum over the tubes, so equal positions always share it.
  return hashCode_ == other.hashCode_ && SameCanonical(other);
}

bool State::HasState(const State& other) const {
  for (const State* s = this; s != nullptr; s = s->parent_.get()) {
    if (s->Equals(other)) return true;
  }
  return false;
}

bool State::IsLooping() const {
  return parent_ && parent_->HasState(*this);
}

int State::CompareTo(const State& state) const {
  const int64_t mine = sortValue();
  const int64_t theirs = state.sortValue();
  return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

std::optional<Move> State::GetMappedMove(const State& s) const {
  if (!parent_ || !move_) return std::nullopt;
  const auto from = parent_->tubes();
  if (move_->fromIndex < 0 || move_->toIndex < 0 || static_cast<size_t>(move_->fromIndex) >= from.size() ||
      static_cast<size_t>(move_->toIndex) >= from.size()) {
    return std::nullopt;
  }
  const int32_t sourceValue = from[static_cast<size_t>(move_->fromIndex)];
  const int32_t destinationValue = from[static_cast<size_t>(move_->toIndex)];
  const auto tubes = s.tubes();
  const auto first = [&](int32_t v) {
    const auto it = std::find(tubes.begin(), tubes.end(), v);
    return it == tubes.end() ? -1 : static_cast<int32_t>(it - tubes.begin());
  };
  const int32_t mappedFrom = first(sourceValue);
  int32_t mappedTo = first(destinationValue);
  if (mappedFrom == mappedTo && mappedTo >= 0) {
    const auto it = std::find(tubes.rbegin(), tubes.rend(), destinationValue);
    mappedTo = static_cast<int32_t>(tubes.rend() - it) - 1;
  }
  if (mappedFrom < 0 || mappedTo < 0) return std::nullopt;
  return Move(mappedFrom, mappedTo);
}

std::string State::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "[";
  const auto all = tubes();
  for (size_t i = 0; i < all.size(); ++i) {
    if (i > 0) text += ", ";
    auto u = static_cast<uint32_t>(all[i]);
    std::string digits;
    do {
      digits.insert(digits.begin(), kDigits[u & 15]);
      u >>= 4;
    } while (u != 0);
    const int32_t width = layout_->sizes[i];
    if (static_cast<int32_t>(digits.size()) < width) {
      digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    }
    text += digits;
  }
  text += "] sortvalue = ";
  text += std::to_string(sortValue());
  return text;
}

StatePtr State::Detached() const {
  // The states to copy, from this one up to the first owned ancestor (a non-owning pointer has no
  // use count).
  std::vector<const State*> chain{this};
  StatePtr anchor;
  for (const State* s = this; s->parent_;) {
    if (s->parent_.use_count() > 0) {
      anchor = s->parent_;
      break;
    }
    s = s->parent_.get();
    chain.push_back(s);
  }
  StatePtr parent = std::move(anchor);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto copy = std::make_shared<State>(**it);
    copy->parent_ = std::move(parent);
    parent = std::move(copy);
  }
  return parent;
}
