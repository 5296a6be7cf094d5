/*
 * Both queries walk the active colliders in list order through one shared filter, so they agree on
 * what counts as a hit; the single query stops at the first.
 */
#include "engine/Physics2D.h"

#include "engine/GameObject.h"

namespace engine {

namespace {
bool Takes(const BoxCollider2D* c, Vector2 point, int layerMask) {
  const GameObject* go = c->gameObject();
  if (!go || go->destroyPending() || !go->activeInHierarchy() || !c->enabled()) return false;
  // The range check keeps the shift valid. Objects with layers outside 0 to 31 match only
  // kAllLayers, which skips this test.
  if (layerMask != Physics2D::kAllLayers &&
      (go->layer < 0 || go->layer > 31 || !(layerMask & (1 << go->layer))))
    return false;
  return c->OverlapPoint(point);
}
}  // namespace

BoxCollider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
  for (BoxCollider2D* c : BoxCollider2D::Active())
    if (Takes(c, point, layerMask)) return c;
  return nullptr;
}

std::vector<BoxCollider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
  std::vector<BoxCollider2D*> out;
  for (BoxCollider2D* c : BoxCollider2D::Active())
    if (Takes(c, point, layerMask)) out.push_back(c);
  return out;
}

}  // namespace engine
