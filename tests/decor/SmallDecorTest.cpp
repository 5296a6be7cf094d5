// The small self-running pieces of the menus: bubbles, the background scroll, flickering pictures
// and text, drifting pictures, button pulses, AutoDestroy and TestMovement; and the start screen's
// decoration as the builder makes it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "decor/AutoDestroy.h"
#include "decor/BackGroundMovement.h"
#include "decor/Bubble.h"
#include "decor/FlickringSize.h"
#include "decor/FlickringText.h"
#include "decor/MainMenuTubeAnimation.h"
#include "decor/MenuDecoration.h"
#include "decor/MenuParticle.h"
#include "decor/RandomGram.h"
#include "decor/TestMovement.h"
#include "decor/UiHoverAnimation.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Templates.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/decor/DecorFixture.h"

using namespace engine;

namespace {

using SmallDecorTest = DecorFixture;

// Follows one bubble through 90 simulated seconds and uses a drop in height as the sign of a
// restart. At the speeds checked below, the 400 units from bottom to top take between 10 and 30 s,
// so the run has room for three restarts.
TEST_F(SmallDecorTest, BubblesRiseWobblingOnlyLeftAndNeverPickTheLastPicture) {
  RectTransform* holder = Rect("Bubbles", root(), {0, 0}, {400, 400});
  RectTransform* start = Rect("Start", holder, {-100, -200});
  RectTransform* end = Rect("End", holder, {100, 200});
  Bubble* b = nullptr;
  {
    ConstructionScope scope;
    b = Picture("Bubble", holder)->gameObject()->AddComponent<Bubble>();
    b->start = start;
    b->end = end;
    // The order matters: "pop" is last, and the test ends by requiring that it was never shown.
    b->sprites = {MakeSprite("a"), MakeSprite("b"), MakeSprite("pop")};
  }
  auto* image = b->GetComponent<Image>();
  std::set<std::string> pictures;
  float lastX = b->transform()->localPosition().x, lastY = b->transform()->localPosition().y;
  EXPECT_GE(lastY, -200);
  EXPECT_LE(lastY, 200);
  int restarts = 0;
  for (int frame = 0; frame < 60 * 90; ++frame) {
    Frame();
    Vector3 p = b->transform()->localPosition();
    // A bubble otherwise rises, so a lower y than in the previous frame can only mean that it
    // began again. Its place, size, alpha and speed are checked in that same frame, before it
    // climbs away from -200.
    if (p.y < lastY) {  // a restart: at the bottom, somewhere between start and end
      ++restarts;
      EXPECT_FLOAT_EQ(p.y, -200);
      EXPECT_GE(p.x, -100);
      EXPECT_LE(p.x, 100);
      float s = b->transform()->localScale().x;
      EXPECT_TRUE(s >= 0.5f && s <= 1.5f) << s;
      EXPECT_TRUE(image->color.a >= 0.1f && image->color.a <= 0.3f) << image->color.a;
      EXPECT_TRUE(b->speed >= 400.0f / 30 && b->speed <= 400.0f / 10) << b->speed;
    } else {
      // The wobble may leave x unchanged or lower it. The small allowance absorbs float rounding.
      EXPECT_LE(p.x, lastX + 1e-4f) << "a bubble drifted right";
    }
    pictures.insert(image->sprite->name);
    lastX = p.x;
    lastY = p.y;
  }
  EXPECT_GE(restarts, 3);
  EXPECT_EQ(pictures.count("pop"), 0u);
}

TEST_F(SmallDecorTest, BubbleRefreshPrefersTheWinScreenThenTheTutorialThenTheStart) {
  RectTransform* start = Rect("Start", root());
  RectTransform* win = Rect("Win", root());
  RectTransform* tutorial = Rect("Tutorial", root());
  Bubble* b = nullptr;
  {
    ConstructionScope scope;
    b = Picture("Bubble", start)->gameObject()->AddComponent<Bubble>();
    b->start = Rect("From", start, {0, -50});
    b->end = Rect("To", start, {0, 50});
    b->startScreenPosition = start;
    b->winScreenPosition = win;
    b->tutorialScreenPosition = tutorial;
  }
  struct Case {
    bool winActive, tutorialActive;
    Transform* want;
  };
  // The same bubble goes through all the rows, so each Refresh starts from the parent the previous
  // one left. It goes from start to win, tutorial, start and win again, so every row needs a real
  // move and none passes by standing still.
  const Case cases[] = {
      {true, true, win}, {false, true, tutorial}, {false, false, start}, {true, false, win}};
  for (const Case& c : cases) {
    win->gameObject()->SetActive(c.winActive);
    tutorial->gameObject()->SetActive(c.tutorialActive);
    Bubble::Refresh();
    EXPECT_EQ(b->transform()->parent(), c.want) << c.winActive << c.tutorialActive;
  }
}

// The tiles are 17.5 wide and the speed is 5, so one is due to jump every 3.5 s. The frame counts
// stop just before and just after that moment, because at exactly 3.5 s the rounding of the summed
// time would decide the result.
TEST_F(SmallDecorTest, TheBackgroundTileJumpsEveryTileWidthOfTravel) {
  RectTransform* holder = Rect("Background", root());
  BackGroundMovement* move = nullptr;
  Transform *a = nullptr, *b = nullptr;
  {
    ConstructionScope scope;
    RectTransform* mover = Rect("Mover", holder);
    a = Rect("A", mover, {0, 0});
    b = Rect("B", mover, {-17.5f, 0});
    move = mover->gameObject()->AddComponent<BackGroundMovement>();
    move->Speed = 5;
    move->BackGrounds = {a, b};
  }
  Frames(69, 0.05);  // 3.45 s: not yet a tile width
  // After 17.25 units of travel the tile's local x is still 0: the parent does the moving, and a
  // tile's own position changes only when it jumps.
  EXPECT_FLOAT_EQ(a->localPosition().x, 0);
  Frames(2, 0.05);  // 3.55 s: the right-hand tile came round to the left
  // One width left of B: -17.5 - 17.5 = -35. The jumped tile also goes to the back of BackGrounds,
  // which leaves B in front as the next to jump.
  EXPECT_FLOAT_EQ(a->localPosition().x, -35);
  EXPECT_EQ(move->BackGrounds.front(), b);
  EXPECT_EQ(a->GetSiblingIndex(), 1);
  Frames(70, 0.05);  // 7.05 s: the other one's turn
  // After 35.25 units B lands one width left of A: -35 - 17.5 = -52.5. Each jump is therefore two
  // widths, 35 units, from the tile's old place.
  EXPECT_FLOAT_EQ(b->localPosition().x, -52.5f);
  EXPECT_EQ(move->BackGrounds.front(), a);
}

TEST_F(SmallDecorTest, FlickeringPicturesStepAtTheirRateAndSwellEveryOtherStep) {
  FlickringSize* f = nullptr;
  FlickringSize* still = nullptr;
  {
    ConstructionScope scope;
    f = Picture("Glow", root())->gameObject()->AddComponent<FlickringSize>();
    f->framesPerSec = 4;  // a step every 13 fixed steps of 0.02 s (just over a quarter second)
    f->sprites = {MakeSprite("one"), MakeSprite("two"), MakeSprite("three")};
    still = Picture("Still", root())->gameObject()->AddComponent<FlickringSize>();
    still->framesPerSec = 0;
  }
  auto* image = f->GetComponent<Image>();
  // A quarter second is 12.5 fixed steps, so the change comes on the 13th. The 78 steps give six
  // changes, which is twice through the three pictures.
  for (int step = 1; step <= 13 * 6; ++step) {
    Frame(0.02);
    const int want = step / 13;
    // The count does not wrap with the pictures: it runs on to 6, while the picture shown is the
    // count modulo 3. At step 52 the count is 4, the scale is back to 1 and the picture is "two".
    ASSERT_EQ(f->count, want) << "after " << step << " steps";
    if (step % 13 == 0) {
      const float s = f->transform()->localScale().x;
      if (want % 2 == 1)
        EXPECT_TRUE(s >= 0.985f && s <= 1.02f) << s;
      else
        EXPECT_FLOAT_EQ(s, 1);
      EXPECT_EQ(image->sprite, f->sprites[size_t(want % 3)]);
    }
  }
  EXPECT_EQ(still->count, 0) << "0 frames a second never steps";
}

TEST_F(SmallDecorTest, FlickeringTextKeepsItsTextTagsAndCharactersWhole) {
  Text* label = Rect("Title", root())->gameObject()->AddComponent<Text>();
  // The colour tag and the two-byte ç are the two places where wrapping a single byte in bold
  // marks would break the text.
  label->set_text("Ball <color=#ff0000>Sort</color> ça");
  FlickringText* f = nullptr;
  FlickringText* frozen = nullptr;
  {
    ConstructionScope scope;
    f = label->gameObject()->AddComponent<FlickringText>();
    f->framesPerSec = 25;
  }
  Text* other = Rect("Other", root())->gameObject()->AddComponent<Text>();
  other->set_text("Play");
  {
    ConstructionScope scope;
    frozen = other->gameObject()->AddComponent<FlickringText>();
    frozen->framesPerSec = 0;
  }
  bool changed = false;
  for (int i = 0; i < 60; ++i) {
    Frame();
    std::string shown = label->text();
    changed = changed || shown != f->textString;
    // With the bold marks taken out, the original must come back byte for byte, so flickering may
    // add marks but not drop, repeat or reorder anything.
    std::string plain = shown;
    for (const std::string tag : {"<b>", "</b>"})
      for (size_t at; (at = plain.find(tag)) != std::string::npos;) plain.erase(at, tag.size());
    ASSERT_EQ(plain, "Ball <color=#ff0000>Sort</color> ça") << shown;
    EXPECT_EQ(shown.find("<b><</b>"), std::string::npos) << "a tag was cut: " << shown;
    // C3 is the first byte of ç in UTF-8. Alone between the marks it would mean that the character
    // was split.
    EXPECT_EQ(shown.find("<b>\xC3</b>"), std::string::npos) << "a character was cut: " << shown;
  }
  EXPECT_TRUE(changed);
  EXPECT_EQ(other->text(), "Play") << "0 frames a second never changes the text";
  EXPECT_EQ(FlickringText::Flicker(""), "");
}

TEST_F(SmallDecorTest, DriftingPicturesStartOnAWholeHeightAndComeBackFromTheBottom) {
  RectTransform* holder = Rect("Grams", root());
  RandomGram* g = nullptr;
  {
    ConstructionScope scope;
    g = Picture("Gram", holder)->gameObject()->AddComponent<RandomGram>();
    g->sprites = {MakeSprite("x"), MakeSprite("y")};
  }
  Vector3 p = g->transform()->localPosition();
  EXPECT_EQ(p.y, std::floor(p.y));
  EXPECT_TRUE(p.y >= -7 && p.y <= 6) << p.y;
  EXPECT_TRUE(p.x >= -4 && p.x <= 4) << p.x;
  EXPECT_TRUE(g->speed >= 0.2f && g->speed <= 0.6f);
  // At 0.6 a second, two frames of 1/60 s would carry it from 6.999 to about 7.019, so it has to
  // pass the top. After the jump at most one frame's rise of 0.01 can follow, which keeps it under
  // -6.9.
  g->transform()->set_localPosition({0, 6.999f, 0});
  g->speed = 0.6f;
  Frames(2);
  p = g->transform()->localPosition();
  EXPECT_LT(p.y, -6.9f) << "above the top it starts again at the bottom";
  const float s = g->transform()->localScale().x;
  EXPECT_TRUE(s >= 0.2f && s <= 0.4f);
  const float a = g->GetComponent<Image>()->color.a;
  EXPECT_TRUE(a >= 0.15f && a <= 0.3f);
}

TEST_F(SmallDecorTest, ButtonsPulseOutOfStep) {
  UiHoverAnimation* one = UiHoverAnimation::AddTo(Picture("Play", root())->gameObject());
  UiHoverAnimation* two = UiHoverAnimation::AddTo(Picture("Shop", root())->gameObject());
  ASSERT_TRUE(one && two);
  EXPECT_EQ(UiHoverAnimation::AddTo(one->gameObject()), one) << "a second pulse on one button";
  Frame();
  Animator* a = one->Anim.get();
  Animator* b = two->Anim.get();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->enabled());
  EXPECT_NE(a->normalizedTime(0), b->normalizedTime(0));
  // Both start outside the pulse's range, so the first sample replaces them.
  float lo = 2, hi = 0;
  for (int i = 0; i < 80; ++i) {
    Frame();
    float s = one->transform()->localScale().x;
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  // The frames need not land exactly on the smallest and largest size, hence the tolerance.
  EXPECT_NEAR(lo, 1, 0.005f);
  EXPECT_NEAR(hi, 1.04f, 0.005f);
}

TEST_F(SmallDecorTest, AutoDestroyAfterItsTimeAndTestMovementMovesRight) {
  GameObject* go = GameObject::Create("Puff");
  go->AddComponent<AutoDestroy>()->timeToDestroy = 1;
  go->AddComponent<TestMovement>()->Speed = 2;
  Ref<GameObject> ref(go);
  // 19 frames make 0.95 s, short of the 1 s limit, and at speed 2 that is 1.9 units. Two more
  // frames reach 1.05 s. From then on only the Ref may be asked, as the raw pointer no longer has
  // an object behind it.
  Frames(19, 0.05);
  ASSERT_TRUE(ref);
  EXPECT_NEAR(go->transform()->localPosition().x, 1.9f, 1e-4);
  Frames(2, 0.05);
  EXPECT_FALSE(ref) << "still there after its time";
}

TEST_F(SmallDecorTest, TheStartScreenDecorationRunsWithoutTheScreensContainers) {
  // The counter is static and outlives a test, so a value left over from elsewhere would upset
  // both the growing and the zero check further down.
  MenuParticle::sectionsCounter = 0;
  MenuDecoration* deco = MenuDecoration::Build(root());
  Frames(120);
  nlohmann::json dump;
  deco->DumpSummary(dump);
  EXPECT_EQ(dump["particles"], MenuDecoration::kParticles);
  EXPECT_EQ(dump["bubbles"], MenuDecoration::kBubbles);
  EXPECT_EQ(dump["tube"], "bob");
  for (Graphic* g : deco->gameObject()->GetComponentsInChildren<Graphic>(true))
    EXPECT_FALSE(g->raycastTarget) << g->gameObject()->name << " would take the screen's taps";
  // Asked to follow the screens before they are known, everything stays where it was built.
  MenuParticle::Refresh();
  Bubble::Refresh();
  EXPECT_EQ(deco->particles->childCount(), MenuDecoration::kParticles + 2);  // and the two corners
  EXPECT_EQ(deco->bubbles->childCount(), MenuDecoration::kBubbles + 2);

  // Once the screens' containers are given, the particles follow the win screen when it shows.
  RectTransform* start = Rect("StartContainer", root());
  RectTransform* win = Rect("WinContainer", root());
  deco->SetScreenContainers(start, win, nullptr);
  MenuParticle::Refresh();
  // The exact count holds because the two corners stay with the decoration and Bubble::Refresh is
  // not run again after the containers are given.
  EXPECT_EQ(win->childCount(), MenuDecoration::kParticles);
  win->gameObject()->SetActive(false);
  MenuParticle::Refresh();
  EXPECT_EQ(start->childCount(), MenuDecoration::kParticles);
  Frames(60);
  Destroy(deco->gameObject());
  // The last Refresh put the particles under the start container, so destroying the decoration
  // alone would leave them alive and the counter above zero. The frame that follows is needed
  // because Destroy takes effect at the end of a frame.
  Destroy(start->gameObject());
  Frame();
  EXPECT_EQ(MenuParticle::sectionsCounter, 0);

  // Placed again from its template, as a scene builder does: it grows its particles again.
  MenuDecoration::RegisterTemplate();
  GameObject* again = Templates::Instantiate(MenuDecoration::kRootName, root());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetComponentsInChildren<MenuParticle>(true).size(), size_t(MenuDecoration::kParticles));
}

}  // namespace
