#pragma once
// The designer's catalogue of skins and the board's questions about it: which template a new ball, tube
// or placeholder is made from, which picture a ball of some colour shows, which colour a celebration
// glows in, and which background is shown (and so whether the board uses its dark or light tubes).
//
// The catalogue is scene data: the scene fills ballsSets, tubesSets and themesSets in item order (the
// last background doubles as the light one) and points bgSprite at the background's renderer. One per
// scene; a second copy destroys itself.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/InstanceSlot.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "puzzle/BallColor.h"
#include "ui/themes/BallsSet.h"
#include "ui/themes/ThemesSets.h"
#include "ui/themes/TubesSets.h"

namespace engine {
class SpriteRenderer;
}  // namespace engine

class AssetsManager : public engine::ComponentT<AssetsManager> {
 public:
  static inline engine::InstanceSlot<AssetsManager> instance;

  struct BackgroundChange {
    int shownBackground = 0;        // index into themesSets
    bool darkTheme = true;          // the background shown is a dark one
    bool darkThemeChanged = false;  // it was of the other kind before: tubes take the other templates
  };
  // After every OnBgSetsChanged, once the background is applied. The board empties its tube pool
  // when the kind of background changed, so new tubes take the matching look.
  static inline engine::Event<const BackgroundChange&> changed;

  std::vector<BallsSet> ballsSets;
  std::vector<TubesSets> tubesSets;
  std::vector<ThemesSets> themesSets;
  // The background in use is a dark one (the board then uses the dark tube templates).
  bool darkTheme = true;
  engine::Ref<engine::SpriteRenderer> bgSprite;

  // Shows the selected background (or the light one in place of background 0 when remote configuration
  // asks for it), tints it, sets the camera's clear colour and whether the theme is dark, then
  // announces it (changed). Remote configuration delivering light_background_android calls it.
  void OnBgSetsChanged();
  // The picture of a ball of this colour in the selected ball set. A black ball on a dark background
  // and a white ball on a light one take the set's generic look. Nothing (and an error line) when the
  // set has no picture for the colour.
  std::shared_ptr<const engine::Sprite> GetBallSprite(::BallColor color) const;
  // Template names for the board's pools: the selected ball set's ball, the selected tube set's tube
  // for the current background kind, and its placeholder. Empty (and an error line) when the catalogue
  // has no such set.
  std::string GetCurrentBallPrefab() const;
  std::string GetCurrentTubePrefab() const;
  std::string GetMaskedTubePrefab() const;
  // The celebration colour of a ball colour; fully transparent for None and anything outside
  // Green..LightYellow.
  static engine::Color GetColorForBall(::BallColor ballColor);

  // The selections of the themes manager.
  int currentSelectedBallItem() const;
  int currentSelectedTubeItem() const;
  int currentSelectedBgItem() const;
  // The index into themesSets shown now (the light background may stand in for background 0).
  int ShownBackgroundIndex() const;

  // The catalogue's state as the skins section of the state dump reads it.
  nlohmann::json DumpState() const;

  void Awake() override;
  void Start() override;
  // Keeps the background picture over the whole view of the main camera, whatever the window's shape.
  void LateUpdate() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "AssetsManager"; }
  void DumpSummary(nlohmann::json& out) const override;
  void RemapReferences(const engine::CloneMap& map) override;
};
