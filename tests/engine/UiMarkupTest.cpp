// Inline text markup: colour, bold and link runs, nesting, and broken tags shown as plain text; and
// the label that lays the runs out and finds links under the pointer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/ui/TextMarkup.h"
#include "tests/engine/UiFixture.h"

using namespace engine;

namespace {

// A run as the table writes it: text, colour ("" for the label's own), bold, link id.
struct R {
  // The defaults let a table row state only what differs from plain text: {" / "} is an unstyled
  // run and {"b", "", true} a bold one in the label's own colour.
  R(std::string t, std::string c = "", bool b = false, std::string l = "")
      : text(std::move(t)), color(std::move(c)), bold(b), link(std::move(l)) {}
  std::string text;
  std::string color;
  bool bold;
  std::string link;
  // Compares text, colour, bold and link together; comparing whole vectors of runs in the table
  // test relies on it.
  bool operator==(const R&) const = default;
};

// Lets gtest print readable runs when a comparison fails. It has to stay in the same namespace as
// R to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const R& r) {
  return os << "{\"" << r.text << "\", \"" << r.color << "\", " << (r.bold ? "bold" : "plain") << ", \""
            << r.link << "\"}";
}

// Turns parsed runs into the table's form. A run without a colour becomes "", and one with a
// colour becomes eight-digit hex, so #f00 and #ff0000 both compare as #ff0000ff.
std::vector<R> Simplify(const std::vector<TextRun>& runs) {
  std::vector<R> out;
  for (const TextRun& r : runs) out.push_back({r.text, r.color ? r.color->ToHex() : "", r.bold, r.linkId});
  return out;
}

struct MarkupCase {
  const char* name;
  std::string markup;
  std::vector<R> runs;
};

class MarkupTable : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTable, ParsesIntoRuns) {
  const MarkupCase& c = GetParam();
  EXPECT_EQ(Simplify(TextMarkup::Parse(c.markup)), c.runs) << c.markup;
  std::string shown;
  // StripTags must agree with Parse: the expected runs joined in order are exactly the text a
  // reader sees, including broken tags that stay as text.
  for (const R& r : c.runs) shown += r.text;
  EXPECT_EQ(TextMarkup::StripTags(c.markup), shown);
}

const char* kRed = "#ff0000ff";

