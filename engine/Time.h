#pragma once
// Frame and fixed-step time, as the game reads it. The engine writes these once per frame (and per
// fixed step); the game only reads them, except `timeScale` and `maximumDeltaTime`.
namespace engine {

class Time {
 public:
  // Scaled seconds of the current frame; inside FixedUpdate it is the fixed step.
  static inline float deltaTime = 0;
  static inline float unscaledDeltaTime = 0;
  static inline float fixedDeltaTime = 0.02f;
  // Scaled seconds since start; inside FixedUpdate it is the time of the fixed step.
  static inline float time = 0;
  static inline float fixedTime = 0;
  static inline float unscaledTime = 0;
  // Seconds of the real (wall or virtual) clock since start, unaffected by time scale and pauses.
  static inline float realtimeSinceStartup = 0;
  // 0 freezes fixed steps, scaled timed calls and scaled waits.
  static inline float timeScale = 1;
  // Cap on the scaled time one frame may add, so a long stall does not run dozens of fixed steps.
  static inline float maximumDeltaTime = 1.0f / 3.0f;
  static inline int frameCount = 0;
  static inline bool inFixedTimeStep = false;

  static void Reset();

  // Every value above, to set aside and give back (a nested engine starts its own clock).
  struct Values {
    float deltaTime, unscaledDeltaTime, fixedDeltaTime, time, fixedTime, unscaledTime, realtimeSinceStartup,
        timeScale, maximumDeltaTime;
    int frameCount;
    bool inFixedTimeStep;
  };
  static Values Save();
  static void Restore(const Values& values);
};

}  // namespace engine
