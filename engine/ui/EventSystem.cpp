/*
 * Turns the touches or mouse state of a frame into pointer events for UI objects. Update picks the
 * input source; pressing, moving, releasing and hovering then work on one Pointer record per
 * finger, with the mouse in the same map. The press and drag targets are chosen at the press and
 * kept in the record until the release, while the hover target follows each new raycast. Handlers
 * run in the middle of this and may remove objects or disable the event system, so targets are
 * held as references and read again after a send, and a full clean-up waits until the walk is
 * over.
 */
#include "engine/ui/EventSystem.h"

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Script.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

namespace {
constexpr int kMousePointer = -1;
// Marks the events of PressByName; it never becomes a key in pointers_.
constexpr int kAutomationPointer = -2;

Ref<EventSystem>& Current() {
  static Ref<EventSystem> c;
  return c;
}

// Hits on different children of one button give the same object, which lets hover and click
// compare handlers instead of the graphics that were hit.
GameObject* HandlerObject(const GameObject* from, PointerEvent event) {
  Component* c = PointerHandler::FindHandler(from, event);
  return c ? c->gameObject() : nullptr;
}
}  // namespace

EventSystem* EventSystem::current() {
  return Current().get();
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) {
  std::vector<RaycastResult> hits;
  if (!Engine::Exists()) return hits;
  Canvas::ForceUpdateCanvases();
  for (Canvas* canvas : Canvas::RootCanvasesFrontToBack()) {
    std::vector<Graphic*> graphics = canvas->GraphicsInDrawOrder();
    // Graphics come back first, so walking them in reverse puts the front one first in the result.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
      if ((*it)->Raycast(screenPoint)) hits.push_back({*it, (*it)->gameObject(), canvas});
  }
  return hits;
}

// The same walk as RaycastAll, but it stops at the first hit.
GameObject* EventSystem::RaycastTop(Vector2 screenPoint) {
  if (!Engine::Exists()) return nullptr;
  Canvas::ForceUpdateCanvases();
  for (Canvas* canvas : Canvas::RootCanvasesFrontToBack()) {
    std::vector<Graphic*> graphics = canvas->GraphicsInDrawOrder();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
      if ((*it)->Raycast(screenPoint)) return (*it)->gameObject();
  }
  return nullptr;
}

bool EventSystem::IsPointerOverUI(Vector2 screenPoint) {
  return RaycastTop(screenPoint) != nullptr;
}

bool EventSystem::PressByName(const std::string& objectName) {
  if (!Engine::Exists()) return false;
  GameObject* target = nullptr;
  std::string why = "nothing of that name is a selectable";
  for (const auto& owned : Engine::Current().objects()) {
    GameObject* go = owned.get();
    if (go->name != objectName || go->destroyPending()) continue;
    // An unusable match does not end the search, since another object of that name may do. If none
    // does, the log gives the last obstacle met.
    for (Selectable* s : go->GetComponents<Selectable>()) {
      if (!go->activeInHierarchy()) {
        why = "it is not active";
      } else if (!s->enabled()) {
        why = "its " + s->TypeName() + " is disabled";
      } else if (!s->IsInteractable()) {
        why = "it is not interactable";
      } else {
        target = go;
        break;
      }
    }
    if (target) break;
  }
  if (!target) {
    Debug::LogWarning("PressByName: cannot press '" + objectName + "': " + why);
    return false;
  }
  PointerEventData data;
  data.pointerId = kAutomationPointer;
  // The position is just information for the handlers: the events go straight to the target
  // without a raycast, so an element covered by another can still be pressed.
  if (auto* rt = dynamic_cast<RectTransform*>(target->transform()))
    data.position = rt->GetScreenRect().center();
  data.pressPosition = data.position;
  data.eligibleForClick = true;
  data.hit = target;
  data.pointerPress = target;
  // A handler may remove the object, so the reference is tested before each further event; the
  // press still counts as done.
  Ref<GameObject> keep(target);
  PointerHandler::Send(target, kPointerDown, data);
  if (keep) PointerHandler::Send(keep.get(), kPointerUp, data);
  if (keep) PointerHandler::Send(keep.get(), kPointerClick, data);
  return true;
}

void EventSystem::RegisterScriptCommands() {
  ScriptCommands::Register("press", {"press NAME: tap the UI element whose object has this name", 1, -1,
                                     nullptr, [](const std::vector<std::string>& args, ScriptContext&) {
                                       std::string name;
                                       for (const std::string& a : args)
                                         name += (name.empty() ? "" : " ") + a;
                                       PressByName(name);
                                     }});
}

// A finger resting on a graphic with no press or drag handler does not count. One whose press was
// given up to a drag still does, through its drag target.
bool EventSystem::IsPointerPressingUI(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it != pointers_.end() && it->second.pressed &&
         (it->second.data.pointerPress || it->second.data.pointerDrag);
}

