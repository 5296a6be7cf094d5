#pragma once
// Makes a button pulse: when it shows, its animator plays "UIButtonHover" from a random point of
// the loop, so the buttons of a screen pulse out of step.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class AnimationClip;
class Animator;
class GameObject;
}  // namespace engine

class UiHoverAnimation : public engine::ComponentT<UiHoverAnimation> {
 public:
  static constexpr const char* kStateName = "UIButtonHover";

  engine::Ref<engine::Animator> Anim;

  // The pulse: the scale swells by 4 % and back over 1.2 seconds, looping.
  static std::shared_ptr<const engine::AnimationClip> PulseClip();
  // An animator playing the pulse and this component, on a button that has neither.
  static UiHoverAnimation* AddTo(engine::GameObject* button);

  void OnEnable() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "UiHoverAnimation"; }
};
