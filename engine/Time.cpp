/*
 * Resets, saves and restores the static clock values as one set. A new value has to be added to
 * Reset, Values, Save and Restore alike, or it leaks from one clock into the next.
 */
#include "engine/Time.h"

namespace engine {

void Time::Reset() {
  deltaTime = unscaledDeltaTime = 0;
  fixedDeltaTime = 0.02f;
  time = fixedTime = unscaledTime = realtimeSinceStartup = 0;
  timeScale = 1;
  maximumDeltaTime = 1.0f / 3.0f;
  frameCount = 0;
  inFixedTimeStep = false;
}

Time::Values Time::Save() {
  // Filled by position, so the order must match the members of Values; two swapped floats would
  // still compile.
  return {deltaTime,        unscaledDeltaTime, fixedDeltaTime,       time,
          fixedTime,        unscaledTime,      realtimeSinceStartup, timeScale,
          maximumDeltaTime, frameCount,        inFixedTimeStep};
}

void Time::Restore(const Values& v) {
  deltaTime = v.deltaTime;
  unscaledDeltaTime = v.unscaledDeltaTime;
  fixedDeltaTime = v.fixedDeltaTime;
  time = v.time;
  fixedTime = v.fixedTime;
  unscaledTime = v.unscaledTime;
  realtimeSinceStartup = v.realtimeSinceStartup;
  timeScale = v.timeScale;
  maximumDeltaTime = v.maximumDeltaTime;
  frameCount = v.frameCount;
  inFixedTimeStep = v.inFixedTimeStep;
}

}  // namespace engine
