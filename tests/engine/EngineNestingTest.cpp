// Engines made while another is alive (tests do it): the newest is current, and when it goes the one
// before it carries on with its clock, random sequence, scenes and objects as they were.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"

using namespace engine;

namespace {

// Runs engines whose lifetimes overlap and checks that the static state behind Time, Random and
// SceneManager follows whichever engine is current. Look and SeedAndTakeOne record one engine's
// state before another is made; ExpectSame and one more random draw compare it once the other is
// gone. The fixture holds no engine, because the order in which engines are made and destroyed is
// what each test varies. The build list is filled before any engine exists and has to be cleared
// by hand in TearDown.
struct EngineNestingTest : ::testing::Test {
  void SetUp() override {
    Debug::SetEcho(false);
    PlayerPrefs::OpenInMemory();
    SceneManager::AddToBuildList("Outer", [] { GameObject::Create("OuterScene"); });
    SceneManager::AddToBuildList("Inner", [] { GameObject::Create("InnerScene"); });
  }
  void TearDown() override { SceneManager::ClearBuildList(); }
};

class EngineSeer : public ComponentT<EngineSeer> {
 public:
  // Points at a variable of the test, which outlives the component. It must be set before the
  // object goes, because OnDestroy writes through it unchecked.
  Engine** seenAtDestroy = nullptr;
  void OnDestroy() override { *seenAtDestroy = &Engine::Current(); }
};

struct World {
  int frameCount;
  float time, timeScale;
  int sceneCount;
  std::string activeScene;
};

// Returns copies, so the snapshot stays put while another engine changes the statics it was read
// from.
World Look() {
  return {Time::frameCount, Time::time, Time::timeScale, SceneManager::sceneCount(),
          SceneManager::GetActiveScene().name};
}

void ExpectSame(const World& a, const World& b) {
  EXPECT_EQ(a.frameCount, b.frameCount);
  EXPECT_FLOAT_EQ(a.time, b.time);
  EXPECT_FLOAT_EQ(a.timeScale, b.timeScale);
  EXPECT_EQ(a.sceneCount, b.sceneCount);
  EXPECT_EQ(a.activeScene, b.activeScene);
}

// Seeds the generator and takes its first draw; returns what it will draw next.
uint32_t SeedAndTakeOne(uint64_t seed) {
  Random::InitState(seed);
  Random::NextUInt();
  uint32_t second = Random::NextUInt();
  // The first pass only peeks at the second draw. Seeding again and drawing once leaves the
  // generator just before that number.
  Random::InitState(seed);
  Random::NextUInt();
  return second;
}

TEST_F(EngineNestingTest, InnerEngineGoesAndTheOuterCarriesOnAsItWas) {
  Engine outer;
  SceneManager::LoadSceneAsync("Outer");
  Time::timeScale = 0.5f;
  outer.RunFrames(5);
  const uint32_t nextRandom = SeedAndTakeOne(42);
  const World before = Look();
  {
    Engine inner;
    EXPECT_EQ(&Engine::Current(), &inner);
    EXPECT_EQ(Time::frameCount, 0) << "a new engine starts its own clock";
    EXPECT_EQ(GameObject::Find("OuterScene"), nullptr);
    SceneManager::LoadSceneAsync("Inner", LoadSceneMode::Additive);
    // Scale 2 against 0.5 and nine frames against five: every value differs from the outer
    // engine's, so a leak would show.
    Time::timeScale = 2;
    inner.RunFrames(9);
    Random::Range(0, 100);
    EXPECT_NE(GameObject::Find("InnerScene"), nullptr);
  }
  ASSERT_TRUE(Engine::Exists());
  EXPECT_EQ(&Engine::Current(), &outer);
  ExpectSame(Look(), before);
  EXPECT_EQ(Random::NextUInt(), nextRandom) << "the outer run's random sequence goes on where it was";
  EXPECT_NE(GameObject::Find("OuterScene"), nullptr);
  outer.Frame(1.0 / 60);
  EXPECT_EQ(Time::frameCount, before.frameCount + 1);
}

TEST_F(EngineNestingTest, EnginesGoingOutOfTurnHandBackTheRightState) {
  auto a = std::make_unique<Engine>();
  a->RunFrames(3);
  const uint32_t nextOfA = SeedAndTakeOne(7);
  const World worldOfA = Look();
  auto b = std::make_unique<Engine>();
  b->RunFrames(7);
  auto c = std::make_unique<Engine>();
  c->RunFrames(11);

  // The middle engine goes first. The newest stays current, and when it goes too the state must
  // return to a, with 3 frames, not to b, with 7.
  b.reset();
  EXPECT_EQ(&Engine::Current(), c.get());
  EXPECT_EQ(Time::frameCount, 11);
  c.reset();
  EXPECT_EQ(&Engine::Current(), a.get());
  ExpectSame(Look(), worldOfA);
  EXPECT_EQ(Random::NextUInt(), nextOfA);

  Engine* seen = nullptr;
  GameObject::Create("seer")->AddComponent<EngineSeer>()->seenAtDestroy = &seen;
  // Kept because a.get() is null after the reset; it is only compared, not dereferenced.
  Engine* aRaw = a.get();
  auto d = std::make_unique<Engine>();
  a.reset();
  EXPECT_EQ(seen, aRaw) << "the going engine's objects hear it, not the newest one";
  EXPECT_EQ(&Engine::Current(), d.get());
  d.reset();
  EXPECT_FALSE(Engine::Exists());
}

}  // namespace
