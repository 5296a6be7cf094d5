#include "puzzle/CandidateList.h"

void CandidateList::AddState(const StatePtr& item) {
  if ((items_.size() + 1) * 2 > slots_.size()) Grow();
  const uint64_t code = item->hashCode();
  const size_t mask = slots_.size() - 1;
  size_t slot = code & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const auto index = static_cast<size_t>(slots_[slot] - 1);
    const StatePtr& existing = items_[index];
    if (existing->hashCode() != code || !existing->Equals(*item)) continue;
    if (item->MovesCount() < existing->MovesCount()) {
      // The shorter way replaces the old entry at the end of the list, as in a plain list.
      items_[index].reset();
      // The old slot keeps pointing at an empty entry until the next Grow; point it at the new one.
      slots_[slot] = static_cast<int32_t>(items_.size() + 1);
      items_.push_back(item);
    }
    return;
  }
  slots_[slot] = static_cast<int32_t>(items_.size() + 1);
  items_.push_back(item);
  ++live_;
}

void CandidateList::Grow() {
  const size_t size = slots_.empty() ? 64 : slots_.size() * 2;
  slots_.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i]) continue;
    size_t slot = items_[i]->hashCode() & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<int32_t>(i + 1);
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

void CandidateList::Clear() {
  items_.clear();
  slots_.clear();
  live_ = 0;
}
