#pragma once
// Hands work from any thread to the main thread. Outside services may answer on threads of their own;
// everything that touches the game must run on the main thread, so their callbacks are queued here and
// run, first in first out, when the main thread drains the queue once a frame.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

class MainThreadQueue {
 public:
  // Safe from any thread.
  void Post(std::function<void()> action);
  // Main thread: runs every queued action, oldest first, including those queued by the actions
  // themselves, until the queue is empty. Returns how many ran.
  size_t RunPending();
  size_t Size() const;

  // The queue the whole program shares (the game's dispatcher drains it each frame).
  static MainThreadQueue& Shared();

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};
