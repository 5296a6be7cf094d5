#include "scenes/TutorialScripts.h"

#include "scenes/SkinLooks.h"
#include "ui/TutorialManager.h"

std::vector<TutorialLevelSteps> TutorialScripts::Scripts() {
  return {
      // [[9],[9,9,9]]: the black ball onto the other three.
      {1, {0, 1}},
      // [[10,10,1,10],[10],[1,1,1]]: white onto white, green onto the greens, the last whites.
      {2, {0, 1, 0, 2, 0, 1}},
      // [[8,9],[9,9],[9,8,8,8]]: black onto the blacks, the three pinks at once, the last black.
      {3, {0, 1, 2, 0, 2, 1}},
      // [[2,3,3,3],[3,2,2,2],[],[]]: each run into an empty tube, then the balls left behind.
      {4, {0, 2, 1, 3, 1, 2, 0, 3}},
  };
}

TutorialManager* TutorialScripts::Build(engine::Transform* parent) {
  SkinLooks::EnsureSprites();
  TutorialManager* manager = TutorialManager::Build(parent);
  manager->tutorialMapping = Scripts();
  manager->handOffsetPos = kHandOffset;
  return manager;
}
