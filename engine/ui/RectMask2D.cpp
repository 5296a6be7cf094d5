/*
 * Walks from an object up to the root and intersects the screen rectangles of the enabled masks it
 * meets.
 */
#include "engine/ui/RectMask2D.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

std::optional<Rect> RectMask2D::ClipFor(const GameObject* go) {
  std::optional<Rect> clip;
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    auto* rt = dynamic_cast<const RectTransform*>(t);
    RectMask2D* mask = t->gameObject()->GetComponent<RectMask2D>();
    if (!rt || !mask || !mask->enabled()) continue;
    Rect r = rt->GetScreenRect();
    if (!clip) {
      clip = r;
      continue;
    }
    Vector2 lo{std::max(clip->x, r.x), std::max(clip->y, r.y)};
    Vector2 hi{std::min(clip->xMax(), r.xMax()), std::min(clip->yMax(), r.yMax())};
    // Masks spanning x 0..100 and 150..200 give lo 150 and hi 100; raising hi to lo yields zero
    // width instead of a negative one.
    clip = Rect::MinMax(lo, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)});
  }
  return clip;
}

}  // namespace engine
