// Every entry of the game's string table, in every one of the 19 languages, drawn with the window's
// fonts into the label box it is shown in (or, for texts whose screen is still to come, a box of the
// kind it will get) on a 540 x 960 screen: none may run out of its box, be cut by the screen, or need
// a character no font has. The boxes are the builders' own (FittedLabel, OutlinedLabel): they shrink a
// text down to a third of its size before it counts as too long.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Localization.h"
#include "engine/Resources.h"
#include "engine/StringTable.h"
#include "engine/backend/sdl/LabelCheck.h"
#include "services/ServicesUi.h"
#include "tests/window/PictureFixture.h"

using engine::LabelCheck;
using engine::LabelFinding;
using engine::Vector2;

namespace {

struct Box {
  Box(Vector2 size, int fontSize, bool wrap = true, bool outlined = false, bool bold = true)
      : size(size), fontSize(fontSize), wrap(wrap), outlined(outlined), bold(bold) {}
  Vector2 size;  // canvas units of the 1080 x 1920 reference
  int fontSize;
  bool wrap;
  bool outlined;  // an OutlinedLabel (button captions, popup titles): bold, one line
  bool bold;
};

// Button captions and popup titles are the builders' label boxes: ArtButton(w, h) gives w - 80 by
// h - 56, PopupFrame(w) gives w - 220 by 76.
Box Button(float w, float h, int font) {
  return Box({w - 80, h - 56}, font, false, true);
}
Box PopupTitle(float w) {
  return Box({w - 220, 76}, 64, false, true);
}

struct Entry {
  Entry(std::vector<Box> boxes, std::vector<std::string> args = {}, bool drawnByTheGame = true)
      : boxes(std::move(boxes)), args(std::move(args)), drawnByTheGame(drawnByTheGame) {}
  std::vector<Box> boxes;
  std::vector<std::string> args;  // what the game fills in, at its longest
  bool drawnByTheGame;            // false: shown by the desktop's notification service, in its fonts
};

// Where each entry is shown. Real boxes of today's code are named by their builder; the others are
// the kind of box their screen will give them.
const std::map<std::string, Entry>& Boxes() {
  static const std::map<std::string, Entry> boxes = {
      // Tutorial helper line (representative): a wide line over the board.
      {"SelectBalls", {{Box{{900, 120}, 56}}}},
      {"MoveBalls", {{Box{{900, 120}, 56}}}},
      // Level goals (representative): a line of the level's goal panel.
      {"SortMoves", {{Box{{800, 90}, 48}}, {"100"}}},
      {"SortMins", {{Box{{800, 90}, 48}}, {"10"}}},
      // Locked path on the map (representative), and the path titles on their buttons.
      {"UnlockAfter", {{Box{{420, 80}, 36}}, {"1000"}}},
      {"Challenge", {{Button(520, 150, 60)}}},
      {"Classic", {{Button(520, 150, 60)}}},
      {"Casual", {{Button(520, 150, 60)}}},
      {"Epic", {{Button(520, 150, 60)}}},
      {"Basic", {{Button(520, 150, 60)}}},
      // The loading scene's caption with its longest run of dots (LoadingScene).
      {"Loading", {{Box{{460, 96}, 56, false}}}},
      // The custom consent dialog (CustomGdpr).
      {"GdprWelcome", {{PopupTitle(920)}}},
      {"GdprAccept", {{Button(740, 160, 56)}}},
      {"GdprDoNotSell", {{Box{{540, 140}, 38, true, false, false}}}},
      {"GdprDescription", {{Box{{780, 300}, 42, true, false, false}}}},
      {"GdprTermsOfUse", {{Box{{780, 300}, 42, true, false, false}}}},
      {"GdprPrivacyPolicy", {{Box{{780, 300}, 42, true, false, false}}}},
      // The privacy-settings pill (PrivacySettingsButton).
      {"PrivacySettings", {{Box{{432, 88}, 48, false}}}},
      // The consent form (ConsentFormDialog).
      {"ConsentTitle", {{PopupTitle(920)}}},
      {"PrivacyOptionsTitle", {{PopupTitle(920)}}},
      {"ConsentBody", {{Box{{760, 300}, 42, true, false, false}}, {"Privacy Settings"}}},
      {"ConsentAgree", {{Button(700, 150, 60)}}},
      {"ConsentDisagree", {{Button(700, 144, 52)}}},
      // The rate prompt (RateUs).
      {"RateTitle", {{PopupTitle(900)}}},
      {"RateHint", {{Box{{740, 120}, 48, true, false, false}}}},
      {"RateLine", {{Box{{740, 90}, 46}}}},
      {"RateButton", {{Button(440, 150, 60)}}},
      // The house ads (HouseAdsOverlay): banner title and line, the card's title and line.
      {"AdNewBallsTitle", {{Box{{740, 64}, 48, false}, PopupTitle(920)}}},
      {"AdGlassTubesTitle", {{Box{{740, 64}, 48, false}, PopupTitle(920)}}},
      {"AdEpicTitle", {{Box{{740, 64}, 48, false}, PopupTitle(920)}}},
      {"AdNightSkyTitle", {{Box{{740, 64}, 48, false}, PopupTitle(920)}}},
      {"AdChallengeTitle", {{Box{{740, 64}, 48, false}, PopupTitle(920)}}},
      {"AdNewBallsLine", {{Box{{740, 52}, 36, false, false, false}, Box{{780, 90}, 46}}}},
      {"AdGlassTubesLine", {{Box{{740, 52}, 36, false, false, false}, Box{{780, 90}, 46}}}},
      {"AdEpicLine", {{Box{{740, 52}, 36, false, false, false}, Box{{780, 90}, 46}}}},
      {"AdNightSkyLine", {{Box{{740, 52}, 36, false, false, false}, Box{{780, 90}, 46}}}},
      {"AdChallengeLine", {{Box{{740, 52}, 36, false, false, false}, Box{{780, 90}, 46}}}},
      {"AdRewardIn", {{Box{{560, 80}, 44}}, {"30"}}},
      {"AdCloseIn", {{Box{{560, 80}, 44}}, {"30"}}},
      {"AdMark", {{Box{{92, 52}, 30, false}, Box{{120, 72}, 40, false}}}},
      // The profile's notices (ProfileNotice): a panel up to most of the screen's width, and the
      // message of a profile in use over the middle of the window.
      {"ProfileNotSaved", {{Box{{900, 240}, 44}}, {"another program holds the database"}}},
      {"ProfileUnreadable", {{Box{{900, 240}, 44}}}},
      {"ProfileInUse", {{Box{{960, 768}, 44}}}},
      {"ProfileInUseProcess", {{Box{{960, 768}, 44}}, {"4194304"}}},
      // Notifications: the desktop draws them (a card of about this size, its own fonts and emoji).
      {"NotifyLivesFull", {{Box{{700, 160}, 32, true, false, false}}, {}, false}},
      {"NotifyBusyTitle", {{Box{{700, 60}, 36, false}}, {}, false}},
      {"NotifyBusyBody", {{Box{{700, 160}, 32, true, false, false}}, {}, false}},
  };
  return boxes;
}

// The text as the game shows it: the placeholders filled, the consent description with its links.
std::string Shown(const engine::StringTable& table, const std::string& key, const Entry& entry) {
  if (key == "GdprDescription") {
    auto link = [](const std::string& caption) {
      return "<link=\"https://example.com/terms.html\"><color=#E54C5D>" + caption + "</color></link>";
    };
    return table.GetLocalizedString(key, {link(table.GetLocalizedString("GdprTermsOfUse")),
                                          link(table.GetLocalizedString("GdprPrivacyPolicy"))});
  }
  if (key == "Loading") return table.GetLocalizedString(key) + "...";
  if (key == "ConsentBody")
    return table.GetLocalizedString(key, {table.GetLocalizedString("PrivacySettings")});
  return table.GetLocalizedString(key, entry.args);
}

class StringTablesFitTest : public PictureFixture {
 protected:
  void SetUp() override {
    PictureFixture::SetUp();
    engine::Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/assets");
    engine::Localization::Reload();
    ASSERT_TRUE(LabelCheck::UseDrawingFonts());
    ASSERT_TRUE(engine::Screen::SetResolution(540, 960));
  }
  void TearDown() override {
    engine::Localization::SetSelectedLocale(std::string_view("en"));
    PictureFixture::TearDown();
  }

