// The engine's contract: callback order, fixed steps, time scale, timed calls, routines, references,
// scenes, cloning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/InstanceSlot.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneManager.h"
#include "engine/Templates.h"
#include "engine/Time.h"

using namespace engine;

namespace {

// Pins down the engine's contract by stepping an Engine by hand and reading back what its
// components saw. Recorder appends its callbacks to this shared list and Take drains it, so a
// comparison covers just the calls since the last Take. Counter counts steps and also hosts timed
// calls and routines, while Holder shows what happens to references in a clone. Destruction, scene
// loads and the resuming of routines happen inside a frame, so tests look at the state both before
// and after stepping one.
std::vector<std::string> g_calls;

class Recorder : public ComponentT<Recorder> {
 public:
  // Read at the moment of each call, so an id set after Awake has run shows up only in later
  // entries.
  std::string id = "r";
  void Awake() override { g_calls.push_back(id + ".Awake"); }
  void OnEnable() override { g_calls.push_back(id + ".OnEnable"); }
  void Start() override { g_calls.push_back(id + ".Start"); }
  void FixedUpdate() override { g_calls.push_back(id + ".FixedUpdate"); }
  void Update() override { g_calls.push_back(id + ".Update"); }
  void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
  void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

// Counts fixed steps and frames separately, as one frame may hold several fixed steps or none.
class Counter : public ComponentT<Counter> {
 public:
  int fixed = 0, updates = 0;
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++updates; }
};

class Holder : public ComponentT<Holder> {
 public:
  Ref<GameObject> target;
  Ref<Counter> counter;
  // Called with the map from originals to copies when a tree is cloned. A reference to something
  // inside the tree moves to its copy, and one to an outside object stays. A Ref field left out
  // here would keep pointing into the original tree.
  void RemapReferences(const CloneMap& map) override {
    target.Remap(map);
    counter.Remap(map);
  }
};

struct EngineTest : ::testing::Test {
  void SetUp() override {
    Debug::SetEcho(false);
    Debug::ClearCaptured();
    PlayerPrefs::OpenInMemory();
    g_calls.clear();
  }
  // The build list is static and its functions may capture a test's locals by reference, so it
  // must be emptied before the next test.
  void TearDown() override { SceneManager::ClearBuildList(); }
  // gtest makes a new fixture object for each test, so each test starts with its own engine.
  Engine engine;
};

// Returns the calls so far and empties the list; an unexpected call therefore shows up in the very
// next comparison.
std::vector<std::string> Take() {
  auto out = g_calls;
  g_calls.clear();
  return out;
}

using Calls = std::vector<std::string>;

TEST_F(EngineTest, CallbackOrderAcrossLifecycle) {
  GameObject* go = GameObject::Create("a");
  // On an active object Awake and OnEnable run inside AddComponent, while Start waits for the next
  // frame.
  auto* r = go->AddComponent<Recorder>();
  EXPECT_EQ(Take(), (Calls{"r.Awake", "r.OnEnable"}));

  engine.Frame(0.02);  // exactly one fixed step
  EXPECT_EQ(Take(), (Calls{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));

  go->SetActive(false);
  EXPECT_EQ(Take(), (Calls{"r.OnDisable"}));
  engine.Frame(0.02);
  EXPECT_TRUE(Take().empty());

  // Waking up again brings OnEnable but no second Awake.
  go->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"r.OnEnable"}));
  // Switching the component off and on gives the same pair of callbacks as switching its object.
  r->set_enabled(false);
  EXPECT_EQ(Take(), (Calls{"r.OnDisable"}));
  r->set_enabled(true);
  EXPECT_EQ(Take(), (Calls{"r.OnEnable"}));

  Destroy(go);
  EXPECT_TRUE(Take().empty()) << "destruction waits for the end of the frame";
  engine.Frame(0.02);
  EXPECT_EQ(Take(), (Calls{"r.OnDisable", "r.OnDestroy"})) << "an object marked for destruction gets no more updates";
}

