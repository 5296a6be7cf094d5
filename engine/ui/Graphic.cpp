/*
 * Keeps a registry of the enabled graphics by object, and answers whether, where and in what
 * colour a graphic shows. OnEnable and OnDisable maintain the registry that GraphicsOf reads, so a
 * graphic is listed only between those two calls. The drawing and hit tests compute their answers
 * on demand from the transform, the canvas above, the masks and the canvas groups.
 */
#include "engine/ui/Graphic.h"

#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/Animator.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Graphics by object, so that walking a canvas finds them without asking every component its kind.
std::unordered_map<const GameObject*, std::vector<Ref<Graphic>>>& ByObject() {
  static std::unordered_map<const GameObject*, std::vector<Ref<Graphic>>> m;
  return m;
}
}  // namespace

// Appends to `out` without clearing it, so one vector can collect the graphics of several objects.
// The key is a bare address, hence the check that the graphic belongs to `go`.
void Graphic::GraphicsOf(const GameObject* go, std::vector<Graphic*>& out) {
  auto& m = ByObject();
  auto it = m.find(go);
  if (it == m.end()) return;
  for (const Ref<Graphic>& r : it->second)
    if (Graphic* g = r.get(); g && !g->destroyPending() && g->gameObject() == go) out.push_back(g);
}

void Graphic::OnEnable() {
  auto& list = ByObject()[gameObject()];
  // Dropping this graphic's old entry first means it is never listed twice, and enabling it again
  // moves it to the end.
  std::erase_if(list, [this](const Ref<Graphic>& r) { return !r || r.get() == this; });
  list.emplace_back(this);
}

void Graphic::OnDisable() {
  auto& m = ByObject();
  auto it = m.find(gameObject());
  if (it == m.end()) return;
  std::erase_if(it->second, [this](const Ref<Graphic>& r) { return !r || r.get() == this; });
  // Without this the map would keep a key for an object with no enabled graphics left.
  if (it->second.empty()) m.erase(it);
}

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
  // Colour tracks of animators reach UI graphics as they reach sprite renderers.
  static const bool bound = [] {
    // The initialiser of a function-local static runs once, so the first graphic to awake
    // registers the binding for all.
    Animator::RegisterColorBinding({[](GameObject* target, Color* out) {
                                      Graphic* g = target ? target->GetComponent<Graphic>() : nullptr;
                                      if (g && out) *out = g->color;
                                      return g != nullptr;
                                    },
                                    [](GameObject* target, Color value) {
                                      if (Graphic* g = target ? target->GetComponent<Graphic>() : nullptr)
                                        g->color = value;
                                    }});
    return true;
  }();
  (void)bound;
  if (!rectTransform())
    Debug::LogWarning(TypeName() + " on '" + name() + "' needs a RectTransform; it is neither drawn nor hit");
}

Color Graphic::DrawColor() const {
  Color c = color * tint_;
  // Group alpha scales only the alpha: a colour at 0.8 with a white tint under a group alpha of
  // 0.5 draws at 0.4.
  c.a *= CanvasGroup::GroupAlpha(gameObject());
  return c;
}

std::optional<Rect> Graphic::ClipRect() const {
  return RectMask2D::ClipFor(gameObject());
}

bool Graphic::IsDrawn() const {
  return isActiveAndEnabled() && IsDrawnWithin(ClipRect());
}

bool Graphic::IsDrawnWithin(const std::optional<Rect>& clip) const {
  // canvas() gives nullptr without a RectTransform, so past this line the dereference below is
  // sound.
  if (!isActiveAndEnabled() || !canvas()) return false;
  if (DrawColor().a <= 0) return false;
  Rect r = rectTransform()->GetScreenRect();
  if (r.width <= 0 || r.height <= 0) return false;
  if (clip && !clip->Overlaps(r)) return false;
  return true;
}

bool Graphic::Raycast(Vector2 screenPoint) const {
  if (!raycastTarget || !isActiveAndEnabled()) return false;
  RectTransform* rt = rectTransform();
  // The point test first: most graphics miss, and the walks up the hierarchy cost more.
  if (!rt || !rt->ContainsScreenPoint(screenPoint) || !rt->canvas()) return false;
  if (auto clip = ClipRect(); clip && !clip->Contains(screenPoint)) return false;
  return CanvasGroup::GroupsBlockRaycasts(gameObject());
}

void Graphic::DumpSummary(nlohmann::json& out) const {
  if (!(color == Color::white())) out["color"] = color.ToHex();
  if (!raycastTarget) out["raycastTarget"] = false;
}

}  // namespace engine
