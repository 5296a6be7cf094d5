#pragma once
// The game scene "Stack" with the win screen, the lost-star panel and the gem layer built over it and
// joined to the board as the game screen joins them: the win screen opens when the board says it is
// due, gems fly to a gem counter at the top left of a HUD canvas, where the game screen has it. Product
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
#include "tests/board/StackSceneFixture.h"
#include "ui/GemsAnimation.h"
#include "ui/LoseStars.h"
#include "ui/WinScreenGoal.h"
#include "ui/WinScreenStart.h"

class WinScreenFixture : public StackSceneFixture {
 protected:
  // Tube 2's ball onto tube 1 wins: Tap(2), Tap(1).
  static constexpr const char* kOnePourLevel = "[[1,1,1,1],[2,2,2],[2],[]]";

  void SetUp() override {
    StackSceneFixture::SetUp();
    services_ = PlatformServices::Scripted();
    PlatformServices::SetCurrent(services_);
    engine::Localization::SetSelectedLocale(std::string_view("en"));
  }
  void TearDown() override {
    StackSceneFixture::TearDown();
    PlatformServices::SetCurrent(nullptr);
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

  void BuildScreens() {
    engine::GameObject* hud = engine::GameObject::CreateWith<engine::RectTransform>("Hud");
    auto* canvas = hud->AddComponent<engine::Canvas>();
    canvas->sortingOrder = 10;
    counter = services_ui::Rect("GemCounter", hud->transform(), {300, -100}, {100, 100}, {0, 1});
    gems = GemsAnimation::Build();
    gems->targetPosInGame = counter;
    screen = WinScreenStart::Build();
    lose = LoseStars::Build();
    engine::Ref<WinScreenStart> shown(screen);
    gm()->winScreenDue.AddListener(screen, [shown](const GameplayManager::LevelId&) {
      if (WinScreenStart* s = shown.get()) s->gameObject()->SetActive(true);
    });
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
