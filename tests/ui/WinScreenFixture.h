#pragma once
// The game scene "Stack" with its win screen, lost-star panel and gem layer, wired to the game screen
// as the game runs: the win screen opens when the board says it is due, gems fly to the HUD's gem
// counter. Product
// analytics is the scripted double, so the events sent can be read back. The levels of "Classic" are one pour
// from a win.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Localization.h"
#include "engine/StateDump.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "platform/PlatformServices.h"
#include "platform/ScriptedProductAnalytics.h"
#include "progress/StarsManager.h"
#include "services/ServicesUi.h"
#include "tests/services/ServicesSceneFixture.h"
#include "ui/GemsAnimation.h"
#include "ui/LoseStars.h"
#include "ui/WinScreenGoal.h"
#include "ui/UIManager.h"
#include "ui/WinScreenStart.h"

class WinScreenFixture : public ServicesSceneFixture {
 protected:
  // Tube 2's ball onto tube 1 wins: Tap(2), Tap(1).
  static constexpr const char* kOnePourLevel = "[[1,1,1,1],[2,2,2],[2],[]]";

  void SetUp() override {
    ServicesSceneFixture::SetUp();
    services_ = services;
    engine::Localization::SetSelectedLocale(std::string_view("en"));
  }
  void TearDown() override {
    ServicesSceneFixture::TearDown();
    engine::Localization::SetSelectedLocale(std::string_view("en"));
    StarsManager::oldStars = {};
    StarsManager::newStars = {};
  }

  // Level `level` of "Classic" with `maxLevel` the highest reached (the level itself by default),
  // and the screens over it.
  void OpenLevel(int level, int maxLevel = -1) {
    UseLevels("classic", std::vector<std::string>(20, kOnePourLevel));
    Open(1, level, maxLevel);
    BuildScreens();
  }

  // The scene's own win screen, lost-star panel and gem layer, as the game screen has them wired.
  void BuildScreens() {
    UIManager* ui = UIManager::Instance.get();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->WinScreen);
    screen = ui->WinScreen->GetComponent<WinScreenStart>();
    lose = dynamic_cast<LoseStars*>(ui->loseStars.get());
    gems = GemsAnimation::instance.get();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(lose, nullptr);
    ASSERT_NE(gems, nullptr);
    counter = dynamic_cast<engine::RectTransform*>(gems->targetPosInGame.get());
    ASSERT_NE(counter, nullptr);
    Frames(1);
  }

  void WinByOnePour() {
    Tap(2);
    Tap(1);
  }
  // Shows the win screen at once, as after a win, with the stars before and after it.
  void OpenScreen(std::array<bool, 3> before, std::array<bool, 3> after) {
    StarsManager::oldStars = before;
    StarsManager::newStars = after;
    screen->gameObject()->SetActive(true);
  }
  void CloseScreen() { screen->gameObject()->SetActive(false); }

  WinScreenGoal* Row(int goal) const { return screen->goals.at(size_t(goal)).get(); }
  bool AllRowsFinished() const {
    for (int goal = 0; goal < 3; ++goal)
      if (!Row(goal)->finished) return false;
    return true;
  }
  // Frames until every row has finished (at most 5 s); false if they never do.
  bool RunUntilRowsFinished() {
    for (int k = 0; k < 300 && !AllRowsFinished(); ++k) Frames(1);
    return AllRowsFinished();
  }

  const std::vector<ScriptedProductAnalytics::Event>& AnalyticsEvents() {
    return services_->As<ScriptedProductAnalytics>()->events();
  }
  std::vector<ScriptedProductAnalytics::Event> LevelCompletes() {
    std::vector<ScriptedProductAnalytics::Event> out;
    for (const auto& e : AnalyticsEvents())
      if (e.kind == "LevelComplete") out.push_back(e);
    return out;
  }

  // The summaries of every component of this type in the dump's scene tree, in tree order.
  static std::vector<nlohmann::json> InDump(const std::string& type) {
    std::vector<nlohmann::json> found;
    const nlohmann::json dump = engine::StateDump::Build();
    auto walk = [&](auto&& self, const nlohmann::json& object) -> void {
      for (const nlohmann::json& c : object.value("components", nlohmann::json::array()))
        if (c.value("type", "") == type) found.push_back(c);
      for (const nlohmann::json& child : object.value("children", nlohmann::json::array())) self(self, child);
    };
    for (const nlohmann::json& scene : dump["scenes"])
      for (const nlohmann::json& object : scene["objects"]) walk(walk, object);
    return found;
  }

  static std::string SpriteName(const engine::Image* image) {
    return image && image->sprite ? image->sprite->name : "";
  }

  std::shared_ptr<PlatformServices> services_;
  engine::RectTransform* counter = nullptr;
  GemsAnimation* gems = nullptr;
  WinScreenStart* screen = nullptr;
  LoseStars* lose = nullptr;
};
