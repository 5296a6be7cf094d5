#pragma once
// Turns touches (or the mouse, when no finger is down) into taps on tubes. Each press and release is
// hit-tested against the tubes' hit areas; presses queue up, and a release over another tube than
// the pressed one becomes a pour there (drag and drop). At most one tap a frame goes to the gameplay
// manager, and the head of the queue waits while its tube is busy with a pour. A press on the
// add-a-tube placeholder opens the extra-tube offer instead. Presses and releases over the UI (a
// button or popup drawn over the board) are the UI's and count as outside every tube.
#include <cstdint>
#include <optional>
#include <vector>

#include "board/InputOrder.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/InstanceSlot.h"
#include "engine/Vector2.h"

class StackObject;
class TubeObjDynamicHeight;

class InputManager : public engine::ComponentT<InputManager> {
 public:
  static inline engine::InstanceSlot<InputManager> instance;

  // A press (or release) reached the add-a-tube placeholder: the game screen opens the extra-tube
  // offer. One event for every board, heard by the scene's wiring.
  static inline engine::Event<> placeholderPressed;

  // Taps are accepted.
  bool _isActive = false;
  // The tap queue, oldest first.
  std::vector<InputOrder> inputStack;
  // The latest press that a release may still complete.
  std::optional<InputOrder> lastInput;

  // Writing it empties the queue first (a press in progress, lastInput, survives).
  void set_isActive(bool value);
  // Whether taps are waiting in the queue.
  bool isBusy() const { return !inputStack.empty(); }

  void AddToInputStack(engine::Vector2 screenPosition, bool isStart, int32_t touchId);
  // The tube (or placeholder) whose enabled hit area lies under the screen point, if any.
  TubeObjDynamicHeight* GetHittedStack(engine::Vector2 screenPosition) const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "InputManager"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void CollectEvents();
};
