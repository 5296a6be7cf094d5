/*
 * Upkeep of a candidate list: growing and emptying its hash index, and handing its entries over to
 * be tried best first. Slots refer to entries by their place in arrival order. Both Take methods
 * copy the list out and clear it; BringBest and SortRest then work on the caller's copy alone.
 */
#include "puzzle/CandidateList.h"

#include <algorithm>

// Add calls this before it computes a slot, because the mask changes here. With 256 slots it runs
// for the 129th entry, as 129 * 2 > 256.
void CandidateList::Grow() {
  slots_.assign(slots_.size() * 2, Slot{0, 0, 0});
  entries_.resize(slots_.size() / 2);
  stamp_ = 1;
  mask_ = slots_.size() - 1;
  const size_t mask = mask_;
  for (size_t i = 0; i < count_; ++i) {
    // A replaced entry needs no slot: a live one for the same position follows it.
    if (!entries_[i].live) continue;
    size_t slot = entries_[i].code & mask;
    while (slots_[slot].stamp == stamp_) slot = (slot + 1) & mask;
    slots_[slot] = {entries_[i].code, stamp_, static_cast<uint32_t>(i)};
  }
}

void CandidateList::TakeInOrder(std::vector<uint32_t>& out) {
  out.clear();
  out.reserve(live_);
  for (size_t i = 0; i < count_; ++i) {
    if (entries_[i].live) out.push_back(entries_[i].id);
  }
  Clear();
}

size_t CandidateList::TakeEntries(std::vector<Entry>& out) {
  // Read before Clear resets it; the index stays valid because replaced entries are copied too.
  const size_t best = bestKnown_ ? best_ : kUnknown;
  out.assign(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(count_));
  Clear();
  return best;
}

namespace {

// Higher key first; equal keys in list order. A total order, so any sort gives a stable result.
bool Before(const CandidateList::Entry& a, const CandidateList::Entry& b) {
  return a.key > b.key || (a.key == b.key && a.order < b.order);
}

}  // namespace

bool CandidateList::BringBest(std::vector<Entry>& list, size_t from) {
  size_t best = list.size();
  for (size_t i = from; i < list.size(); ++i) {
    if (list[i].live && (best == list.size() || Before(list[i], list[best]))) best = i;
  }
  if (best == list.size()) return false;
  // The swap breaks list order, but ties are still settled by each entry's order field.
  std::swap(list[from], list[best]);
  return true;
}

void CandidateList::SortRest(std::vector<Entry>& list, size_t from) {
  const auto rest = list.begin() + static_cast<std::ptrdiff_t>(std::min(from, list.size()));
  list.erase(std::remove_if(rest, list.end(), [](const Entry& e) { return !e.live; }), list.end());
  std::sort(rest, list.end(), Before);
}

void CandidateList::Clear() {
  count_ = 0;
  live_ = 0;
  best_ = kUnknown;
  bestKnown_ = true;
  // A stamp that wraps would make stale slots look used again: start over with a clean index.
  if (++stamp_ == 0) {
    std::fill(slots_.begin(), slots_.end(), Slot{0, 0, 0});
    stamp_ = 1;
  }
}
