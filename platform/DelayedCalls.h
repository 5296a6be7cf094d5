#pragma once
// Answers the outside-service layers give "later": callbacks due after some seconds of the time that
// Update() is handed, run on the thread that calls Update (the main thread), in the order they fall
// due (and, at the same moment, in the order they were added). A delay of 0 runs at the next Update,
// never inside Add.
#include <cstdint>
#include <functional>
#include <vector>

class DelayedCalls {
 public:
  // Returns an id for Cancel.
  uint64_t Add(double delaySeconds, std::function<void()> call);
  bool Cancel(uint64_t id);
  void CancelAll() { calls_.clear(); }
  // Moves time on and runs what is due, including calls that due ones add with no delay.
  void Update(double seconds);
  double now() const { return now_; }
  size_t size() const { return calls_.size(); }

 private:
  struct Call {
    uint64_t id;
    double due;
    std::function<void()> fn;
  };
  std::vector<Call> calls_;
  double now_ = 0;
  uint64_t nextId_ = 1;
};
