#pragma once
// Settings shared by a UI subtree: its alpha (multiplied into every graphic below), whether its
// selectables react (`interactable`) and whether it catches the pointer at all (`blocksRaycasts`;
// false lets presses fall through to whatever lies behind). Groups nest: the values of every enabled
// group up the hierarchy combine, up to and including one that ignores its parents.
#include "engine/Component.h"

namespace engine {

class GameObject;

class CanvasGroup : public ComponentT<CanvasGroup> {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // The combined values for an object, from the groups at and above it.
  static float GroupAlpha(const GameObject* go);
  static bool GroupsAllowInteraction(const GameObject* go);
  static bool GroupsBlockRaycasts(const GameObject* go);

  std::string TypeName() const override { return "CanvasGroup"; }
  void DumpSummary(nlohmann::json& out) const override;
};

}  // namespace engine
