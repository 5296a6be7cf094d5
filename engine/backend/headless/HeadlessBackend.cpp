/*
 * Advances the current engine by up to count fixed-length frames, calling the hook after each and
 * stopping early once quitting is requested.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include "engine/Engine.h"

namespace engine {

void HeadlessBackend::RunFrames(int count) {
  Engine& e = Engine::Current();
  for (int i = 0; i < count && !e.quitRequested(); ++i) {
    e.Frame(frameSeconds);
    if (afterFrame) afterFrame();
  }
}

}  // namespace engine
