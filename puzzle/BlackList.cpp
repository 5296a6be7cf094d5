#include "puzzle/BlackList.h"

#include <algorithm>

int64_t BlackList::Find(uint64_t code, std::span<const int32_t> canonical) const {
  if (slots_.empty()) return -1;
  const size_t mask = slots_.size() - 1;
  for (size_t slot = code & mask;; slot = (slot + 1) & mask) {
    const int32_t index = slots_[slot] - 1;
    if (index < 0) return -1;
    const Entry& entry = entries_[static_cast<size_t>(index)];
    if (entry.code != code) continue;
    if (entry.length == canonical.size() &&
        std::equal(canonical.begin(), canonical.end(), pool_.begin() + entry.offset)) {
      return index;
    }
  }
}

bool BlackList::Contains(const State& state) const {
  // The canonical sequence is only worked out when some listed position shares the code.
  return MayContain(state.hashCode()) && Find(state.hashCode(), state.canonical()) >= 0;
}

bool BlackList::Contains(uint64_t code, std::span<const int32_t> canonical) const {
  return Find(code, canonical) >= 0;
}

bool BlackList::Add(const State& state) {
  return Add(state.hashCode(), state.canonical());
}

bool BlackList::Add(uint64_t code, std::span<const int32_t> canonical) {
  if (Find(code, canonical) >= 0) return false;
  // Keep the table at most half full so probes stay short.
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
  const Entry entry{code, static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(canonical.size())};
  pool_.insert(pool_.end(), canonical.begin(), canonical.end());
  entries_.push_back(entry);
  const size_t mask = slots_.size() - 1;
  size_t slot = entry.code & mask;
  while (slots_[slot] != 0) slot = (slot + 1) & mask;
  slots_[slot] = static_cast<int32_t>(entries_.size());
  return true;
}

void BlackList::Grow() {
  const size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
  slots_.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    size_t slot = entries_[i].code & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<int32_t>(i + 1);
  }
}

void BlackList::Clear() {
  // Each level starts with an empty list and most levels list a few positions: their slots are
  // emptied one by one and the table keeps its size, instead of being filled anew.
  if (!slots_.empty()) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
      size_t slot = entries_[i].code & mask;
      while (slots_[slot] != static_cast<int32_t>(i + 1)) slot = (slot + 1) & mask;
      slots_[slot] = 0;
    }
  }
  entries_.clear();
  pool_.clear();
}
