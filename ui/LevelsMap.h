#pragma once
// The levels map of the levels page: the selected path's levels as buttons along a winding road that
// the player scrolls vertically, under a header with the path's title, buttons to the previous and
// next path, and a lock with its sentence while the path is not open.
//
// Every 62 levels make one page of road, and every second page is mirrored left to right so the road
// runs on. The map is laid out in the board's world units (a view 7.875 units wide, as the design's
// screen) and drawn on a canvas at kCanvasPerWorld canvas units per unit. Scrolling is one value,
// 1 at the top (level 1) and 0 at the end of the road; a finger or the mouse drags it, a released
// drag glides on for up to a second, and the mouse wheel turns it. All three go through Scroll().
//
// The map is built on its first frame for the path selected then, and rebuilt when a path with
// another number of levels is selected, so every level of every path has its button.
#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

class LevelButtonAction;
class MapBackground;

class LevelsMap : public engine::ComponentT<LevelsMap> {
 public:
  static constexpr const char* kTemplateName = "LevelsMap";
  // Object names: the automation presses the path buttons by name; level buttons are "level-N".
  static constexpr const char* kRootName = "LevelsMap";
  static constexpr const char* kHeaderName = "MapHeader";
  static constexpr const char* kTitleName = "MapPathTitle";
  static constexpr const char* kPrevPathName = "MapPrevPath";
  static constexpr const char* kNextPathName = "MapNextPath";
  static constexpr const char* kLockName = "MapPathLock";
  static constexpr const char* kLockTextName = "MapPathLockText";
  static constexpr const char* kViewName = "MapView";
  static constexpr const char* kContainerName = "LevelsContainer";
  static constexpr const char* kGlowName = "MapGlow";
  static constexpr const char* kFooterName = "MapFooter";
  // The levels page's order, for a map built without a page around it.
  static constexpr int kSortingOrder = 22;
  // The header's height, and how far the road's view starts below the map's top (the header's
  // rounded lower edge overlaps the road a little).
  static constexpr float kHeaderHeight = 220;
  static constexpr float kHeaderInset = 200;

  static constexpr int32_t levelsPerPage = 62;
  static constexpr float pathHeight = 40.111458f;
  static constexpr float defaulScreenWidth = 7.875f;
  static constexpr float kCanvasPerWorld = 1080.0f / defaulScreenWidth;
  // One notch of the mouse wheel moves the map by this part of the view's height.
  static constexpr float kWheelStep = 0.15f;
  // The drag speed a released drag glides on with, at most, per fixed step.
  static constexpr float kMaxGlide = 0.0009825f;
  // The level positions within a page: x a fraction of the width from the left, y a fraction of a
  // page from its top; index (level - 1) mod 62.
  static const std::array<engine::Vector2, levelsPerPage> points;

  // Builds the map (unbuilt until its first frame) filling `parent`, or on a canvas of its own.
  static LevelsMap* Build(engine::Transform* parent = nullptr);
  static void RegisterTemplate();

  // --- scene references ---------------------------------------------------------------------------
  engine::Ref<MapBackground> bg1, bg2;
  // The part of the map the road scrolls in, under the header; the map's "screen".
  engine::Ref<engine::RectTransform> view;
  engine::Ref<engine::GameObject> path;
  engine::Ref<engine::GameObject> levelsContainer;
  engine::Ref<LevelButtonAction> levelObject;
  engine::Ref<engine::Transform> glow;
  // Hidden while the map is shown (set by whoever places the map).
  std::vector<engine::Ref<engine::GameObject>> shouldHide;
  engine::Ref<engine::GameObject> footer;
  engine::Ref<engine::GameObject> Ui;
  engine::Ref<engine::Button> nextPathButton, prevPathButton;
  engine::Ref<engine::Text> pathTitle;
  // One background tile per path index, and its tint.
  std::vector<std::shared_ptr<const engine::Sprite>> pathsBackground;
  std::vector<engine::Color> pathsBackgroundColor;
  engine::Ref<engine::GameObject> pathLock;
  engine::Ref<engine::Text> pathLockText;

  // --- state ----------------------------------------------------------------------------------------
  float scrollNormalizedValue = 1;
  int32_t levelsCount = 0;
  std::vector<engine::Ref<LevelButtonAction>> levels;
  std::vector<engine::Ref<engine::GameObject>> pages;  // page d of road; entry 0 is `path`
  float pagesCount = 0;
  float screenWidth = 0, screenHeight = 0;
  bool ready = false;
  float lastTouchPosition = -1;
  float scrollChange = 0;
  float scrollStopTimer = 0;
  float scrollEnd = 0;
  float footerSize = 0;
  bool footerSet = false;
  float timeToBeActive = 0;
  engine::Vector3 touchStart{};
  bool shouldRefreshScroll = false;

  // --- news for the game screen ------------------------------------------------------------------------
  // An open level was tapped with lives left; the current level is already set to it. The game
  // screen plays it (without an interstitial).
  engine::Event<int> levelChosen;
  // An open level was tapped with no lives left: the game screen opens the lives popup.
  engine::Event<> livesNeeded;
  // The map scrolled (the value, 1 at the top).
  engine::Event<float> scrolled;

  // --- operations ---------------------------------------------------------------------------------------
  void ChangePath(bool next);
  void ScrollToLevel(int levelNumber);
  float GetLevelScrollValue(int levelNumber) const;
  void OnScrollLevels();
  void UpdateLevels();
  void ClickAtPosition(engine::Vector2 screenPoint);
  // Moves the scroll value by `delta` (positive towards the top), clamped to [0, 1]; applied on the
  // next frame. Drags, the glide and the mouse wheel all scroll through it.
  void Scroll(float delta);
  // The button of a level, or nullptr.
  LevelButtonAction* ButtonOf(int level) const;
  // The level the glow marks (the highest reached, within the path), 0 when none.
  int GlowLevel() const;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "LevelsMap"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  // Lays out the map for the selected path; `reloadPath` reads the path's level file again first
  // (a path change), which clears a board in play into its pools.
  void BuildMap(bool reloadPath);
  void ClearBuilt();
  void MeasureView();
  void PlaceGlow();
  void SetPathTitle();
  void Cull();
  int PathLevelCount(bool reload) const;
  engine::RectTransform* rootRect() const;
  // Where a level's button stands in the container, in world units.
  engine::Vector3 LevelPosition(int level) const;
  void ReadPointer(bool& down, bool& held, bool& up, engine::Vector3& position) const;

  engine::Vector2 builtFor_{-1, -1};  // the view's size the layout was made for (canvas units)
  bool pressIgnored_ = false;         // this press began over other UI: no drag, no tap
  bool wasPressed_ = false;
  mutable int reportedMaxLevel_ = -1;  // a stored highest level past the path's end, logged once
};