TEST_F(EngineTest, ObjectsMadeInactiveWakeOnActivationParentsFirst) {
  GameObject* parent = GameObject::Create("p");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("c", parent->transform());
  // The inactive parent holds back the callbacks of both objects, which leaves time to set the ids
  // before Awake reads them.
  parent->AddComponent<Recorder>()->id = "p";
  child->AddComponent<Recorder>()->id = "c";
  EXPECT_TRUE(Take().empty());
  parent->SetActive(true);
  // The parent gets both of its callbacks before the child gets its first.
  EXPECT_EQ(Take(), (Calls{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
  parent->SetActive(false);
  EXPECT_EQ(Take(), (Calls{"p.OnDisable", "c.OnDisable"}));
}

TEST_F(EngineTest, TemplateFieldsAreSetBeforeAwake) {
  // Callbacks are held back until the builder returns. If AddComponent woke the component at once,
  // as it does on an active object, the first entry would read r.Awake.
  Templates::Register("thing", [](Transform* parent) {
    GameObject* go = GameObject::Create("thing", parent);
    auto* r = go->AddComponent<Recorder>();
    r->id = "configured";
    GameObject::Create("inner", go->transform())->AddComponent<Recorder>()->id = "inner";
    return go;
  });
  GameObject* go = Templates::Instantiate("thing");
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(Take(), (Calls{"configured.Awake", "configured.OnEnable", "inner.Awake", "inner.OnEnable"}));
  EXPECT_EQ(Templates::Instantiate("missing"), nullptr);
  EXPECT_TRUE(Debug::Contains("no object template named 'missing'"));
  // Templates are static too, so they are removed before another test runs.
  Templates::Clear();
}

TEST_F(EngineTest, ReferencesReadEmptyAfterDestroy) {
  GameObject* go = GameObject::Create("a");
  Ref<GameObject> ref(go);
  // A reference to a component empties along with the object that carries it.
  Ref<Counter> comp(go->AddComponent<Counter>());
  Destroy(go);
  EXPECT_TRUE(ref) << "still there until the end of the frame";
  engine.Frame(1.0 / 60);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(comp);
  EXPECT_EQ(ref.get(), nullptr);
}

// One row: the frame time in seconds, how many such frames to run, and the fixed steps they must
// add up to.
struct FixedCase {
  double frame;
  int frames;
  int expectedSteps;
};

TEST_F(EngineTest, FixedStepsPerFrame) {
  // A fixed step is 0.02 s, and time left over carries into the next frame. At 0.05 s a frame
  // holds two and a half steps; dropping the half would give 8 steps over four frames instead of
  // 10. In the last row three frames of a third of a second make 1 s, hence 50.
  const FixedCase cases[] = {
      {0.02, 10, 10},          // one step a frame
      {0.01, 10, 5},           // every other frame
      {1.0 / 60, 60, 50},      // 60 fps: 50 steps a second
      {0.05, 4, 10},           // 2.5 steps a frame
      {1.0, 3, 50},            // each stalled frame counts as a third of a second only
  };
  for (const FixedCase& c : cases) {
    // A new engine for each row, so no left-over time from the row before adds a step.
    Engine e;
    auto* counter = GameObject::Create("c")->AddComponent<Counter>();
    e.RunFrames(c.frames, c.frame);
    EXPECT_EQ(counter->fixed, c.expectedSteps) << "frame time " << c.frame;
    EXPECT_EQ(counter->updates, c.frames);
  }
}

TEST_F(EngineTest, TimeScaleZeroFreezesFixedStepsTimedCallsAndScaledWaits) {
  auto* counter = GameObject::Create("c")->AddComponent<Counter>();
  int scaledCalls = 0, realResumes = 0, scaledResumes = 0;
  counter->Invoke("tick", 0.1f, [&] { ++scaledCalls; });
  // The counter is passed as a parameter, not captured. A coroutine keeps its parameters in its
  // own frame, but captures live in the lambda object, which is a temporary gone after this
  // statement; a captured reference would be read after its end.
  counter->StartCoroutine([](int& n) -> Routine {
    co_await WaitForSeconds{0.1f};
    ++n;
  }(scaledResumes));
  counter->StartCoroutine([](int& n) -> Routine {
    co_await WaitForSecondsRealtime{0.1f};
    ++n;
  }(realResumes));
  Time::timeScale = 0;
  // Half a second of real time, five times the waits, so only the realtime wait can finish.
  engine.RunFrames(30, 1.0 / 60);
  EXPECT_EQ(counter->fixed, 0);
  EXPECT_EQ(scaledCalls, 0);
  EXPECT_EQ(scaledResumes, 0);
  EXPECT_EQ(realResumes, 1);
  // Frozen time keeps the call pending; it is not dropped.
  EXPECT_TRUE(counter->IsInvoking("tick"));
  // The time scale is static, so this also puts it back for later tests. The ten frames that
  // follow last about 0.17 s, enough for both 0.1 s waits.
  Time::timeScale = 1;
  engine.RunFrames(10, 1.0 / 60);
  EXPECT_EQ(scaledCalls, 1);
  EXPECT_EQ(scaledResumes, 1);
  EXPECT_GT(counter->fixed, 0);
}

TEST_F(EngineTest, TimedCallsByNameCanBeCancelled) {
  auto* c = GameObject::Create("c")->AddComponent<Counter>();
  int hits = 0;
  // Registering ties the name to a function, which lets Invoke below take the name alone.
  c->RegisterMethod("Hit", [&] { ++hits; });
  c->Invoke("Hit", 0.5f);
  // Adds 100 where Hit adds 1, so the total tells which of the two ran.
  c->InvokeRepeating("Other", 0.1f, 0.1f, [&] { hits += 100; });
  EXPECT_TRUE(c->IsInvoking("Hit"));
  c->CancelInvoke("Hit");
  EXPECT_FALSE(c->IsInvoking("Hit"));
  EXPECT_TRUE(c->IsInvoking("Other"));
  // Ends midway between the calls at 0.3 s and 0.4 s, so rounding cannot add or lose one.
  engine.RunSeconds(0.35);
  EXPECT_EQ(hits, 300);  // repeating at 0.1, 0.2, 0.3
  // Without a name it cancels every pending call; the repeating one would otherwise fire about ten
  // more times in the next second.
  c->CancelInvoke();
  engine.RunSeconds(1);
  EXPECT_EQ(hits, 300);
  c->Invoke("Unknown", 0);
  EXPECT_TRUE(Debug::Contains("Unknown"));
}

TEST_F(EngineTest, RoutineWaitsAndIsStoppedByItsOwnersDestruction) {
  GameObject* go = GameObject::Create("r");
  auto* c = go->AddComponent<Counter>();
  std::vector<std::string> steps;
  bool flag = false;
  // Captures nothing and is handed to the outer routine by value, so it stays usable after the
  // starting statement has ended.
  auto nested = [](std::vector<std::string>& s) -> Routine {
    s.push_back("nested");
    co_await NextFrame{};
    s.push_back("nested done");
  };
  c->StartCoroutine([](std::vector<std::string>& s, bool& f, decltype(nested) n) -> Routine {
    s.push_back("start");
    co_await NextFrame{};
    s.push_back("frame");
    // The nested routine starts in the same frame, so frame and nested are both added by one step.
    // When it finishes, the outer one goes on at once and adds after nested without waiting for
    // another frame.
    co_await n(s);
    s.push_back("after nested");
    co_await WaitUntil{[&f] { return f; }};
    s.push_back("condition");
    co_await WaitForFixedUpdate{};
    s.push_back("fixed");
    co_await WaitForSeconds{10};
    s.push_back("never");
  }(steps, flag, nested));
  EXPECT_EQ(steps, (std::vector<std::string>{"start"})) << "runs to its first wait at once";
  engine.Frame(1.0 / 60);
  EXPECT_EQ(steps.back(), "nested");
  engine.Frame(1.0 / 60);
  EXPECT_EQ(steps.back(), "after nested");
  // The condition is still false, so these frames must not move the routine on.
  engine.RunFrames(3);
  EXPECT_EQ(steps.back(), "after nested");
  flag = true;
  engine.Frame(1.0 / 60);
  EXPECT_EQ(steps.back(), "condition");
  // 0.02 s is a whole fixed step, so this frame is sure to reach the one the routine waits for.
  engine.Frame(0.02);
  EXPECT_EQ(steps.back(), "fixed");
  EXPECT_EQ(engine.routineCount(), 1);
  Destroy(go);
  // Longer than the 10 s wait, so a routine that outlived its owner would have added never.
  engine.RunSeconds(11);
  EXPECT_EQ(steps.back(), "fixed");
  EXPECT_EQ(engine.routineCount(), 0);
}

TEST_F(EngineTest, DeactivationStopsRoutinesButNotTimedCalls) {
  GameObject* go = GameObject::Create("r");
  auto* c = go->AddComponent<Counter>();
  int resumed = 0, invoked = 0;
  c->StartCoroutine([](int& n) -> Routine {
    co_await WaitForSeconds{0.1f};
    ++n;
  }(resumed));
  c->Invoke("x", 0.1f, [&] { ++invoked; });
  // Both waits have 0.1 s to go here. The routine is ended for good, while the timed call still
  // fires on the inactive object.
  go->SetActive(false);
  engine.RunSeconds(0.5);
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(invoked, 1);
}

TEST_F(EngineTest, KeptObjectsSurviveSceneLoadsAndUnloads) {
  int built = 0;
  SceneManager::AddToBuildList("Loading", [&] {
    ++built;
    GameObject* keeper = GameObject::Create("Sound");
    // Takes the keeper out of its scene's fate: LoadingOnly, made by the same function, goes away
    // with the scene.
    DontDestroyOnLoad(keeper);
    GameObject::Create("LoadingOnly");
  });
  SceneManager::AddToBuildList("Stack", [&] { GameObject::Create("Board"); });
  SceneManager::LoadSceneAsync("Loading");
  EXPECT_EQ(GameObject::Find("Sound"), nullptr) << "loading does not block";
  engine.Frame(1.0 / 60);
  ASSERT_NE(GameObject::Find("Sound"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Loading");

  // Index 1 is Stack, the second entry added to the build list. The load is only queued here, and
  // isDone turns true in the frame that builds the scene.
  auto op = SceneManager::LoadSceneAsync(1, LoadSceneMode::Additive);
  ASSERT_TRUE(op);
  EXPECT_FALSE(op->isDone);
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(op->isDone);
  EXPECT_NE(GameObject::Find("Board"), nullptr);
  EXPECT_NE(GameObject::Find("LoadingOnly"), nullptr);
  EXPECT_EQ(SceneManager::sceneCount(), 2);

  // The number is an index in the build list: further down the same call returns null once Loading
  // is gone, although Stack is loaded.
  SceneManager::UnloadSceneAsync(0);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(GameObject::Find("LoadingOnly"), nullptr);
  EXPECT_NE(GameObject::Find("Sound"), nullptr);
  EXPECT_NE(GameObject::Find("Board"), nullptr);
  // When the active scene is unloaded, the one that remains becomes active.
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Stack");

  SceneManager::LoadSceneAsync("Stack", LoadSceneMode::Single);
  engine.Frame(1.0 / 60);
  EXPECT_NE(GameObject::Find("Sound"), nullptr);
  // New objects carry the tag Untagged. A third one here would mean the old Board had survived the
  // single load.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Untagged").size(), 2u);  // Sound and the new Board
  EXPECT_EQ(built, 1);
  EXPECT_EQ(SceneManager::UnloadSceneAsync(0), nullptr);
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
}

class Manager : public ComponentT<Manager> {
 public:
  // Static, so it outlives any one test; OnDestroy has to release it or the slot would stay
  // claimed.
  static inline InstanceSlot<Manager> instance;
  // The first to claim keeps the slot. A later claimer is destroyed together with its object, as
  // the test below shows with m2.
  void Awake() override { instance.Claim(this); }
  void OnDestroy() override { instance.Release(this); }
};

TEST_F(EngineTest, SecondManagerDestroysItself) {
  auto* first = GameObject::Create("m1")->AddComponent<Manager>();
  GameObject* second = GameObject::Create("m2");
  second->AddComponent<Manager>();
  engine.Frame(1.0 / 60);
  EXPECT_EQ(Manager::instance.get(), first);
  EXPECT_EQ(GameObject::Find("m2"), nullptr);
  Destroy(first->gameObject());
  engine.Frame(1.0 / 60);
  EXPECT_FALSE(Manager::instance);
}

TEST_F(EngineTest, TransformsComposeAndReparent) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b", a->transform());
  a->transform()->set_localPosition({10, 0, 0});
  a->transform()->set_localScale({2, 2, 1});
  a->transform()->set_localRotation(90);
  b->transform()->set_localPosition({1, 0, 0});
  // Scale comes first, then rotation, then position: (1, 0) doubles to (2, 0), turns by 90 degrees
  // to (0, 2) and shifts by 10 to (10, 2).
  Vector3 p = b->transform()->position();
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.y, 2, 1e-4);
  EXPECT_NEAR(b->transform()->rotation(), 90, 1e-4);

  // With true the world pose is kept, so the parent's scale of 2 moves into the object's own local
  // scale.
  b->transform()->SetParent(nullptr, true);
  EXPECT_NEAR(b->transform()->position().y, 2, 1e-4);
  EXPECT_NEAR(b->transform()->localScale().x, 2, 1e-4);
  // With false the local numbers are kept and the world position changes: local (10, 2) now lies
  // at (6, 20).
  b->transform()->SetParent(a->transform(), false);
  EXPECT_NEAR(b->transform()->localPosition().y, 2, 1e-4) << "local values kept";
  EXPECT_EQ(a->transform()->Find("b"), b->transform());
  EXPECT_NEAR(a->transform()->InverseTransformPoint(a->transform()->TransformPoint({3, 4, 0})).y, 4, 1e-4);
}

TEST_F(EngineTest, CloneCopiesTreeAndRemapsInnerReferences) {
  GameObject* orig = GameObject::Create("tube");
  orig->tag = "Stack";
  GameObject* inner = GameObject::Create("glow", orig->transform());
  // Switched off so the clone can be checked for copying the active flag as well.
  inner->SetActive(false);
  auto* holder = orig->AddComponent<Holder>();
  holder->target = inner;
  holder->counter = inner->AddComponent<Counter>();
  GameObject* outside = GameObject::Create("outside");
  auto* h2 = inner->AddComponent<Holder>();
  // Points outside the cloned tree, so it has no entry in the clone map and must come through
  // unchanged.
  h2->target = outside;
  orig->transform()->set_position({5, 6, 0});

  GameObject* copy = Instantiate(orig);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "tube");
  EXPECT_EQ(copy->tag, "Stack");
  EXPECT_NEAR(copy->transform()->position().x, 5, 1e-5);
  auto* ch = copy->GetComponent<Holder>();
  GameObject* copiedInner = copy->transform()->GetChild(0)->gameObject();
  // The copy refers to its own child; pointing at the original's child would make a change to one
  // tube show up in the other.
  EXPECT_EQ(ch->target.get(), copiedInner);
  EXPECT_FALSE(copiedInner->activeSelf());
  EXPECT_EQ(ch->counter.get(), copiedInner->GetComponent<Counter>());
  EXPECT_EQ(copiedInner->GetComponent<Holder>()->target.get(), outside) << "outside references stay";
}

}  // namespace
