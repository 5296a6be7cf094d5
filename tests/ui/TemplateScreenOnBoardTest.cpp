// The template screen follows the real board: once it has had its first frame, every level the board
// sets up opens it on that level's number, and a screen that is gone is no longer called.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "tests/board/StackSceneFixture.h"
#include "ui/TemplateScreen.h"

namespace {

class TemplateScreenOnBoardTest : public StackSceneFixture {};

TEST_F(TemplateScreenOnBoardTest, OpensOnEveryLevelTheBoardSetsUp) {
  Open(0, 3);
  TemplateScreen* screen = TemplateScreen::Build();
  Frames(1);  // its Start subscribes to the board
  ASSERT_FALSE(screen->isOpen());

  gm()->LoadCurrentLevel(false);
  Seconds(0.2);
  EXPECT_TRUE(screen->isOpen());
  EXPECT_EQ(screen->title->text(), "Level 3");

  screen->Close();
  engine::Destroy(screen->gameObject());
  Frames(1);
  gm()->LoadCurrentLevel(false);  // the listener went with the screen: nothing is called
  Seconds(0.2);
  EXPECT_EQ(gm()->levelLoaded.listenerCount(), 0);
}

}  // namespace
