// The template screen: built closed, opened by the board's level, closed by a tap on its button (once,
// whatever is tapped after), and shown in the state dump; a copy made from the template closes itself.
#include "ui/TemplateScreen.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/StateDump.h"
#include "engine/Templates.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "progress/GameSettings.h"
#include "tests/engine/UiFixture.h"

using engine::Vector2;
using nlohmann::json;

namespace {

class TemplateScreenTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    GameSettings::ResetRunState();
    MakeEventSystem();
  }
  void TearDown() override {
    GameSettings::ResetRunState();
    engine::Templates::Clear();
    UiFixture::TearDown();
  }

  static Vector2 CentreOf(const engine::Component* c) {
    return static_cast<engine::RectTransform*>(c->transform())->GetScreenRect().center();
  }

  // The summary of the first screen component in the dump's scene tree.
  static json ScreenInDump(const json& dump) {
    json found;
    auto walk = [&](auto&& self, const json& object) -> void {
      for (const json& c : object.value("components", json::array()))
        if (c["type"] == "TemplateScreen" && found.is_null()) found = c;
      for (const json& child : object.value("children", json::array())) self(self, child);
    };
    for (const json& scene : dump["scenes"])
      for (const json& object : scene["objects"]) walk(walk, object);
    return found;
  }
  // The texts the canvases show by widget name, as the dump's "ui" section lists them.
  static std::map<std::string, std::string> ShownTexts(const json& dump) {
    std::map<std::string, std::string> texts;
    for (const json& canvas : dump["ui"]["canvases"])
      for (const json& w : canvas["widgets"])
        if (w.contains("text")) texts[w["name"]] = w["text"];
    return texts;
  }
};

TEST_F(TemplateScreenTest, OpensOnTheLevelAndClosesOnceFromItsButton) {
  TemplateScreen* screen = TemplateScreen::Build();
  int closed = 0;
  screen->onClosed.AddListener([&closed] { ++closed; });
  Frame();
  EXPECT_FALSE(screen->isOpen());
  EXPECT_EQ(ScreenInDump(engine::StateDump::Build()),
            (json{{"type", "TemplateScreen"}, {"open", false}, {"title", ""}}));
  EXPECT_TRUE(ShownTexts(engine::StateDump::Build()).empty());

  GameSettings::CurrentLevel(12);
  screen->OnLevelLoaded();
  Frame();
  ASSERT_TRUE(screen->isOpen());
  const json dump = engine::StateDump::Build();
  EXPECT_EQ(ScreenInDump(dump), (json{{"type", "TemplateScreen"}, {"open", true}, {"title", "Level 12"}}));
  const std::map<std::string, std::string> shown = ShownTexts(dump);
  EXPECT_EQ(shown.at(TemplateScreen::kTitleName), "Level 12");
  EXPECT_EQ(shown.at(TemplateScreen::kCloseButtonName), "OK");

  // A finger on the button, as the player would tap it.
  const Vector2 button = CentreOf(screen->closeButton.get());
  Tap(button);
  EXPECT_FALSE(screen->isOpen());
  EXPECT_EQ(closed, 1);
  // The panel is gone: a second tap there reaches nothing, and closing again raises nothing.
  Tap(button);
  screen->Close();
  EXPECT_EQ(closed, 1);

  // The automation presses it by name.
  screen->OnLevelLoaded();
  Frame();
  EXPECT_TRUE(engine::EventSystem::PressByName(TemplateScreen::kCloseButtonName));
  EXPECT_FALSE(screen->isOpen());
  EXPECT_EQ(closed, 2);
}

TEST_F(TemplateScreenTest, ACopyFromTheTemplateClosesItselfOnly) {
  TemplateScreen::RegisterTemplate();
  engine::GameObject* first = engine::Templates::Instantiate(TemplateScreen::kTemplateName);
  ASSERT_NE(first, nullptr);
  TemplateScreen* original = first->GetComponent<TemplateScreen>();
  ASSERT_NE(original, nullptr);
  GameSettings::CurrentLevel(3);
  original->OnLevelLoaded();
  TemplateScreen* copy = engine::Instantiate(first)->GetComponent<TemplateScreen>();
  ASSERT_NE(copy, nullptr);
  Frame();
  ASSERT_TRUE(copy->isOpen());
  EXPECT_NE(copy->closeButton.get(), original->closeButton.get());
  EXPECT_EQ(copy->title->text(), "Level 3");

  copy->closeButton->Press();
  EXPECT_FALSE(copy->isOpen());
  EXPECT_TRUE(original->isOpen());
  original->closeButton->Press();
  EXPECT_FALSE(original->isOpen());
}

}  // namespace
