// The levels map on the real board: pages and mirroring for paths of 124 and 130 levels, the
// buttons of a path won up to level 37, a locked path, taps (open, locked, with no lives, within
// the second after a jump, a drag that is no tap), the glide and its clamp, the mouse wheel, a path
// change that rebuilds the map on a board in play, and bad input (a missing level file, a stored
// highest level past the path's end, a level that does not exist).
#include "ui/LevelsMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Screen.h"
#include "engine/Sprites.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "progress/PlayerPrefsG.h"
#include "tests/board/StackSceneFixture.h"
#include "ui/LevelButtonAction.h"
#include "ui/MapBackground.h"

using engine::Vector2;
using nlohmann::json;

namespace {

class LevelsMapTest : public StackSceneFixture {
 protected:
  void SetUp() override {
    StackSceneFixture::SetUp();
    engine::Screen::SetResolution(1080, 1920);
    engine::Text::SetMetrics(engine::TextMetrics::Monospace());
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    engine::Sprites::LoadManifest(std::string(BALLSORT_SOURCE_DIR) + "/assets/art/manifest.json");
    std::ifstream levels(std::string(BALLSORT_SOURCE_DIR) + "/assets/levels/Levels.txt");
    std::getline(levels, line_);
  }
  void TearDown() override {
    StackSceneFixture::TearDown();
    engine::Screen::Reset();
    engine::Sprites::Clear();
  }

  // The path's level file holds `count` levels.
  void Levels(const std::string& resource, int count) {
    UseLevels(resource, std::vector<std::string>(count, line_));
  }

  // The scene on `path` with the highest level reached `maxLevel`, and the map on its first frame.
  LevelsMap* OpenMap(int path, int maxLevel) {
    Open(path, 1, maxLevel);
    map_ = LevelsMap::Build();
    Frames(1);
    return map_;
  }

  LevelButtonAction* Button(int level) const { return map_->ButtonOf(level); }
  float Scale(int level) const { return Button(level)->transform()->localScale().x; }
  Vector2 Centre(int level) const { return Button(level)->ScreenRect().center(); }
  // Where a level's button stands in the map, in world units (x from the view's centre).
  engine::Vector3 World(int level) const {
    return Button(level)->transform()->localPosition() / LevelsMap::kCanvasPerWorld;
  }

  void Press(Vector2 at) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, at);
    Frames(1);
  }
  void Move(Vector2 at) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Moved, at);
    Frames(1);
  }
  void Release(Vector2 at) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at);
    Frames(1);
  }
  void TapAt(Vector2 at) {
    Press(at);
    Release(at);
    Frames(1);
  }
  // Warnings and errors holding the fragment (the board names each level file it reads at
  // information level as well).
  static int LinesWith(const std::string& fragment) {
    int n = 0;
    for (const auto& line : engine::Debug::Captured())
      if (line.level != engine::LogLevel::Info && line.text.find(fragment) != std::string::npos) ++n;
    return n;
  }

  std::string line_;
  LevelsMap* map_ = nullptr;
};

struct PagesCase {
  int levels;
  int pages;
  float pagesCount;
};

TEST_F(LevelsMapTest, PagesOfRoadRunOnMirroredAndEndAtTheLastLevel) {
  for (PagesCase c : {PagesCase{124, 2, 2.0f}, PagesCase{130, 3, 130.0f / 62}}) {
    SCOPED_TRACE(c.levels);
    Levels("Levels", c.levels);
    OpenMap(0, 1);
    ASSERT_EQ(map_->levelsCount, c.levels);
    EXPECT_FLOAT_EQ(map_->pagesCount, c.pagesCount);
    ASSERT_EQ(int(map_->pages.size()), c.pages);
    for (int d = 0; d < c.pages; ++d)
      EXPECT_EQ(map_->pages[size_t(d)]->transform()->localScale().x < 0, d % 2 == 1) << "page " << d;
    EXPECT_EQ(int(map_->levels.size()), c.levels);

    const float w = map_->screenWidth, top = map_->screenHeight / 2;
    // Level 1 is centred; levels 63 to 124 stand mirrored on the second page; 125 on is not.
    EXPECT_NEAR(World(1).x, 0, 1e-4);
    EXPECT_NEAR(World(2).x, LevelsMap::points[1].x * w - w / 2, 1e-3);
    EXPECT_NEAR(World(63).x, (1 - LevelsMap::points[0].x) * w - w / 2, 1e-3);
    EXPECT_NEAR(World(63).y, top - (LevelsMap::points[0].y + 1) * LevelsMap::pathHeight, 1e-3);
    EXPECT_NEAR(World(124).x, (1 - LevelsMap::points[61].x) * w - w / 2, 1e-3);
    if (c.levels == 130) {
      EXPECT_NEAR(World(125).x, LevelsMap::points[0].x * w - w / 2, 1e-3);
    }
    EXPECT_EQ(Button(c.levels)->gameObject()->name, "level-" + std::to_string(c.levels));

    // The road leads into every level but the first, and no further than the last.
    const auto chain = [this](int level) {
      const int e = level - 1;
      return map_->pages[size_t(e / 62)]->transform()->GetChild(e % 62)->gameObject()->activeSelf();
    };
    EXPECT_FALSE(chain(1));
    EXPECT_TRUE(chain(2));
    EXPECT_TRUE(chain(63));
    EXPECT_TRUE(chain(c.levels));
    if (c.levels == 130) {
      EXPECT_FALSE(chain(131));
    }
    engine::Destroy(map_->gameObject());
    Frames(1);
  }
}