  // A label as the builders make it, in a box at the middle of a 1080 x 1920 canvas.
  engine::Text* Place(engine::RectTransform* root, const Box& box, const std::string& text) {
    using namespace services_ui;
    if (box.outlined)
      return OutlinedLabel("Label", root, {0, 0}, box.size, text, box.fontSize, engine::Color::white(),
                           Blue().outline);
    engine::Text* label =
        FittedLabel(Rect("Label", root, {0, 0}, box.size), text, box.fontSize, PopupInk(), box.bold);
    label->wrap = box.wrap;
    label->gameObject()->GetComponent<engine::TextFit>()->Fit();
    return label;
  }
};

TEST_F(StringTablesFitTest, EveryEntryFitsItsBoxWithEveryGlyphInEveryLanguage) {
  const engine::StringTable english = engine::Localization::GetTable("Map", 2);
  ASSERT_FALSE(english.IsEmpty());
  // Every entry has its place in the table of boxes above, and every place is an entry.
  std::set<std::string> keys;
  for (const std::string& key : english.Keys()) keys.insert(key);
  // An entry without a row (one a screen brings before its row is written here) is drawn in a box of
  // a line on a popup, and named, so it is checked all the same and given its real box soon.
  const Entry unlisted({Box({800, 120}, 48)}, {"100", "100"});
  for (const std::string& key : keys)
    if (!Boxes().count(key))
      std::cout << "[ note ] " << key << " has no row of its own; drawn in 800 x 120 at 48\n";
  for (const auto& [key, entry] : Boxes()) EXPECT_TRUE(keys.count(key)) << key << " is not in the table";

  const auto& locales = engine::Localization::AvailableLocales();
  for (int locale = 0; locale < int(locales.size()); ++locale) {
    SCOPED_TRACE(locales[size_t(locale)].code);
    ASSERT_TRUE(engine::Localization::SetSelectedLocale(locale));
    const engine::StringTable table = engine::Localization::GetTable("Map");
    engine::RectTransform* root = services_ui::DialogRoot("Canvas", nullptr, 0);
    struct Placed {
      std::string key;
      engine::Text* label;
      bool drawnByTheGame;
    };
    std::vector<Placed> placed;
    for (const std::string& key : keys) {
      const auto row = Boxes().find(key);
      const Entry& entry = row == Boxes().end() ? unlisted : row->second;
      for (const Box& box : entry.boxes)
        placed.push_back({key, Place(root, box, Shown(table, key, entry)), entry.drawnByTheGame});
    }
    engine_->Frame(1.0 / 60.0);  // the canvas lays its boxes out for the screen
    for (const Placed& p : placed) {
      for (const LabelFinding& f : LabelCheck::Check(*p.label)) {
        // The desktop draws notifications with its own fonts (emoji included).
        if (!p.drawnByTheGame && f.kind == LabelFinding::Kind::MissingGlyph) continue;
        ADD_FAILURE() << p.key << ": " << f.Describe();
      }
    }
    engine::Destroy(root->gameObject());
    engine_->Frame(1.0 / 60.0);
  }
}

// The checker itself: a long word in a narrow box overflows, a label pushed past the screen's edge is
// clipped, a character no font has is named, and a canvas is checked whole.
TEST_F(StringTablesFitTest, TheCheckerFindsOverflowClippingAndMissingGlyphs) {
  engine::RectTransform* root = services_ui::DialogRoot("Canvas", nullptr, 0);
  using namespace services_ui;
  engine::Text* fits = Label(Rect("Fits", root, {0, 300}, {600, 100}), "Tap a tube", 48, PopupInk());
  engine::Text* wide =
      Label(Rect("Wide", root, {0, 100}, {200, 100}), "Datenschutzeinstellungen", 48, PopupInk());
  engine::Text* tall =
      Label(Rect("Tall", root, {0, -100}, {300, 60}), "one two three four five six", 48, PopupInk());
  engine::Text* offScreen = Label(Rect("Off", root, {560, -300}, {400, 100}), "Tap", 48, PopupInk());
  engine::Text* boxed =
      Label(Rect("Boxed", root, {0, -500}, {600, 100}), "Tap \U0001F4AA \u2764\uFE0F", 48, PopupInk());
  engine::Text* hidden =
      Label(Rect("Hidden", root, {0, -700}, {100, 50}), "far too long for this box", 48, PopupInk());
  hidden->gameObject()->SetActive(false);
  engine_->Frame(1.0 / 60.0);

  EXPECT_TRUE(LabelCheck::Check(*fits).empty());
  auto kinds = [](const std::vector<LabelFinding>& found) {
    std::vector<LabelFinding::Kind> out;
    for (const LabelFinding& f : found) out.push_back(f.kind);
    return out;
  };
  using Kind = LabelFinding::Kind;
  EXPECT_EQ(kinds(LabelCheck::Check(*wide)), std::vector<Kind>{Kind::Overflows});
  EXPECT_EQ(kinds(LabelCheck::Check(*tall)), std::vector<Kind>{Kind::Overflows});
  EXPECT_EQ(kinds(LabelCheck::Check(*offScreen)), std::vector<Kind>{Kind::Clipped});
  const std::vector<LabelFinding> glyphs = LabelCheck::Check(*boxed);
  ASSERT_EQ(kinds(glyphs), std::vector<Kind>{Kind::MissingGlyph});
  EXPECT_NE(glyphs[0].detail.find("U+1F4AA"), std::string::npos) << glyphs[0].detail;
  EXPECT_EQ(glyphs[0].detail.find("U+FE0F"), std::string::npos) << "a variation selector draws nothing";
  EXPECT_EQ(glyphs[0].object, "Canvas/Boxed");

  // The whole screen: the four faulty labels, not the hidden one.
  std::set<std::string> named;
  for (const LabelFinding& f : LabelCheck::CheckScreen()) named.insert(f.object);
  EXPECT_EQ(named, (std::set<std::string>{"Canvas/Wide", "Canvas/Tall", "Canvas/Off", "Canvas/Boxed"}));
  EXPECT_EQ(LabelCheck::CheckTree(*fits->transform()).size(), 0u);
}

}  // namespace
