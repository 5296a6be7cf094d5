#include "board/InputManager.h"

#include <nlohmann/json.hpp>

#include "board/BallBehaviour.h"
#include "board/GameplayManager.h"
#include "board/StackObject.h"
#include "board/TubeObjDynamicHeight.h"
#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Physics2D.h"
#include "engine/ui/EventSystem.h"

namespace {
constexpr int kMouseButton = 0;
constexpr int kMouseFingerId = 0;
}  // namespace

void InputManager::Awake() {
  if (!instance.Claim(this)) return;
}

void InputManager::OnDestroy() {
  instance.Release(this);
}

void InputManager::set_isActive(bool value) {
  inputStack = {};
  _isActive = value;
}

void InputManager::Update() {
  if (!_isActive) return;
  CollectEvents();
  if (!_isActive || inputStack.empty()) return;

  StackObject* head = inputStack.front().stackObject.get();
  if (!head) {
    // The tube of this tap is gone; nothing can be done with it.
    inputStack.erase(inputStack.begin());
    return;
  }
  if (head->isBusy) return;

  GameplayManager* manager = GameplayManager::Instance.get();
  if (!manager) return;
  // A press on the selected tube is acted on only when the finger is lifted: it may still become a
  // drag of the lifted balls onto another tube.
  const bool oneFingerOrButtonDown =
      engine::Input::touchCount() == 1 || engine::Input::GetMouseButton(kMouseButton);
  if (inputStack.size() == 1 && oneFingerOrButtonDown && head == manager->selectedStack.get()) return;

  // Taken off the queue before it is handled, since handling it may switch input off and empty it.
  inputStack.erase(inputStack.begin());
  manager->SelectStack(head);
}

void InputManager::CollectEvents() {
  using engine::Input;
  using engine::TouchPhase;
  if (Input::touchCount() == 0) {
    const engine::Vector2 mouse(Input::mousePosition());
    if (Input::GetMouseButtonDown(kMouseButton))
      AddToInputStack(mouse, true, kMouseFingerId);
    else if (Input::GetMouseButtonUp(kMouseButton))
      AddToInputStack(mouse, false, kMouseFingerId);
    return;
  }
  for (const engine::Touch& touch : Input::touches()) {
    // The extra-tube offer switches input off; the rest of the frame's touches are not for the board.
    if (!_isActive) return;
    if (touch.phase == TouchPhase::Began) {
      AddToInputStack(touch.position, true, touch.fingerId);
    } else if (touch.phase == TouchPhase::Ended) {
      AddToInputStack(touch.position, false, touch.fingerId);
    } else if (touch.phase == TouchPhase::Canceled) {
      // The system took the finger away: a drag it was making ends without a drop.
      if (lastInput && lastInput->touchId == touch.fingerId) lastInput.reset();
    }
  }
}

void InputManager::AddToInputStack(engine::Vector2 screenPosition, bool isStart, int32_t touchId) {
  // A finger on a button or a popup drawn over the board is the UI's, not a tap on the tube beneath.
  const bool overUI = engine::EventSystem::current() && engine::EventSystem::IsPointerOverUI(screenPosition);
  TubeObjDynamicHeight* hit = overUI ? nullptr : GetHittedStack(screenPosition);
  if (!hit) {
    lastInput.reset();
    return;
  }
  auto* stack = dynamic_cast<StackObject*>(hit);
  if (!stack) {
    // The add-a-tube placeholder: the game screen opens the extra-tube offer, which switches input
    // off, so the matching release is not heard.
    lastInput.reset();
    placeholderPressed.Invoke();
    return;
  }

  InputOrder order(stack, isStart, touchId);
  if (isStart) {
    lastInput = order;
    inputStack.push_back(order);
    return;
  }

  if (!lastInput || lastInput->touchId != touchId) {
    lastInput.reset();
    return;
  }
  StackObject* pressed = lastInput->stackObject.get();
  // Lifted over the tube it was pressed on: a plain tap, already queued by its press.
  if (pressed == stack) return;
  if (!pressed || pressed->SelectedBalls.empty() || !pressed->SelectedBalls.front()) return;
  if (!stack->CanAdd(pressed->SelectedBalls.front()->BallColor)) return;

  GameplayManager* manager = GameplayManager::Instance.get();
  StackObject* selected = manager ? manager->selectedStack.get() : nullptr;
  const bool pressWaits = !inputStack.empty() && inputStack.back().stackObject.get() == pressed;
  if (pressed == selected || pressWaits) {
    // A held press on the selected tube would put the balls back; the drop replaces it.
    if (inputStack.size() == 1 && selected && inputStack.front().stackObject.get() == selected)
      inputStack.erase(inputStack.begin());
    inputStack.push_back(order);
  }
  lastInput.reset();
}

TubeObjDynamicHeight* InputManager::GetHittedStack(engine::Vector2 screenPosition) const {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return nullptr;
  const engine::Vector3 world = camera->ScreenToWorldPoint({screenPosition.x, screenPosition.y, -10});
  engine::BoxCollider2D* hit = engine::Physics2D::OverlapPoint(engine::Vector2(world));
  if (!hit || !hit->gameObject()->CompareTag("Stack")) return nullptr;
  return hit->GetComponent<TubeObjDynamicHeight>();
}

void InputManager::DumpSummary(nlohmann::json& out) const {
  out["isActive"] = _isActive;
  nlohmann::json queue = nlohmann::json::array();
  for (const InputOrder& order : inputStack) {
    const StackObject* stack = order.stackObject.get();
    queue.push_back({{"tube", stack ? stack->gameObject()->name : std::string()},
                     {"isStart", order.isStart},
                     {"touchId", order.touchId}});
  }
  out["inputStack"] = queue;
  if (lastInput) {
    const StackObject* stack = lastInput->stackObject.get();
    out["lastInput"] = {{"tube", stack ? stack->gameObject()->name : std::string()},
                        {"touchId", lastInput->touchId}};
  } else {
    out["lastInput"] = nullptr;
  }
}
