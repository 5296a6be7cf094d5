/*
 * Builds the positions of the search and answers questions about them. A first position is
 * totalled tube by tube in Setup; a child starts from copies of its parent's arrays and totals,
 * and MakeMove corrects just the two tubes that a pour touches. The win flag, the value and the
 * quick part of equality rest on those totals, so a change to a tube must also go through Account.
 * Canonical order and text are worked out on first request.
 */
#include "puzzle/State.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "puzzle/HexHelper.h"

State::State(std::vector<int32_t> balls, std::vector<int32_t> sizes) {
  // One capacity per tube: a shorter array would be read out of range everywhere.
  sizes.resize(balls.size(), 0);
  ownLayout_ = std::make_shared<const BoardLayout>(std::move(sizes));
  layout_ = ownLayout_.get();
  Setup(std::move(balls));
}

State::State(std::vector<int32_t> balls, std::shared_ptr<const BoardLayout> layout)
    : ownLayout_(std::move(layout)), layout_(ownLayout_.get()) {
  Setup(std::move(balls));
}

// Needs layout_ to be set, since StartCode and Account depend on it. count_ comes first because
// Small() and data() read it.
void State::Setup(std::vector<int32_t> balls) {
  count_ = static_cast<uint32_t>(balls.size());
  if (Small()) {
    std::copy(balls.begin(), balls.end(), inline_.begin());
  } else {
    heap_ = std::move(balls);
  }
  hashCode_ = layout_->StartCode();
  const int32_t* tubes = data();
  for (size_t i = 0; i < count_; ++i) Account(i, tubes[i], HexHelper::GetSameColorLength(tubes[i]), 1);
  if (Small()) {
    for (size_t i = 0; i < count_; ++i) {
      lengths_[i] = static_cast<uint8_t>(HexHelper::GetLength(tubes[i]));
      runs_[i] = static_cast<uint8_t>(HexHelper::GetSameColorLength(tubes[i]));
    }
  }
}

// Members are initialised in the order the class declares them. The copied fields come before
// parent_ and so read _parent before it is moved from; firstMove_ and movesCount_ come after it
// and must read parent_. Reordering the declarations can make one of them read a null pointer.
// _parent must not be null.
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

// The code is an unsigned sum that wraps, so taking a tube out exactly undoes putting it in, and
// the order of the tubes has no effect. Runs of kRuns - 1 or more share the last bucket. With a
// standard capacity of 4, runs of 4, 0, 2 and 1 leave unfinished_ at 2.
void State::Account(size_t index, int32_t tube, int32_t run, int sign) {
  const uint64_t mixed = BoardLayout::TubeCode(tube);
  hashCode_ = sign > 0 ? hashCode_ + mixed : hashCode_ - mixed;
  if (layout_->sizes[index] == layout_->standard) {
    auto& bucket = runCounts_[std::min<size_t>(static_cast<size_t>(run), BoardLayout::kRuns - 1)];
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
  // A source with other colours under its top run may pour, and so may a single-colour one onto
  // its own colour. What remains is a single-colour source and an empty destination, refused at
  // equal capacity even when the source is not full: 0x11 would only change places.
  if (TubeRun(f) < i) return true;
  if (j > 0) return true;
  return layout_->sizes[f] != c;
}

bool State::CanMove(const Move& m) const {
  // Only this check looks at the previous move; MakeMove relies on CanPour alone, so a child built
  // with such a move still gets its pour.
  if (move_ && move_->toIndex == m.fromIndex) return false;
  return CanPour(m.fromIndex, m.toIndex);
}

// An illegal move leaves the tubes and totals alone but is still recorded and counted, giving a
// child that equals its parent, which IsLooping reports.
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
    // Source 0x1222 onto 0x32 with capacity 4: the run is 3 and the room 2, so 2 balls move,
    // leaving 0x12 with run 1 and making 0x3222 with run 3. childForceFrom_ then names the source.
    const auto poured = HexHelper::Pour(source, destination, run, layout_->sizes[to] - destinationLength);
    const int32_t moved = poured.moved;
    const int32_t newSource = poured.source;
    const int32_t newDestination = poured.destination;
    // What is left of the run stays on top of the source; the poured balls join the destination's
    // run of their colour.
    const int32_t newSourceRun = moved < run ? run - moved : HexHelper::GetSameColorLength(newSource);
    const int32_t newDestinationRun = destinationLength == 0 ? moved : destinationRun + moved;
    // The old shares are removed with the same tube and run they were added with; a mismatch would
    // be carried into the totals of every descendant.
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
  return layout_->ValueOfRuns([this](size_t run) { return runCounts_[run]; },
                              [this](size_t i) { return TubeRun(i); });
}

