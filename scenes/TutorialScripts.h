#pragma once
// The tutorial as the scene "Stack" holds it: the scripts of the first levels of "Challenge" and the
// tutorial object the scene builder places (veil, hand, scripts, hand offset).
//
// Each script is the winning play of its level in assets/levels/Levels.txt, tube by tube: lift from
// the tube at an even position, pour into the tube at the next odd one. A change to those level
// lines needs its script written again (the tutorial tests play every script on the real board).
#include <vector>

#include "engine/Vector3.h"
#include "ui/TutorialLevelSteps.h"

namespace engine {
class Transform;
}

class TutorialManager;

class TutorialScripts {
 public:
  // Where the hand touches a tube, from the tube's origin at its rim: a little right of the middle
  // and down into the tube, so the glove lies over the tube's lower half and its neighbours stay
  // in sight.
  static constexpr engine::Vector3 kHandOffset{0.12f, -1.1f, 0};

  // Levels 1 to 4: one pour; stacking onto a ball of the same colour until a tube is full; pouring a
  // run of three at once; using the empty tubes.
  static std::vector<TutorialLevelSteps> Scripts();

  // The tutorial object with its scripts, under `parent` (a root object when there is none). The
  // board's sprites are registered first if they are not yet. Build it with the rest of the scene,
  // before the board's first frame: the first level's tutorial starts on that frame, and the veil
  // must be older than every ball to lie under a ball in flight.
  static TutorialManager* Build(engine::Transform* parent = nullptr);
};
