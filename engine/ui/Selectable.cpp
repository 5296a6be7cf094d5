/*
 * Turns the pointer flags, the interactable flag and the canvas groups above into one state and
 * paints that state on the target graphic. Pointer handlers and set_interactable change a flag and
 * call RefreshLook; Update calls it too, after advancing the fade clock, so a change made
 * elsewhere, such as in a canvas group, shows without any notification. hasShown_ tells whether a
 * tint is on display to fade from: SnapTint sets it, OnDisable clears it, and while it is false
 * RefreshLook snaps instead of fading.
 */
#include "engine/ui/Selectable.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

namespace engine {

const char* SelectionStateName(Selectable::SelectionState state) {
  switch (state) {
    case Selectable::SelectionState::Normal:
      return "normal";
    case Selectable::SelectionState::Highlighted:
      return "highlighted";
    case Selectable::SelectionState::Pressed:
      return "pressed";
    case Selectable::SelectionState::Disabled:
      return "disabled";
  }
  return "normal";
}

void Selectable::set_interactable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  // Drops a press in progress, so turning the widget on again does not bring it back pressed.
  // pointerInside_ stays, so it can return highlighted.
  if (!value) pointerDown_ = false;
  RefreshLook();
}

bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::GroupsAllowInteraction(gameObject());
}

// The order of the tests is the priority. A press outlasts the pointer leaving, because
// OnPointerExit leaves pointerDown_ alone.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

Color Selectable::TintFor(SelectionState state) const {
  // White is the neutral tint for transitions that do not use colour.
  if (transition != Transition::ColorTint && transition != Transition::ColorTintAndSpriteSwap)
    return Color::white();
  Color c = colors.normalColor;
  switch (state) {
    case SelectionState::Normal:
      break;
    case SelectionState::Highlighted:
      c = colors.highlightedColor;
      break;
    case SelectionState::Pressed:
      c = colors.pressedColor;
      break;
    case SelectionState::Disabled:
      c = colors.disabledColor;
      break;
  }
  // Clamping applies to alpha as well: with a multiplier of 2 the default disabled alpha of 0.5
  // becomes 1, and the pressed 0.78 gives 1 rather than 1.56.
  float m = colors.colorMultiplier;
  return {Mathf::Clamp01(c.r * m), Mathf::Clamp01(c.g * m), Mathf::Clamp01(c.b * m), Mathf::Clamp01(c.a * m)};
}

Color Selectable::TargetTint() const {
  return TintFor(currentSelectionState());
}

unsigned Selectable::handledPointerEvents() const {
  return kPointerEnter | kPointerExit | kPointerDown | kPointerUp;
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  RefreshLook();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  RefreshLook();
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pointerDown_ = true;
  RefreshLook();
}

// Unlike the press, the release is taken even when not interactable, so the flag cannot stay set.
void Selectable::OnPointerUp(PointerEventData&) {
  pointerDown_ = false;
  RefreshLook();
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
  SnapTint();
}

void Selectable::OnDisable() {
  pointerDown_ = false;
  pointerInside_ = false;
  // Normal is named outright because currentSelectionState reports Disabled for a component that
  // is not active and enabled.
  if (Graphic* g = targetGraphic.get()) g->set_tint(TintFor(SelectionState::Normal));
  SwapSprite(SelectionState::Normal);
  hasShown_ = false;
}

void Selectable::SnapTint() {
  // Both ends of the fade become the target, so the next RefreshLook sees no change and starts no
  // fade.
  shownTint_ = fadeFrom_ = fadeTo_ = TargetTint();
  fadeTime_ = colors.fadeDuration;
  hasShown_ = true;
  if (Graphic* g = targetGraphic.get()) g->set_tint(shownTint_);
  SwapSprite(currentSelectionState());
}

void Selectable::SwapSprite(SelectionState state) {
  if (transition != Transition::SpriteSwap && transition != Transition::ColorTintAndSpriteSwap) return;
  // The cast gives null for an empty target and for a graphic that is not an Image; neither has a
  // sprite to swap.
  auto* image = dynamic_cast<Image*>(targetGraphic.get());
  if (!image) return;
  switch (state) {
    case SelectionState::Normal:
      image->overrideSprite = nullptr;
      break;
    case SelectionState::Highlighted:
      image->overrideSprite = spriteState.highlightedSprite;
      break;
    case SelectionState::Pressed:
      image->overrideSprite = spriteState.pressedSprite;
      break;
    case SelectionState::Disabled:
      image->overrideSprite = spriteState.disabledSprite;
      break;
  }
}

void Selectable::Update() {
  fadeTime_ += Time::unscaledDeltaTime;
  RefreshLook();
}

// Starts a fade when the state asks for another tint, and moves the shown tint along the fade.
void Selectable::RefreshLook() {
  if (!hasShown_) {
    SnapTint();
    return;
  }
  Color target = TargetTint();
  if (!(target == fadeTo_)) {
    // Starts from the tint on display, not the old target, so an interrupted fade does not jump.
    // With the defaults, a press shows 0.89 after 0.05 s; a release then fades from 0.89 back to 1
    // over a full 0.1 s.
    fadeFrom_ = shownTint_;
    fadeTo_ = target;
    fadeTime_ = 0;
  }
  // A duration of zero or less goes straight to the target and avoids the division.
  float t = colors.fadeDuration > 0 ? fadeTime_ / colors.fadeDuration : 1.0f;
  shownTint_ = Color::Lerp(fadeFrom_, fadeTo_, t);
  if (Graphic* g = targetGraphic.get()) g->set_tint(shownTint_);
  // Sprites do not fade: the face changes the frame the state does.
  SwapSprite(currentSelectionState());
}

void Selectable::RemapReferences(const CloneMap& map) {
  targetGraphic.Remap(map);
}

void Selectable::DumpSummary(nlohmann::json& out) const {
  out["interactable"] = IsInteractable();
  // Normal and disabled are left out because the interactable entry already tells them apart.
  if (auto s = currentSelectionState(); s != SelectionState::Normal && s != SelectionState::Disabled)
    out["state"] = SelectionStateName(s);
}

}  // namespace engine
