// Objects made, destroyed, activated and deactivated while a frame runs: from FixedUpdate, Update,
// a routine, a timed call and LateUpdate. Each case checks the callbacks the changed component gets
// for the rest of that frame and the next one, that every other component keeps its regular frame,
// and that no component ever sees a callback out of its life order.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"

using namespace engine;

namespace {

struct Entry {
  std::string who;
  std::string what;
  int frame;
};
std::vector<Entry> g_log;

void Log(const std::string& who, const std::string& what) {
  g_log.push_back({who, what, Time::frameCount});
}

class Recorder : public ComponentT<Recorder> {
 public:
  explicit Recorder(std::string name) : id(std::move(name)) {}
  std::string id;
  void Awake() override { Log(id, "Awake"); }
  void OnEnable() override { Log(id, "OnEnable"); }
  void Start() override { Log(id, "Start"); }
  void FixedUpdate() override { Log(id, "FixedUpdate"); }
  void Update() override { Log(id, "Update"); }
  void LateUpdate() override { Log(id, "LateUpdate"); }
  void OnDisable() override { Log(id, "OnDisable"); }
  void OnDestroy() override { Log(id, "OnDestroy"); }
};

enum class Phase { FixedUpdate, Update, Routine, TimedCall, LateUpdate };
enum class Op {
  Create,
  AddComponent,
  Activate,
  Reactivate,
  Enable,
  Deactivate,
  Disable,
  Destroy,
  DestroyImmediate
};

const char* Name(Phase p) {
  switch (p) {
    case Phase::FixedUpdate:
      return "FixedUpdate";
    case Phase::Update:
      return "Update";
    case Phase::Routine:
      return "Routine";
    case Phase::TimedCall:
      return "TimedCall";
    case Phase::LateUpdate:
      return "LateUpdate";
  }
  return "?";
}
const char* Name(Op o) {
  switch (o) {
    case Op::Create:
      return "Create";
    case Op::AddComponent:
      return "AddComponent";
    case Op::Activate:
      return "Activate";
    case Op::Reactivate:
      return "Reactivate";
    case Op::Enable:
      return "Enable";
    case Op::Deactivate:
      return "Deactivate";
    case Op::Disable:
      return "Disable";
    case Op::Destroy:
      return "Destroy";
    case Op::DestroyImmediate:
      return "DestroyImmediate";
  }
  return "?";
}

// Does `op` once, in `phase` of frame `frame` (in the first fixed step when the phase is FixedUpdate).
class Actor : public ComponentT<Actor, Recorder> {
 public:
  Actor() : ComponentT("actor") {}
  Phase phase = Phase::Update;
  int frame = -1;
  std::function<void()> op;

  void Start() override {
    Recorder::Start();
    StartCoroutine(Loop());
  }
  void FixedUpdate() override {
    Recorder::FixedUpdate();
    Act(Phase::FixedUpdate);
  }
  void Update() override {
    Recorder::Update();
    Act(Phase::Update);
  }
  void LateUpdate() override {
    Recorder::LateUpdate();
    Act(Phase::LateUpdate);
  }
  void Act(Phase now) {
    if (now != phase || Time::frameCount != frame || done_) return;
    done_ = true;
    Log("op", "");
    op();
  }

