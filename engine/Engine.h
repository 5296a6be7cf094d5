#pragma once
// The engine: owns every scene object, runs the frame loop and the scheduler of timed calls and
// routines.
//
// The current engine is the newest one alive. Tests may make an engine while another exists: the new
// one starts its own clock, random sequence and loaded scenes, and when it goes the one before it is
// current again with its clock, random sequence and scenes as they were. Current() needs an engine:
// with none it stops the program with a message (there is nothing to hand back); code that may run
// without one asks Exists() first.
//
// One frame, in order:
//   1. frame hooks of the Input phase (the backend's input is read);
//   2. time advances: unscaled by the frame's real time, scaled by timeScale, capped by
//      Time::maximumDeltaTime;
//   3. fixed steps: as many steps of Time::fixedDeltaTime as the accumulated scaled time holds; each
//      step runs Start for components that became active since the last pass, then FixedUpdate of
//      every component, then routines waiting for the fixed step;
//   4. Start for components that became active since the last pass;
//   5. Update;
//   6. due timed calls, then routines due this frame (anything registered this frame waits for the next);
//   7. LateUpdate;
//   8. frame hooks of the Draw phase;
//   9. end of frame: pending scene loads and unloads, deferred destruction, preference writes
//      committed, frame hooks of the EndOfFrame phase.
//
// Changes made while a frame runs (from any callback, timed call or routine):
//   - A pass (one fixed step's FixedUpdate, Update, LateUpdate) calls, in creation order, the
//     components that have been running (active, enabled, started) since before it began, skipping
//     any that stopped (disabled, deactivated, marked for destruction) before their turn. One that
//     becomes active or enabled during a pass waits for the next pass, and one that never ran Start
//     gets it right before that pass.
//   - Awake and OnEnable run at once when an object becomes active or a component is added to an
//     active object; OnDisable runs at once when it is disabled or deactivated.
//   - Destroy marks the object: it takes part in no later pass, and OnDisable/OnDestroy run at the end
//     of the frame. Its timed calls and routines go on until then.
//   - DestroyImmediate runs OnDisable/OnDestroy at once and nothing else; the memory stays until the
//     end of the frame, so a callback may destroy its own object and return safely.
//   - Objects and components are freed only at the end of the frame, never during a pass.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Component;
class Transform;

