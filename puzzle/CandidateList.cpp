#include "puzzle/CandidateList.h"

#include <algorithm>

void CandidateList::Grow() {
  slots_.assign(slots_.size() * 2, Slot{0, 0, 0});
  stamp_ = 1;
  const size_t mask = slots_.size() - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].live) continue;
    size_t slot = entries_[i].code & mask;
    while (slots_[slot].stamp == stamp_) slot = (slot + 1) & mask;
    slots_[slot] = {entries_[i].code, stamp_, static_cast<uint32_t>(i)};
  }
}

void CandidateList::TakeInOrder(std::vector<uint32_t>& out) {
  out.clear();
  out.reserve(live_);
  for (const Entry& entry : entries_) {
    if (entry.live) out.push_back(entry.id);
  }
  Clear();
}

void CandidateList::TakeRanked(std::vector<Ranked>& out) {
  out.clear();
  out.reserve(live_);
  for (const Entry& entry : entries_) {
    if (entry.live) out.push_back({entry.key, static_cast<uint32_t>(out.size()), entry.id});
  }
  Clear();
}

namespace {

// Higher key first; equal keys in list order. A total order, so any sort gives a stable result.
bool Before(const CandidateList::Ranked& a, const CandidateList::Ranked& b) {
  return a.key > b.key || (a.key == b.key && a.order < b.order);
}

}  // namespace

void CandidateList::BringBest(std::vector<Ranked>& list, size_t from) {
  if (from >= list.size()) return;
  size_t best = from;
  for (size_t i = from + 1; i < list.size(); ++i) {
    if (Before(list[i], list[best])) best = i;
  }
  std::swap(list[from], list[best]);
}

void CandidateList::SortRest(std::vector<Ranked>& list, size_t from) {
  if (from < list.size()) std::sort(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(), Before);
}

void CandidateList::Clear() {
  entries_.clear();
  live_ = 0;
  // A stamp that wraps would make stale slots look used again: start over with a clean index.
  if (++stamp_ == 0) {
    std::fill(slots_.begin(), slots_.end(), Slot{0, 0, 0});
    stamp_ = 1;
  }
}
