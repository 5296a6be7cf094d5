// The win screen and the lost-star panel drawn headless at the two phone sizes the game is laid out
// for: the buttons stand inside the screen in their colours, and every text of the screen fits its
// box in all 19 languages with the fonts the window draws with. With BALLSORT_PICTURES_DIR set, the
// pictures are written there (win-three-stars-540x960.png, ...) for a look by eye.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Localization.h"
#include "engine/Resources.h"
#include "engine/SpriteRenderer.h"
#include "engine/backend/sdl/SdlRuntime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFit.h"
#include "progress/GameSettings.h"
#include "progress/StarsManager.h"
#include "services/ServicesUi.h"
#include "tests/window/PictureFixture.h"
#include "ui/GemsAnimation.h"
#include "ui/LoseStars.h"
#include "ui/WinScreenGoal.h"
#include "ui/WinScreenStart.h"

using namespace engine;

namespace {

// Builds the real win screen and lost-star panel, runs the engine for set times, and then reads
// rectangles and pixels back from the captured picture. The fixture prepares fonts, assets,
// English, a camera and a background, and resets the statics the screens read. Each test keeps one
// screen object and takes it through both sizes, so a round has to leave it closed or inactive for
// the next. The checks depend on where the animations stand, so the run times between captures are
// part of the tests. The win screen is finally gone through once more per language to measure its
// texts.
struct Size {
  int width, height;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
// Both are 9:16 and the second is exactly twice the first, so a position given in 1920-high units
// scales by height / 1920 on either.
constexpr Size kSizes[] = {{540, 960}, {1080, 1920}};

class WinScreenPictureTest : public PictureFixture {
 protected:
  void SetUp() override {
    PictureFixture::SetUp();
    ASSERT_TRUE(SdlRuntime::EnsureFonts());
    Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/assets");
    Localization::SetSelectedLocale(std::string_view("en"));
    GameSettings::ResetRunState();
    camera_ = MakeCamera(7, Color::FromBytes(0x16, 0x1B, 0x47));
    // The game's first background behind everything, as on the board.
    GameObject* bg = GameObject::Create("Background");
    auto* picture = bg->AddComponent<SpriteRenderer>();
    picture->set_sprite(Sprites::Find("bg_1"));
  }
  // The locale and the stars are static and would otherwise carry over into the next test of the
  // same process.
  void TearDown() override {
    Localization::SetSelectedLocale(std::string_view("en"));
    StarsManager::oldStars = {};
    StarsManager::newStars = {};
    PictureFixture::TearDown();
  }

  void Run(double seconds) { engine_->RunSeconds(seconds); }
  // Does nothing when the variable is unset or empty. The name comes without its extension, and
  // the folder is made if needed.
  void SaveIfAsked(const std::string& name) {
    const char* dir = std::getenv("BALLSORT_PICTURES_DIR");
    if (!dir || !*dir) return;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(Screenshot::Save(std::filesystem::path(dir) / (name + ".png")));
  }
  // The cast is unchecked: the component must sit on an object that was created with a
  // RectTransform.
  static Rect ScreenRectOf(const Component* c) {
    return static_cast<const RectTransform*>(c->transform())->GetScreenRect();
  }
  static std::string Locale() { return Localization::SelectedLocale().code; }

