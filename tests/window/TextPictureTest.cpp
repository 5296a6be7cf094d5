// Texts drawn headless through the font fallback chain: Latin, Cyrillic, Vietnamese, Arabic, Thai,
// Chinese, Japanese and Korean all leave ink (no script falls to missing-glyph boxes), Arabic reads
// from the right (its letters and its runs), mixed texts keep numbers and Latin words left to right,
// and colour, bold and link markup reach the picture.
#include <string>
#include <vector>

#include "engine/Localization.h"
#include "engine/backend/sdl/FontLibrary.h"
#include "engine/backend/sdl/SdlRuntime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/window/PictureFixture.h"

using namespace engine;

namespace {

class TextPictureTest : public PictureFixture {
 protected:
  void SetUp() override {
    PictureFixture::SetUp();
    ASSERT_TRUE(SdlRuntime::EnsureFonts());
    ASSERT_TRUE(Screen::SetResolution(800, 400));
    MakeCamera(5, Color::black());
    GameObject* go = GameObject::CreateWith<RectTransform>("Canvas");
    canvas_ = go->AddComponent<Canvas>();
    canvas_->referenceResolution = {800, 400};
  }

  // A label over the whole width, its line's band from `top` down `height` pixels.
  Text* Label(const std::string& text, float top, float height = 80, int size = 48) {
    GameObject* go = GameObject::CreateWith<RectTransform>("label", canvas_->transform());
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    rt->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, -top}, {-40, height});
    auto* t = go->AddComponent<Text>();
    t->fontSize = size;
    t->alignment = TextAnchor::MiddleCenter;
    t->set_text(text);
    return t;
  }

  struct Ink {
    int count = 0;
    float meanX = 0;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;  // picture rows, y down
    int topmostX = -1;
  };
  // The pixels in a band of rows (y down from the picture's top) that are near a colour.
  Ink InkIn(int rowTop, int rowBottom, Rgba colour, int tolerance = 90) const {
    Ink ink;
    double sumX = 0;
    for (int y = std::max(0, rowTop); y < std::min(picture_->h, rowBottom); ++y) {
      for (int x = 0; x < picture_->w; ++x) {
        Rgba p = PixelAtScreen(float(x), float(picture_->h - 1 - y));
        if (p.DistanceTo(colour) > tolerance) continue;
        ++ink.count;
        sumX += x;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        if (y < ink.top) ink.top = y, ink.topmostX = x;
        ink.bottom = std::max(ink.bottom, y);
      }
    }
    if (ink.count) ink.meanX = float(sumX / ink.count);
    return ink;
  }

  Canvas* canvas_ = nullptr;
};

struct ScriptCase {
  const char* script;
  const char* text;
  const char* face;  // the face that draws its letters
  const char* locale;
};

TEST_F(TextPictureTest, EveryInterfaceScriptIsDrawnByAFaceThatHasIt) {
  const ScriptCase cases[] = {
      {"Latin", "Tap a tube", "Noto Sans", "en"},
      {"Cyrillic", "Нажмите на пробирку", "Noto Sans", "ru"},
      {"Vietnamese", "Chạm vào một ống", "Noto Sans", "vi"},
      {"Arabic", "اضغط على أنبوب", "Noto Sans Arabic", "ar"},
      {"Thai", "แตะหลอดเพื่อเลือก", "Noto Sans Thai", "th"},
      {"Chinese", "点击试管选择小球", "Noto Sans CJK SC", "zh"},
      {"Japanese", "チューブをタップ", "Noto Sans CJK JP", "ja"},
      {"Korean", "튜브를 탭해서", "Noto Sans CJK KR", "ko"},
  };
  FontLibrary& fonts = FontLibrary::Shared();
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_TRUE(Localization::SetSelectedLocale(std::string_view(c.locale)));
    std::vector<FontLibrary::Segment> segments = fonts.Split(c.text, fonts.Chain());
    ASSERT_FALSE(segments.empty());
    for (const auto& s : segments) {
      // Spaces may ride with any face; every letter must be in the script's own face.
      if (s.text.find_first_not_of(' ') == std::string::npos) continue;
      EXPECT_EQ(fonts.faces()[s.face].name, c.face) << "'" << s.text << "'";
    }
    for (uint32_t cp : FontLibrary::DecodeUtf8(c.text)) {
      if (cp == ' ') continue;
      bool drawn = false;
      for (int f : fonts.Chain()) drawn |= fonts.HasGlyph(f, cp);
      EXPECT_TRUE(drawn) << "U+" << std::hex << cp << " has no glyph in any font";
    }
    Text* t = Label(c.text, 20);
    Capture();
    Ink ink = InkIn(20, 100, {255, 255, 255, 255});
    EXPECT_GT(ink.count, 400) << "hardly anything was drawn";
    EXPECT_GT(ink.right - ink.left, 150) << "the text is too narrow to be the whole line";
    Destroy(t->gameObject());
  }
  Localization::SetSelectedLocale(std::string_view("en"));
}

