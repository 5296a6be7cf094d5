// The scene "Stack" as the designer's data: its managers, camera and templates, a height row for
// every capacity the catalogue holds, the placeholder's attention animation, and boards that fit the
// camera's view on every path.
#include <set>

#include "board/AddTubeAction.h"
#include "board/TubeObjDynamicHeight.h"
#include "engine/Animator.h"
#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "engine/Templates.h"
#include "engine/Transform.h"
#include "progress/SoundManager.h"
#include "puzzle/Level.h"
#include "tests/board/StackSceneFixture.h"
#include "ui/UIManager.h"
#include "engine/Screen.h"
#include "ui/themes/AssetsManager.h"

// Opens the real scene through the shared fixture, then checks what it built and registered
// against the game's own level catalogue. Opening comes first in each test, because it builds the
// scene and gives gm() a manager to return. Two of the tests then create objects from templates by
// name, inspect their parts and destroy them. The others read the live board, either as it stands,
// over time or after loading further levels by hand through the settings.
class StackSceneTest : public StackSceneFixture {};

TEST_F(StackSceneTest, TheSceneHoldsTheBoardsManagersAndAMainCamera) {
  Open();
  engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->gameObject()->tag, "MainCamera");
  // Framed by the game screen for the screen it runs on.
  EXPECT_FLOAT_EQ(camera->orthographicSize(),
                  UIManager::CameraSizeFor(float(engine::Screen::width()), float(engine::Screen::height())));
  EXPECT_TRUE(UIManager::Instance);
  EXPECT_TRUE(InputManager::instance);
  EXPECT_TRUE(StarsManager::instance);
  EXPECT_TRUE(LivesManager::instance);
  EXPECT_NE(SoundManager::Instance(), nullptr);
  EXPECT_TRUE(AssetsManager::instance);
  EXPECT_EQ(gm()->transform()->position(), engine::Vector3(0, StackScene::kBoardY, 0));
  // Without app services the board has set up the current level itself.
  EXPECT_GT(TubeCount(), 0);
}

TEST_F(StackSceneTest, EveryTubeTemplateIsATappableTubeWithItsPartsAndEveryCatalogueCapacity) {
  Open();
  // Gathers the distinct tube capacities over all paths and lines; a capacity used by many levels
  // is checked once per template.
  std::set<int> capacities;
  for (const auto& path : gm()->levelsMappingPaths)
    for (const auto& line : path)
      for (const auto& tube : Level(line).stackBalls) capacities.insert(tube.stackLimit);
  // With an empty set the capacity loop below would run zero times and pass without checking
  // anything.
  ASSERT_FALSE(capacities.empty());

  std::set<TubeAnimation> kinds;
  for (int set = 0; set < 4; ++set)
    for (bool dark : {false, true}) {
      // Four sets, each light and dark, give eight templates that share the checks below, so the
      // trace tells which one failed.
      const std::string name = StackScene::TubeTemplateName(set, dark);
      SCOPED_TRACE(name);
      engine::GameObject* go = engine::Templates::Instantiate(name);
      ASSERT_NE(go, nullptr);
      EXPECT_EQ(go->tag, "Stack");
      auto* tube = go->GetComponent<StackObject>();
      ASSERT_NE(tube, nullptr);
      EXPECT_NE(go->GetComponent<engine::BoxCollider2D>(), nullptr);
      ASSERT_TRUE(tube->mainSpriteRenderer);
      EXPECT_EQ(tube->mainSpriteRenderer->drawMode(), engine::SpriteDrawMode::Sliced);
      EXPECT_NE(tube->mainSpriteRenderer->sprite(), nullptr);
      ASSERT_TRUE(tube->animationSpriteRenderer);
      EXPECT_NE(tube->animationSpriteRenderer->sprite(), nullptr);
      ASSERT_TRUE(tube->SelectedBallPosition);
      EXPECT_GT(tube->SelectedBallPosition->localPosition().y, 0);  // above the rim
      EXPECT_TRUE(tube->particle);
      for (int capacity : capacities) EXPECT_TRUE(tube->HasTubeHeight(capacity)) << "capacity " << capacity;
      // The light and dark variants feed the same set, so repeated kinds collapse and the final
      // comparison sees only distinct ones.
      kinds.insert(tube->tubeAnimation);
      // Only these two kinds need a dance animator and dancers; its object has to start inactive.
      if (tube->tubeAnimation == TubeAnimation::Dancing || tube->tubeAnimation == TubeAnimation::Flipping) {
        ASSERT_TRUE(tube->danceAnimation);
        EXPECT_TRUE(tube->danceAnimation->HasState("TubeDance"));
        EXPECT_FALSE(tube->danceAnimation->gameObject()->activeSelf());
        EXPECT_EQ(tube->dancerObjects.size(), 5u);
      }
      engine::Destroy(go);
    }
  // One celebration kind per tube set, so all four are in the game.
  EXPECT_EQ(kinds, (std::set<TubeAnimation>{TubeAnimation::Shaking, TubeAnimation::Glowing,
                                            TubeAnimation::Dancing, TubeAnimation::Flipping}));
}

