#include "puzzle/CandidateList.h"

#include <algorithm>

void CandidateList::AddState(const StatePtr& item) {
  if ((items_.size() + 1) * 2 > slots_.size()) Grow();
  const uint64_t code = item->hashCode();
  const size_t mask = slots_.size() - 1;
  size_t slot = code & mask;
  for (; slots_[slot].index != 0; slot = (slot + 1) & mask) {
    if (slots_[slot].code != code) continue;
    const auto index = static_cast<size_t>(slots_[slot].index - 1);
    const StatePtr& existing = items_[index];
    if (!existing->Equals(*item)) continue;
    if (item->MovesCount() < existing->MovesCount()) {
      // The shorter way replaces the old entry at the end of the list, as in a plain list.
      items_[index].reset();
      // The old slot keeps pointing at an empty entry until the next Grow; point it at the new one.
      slots_[slot].index = static_cast<int32_t>(items_.size() + 1);
      items_.push_back(item);
      keys_.push_back(item->sortValue());
    }
    return;
  }
  slots_[slot] = {code, static_cast<int32_t>(items_.size() + 1)};
  items_.push_back(item);
  keys_.push_back(item->sortValue());
  ++live_;
}

void CandidateList::Grow() {
  const size_t size = slots_.empty() ? 64 : slots_.size() * 2;
  slots_.assign(size, Slot{0, 0});
  const size_t mask = size - 1;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i]) continue;
    const uint64_t code = items_[i]->hashCode();
    size_t slot = code & mask;
    while (slots_[slot].index != 0) slot = (slot + 1) & mask;
    slots_[slot] = {code, static_cast<int32_t>(i + 1)};
  }
}

StateList CandidateList::Take() {
  StateList list;
  list.reserve(live_);
  for (auto& item : items_) {
    if (item) list.push_back(std::move(item));
  }
  Clear();
  return list;
}

void CandidateList::TakeSorted(StateList& out) {
  keyed_.clear();
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]) keyed_.emplace_back(keys_[i], static_cast<uint32_t>(i));
  }
  const auto higher = [](const auto& a, const auto& b) { return a.first > b.first; };
  // Most lists are a few dozen long and often nearly sorted, where an insertion sort is quickest.
  if (keyed_.size() <= 48) {
    for (size_t i = 1; i < keyed_.size(); ++i) {
      const auto item = keyed_[i];
      size_t k = i;
      for (; k > 0 && higher(item, keyed_[k - 1]); --k) keyed_[k] = keyed_[k - 1];
      keyed_[k] = item;
    }
  } else {
    // Every index is distinct, so ordering equal keys by index is a total order that sorts exactly
    // as a stable sort would, without the buffer a stable sort allocates on every call.
    std::sort(keyed_.begin(), keyed_.end(), [](const auto& a, const auto& b) {
      return a.first > b.first || (a.first == b.first && a.second < b.second);
    });
  }
  out.clear();
  out.reserve(keyed_.size());
  for (const auto& [key, index] : keyed_) out.push_back(std::move(items_[index]));
  Clear();
}

void CandidateList::Clear() {
  items_.clear();
  keys_.clear();
  slots_.clear();
  live_ = 0;
}
