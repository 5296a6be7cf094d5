#include "platform/MainThreadQueue.h"

void MainThreadQueue::Post(std::function<void()> action) {
  if (!action) return;
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(action));
}

size_t MainThreadQueue::RunPending() {
  size_t ran = 0;
  for (;;) {
    std::function<void()> action;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      action = std::move(queue_.front());
      queue_.pop_front();
    }
    // Run outside the lock, so an action may queue more (they run in this same call).
    action();
    ++ran;
  }
}

size_t MainThreadQueue::Size() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

MainThreadQueue& MainThreadQueue::Shared() {
  static MainThreadQueue queue;
  return queue;
}
