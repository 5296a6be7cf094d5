/*
 * Fits root canvases to the screen and reports what they show as JSON. Enabled canvases sit in a
 * shared registry, from which the roots are picked and sorted front to back. Update compares the
 * screen and scale factor with those of the last layout and calls Refresh when they differ;
 * Refresh sizes the root's rectangle and lays out its children. Nested canvases leave layout to
 * their parent and take their scale from the root. The dump walks the same object tree as the draw
 * order, parents before children.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/StateDump.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// Grows with each canvas constructed or copied, and breaks ties between equal sorting orders.
uint64_t g_canvasSerial = 0;

// Holds Refs, which can go empty when a canvas dies, so readers erase the empty ones before using
// the rest.
std::vector<Ref<Canvas>>& Registry() {
  static std::vector<Ref<Canvas>> r;
  return r;
}

float Round2(float v) {
  return std::round(v * 100.0f) / 100.0f;
}

nlohmann::json RectJson(Rect r) {
  return {Round2(r.x), Round2(r.y), Round2(r.width), Round2(r.height)};
}

// Parents come before their children and siblings keep their order, so later entries draw on top.
// An inactive object cuts off its whole subtree.
void CollectGraphics(const GameObject* go, std::vector<Graphic*>& out) {
  if (!go->activeInHierarchy()) return;
  Graphic::GraphicsOf(go, out);
  for (Transform* t : go->transform()->children()) CollectGraphics(t->gameObject(), out);
}

const Text* FirstDrawnText(const GameObject* go) {
  if (!go->activeInHierarchy()) return nullptr;
  if (auto* t = go->GetComponent<Text>(); t && t->IsDrawn()) return t;
  for (Transform* c : go->transform()->children())
    if (const Text* t = FirstDrawnText(c->gameObject())) return t;
  return nullptr;
}

bool AnyGraphicDrawn(const GameObject* go) {
  for (Graphic* g : go->GetComponents<Graphic>())
    if (g->IsDrawn()) return true;
  return false;
}

// An object is listed by its first enabled Selectable, or else its first Graphic, and only if a
// graphic on that same object is drawn. Children are visited even when their parent is not listed.
void CollectWidgets(const GameObject* go, nlohmann::json& out) {
  if (!go->activeInHierarchy()) return;
  const Component* widget = nullptr;
  for (Selectable* s : go->GetComponents<Selectable>())
    if (s->enabled()) {
      widget = s;
      break;
    }
  bool visible = AnyGraphicDrawn(go);
  if (!widget) widget = go->GetComponent<Graphic>();
  if (widget && visible) {
    nlohmann::json w;
    w["name"] = go->name;
    w["type"] = widget->TypeName();
    if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) w["rect"] = RectJson(rt->GetScreenRect());
    widget->DumpSummary(w);
    w.erase("fontSize");
    // A Selectable takes its label from anywhere below it; a plain graphic takes only its own
    // Text, so a panel does not claim the words of its children.
    const Text* label =
        dynamic_cast<const Selectable*>(widget) ? FirstDrawnText(go) : go->GetComponent<Text>();
    if (label) {
      std::string shown = label->GetParsedText();
      if (shown != label->text()) w["markup"] = label->text();
      w["text"] = shown;
    }
    out.push_back(std::move(w));
  }
  for (Transform* t : go->transform()->children()) CollectWidgets(t->gameObject(), out);
}

}  // namespace

Canvas::Canvas() : serial_(++g_canvasSerial) {}

// A copy gets its own serial, so at an equal sorting order it lies in front of its source. The
// layout bookkeeping is not copied.
Canvas::Canvas(const Canvas& o)
    : ComponentT<Canvas>(o),
      renderMode(o.renderMode),
      sortingOrder(o.sortingOrder),
      uiScaleMode(o.uiScaleMode),
      referenceResolution(o.referenceResolution),
      matchWidthOrHeight(o.matchWidthOrHeight),
      constantScaleFactor(o.constantScaleFactor),
      referencePixelsPerUnit(o.referencePixelsPerUnit),
      scaleFactor_(o.scaleFactor_),
      serial_(++g_canvasSerial) {}

RectTransform* Canvas::rectTransform() const {
  return dynamic_cast<RectTransform*>(transform());
}

// Falls back to the canvas's own factor when it is a root or no other root is found.
float Canvas::scaleFactor() const {
  if (!isRootCanvas())
    if (RectTransform* rt = rectTransform())
      if (Canvas* root = rt->rootCanvas(); root && root != this) return root->scaleFactor_;
  return scaleFactor_;
}

// Blends the width and height ratios as logarithms, so doubling and halving cancel out. With a
// 1080x1920 reference, a 2160x960 screen and match 0.5, the logs 1 and -1 average to 0 and the
// factor is 1, where a plain average would give 1.25. Unusable settings or sizes give 1, as
// Refresh divides by the result.
float Canvas::ComputeScaleFactor(Vector2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize)
    return constantScaleFactor > 0 && std::isfinite(constantScaleFactor) ? constantScaleFactor : 1.0f;
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  float match = std::isfinite(matchWidthOrHeight) ? Mathf::Clamp01(matchWidthOrHeight) : 0.0f;
  float logWidth = std::log2(screen.x / referenceResolution.x);
  float logHeight = std::log2(screen.y / referenceResolution.y);
  return std::exp2(Mathf::LerpUnclamped(logWidth, logHeight, match));
}

// Only an enabled Canvas on an ancestor makes this one nested; disabling that ancestor's Canvas
// turns this one into a root.
bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
    if (Canvas* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

void Canvas::Refresh() {
  RectTransform* rt = rectTransform();
  if (!rt) {
    // This path leaves laidOutFor_ untouched, so Update may come back here repeatedly; the flag
    // keeps the warning to one.
    if (!warnedNoRect_)
      Debug::LogWarning("Canvas on '" + name() + "' needs a RectTransform; nothing on it is laid out");
    warnedNoRect_ = true;
    return;
  }
  Vector2 screen{float(Screen::width()), float(Screen::height())};
  // Recorded before the nested check, so a nested canvas also stops refreshing until the screen
  // changes again.
  laidOutFor_ = screen;
  // A canvas inside another is laid out by its parent like any element.
  if (!isRootCanvas()) return;
  float s = ComputeScaleFactor(screen);
  scaleFactor_ = s;
  // One world unit is one pixel: the canvas sits on the screen's centre, scaled to the pixels.
  rt->anchorMin_ = rt->anchorMax_ = {0, 0};
  rt->pivot_ = {0.5f, 0.5f};
  // Size times scale covers the screen: 1080x1920 at factor 2 gives a 540x960 canvas.
  rt->sizeDelta_ = screen / s;
  rt->set_rotation(0);
  Vector3 parentScale = rt->parent() ? rt->parent()->lossyScale() : Vector3::one();
  // Dividing by the parent's scale makes the world scale come out as s: factor 2 under a parent at
  // 0.5 needs a local 4. A zero parent scale is left out of the division.
  rt->set_localScale(
      {parentScale.x != 0 ? s / parentScale.x : s, parentScale.y != 0 ? s / parentScale.y : s, 1});
  rt->set_position({screen.x / 2, screen.y / 2, rt->position().z});
  rt->reference_ = rt->AnchorReference();
  // Comes last, since the children are laid out against the size and scale set above.
  rt->RelayoutChildren();
}

void Canvas::ForceUpdateCanvases() {
  for (Canvas* c : RootCanvasesFrontToBack()) c->Update();
}

// Higher sorting orders come first, then newer canvases. Orders 0, 0 and 5 with serials 1, 2 and 3
// come out as serials 3, 2, 1.
std::vector<Canvas*> Canvas::RootCanvasesFrontToBack() {
  auto& reg = Registry();
  std::erase_if(reg, [](const Ref<Canvas>& c) { return !c; });
  std::vector<Canvas*> out;
  for (const Ref<Canvas>& r : reg)
    if (Canvas* c = r.get(); c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder > b->sortingOrder;
    return a->serial_ > b->serial_;
  });
  return out;
}

std::vector<Graphic*> Canvas::GraphicsInDrawOrder() const {
  std::vector<Graphic*> out;
  if (gameObject()) CollectGraphics(gameObject(), out);
  return out;
}

void Canvas::Awake() {
  // The callback captures no canvas, so it does not depend on this one staying alive.
  StateDump::Register("ui", [] { return DumpSection(); });
}

void Canvas::OnEnable() {
  auto& reg = Registry();
  // Removing an earlier entry first keeps each canvas in the registry once.
  std::erase_if(reg, [this](const Ref<Canvas>& c) { return !c || c.get() == this; });
  reg.emplace_back(this);
  Refresh();
}

void Canvas::OnDisable() {
  std::erase_if(Registry(), [this](const Ref<Canvas>& c) { return !c || c.get() == this; });
}

void Canvas::Update() {
  Vector2 screen{float(Screen::width()), float(Screen::height())};
  // The factor is recomputed each time so that edits to the public scaling fields are noticed
  // without setters. Equal inputs give an equal factor, so the exact comparison settles after one
  // Refresh.
  if (!(screen == laidOutFor_) || (isRootCanvas() && ComputeScaleFactor(screen) != scaleFactor_)) Refresh();
}

nlohmann::json Canvas::DumpSection() {
  nlohmann::json canvases = nlohmann::json::array();
  // Without an engine the section keeps its shape, with an empty list.
  if (!Engine::Exists()) return {{"canvases", canvases}};
  for (Canvas* c : RootCanvasesFrontToBack()) {
    nlohmann::json j;
    j["name"] = c->name();
    j["sortingOrder"] = c->sortingOrder;
    j["scaleFactor"] = Round2(c->scaleFactor());
    if (RectTransform* rt = c->rectTransform())
      j["size"] = {Round2(rt->rect().width), Round2(rt->rect().height)};
    nlohmann::json widgets = nlohmann::json::array();
    CollectWidgets(c->gameObject(), widgets);
    j["widgets"] = std::move(widgets);
    canvases.push_back(std::move(j));
  }
  nlohmann::json out{{"canvases", std::move(canvases)}};
  if (EventSystem* es = EventSystem::current()) out["eventSystem"] = es->DumpState();
  return out;
}

void Canvas::DumpSummary(nlohmann::json& out) const {
  out["sortingOrder"] = sortingOrder;
  out["scaleFactor"] = Round2(scaleFactor());
}

}  // namespace engine
