/*
 * Gives a button a looping swell. AddTo prepares the animator and its state, then adds the
 * component, whose OnEnable starts the loop each time the button is enabled.
 */
#include "decor/UiHoverAnimation.h"

#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Random.h"

// Built on the first call and then shared by every button, so it must stay unchanged.
std::shared_ptr<const engine::AnimationClip> UiHoverAnimation::PulseClip() {
  static const std::shared_ptr<const engine::AnimationClip> clip = [] {
    auto c = std::make_shared<engine::AnimationClip>(kStateName, 1.2f, true);
    engine::AnimationCurve swell({{0, 1, 0, 0}, {0.6f, 1.04f, 0, 0}, {1.2f, 1, 0, 0}});
    c->AddTrack("", engine::AnimatedProperty::LocalScaleX, swell);
    c->AddTrack("", engine::AnimatedProperty::LocalScaleY, swell);
    return c;
  }();
  return clip;
}

UiHoverAnimation* UiHoverAnimation::AddTo(engine::GameObject* button) {
  if (!button) return nullptr;
  // A second call on the same button returns the component it has.
  if (auto* existing = button->GetComponent<UiHoverAnimation>()) return existing;
  auto* animator = button->GetComponent<engine::Animator>();
  if (!animator) animator = button->AddComponent<engine::Animator>();
  // The state has to exist before the component is added, because OnEnable plays it by name.
  animator->AddState(kStateName, PulseClip());
  return button->AddComponent<UiHoverAnimation>();
}

void UiHoverAnimation::OnEnable() {
  Anim = GetComponent<engine::Animator>();
  engine::Animator* anim = Anim.get();
  if (!anim) return;
  anim->set_enabled(true);
  // The random value is the starting point in the loop, which keeps buttons out of step.
  anim->Play(kStateName, 0, engine::Random::value());
}

void UiHoverAnimation::RemapReferences(const engine::CloneMap& map) {
  Anim.Remap(map);
}
