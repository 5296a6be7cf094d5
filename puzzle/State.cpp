#include "puzzle/State.h"

#include <algorithm>
#include <array>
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
constexpr size_t kInlineTubes = 32;

template <class Out>
void WriteCanonical(const std::vector<int32_t>& tubes, const std::vector<int32_t>& sizes, Out& out) {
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

}  // namespace

State::State(std::vector<int32_t> balls, std::shared_ptr<const std::vector<int32_t>> sizes)
    : tubes_(std::move(balls)), tubesSizes_(std::move(sizes)) {
  if (!tubesSizes_) tubesSizes_ = std::make_shared<const std::vector<int32_t>>();
  // A capacity array shorter than the tubes would be read out of range everywhere below.
  if (tubesSizes_->size() < tubes_.size()) {
    auto padded = std::make_shared<std::vector<int32_t>>(*tubesSizes_);
    padded->resize(tubes_.size(), 0);
    tubesSizes_ = std::move(padded);
  }
  sizes_ = tubesSizes_.get();
}

State::State(std::vector<int32_t> balls, std::vector<int32_t> sizes)
    : State(std::move(balls), std::make_shared<const std::vector<int32_t>>(std::move(sizes))) {}

State::State(StatePtr _parent, const Move& m)
    : tubes_(_parent->tubes_),
      sizes_(_parent->sizes_),
      parent_(std::move(_parent)),
      firstMove_(parent_->firstMove_),
      movesCount_(parent_->movesCount_ + 1) {
  MakeMove(m);
}

bool State::CanMove(const Move& m) const {
  if (move_ && move_->toIndex == m.fromIndex) return false;
  const auto n = static_cast<int32_t>(tubes_.size());
  if (m.fromIndex < 0 || m.fromIndex >= n || m.toIndex < 0 || m.toIndex >= n || m.fromIndex == m.toIndex) {
    return false;
  }
  const int32_t source = tubes_[m.fromIndex];
  const int32_t destination = tubes_[m.toIndex];
  const int32_t i = HexHelper::GetLength(source);
  const int32_t j = HexHelper::GetLength(destination);
  const int32_t c = (*sizes_)[m.toIndex];
  if (i == 0 || j >= c) return false;
  if (j > 0 && HexHelper::GetLastDigit(source) != HexHelper::GetLastDigit(destination)) return false;
  if (HexHelper::GetSameColorLength(source) < i) return true;
  if (j > 0) return true;
  return (*sizes_)[m.fromIndex] != c;
}

void State::MakeMove(const Move& m) {
  _value = 0;
  _hash.clear();
  // No move is recorded yet, so CanMove judges only the tubes: one ball per round while it fits.
  while (CanMove(m)) {
    int32_t& source = tubes_[m.fromIndex];
    int32_t& destination = tubes_[m.toIndex];
    const int32_t digit = HexHelper::GetLastDigit(source);
    source = HexHelper::PopDigit(source);
    destination = HexHelper::PushDigit(destination, digit);
  }
  if (m.fromIndex >= 0 && m.fromIndex < static_cast<int32_t>(tubes_.size()) && m.toIndex >= 0 &&
      m.toIndex < static_cast<int32_t>(tubes_.size()) &&
      HexHelper::GetLastDigit(tubes_[m.fromIndex]) == HexHelper::GetLastDigit(tubes_[m.toIndex]) &&
      tubes_[m.fromIndex] != 0) {
    childForceFrom_ = m.fromIndex;
  }
  move_ = m;
  if (!firstMove_) firstMove_ = m;
}

bool State::CheckWin() const {
  const int32_t full = sizes_->empty() ? 0 : (*sizes_)[0];
  for (int32_t tube : tubes_) {
    const int32_t run = HexHelper::GetSameColorLength(tube);
    if (run != 0 && run != full) return false;
  }
  return true;
}

bool State::didWin() const {
  if (_didWin == 0) _didWin = CheckWin() ? 1 : -1;
  return _didWin == 1;
}

