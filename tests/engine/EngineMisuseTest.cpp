// Misuse of the engine by game code stops a debug build with the reason, so the fault shows where it
// happens; a release build writes the same error line and ignores the call (checked when these tests
// are built without assertions).
#include <gtest/gtest.h>

#include <coroutine>
#include <memory>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"

using namespace engine;

namespace {

#ifdef NDEBUG
constexpr bool kReleaseBuild = true;
#define EXPECT_MISUSE(statement, text)                               \
  do {                                                               \
    Debug::ClearCaptured();                                          \
    statement;                                                       \
    EXPECT_TRUE(Debug::Contains(text)) << "expected the error line"; \
  } while (0)
#else
constexpr bool kReleaseBuild = false;
#define EXPECT_MISUSE(statement, text) EXPECT_DEATH(statement, text)
#endif

// The sanitizers do not like a forked copy of a threaded program; re-running the test is safe.
void UseSafeDeathTests() {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
}

struct EngineMisuseTest : ::testing::Test {
  void SetUp() override {
    UseSafeDeathTests();
    Debug::SetEcho(false);
    Debug::ClearCaptured();
    PlayerPrefs::OpenInMemory();
  }
  Engine engine;
};

Routine OneFrame() {
  co_await NextFrame{};
}

Routine WaitsOnSomethingForeign() {
  co_await std::suspend_always{};
}

class Plain : public ComponentT<Plain> {};

class FrameInsideFrame : public ComponentT<FrameInsideFrame> {
 public:
  void Update() override { Engine::Current().Frame(1.0 / 60); }
};

TEST_F(EngineMisuseTest, DestroyingATransform) {
  GameObject* go = GameObject::Create("a");
  EXPECT_MISUSE(Destroy(go->transform()), "Destroying the transform component is not permitted");
  if (kReleaseBuild) {
    engine.Frame(1.0 / 60);
    EXPECT_TRUE(go->IsAlive());
    EXPECT_NE(go->transform(), nullptr);
  }
}

TEST_F(EngineMisuseTest, ARoutineResumedByHandInsteadOfByTheEngine) {
  Routine r = OneFrame();
  EXPECT_MISUSE(r.handle().resume(), "a routine waited while the engine was not running it");
}

TEST_F(EngineMisuseTest, ARoutineWaitingOnSomethingTheEngineCannotResume) {
  auto* c = GameObject::Create("a")->AddComponent<Plain>();
  EXPECT_MISUSE(c->StartCoroutine(WaitsOnSomethingForeign()),
                "a routine waited on something the engine cannot resume");
  if (kReleaseBuild) {
    EXPECT_EQ(engine.routineCount(), 0) << "the routine is stopped";
  }
}

TEST_F(EngineMisuseTest, AFrameRunFromInsideAFrame) {
  GameObject::Create("a")->AddComponent<FrameInsideFrame>();
  const int before = Time::frameCount;
  EXPECT_MISUSE(engine.Frame(1.0 / 60), "a frame was run from inside a frame");
  if (kReleaseBuild) {
    EXPECT_EQ(Time::frameCount, before + 1) << "the inner frame was ignored";
  }
}

TEST_F(EngineMisuseTest, AFrameRunOnAnEngineThatIsNotCurrent) {
  auto inner = std::make_unique<Engine>();
  EXPECT_MISUSE(engine.Frame(1.0 / 60), "a frame was run on an engine that is not the current one");
  if (kReleaseBuild) {
    EXPECT_EQ(Time::frameCount, 0) << "the frame was ignored";
  }
}

// Without any engine there is nothing to hand back, in any build.
TEST(NoEngineTest, CurrentStopsTheProgramWithAMessage) {
  UseSafeDeathTests();
  ASSERT_FALSE(Engine::Exists());
  EXPECT_DEATH(Engine::Current(), "Engine::Current\\(\\) with no engine");
}

TEST(NoEngineTest, QueriesThatMayRunWithoutAnEngineAnswerEmpty) {
  ASSERT_FALSE(Engine::Exists());
  EXPECT_EQ(GameObject::Find("a"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("Untagged"), nullptr);
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Untagged").empty());
  UseSafeDeathTests();
  Debug::SetEcho(false);
  Routine r = OneFrame();
  EXPECT_MISUSE(r.handle().resume(), "a routine waited while the engine was not running it");
}

}  // namespace