// A tag works only if its closing tag arrives while it is still open; otherwise its characters
// stay as text in the surrounding style. In CrossedTags, </b> closes the bold, so the colour tag
// inside it never closes and is shown in bold, and </color> then finds nothing open. Neighbouring
// runs that look the same are joined, which is why BoldTwiceNested gives a single "abc", and runs
// without text are dropped, as EmptyColourRun shows.
INSTANTIATE_TEST_SUITE_P(
    Markup, MarkupTable,
    ::testing::Values(
        MarkupCase{"Plain", "8 / 12", {{"8 / 12"}}}, MarkupCase{"Empty", "", {}},
        MarkupCase{"ThreeDigitColour", "<color=#f00>red</color>", {{"red", kRed}}},
        MarkupCase{"SixDigitColour", "<color=#00ff00>g</color>", {{"g", "#00ff00ff"}}},
        MarkupCase{"EightDigitColour", "<color=#ff000088>13 / 12</color>", {{"13 / 12", "#ff000088"}}},
        MarkupCase{"QuotedColour", "<color=\"#fff\">w</color>", {{"w", "#ffffffff"}}},
        MarkupCase{"MovesCounterNearTheLimit",
                   "<color=#ff0000>9</color> / <color=#ffffff>12</color>",
                   {{"9", kRed}, {" / "}, {"12", "#ffffffff"}}},
        MarkupCase{"Bold", "a<b>b</b>c", {{"a"}, {"b", "", true}, {"c"}}},
        MarkupCase{
            "QuotedLink", "see <link=\"terms\">terms</link>", {{"see "}, {"terms", "", false, "terms"}}},
        MarkupCase{"BareAndSingleQuotedLinks",
                   "<link=shop>s</link><link='map'>m</link>",
                   {{"s", "", false, "shop"}, {"m", "", false, "map"}}},
        MarkupCase{"BoldAroundColour", "<b><color=#f00>x</color>y</b>", {{"x", kRed, true}, {"y", "", true}}},
        MarkupCase{"ColourInsideColour",
                   "<color=#f00>a<color=#0f0>b</color>c</color>",
                   {{"a", kRed}, {"b", "#00ff00ff"}, {"c", kRed}}},
        MarkupCase{"ColourInsideLink",
                   "<link=\"l\">a<color=#f00>b</color></link>c",
                   {{"a", "", false, "l"}, {"b", kRed, false, "l"}, {"c"}}},
        MarkupCase{"LinkInsideLink",
                   "<link=a>1<link=b>2</link>3</link>",
                   {{"1", "", false, "a"}, {"2", "", false, "b"}, {"3", "", false, "a"}}},
        MarkupCase{"BoldTwiceNested", "<b>a<b>b</b>c</b>", {{"abc", "", true}}},
        MarkupCase{"NamedColourIsText", "<color=red>x</color>", {{"<color=red>x</color>"}}},
        MarkupCase{"BadHexIsText", "<color=#ggg>x</color>", {{"<color=#ggg>x</color>"}}},
        MarkupCase{"FiveDigitHexIsText", "<color=#12345>x</color>", {{"<color=#12345>x</color>"}}},
        MarkupCase{"HexWithoutHashIsText", "<color=ff0000>x</color>", {{"<color=ff0000>x</color>"}}},
        MarkupCase{"ColourWithoutValueIsText", "<color>x</color>", {{"<color>x</color>"}}},
        MarkupCase{"CloseWithNothingOpen", "</b>x", {{"</b>x"}}},
        MarkupCase{"NeverClosed", "<b>x", {{"<b>x"}}}, MarkupCase{"UnknownTag", "<i>x</i>", {{"<i>x</i>"}}},
        MarkupCase{"UpperCaseTagIsUnknown", "<B>x</B>", {{"<B>x</B>"}}},
        MarkupCase{"LessAndGreaterSigns", "1 < 2 > 0", {{"1 < 2 > 0"}}},
        MarkupCase{"UnterminatedTag", "a <b", {{"a <b"}}},
        MarkupCase{"AngleBeforeTag", "<<b>x</b>", {{"<"}, {"x", "", true}}},
        MarkupCase{"EmptyLinkIdIsText", "<link=\"\">x</link>", {{"<link=\"\">x</link>"}}},
        MarkupCase{"UnbalancedQuoteIsText", "<link=\"id>x</link>", {{"<link=\"id>x</link>"}}},
        MarkupCase{
            "CrossedTags", "<b><color=#f00>x</b></color>", {{"<color=#f00>x", "", true}, {"</color>"}}},
        MarkupCase{"InnerTagLeftOpen", "<color=#f00>a<b>b</color>", {{"a<b>b", kRed}}},
        MarkupCase{"EmptyColourRun", "<color=#f00></color>", {}},
        MarkupCase{"MultiByteText", "<b>grün</b> 日本", {{"grün", "", true}, {" 日本"}}}),
    [](const ::testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

// Random mixes of tag pieces never crash and always give runs that are non-empty and differ from their
// neighbours; no character of the source is lost or invented outside the working tags.
TEST(MarkupFuzz, RandomMarkupStaysWellFormed) {
  // The pieces mix working tags, tags cut short, a stray quote, a colour with a wrong digit-free
  // ending and a two-byte character, so joining them at random yields nested, crossed and
  // unterminated markup.
  const std::vector<std::string> pieces{"<b>",
                                        "</b>",
                                        "<color=#f00>",
                                        "<color=#12345678>",
                                        "</color>",
                                        "<link=\"x\">",
                                        "</link>",
                                        "<",
                                        ">",
                                        "a",
                                        " ",
                                        "é",
                                        "<color=",
                                        "\"",
                                        "<link=y>"};
  // A fixed seed makes the sequence of strings the same on each run, so a failure can be repeated;
  // the source string is printed with it.
  std::mt19937 rng(7);
  for (int n = 0; n < 3000; ++n) {
    std::string s;
    // Between 0 and 11 pieces, so the empty string is covered too.
    int len = int(rng() % 12);
    for (int i = 0; i < len; ++i) s += pieces[rng() % pieces.size()];
    std::vector<TextRun> runs = TextMarkup::Parse(s);
    size_t total = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      ASSERT_FALSE(runs[i].text.empty()) << s;
      // The first run has no neighbour to compare with. Two adjacent runs of the same look would
      // mean the parser failed to join them.
      if (i > 0) {
        ASSERT_FALSE(runs[i].SameLook(runs[i - 1])) << s;
      }
      total += runs[i].text.size();
    }
    // Sizes are in bytes and only bounded from above, because working tags disappear: "<b>a</b>"
    // is 8 bytes and leaves 1.
    ASSERT_LE(total, s.size()) << s;
  }
}

// Gives each test an empty label whose numbers are easy to follow: at 10 units a character, 40
// characters fill the width, and the first line's top is at y 600.
struct TextLabelTest : UiFixture {
  void SetUp() override {
    UiFixture::SetUp();
    canvas = MakeCanvas();
    // 400 x 100 canvas units with the lower-left corner at (100, 500): at scale 1 these are pixels.
    RectTransform* rt = MakeRect("Label", canvas, {100, 500}, {400, 100}, {0, 0}, {0, 0});
    label = rt->gameObject()->AddComponent<Text>();
    label->fontSize = 20;  // 10 units a character, lines 24 high
  }
  Canvas* canvas = nullptr;
  Text* label = nullptr;
};

TEST_F(TextLabelTest, ParsedTextAndPlainMode) {
  label->set_text("<color=#ff0000>9</color> / <b>12</b>");
  EXPECT_EQ(label->GetParsedText(), "9 / 12");
  ASSERT_EQ(label->Runs().size(), 3u);
  // The flag is a plain field changed after the runs were already read, so the label must notice
  // the change and not hand back its earlier three runs.
  label->richText = false;
  EXPECT_EQ(label->GetParsedText(), "<color=#ff0000>9</color> / <b>12</b>");
  ASSERT_EQ(label->Runs().size(), 1u);
  label->richText = true;
  label->set_text("");
  EXPECT_TRUE(label->Runs().empty());
}

// A tag replaces the colour but takes its opacity from the label, so a half-faded label fades its
// coloured words too: opaque red at label alpha 0.5 is drawn as (1, 0, 0, 0.5). The run without a
// tag uses the label's colour whole.
TEST_F(TextLabelTest, ColourTagsKeepTheLabelsAlpha) {
  label->set_text("<color=#ff0000>a</color>b");
  label->color = Color(0.5f, 0.5f, 0.5f, 0.5f);
  const auto& runs = label->Runs();
  EXPECT_EQ(label->RunDrawColor(runs[0]), Color(1, 0, 0, 0.5f));
  EXPECT_EQ(label->RunDrawColor(runs[1]), Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(TextLabelTest, FindsTheLinkUnderThePointer) {
  label->set_text("Read <link=\"terms\">terms</link> now");
  // "Read " is 50 units wide, the link the next 50, on the top line (y 576..600).
  EXPECT_EQ(label->FindLinkAt({100 + 75, 590}), "terms");
  // An empty id means no link: this point lies in "Read " and the next in " now".
  EXPECT_EQ(label->FindLinkAt({100 + 25, 590}), "");
  EXPECT_EQ(label->FindLinkAt({100 + 125, 590}), "");
  EXPECT_EQ(label->FindLinkAt({100 + 75, 560}), "");  // below the only line
}

TEST_F(TextLabelTest, LinksFollowWrappingAndAlignment) {
  // 40 characters fit a line; the link is pushed to the second line.
  label->set_text("aaaaaaaaaa bbbbbbbbbb cccccccccc <link=end>dddddddddd</link>");
  std::vector<TextRunBox> boxes = label->LayoutRuns();
  // Three words and two spaces take 32 characters; a space and the fourth word would make 43, or
  // 430 units against 400. The space at the break belongs to neither box.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "aaaaaaaaaa bbbbbbbbbb cccccccccc");
  EXPECT_EQ(boxes[1].line, 1);
  // Lines count down from the top at 600, so 36 below it is the middle of the second line and 12
  // below it the middle of the first.
  EXPECT_EQ(label->FindLinkAt({100 + 50, 600 - 36}), "end");
  EXPECT_EQ(label->FindLinkAt({100 + 50, 600 - 12}), "");

  label->alignment = TextAnchor::MiddleCenter;
  // Two lines of 24 centred in 100: the second spans 26..50 above the bottom edge; "dddddddddd" is
  // 100 wide centred at 200.
  EXPECT_EQ(label->FindLinkAt({100 + 200, 500 + 40}), "end");
  EXPECT_EQ(label->FindLinkAt({100 + 140, 500 + 40}), "");
  // The preferred height counts the wrapped lines, 2 * 24, while the preferred width is that of
  // the text on one line, 43 * 10.
  EXPECT_FLOAT_EQ(label->preferredHeight(), 48);
  EXPECT_FLOAT_EQ(label->preferredWidth(), 430);
}

TEST_F(TextLabelTest, ReplacedMetricsMoveTheLinks) {
  label->set_text("ab<link=x>cd</link>");
  EXPECT_EQ(label->FindLinkAt({100 + 30, 590}), "x");
  Text::SetMetrics(
      {[](std::string_view s, int, bool) { return 40.0f * float(s.size()); }, [](int) { return 30.0f; }});
  EXPECT_EQ(label->FindLinkAt({100 + 30, 590}), "");
  EXPECT_EQ(label->FindLinkAt({100 + 100, 590}), "x");
  // The metrics are set through a static function and not on this label, so they are put back
  // here; otherwise later labels could be measured at 40 units a character.
  Text::SetMetrics(TextMetrics::Monospace());
}

}  // namespace

namespace {
// The lines a label breaks its text into, as text.
std::vector<std::string> LinesOf(const Text& label) {
  std::vector<std::string> lines;
  for (const TextRunBox& b : label.LayoutRuns()) {
    if (int(lines.size()) <= b.line) lines.resize(size_t(b.line) + 1);
    lines[size_t(b.line)] += b.text;
  }
  return lines;
}
}  // namespace

// Chinese and Japanese have no spaces: lines break between their characters, never before closing
// punctuation or small kana nor after an opening bracket; a zero-width space is a break that shows
// nothing (Thai words); Latin words inside stay whole.
TEST_F(TextLabelTest, LinesBreakBetweenCjkCharactersAndAtZeroWidthSpaces) {
  struct Case {
    std::string text;
    float width;  // 10 units a character
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"点击试管选择小球", 40, {"点击试管", "选择小球"}},
      {"広告を表示します。ボール", 50, {"広告を表示", "します。", "ボール"}},  // not before ー
      {"「ボール」です", 30, {"「ボー", "ル」で", "す"}},
      {"Ball Sortは無料です", 60, {"Ball ", "Sortは無", "料です"}},
      {"กำลัง\u200Bโหลด\u200Bเกม", 50, {"กำลัง", "โหลด", "เกม"}},
      {"plain words wrap", 110, {"plain words", "wrap"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    label->rectTransform()->set_sizeDelta({c.width, 200});
    label->set_text(c.text);
    std::vector<std::string> lines = LinesOf(*label);
    for (std::string& line : lines)
      while (!line.empty() && line.back() == ' ') line.pop_back();
    std::vector<std::string> expected = c.lines;
    for (std::string& line : expected)
      while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(lines, expected);
  }
}
