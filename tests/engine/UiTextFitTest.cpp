// Labels that shrink to fit their box: the size chosen is the largest that fits, never below the
// floor, and it follows a change of text (and the outline copies follow the label).
#include <gtest/gtest.h>

#include "engine/ui/TextFit.h"
#include "tests/engine/UiFixture.h"

namespace {

class UiTextFitTest : public UiFixture {
 protected:
  engine::Text* MakeLabel(engine::Vector2 size, const std::string& text, bool wrap, int maxSize,
                          int minSize) {
    engine::RectTransform* rt = MakeRect("Label", MakeCanvas(), {0, 0}, size);
    auto* label = rt->gameObject()->AddComponent<engine::Text>();
    label->bold = true;
    label->wrap = wrap;
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->set_text(text);
    fit = rt->gameObject()->AddComponent<engine::TextFit>();
    fit->maxFontSize = maxSize;
    fit->minFontSize = minSize;
    fit->Fit();
    return label;
  }
  engine::TextFit* fit = nullptr;
};

// The monospace metrics: a bold character is 0.55 of the size wide, a line 1.2 of it tall.
TEST_F(UiTextFitTest, TheLargestSizeThatFitsIsChosenAndNeverLessThanTheFloor) {
  struct Case {
    const char* what;
    engine::Vector2 box;
    const char* text;
    bool wrap;
    int max, min, expected;
  };
  const Case cases[] = {
      {"short caption keeps its size", {400, 100}, "OK", false, 56, 12, 56},
      // 19 characters: 10.45 units per size step against 300 wide.
      {"long caption shrinks to the width", {300, 100}, "ACCEPT AND CONTINUE", false, 56, 12, 28},
      // 9 characters: 4.95 units wide per size step against 400, but 1.2 tall per step against 60.
      {"tall caption shrinks to the height", {400, 60}, "Welcome!!", false, 80, 12, 50},
      {"an impossible fit stops at the floor", {100, 40}, "ACCEPT AND CONTINUE", false, 56, 20, 20},
      // Wrapped: two lines of 9 at 24 are 118.8 wide and 57.6 tall; at 25, 123.75 wide.
      {"wrapped text takes the lines it needs", {120, 120}, "aaaaaaaaa bbbbbbbbb", true, 40, 12, 24},
  };
  for (const Case& c : cases) {
    engine::Text* label = MakeLabel(c.box, c.text, c.wrap, c.max, c.min);
    EXPECT_EQ(label->fontSize, c.expected) << c.what;
    if (c.expected > c.min) {
      EXPECT_TRUE(engine::TextFit::Fits(*label)) << c.what;
    }
    if (c.expected < c.max) {
      label->fontSize = c.expected + 1;
      EXPECT_FALSE(engine::TextFit::Fits(*label)) << c.what << ": one size up still fits";
    }
    label->gameObject()->transform()->parent()->gameObject()->SetActive(false);
  }
}

TEST_F(UiTextFitTest, ANewTextFitsAgain) {
  engine::Text* label = MakeLabel({300, 100}, "OK", false, 56, 12);
  Frame();
  EXPECT_EQ(label->fontSize, 56);
  label->set_text("ACCEPT AND CONTINUE");
  Frame();
  EXPECT_EQ(label->fontSize, 28);
  label->set_text("GO");
  Frame();
  EXPECT_EQ(label->fontSize, 56);
}

}  // namespace
