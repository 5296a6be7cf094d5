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

// Canonical sequences are short (one entry per tube); this keeps them off the heap for any real board.
constexpr size_t kCanonicalOnStack = 32;

template <class Out>
void WriteCanonical(std::span<const int32_t> tubes, const std::vector<int32_t>& sizes, Out& out) {
  const size_t n = tubes.size();
  const int32_t standard = n > 0 ? sizes[0] : 0;
  size_t firstCount = 0;
  for (size_t i = 0; i < n; ++i) {
    if (sizes[i] == standard) out[firstCount++] = tubes[i];
  }
  std::sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(firstCount));
  size_t k = firstCount;
  for (size_t i = n; i-- > 0;) {
    if (sizes[i] != standard) out[k++] = tubes[i];
  }
}

// `count` balls of one colour as a packed block.
int32_t Run(int32_t colour, int32_t count) {
  uint32_t block = 0;
  for (int32_t k = 0; k < count; ++k) block = (block << 4) | static_cast<uint32_t>(colour);
  return static_cast<int32_t>(block);
}

}  // namespace

State::State(std::vector<int32_t> balls, std::shared_ptr<const std::vector<int32_t>> sizes)
    : count_(static_cast<uint32_t>(balls.size())), tubesSizes_(std::move(sizes)) {
  if (!tubesSizes_) tubesSizes_ = std::make_shared<const std::vector<int32_t>>();
  // A capacity array shorter than the tubes would be read out of range everywhere below.
  if (tubesSizes_->size() < balls.size()) {
    auto padded = std::make_shared<std::vector<int32_t>>(*tubesSizes_);
    padded->resize(balls.size(), 0);
    tubesSizes_ = std::move(padded);
  }
  sizes_ = tubesSizes_.get();
  if (count_ > kInlineTubes) {
    heap_ = std::move(balls);
  } else {
    std::copy(balls.begin(), balls.end(), inline_.begin());
  }
  hashCode_ = Mix(count_);
  for (size_t i = 0; i < count_; ++i) Account(i, data()[i], 1);
}

State::State(std::vector<int32_t> balls, std::vector<int32_t> sizes)
    : State(std::move(balls), std::make_shared<const std::vector<int32_t>>(std::move(sizes))) {}

State::State(StatePtr _parent, const Move& m)
    : count_(_parent->count_),
      inline_(_parent->inline_),
      heap_(_parent->heap_),
      sizes_(_parent->sizes_),
      hashCode_(_parent->hashCode_),
      runCounts_(_parent->runCounts_),
      unfinished_(_parent->unfinished_),
      parent_(std::move(_parent)),
      firstMove_(parent_->firstMove_),
      movesCount_(parent_->movesCount_ + 1) {
  MakeMove(m);
}

void State::Account(size_t index, int32_t tube, int sign) {
  const auto& sizes = *sizes_;
  const int32_t run = HexHelper::GetSameColorLength(tube);
  hashCode_ += sign > 0 ? Mix(static_cast<uint32_t>(tube)) : 0 - Mix(static_cast<uint32_t>(tube));
  if (sizes[index] == sizes[0])
    runCounts_[static_cast<size_t>(run) & 15] =
        static_cast<uint16_t>(runCounts_[static_cast<size_t>(run) & 15] + sign);
  if (run != 0 && run != sizes[0]) unfinished_ += sign;
}

bool State::CanPour(int32_t from, int32_t to) const {
  const auto n = static_cast<int32_t>(count_);
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
  const int32_t source = data()[from];
  const int32_t destination = data()[to];
  const int32_t i = HexHelper::GetLength(source);
  const int32_t j = HexHelper::GetLength(destination);
  const int32_t c = (*sizes_)[static_cast<size_t>(to)];
  if (i == 0 || j >= c) return false;
  if (j > 0 && HexHelper::GetLastDigit(source) != HexHelper::GetLastDigit(destination)) return false;
  if (HexHelper::GetSameColorLength(source) < i) return true;
  if (j > 0) return true;
  return (*sizes_)[static_cast<size_t>(from)] != c;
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
    const int32_t run = HexHelper::GetSameColorLength(source);
    const int32_t room = (*sizes_)[to] - HexHelper::GetLength(destination);
    const int32_t moved = std::min(run, room);
    const int32_t colour = HexHelper::GetLastDigit(source);
    Account(from, source, -1);
    Account(to, destination, -1);
    // Widened so that even a tube of eight balls shifts without overflowing.
    tubes[from] = static_cast<int32_t>(static_cast<int64_t>(source) >> (4 * moved));
    tubes[to] =
        static_cast<int32_t>((static_cast<uint64_t>(static_cast<uint32_t>(destination)) << (4 * moved)) |
                             static_cast<uint32_t>(Run(colour, moved)));
    Account(from, tubes[from], 1);
    Account(to, tubes[to], 1);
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
  const auto& sizes = *sizes_;
  uint64_t value = 0;  // unsigned so that more than 19 tubes wrap instead of overflowing
  // Tubes of tube 0's capacity, longest run first, then the others in tube order.
  for (int digit = 15; digit >= 0; --digit) {
    for (int k = 0; k < runCounts_[static_cast<size_t>(digit)]; ++k)
      value = value * 10 + static_cast<uint64_t>(digit);
  }
  const int32_t* tubes = data();
  for (size_t i = 0; i < count_; ++i) {
    if (sizes[i] != sizes[0])
      value = value * 10 + static_cast<uint64_t>(HexHelper::GetSameColorLength(tubes[i]));
  }
  return static_cast<int64_t>(value);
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

void State::CanonicalTubes(std::vector<int32_t>& out) const {
  out.resize(count_);
  WriteCanonical(tubes(), *sizes_, out);
}

std::string State::CalcHash() const {
  std::vector<int32_t> canonical;
  CanonicalTubes(canonical);
  std::string text;
  text.reserve(canonical.size() * 6);
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int32_t tube : canonical) {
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

bool State::SameCanonical(const State& other) const {
  const size_t n = count_;
  if (n != other.count_) return false;
  if (n <= kCanonicalOnStack) {
    std::array<int32_t, kCanonicalOnStack> mine;
    std::array<int32_t, kCanonicalOnStack> theirs;
    WriteCanonical(tubes(), *sizes_, mine);
    WriteCanonical(other.tubes(), *other.sizes_, theirs);
    return std::equal(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(n), theirs.begin());
  }
  std::vector<int32_t> mine;
  std::vector<int32_t> theirs;
  CanonicalTubes(mine);
  other.CanonicalTubes(theirs);
  return mine == theirs;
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
    const int32_t width = (*sizes_)[i];
    if (static_cast<int32_t>(digits.size()) < width) {
      digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    }
    text += digits;
  }
  text += "] sortvalue = ";
  text += std::to_string(sortValue());
  return text;
}