// "با" is beh then alef: read from the right, the tall alef ends up at the left.
TEST_F(TextPictureTest, ArabicLettersRunFromTheRight) {
  Label("با", 40, 120, 96);
  Capture();
  Ink ink = InkIn(40, 160, {255, 255, 255, 255});
  ASSERT_GT(ink.count, 200);
  const float middle = float(ink.left + ink.right) / 2;
  EXPECT_LT(float(ink.topmostX), middle)
      << "the alef is not on the left: the letters were laid out left to right";
}

// Two coloured words: in Arabic the first word read is the one on the right, in English on the left.
TEST_F(TextPictureTest, RunsOfARightToLeftLineArePlacedFromTheRight) {
  Label("<color=#ff0000>مرحبا</color> <color=#0000ff>بالعالم</color>", 20);
  Label("<color=#ff0000>Hello</color> <color=#0000ff>world</color>", 200);
  Capture();
  const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  Ink arabicRed = InkIn(20, 100, red, 60), arabicBlue = InkIn(20, 100, blue, 60);
  Ink latinRed = InkIn(200, 280, red, 60), latinBlue = InkIn(200, 280, blue, 60);
  ASSERT_GT(arabicRed.count, 100);
  ASSERT_GT(arabicBlue.count, 100);
  ASSERT_GT(latinRed.count, 100);
  ASSERT_GT(latinBlue.count, 100);
  EXPECT_GT(arabicRed.left, arabicBlue.right) << "the first Arabic word is not to the right of the second";
  EXPECT_LT(latinRed.right, latinBlue.left) << "the first English word is not to the left of the second";
}

// Visual order of mixed lines: numbers and Latin words stay left to right inside Arabic, Arabic
// words inside an English line read from the right, and spaces between them follow the paragraph.
TEST_F(TextPictureTest, MixedDirectionsInVisualOrder) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, bool>> visual;  // text, right to left
  };
  const Case cases[] = {
      {"Level 12", {{"Level 12", false}}},
      {"المستوى 12", {{"12", false}, {"المستوى ", true}}},
      {"Play مرحبا now", {{"Play ", false}, {"مرحبا", true}, {" now", false}}},
      {"مرحبا Ball Sort!", {{"Ball Sort", false}, {"مرحبا ", true}}},
  };
  FontLibrary& fonts = FontLibrary::Shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const bool rtl = FontLibrary::IsRightToLeft(c.text);
    auto visual = FontLibrary::VisualOrder(fonts.Split(c.text, fonts.Chain()), rtl);
    std::vector<std::pair<std::string, bool>> got;
    for (auto& s : visual) got.emplace_back(s.text, s.rtl);
    // Trailing punctuation of a right-to-left paragraph sits at its left end, outside the words.
    if (std::string(c.text) == "مرحبا Ball Sort!") {
      ASSERT_EQ(got.size(), 3u);
      EXPECT_EQ(got[0], (std::pair<std::string, bool>{"!", true}));
      got.erase(got.begin());
    }
    EXPECT_EQ(got, c.visual);
  }
}

// Bold is wider than regular, and a link is underlined in its own colour.
TEST_F(TextPictureTest, BoldAndLinkMarkupShow) {
  Label("Privacy policy", 20);
  Label("<b>Privacy policy</b>", 110);
  Label("<link=\"privacy\"><color=#00ff00>Privacy policy</color></link>", 200);
  Label("<color=#00ff00>Privacy policy</color>", 290);
  Capture();
  Ink regular = InkIn(20, 100, {255, 255, 255, 255}, 60), bold = InkIn(110, 190, {255, 255, 255, 255}, 60);
  EXPECT_GT(bold.count, regular.count * 11 / 10) << "bold text is not heavier";
  Ink link = InkIn(200, 280, {0, 255, 0, 255}, 60), plain = InkIn(290, 370, {0, 255, 0, 255}, 60);
  EXPECT_GT(link.bottom - link.top, 0);
  EXPECT_GT(link.count, plain.count + (plain.right - plain.left) / 2) << "the link has no underline";
}

// With fonts in use, a label's layout (and so link hit-testing) measures what is drawn.
TEST_F(TextPictureTest, LayoutMeasuresWithTheDrawingFonts) {
  Text* t = Label("WWWW", 20);
  Text* narrow = Label("iiii", 110);
  Capture();
  EXPECT_GT(t->preferredWidth(), narrow->preferredWidth() * 2) << "widths are not the fonts' own";
  Ink ink = InkIn(20, 100, {255, 255, 255, 255});
  EXPECT_NEAR(float(ink.right - ink.left + 1), t->preferredWidth(), t->preferredWidth() * 0.1f);
}

}  // namespace
