#pragma once
// One level button of the levels map: its number in digit pictures, locked or open, larger for the
// first and the current level, with three small stars for the goals earned. A tap on an open level
// starts it (through the map's events); a locked one catches no tap at all.
#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Rect.h"
#include "engine/Sprite.h"

namespace engine {
class GameObject;
class Image;
class Transform;
}  // namespace engine

class LevelsMap;

class LevelButtonAction : public engine::ComponentT<LevelButtonAction> {
 public:
  // The tag the map's tap looks for.
  static constexpr const char* kTag = "Level";
  // The button's side in canvas units at scale 1 (the art's 160 px level buttons).
  static constexpr float kSize = 160;
  // One x offset of the digit table in canvas units, and the height of the number's row above the
  // button's centre (the middle of the art's number box).
  static constexpr float kDigitUnit = 70;
  static constexpr float kDigitRowY = 6;
  // A digit picture at scale 1, in canvas units.
  static constexpr float kDigitWidth = 30, kDigitHeight = 42.5f;
  // Per number of digits: x scale, y scale, x offset of the units digit.
  static constexpr float digitsScaleAndPosition[4][3] = {
      {1.5f, 1.5f, 0}, {1.2f, 1.2f, 0.25f}, {0.9f, 0.9f, 0.4f}, {0.7f, 0.9f, 0.45f}};

  // Builds the template button (level 1) under `parent`.
  static LevelButtonAction* Build(engine::Transform* parent);

  // --- scene references ---------------------------------------------------------------------------
  std::array<std::shared_ptr<const engine::Sprite>, 10> numbers;
  engine::Ref<engine::Image> stepsStar, timeStar, tubeStar;
  engine::Ref<engine::GameObject> StarsContainer;
  std::shared_ptr<const engine::Sprite> star, emptyStar;
  std::vector<engine::Ref<engine::GameObject>> digitObjects;
  // The face: open, current (the highest level reached) and locked looks.
  engine::Ref<engine::Image> face;
  std::shared_ptr<const engine::Sprite> doneFace, currentFace, lockedFace;
  // The map the button belongs to, whose events a tap raises; without one a tap only sets the
  // current level.
  engine::Ref<LevelsMap> map;

  // --- state ----------------------------------------------------------------------------------------
  int32_t levelNumber = 1;
  float lastScale = -1;
  float initScale = 1;

  void FillLevelAction(int level, float newWidthRatio);
  void UnlockLevel(bool unlock);
  void ChangeScale(float scale);
  void FillLevelRank();
  void WriteLevelNumbers();
  void LoadLevelButton();

  // Whether a tap can reach the button (its "collider").
  bool unlocked() const { return unlocked_; }
  // The digits as shown, highest first ("1000"); empty while locked.
  std::string ShownNumber() const;
  // The button's rectangle on the screen in pixels (origin bottom-left).
  engine::Rect ScreenRect() const;

  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "LevelButtonAction"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  int MaxLevel() const;
  bool unlocked_ = true;
  // The digit each object of digitObjects shows, in the same order.
  std::vector<int> digitValues_;
};
