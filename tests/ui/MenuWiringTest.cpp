// What is around a level, on the real scene: the levels map in the levels page (its header in place
// of the page's bar, the close button clear of its path buttons, a level tapped is played, or the
// lives popup without lives, its scrolling reported), the shop opened from the start screen and
// leaving the balance shown, the start screen's decoration that never takes a tap and whose
// particles follow the screen shown, and a language chosen in the selector re-labelling them all.
#include "scenes/MenuWiring.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "decor/MenuDecoration.h"
#include "decor/MenuParticle.h"
#include "decor/UiHoverAnimation.h"
#include "engine/Input.h"
#include "engine/Localization.h"
#include "engine/Screen.h"
#include "engine/StateDump.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/ScriptedAppServices.h"
#include "progress/GemsManager.h"
#include "progress/LivesManager.h"
#include "tests/services/ServicesSceneFixture.h"
#include "ui/LevelButtonAction.h"
#include "ui/LevelsMap.h"
#include "ui/ShopHandler.h"
#include "ui/UIManager.h"

using engine::GameObject;
using engine::Vector2;

namespace {

const std::string kBoard = "[[1,1,2,2],[2,2,1,1],[],[]]";

class MenuWiringTest : public ServicesSceneFixture {
 protected:
  void SetUp() override {
    ServicesSceneFixture::SetUp();
    engine::Screen::SetResolution(540, 960);
    UseLevels("Levels", std::vector<std::string>(124, kBoard));
    GameSettings::SelectedPathIndex(0);
    GameSettings::MaxLevel(4);
    GameSettings::CurrentLevel(4);
    // The services stay silent: the game waits on its start screen.
    Double<ScriptedAppServices>().script.dependencyUpdates = -1;
    BuildScene();
    Seconds(0.5);
  }
  void TearDown() override {
    ServicesSceneFixture::TearDown();
    engine::Screen::Reset();
    engine::Localization::SetSelectedLocale("en");
  }
  UIManager* ui() const { return UIManager::Instance.get(); }
  LevelsMap* map() const {
    GameObject* holder = ui()->levelsMapHolder->gameObject();
    return holder->GetComponentInChildren<LevelsMap>(true);
  }
  void Press(const std::string& name) {
    EXPECT_TRUE(engine::EventSystem::PressByName(name)) << name;
    Frames(1);
  }
  void TapAt(Vector2 at) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, at);
    Frames(1);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at);
    Frames(2);
  }
  static engine::Rect RectOf(const std::string& name) {
    GameObject* go = GameObject::Find(name);
    EXPECT_NE(go, nullptr) << name;
    return static_cast<engine::RectTransform*>(go->transform())->GetScreenRect();
  }
  static bool Overlap(const engine::Rect& a, const engine::Rect& b) { return a.Overlaps(b); }
  static engine::Text* Label(const std::string& path) {
    for (GameObject* root : {GameObject::Find(UIManager::kStartScreenName)})
      if (engine::Transform* t = root->transform()->Find(path))
        return t->gameObject()->GetComponent<engine::Text>();
    return nullptr;
  }
  static std::string Tr(const std::string& key) {
    return engine::Localization::GetTable("Map").GetLocalizedString(key);
  }
  // Opens the levels page and lets the map build and settle on the current level.
  void OpenLevels() {
    Press(UIManager::kLevelsButton);
    Seconds(1.5);
    ASSERT_NE(map(), nullptr);
    ASSERT_TRUE(map()->ready);
  }
};

