// A label bound to a table entry: set when it is enabled, again when the player picks another
// language (a hidden label catches up when it is shown), its copy follows on its own, and a key the
// table lacks shows the key.
#include "ui/UpdateLocalizedText.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Localization.h"
#include "engine/Resources.h"
#include "engine/ui/Text.h"
#include "tests/engine/UiFixture.h"

namespace {

class UpdateLocalizedTextTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    engine::Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/assets");
    engine::Localization::Reload();
    engine::Localization::SetSelectedLocale(std::string_view("en"));
    canvas = MakeCanvas();
  }
  void TearDown() override {
    engine::Localization::SetSelectedLocale(std::string_view("en"));
    UiFixture::TearDown();
  }
  engine::Text* Label(const std::string& key) {
    engine::RectTransform* rt = MakeRect("Label", canvas, {0, 0}, {600, 100});
    auto* text = rt->gameObject()->AddComponent<engine::Text>();
    auto* localized = rt->gameObject()->AddComponent<UpdateLocalizedText>();
    localized->Key = key;
    localized->Refresh();
    return text;
  }
  engine::Canvas* canvas = nullptr;
};

TEST_F(UpdateLocalizedTextTest, FollowsTheLanguageWhileShownAndCatchesUpWhenShownAgain) {
  engine::Text* shown = Label("Classic");
  engine::Text* hidden = Label("Casual");
  Frame();
  EXPECT_EQ(shown->text(), "Classic");
  EXPECT_EQ(hidden->text(), "Casual");

  hidden->gameObject()->SetActive(false);
  engine::Localization::SetSelectedLocale(std::string_view("fr"));
  EXPECT_EQ(shown->text(), "Classique");
  EXPECT_EQ(hidden->text(), "Casual") << "a hidden label waits";
  engine::Localization::SetSelectedLocale(std::string_view("de"));
  hidden->gameObject()->SetActive(true);
  EXPECT_EQ(hidden->text(), engine::Localization::GetTable("Map").GetLocalizedString("Casual"));
  EXPECT_EQ(shown->text(), "Klassisch");

  // A copy of the label follows by itself; the original, destroyed, is never called again.
  engine::GameObject* copy = engine::Instantiate(shown->gameObject(), canvas->transform());
  engine::Destroy(shown->gameObject());
  Frame();
  engine::Localization::SetSelectedLocale(std::string_view("ja"));
  EXPECT_EQ(copy->GetComponent<engine::Text>()->text(), "クラシック");
}

TEST_F(UpdateLocalizedTextTest, AKeyTheTableLacksShowsTheKeyAndNoKeyLeavesTheText) {
  engine::Text* unknown = Label("NoSuchEntry");
  EXPECT_EQ(unknown->text(), "NoSuchEntry");
  engine::Text* none = Label("");
  none->set_text("as built");
  engine::Localization::SetSelectedLocale(std::string_view("tr"));
  EXPECT_EQ(none->text(), "as built");
}

}  // namespace
