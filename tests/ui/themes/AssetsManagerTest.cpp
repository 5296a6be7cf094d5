// The skins catalogue and the board's questions: celebration colours, ball pictures and the generic
// rule, templates per background kind, the background shown (and the light one standing in for it),
// and the pools emptied when the player changes the ball or tube set.
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/BallBehaviour.h"
#include "board/StackObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/StateDump.h"
#include "progress/RemoteConfigValue.h"
#include "tests/ui/themes/SkinsFixture.h"

namespace {

using AssetsManagerTest = SkinsFixture;

std::string SpriteName(const std::shared_ptr<const engine::Sprite>& sprite) {
  return sprite ? sprite->name : "<none>";
}

// The table runs past both ends of the colours. Values 1 to 11 each have their own opaque colour,
// while 0 and the values that name no colour (-1, 12, 13) must give fully transparent black.
TEST_F(AssetsManagerTest, CelebrationColourOfEveryBallColour) {
  struct Case {
    int value;
    engine::Color color;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0}},
      {1, {0, 1, 0, 1}},
      {2, {0, 0, 1, 1}},
      {3, {1, 0.92156863f, 0.015686275f, 1}},
      {4, {1, 0, 1, 1}},
      {5, {1, 0.46078432f, 0.007843138f, 1}},
      {6, {0.8f, 0.6f, 1, 1}},
      {7, {0, 1, 1, 1}},
      {8, {0.95f, 0.85f, 0.9f, 1}},
      {9, {0.2f, 0.2f, 0.2f, 1}},
      {10, {1, 1, 1, 1}},
      {11, {1, 0.9529412f, 0.40941173f, 1}},
      {12, {0, 0, 0, 0}},
      {13, {0, 0, 0, 0}},
      {-1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The cast lets the table hand over integers that are no ball colour, which is how the
    // out-of-range answers are reached. Channels are compared one by one, so a failure names the
    // value that broke.
    const engine::Color got = AssetsManager::GetColorForBall(static_cast<BallColor>(c.value));
    EXPECT_FLOAT_EQ(got.r, c.color.r) << "colour " << c.value;
    EXPECT_FLOAT_EQ(got.g, c.color.g) << "colour " << c.value;
    EXPECT_FLOAT_EQ(got.b, c.color.b) << "colour " << c.value;
    EXPECT_FLOAT_EQ(got.a, c.color.a) << "colour " << c.value;
  }
}

TEST_F(AssetsManagerTest, CatalogueHoldsEverySetWithItsPicturesAndTemplates) {
  AssetsManager* assets = MakeAssets();
  // The sizes are fixed by hand because other tests index into these lists: tube set 3 and
  // background 6 must exist.
  ASSERT_EQ(assets->ballsSets.size(), 3u);
  ASSERT_EQ(assets->tubesSets.size(), 4u);
  ASSERT_EQ(assets->themesSets.size(), 7u);  // six shop backgrounds and the light one
  for (const BallsSet& set : assets->ballsSets) {
    EXPECT_TRUE(engine::Templates::Has(set.ballPrefab)) << set.ballPrefab;
    int generic = 0;
    // A set keeps distinct colours only, so a colour mapped twice in place of another leaves fewer
    // than 12 and fails the count below. Exactly one mapping per set may be the generic one, since
    // that is the look borrowed by other colours.
    std::set<int> colours;
    for (const BallColorMapping& m : set.ballColorMappings) {
      EXPECT_NE(m.ballSprite, nullptr) << set.ballPrefab << " colour " << int(m.ballColor);
      colours.insert(int(m.ballColor));
      if (m.itemType == ItemType::Generic) ++generic;
    }
    EXPECT_EQ(generic, 1);
    EXPECT_EQ(colours.size(), 12u);  // Green..LightYellow and the generic None
  }
  for (const TubesSets& set : assets->tubesSets)
    for (const std::string& name : {set.lightSetPrefab, set.darkSetPrefab, set.maskedSetPrefab})
      EXPECT_TRUE(engine::Templates::Has(name)) << name;
  for (const ThemesSets& bg : assets->themesSets) EXPECT_NE(bg.themeSprite, nullptr);
  // The light background must stay last, at index 6, behind the six that can be selected.
  // LightBackgroundStandsInForBackgroundZeroOnly relies on that index.
  EXPECT_FALSE(assets->themesSets.back().isDarkTheme);
  EXPECT_EQ(assets->bgSprite->sprite()->name, "bg_1");  // the first frame applied background 0
}