int64_t State::value() const {
  if (_value == 0) _value = CalcValue();
  return _value;
}

int64_t State::sortValue() const {
  if (!didWin()) return value();
  // 13 tubes give 10^18, which fits; 14 give 10^19, past the int64_t range, where the cast would
  // be undefined.
  const double power = std::pow(10.0, static_cast<double>(count_) + 5.0);
  // 2^63 is exactly representable; anything at or above it saturates.
  if (power >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(power);
}

std::span<const int32_t> State::canonical() const {
  if (Small()) {
    // canonical_ starts uninitialised, so a flag must tell whether it is filled. A wide board has
    // more than 16 tubes, so there an empty vector says the same. The returned span points into
    // this state and is valid only while it lives.
    if (!canonicalKnown_) {
      layout_->Canonical(inline_.data(), canonical_.data());
      canonicalKnown_ = true;
    }
    return {canonical_.data(), count_};
  }
  if (canonicalWide_.size() != count_) {
    canonicalWide_.assign(count_, 0);
    layout_->Canonical(heap_.data(), canonicalWide_.data());
  }
  return canonicalWide_;
}

std::string State::CalcHash() const {
  std::string text;
  text.reserve(count_ * 6);
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int32_t tube : canonical()) {
    // The separator marks where a tube begins: without it 0x1, 0x12 and 0x11, 0x2 would both read
    // 112.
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
  if (count_ != other.count_) return false;
  if (layout_ == other.layout_) return layout_->SamePosition(data(), other.data());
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
  // Starts at the parent, since HasState also tests the state it is called on and would be true at
  // once.
  return parent_ && parent_->HasState(*this);
}

int State::CompareTo(const State& state) const {
  const int64_t mine = sortValue();
  const int64_t theirs = state.sortValue();
  return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

std::optional<Move> State::GetMappedMove(const State& s) const {
  if (!parent_ || !move_) return std::nullopt;
  // The indices belong to the parent's tubes, whose contents can be found again in another order.
  // The range check is needed because MakeMove records a move even when it does not pour.
  const auto from = parent_->tubes();
  if (move_->fromIndex < 0 || move_->toIndex < 0 || static_cast<size_t>(move_->fromIndex) >= from.size() ||
      static_cast<size_t>(move_->toIndex) >= from.size()) {
    return std::nullopt;
  }
  return MapMove(from[static_cast<size_t>(move_->fromIndex)], from[static_cast<size_t>(move_->toIndex)],
                 s.tubes());
}

std::optional<Move> State::MapMove(int32_t sourceTube, int32_t destinationTube,
                                   std::span<const int32_t> tubes) {
  const auto first = [&](int32_t v) {
    const auto it = std::find(tubes.begin(), tubes.end(), v);
    return it == tubes.end() ? -1 : static_cast<int32_t>(it - tubes.begin());
  };
  const int32_t mappedFrom = first(sourceTube);
  int32_t mappedTo = first(destinationTube);
  // Two tubes with equal contents: for 0x12 onto 0x12 in {0x12, 0x3, 0x12} both searches give 0,
  // and searching from the end moves the destination to 2. If the value occurs once, both indices
  // stay equal, a move CanPour refuses.
  if (mappedFrom == mappedTo && mappedTo >= 0) {
    const auto it = std::find(tubes.rbegin(), tubes.rend(), destinationTube);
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
