#pragma once
// Runs the engine with no window: a virtual clock where every frame lasts a fixed time (1/60 s
// unless a script says otherwise), so the same seed and the same script give the same run.
#include <functional>

namespace engine {

class HeadlessBackend {
 public:
  double frameSeconds = 1.0 / 60.0;

  void RunFrames(int count);
  // Called after every frame (screenshots, checks of a soak run, ...).
  std::function<void()> afterFrame;
};

}  // namespace engine