 private:
  Routine Loop() {
    for (;;) {
      co_await NextFrame{};
      Act(Phase::Routine);
    }
  }
  bool done_ = false;
};

using Calls = std::vector<std::string>;

// What the changed component gets after the change: in the rest of the frame, and in the next frame.
struct Row {
  Op op;
  std::vector<Phase> phases;
  Calls rest;
  Calls next;
};

// Frames run 0.04 s: two fixed steps each, so a change in the first step meets a second one.
const Calls kFrame{"FixedUpdate", "FixedUpdate", "Update", "LateUpdate"};
const Calls kFirstFrame{"Start", "FixedUpdate", "FixedUpdate", "Update", "LateUpdate"};
const Calls kNothing{};
const std::vector<Phase> kFromUpdateOn{Phase::Update, Phase::Routine, Phase::TimedCall, Phase::LateUpdate};
const std::vector<Phase> kEveryPhase{Phase::FixedUpdate, Phase::Update, Phase::Routine, Phase::TimedCall,
                                     Phase::LateUpdate};

// A component that becomes active wakes at once. It starts right before the next pass it takes part
// in, and a pass (each fixed step, Update, LateUpdate) calls only the components that were already
// running when it began.
const std::vector<Row> kRows = {
    {Op::Create,
     {Phase::FixedUpdate},
     {"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"},
     kFrame},
    {Op::Create, kFromUpdateOn, {"Awake", "OnEnable"}, kFirstFrame},
    {Op::AddComponent,
     {Phase::FixedUpdate},
     {"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"},
     kFrame},
    {Op::AddComponent, kFromUpdateOn, {"Awake", "OnEnable"}, kFirstFrame},
    {Op::Activate,
     {Phase::FixedUpdate},
     {"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"},
     kFrame},
    {Op::Activate, kFromUpdateOn, {"Awake", "OnEnable"}, kFirstFrame},
    {Op::Reactivate, {Phase::FixedUpdate}, {"OnEnable", "FixedUpdate", "Update", "LateUpdate"}, kFrame},
    {Op::Reactivate, {Phase::Update, Phase::Routine, Phase::TimedCall}, {"OnEnable", "LateUpdate"}, kFrame},
    {Op::Reactivate, {Phase::LateUpdate}, {"OnEnable"}, kFrame},
    {Op::Enable, {Phase::FixedUpdate}, {"OnEnable", "FixedUpdate", "Update", "LateUpdate"}, kFrame},
    {Op::Enable, {Phase::Update, Phase::Routine, Phase::TimedCall}, {"OnEnable", "LateUpdate"}, kFrame},
    {Op::Enable, {Phase::LateUpdate}, {"OnEnable"}, kFrame},
    // Stopping takes effect at once: OnDisable, and no pass calls the component again.
    {Op::Deactivate, kEveryPhase, {"OnDisable"}, kNothing},
    {Op::Disable, kEveryPhase, {"OnDisable"}, kNothing},
    // Destroy waits for the end of the frame but the component takes part in no pass meanwhile.
    {Op::Destroy, kEveryPhase, {"OnDisable", "OnDestroy"}, kNothing},
    {Op::DestroyImmediate, kEveryPhase, {"OnDisable", "OnDestroy"}, kNothing},
};

struct Case {
  Op op;
  Phase phase;
  bool targetFirst;  // the changed object was made before the actor (its turn in a pass has passed)
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << Name(c.op) << " in " << Name(c.phase) << (c.targetFirst ? ", target first" : ", target last");
}

std::vector<Case> AllCases() {
  std::vector<Case> out;
  for (const Row& row : kRows)
    for (Phase p : row.phases)
      for (bool first : {true, false}) {
        // A created object always comes after the actor.
        if (first && (row.op == Op::Create)) continue;
        out.push_back({row.op, p, first});
      }
  return out;
}

const Row& RowFor(const Case& c) {
  for (const Row& row : kRows)
    if (row.op == c.op)
      for (Phase p : row.phases)
        if (p == c.phase) return row;
  static const Row none{};
  ADD_FAILURE() << "no row for " << c;
  return none;
}

// Life order of one component: wakes once, starts once while enabled, runs only between OnEnable and
// OnDisable after Start, is destroyed once and hears nothing afterwards.
std::vector<std::string> LifeOrderFaults(const std::vector<Entry>& log) {
  struct Life {
    bool awake = false, enabled = false, started = false, destroyed = false;
  };
  std::map<std::string, Life> lives;
  std::vector<std::string> faults;
  for (const Entry& e : log) {
    if (e.who == "op" || e.who == "note") continue;
    Life& l = lives[e.who];
    auto fault = [&](const char* why) {
      faults.push_back(e.who + "." + e.what + " in frame " + std::to_string(e.frame) + ": " + why);
    };
    if (l.destroyed) fault("after OnDestroy");
    if (e.what == "Awake") {
      if (l.awake) fault("second Awake");
      l.awake = true;
    } else if (!l.awake) {
      fault("before Awake");
    } else if (e.what == "OnEnable") {
      if (l.enabled) fault("OnEnable twice without OnDisable");
      l.enabled = true;
    } else if (e.what == "OnDisable") {
      if (!l.enabled) fault("OnDisable while not enabled");
      l.enabled = false;
    } else if (e.what == "Start") {
      if (l.started) fault("second Start");
      if (!l.enabled) fault("Start while not enabled");
      l.started = true;
    } else if (e.what == "OnDestroy") {
      if (l.enabled) fault("OnDestroy without OnDisable first");
      l.destroyed = true;
    } else {
      if (!l.started) fault("before Start");
      if (!l.enabled) fault("while not enabled");
    }
  }
  return faults;
}

class FrameChangesTest : public ::testing::TestWithParam<Case> {
 protected:
  static constexpr double kFrameSeconds = 0.04;

