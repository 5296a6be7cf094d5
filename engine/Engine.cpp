/*
 * Runs the game loop: it advances the clocks, calls component callbacks in a fixed order, and
 * resumes timed calls and coroutines once they are due. Objects become active through one path
 * (Awake, OnEnable, then a queue for Start) and leave through another that marks them first and
 * destroys them at the end of the frame. Callbacks may change nearly any list while it is walked,
 * so the walks use indexes, copies or emptied slots, and memory is swept later. Time, Random and
 * the loaded scenes are global state, which an engine saves when made and gives back when it goes.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

namespace {
// Usually the newest engine, but a destructor points it at the engine being torn down until that
// is finished.
Engine* g_current = nullptr;
// Live engines, oldest first; the newest is current.
std::vector<Engine*>& Engines() {
  // A function-local static is built on first use, so the order in which globals of other files
  // are initialised does not matter.
  static std::vector<Engine*> engines;
  return engines;
}
// Slack in seconds for comparing summed times. Ten additions of 0.1 give 0.9999999999999999, and
// without the slack a wait of one second would end a frame late.
constexpr double kEpsilon = 1e-9;
}  // namespace

namespace detail {
void SetCurrentWait(WaitKind kind, double until, std::function<bool()> condition, std::coroutine_handle<> h) {
  // Asked before Current(), which would abort when there is no engine.
  if (!Engine::Exists()) {
    // Nothing will resume it; the frame stays suspended until its Routine object destroys it.
    Debug::Misuse("a routine waited while the engine was not running it");
    return;
  }
  Engine::Current().SetCurrentWait(kind, until, std::move(condition), h);
}
}  // namespace detail

void WaitForSeconds::await_suspend(std::coroutine_handle<> h) const {
  // Hands over a duration, not a point in time; Engine::SetCurrentWait adds the scaled clock to
  // it.
  detail::SetCurrentWait(WaitKind::ScaledSeconds, seconds, {}, h);
}
void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<> h) const {
  // Counted on the unscaled clock, so this wait still ends while timeScale is 0.
  detail::SetCurrentWait(WaitKind::RealSeconds, seconds, {}, h);
}

// The global state as it was before this engine, held until it can be restored or passed on to a
// newer engine.
struct Engine::Outer {
  Time::Values time;
  Random::State random;
  SceneManager::LoadedState scenes;
};

// The initialiser saves the globals before the body resets them; saving any later would keep the
// reset values. Random starts from seed 0, so runs that draw the same numbers in the same order
// repeat.
Engine::Engine() : outer_(new Outer{Time::Save(), Random::state(), SceneManager::SaveLoaded()}) {
  Engines().push_back(this);
  g_current = this;
  Time::Reset();
  Random::InitState(0);
  SceneManager::ResetLoaded();
  activeScene_ = kUntitledScene;
}

Engine::~Engine() {
  // The objects' last callbacks reach this engine, even when a newer one exists.
  g_current = this;
  // Tear down like an unload: every object hears OnDisable and OnDestroy, roots in creation order.
  std::vector<GameObject*> roots;
  // Only roots are collected, since DestroyNow goes down to the children itself.
  for (auto& go : objects_)
    if (go->IsAlive() && !go->transform()->parent()) roots.push_back(go.get());
  for (GameObject* go : roots) DestroyNow(go);
  routines_.clear();
  invokes_.clear();
  objects_.clear();
  components_.clear();

  std::vector<Engine*>& engines = Engines();
  // Take engines A, B and C, made in that order. If B goes first, C receives the state B had saved
  // from A, so C's end later restores A's values and not those of B, which is gone.
  auto self = std::find(engines.begin(), engines.end(), this);
  if (self + 1 == engines.end()) {
    Time::Restore(outer_->time);
    Random::set_state(outer_->random);
    SceneManager::RestoreLoaded(std::move(outer_->scenes));
  } else {
    // Going out of turn: the engine made after this one gives back what this one would have.
    (*(self + 1))->outer_ = std::move(outer_);
  }
  engines.erase(self);
  g_current = engines.empty() ? nullptr : engines.back();
}

// Aborts in release builds too, unlike Debug::Misuse, because there is no engine to return a
// reference to.
Engine& Engine::Current() {
  if (!g_current) {
    Debug::LogError("the engine was used before one was made or after it was gone");
    std::fprintf(stderr, "engine misuse: Engine::Current() with no engine\n");
    std::abort();
  }
  return *g_current;
}

bool Engine::Exists() {
  return g_current != nullptr;
}

void Engine::AddFrameHook(FramePhase phase, std::function<void()> hook) {
  hooks_.emplace_back(phase, std::move(hook));
}

// Hooks of one phase run in the order they were added.
void Engine::CallHooks(FramePhase phase) {
  for (size_t i = 0; i < hooks_.size(); ++i)
    if (hooks_[i].first == phase) hooks_[i].second();
}

// ----------------------------------------------------------------------------------------------------
// Frame loop

void Engine::Frame(double realSeconds) {
  if (inFrame_) {
    Debug::Misuse("a frame was run from inside a frame; the inner one was ignored");
    return;
  }
  // The Time values are global, so a frame on another engine would write its clocks over those of
  // the current one.
  if (g_current != this) {
    Debug::Misuse("a frame was run on an engine that is not the current one; it was ignored");
    return;
  }
  inFrame_ = true;
  if (realSeconds < 0) realSeconds = 0;
  ++Time::frameCount;
  CallHooks(FramePhase::Input);

  // Only game time is capped and scaled. With maximumDeltaTime 0.1 and timeScale 0.5, a frame of
  // 0.3 s adds 0.05 to time_ but 0.3 to the unscaled clocks. A negative timeScale counts as 0, so
  // game time never runs backwards.
  double scaled = std::min(realSeconds, double(Time::maximumDeltaTime)) * std::max(0.0f, Time::timeScale);
  unscaledTime_ += realSeconds;
  realTime_ += realSeconds;
  Clock::Advance(realSeconds);
  time_ += scaled;
  fixedAccumulator_ += scaled;
  Time::unscaledDeltaTime = float(realSeconds);
  Time::unscaledTime = float(unscaledTime_);
  Time::realtimeSinceStartup = float(realTime_);

  RunFixedSteps();

  // Set after the fixed steps, which put their own step and fixed clock into the same two globals.
  Time::deltaTime = float(scaled);
  Time::time = float(time_);
  // Starts come before the pass, so a component queued by now hears Start before its first Update.
  RunStarts();
  RunPass([](Component* c) { c->Update(); });
  RunInvokes();
  RunRoutines(false);
  RunPass([](Component* c) { c->LateUpdate(); });
  CallHooks(FramePhase::Draw);
  EndOfFrame();
  inFrame_ = false;
}

// Must be called after each change to enabledCalled_, started_ or destroyPending_, because RunPass
// looks at runsAfterPass_ alone. A component that begins to run during pass 7 stores 7, fails the
// test 7 < 7, and is first called in pass 8.
void Engine::NoteRunning(Component* c) {
  if (!c->enabledCalled_ || !c->started_ || c->destroyPending_)
    c->runsAfterPass_ = Component::kNotRunning;
  else if (c->runsAfterPass_ == Component::kNotRunning)
    c->runsAfterPass_ = passCount_;  // a pass under way now is not its pass
}

template <class Call>
void Engine::RunPass(Call call) {
  // Callbacks may add, enable, disable and destroy components: the list only grows during a frame
  // (slots of the destroyed are emptied, compacted at its end), and each is checked on its turn.
  const uint64_t pass = ++passCount_;
  // The count is taken once, so components added by a callback wait for a later pass. The slot is
  // read anew on each turn because the vector may have moved.
  for (size_t i = 0, n = components_.size(); i < n; ++i) {
    Component* c = components_[i];
    if (c && c->runsAfterPass_ < pass) call(c);
  }
}

void Engine::RunFixedSteps() {
  // A step of zero or less would keep the loop below from ending, so 0.02 takes its place.
  double step = Time::fixedDeltaTime > 0 ? Time::fixedDeltaTime : 0.02;
  // Game time is spent in whole steps and the rest is carried over: 0.05 with a step of 0.02 runs
  // two steps and leaves 0.01 for the next frame. A frame with too little saved up runs none.
  while (fixedAccumulator_ + kEpsilon >= step) {
    fixedAccumulator_ -= step;
    fixedTime_ += step;
    Time::inFixedTimeStep = true;
    Time::deltaTime = float(step);
    Time::fixedTime = float(fixedTime_);
    // Inside a step, Time::time reads the fixed clock, so FixedUpdate sees time move in even
    // steps.
    Time::time = float(fixedTime_);
    RunStarts();
    RunPass([](Component* c) { c->FixedUpdate(); });
    // Resumes only the routines that wait for a fixed step; the others have their turn later in
    // the frame.
    RunRoutines(true);
    Time::inFixedTimeStep = false;
  }
  // The slack can let a step run a hair early and leave the accumulator just below zero.
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
}

void Engine::RunFrames(int count, double realSeconds) {
  // The quit flag is tested between frames, so the frame in which Quit was called still runs to
  // its end.
  for (int i = 0; i < count && !quitRequested_; ++i) Frame(realSeconds);
}

void Engine::RunSeconds(double seconds, double frameSeconds) {
  // Rounds to the nearest whole frame and runs at least one: 0.1 s in frames of 0.03 s is 3.33, so
  // 3 frames.
  int frames = int(seconds / frameSeconds + 0.5);
  RunFrames(std::max(frames, 1), frameSeconds);
}

void Engine::RunStarts() {
  // The size is read on every turn, so a component queued by another's Start is started in this
  // same call.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (!c || !c->IsAlive()) continue;
    // Cleared even when Start is not called. A component disabled before its turn drops out of the
    // queue, and Activate can queue it again when it is next enabled.
    c->queuedForStart_ = false;
    if (!c->started_ && c->enabledCalled_ && !c->destroyPending_) {
      c->started_ = true;
      NoteRunning(c);
      c->Start();
    }
  }
  startQueue_.clear();
}

void Engine::SetPaused(bool paused) {
  paused_ = paused;
  // The callbacks may create or destroy components, so the walk goes over a copy of the list and
  // asks each Ref before calling.
  std::vector<Ref<Component>> all(components_.begin(), components_.end());
  for (auto& r : all)
    if (Component* c = r.get()) c->OnApplicationPause(paused);
  PlayerPrefs::Save();
}

void Engine::Quit() {
  std::vector<Ref<Component>> all(components_.begin(), components_.end());
  for (auto& r : all)
    if (Component* c = r.get()) c->OnApplicationQuit();
  PlayerPrefs::Save();
  quitRequested_ = true;
}

// ----------------------------------------------------------------------------------------------------
// Objects and activation

void Engine::Register(std::unique_ptr<GameObject> go) {
  // An object still being built is noted here, and EndConstruction activates it when the outermost
  // construction ends.
  if (go->underConstruction_) constructed_.push_back(go.get());
  objects_.push_back(std::move(go));
}

void Engine::RegisterComponent(Component* c) {
  // The index lets destruction empty the right slot without a search; EndOfFrame renumbers it when
  // it compacts the list.
  c->registryIndex_ = int(components_.size());
  components_.push_back(c);
}

int Engine::targetScene() const {
  // While a scene is being built it takes precedence over the active one.
  return buildingScene_ != kNoScene ? buildingScene_ : activeScene_;
}

std::vector<GameObject*> Engine::RootObjects(int sceneHandle) const {
  std::vector<GameObject*> out;
  for (auto& go : objects_)
    if (go->IsAlive() && !go->transform()->parent() && go->sceneHandle_ == sceneHandle)
      out.push_back(go.get());
  return out;
}

void Engine::BeginConstruction() {
  ++constructionDepth_;
}

void Engine::EndConstruction() {
  // Constructions may nest; only the end of the outermost one activates what was built.
  if (--constructionDepth_ > 0) return;
  std::vector<GameObject*> built;
  // Swapped out first, since an Awake below may begin a construction of its own and add to
  // constructed_.
  built.swap(constructed_);
  // All flags drop before the first callback, so activating a parent reaches its new children in
  // the same walk. When a child's own turn comes, SetActiveRecursive finds its state unchanged and
  // returns.
  for (GameObject* go : built) go->underConstruction_ = false;
  for (GameObject* go : built)
    if (go->IsAlive()) ActiveStateChanged(go);
}

void Engine::ActiveStateChanged(GameObject* go) {
  Transform* parent = go->transform()->parent();
  // A root has no parent to ask and counts as having an active one.
  SetActiveRecursive(go, parent ? parent->gameObject()->activeInHierarchy_ : true);
}

void Engine::SetActiveRecursive(GameObject* go, bool parentActive) {
  if (!go->IsAlive()) return;  // destroyed by an earlier callback of the same change
  bool now = parentActive && go->activeSelf_ && !go->underConstruction_;
  // The state of the children depends on this object only through activeInHierarchy_, so when that
  // stays the same the whole subtree can be skipped.
  if (now == go->activeInHierarchy_) return;
  go->activeInHierarchy_ = now;
  // Index loops: callbacks may add components or children.
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (go->activeInHierarchy_ != now) return;  // a callback flipped the object again
    if (now)
      Activate(c);
    else
      Deactivate(c, true);
  }
  // Copied because callbacks may move children elsewhere. The object's present state is passed on
  // rather than `now`, as the last component's callback may have flipped it.
  std::vector<Transform*> kids = go->transform()->children();
  for (Transform* t : kids) SetActiveRecursive(t->gameObject(), go->activeInHierarchy_);
}

void Engine::Activate(Component* c) {
  if (c->destroyPending_) return;
  // Awake comes once in a component's life, even if the component is disabled. The flag is set
  // before the call so that a nested activation cannot repeat it.
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  // Awake may have deactivated or destroyed its own object, and then neither OnEnable nor Start
  // may follow.
  if (!c->gameObject_->activeInHierarchy_ || !c->IsAlive()) return;
  if (c->enabled_ && !c->enabledCalled_) {
    c->enabledCalled_ = true;
    NoteRunning(c);
    c->OnEnable();
  }
  // Tested again because OnEnable may have disabled the component. The queued flag keeps it from
  // standing in the queue twice when it is switched off and on before its Start.
  if (c->enabled_ && !c->started_ && !c->queuedForStart_) {
    c->queuedForStart_ = true;
    startQueue_.push_back(c);
  }
}

void Engine::Deactivate(Component* c, bool objectDeactivated) {
  // OnDisable answers an earlier OnEnable, so a component that was never enabled does not hear it.
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    NoteRunning(c);
    c->OnDisable();
  }
  // Disabling just the component leaves its routines running; deactivating or destroying its
  // object stops them.
  if (objectDeactivated) StopRoutinesOf(c);
}

void Engine::ComponentActivated(Component* c) {
  // Left to EndConstruction, so that Awake does not run on a half-built object.
  if (constructionDepth_ > 0 && c->gameObject_->underConstruction_) return;
  Activate(c);
}

void Engine::ComponentEnabledChanged(Component* c) {
  if (!c->gameObject_->activeInHierarchy_) return;
  if (c->enabled_)
    Activate(c);
  else
    Deactivate(c, false);
}

// ----------------------------------------------------------------------------------------------------
// Destruction

void Engine::RequestDestroy(GameObject* go) {
  if (!go || !go->IsAlive() || go->destroyPending_) return;
  // The whole subtree is marked at once, so none of it runs in later passes of this frame, though
  // OnDisable and OnDestroy come only at the end. Only the top object is queued, because
  // DestroyNow descends by itself.
  std::vector<GameObject*> stack{go};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->destroyPending_ = true;
    for (auto& c : g->components_) {
      c->destroyPending_ = true;
      NoteRunning(c.get());
    }
    for (Transform* t : g->transform()->children()) stack.push_back(t->gameObject());
  }
  destroyQueue_.push_back(go);
}

void Engine::RequestDestroy(Component* c) {
  if (!c || !c->IsAlive() || c->destroyPending_) return;
  // The engine reaches parents and children through the transform, so an object cannot go on
  // without one.
  if (c == c->gameObject_->transform()) {
    Debug::Misuse("Destroying the transform component is not permitted. Destroy the GameObject instead.");
    return;
  }
  c->destroyPending_ = true;
  NoteRunning(c);
  componentDestroyQueue_.push_back(c);
}

void Engine::DestroyImmediate(GameObject* go) {
  if (!go || !go->IsAlive()) return;
  // Only the callbacks run now; the memory goes at the end of the frame, when no pass or caller up
  // the stack can still hold it.
  DestroyNow(go);
}

void Engine::DestroyNow(GameObject* go) {
  if (!go->IsAlive()) return;
  go->destroyPending_ = true;
  // Runs OnDisable through the whole subtree before the first OnDestroy.
  if (go->activeInHierarchy_) {
    go->activeSelf_ = false;
    SetActiveRecursive(go, false);
  }
  // A copy, since each child takes itself off the parent's list as it is destroyed.
  std::vector<Transform*> kids = go->transform()->children();
  for (Transform* t : kids) DestroyNow(t->gameObject());
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (!c->IsAlive()) continue;
    c->destroyPending_ = true;
    NoteRunning(c);
    // A component that never heard Awake does not hear OnDestroy.
    if (c->awoken_) c->OnDestroy();
    CancelInvoke(c, nullptr);
    StopRoutinesOf(c);
    c->MarkDead();
    // The slot is emptied and not erased, so the indexes of a pass under way stay right.
    if (c->registryIndex_ >= 0) components_[c->registryIndex_] = nullptr;
    componentsDirty_ = true;
  }
  go->transform()->DetachFromParent();
  // Children that callbacks attached during the destruction are let go as roots, so they keep no
  // pointer to a dead parent.
  for (Transform* t : go->transform()->children_) t->parent_ = nullptr;
  go->transform()->children_.clear();
  go->MarkDead();
  objectsDirty_ = true;
}

void Engine::DestroyComponentNow(Component* c) {
  if (!c->IsAlive()) return;
  Deactivate(c, true);
  if (c->awoken_) c->OnDestroy();
  CancelInvoke(c, nullptr);
  StopRoutinesOf(c);
  c->MarkDead();
  if (c->registryIndex_ >= 0) components_[c->registryIndex_] = nullptr;
  componentsDirty_ = true;
  auto& list = c->gameObject_->components_;
  list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
}

void Engine::DestroySceneObjects(int sceneHandle) {
  // RootObjects returns a list of its own, and DestroyNow skips a root that an earlier callback
  // already destroyed.
  for (GameObject* go : RootObjects(sceneHandle)) DestroyNow(go);
}

void Engine::QueueEndOfFrame(std::function<void()> task) {
  endOfFrameTasks_.push_back(std::move(task));
}

void Engine::EndOfFrame() {
  std::vector<std::function<void()>> tasks;
  // A task that queues another one puts it into the emptied list, so it runs at the end of the
  // next frame.
  tasks.swap(endOfFrameTasks_);
  for (auto& t : tasks) t();

  // OnDestroy may destroy more objects; keep going until nothing is pending.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    std::vector<GameObject*> objs;
    // Swapped so that requests made by OnDestroy gather in a fresh queue for the next round.
    objs.swap(destroyQueue_);
    for (GameObject* go : objs)
      if (go->IsAlive()) DestroyNow(go);
    std::vector<Component*> comps;
    comps.swap(componentDestroyQueue_);
    for (Component* c : comps)
      if (c->IsAlive()) DestroyComponentNow(c);
  }

  if (componentsDirty_) {
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
    // Compacting moved the components, and DestroyNow would empty the wrong slot with an old
    // index.
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->registryIndex_ = int(i);
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(),
                                     [](Component* c) { return c->registryIndex_ < 0 || !c->IsAlive(); }),
                      startQueue_.end());
    componentsDirty_ = false;
  }
  // Dead components are unregistered above; only now may their memory go.
  // Only a frame that destroyed something walks the list: a scene of many thousand widgets (the
  // levels map) would otherwise pay for the walk on every frame.
  if (objectsDirty_) {
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& go) { return !go->IsAlive(); }),
                   objects_.end());
    objectsDirty_ = false;
  }
  // Also catches routines stopped by the destruction above, after this frame's RunRoutines had
  // swept.
  SweepRoutines();
  PlayerPrefs::SaveIfDue();
  CallHooks(FramePhase::EndOfFrame);
}

void Destroy(GameObject* go, float delay) {
  if (!go || !Engine::Exists()) return;
  if (delay <= 0) {
    Engine::Current().RequestDestroy(go);
    return;
  }
  // The object may be gone before the delay is over; the Ref then yields null and nothing is
  // destroyed.
  Ref<GameObject> target(go);
  // Without an owner the call is tied to no component's life. The delay counts in game time, so it
  // stands still while timeScale is 0.
  Engine::Current().AddInvoke(nullptr, "", delay, -1, [target] {
    if (GameObject* g = target.get()) Engine::Current().RequestDestroy(g);
  });
}

void Destroy(Component* c) {
  if (c && Engine::Exists()) Engine::Current().RequestDestroy(c);
}

void DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  if (go->transform()->parent()) {
    Debug::LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
    return;
  }
  // Unloading picks roots by scene handle, so the new handle keeps this object out, and its
  // children with it.
  go->sceneHandle_ = kDontDestroyOnLoadScene;
}

// ----------------------------------------------------------------------------------------------------
// Cloning

GameObject* Engine::CloneTree(const GameObject* src, Transform* parent, CloneMap& map,
                              std::vector<Component*>& made) {
  // The transform is copied apart from the other components because the new object is created
  // around it.
  std::unique_ptr<Component> t = src->transform()->CloneComponent();
  std::unique_ptr<Transform> tr(static_cast<Transform*>(t.release()));
  Transform* newTransform = tr.get();
  made.push_back(newTransform);
  GameObject* go = GameObject::CreateWithTransform(src->name, parent, std::move(tr));
  go->tag = src->tag;
  go->layer = src->layer;
  go->activeSelf_ = src->activeSelf_;
  // The map pairs each original with its copy, for RemapReferences to use once the tree is
  // complete.
  map.Add(src, go);
  map.Add(src->transform(), newTransform);
  for (auto& c : src->components_) {
    // The transform is copied already, and a component about to be destroyed is not carried into
    // the clone.
    if (c.get() == src->transform() || c->destroyPending_) continue;
    std::unique_ptr<Component> copy = c->CloneComponent();
    if (!copy) {
      Debug::LogError("cannot clone the component " + c->TypeName() + " of '" + src->name + "'");
      continue;
    }
    Component* raw = copy.get();
    go->Attach(std::move(copy));
    map.Add(c.get(), raw);
    made.push_back(raw);
  }
  for (Transform* child : src->transform()->children())
    if (!child->gameObject()->destroyPending_) CloneTree(child->gameObject(), newTransform, map, made);
  return go;
}

GameObject* Engine::Clone(const GameObject* original, Transform* parent, bool worldPositionStays) {
  if (!original || !original->IsAlive()) {
    Debug::LogError("The Object you want to instantiate is null.");
    return nullptr;
  }
  GameObject* copy = nullptr;
  {
    // The construction ends with this inner block, before the return, so the copies wake with
    // their references remapped and their place set.
    ConstructionScope scope;
    CloneMap map;
    std::vector<Component*> made;
    copy = CloneTree(original, parent, map, made);
    // A separate walk after the whole tree exists: a component may refer to an object that is
    // cloned later than itself.
    for (Component* c : made) c->RemapReferences(map);
    Transform* src = original->transform();
    Transform* dst = copy->transform();
    // With a parent and worldPositionStays false, the copied local values stand, now relative to
    // the new parent. Without a parent the world scale becomes the local one: a scale of 2 under a
    // parent scaled by 3 gives a root of 6. Under a parent the local scale is kept.
    if (!parent || worldPositionStays) {
      dst->set_position(src->position());
      dst->set_rotation(src->rotation());
      if (!parent) dst->set_localScale(src->lossyScale());
    }
  }
  return copy;
}

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
  return Engine::Current().Clone(original, parent, worldPositionStays);
}

// ----------------------------------------------------------------------------------------------------
// Timed calls

void Engine::AddInvoke(Component* owner, const std::string& name, double delay, double rate,
                       std::function<void()> fn) {
  // A negative rate means a single call. Any other rate is raised to at least 0.0001 s, so a
  // repeating call's due time moves forward with each call. A negative delay counts as 0.
  InvokeEntry e{owner,
                owner ? owner->AliveToken() : std::weak_ptr<const bool>{},
                name,
                time_ + std::max(0.0, delay),
                rate < 0 ? -1.0 : std::max(rate, 1e-4),
                std::move(fn),
                Time::frameCount};
  invokes_.push_back(std::move(e));
}

void Engine::CancelInvoke(const Component* owner, const std::string* name) {
  // Only marks the entries, since RunInvokes may be walking the list; it erases them when done. A
  // null name matches all calls of the owner.
  for (auto& e : invokes_)
    if (e.owner == owner && (!name || e.name == *name)) e.cancelled = true;
}

bool Engine::IsInvoking(const Component* owner, const std::string* name) const {
  for (auto& e : invokes_)
    if (!e.cancelled && e.owner == owner && (!name || e.name == *name)) return true;
  return false;
}

void Engine::RunInvokes() {
  for (size_t i = 0, n = invokes_.size(); i < n; ++i) {
    // A call added in this frame waits for a later one even with no delay, so a call that adds
    // itself again cannot run twice in a frame.
    if (invokes_[i].cancelled || invokes_[i].registeredFrame >= Time::frameCount) continue;
    if (invokes_[i].owner) {
      auto alive = invokes_[i].alive.lock();
      if (!alive || !*alive) {
        invokes_[i].cancelled = true;
        continue;
      }
    }
    if (time_ + kEpsilon < invokes_[i].due) continue;
    std::function<void()> fn = invokes_[i].fn;  // the call may add entries and move the vector
    // Settled before the call, so inside a single call IsInvoking no longer finds that entry. The
    // rate is added to the due time, not to the present: due at 1.0 with rate 0.5 and run at 1.03,
    // it is next due at 1.5. An entry runs at most once a frame, however far behind it is.
    if (invokes_[i].rate < 0)
      invokes_[i].cancelled = true;
    else
      invokes_[i].due += invokes_[i].rate;
    fn();
  }
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](auto& e) { return e.cancelled; }),
                 invokes_.end());
}

// ----------------------------------------------------------------------------------------------------
// Routines

Coroutine Engine::StartRoutine(Component* owner, Routine routine) {
  if (!routine.valid()) return {};
  // Held by pointer, so the entry keeps its address when a routine starts others and the vector
  // grows.
  auto entry = std::make_unique<RoutineEntry>();
  entry->id = nextRoutineId_++;
  entry->owner = owner;
  entry->alive = owner->AliveToken();
  entry->resume = routine.handle();
  entry->root = std::move(routine);
  entry->registeredFrame = Time::frameCount;
  RoutineEntry* e = entry.get();
  routines_.push_back(std::move(entry));
  Coroutine handle{e->id};
  // The routine runs to its first wait, or to its end, before StartRoutine returns.
  Resume(*e);
  return handle;
}

void Engine::Resume(RoutineEntry& e) {
  // A routine may start another while it runs; the outer one becomes current again afterwards.
  RoutineEntry* previous = currentRoutine_;
  currentRoutine_ = &e;
  e.running = true;
  // Cleared so that the check below can tell whether the routine named a wait before it suspended.
  e.kind = WaitKind::None;
  // The handle to continue may belong to a routine awaited by the root; SetCurrentWait stored
  // whichever one suspended.
  std::coroutine_handle<> h = e.resume;
  e.resume = {};
  h.resume();
  e.running = false;
  currentRoutine_ = previous;
  // The root decides whether the entry is finished. One that suspended without calling
  // SetCurrentWait has no handle to resume, so it is stopped.
  if (e.root.done()) {
    e.stopped = true;
  } else if (e.kind == WaitKind::None && !e.stopped) {
    Debug::Misuse("a routine waited on something the engine cannot resume; it was stopped");
    e.stopped = true;
  }
}

void Engine::SetCurrentWait(WaitKind kind, double amount, std::function<bool()> condition,
                            std::coroutine_handle<> h) {
  RoutineEntry* e = currentRoutine_;
  if (!e) {
    Debug::Misuse("a routine waited while the engine was not running it");
    return;
  }
  e->kind = kind;
  e->resume = h;
  e->condition = std::move(condition);
  // RunRoutines lets the waits it checks once per frame end only in a later frame than this one.
  e->registeredFrame = Time::frameCount;
  e->until = 0;
  // At time_ 2.0 a wait of 0.5 ends at 2.5. NextFrame and Until keep 0, as they do not use the
  // field.
  if (kind == WaitKind::ScaledSeconds) e->until = time_ + amount;
  if (kind == WaitKind::RealSeconds) e->until = unscaledTime_ + amount;
  if (kind == WaitKind::FixedUpdate) e->until = fixedTime_;  // resume at a later step than this one
}

void Engine::RunRoutines(bool fixedStep) {
  // Routines started during the walk have already run to their first wait, so they are left for a
  // later walk.
  for (size_t i = 0, n = routines_.size(); i < n; ++i) {
    RoutineEntry& e = *routines_[i];
    if (e.stopped || e.running || !e.resume) continue;
    // The token tells whether the owner still lives without touching the owner.
    auto alive = e.alive.lock();
    if (!alive || !*alive) {
      e.stopped = true;
      continue;
    }
    bool due = false;
    if (fixedStep) {
      // A wait begun in the step at 0.04 is not due in that step; with a step of 0.02 it is
      // resumed at 0.06.
      due = e.kind == WaitKind::FixedUpdate && fixedTime_ > e.until + kEpsilon;
    } else if (e.registeredFrame < Time::frameCount) {
      switch (e.kind) {
        case WaitKind::NextFrame:
          due = true;
          break;
        case WaitKind::ScaledSeconds:
          due = time_ + kEpsilon >= e.until;
          break;
        case WaitKind::RealSeconds:
          due = unscaledTime_ + kEpsilon >= e.until;
          break;
        case WaitKind::Until:
          // Asked once a frame until it is true; an empty condition is never due.
          due = e.condition && e.condition();
          break;
        default:
          break;
      }
    }
    if (due) Resume(*routines_[i]);
  }
  SweepRoutines();
}

void Engine::StopRoutine(const Component* owner, uint64_t id) {
  // Only marks the entry. A routine that stops itself runs on to its next wait and is not resumed
  // after it. The owner must match too, so a component cannot stop another's routine by its id.
  for (auto& e : routines_)
    if (e->id == id && e->owner == owner) e->stopped = true;
}

void Engine::StopRoutinesOf(const Component* owner) {
  for (auto& e : routines_)
    if (e->owner == owner) e->stopped = true;
}

int Engine::routineCount() const {
  int n = 0;
  for (auto& e : routines_)
    if (!e->stopped) ++n;
  return n;
}

void Engine::SweepRoutines() {
  if (currentRoutine_) return;  // never free a frame while a routine runs
  // Moving the finished entries out first: destroying a frame may run code that starts routines.
  std::vector<std::unique_ptr<RoutineEntry>> dead;
  // Stable, so the remaining routines keep the order in which they are resumed.
  auto it = std::stable_partition(routines_.begin(), routines_.end(),
                                  [](auto& e) { return !e->stopped || e->running; });
  std::move(it, routines_.end(), std::back_inserter(dead));
  routines_.erase(it, routines_.end());
  // The frames are destroyed only now, when routines_ is whole again and can take new entries.
  dead.clear();
}

}  // namespace engine