// Instantiates the light, dark and masked template of every tube set and reads the components
// directly, so no board is needed. The eight light and dark tubes together must yield exactly the
// four animation kinds, so a kind that is missing or added fails the last check.
TEST_F(AssetsManagerTest, EveryTubeSetCelebratesItsOwnWay) {
  MakeAssets();
  std::set<TubeAnimation> kinds;
  for (int set = 0; set < ThemesManager::tubesCount; ++set) {
    for (bool dark : {false, true}) {
      engine::GameObject* go = engine::Templates::Instantiate(StackScene::TubeTemplateName(set, dark));
      auto* tube = go->GetComponent<StackObject>();
      kinds.insert(tube->tubeAnimation);
      // Set indices count from 0 but picture names count from 1: set 2 in its dark form shows
      // "tube_set3_dark".
      EXPECT_EQ(tube->mainSpriteRenderer->sprite()->name,
                "tube_set" + std::to_string(set + 1) + (dark ? "_dark" : "_light"));
      // The glow picture has one version per set, shared by the light and the dark tube.
      EXPECT_EQ(tube->animationSpriteRenderer->sprite()->name,
                "tube_set" + std::to_string(set + 1) + "_glow");
      EXPECT_EQ(tube->rhythm, "D TDT TD");
    }
    engine::GameObject* masked = engine::Templates::Instantiate(StackScene::MaskedTubeTemplateName(set));
    EXPECT_EQ(masked->GetComponent<TubeObjDynamicHeight>()->mainSpriteRenderer->sprite()->name,
              "placeholder_set" + std::to_string(set + 1));
  }
  EXPECT_EQ(kinds, (std::set<TubeAnimation>{TubeAnimation::Glowing, TubeAnimation::Shaking,
                                            TubeAnimation::Dancing, TubeAnimation::Flipping}));
}

// A ball that would vanish into its background borrows the generic picture: black on a dark
// background, white on a light one. On background 0 black gives "ball_set1_generic" and white
// keeps its own picture; on background 4 the two swap. None shows the generic picture as well.
TEST_F(AssetsManagerTest, BallPicturesFollowTheGenericRule) {
  AssetsManager* assets = MakeAssets();
  struct Case {
    int background;  // 0..3 dark, 4..5 light
    int ballSet;
    BallColor color;
    std::string sprite;
  };
  const Case cases[] = {
      {0, 0, BallColor::Green, "ball_set1_green"},   {0, 0, BallColor::Black, "ball_set1_generic"},
      {0, 0, BallColor::White, "ball_set1_white"},   {0, 0, BallColor::None, "ball_set1_generic"},
      {4, 0, BallColor::White, "ball_set1_generic"}, {4, 0, BallColor::Black, "ball_set1_black"},
      {5, 2, BallColor::White, "ball_set3_generic"}, {5, 2, BallColor::LightYellow, "ball_set3_lightyellow"},
      {3, 1, BallColor::Black, "ball_set2_generic"}, {3, 1, BallColor::Magenta, "ball_set2_magenta"},
  };
  ThemesManager* themes = ThemesManager::instance();
  for (const Case& c : cases) {
    // Both selections are made for each case, because the managers live through the whole loop and
    // would otherwise carry the previous case over. The background sets the dark or light kind
    // that GetBallSprite goes by, and the ball set picks the pictures.
    themes->SetSelectedItem(Category::Bgs, c.background);
    themes->SetSelectedItem(Category::Balls, c.ballSet);
    EXPECT_EQ(SpriteName(assets->GetBallSprite(c.color)), c.sprite)
        << "background " << c.background << ", set " << c.ballSet << ", colour " << int(c.color);
  }
}

