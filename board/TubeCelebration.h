#pragma once
// How a tube celebrates: for two seconds after a pour fills it with one colour, and on every tube that
// holds balls when the level is won. The kind comes from the tube skin (StackObject::tubeAnimation):
//   - Shaking: the tube sways and swings about its rest pose;
//   - Glowing: an eight-beat rhythm ("D TDT TD") of bounces (D) and tilts (T), each flashing the glow
//     picture in the colour of the tube's balls (a random colour every beat at the level end);
//   - Dancing: the tube follows the dance rig's clip "TubeDance", drawn by the rig's own picture;
//   - Flipping: the tube follows the rig too and its balls ride on the rig's ball points.
// The beat effects build their small curves themselves, keyed on the time left, so each plays from
// its first key down to key time 0.
//
// StackObject's StartAnimation, StopAnimation, SetRandomGlowColor and GetGlowColor are these, and its
// fixed step calls Step after the pour sender. Everything here runs on the main thread.
#include <string>

#include "engine/Color.h"

class StackObject;

class TubeCelebration {
 public:
  static constexpr float kDuration = 2.0f;
  static constexpr int kBeats = 8;
  static inline const std::string kRhythm = "D TDT TD";
  // The dance rig's clip and the state that plays it.
  static inline const std::string kDanceClip = "TubeDance";
  // A level-end dance starts at a random point of its first eighth, so the tubes are not in step.
  static constexpr float kMaxDanceStart = 0.125f;

  // Beat effects: the tilt and the bounce last this long, the glow flash a little longer, and each
  // beat steps the tube this far sideways.
  static constexpr float kTiltTime = 0.2f;
  static constexpr float kTiltDegrees = -10.0f;
  static constexpr float kBounceTime = 0.2f;
  static constexpr float kGlowTime = 0.35f;
  static constexpr float kStepDistance = 0.25f;
  static constexpr float kBounceHeight = 0.25f;
  static constexpr float kSquash = 0.1f;

  // Shaking: swing amplitude in degrees and its rate, sway and breathing amplitudes.
  static constexpr float kShakeDegrees = 7.0f;
  static constexpr float kShakeSway = 0.4f;
  static constexpr float kShakeBreath = 0.1f;

  static void Start(StackObject& tube, bool finishedLevel);
  // Ends a running celebration and puts the tube (and a flip's balls) back in the rest pose.
  static void Stop(StackObject& tube);
  // One fixed step of `stepTime` seconds.
  static void Step(StackObject& tube, float stepTime);
  // A random celebration colour (sometimes none), again every beat while the celebration runs.
  static void SetRandomGlowColor(StackObject& tube);
  // The glow colour at this opacity, or fully transparent black when the tube holds no balls.
  static engine::Color GetGlowColor(const StackObject& tube, float alpha);

  // The beat effects, started on a T and a D beat of a glowing tube.
  static void StartTilt(StackObject& tube);
  static void StartBounce(StackObject& tube);
  // Which rig entry ball k of n follows in a flip (entry 0 drives the tube itself). The rig has four
  // ball points; a fifth ball is blended between them (see PlaceFlipBalls).
  static int FlipRigEntry(int k, int n);
  // Places the balls of a flipping tube on the rig's ball points.
  static void PlaceFlipBalls(StackObject& tube);

 private:
  static void RunBeatEffects(StackObject& tube, float stepTime);
  static void FollowRig(StackObject& tube);
  static void Shake(StackObject& tube);
  static void RestorePose(StackObject& tube);
  static void ShowRig(StackObject& tube, bool show);
};