  void SetUp() override {
    Debug::SetEcho(false);
    Debug::ClearCaptured();
    PlayerPrefs::OpenInMemory();
    g_log.clear();
  }
  void TearDown() override { g_log.clear(); }

  Recorder* Make(const std::string& id, bool active = true) {
    GameObject* go = GameObject::Create(id);
    if (!active) go->SetActive(false);
    return go->AddComponent<Recorder>(id);
  }

  // What `who` heard after the op in the op's frame, and in the frame after.
  Calls Heard(const std::string& who, int frame, bool afterOp) const {
    Calls out;
    bool seenOp = !afterOp;
    for (const Entry& e : g_log) {
      if (e.frame != frame) continue;
      if (e.who == "op") seenOp = true;
      if (seenOp && e.who == who) out.push_back(e.what);
    }
    return out;
  }

  Engine engine;
};

TEST_P(FrameChangesTest, ChangedComponentGetsItsDocumentedCallbacksAndOthersKeepTheirFrame) {
  const Case c = GetParam();
  const Row& row = RowFor(c);

  Recorder* before = Make("before");
  Recorder* target = nullptr;
  const bool targetActive = c.op != Op::Activate;
  const std::string targetId = c.op == Op::AddComponent ? "host" : "t";  // the added component is "t"
  if (c.targetFirst) target = Make(targetId, targetActive);
  auto* actor = GameObject::Create("actor")->AddComponent<Actor>();
  Recorder* after = Make("after");
  Recorder* last = Make("last");
  if (!c.targetFirst && c.op != Op::Create) target = Make(targetId, targetActive);

  engine.Frame(kFrameSeconds);  // everything present has started
  if (c.op == Op::Reactivate) target->gameObject()->SetActive(false);
  if (c.op == Op::Enable) target->set_enabled(false);
  engine.Frame(kFrameSeconds);

  Ref<GameObject> targetObject(target ? target->gameObject() : nullptr);
  Ref<Recorder> targetComponent(target);
  actor->phase = c.phase;
  actor->op = [&, op = c.op] {
    switch (op) {
      case Op::Create:
        Make("t");
        break;
      case Op::AddComponent:
        targetObject->AddComponent<Recorder>("t");
        break;
      case Op::Activate:
      case Op::Reactivate:
        targetObject->SetActive(true);
        break;
      case Op::Enable:
        targetComponent->set_enabled(true);
        break;
      case Op::Deactivate:
        targetObject->SetActive(false);
        break;
      case Op::Disable:
        targetComponent->set_enabled(false);
        break;
      case Op::Destroy:
        Destroy(targetObject.get());
        break;
      case Op::DestroyImmediate:
        engine.DestroyImmediate(targetObject.get());
        break;
    }
  };
  const int opFrame = Time::frameCount + 1;
  if (c.phase == Phase::TimedCall) {
    actor->Invoke("act", 0, [actor] {
      Log("op", "");
      actor->op();
    });
  } else {
    actor->frame = opFrame;
  }
  engine.Frame(kFrameSeconds);
  ASSERT_EQ(Heard("op", opFrame, false).size(), 1u) << "the op ran once";
  engine.Frame(kFrameSeconds);

  EXPECT_EQ(Heard("t", opFrame, true), row.rest) << "rest of the op's frame";
  EXPECT_EQ(Heard("t", opFrame + 1, false), row.next) << "the frame after";
  std::vector<std::string> others{"before", "actor", "after", "last"};
  if (c.op == Op::AddComponent) others.push_back("host");
  for (const std::string& other : others) {
    for (int f : {opFrame, opFrame + 1})
      EXPECT_EQ(Heard(other, f, false), kFrame) << other << " in frame " << f;
  }
  EXPECT_EQ(LifeOrderFaults(g_log), std::vector<std::string>{});
  EXPECT_TRUE(before->IsAlive() && after->IsAlive() && last->IsAlive());
}

INSTANTIATE_TEST_SUITE_P(PhaseByOperation, FrameChangesTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(Name(info.param.op)) + "In" + Name(info.param.phase) +
                                  (info.param.targetFirst ? "TargetFirst" : "TargetLast");
                         });

}  // namespace

