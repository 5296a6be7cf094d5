#include "engine/ui/Graphic.h"

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
  return dynamic_cast<RectTransform*>(transform());
}

Canvas* Graphic::canvas() const {
  RectTransform* rt = rectTransform();
  return rt ? rt->canvas() : nullptr;
}

Canvas* Graphic::rootCanvas() const {
  RectTransform* rt = rectTransform();
  return rt ? rt->rootCanvas() : nullptr;
}

void Graphic::Awake() {
  if (!rectTransform())
    Debug::LogWarning(TypeName() + " on '" + name() + "' needs a RectTransform; it is neither drawn nor hit");
}

Color Graphic::DrawColor() const {
  Color c = color * tint_;
  c.a *= CanvasGroup::GroupAlpha(gameObject());
  return c;
}

std::optional<Rect> Graphic::ClipRect() const {
  return RectMask2D::ClipFor(gameObject());
}

bool Graphic::IsDrawn() const {
  if (!isActiveAndEnabled() || !canvas()) return false;
  if (DrawColor().a <= 0) return false;
  Rect r = rectTransform()->GetScreenRect();
  if (r.width <= 0 || r.height <= 0) return false;
  if (auto clip = ClipRect(); clip && !clip->Overlaps(r)) return false;
  return true;
}

bool Graphic::Raycast(Vector2 screenPoint) const {
  if (!raycastTarget || !isActiveAndEnabled()) return false;
  RectTransform* rt = rectTransform();
  if (!rt || !rt->canvas() || !rt->ContainsScreenPoint(screenPoint)) return false;
  if (auto clip = ClipRect(); clip && !clip->Contains(screenPoint)) return false;
  return CanvasGroup::GroupsBlockRaycasts(gameObject());
}

void Graphic::DumpSummary(nlohmann::json& out) const {
  if (!(color == Color::white())) out["color"] = color.ToHex();
  if (!raycastTarget) out["raycastTarget"] = false;
}

}  // namespace engine