enum class FramePhase { Input, Draw, EndOfFrame };

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();  // the newest live engine; stops the program when there is none
  static bool Exists();

  // Runs one frame that took `realSeconds` of real (or virtual) time. Not from inside a frame.
  void Frame(double realSeconds);
  void RunFrames(int count, double realSeconds = 1.0 / 60.0);
  void RunSeconds(double seconds, double frameSeconds = 1.0 / 60.0);

  // The application was sent to the background (true) or came back (false): every component hears
  // it and preferences are committed.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  // Tells every component the application quits, commits preferences and asks the loop to end.
  void Quit();
  bool quitRequested() const { return quitRequested_; }

  void AddFrameHook(FramePhase phase, std::function<void()> hook);

  // Live objects in creation order (pending-destroy ones included until the end of frame).
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  std::vector<GameObject*> RootObjects(int sceneHandle) const;
  int componentCount() const { return int(components_.size()); }

  GameObject* Clone(const GameObject* original, Transform* parent, bool worldPositionStays);

  // Destroys now (OnDisable, OnDestroy, children too), without waiting for the end of the frame; safe
  // at any point of a frame, the object's own callbacks included. Pending scene loads and other
  // end-of-frame work still wait for the end of the frame.
  void DestroyImmediate(GameObject* go);

  // --- used by the object model -------------------------------------------------------------------
  void Register(std::unique_ptr<GameObject> go);
  void RegisterComponent(Component* c);
  void RequestDestroy(GameObject* go);
  void RequestDestroy(Component* c);
  void ActiveStateChanged(GameObject* go);  // recompute the subtree's activeInHierarchy, fire callbacks
  void ComponentEnabledChanged(Component* c);
  void ComponentActivated(Component* c);  // a component was added to an active object
  // Objects made while a construction scope is open get Awake/OnEnable only when it closes.
  void BeginConstruction();
  void EndConstruction();
  bool constructing() const { return constructionDepth_ > 0; }
  // Where new root objects go: the scene being built, else the active scene.
  int targetScene() const;
  void SetBuildingScene(int handle) { buildingScene_ = handle; }
  void SetActiveScene(int handle) { activeScene_ = handle; }
  int activeScene() const { return activeScene_; }

  // Timed calls and routines.
  void AddInvoke(Component* owner, const std::string& name, double delay, double rate,
                 std::function<void()> fn);
  void CancelInvoke(const Component* owner, const std::string* name);  // nullptr name: all
  bool IsInvoking(const Component* owner, const std::string* name) const;
  Coroutine StartRoutine(Component* owner, Routine routine);
  void StopRoutine(const Component* owner, uint64_t id);
  void StopRoutinesOf(const Component* owner);
  int routineCount() const;
  void SetCurrentWait(WaitKind kind, double until, std::function<bool()> condition,
                      std::coroutine_handle<> h);

  // Scene loading and unloading are carried out at the end of the frame; see SceneManager.
  void QueueEndOfFrame(std::function<void()> task);
  void DestroySceneObjects(int sceneHandle);

 private:
  struct InvokeEntry {
    Component* owner;
    std::weak_ptr<const bool> alive;
    std::string name;
    double due;
    double rate;  // < 0: once
    std::function<void()> fn;
    int registeredFrame;
    bool cancelled = false;
  };
  struct RoutineEntry {
    uint64_t id;
    Component* owner;
    std::weak_ptr<const bool> alive;
    Routine root;
    WaitKind kind = WaitKind::None;
    double until = 0;
    std::function<bool()> condition;
    std::coroutine_handle<> resume;
    int registeredFrame = 0;
    bool stopped = false;
    bool running = false;
  };

  static GameObject* CloneTree(const GameObject* src, Transform* parent, CloneMap& map,
                               std::vector<Component*>& made);
  void RunFixedSteps();
  void RunStarts();
  template <class Call>
  void RunPass(Call call);
  void NoteRunning(Component* c);  // after a change of its enabled, started or destroy-pending state
  void RunInvokes();
  void RunRoutines(bool fixedStep);
  void Resume(RoutineEntry& e);
  void SweepRoutines();
  void EndOfFrame();
  void DestroyNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void SetActiveRecursive(GameObject* go, bool parentActive);
  void Activate(Component* c);
  void Deactivate(Component* c, bool objectDeactivated);
  void CallHooks(FramePhase phase);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order; null slots are compacted at end of frame
  std::vector<Component*> startQueue_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::vector<GameObject*> constructed_;
  std::vector<InvokeEntry> invokes_;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::vector<std::function<void()>> endOfFrameTasks_;
  std::vector<std::pair<FramePhase, std::function<void()>>> hooks_;
  RoutineEntry* currentRoutine_ = nullptr;
  uint64_t passCount_ = 0;  // passes begun so far
  uint64_t nextRoutineId_ = 1;
  double fixedAccumulator_ = 0;
  double time_ = 0, unscaledTime_ = 0, realTime_ = 0, fixedTime_ = 0;
  int constructionDepth_ = 0;
  int buildingScene_ = -2;  // -2: none
  int activeScene_ = 0;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool componentsDirty_ = false;
  bool objectsDirty_ = false;  // an object died since the list was last swept
  bool inFrame_ = false;
  // The clock, random sequence and loaded scenes of the engine before this one, given back when this
  // one goes.
  struct Outer;
  std::unique_ptr<Outer> outer_;
};

// Free functions with the engine's usual names.
void Destroy(GameObject* go, float delay = 0);
void Destroy(Component* c);
void DontDestroyOnLoad(GameObject* go);

// Copies a live object tree (components, active flags, positions); references inside the tree are
// pointed at the copies. The copy gets Awake/OnEnable once it is complete.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                        bool worldPositionStays = false);

// Opens a construction scope for the lifetime of the guard (templates and scene builders use it).
class ConstructionScope {
 public:
  ConstructionScope() { Engine::Current().BeginConstruction(); }
  ~ConstructionScope() { Engine::Current().EndConstruction(); }
  ConstructionScope(const ConstructionScope&) = delete;
  ConstructionScope& operator=(const ConstructionScope&) = delete;
};

}  // namespace engine
