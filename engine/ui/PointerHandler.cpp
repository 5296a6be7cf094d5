/*
 * Finds which component takes a pointer event and delivers events to an object's components.
 * FindHandler walks up the parents and returns a single component, whereas Send stays on the given
 * object and calls each enabled taker, without bubbling to parents. Both match the event bit
 * against handledPointerEvents().
 */
#include "engine/ui/PointerHandler.h"

namespace engine {

Component* PointerHandler::FindHandler(const GameObject* from, PointerEvent event) {
  for (const Transform* t = from ? from->transform() : nullptr; t; t = t->parent()) {
    const GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) continue;
    for (auto& c : go->components()) {
      if (c->destroyPending() || !c->isActiveAndEnabled()) continue;
      // On one object the first matching component in list order wins.
      if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && (h->handledPointerEvents() & event))
        return c.get();
    }
  }
  return nullptr;
}

bool PointerHandler::Send(GameObject* target, PointerEvent event, PointerEventData& data) {
  if (!target || !target->IsAlive()) return false;
  // Collect first: a handler may add or remove components while it runs.
  std::vector<Ref<Component>> takers;
  for (auto& c : target->components())
    if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && (h->handledPointerEvents() & event))
      takers.emplace_back(c.get());
  bool any = false;
  for (Ref<Component>& ref : takers) {
    // The reference is resolved again on each turn, since an earlier handler may have destroyed or
    // disabled this component.
    Component* c = ref.get();
    if (!c || c->destroyPending() || !c->isActiveAndEnabled()) continue;
    auto* h = dynamic_cast<PointerHandler*>(c);
    // Set before the call: the result says that a handler ran, not what it did with the event.
    // Handlers share `data`, so later ones see changes made by earlier ones.
    any = true;
    switch (event) {
      case kPointerEnter:
        h->OnPointerEnter(data);
        break;
      case kPointerExit:
        h->OnPointerExit(data);
        break;
      case kPointerDown:
        h->OnPointerDown(data);
        break;
      case kPointerUp:
        h->OnPointerUp(data);
        break;
      case kPointerClick:
        h->OnPointerClick(data);
        break;
      case kInitializePotentialDrag:
        h->OnInitializePotentialDrag(data);
        break;
      case kBeginDrag:
        h->OnBeginDrag(data);
        break;
      case kDrag:
        h->OnDrag(data);
        break;
      case kEndDrag:
        h->OnEndDrag(data);
        break;
      case kScroll:
        h->OnScroll(data);
        break;
    }
  }
  return any;
}

}  // namespace engine
