/*
 * Each query starts from a neutral value and folds in one enabled group after another as the
 * shared walk climbs the hierarchy, until the walk runs out of parents, meets a group that ignores
 * them, or is stopped by the query's callback.
 */
#include "engine/ui/CanvasGroup.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"

namespace engine {

namespace {
// Calls `visit` for each enabled group from `go` up, stopping after one that ignores its parents
// or when `visit` says so.
template <class F>
void ForEachGroup(const GameObject* go, F visit) {
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    for (auto& c : t->gameObject()->components()) {
      auto* g = dynamic_cast<CanvasGroup*>(c.get());
      if (!g || !g->enabled() || g->destroyPending()) continue;
      if (!visit(*g)) return;
      if (g->ignoreParentGroups) return;
    }
  }
}
}  // namespace

float CanvasGroup::GroupAlpha(const GameObject* go) {
  float a = 1;
  ForEachGroup(go, [&](const CanvasGroup& g) {
    // Factors multiply, so 0.5 inside 0.5 gives 0.25.
    a *= g.alpha;
    return true;
  });
  return a;
}

bool CanvasGroup::GroupsAllowInteraction(const GameObject* go) {
  bool ok = true;
  // The assignment doubles as the return value: the first group that says no ends the walk, and
  // without groups ok stays true.
  ForEachGroup(go, [&](const CanvasGroup& g) { return ok = g.interactable; });
  return ok;
}

bool CanvasGroup::GroupsBlockRaycasts(const GameObject* go) {
  bool ok = true;
  ForEachGroup(go, [&](const CanvasGroup& g) { return ok = g.blocksRaycasts; });
  return ok;
}

void CanvasGroup::DumpSummary(nlohmann::json& out) const {
  out["alpha"] = alpha;
  if (!interactable) out["interactable"] = false;
  if (!blocksRaycasts) out["blocksRaycasts"] = false;
}

}  // namespace engine