// A second event system stays enabled but idle; its Update takes over once there is no current
// one.
void EventSystem::OnEnable() {
  if (EventSystem* c = current(); c && c != this) {
    Debug::LogWarning("There are 2 event systems in the scene; only the one on '" + c->name() + "' is used");
    return;
  }
  Current() = this;
}

void EventSystem::OnDisable() {
  if (current() != this) return;
  // A handler that switches the event system off runs inside the pointer walk; let go afterwards.
  if (processing_)
    releaseAfterProcessing_ = true;
  else
    ReleaseAll();
  Current().reset();
}

void EventSystem::Update() {
  if (current() != this) {
    if (!current()) Current() = this;  // the working one went away: take over
    if (current() != this) return;
  }
  Canvas::ForceUpdateCanvases();
  processing_ = true;
  if (Input::touchCount() > 0) {
    // A finger on the screen: the mouse is left alone, as the touch backends also report taps as clicks.
    if (auto it = pointers_.find(kMousePointer); it != pointers_.end()) {
      // Released as cancelled, so a mouse button held when the finger lands makes no click. The
      // record is then dropped and the mouse starts afresh later.
      if (it->second.pressed) Release(it->second, it->second.data.position, true);
      UpdateEnter(it->second, nullptr);
      pointers_.erase(it);
    }
    ProcessTouches();
  } else {
    ProcessMouse();
  }
  processing_ = false;
  // ReleaseAll clears pointers_, which would have pulled the records from under the functions
  // still holding references to them.
  if (releaseAfterProcessing_) {
    releaseAfterProcessing_ = false;
    ReleaseAll();
  }
}

void EventSystem::ProcessTouches() {
  for (const Touch& t : Input::touches()) {
    // A handler of an earlier finger may have disabled the event system; the remaining fingers
    // then send nothing more.
    if (releaseAfterProcessing_) return;
    auto it = pointers_.find(t.fingerId);
    if (t.phase == TouchPhase::Began) {
      Pointer& p = pointers_[t.fingerId];
      // The id starts again without an end having been seen, so the old press is cancelled before
      // the record is reset.
      if (p.pressed) Release(p, p.data.position, true);
      p = Pointer{};
      p.data.pointerId = t.fingerId;
      Press(p, t.position);
      continue;
    }
    if (it == pointers_.end()) continue;  // began before this event system was listening
    Pointer& p = it->second;
    switch (t.phase) {
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        Move(p, t.position);
        break;
      case TouchPhase::Ended:
        // A quick flick may report no movement before its end. Pressed at x 100 and ended at 150,
        // it passes a threshold of 10 here, so it is handled as a drag before the release.
        Move(p, t.position);
        Release(p, t.position, false);
        UpdateEnter(p, nullptr);
        pointers_.erase(it);
        break;
      case TouchPhase::Canceled:
        Release(p, t.position, true);
        UpdateEnter(p, nullptr);
        pointers_.erase(it);
        break;
      case TouchPhase::Began:
        break;
    }
  }
  // Fingers that vanished without an end (input was reset) are let go.
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    bool live = it->first == kMousePointer;
    for (const Touch& t : Input::touches()) live = live || t.fingerId == it->first;
    if (live) {
      ++it;
      continue;
    }
    Release(it->second, it->second.data.position, true);
    UpdateEnter(it->second, nullptr);
    it = pointers_.erase(it);
  }
}

void EventSystem::ProcessMouse() {
  Vector2 pos = Vector2(Input::mousePosition());
  auto [it, isNew] = pointers_.try_emplace(kMousePointer);
  Pointer& p = it->second;
  if (isNew) {
    p.data.pointerId = kMousePointer;
    // Seeds the position so the first delta is zero rather than the distance from the origin.
    p.data.position = pos;
  }
  if (Input::GetMouseButtonDown(0)) {
    if (p.pressed) Release(p, pos, true);
    Press(p, pos);
  } else if (p.pressed) {
    Move(p, pos);
  } else {
    p.data.delta = pos - p.data.position;
    p.data.position = pos;
    GameObject* hit = RaycastTop(pos);
    p.data.hit = hit;
    UpdateEnter(p, hit);
  }
  // A press and release within one frame get both steps here. The second test catches a button
  // that is up although its release was not reported.
  if (p.pressed && (Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0))) Release(p, pos, false);

  Vector2 wheel = Input::mouseScrollDelta();
  if (wheel.x != 0 || wheel.y != 0) {
    p.data.scrollDelta = wheel;
    // The raycast is repeated because the handlers above may have changed what lies under the
    // pointer.
    if (GameObject* target = HandlerObject(RaycastTop(pos), kScroll))
      PointerHandler::Send(target, kScroll, p.data);
    // Cleared so that later events of this pointer do not carry an old wheel movement.
    p.data.scrollDelta = {};
  }
}

void EventSystem::UpdateEnter(Pointer& p, GameObject* hit) {
  GameObject* now = HandlerObject(hit, kPointerEnter);
  GameObject* before = p.data.pointerEnter.get();
  if (now == before) return;
  // Stored before sending, so the exit handler already sees the new target in the data.
  p.data.pointerEnter = now;
  if (before) PointerHandler::Send(before, kPointerExit, p.data);
  if (now) PointerHandler::Send(now, kPointerEnter, p.data);
}

