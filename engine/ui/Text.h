#pragma once
// A text label on a canvas. The text may carry inline markup (see TextMarkup): colour, bold and link
// runs; with `richText` off it is shown exactly as written. Colour tags replace the label's colour
// for their run but keep its alpha, so fading a label fades every run.
//
// Layout is done here with replaceable metrics (a width per piece of text and a line height), so the
// headless run can answer where a link sits; the default metrics are a plain monospace estimate that
// a renderer with real fonts replaces through SetMetrics.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextMarkup.h"

namespace engine {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// How wide a piece of text is and how tall a line is, in canvas units.
struct TextMetrics {
  std::function<float(std::string_view text, int fontSize, bool bold)> width;
  std::function<float(int fontSize)> lineHeight;
  static TextMetrics Monospace();
};

// One run's piece on one line, in the label's local space.
struct TextRunBox {
  int run = 0;  // index into Runs()
  int line = 0;
  std::string text;
  Rect box;
};

class Text : public ComponentT<Text, Graphic> {
 public:
  int fontSize = 32;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool bold = false;
  bool richText = true;
  bool wrap = true;  // break lines at spaces to fit the width
  float lineSpacing = 1;
  std::string font;  // a font name for the renderer; empty: its default

  const std::string& text() const { return text_; }
  void set_text(std::string value);

  // The runs to draw (a single plain run when richText is off).
  const std::vector<TextRun>& Runs() const;
  // The text as shown, without tags.
  std::string GetParsedText() const;
  // The colour a run is drawn in.
  Color RunDrawColor(const TextRun& run) const;

  // Lines and run pieces as laid out in the rect (wrapped when `wrap`, aligned by `alignment`).
  std::vector<TextRunBox> LayoutRuns() const;
  // The size the text needs: its widest line unwrapped, and its height wrapped to the current width.
  float preferredWidth() const;
  float preferredHeight() const;
  // The id of the link under a screen point, or empty when there is none.
  std::string FindLinkAt(Vector2 screenPoint) const;

  static void SetMetrics(TextMetrics metrics);
  static const TextMetrics& metrics();

  std::string TypeName() const override { return "Text"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  struct Line;
  std::vector<Line> BreakLines(float maxWidth) const;

  std::string text_;
  mutable std::vector<TextRun> runs_;
  mutable bool parsed_ = false;
  mutable bool parsedRich_ = true;
};

}  // namespace engine