TEST_F(MenuWiringTest, TheMapPlaysALevelTappedOrAsksForLivesAndReportsItsScroll) {
  ASSERT_EQ(ui()->ScreenShown(), "start");
  OpenLevels();
  EXPECT_EQ(ui()->ScreenShown(), "levels");
  // The map's header replaces the page's bar; the close button sits clear of the path buttons.
  EXPECT_FALSE(GameObject::Find("LevelsBar") && GameObject::Find("LevelsBar")->activeInHierarchy());
  ASSERT_NE(GameObject::Find(LevelsMap::kHeaderName), nullptr);
  const engine::Rect close = RectOf(UIManager::kLevelsCloseButton);
  for (const char* other : {LevelsMap::kPrevPathName, LevelsMap::kNextPathName, LevelsMap::kTitleName})
    EXPECT_FALSE(Overlap(close, RectOf(other))) << other;
  EXPECT_GT(close.width, 40.0f) << "a button a finger can press on a small phone";

  // Scrolling is reported to the game screen.
  int scrolls = 0;
  auto listener = ui()->ScrollChanged.AddScopedListener([&] { ++scrolls; });
  engine::Input::InjectMouseScroll({0, -1});
  Frames(2);
  EXPECT_GT(scrolls, 0);

  // A tap on an open level plays it, without an interstitial.
  map()->ScrollToLevel(2);
  Seconds(1.5);
  LevelButtonAction* two = map()->ButtonOf(2);
  ASSERT_NE(two, nullptr);
  TapAt(two->ScreenRect().center());
  Seconds(0.3);
  EXPECT_EQ(ui()->ScreenShown(), "game");
  EXPECT_EQ(GameSettings::CurrentLevel(), 2);
  EXPECT_EQ(TubeCount(), 4);

  // Back on the start screen with no lives: a level tapped opens the lives popup instead.
  Press(UIManager::kHomeButton);  // before the first move it goes back without asking
  ASSERT_EQ(ui()->ScreenShown(), "start");
  GameSettings::TimeToGetMaxLives(LivesManager::GetTimeNow() + GameSettings::MaxLivesCount * 600);
  LivesManager::instance->UpdateLivesUI();
  OpenLevels();
  map()->ScrollToLevel(1);
  Seconds(1.5);
  TapAt(map()->ButtonOf(1)->ScreenRect().center());
  Seconds(0.3);
  EXPECT_EQ(ui()->ScreenShown(), "levels");
  bool livesPopup = false;
  const nlohmann::json screens = engine::StateDump::Build()["screens"];
  for (const auto& p : screens["popups"]) livesPopup |= p == "GetMoreLivePopup";
  EXPECT_TRUE(livesPopup) << engine::StateDump::Build()["screens"]["popups"].dump() << " lives "
                          << LivesManager::instance->GetCurrentLiveCount();
  EXPECT_EQ(GameSettings::CurrentLevel(), 2) << "no level was entered";

  // The close button leaves for the start screen, whose play button names the highest level of the
  // path as it is now (a win or another path changes it while the start screen is hidden).
  Press("LivesPopupClose");
  GameSettings::MaxLevel(7);
  Press(UIManager::kLevelsCloseButton);
  EXPECT_EQ(ui()->ScreenShown(), "start");
  const std::string playLevel = engine::StateDump::Build()["screens"]["hud"]["playLevel"];
  EXPECT_EQ(playLevel, engine::Localization::GetTable("Map").GetLocalizedString("StartPlayLevel", {"7"}));
}

TEST_F(MenuWiringTest, TheDecorationLiesUnderTheWidgetsTakesNoTapAndItsParticlesFollowTheScreen) {
  GameObject* start = ui()->StartScreen.get();
  GameObject* deco = GameObject::Find(MenuDecoration::kRootName);
  ASSERT_NE(deco, nullptr);
  EXPECT_EQ(deco->transform()->parent(), start->transform());
  EXPECT_EQ(deco->transform()->GetSiblingIndex(), 1) << "right over the veil, under every widget";
  // No picture of it takes the pointer: a tap anywhere on it reaches the screen's widgets or nothing.
  for (engine::Image* image : deco->GetComponentsInChildren<engine::Image>(true))
    EXPECT_FALSE(image->raycastTarget) << image->gameObject()->name;
  const Vector2 tube = static_cast<engine::RectTransform*>(deco->transform()->Find(MenuDecoration::kTubeName))
                           ->GetScreenRect()
                           .center();
  GameObject* hit = engine::EventSystem::RaycastTop(tube);
  EXPECT_TRUE(!hit || !hit->transform()->IsChildOf(deco->transform())) << hit->name;
  // The play button pulses.
  EXPECT_NE(GameObject::Find(UIManager::kPlayButton)->GetComponent<UiHoverAnimation>(), nullptr);

  // The particles stay in the decoration's layer, under the widgets, through a visit to the levels
  // page and back (they follow the win screen only).
  auto particleParents = [this] {
    std::set<engine::Transform*> parents;
    for (const auto& go : engine_->objects())
      if (go && !go->destroyPending() && go->GetComponent<MenuParticle>())
        parents.insert(go->transform()->parent());
    return parents;
  };
  ASSERT_FALSE(particleParents().empty());
  for (engine::Transform* parent : particleParents()) EXPECT_TRUE(parent->IsChildOf(deco->transform()));
  OpenLevels();
  Press(UIManager::kLevelsCloseButton);
  Frames(2);
  for (engine::Transform* parent : particleParents()) EXPECT_TRUE(parent->IsChildOf(deco->transform()));
}

