#pragma once
// The base of widgets the player presses (buttons, toggles, drop-downs, sliders). It knows whether it
// reacts (`interactable`, and every canvas group above allowing interaction), follows the pointer
// (normal, highlighted under the mouse, pressed, disabled) and shows that state on its target
// graphic: as a colour tint, faded over `fadeDuration` seconds of unscaled time so it works while the
// game is paused, as a swap of the target image's sprite to the state's one (a state without a
// sprite shows the normal one), or both.
#include <memory>

#include "engine/Color.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"

namespace engine {

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
};

class Sprite;

struct SpriteState {
  std::shared_ptr<const Sprite> highlightedSprite;
  std::shared_ptr<const Sprite> pressedSprite;
  std::shared_ptr<const Sprite> disabledSprite;
};

class Selectable : public ComponentT<Selectable>, public PointerHandler {
 public:
  enum class Transition { None, ColorTint, SpriteSwap, ColorTintAndSpriteSwap };
  enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  SpriteState spriteState;
  // The graphic that shows the state; the object's own graphic when left empty.
  Ref<Graphic> targetGraphic;

  bool interactable() const { return interactable_; }
  void set_interactable(bool value);
  // Interactable here and allowed by the canvas groups above, on an active object, enabled.
  bool IsInteractable() const;
  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  // The tint the state asks for, and the one shown now (while fading).
  Color TargetTint() const;

  unsigned handledPointerEvents() const override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void RemapReferences(const CloneMap& map) override;
  std::string TypeName() const override { return "Selectable"; }
  void DumpSummary(nlohmann::json& out) const override;

 protected:
  // Applies the state's tint at once (no fade), e.g. when the widget appears.
  void SnapTint();
  // Follows a change of state with the tint (fading); subclasses call it after changing what the
  // state depends on.
  void RefreshLook();

 private:
  Color TintFor(SelectionState state) const;
  // Puts the state's sprite (or none, for the normal one) on the target image.
  void SwapSprite(SelectionState state);

  bool interactable_ = true;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  Color shownTint_ = Color::white();
  Color fadeFrom_ = Color::white();
  Color fadeTo_ = Color::white();
  float fadeTime_ = 0;
  bool hasShown_ = false;
};

const char* SelectionStateName(Selectable::SelectionState state);

}  // namespace engine