  Camera* camera_ = nullptr;
};

TEST_F(WinScreenPictureTest, TheWinScreenWithThreeNewStarsFitsBothPhoneSizes) {
  GemsAnimation* gems = GemsAnimation::Build();
  GameObject* hud = GameObject::CreateWith<RectTransform>("Hud");
  hud->AddComponent<Canvas>()->sortingOrder = 10;
  // No game screen is built here, so the gems get a counter of their own on a separate canvas as
  // their target.
  gems->targetPosInGame = services_ui::Rect("GemCounter", hud->transform(), {300, -100}, {100, 100}, {0, 1});
  WinScreenStart* screen = WinScreenStart::Build();
  GameSettings::CurrentLevel(13);
  // Star 0 is in both sets; stars 1 and 2 are only in the new one.
  StarsManager::oldStars = {true, false, false};
  StarsManager::newStars = {true, true, true};
  for (const Size size : kSizes) {
    SCOPED_TRACE(size.Name());
    ASSERT_TRUE(Screen::SetResolution(size.width, size.height));
    screen->gameObject()->SetActive(true);
    // Mid-burst of the second row's star, drawn in front of everything.
    for (int k = 0;
         k < 180 && !(screen->goals[1]->phase() == "bursting" && screen->goals[1]->animationTimer < 0.18f);
         ++k)
      engine_->Frame(1.0 / 60.0);
    // The loop above gives up after 180 frames, 3 seconds at 60 a second, so a burst that never
    // comes fails here and does not hang the test.
    ASSERT_EQ(screen->goals[1]->phase(), "bursting");
    Capture();
    SaveIfAsked("win-burst-" + size.Name());
    // Lets the remaining rows and the buttons finish before the layout is measured.
    Run(3);
    Capture();
    SaveIfAsked("win-three-stars-" + size.Name());
    const Rect shown{0, 0, float(size.width), float(size.height)};
    for (const Button* button : {screen->nextLevelButton.get(), screen->playAgainButton.get()}) {
      const Rect r = ScreenRectOf(button);
      EXPECT_GE(r.x, shown.x);
      EXPECT_LE(r.xMax(), shown.xMax());
      EXPECT_GE(r.y, shown.y);
      EXPECT_LE(r.yMax(), shown.yMax());
    }
    // Samples above the button's lower edge, on its middle line: 0.3 * 160 = 48 units, which is 24
    // pixels at 960 high and 48 at 1920.
    const Rgba next =
        PixelAtScreen(ScreenRectOf(screen->nextLevelButton.get()).center().x,
                      ScreenRectOf(screen->nextLevelButton.get()).y + 0.3f * float(size.height) / 1920 * 160);
    // Only the order of the channels is checked, so shading on the face does not matter as long as
    // green leads.
    EXPECT_GT(next.g, next.r) << next;
    EXPECT_GT(next.g, next.b) << next;
    const Rgba again =
        PixelAtScreen(ScreenRectOf(screen->playAgainButton.get()).center().x,
                      ScreenRectOf(screen->playAgainButton.get()).y + 0.3f * float(size.height) / 1920 * 160);
    EXPECT_GT(again.b, again.r) << again;
    // The middle of the big star is gold.
    const Rgba star =
        PixelAtScreen(float(size.width) / 2, float(size.height) / 2 + 570 * float(size.height) / 1920);
    EXPECT_GT(star.r, 200) << star;
    EXPECT_GT(star.g, 150) << star;
    EXPECT_LT(star.b, 120) << star;
    // Switched off so that activating it in the next round plays the rows from the start; the wait
    // for the burst relies on that.
    screen->gameObject()->SetActive(false);
  }
  EXPECT_GT(gems->gemsLaunched(), 0);

  // Every language: the title, the three sentences and the captions fit their boxes.
  ASSERT_TRUE(Screen::SetResolution(540, 960));
  // Goes by index over whatever locales are available, so an added language is measured without a
  // change here.
  for (int locale = 0; locale < int(Localization::AvailableLocales().size()); ++locale) {
    ASSERT_TRUE(Localization::SetSelectedLocale(locale));
    SCOPED_TRACE(Locale());
    screen->gameObject()->SetActive(true);
    Run(2.5);  // the buttons (and their captions) come with the last row
    // Capturing is skipped unless pictures are wanted; the text checks below need only the layout.
    if (std::getenv("BALLSORT_PICTURES_DIR") && (Locale() == "ar" || Locale() == "de" || Locale() == "th")) {
      Capture();
      SaveIfAsked("win-" + Locale() + "-540x960");
    }
    // The title, each goal's sentence and both button captions. A caption is found by its child's
    // name, so renaming "Label" breaks this lookup.
    std::vector<const Text*> labels{screen->title.get()};
    for (const auto& goal : screen->goals) labels.push_back(goal->text.get());
    for (const Button* button : {screen->nextLevelButton.get(), screen->playAgainButton.get()})
      labels.push_back(button->transform()->Find("Label")->gameObject()->GetComponent<Text>());
    for (const Text* label : labels) {
      EXPECT_TRUE(TextFit::Fits(*label))
          << label->gameObject()->name << ": " << label->text() << " size " << label->fontSize << " box "
          << label->rectTransform()->rect().width << "x" << label->rectTransform()->rect().height << " wants "
          << label->preferredWidth() << "x" << label->preferredHeight();
      const TextFit* fit = label->gameObject()->GetComponent<TextFit>();
      ASSERT_NE(fit, nullptr);
      // Fitting is not enough: a size equal to the minimum means the text was shrunk as far as
      // TextFit may go, so it must stay strictly above.
      EXPECT_GT(label->fontSize, fit->minFontSize) << label->gameObject()->name << ": " << label->text();
    }
    screen->gameObject()->SetActive(false);
  }
}

TEST_F(WinScreenPictureTest, TheLostStarPanelShowsTheStarsHeldAndSparklesWhereOneWent) {
  LoseStars* lose = LoseStars::Build();
  for (const Size size : kSizes) {
    SCOPED_TRACE(size.Name());
    ASSERT_TRUE(Screen::SetResolution(size.width, size.height));
    // Stars 0 and 2 are given as held and star 1 as already gone. From here the clock runs to 0.6
    // s (star 0 still gold), 1.65 s (sparkling) and 3.65 s (closed).
    lose->LoseStar({true, false, true}, 1);
    Run(0.6);
    Capture();
    SaveIfAsked("lost-star-" + size.Name());
    // The star being lost is still gold; the one lost before shows its empty slot.
    const Rect star0 =
        ScreenRectOf(lose->starsImages[0].get()->transform()->gameObject()->GetComponent<Graphic>());
    const Rgba gold = PixelAtScreen(star0.center().x, star0.center().y);
    EXPECT_GT(gold.r, 200) << gold;
    EXPECT_LT(gold.b, 120) << gold;
    const Rect star1 =
        ScreenRectOf(lose->starsImages[1].get()->transform()->gameObject()->GetComponent<Graphic>());
    const Rgba grey = PixelAtScreen(star1.center().x, star1.center().y);
    // Grey is judged by red and blue lying close together. The gold check needs red above 200 and
    // blue below 120, at least 82 apart, so no pixel can pass both.
    EXPECT_LT(std::abs(grey.r - grey.b), 60) << grey;
    Run(1.05);  // star 0 has gone into its sparkle
    Capture();
    SaveIfAsked("lost-star-sparkle-" + size.Name());
    const Rgba gone = PixelAtScreen(star0.center().x, star0.center().y);
    EXPECT_LT(std::abs(gone.r - gone.b), 60) << gone;
    Run(2);
    // The panel has to close by itself, since the next size opens the same one again.
    EXPECT_FALSE(lose->isOpen());
  }
}

}  // namespace