TEST_F(MenuWiringTest, TheShopOpensFromTheStartScreenAndALanguageChosenRelabelsEveryScreen) {
  Press(UIManager::kShopButton);
  ShopHandler* shop = ShopHandler::instance.get();
  ASSERT_NE(shop, nullptr);
  EXPECT_TRUE(shop->isOpen());
  EXPECT_EQ(ui()->shop.get(), shop->gameObject());
  // The start screen's counters do not show through the shop's veil beside its own.
  EXPECT_FALSE(GameObject::Find("StartGems") && GameObject::Find("StartGems")->activeInHierarchy());
  GemsManager::AddGems(450);
  Press(ShopHandler::kCloseButtonName);
  EXPECT_FALSE(shop->isOpen());
  EXPECT_EQ(ui()->menuGemsTxt->text(), std::to_string(GemsManager::Gems()));
  EXPECT_TRUE(ui()->menuGemsTxt->gameObject()->activeInHierarchy());

  // German, chosen in the selector as a player chooses it.
  Press(UIManager::kLanguageDropdown);
  Press("Item 4: Deutsch");
  EXPECT_EQ(engine::Localization::SelectedLocaleIndex(), 4);
  EXPECT_EQ(GameSettings::DeviceLanguageIndex(), 4);
  const std::string play = Tr("StartPlay");
  EXPECT_NE(play, "Play");
  EXPECT_EQ(GameObject::Find(UIManager::kPlayButton)
                ->transform()
                ->Find("Label")
                ->gameObject()
                ->GetComponent<engine::Text>()
                ->text(),
            play);
  // The levels button's caption box stays clear of its map icon, so a long word shrinks beside it.
  engine::Transform* levels = GameObject::Find(UIManager::kLevelsButton)->transform();
  auto rectOf = [](engine::Transform* t) { return static_cast<engine::RectTransform*>(t)->GetScreenRect(); };
  EXPECT_FALSE(Overlap(rectOf(levels->Find("Label")), rectOf(levels->Find("MapIcon"))));
  OpenLevels();
  EXPECT_EQ(map()->pathTitle->text(), Tr("Challenge"));
  Press(UIManager::kLevelsCloseButton);
  Press(UIManager::kShopButton);
  engine::Text* ballsTab =
      shop->ballsBtnCategory->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>();
  EXPECT_EQ(ballsTab->text(), Tr("ShopBalls"));
  // A language chosen while the shop shows (a script can) re-labels it at once.
  engine::Localization::SetSelectedLocale(std::string_view("fr"));
  EXPECT_EQ(ballsTab->text(), Tr("ShopBalls"));
  EXPECT_NE(ballsTab->text(), "Balls");
  // Escape closes the shop as its close button does.
  engine::Input::InjectKey(engine::KeyCode::Escape, true);
  Frames(1);
  engine::Input::InjectKey(engine::KeyCode::Escape, false);
  Frames(1);
  EXPECT_FALSE(shop->isOpen());
  EXPECT_TRUE(ui()->menuGemsTxt->gameObject()->activeInHierarchy());
}

}  // namespace