// Destroys its own object at once from its own Update, then goes on using itself.
class SelfDestroyer : public ComponentT<SelfDestroyer, Recorder> {
 public:
  SelfDestroyer() : ComponentT("self") {}
  void Update() override {
    Recorder::Update();
    Engine::Current().DestroyImmediate(gameObject());
    Log("note", gameObject()->destroyPending() ? "still readable" : "not marked");
  }
};

struct DestroyImmediateTest : ::testing::Test {
  void SetUp() override {
    Debug::SetEcho(false);
    PlayerPrefs::OpenInMemory();
    g_log.clear();
  }
  void TearDown() override {
    SceneManager::ClearBuildList();
    g_log.clear();
  }
  Engine engine;
};

TEST_F(DestroyImmediateTest, OwnCallbackMayDestroyItsObjectAndChildrenGoToo) {
  GameObject* go = GameObject::Create("self");
  GameObject::Create("child", go->transform())->AddComponent<Recorder>("child");
  go->AddComponent<SelfDestroyer>();
  engine.Frame(1.0 / 60);
  std::map<std::string, Calls> heard;
  for (const Entry& e : g_log) heard[e.who].push_back(e.what);
  const Calls life{"Awake", "OnEnable", "Start", "Update", "OnDisable", "OnDestroy"};
  EXPECT_EQ(heard["self"], life);
  EXPECT_EQ(heard["child"], life);
  EXPECT_EQ(heard["note"], Calls{"still readable"}) << "the component carries on after the call";
  EXPECT_EQ(GameObject::Find("self"), nullptr);
  EXPECT_EQ(engine.objects().size(), 0u) << "freed at the end of the frame";
  engine.Frame(1.0 / 60);
  EXPECT_EQ(LifeOrderFaults(g_log), std::vector<std::string>{});
}

TEST_F(DestroyImmediateTest, EndOfFrameWorkStillWaitsForTheEndOfTheFrame) {
  SceneManager::AddToBuildList("Next", [] { GameObject::Create("NextScene"); });
  GameObject* victim = GameObject::Create("victim");
  victim->AddComponent<Recorder>("victim");
  auto* actor = GameObject::Create("actor")->AddComponent<Actor>();
  std::shared_ptr<AsyncOperation> load;
  bool loadedInsideTheCall = true;
  actor->phase = Phase::Update;
  actor->frame = Time::frameCount + 1;
  actor->op = [&] {
    engine.DestroyImmediate(victim);
    loadedInsideTheCall = load->isDone || GameObject::Find("NextScene") != nullptr;
  };
  load = SceneManager::LoadSceneAsync("Next", LoadSceneMode::Additive);
  ASSERT_TRUE(load);
  engine.Frame(1.0 / 60);
  EXPECT_FALSE(loadedInsideTheCall);
  EXPECT_TRUE(load->isDone);
  EXPECT_NE(GameObject::Find("NextScene"), nullptr);
}
