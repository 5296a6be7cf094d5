/*
 * Keeps waiting calls in an unsorted list, each with a due time on a clock that only Update moves,
 * and looks for the earliest before each run.
 */
#include "platform/DelayedCalls.h"

#include <algorithm>

uint64_t DelayedCalls::Add(double delaySeconds, std::function<void()> call) {
  const uint64_t id = nextId_++;
  // A negative delay counts as 0, so nothing falls due in the past.
  calls_.push_back(Call{id, now_ + std::max(0.0, delaySeconds), std::move(call)});
  return id;
}

bool DelayedCalls::Cancel(uint64_t id) {
  auto it = std::find_if(calls_.begin(), calls_.end(), [id](const Call& c) { return c.id == id; });
  if (it == calls_.end()) return false;
  calls_.erase(it);
  return true;
}

void DelayedCalls::Update(double seconds) {
  if (seconds > 0) now_ += seconds;
  // Bounded: a call that keeps adding calls with no delay still lets the frame end.
  for (int round = 0; round < 1000; ++round) {
    auto due = calls_.end();
    // The strict comparison keeps the first of equals: due times 2, 1, 1 pick the second entry.
    for (auto it = calls_.begin(); it != calls_.end(); ++it)
      if (it->due <= now_ && (due == calls_.end() || it->due < due->due)) due = it;
    if (due == calls_.end()) return;
    // Taken out of the list before it runs, since the call may itself add or cancel calls and so
    // invalidate the iterator.
    std::function<void()> fn = std::move(due->fn);
    calls_.erase(due);
    if (fn) fn();
  }
}
