#include "puzzle/BoardLayout.h"

const BoardLayout::Decimal BoardLayout::kDecimal;

BoardLayout::Decimal::Decimal() {
  power[0] = 1;
  for (size_t k = 1; k < power.size(); ++k) {
    power[k] = power[k - 1] * 10;
    repunit[k] = repunit[k - 1] * 10 + 1;
  }
}

uint64_t BoardLayout::AppendDigits(uint64_t value, uint64_t digit, size_t count) {
  while (count >= kDecimal.power.size()) {
    const size_t step = kDecimal.power.size() - 1;
    value = value * kDecimal.power[step] + digit * kDecimal.repunit[step];
    count -= step;
  }
  return value * kDecimal.power[count] + digit * kDecimal.repunit[count];
}

BoardLayout::BoardLayout(std::vector<int32_t> tubeSizes) : sizes(std::move(tubeSizes)) {
  const size_t count = sizes.size();
  standard = count > 0 ? sizes[0] : 0;
  otherSlot.assign(count, -1);
  for (size_t i = 0; i < count; ++i) {
    if (sizes[i] == standard) {
      ++standardCount;
    } else {
      others.push_back(static_cast<int32_t>(i));
    }
  }
  uint32_t slot = standardCount;
  for (size_t i = count; i-- > 0;) {
    if (sizes[i] != standard) otherSlot[i] = static_cast<int32_t>(slot++);
  }
  uniform = others.empty();
  if (count <= 64) {
    sameSize.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
      for (size_t j = 0; j < count; ++j) {
        if (sizes[i] == sizes[j]) sameSize[i] |= uint64_t{1} << j;
      }
    }
  }
}

uint64_t BoardLayout::StartCode() const {
  // The tube count is mixed in so that boards of different widths rarely share a code.
  return TubeCode(static_cast<int32_t>(sizes.size()));
}

void BoardLayout::Canonical(const int32_t* tubes, int32_t* out) const {
  size_t seen = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int32_t other = otherSlot[i];
    if (other >= 0) {
      out[other] = tubes[i];
    } else {
      // Insertion sort as it goes: the sequences are a dozen values long.
      size_t k = seen++;
      for (; k > 0 && out[k - 1] > tubes[i]; --k) out[k] = out[k - 1];
      out[k] = tubes[i];
    }
  }
}

bool BoardLayout::SamePosition(const int32_t* a, const int32_t* b) const {
  // The tubes of another capacity must be equal place by place and the standard ones must be the
  // same multiset. Pours never move tubes, so most tubes match in place; the multisets are equal
  // when those that do not match are the same multiset, and those are few, so they are paired off
  // without building anything.
  const size_t count = sizes.size();
  if (count > 32) {
    std::vector<int32_t> left(count), right(count);
    Canonical(a, left.data());
    Canonical(b, right.data());
    return left == right;
  }
  std::array<int32_t, 32> left;
  std::array<int32_t, 32> right;
  uint32_t open = 0;
  for (size_t i = 0; i < count; ++i) {
    if (a[i] == b[i]) continue;
    if (otherSlot[i] >= 0) return false;
    left[open] = a[i];
    right[open] = b[i];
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
