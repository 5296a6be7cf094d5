#pragma once
// Whether labels read well as the window draws them: for a Text in its box on the current screen,
// whether its text runs out of its box (a line too wide, or more lines than the box is tall), whether
// the screen edge or a mask cuts it, and whether a character of it has a glyph in none of the fonts
// (it would show as the missing-glyph box). It measures with the fonts the window draws with, in the
// selected language (the CJK faces differ by language), so a test can put any text in any box.
//
// CheckScreen walks every active Text of every canvas, for a whole screen at once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Text;
class Transform;

struct LabelFinding {
  enum class Kind { Overflows, Clipped, MissingGlyph };
  Kind kind = Kind::Overflows;
  std::string object;  // the label's path of object names, "Canvas/Card/Title"
  std::string text;    // the label's text as written
  std::string detail;  // what is wrong, in numbers
  static std::string_view KindName(Kind kind);
  std::string Describe() const;
};

class LabelCheck {
 public:
  // Makes labels measure with the drawing fonts (as a window does); false when no font can draw. Call
  // it before the screen is built, or RefitAll after: labels that shrink to fit were fitted with the
  // measures in force when their text was set.
  static bool UseDrawingFonts();
  // Fits every active label that shrinks to fit (TextFit) again, with the measures in force now.
  static void RefitAll();

  static std::vector<LabelFinding> Check(const Text& label);
  // Every active and enabled Text at and under `root`.
  static std::vector<LabelFinding> CheckTree(const Transform& root);
  // Every active and enabled Text of the world.
  static std::vector<LabelFinding> CheckScreen();

  // The characters of a text that no font of the selected language's chain can draw; characters that
  // take no room (spaces, joiners, variation selectors, line breaks) are never missing.
  static std::vector<uint32_t> MissingGlyphs(std::string_view utf8);
  // The path of object names from the root to the label's object.
  static std::string PathOf(const Transform& transform);

  // The script command "check-labels": every label on the screen now is checked; each finding is an
  // error line of the log and fails the run (exit 1), a clean screen says how many labels it read.
  static void RegisterScriptCommands();
};

}  // namespace engine