void EventSystem::Press(Pointer& p, Vector2 position) {
  PointerEventData& d = p.data;
  d.delta = {};
  d.position = d.pressPosition = position;
  d.dragging = false;
  d.eligibleForClick = true;
  GameObject* hit = RaycastTop(position);
  d.hit = hit;
  UpdateEnter(p, hit);
  p.pressed = true;

  GameObject* press = HandlerObject(hit, kPointerDown);
  // An object that handles clicks but not presses can still be the press target, which Release
  // needs for its click.
  if (!press) press = HandlerObject(hit, kPointerClick);
  d.pointerPress = press;
  // Looked up separately from the press target, so a button and the scroll view around it can both
  // follow one finger.
  d.pointerDrag = HandlerObject(hit, kDrag);
  if (press) PointerHandler::Send(press, kPointerDown, d);
  if (GameObject* drag = d.pointerDrag.get()) PointerHandler::Send(drag, kInitializePotentialDrag, d);
}

void EventSystem::Move(Pointer& p, Vector2 position) {
  PointerEventData& d = p.data;
  d.delta = position - d.position;
  d.position = position;
  GameObject* hit = RaycastTop(position);
  d.hit = hit;
  UpdateEnter(p, hit);

  GameObject* drag = d.pointerDrag.get();
  if (drag && !d.dragging) {
    float threshold = float(pixelDragThreshold);
    // Measured from the press point and not per frame, with both sides squared: an offset of (8,
    // 6) gives 100, which just reaches a threshold of 10.
    if ((position - d.pressPosition).sqrMagnitude() >= threshold * threshold) {
      d.dragging = true;
      PointerHandler::Send(drag, kBeginDrag, d);
      GameObject* press = d.pointerPress.get();
      // When one object handles both, it keeps its press and can still click after the drag if
      // released over itself.
      if (press && press != drag) {
        PointerHandler::Send(press, kPointerUp, d);
        d.eligibleForClick = false;
        d.pointerPress.reset();
      }
    }
  }
  // The target is read again because the begin handler may have removed it. The first drag event
  // can follow in the same frame, with that frame's delta alone.
  if (d.dragging && (drag = d.pointerDrag.get()) && (d.delta.x != 0 || d.delta.y != 0))
    PointerHandler::Send(drag, kDrag, d);
}

// A cancelled release skips the raycast and the click but still sends up and end of drag, so
// handlers are not left in a pressed state.
void EventSystem::Release(Pointer& p, Vector2 position, bool canceled) {
  PointerEventData& d = p.data;
  d.delta = position - d.position;
  d.position = position;
  GameObject* hit = canceled ? nullptr : RaycastTop(position);
  d.hit = hit;
  // Cleared before any handler runs, so a clean-up that one of them asks for does not release this
  // pointer twice.
  p.pressed = false;

  GameObject* press = d.pointerPress.get();
  if (press) PointerHandler::Send(press, kPointerUp, d);
  // The click needs the same object as the press. If a child took the press and its parent is the
  // nearest click handler, neither is clicked.
  GameObject* clickHandler = HandlerObject(hit, kPointerClick);
  // The release handler may have removed the pressed object; only a live one can click.
  if (!canceled && d.eligibleForClick && (press = d.pointerPress.get()) && clickHandler == press)
    PointerHandler::Send(press, kPointerClick, d);
  if (GameObject* drag = d.pointerDrag.get(); drag && d.dragging) PointerHandler::Send(drag, kEndDrag, d);
  // The targets are cleared after the last send, so the handlers can still read them from the
  // data.
  d.pointerPress.reset();
  d.pointerDrag.reset();
  d.dragging = false;
  d.eligibleForClick = false;
}

void EventSystem::ReleaseAll() {
  for (auto& [id, p] : pointers_) {
    if (p.pressed) Release(p, p.data.position, true);
    UpdateEnter(p, nullptr);
  }
  pointers_.clear();
}

nlohmann::json EventSystem::DumpState() const {
  nlohmann::json pointers = nlohmann::json::array();
  for (auto& [id, p] : pointers_) {
    if (!p.pressed) continue;
    nlohmann::json j;
    j["id"] = id;
    j["position"] = {p.data.position.x, p.data.position.y};
    GameObject* press = p.data.pointerPress.get();
    GameObject* drag = p.data.pointerDrag.get();
    // Null once a drag by another object has taken the press away, or when nothing handled it.
    j["press"] = press ? nlohmann::json(press->name) : nlohmann::json(nullptr);
    if (drag && p.data.dragging) j["drag"] = drag->name;
    pointers.push_back(std::move(j));
  }
  return {{"pointers", std::move(pointers)}};
}

void EventSystem::DumpSummary(nlohmann::json& out) const {
  if (current() != this) out["inUse"] = false;
}

}  // namespace engine
