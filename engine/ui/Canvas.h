#pragma once
// The root of a tree of UI elements drawn over the game in screen space. A root canvas covers the
// whole screen; its size in canvas units follows the reference resolution the screens were designed
// for, so layouts keep their proportions on every screen:
//   - ConstantPixelSize: one canvas unit is `scaleFactor` pixels;
//   - ScaleWithScreenSize: the scale grows with the screen, matching its width (match 0), its height
//     (match 1) or a blend, computed in log space as the usual canvas scalers do.
// Canvases draw in order of `sortingOrder` (higher in front; equal orders keep creation order) and
// their elements in hierarchy order (later siblings in front). A canvas below another canvas is part
// of it.
//
// The canvas lays itself out when it is enabled and whenever the screen size changes (checked every
// frame, and by ForceUpdateCanvases, which the event system calls before it looks at the pointer).
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Vector2.h"

namespace engine {

class Graphic;
class RectTransform;

class Canvas : public ComponentT<Canvas> {
 public:
  enum class RenderMode { ScreenSpaceOverlay };
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

  Canvas();
  Canvas(const Canvas& o);

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;  // 0 width, 1 height
  // The scale of ConstantPixelSize.
  float constantScaleFactor = 1;
  // Pixels of a sprite that make one canvas unit at its native size.
  float referencePixelsPerUnit = 100;

  // Pixels per canvas unit, as last laid out.
  float scaleFactor() const;
  // The scale the settings give for a screen of this size.
  float ComputeScaleFactor(Vector2 screenSize) const;
  bool isRootCanvas() const;
  RectTransform* rectTransform() const;

  // Lays the canvas out for the current screen (and its elements with it).
  void Refresh();
  static void ForceUpdateCanvases();
  // Enabled canvases of active objects that are not inside another canvas, front first.
  static std::vector<Canvas*> RootCanvasesFrontToBack();
  // This canvas' enabled graphics on active objects, in drawing order (back first).
  std::vector<Graphic*> GraphicsInDrawOrder() const;

  // The "ui" section of the state dump: each canvas front first with its visible widgets.
  static nlohmann::json DumpSection();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  std::string TypeName() const override { return "Canvas"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  float scaleFactor_ = 1;
  Vector2 laidOutFor_{-1, -1};
  uint64_t serial_;
  bool warnedNoRect_ = false;
};

}  // namespace engine
