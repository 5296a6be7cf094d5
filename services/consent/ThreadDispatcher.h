#pragma once
// Runs on the main thread, once a frame, the work other threads hand over (the consent layer's
// answers may come on a thread of its own). The queue is the program's shared MainThreadQueue; while
// the dispatcher lives, it is the one that drains it, at its moment in the frame (Update).
#include <functional>

#include "engine/Component.h"
#include "engine/InstanceSlot.h"

class ThreadDispatcher : public engine::ComponentT<ThreadDispatcher> {
 public:
  static inline engine::InstanceSlot<ThreadDispatcher> s_instance;

  // Makes the object "ThreadDispatcher" (kept across scene loads) unless there is one.
  static void Init();
  // Safe from any thread.
  static void AddAction(std::function<void()> action);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "ThreadDispatcher"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  size_t ran_ = 0;
};