TEST_F(LevelsMapTest, APathWonToLevel37) {
  Levels("Levels", 124);
  GameSettings::SelectedPathIndex(0);
  GameSettings::SetLevelStars(5, {true, false, true});
  OpenMap(0, 37);
  const float base = map_->screenWidth / LevelsMap::defaulScreenWidth;
  EXPECT_FLOAT_EQ(Scale(1), 1.3f * base);
  EXPECT_FLOAT_EQ(Scale(37), 1.2f * base);
  for (int level : {2, 20, 36}) {
    EXPECT_FLOAT_EQ(Scale(level), base) << level;
    EXPECT_TRUE(Button(level)->StarsContainer->activeSelf()) << level;
  }
  EXPECT_FALSE(Button(37)->StarsContainer->activeSelf());
  for (int level : {38, 60, 124}) {
    EXPECT_FLOAT_EQ(Scale(level), 0.6f * base) << level;
    EXPECT_FALSE(Button(level)->unlocked()) << level;
    EXPECT_EQ(Button(level)->ShownNumber(), "") << level;
    EXPECT_FALSE(Button(level)->digitObjects[0]->activeSelf()) << level;
  }
  EXPECT_EQ(Button(37)->ShownNumber(), "37");
  // Level 5 shows the stars it earned: no tube added and moves, not time.
  EXPECT_EQ(Button(5)->tubeStar->sprite, Button(5)->star);
  EXPECT_EQ(Button(5)->timeStar->sprite, Button(5)->emptyStar);
  EXPECT_EQ(Button(5)->stepsStar->sprite, Button(5)->star);
  // The glow marks level 37, the scroll has glided to it.
  EXPECT_EQ(map_->GlowLevel(), 37);
  EXPECT_EQ(map_->glow->localPosition(), Button(37)->transform()->localPosition());
  Seconds(1.2);
  EXPECT_NEAR(map_->scrollNormalizedValue, map_->GetLevelScrollValue(37), 0.01);
  EXPECT_FALSE(map_->pathLock->activeSelf());

  int chosen = 0;
  map_->levelChosen.AddListener([&chosen](int level) { chosen = level; });
  // A locked level catches no tap; an open one is chosen and becomes the current level.
  TapAt(Centre(38));
  EXPECT_EQ(chosen, 0);
  TapAt(Centre(36));
  EXPECT_EQ(chosen, 36);
  EXPECT_EQ(GameSettings::CurrentLevel(), 36);

  // The dump lists the buttons on screen with their rectangles in pixels.
  json summary;
  map_->DumpSummary(summary);
  bool found = false;
  for (const json& b : summary["visibleLevels"])
    if (b["level"] == 37) {
      found = true;
      const engine::Rect r = Button(37)->ScreenRect();
      EXPECT_EQ(b["rect"], json::array({std::lround(r.x), std::lround(r.y), std::lround(r.width),
                                        std::lround(r.height)}));
      EXPECT_EQ(b["number"], "37");
      EXPECT_EQ(b["current"], true);
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(summary["pathTitle"], "Challenge");
  EXPECT_EQ(summary["glowLevel"], 37);
}

TEST_F(LevelsMapTest, ALockedPathShowsItsLockAndScrollsToTheTop) {
  Levels("casual", 124);
  OpenMap(0, 1);           // path 0 won to level 1 only: "Casual" opens after level 60
  map_->ChangePath(true);  // 0 -> 1 ("Classic", locked too)
  map_->ChangePath(true);  // -> 2
  ASSERT_EQ(GameSettings::SelectedPathIndex(), 2);
  ASSERT_EQ(GameSettings::MaxLevel(), 0);
  EXPECT_EQ(map_->levelsCount, 124);
  for (int level = 1; level <= 124; ++level) ASSERT_FALSE(Button(level)->unlocked()) << level;
  EXPECT_FALSE(map_->glow->gameObject()->activeSelf());
  EXPECT_TRUE(map_->pathLock->activeSelf());
  EXPECT_EQ(map_->pathLockText->text(), "Unlocks after level 60");
  EXPECT_EQ(map_->pathTitle->text(), "Casual");
  EXPECT_FLOAT_EQ(map_->scrollNormalizedValue, 1);
  // Locked buttons take no tap, even once the second after the jump has passed.
  int chosen = 0;
  map_->levelChosen.AddListener([&chosen](int level) { chosen = level; });
  Seconds(1.1);
  TapAt(Centre(1));
  EXPECT_EQ(chosen, 0);
}

TEST_F(LevelsMapTest, TapsDragsLivesAndTheSecondAfterAJump) {
  Levels("Levels", 124);
  OpenMap(0, 5);
  int chosen = 0, livesNeeded = 0;
  map_->levelChosen.AddListener([&chosen](int level) { chosen = level; });
  map_->livesNeeded.AddListener([&livesNeeded] { ++livesNeeded; });
  // Within the first second after the jump to the highest level, taps do nothing.
  TapAt(Centre(3));
  EXPECT_EQ(chosen, 0);
  Seconds(1.1);
  // A press that moves more than a tenth of the screen's width is a drag, even if it comes back.
  const Vector2 at = Centre(3);
  Press(at);
  Move(at + Vector2{0, 200});
  Move(at);
  Release(at);
  Frames(1);
  EXPECT_EQ(chosen, 0);
  Seconds(1.1);
  TapAt(Centre(3));
  EXPECT_EQ(chosen, 3);
  // With no lives left, a tap asks for lives and leaves the current level alone.
  chosen = 0;
  for (int i = 0; i < 5; ++i) LivesManager::instance->OnLoseLive();
  ASSERT_EQ(LivesManager::instance->GetCurrentLiveCount(), 0);
  GameSettings::CurrentLevel(1);
  TapAt(Centre(4));
  EXPECT_EQ(livesNeeded, 1);
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(GameSettings::CurrentLevel(), 1);
}

TEST_F(LevelsMapTest, AReleasedDragGlidesAtMostTheClampAndStopsWithinASecond) {
  Levels("Levels", 124);
  OpenMap(0, 1);
  Seconds(1.1);
  ASSERT_FLOAT_EQ(map_->scrollNormalizedValue, 1);
  // A fast upward flick: the map follows the finger, then glides on.
  Press({540, 300});
  Move({540, 700});
  Move({540, 1300});
  const float dragged = map_->scrollNormalizedValue;
  EXPECT_LT(dragged, 1);
  Release({540, 1300});
  EXPECT_LE(std::fabs(map_->scrollChange), LevelsMap::kMaxGlide);
  EXPECT_GT(std::fabs(map_->scrollChange), 0);
  float last = map_->scrollNormalizedValue;
  for (int i = 0; i < 30; ++i) {
    Frames(1);  // one fixed step at most in a frame of 1/60 s
    EXPECT_LE(std::fabs(map_->scrollNormalizedValue - last), LevelsMap::kMaxGlide + 1e-6f);
    last = map_->scrollNormalizedValue;
  }
  Seconds(1);
  EXPECT_EQ(map_->scrollStopTimer, 0);
  const float still = map_->scrollNormalizedValue;
  Seconds(0.5);
  EXPECT_FLOAT_EQ(map_->scrollNormalizedValue, still);
  EXPECT_LT(still, dragged);

  // A notch of the mouse wheel (down) moves the map by its step towards the end.
  const float before = map_->scrollNormalizedValue;
  engine::Input::InjectMouseScroll({0, -1});
  Frames(1);
  EXPECT_NEAR(map_->scrollNormalizedValue,
              before - LevelsMap::kWheelStep * map_->screenHeight / (map_->screenHeight + map_->scrollEnd),
              1e-5);
  // The container follows the value.
  EXPECT_NEAR(map_->levelsContainer->transform()->localPosition().y,
              map_->scrollEnd * (1 - map_->scrollNormalizedValue) * LevelsMap::kCanvasPerWorld, 0.01);
}

TEST_F(LevelsMapTest, LevelsOneToNineScrollToTheTop) {
  Levels("Levels", 124);
  OpenMap(0, 1);
  for (int level = 1; level <= 9; ++level) EXPECT_EQ(map_->GetLevelScrollValue(level), 1) << level;
  EXPECT_LT(map_->GetLevelScrollValue(60), 1);
  EXPECT_GE(map_->GetLevelScrollValue(124), 0);
}

TEST_F(LevelsMapTest, APathOfAnotherLengthRebuildsTheMapAndLeavesNoTubeOutsideThePools) {
  Levels("Levels", 124);
  Levels("basic", 130);
  OpenMap(0, 8);
  ASSERT_GT(TubeCount(), 0);  // a level is in play under the map
  ASSERT_EQ(map_->levelsCount, 124);
  // A new screen size lays the map out again for the same path: the level in play stays.
  const int tubesInPlay = TubeCount();
  Seconds(1.1);
  map_->Scroll(-0.2f);
  Frames(1);
  const float scrolled = map_->scrollNormalizedValue;
  engine::Screen::SetResolution(720, 1560);
  Frames(2);
  EXPECT_EQ(TubeCount(), tubesInPlay);
  EXPECT_FLOAT_EQ(map_->scrollNormalizedValue, scrolled);
  EXPECT_GT(map_->screenHeight / map_->screenWidth,
            1560.0f / 720 - 0.3f);  // the taller view, less the header
  EXPECT_EQ(int(map_->levels.size()), 124);
  // "Basic" comes before "Challenge"; its button takes the path's number of levels.
  ASSERT_TRUE(engine::EventSystem::PressByName(LevelsMap::kPrevPathName));
  EXPECT_EQ(GameSettings::SelectedPathIndex(), 4);
  EXPECT_EQ(map_->levelsCount, 130);
  EXPECT_EQ(int(map_->levels.size()), 130);
  EXPECT_EQ(int(map_->pages.size()), 3);
  EXPECT_EQ(Button(130)->levelNumber, 130);
  EXPECT_EQ(map_->pathTitle->text(), "Basic");
  EXPECT_FALSE(map_->prevPathButton->interactable());  // "Basic" is the first path
  Frames(2);
  // Every tube of the scene is back in the pool; none is left standing outside it.
  EXPECT_EQ(TubeCount(), 0);
  int tubes = 0;
  for (const auto& go : engine_->objects()) {
    if (!go || go->destroyPending()) continue;
    auto* tube = go->GetComponent<StackObject>();
    if (!tube) continue;
    ++tubes;
    bool pooled = false;
    for (const auto& p : gm()->StackObjectPool) pooled |= p.get() == tube;
    EXPECT_TRUE(pooled) << go->name;
  }
  EXPECT_GT(tubes, 0);
  // Back to "Challenge": rebuilt for its 124 levels, with no button left over.
  map_->ChangePath(true);
  EXPECT_EQ(map_->levelsCount, 124);
  Frames(1);
  // The game scene's own map (unbuilt in its hidden levels page) holds its pattern button: only the
  // buttons of this map count.
  int buttons = 0;
  for (const auto& go : engine_->objects())
    if (go && !go->destroyPending() && go->GetComponent<LevelButtonAction>() &&
        go->transform()->IsChildOf(map_->transform()))
      ++buttons;
  EXPECT_EQ(buttons, 124);
}

TEST_F(LevelsMapTest, BadInputGetsTheNearestSoundPictureAndOneLine) {
  // No level files at all apart from "Levels": path 1's list cannot be read.
  const auto empty = std::filesystem::temp_directory_path() / "ballsort-map-no-levels";
  std::filesystem::create_directories(empty);
  engine::Resources::SetFolderOverride("levels", empty);
  Levels("Levels", 124);
  // A highest level stored past the path's end: every level is open, the glow on the last one.
  OpenMap(0, 1);
  PlayerPrefsG::SetInt("LevelState", 9999);
  GameSettings::ResetRunState();
  GameSettings::SelectedPathIndex(0);
  engine::Debug::ClearCaptured();
  map_->UpdateLevels();
  map_->UpdateLevels();
  EXPECT_EQ(map_->GlowLevel(), 124);
  EXPECT_TRUE(Button(124)->unlocked());
  EXPECT_EQ(LinesWith("past the end of the path"), 1);

  // A level that does not exist: the nearest one, and one line.
  engine::Debug::ClearCaptured();
  map_->ScrollToLevel(5000);
  EXPECT_EQ(LinesWith("no level 5000"), 1);
  EXPECT_FLOAT_EQ(
      map_->scrollNormalizedValue,
      std::max(map_->GetLevelScrollValue(124), std::min(1.0f, map_->GetLevelScrollValue(124) + 0.1f)));

  // A path without a level file: an empty map with its header, and the one line of the missing file.
  engine::Debug::ClearCaptured();
  map_->ChangePath(true);
  EXPECT_EQ(GameSettings::SelectedPathIndex(), 1);
  EXPECT_EQ(map_->levelsCount, 0);
  EXPECT_FALSE(map_->levelObject->gameObject()->activeSelf());
  EXPECT_EQ(map_->pathTitle->text(), "Classic");
  EXPECT_EQ(LinesWith("classic"), 1);
  Seconds(1.1);
  TapAt({540, 960});  // nothing to tap, nothing breaks
  map_->ChangePath(false);
  EXPECT_EQ(map_->levelsCount, 124);
  std::filesystem::remove_all(empty);
}

}  // namespace
