// A level button writes its number in digit pictures of the table's sizes, 1 to 4 digits, the
// highest digit on the left; a number of five digits shows its lowest four.
#include "ui/LevelButtonAction.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "progress/GameSettings.h"
#include "tests/engine/UiFixture.h"

namespace {

class LevelButtonActionTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    GameSettings::ResetRunState();
    GameSettings::MaxLevel(20000);  // no level catalogue here: every number is open
    canvas_ = MakeCanvas();
  }
  void TearDown() override {
    GameSettings::ResetRunState();
    UiFixture::TearDown();
  }
  engine::Canvas* canvas_ = nullptr;
};

struct DigitsCase {
  int level;
  std::string shown;
  float sx, sy, ox;
};

TEST_F(LevelButtonActionTest, NumbersOfOneToFourDigitsFitTheirButton) {
  for (DigitsCase c : {DigitsCase{7, "7", 1.5f, 1.5f, 0}, DigitsCase{42, "42", 1.2f, 1.2f, 0.25f},
                       DigitsCase{512, "512", 0.9f, 0.9f, 0.4f}, DigitsCase{1000, "1000", 0.7f, 0.9f, 0.45f},
                       DigitsCase{12345, "2345", 0.7f, 0.9f, 0.45f}}) {
    SCOPED_TRACE(c.level);
    LevelButtonAction* button = LevelButtonAction::Build(canvas_->transform());
    button->FillLevelAction(c.level, 1);
    EXPECT_EQ(button->ShownNumber(), c.shown);
    ASSERT_EQ(button->digitObjects.size(), c.shown.size());
    const size_t n = c.shown.size();
    for (size_t k = 0; k < n; ++k) {
      engine::Transform* t = button->digitObjects[k]->transform();
      // Units at +ox, the highest digit at -ox, evenly between.
      const float x = n == 1 ? c.ox : (1 - float(k) / float(n - 1)) * 2 * c.ox - c.ox;
      EXPECT_NEAR(t->localPosition().x, x * LevelButtonAction::kDigitUnit, 1e-3) << k;
      EXPECT_FLOAT_EQ(t->localScale().x, c.sx);
      EXPECT_FLOAT_EQ(t->localScale().y, c.sy);
      // Every digit lies inside the button's number box.
      EXPECT_LE(std::fabs(t->localPosition().x) + LevelButtonAction::kDigitWidth * c.sx / 2, 44 + 1e-3);
    }
    engine::Destroy(button->gameObject());
  }
}

TEST_F(LevelButtonActionTest, ALockedButtonHidesItsNumberAndCatchesNoTap) {
  GameSettings::MaxLevel(3);
  LevelButtonAction* button = LevelButtonAction::Build(canvas_->transform());
  button->FillLevelAction(9, 1);
  EXPECT_FALSE(button->unlocked());
  EXPECT_FALSE(button->face->raycastTarget);
  EXPECT_FALSE(button->digitObjects[0]->activeSelf());
  EXPECT_FLOAT_EQ(button->transform()->localScale().x, 0.6f);
  button->LoadLevelButton();  // locked: the current level stays
  EXPECT_EQ(GameSettings::CurrentLevel(), 3);
  // Opened later, it writes its number then.
  GameSettings::MaxLevel(12);
  button->FillLevelAction(9, -1);
  EXPECT_TRUE(button->unlocked());
  EXPECT_EQ(button->ShownNumber(), "9");
  EXPECT_FLOAT_EQ(button->transform()->localScale().x, 1);
}

}  // namespace