TEST_F(StackSceneTest, BallAndPlaceholderTemplates) {
  Open();
  for (int set = 0; set < 3; ++set) {
    engine::GameObject* go = engine::Templates::Instantiate(StackScene::BallTemplateName(set));
    ASSERT_NE(go, nullptr);
    auto* ball = go->GetComponent<BallBehaviour>();
    ASSERT_NE(ball, nullptr);
    EXPECT_GT(ball->HoverSpeed, 0);
    EXPECT_GT(ball->Amplt, 0);
    EXPECT_GT(ball->unHideSpeed, 0);
    ASSERT_TRUE(ball->hideSprite);
    EXPECT_FALSE(ball->hideSprite->enabled());
    // The cover shares the ball's place, so it must sort above the ball's picture to hide it once
    // enabled.
    EXPECT_GT(ball->hideSprite->sortingOrder(), ball->myRenderer->sortingOrder());
    engine::Destroy(go);
  }
  for (int set = 0; set < 4; ++set) {
    engine::GameObject* go = engine::Templates::Instantiate(StackScene::MaskedTubeTemplateName(set));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->tag, "Stack");
    auto* placeholder = go->GetComponent<TubeObjDynamicHeight>();
    ASSERT_NE(placeholder, nullptr);
    // The placeholder shares the tag "Stack" and the height base class with real tubes, so this
    // failed cast is what tells it apart from a playable one.
    EXPECT_EQ(dynamic_cast<StackObject*>(placeholder), nullptr);
    EXPECT_NE(go->GetComponent<AddTubeAction>(), nullptr);
    EXPECT_TRUE(placeholder->HasTubeHeight(4) && placeholder->HasTubeHeight(5));
    engine::Destroy(go);
  }
}

TEST_F(StackSceneTest, ThePlaceholderShakesEveryFewSeconds) {
  Open(0, 3);
  ASSERT_TRUE(gm()->maskedTube);
  auto* action = gm()->maskedTube->GetComponent<AddTubeAction>();
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->animator);
  EXPECT_TRUE(action->animator->IsInState("Idle"));
  // Open has already run about 0.2 s, so the count may stand only some 0.1 s short of the shake
  // here. The next 0.4 s then crosses the limit whether or not that time was counted.
  Seconds(action->timeBetweenShake - 0.3f);
  EXPECT_TRUE(action->animator->IsInState("Idle"));
  Seconds(0.4);
  EXPECT_TRUE(action->animator->IsInState("Shake"));
  // A small value shows that the count restarted at the shake; it can have run for only part of
  // the 0.4 s.
  EXPECT_LT(action->elapsedTime, 0.5f);
  Seconds(1);
  EXPECT_TRUE(action->animator->IsInState("Idle"));
  // Scene events hide and show it again, the count starting over.
  action->OnTubeDisable();
  EXPECT_FALSE(gm()->maskedTube->gameObject()->activeSelf());
  action->OnTubeEnabled();
  EXPECT_TRUE(gm()->maskedTube->gameObject()->activeSelf());
  // Exact equality holds because no frame runs between enabling and this check.
  EXPECT_EQ(action->elapsedTime, 0);
}

// The biggest board of each path (placeholder included), and the first levels with their own scales,
// stand inside the camera's view with their lift points.
TEST_F(StackSceneTest, TheBiggestBoardOfEveryPathFitsTheView) {
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(1000);
  Open(0, 1, 1000);
  engine::Camera* camera = engine::Camera::main();
  // The view is read once, before the loop, so every board is measured against the same framing.
  const engine::Vector2 half = camera->halfExtents();
  const engine::Vector3 centre = camera->transform()->position();
  for (int path = 0; path < 5; ++path) {
    const auto& lines = gm()->levelsMappingPaths[path];
    // These early levels are checked on every path; the path's biggest board joins them below.
    std::vector<int> levels = {1, 2, 3, 4, 6};
    size_t most = 0;
    int biggest = 1;
    for (size_t n = 0; n < lines.size(); ++n)
      if (size_t t = Level(lines[n]).stackBalls.size(); t > most) {
        most = t;
        biggest = int(n) + 1;
      }
    levels.push_back(biggest);
    for (int level : levels) {
      SCOPED_TRACE("path " + std::to_string(path) + " level " + std::to_string(level));
      // The load call takes no path or level, so both must be in the settings before it. This
      // bypasses Open, which leaves the highest level at 1000.
      GameSettings::SelectedPathIndex(path);
      GameSettings::CurrentLevel(level);
      gm()->LoadCurrentLevel(false);
      Seconds(0.2);
      // Collected anew after each load, so no pointer from the previous board is used.
      std::vector<TubeObjDynamicHeight*> all;
      for (int i = 0; i < TubeCount(); ++i) all.push_back(Tube(i));
      // The placeholder is optional here, and a board without one is still measured.
      if (gm()->maskedTube) all.push_back(gm()->maskedTube.get());
      for (TubeObjDynamicHeight* tube : all) {
        const engine::Rect r = tube->mainSpriteRenderer->bounds();
        EXPECT_GE(r.x, centre.x - half.x) << tube->gameObject()->name;
        EXPECT_LE(r.xMax(), centre.x + half.x) << tube->gameObject()->name;
        EXPECT_GE(r.y, centre.y - half.y) << tube->gameObject()->name;
        // The extra 0.5 leaves headroom for a lifted ball: with the centre at 0 and a half height
        // of 7, a tube may reach up to 6.5.
        EXPECT_LE(r.yMax() + 0.5f, centre.y + half.y) << tube->gameObject()->name;
      }
    }
  }
}