int64_t State::CalcValue() const {
  if (didWin()) return -1;
  if (childForceFrom_ >= 0) return 1;
  const int32_t standard = (*sizes_)[0];
  // Run lengths are digits; the equal-capacity group is emitted longest first, so count them.
  std::array<int, 16> counts{};
  for (size_t i = 0; i < tubes_.size(); ++i) {
    if ((*sizes_)[i] == standard) ++counts[HexHelper::GetSameColorLength(tubes_[i]) & 15];
  }
  uint64_t value = 0;  // unsigned so that more than 19 tubes wrap instead of overflowing
  for (int digit = 15; digit >= 0; --digit) {
    for (int k = 0; k < counts[digit]; ++k) value = value * 10 + static_cast<uint64_t>(digit);
  }
  for (size_t i = 0; i < tubes_.size(); ++i) {
    if ((*sizes_)[i] != standard)
      value = value * 10 + static_cast<uint64_t>(HexHelper::GetSameColorLength(tubes_[i]));
  }
  return static_cast<int64_t>(value);
}

int64_t State::value() const {
  if (_value == 0) _value = CalcValue();
  return _value;
}

int64_t State::sortValue() const {
  if (!didWin()) return value();
  const double power = std::pow(10.0, static_cast<double>(tubes_.size()) + 5.0);
  // 2^63 is exactly representable; anything at or above it saturates.
  if (power >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(power);
}

void State::CanonicalTubes(std::vector<int32_t>& out) const {
  out.resize(tubes_.size());
  WriteCanonical(tubes_, *sizes_, out);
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

uint64_t State::CalcHashCode() const {
  // Depends only on the multiset of tubes, so equal canonical sequences always give equal codes
  // without sorting; SameCanonical settles the rare codes that match for different positions.
  uint64_t code = Mix(tubes_.size());
  for (int32_t tube : tubes_) code += Mix(static_cast<uint32_t>(tube));
  return code;
}

uint64_t State::hashCode() const {
  if (!hashCodeKnown_) {
    hashCode_ = CalcHashCode();
    hashCodeKnown_ = true;
  }
  return hashCode_;
}

bool State::SameCanonical(const State& other) const {
  const size_t n = tubes_.size();
  if (n != other.tubes_.size()) return false;
  if (n <= kInlineTubes) {
    std::array<int32_t, kInlineTubes> mine;
    std::array<int32_t, kInlineTubes> theirs;
    WriteCanonical(tubes_, *sizes_, mine);
    WriteCanonical(other.tubes_, *other.sizes_, theirs);
    return std::equal(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(n), theirs.begin());
  }
  std::vector<int32_t> mine;
  std::vector<int32_t> theirs;
  CanonicalTubes(mine);
  other.CanonicalTubes(theirs);
  return mine == theirs;
}

bool State::Equals(const State& other) const {
  return hashCode() == other.hashCode() && SameCanonical(other);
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
  const auto& from = parent_->tubes_;
  if (move_->fromIndex < 0 || move_->toIndex < 0 || static_cast<size_t>(move_->fromIndex) >= from.size() ||
      static_cast<size_t>(move_->toIndex) >= from.size()) {
    return std::nullopt;
  }
  const int32_t sourceValue = from[move_->fromIndex];
  const int32_t destinationValue = from[move_->toIndex];
  const auto& tubes = s.tubes_;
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
  for (size_t i = 0; i < tubes_.size(); ++i) {
    if (i > 0) text += ", ";
    auto u = static_cast<uint32_t>(tubes_[i]);
    std::string digits;
    do {
      digits.insert(digits.begin(), kDigits[u & 15]);
      u >>= 4;
    } while (u != 0);
    const int32_t width = (*sizes_)[i];
    if (static_cast<int32_t>(digits.size()) < width)
      digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    text += digits;
  }
  text += "] sortvalue = ";
  text += std::to_string(sortValue());
  return text;
}