TEST_F(AssetsManagerTest, BallColourWithoutAPictureShowsTheGenericLookAndSaysSoOnce) {
  // BallColor::Count is 12, one past LightYellow, so no set maps it. The answer falls back to the
  // generic picture of the selected set, and three calls may log the complaint only once, which
  // keeps a board full of such balls from flooding the log.
  AssetsManager* assets = MakeAssets();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(SpriteName(assets->GetBallSprite(BallColor::Count)), "ball_set1_generic");
  int lines = 0;
  for (const auto& line : engine::Debug::Captured())
    if (line.text.find("has no picture for colour 12") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
}

TEST_F(AssetsManagerTest, BackgroundDecidesTheTubeTemplatesAndTheCamerasColour) {
  AssetsManager* assets = MakeAssets();
  ThemesManager* themes = ThemesManager::instance();
  struct Case {
    int background;
    std::string sprite;
    bool dark;
  };
  // Background 0 is already shown after MakeAssets, so the table starts with another one and
  // returns to 0 last. The kind goes dark, light, light, dark, which covers both a change of kind
  // and a step that keeps it.
  const Case cases[] = {{3, "bg_4", true}, {4, "bg_5", false}, {5, "bg_6", false}, {0, "bg_1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("background " + std::to_string(c.background));
    // The colour is put in the catalogue entry before the selection, because selecting is what
    // carries it to the sprite and the camera.
    assets->themesSets[size_t(c.background)].color = {0.5f, 0.25f, 1, 1};
    themes->SetSelectedItem(Category::Bgs, c.background);
    EXPECT_TRUE(assets->bgSprite->enabled());
    EXPECT_EQ(assets->bgSprite->sprite()->name, c.sprite);
    EXPECT_EQ(assets->bgSprite->color(), (engine::Color{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(camera->backgroundColor(), (engine::Color{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(assets->darkTheme, c.dark);
    EXPECT_EQ(assets->GetCurrentTubePrefab(), StackScene::TubeTemplateName(0, c.dark));
  }
  themes->SetSelectedItem(Category::Tubes, 2);
  // The masked template's name depends on the set alone; unlike the ordinary tube's it has no dark
  // or light form.
  EXPECT_EQ(assets->GetMaskedTubePrefab(), StackScene::MaskedTubeTemplateName(2));
  themes->SetSelectedItem(Category::Balls, 1);
  EXPECT_EQ(assets->GetCurrentBallPrefab(), StackScene::BallTemplateName(1));
}

TEST_F(AssetsManagerTest, LightBackgroundStandsInForBackgroundZeroOnly) {
  AssetsManager* assets = MakeAssets();
  GameSettings::light_background_android = 1;
  // Writing the setting directly raises no event, so the background has to be applied again by
  // hand. The selected item is still 0; only the shown index moves to 6.
  assets->OnBgSetsChanged();
  EXPECT_EQ(assets->ShownBackgroundIndex(), 6);
  EXPECT_EQ(assets->bgSprite->sprite()->name, "bg_light");
  EXPECT_FALSE(assets->darkTheme);
  EXPECT_EQ(assets->GetCurrentTubePrefab(), StackScene::TubeTemplateName(0, false));
  // The setting is still 1 here, yet background 2 shows its own picture, since the light one
  // replaces item 0 and no other.
  ThemesManager::instance()->SetSelectedItem(Category::Bgs, 2);
  EXPECT_EQ(assets->bgSprite->sprite()->name, "bg_3");
  EXPECT_TRUE(assets->darkTheme);
}

TEST_F(AssetsManagerTest, RemoteLightBackgroundSwitchesAtOnce) {
  AssetsManager* assets = MakeAssets();
  EXPECT_EQ(assets->bgSprite->sprite()->name, "bg_1");
  // The fill raises remoteValuesApplied, and the manager answers it by applying the background
  // again, so OnBgSetsChanged is not called here. Filling 1 and then 0 checks the switch both
  // ways.
  GameSettings::FillRemoteConfigValues({{"light_background_android", RemoteConfigValue(int64_t(1))}});
  EXPECT_EQ(assets->bgSprite->sprite()->name, "bg_light");
  EXPECT_FALSE(assets->darkTheme);
  GameSettings::FillRemoteConfigValues({{"light_background_android", RemoteConfigValue(int64_t(0))}});
  EXPECT_EQ(assets->bgSprite->sprite()->name, "bg_1");
  EXPECT_TRUE(assets->darkTheme);
}

TEST_F(AssetsManagerTest, RemoteValuesReachTheBackgroundAndEveryOtherListener) {
  AssetsManager* assets = MakeAssets();
  // Another part of the game hearing the same fill does not take the background's place.
  int fills = 0;
  // The listener lasts only as long as the returned handle, so the handle must be kept in a
  // variable. It is declared after the counter it captures by reference and is therefore destroyed
  // first.
  auto other =
      GameSettings::remoteValuesApplied.AddScopedListener([&](const std::vector<std::string>&) { ++fills; });
  GameSettings::FillRemoteConfigValues({{"light_background_android", RemoteConfigValue(int64_t(1))}});
  EXPECT_EQ(assets->bgSprite->sprite()->name, "bg_light");
  EXPECT_EQ(fills, 1);
  // A fill without the key leaves the background as it is shown.
  GameSettings::light_background_android = 0;
  // The setting was just put back to 0 by hand, so applying the background on this fill would
  // bring "bg_1" back. That "bg_light" stays shows the manager looks at which keys were filled,
  // while the count of 2 shows the event itself still went out.
  GameSettings::FillRemoteConfigValues({{"max_hints_count", RemoteConfigValue(int64_t(4))}});
  EXPECT_EQ(assets->bgSprite->sprite()->name, "bg_light");
  EXPECT_EQ(fills, 2);
}

TEST_F(AssetsManagerTest, SelectionsAndBackgroundsAreAnnounced) {
  AssetsManager* assets = MakeAssets();
  std::vector<std::pair<Category, int>> selections;
  std::vector<std::vector<int>> backgrounds;  // shown, dark, kind changed
  // Both handles must stay alive to the end of the test, and both vectors are declared before them
  // because the listeners write to them by reference.
  auto a = ThemesManager::changed.AddScopedListener(
      [&](Category category, int32_t index) { selections.emplace_back(category, index); });
  auto b = AssetsManager::changed.AddScopedListener([&](const AssetsManager::BackgroundChange& change) {
    backgrounds.push_back({change.shownBackground, change.darkTheme, change.darkThemeChanged});
  });
  ThemesManager* themes = ThemesManager::instance();
  themes->SetSelectedItem(Category::Tubes, 2);
  themes->SetSelectedItem(Category::Balls, 1);
  themes->SetSelectedItem(Category::Bgs, 2);
  GameSettings::light_background_android = 1;
  themes->SetSelectedItem(Category::Bgs, 0);   // the light background stands in: the tubes change kind
  themes->SetSelectedItem(Category::Bgs, 40);  // refused: nothing announced
  EXPECT_EQ(selections,
            (std::vector<std::pair<Category, int>>{
                {Category::Tubes, 2}, {Category::Balls, 1}, {Category::Bgs, 2}, {Category::Bgs, 0}}));
  // Tube and ball selections announce no background. Item 2 gives {2, 1, 0}: shown as itself,
  // dark, same kind as before. Item 0 with the light setting on gives {6, 0, 1}: entry 6 shown,
  // light, kind changed. Note that the selection reports index 0 while the background reports 6.
  EXPECT_EQ(backgrounds, (std::vector<std::vector<int>>{{2, 1, 0}, {6, 0, 1}}));
  EXPECT_FALSE(assets->darkTheme);
}

TEST_F(AssetsManagerTest, BackgroundWithoutAPictureHidesItAndStillAppliesTheColour) {
  AssetsManager* assets = MakeAssets();
  // The entry is altered before it is selected, so the change takes effect on the selection.
  // Without a picture the sprite is switched off, but the camera's colour and the light or dark
  // kind must still follow the entry.
  assets->themesSets[1].themeSprite = nullptr;
  assets->themesSets[1].color = {0.1f, 0.2f, 0.3f, 1};
  assets->themesSets[1].isDarkTheme = false;
  ThemesManager::instance()->SetSelectedItem(Category::Bgs, 1);
  EXPECT_FALSE(assets->bgSprite->enabled());
  EXPECT_EQ(camera->backgroundColor(), (engine::Color{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_FALSE(assets->darkTheme);
  // The next background that has a picture must switch the sprite on again, or one missing picture
  // would hide all later ones.
  ThemesManager::instance()->SetSelectedItem(Category::Bgs, 2);
  EXPECT_TRUE(assets->bgSprite->enabled());
}

TEST_F(AssetsManagerTest, BackgroundCoversTheViewOfAnyWindow) {
  struct Case {
    int width, height;
    float scale;  // the 9 x 16 picture under a camera of size 7
  };
  // A camera of size 7 sees 14 units in height. At 1920x1080 the view is 14 * 16/9 = 24.89 wide,
  // and 24.89 / 9 gives a scale of about 2.77; the square window needs 14 / 9. The tall window
  // would need only 0.875, but the expected scale stays 1, so the picture is not shrunk there.
  const Case cases[] = {{1080, 1920, 1.0f}, {1920, 1080, 14 * (16.0f / 9) / 9}, {1000, 1000, 14.0f / 9}};
  AssetsManager* assets = MakeAssets();
  // The camera is moved off the origin so that the position checks show the picture following it;
  // at the origin a picture that never moved would pass too.
  camera->transform()->set_position({0.5f, 2, -10});
  camera->set_orthographicSize(7);
  for (const Case& c : cases) {
    camera->set_aspect(float(c.width) / float(c.height));
    // The fit is made during a frame, so a changed aspect shows in the scale only after one has
    // run.
    Frames(1);
    const engine::Transform* t = assets->bgSprite->transform();
    EXPECT_NEAR(t->localScale().x, c.scale, 1e-4f) << c.width << "x" << c.height;
    EXPECT_NEAR(t->position().x, 0.5f, 1e-5f);
    EXPECT_NEAR(t->position().y, 2.0f, 1e-5f);
    const engine::Rect drawn = assets->bgSprite->bounds();
    // halfExtents is half the view, hence the doubling. The small allowance takes up float
    // rounding where the picture exactly fits the view.
    EXPECT_GE(drawn.width + 1e-3f, 2 * camera->halfExtents().x);
    EXPECT_GE(drawn.height + 1e-3f, 2 * camera->halfExtents().y);
  }
}

TEST_F(AssetsManagerTest, SecondCopyDestroysItself) {
  AssetsManager* first = MakeAssets();
  // The first manager already holds the instance, so the second removes itself in the next frame.
  // Its pointer must not be followed after that frame.
  AssetsManager* second = SkinLooks::BuildAssetsManager();
  Frames(1);
  EXPECT_EQ(AssetsManager::instance.get(), first);
  EXPECT_EQ(CountLive<AssetsManager>(), 1);
  (void)second;
}

TEST_F(AssetsManagerTest, MissingSetsAreSaidAndGiveNothing) {
  AssetsManager* assets = MakeAssets();
  // ThemesManager still counts four tube sets, so it accepts item 3 although the catalogue now
  // ends at 0. Both template questions then answer with an empty name and a warning instead of
  // reading past the list.
  assets->tubesSets.resize(1);
  ThemesManager::instance()->SetSelectedItem(Category::Tubes, 3);
  EXPECT_EQ(assets->GetCurrentTubePrefab(), "");
  EXPECT_EQ(assets->GetMaskedTubePrefab(), "");
  EXPECT_TRUE(Warned("no tube set 3"));
}

TEST_F(AssetsManagerTest, SkinsSectionOfTheStateDump) {
  MakeAssets();
  ThemesManager::instance()->SetSelectedItem(Category::Tubes, 1);
  const nlohmann::json dump = engine::StateDump::Build();
  ASSERT_TRUE(dump.contains("skins"));
  const nlohmann::json& skins = dump["skins"];
  EXPECT_EQ(skins["darkTheme"], true);
  EXPECT_EQ(skins["backgroundSprite"], "bg_1");
  EXPECT_EQ(skins["tubePrefab"], StackScene::TubeTemplateName(1, true));
  // Status "1200" reads item by item: 0 is unlocked, 1 is selected, 2 and 3 are locked.
  EXPECT_EQ(skins["themes"]["tubes"]["status"], "1200");
  EXPECT_EQ(skins["themes"]["tubes"]["selected"], 1);
}

// --- the board's pools --------------------------------------------------------------------------

TEST_F(AssetsManagerTest, ChangingTheTubeSetEmptiesOnlyTheTubePool) {
  OpenStack();
  ASSERT_NE(gm(), nullptr);
  ASSERT_GT(gm()->stacks.size(), 0u);
  EXPECT_EQ(gm()->stacks[0]->tubeAnimation, TubeAnimation::Glowing);
  const int onBoard = int(gm()->stacks.size());
  gm()->ClearCurrentLevel();
  // Clearing the level puts every tube into the pool, so the counts must match. With none left on
  // the board, the check for zero live tubes further down holds only if the pooled ones are truly
  // destroyed.
  ASSERT_EQ(int(gm()->StackObjectPool.size()), onBoard);
  const size_t pooledBalls = gm()->BallBehaviourPool.size();
  ASSERT_GT(pooledBalls, 0u);

  ThemesManager::instance()->SetSelectedItem(Category::Tubes, 2);
  EXPECT_TRUE(gm()->StackObjectPool.empty());
  EXPECT_EQ(gm()->BallBehaviourPool.size(), pooledBalls);
  // Emptying the pool destroys its tubes, and the frame lets that destruction finish before live
  // objects are counted.
  Frames(1);
  EXPECT_EQ(CountLive<StackObject>(), 0);

  gm()->LoadCurrentLevel(false);
  // The same level is loaded again, so as many tubes must return, now built from set 2: the
  // Dancing animation instead of the Glowing one of set 0.
  ASSERT_EQ(int(gm()->stacks.size()), onBoard);
  for (const auto& tube : gm()->stacks) {
    EXPECT_EQ(tube->tubeAnimation, TubeAnimation::Dancing);
    EXPECT_EQ(tube->mainSpriteRenderer->sprite()->name, "tube_set3_dark");
  }
  EXPECT_TRUE(gm()->BallBehaviourPool.empty());  // the balls came back out of their pool
}

// The mirror of the tube test: a new ball set makes the pooled balls useless, while the pooled
// tubes still fit and must be kept.
TEST_F(AssetsManagerTest, ChangingTheBallSetEmptiesOnlyTheBallPool) {
  OpenStack();
  ASSERT_NE(gm(), nullptr);
  gm()->ClearCurrentLevel();
  const size_t pooledTubes = gm()->StackObjectPool.size();
  ThemesManager::instance()->SetSelectedItem(Category::Balls, 1);
  EXPECT_TRUE(gm()->BallBehaviourPool.empty());
  EXPECT_EQ(gm()->StackObjectPool.size(), pooledTubes);
  Frames(1);
  EXPECT_EQ(CountLive<BallBehaviour>(), 0);

  gm()->LoadCurrentLevel(false);
  int balls = 0;
  for (const auto& tube : gm()->stacks)
    for (const auto& ball : tube->balls) {
      ++balls;
      const std::string name = ball->myRenderer->sprite()->name;
      // rfind with position 0 can match only at the very start, so this tests for a prefix. Ball
      // set 1 has pictures named "ball_set2_", and the hidden look has to change with it.
      EXPECT_EQ(name.rfind("ball_set2_", 0), 0u) << name;
      EXPECT_EQ(ball->hideSprite->sprite()->name, "ball_set2_hidden");
    }
  // Without this check a board with no balls would skip the loops and pass.
  EXPECT_GT(balls, 0);
}

TEST_F(AssetsManagerTest, ChangingTheBackgroundKindEmptiesTheTubePoolOnly) {
  OpenStack();
  ASSERT_NE(gm(), nullptr);
  gm()->ClearCurrentLevel();
  const size_t tubes = gm()->StackObjectPool.size(), balls = gm()->BallBehaviourPool.size();
  ASSERT_GT(tubes, 0u);
  // Another dark background: the pooled night tubes still fit.
  ThemesManager::instance()->SetSelectedItem(Category::Bgs, 2);
  // Backgrounds 0 and 2 are both dark, so the tube template's name stays the same and nothing
  // needs rebuilding.
  EXPECT_EQ(gm()->StackObjectPool.size(), tubes);
  // A light one: they do not.
  ThemesManager::instance()->SetSelectedItem(Category::Bgs, 5);
  EXPECT_TRUE(gm()->StackObjectPool.empty());
  // Balls are kept because their template depends on the ball set alone; only the picture on them
  // depends on the background.
  EXPECT_EQ(gm()->BallBehaviourPool.size(), balls);
  gm()->LoadCurrentLevel(false);
  for (const auto& tube : gm()->stacks)
    EXPECT_EQ(tube->mainSpriteRenderer->sprite()->name, "tube_set1_light");
  // On a light background a white ball borrows the generic look; the pooled balls are given their
  // pictures again as they join their tubes.
  int blacks = 0;
  for (const auto& tube : gm()->stacks) {
    for (const auto& ball : tube->balls) {
      const std::string name = ball->myRenderer->sprite()->name;
      if (ball->BallColor == BallColor::White) {
        EXPECT_EQ(name, "ball_set1_generic");
      }
      if (ball->BallColor == BallColor::Black) {
        EXPECT_EQ(name, "ball_set1_black");  // on the night background it was the generic look
        ++blacks;
      }
    }
  }
  // At least one black ball must have been seen, or the picture check above would have proved
  // nothing. White balls are not counted, so the level need not hold one.
  EXPECT_GT(blacks, 0);
}

// A change of background kind empties the pool but leaves standing tubes alone. The manager's kind
// and template name turn light at once, so until the next setup the board shows "tube_set1_dark"
// while new tubes would be light.
TEST_F(AssetsManagerTest, TubesOnTheBoardKeepTheirLookUntilTheBoardIsSetUpAgain) {
  OpenStack();
  ASSERT_NE(gm(), nullptr);
  const size_t tubes = gm()->stacks.size();
  ThemesManager::instance()->SetSelectedItem(Category::Bgs, 5);
  EXPECT_EQ(gm()->stacks.size(), tubes);
  EXPECT_FALSE(AssetsManager::instance->darkTheme);
  EXPECT_EQ(gm()->stacks[0]->mainSpriteRenderer->sprite()->name, "tube_set1_dark");
  EXPECT_EQ(AssetsManager::instance->GetCurrentTubePrefab(), StackScene::TubeTemplateName(0, false));
}

}  // namespace
