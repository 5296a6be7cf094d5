/*
 * Judges the labels of the running world against the fonts the window draws with and reports each
 * problem as a finding with its numbers. Check does the work for one label: it joins the laid-out
 * pieces into one rectangle, compares that with the label's box, then with the screen or a mask,
 * and last looks for characters without a glyph. CheckTree and CheckScreen gather its findings
 * over a hierarchy and over all root objects. The results depend on the text measures in force, so
 * the script command first switches to the drawing fonts, then refits shrinking labels, and only
 * then checks.
 */
#include "engine/backend/sdl/LabelCheck.h"

#include <algorithm>
#include <cstdio>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Script.h"
#include "engine/backend/sdl/FontLibrary.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/backend/sdl/SdlRuntime.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFit.h"

namespace engine {
namespace {

// Canvas units a line may stick out before it counts: rounding of the fonts' own measures.
constexpr float kSlack = 0.5f;
// Screen pixels a label may lie past an edge or a mask before it counts as cut.
constexpr float kScreenSlack = 1.0f;

// Characters skipped by the glyph search: control characters, spaces including the no-break ones,
// the soft hyphen, zero-width marks and joiners, and variation selectors. Without this a font
// lacking, say, U+200D would raise a finding though nothing visible is absent.
bool TakesNoRoom(uint32_t cp) {
  return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0xA0 || cp == 0xAD ||
         (cp >= 0x200B && cp <= 0x200F) || cp == 0x2060 || cp == 0xFEFF || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         cp == 0x202F || cp < 0x20;
}

// One decimal is enough to show an excess just over the slack: 100.6 against 100.0.
std::string Number(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", double(v));
  return buffer;
}

// Pads to at least four digits, so 0x41 gives U+0041 while 0x1F600 keeps its five as U+1F600.
std::string Hex(uint32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(cp));
  return buffer;
}

}  // namespace

std::string_view LabelFinding::KindName(Kind kind) {
  switch (kind) {
    case Kind::Overflows:
      return "overflows";
    case Kind::Clipped:
      return "clipped";
    case Kind::MissingGlyph:
      return "missing-glyph";
  }
  return "";
}

// Gives one line such as: Canvas/Card/Title: overflows (detail): "text". The quoted text is the
// label's own, markup included, so it can be searched for.
std::string LabelFinding::Describe() const {
  return object + ": " + std::string(KindName(kind)) + " (" + detail + "): \"" + text + "\"";
}

// The fonts must be loaded before the library is asked whether a face can draw. On failure the
// measures in force are left as they were.
bool LabelCheck::UseDrawingFonts() {
  if (!SdlRuntime::EnsureFonts() || !FontLibrary::Shared().usable()) return false;
  SceneRenderer::UseFontMetrics();
  return true;
}

// Does nothing without an engine. Objects waiting to be destroyed are passed over, as are disabled
// or inactive fits.
void LabelCheck::RefitAll() {
  if (!Engine::Exists()) return;
  for (const auto& go : Engine::Current().objects())
    if (go && !go->destroyPending())
      if (TextFit* fit = go->GetComponent<TextFit>(); fit && fit->isActiveAndEnabled()) fit->Fit();
}

// Built from the leaf upwards by putting each parent's name in front: Title, then Card/Title, then
// Canvas/Card/Title.
std::string LabelCheck::PathOf(const Transform& transform) {
  std::string path = transform.gameObject()->name;
  for (const Transform* t = transform.parent(); t; t = t->parent()) path = t->gameObject()->name + "/" + path;
  return path;
}

// Each character is listed once, in order of first appearance. It counts as drawn if any face of
// the chain has it, since text is split among faces; one face lacking it is no problem.
std::vector<uint32_t> LabelCheck::MissingGlyphs(std::string_view utf8) {
  FontLibrary& fonts = FontLibrary::Shared();
  const std::vector<int> chain = fonts.Chain();
  std::vector<uint32_t> missing;
  for (uint32_t cp : FontLibrary::DecodeUtf8(utf8)) {
    if (TakesNoRoom(cp)) continue;
    const bool drawn =
        std::any_of(chain.begin(), chain.end(), [&](int face) { return fonts.HasGlyph(face, cp); });
    if (!drawn && std::find(missing.begin(), missing.end(), cp) == missing.end()) missing.push_back(cp);
  }
  return missing;
}

// Yields at most one finding of each kind, because width goes before height and the screen before
// the mask. A label without a rectangle or with empty text yields none.
std::vector<LabelFinding> LabelCheck::Check(const Text& label) {
  std::vector<LabelFinding> out;
  RectTransform* rt = label.rectTransform();
  if (!rt || label.text().empty()) return out;
  auto finding = [&](LabelFinding::Kind kind, std::string detail) {
    out.push_back({kind, PathOf(*rt), label.text(), std::move(detail)});
  };

  const Rect box = rt->rect();
  const std::vector<TextRunBox> runs = label.LayoutRuns();
  Rect ink{box.center().x, box.center().y, 0, 0};  // the union of the laid-out pieces
  bool any = false;
  for (const TextRunBox& b : runs) {
    // Blank pieces are left out, so trailing spaces that run past the edge do not count as
    // overflow.
    if (b.text.find_first_not_of(" \t") == std::string::npos) continue;
    if (!any) {
      ink = b.box;
      any = true;
      continue;
    }
    const float x0 = std::min(ink.x, b.box.x), y0 = std::min(ink.y, b.box.y);
    const float x1 = std::max(ink.xMax(), b.box.xMax()), y1 = std::max(ink.yMax(), b.box.yMax());
    ink = Rect{x0, y0, x1 - x0, y1 - y0};
  }
  if (any) {
    // Position is tested as well as size: a 50 wide text in a 100 wide box still overflows if it
    // starts 10 left of the box. With the slack, 100.4 in a box of 100 passes and 100.6 does not.
    if (ink.width > box.width + kSlack || ink.x < box.x - kSlack || ink.xMax() > box.xMax() + kSlack)
      finding(LabelFinding::Kind::Overflows, "text " + Number(ink.width) + " wide in a box " +
                                                 Number(box.width) + " wide, at size " +
                                                 std::to_string(label.fontSize));
    else if (ink.height > box.height + kSlack || ink.y < box.y - kSlack || ink.yMax() > box.yMax() + kSlack)
      finding(LabelFinding::Kind::Overflows, "text " + Number(ink.height) + " tall in a box " +
                                                 Number(box.height) + " tall, at size " +
                                                 std::to_string(label.fontSize));

    // Where the text lands on the screen: the box's screen rectangle scaled as the canvas scales it.
    const Rect screenBox = rt->GetScreenRect();
    // Canvas units to screen pixels: a box 200 wide shown 100 pixels wide gives 0.5, so ink
    // starting 20 into the box lands 10 pixels into its screen rectangle. A box without extent
    // takes scale 1, which avoids a division by zero.
    const float sx = box.width > 0 ? screenBox.width / box.width : 1;
    const float sy = box.height > 0 ? screenBox.height / box.height : 1;
    const Rect shown{screenBox.x + (ink.x - box.x) * sx, screenBox.y + (ink.y - box.y) * sy, ink.width * sx,
                     ink.height * sy};
    const Rect screen{0, 0, float(Screen::width()), float(Screen::height())};
    auto cuts = [&](const Rect& keep) {
      return shown.x < keep.x - kScreenSlack || shown.y < keep.y - kScreenSlack ||
             shown.xMax() > keep.xMax() + kScreenSlack || shown.yMax() > keep.yMax() + kScreenSlack;
    };
    // The mask is only consulted when the screen edge does not already cut the text, so one label
    // is not reported as clipped twice.
    if (cuts(screen)) {
      finding(LabelFinding::Kind::Clipped, "drawn at x " + Number(shown.x) + "-" + Number(shown.xMax()) +
                                               ", y " + Number(shown.y) + "-" + Number(shown.yMax()) +
                                               " on a screen of " + std::to_string(Screen::width()) + " x " +
                                               std::to_string(Screen::height()));
    } else if (const std::optional<Rect> mask = RectMask2D::ClipFor(label.gameObject());
               mask && cuts(*mask)) {
      finding(LabelFinding::Kind::Clipped, "a mask keeps x " + Number(mask->x) + "-" + Number(mask->xMax()) +
                                               ", y " + Number(mask->y) + "-" + Number(mask->yMax()));
    }
  }

  // Searches the parsed text rather than the written one, and stands outside the block above so
  // that it also runs when no visible piece was laid out.
  const std::vector<uint32_t> missing = MissingGlyphs(label.GetParsedText());
  if (!missing.empty()) {
    std::string list;
    for (uint32_t cp : missing) list += (list.empty() ? "" : " ") + Hex(cp);
    finding(LabelFinding::Kind::MissingGlyph, "no font draws " + list);
  }
  return out;
}

// Inactive or disabled labels are skipped here; Check itself does not look at that state.
std::vector<LabelFinding> LabelCheck::CheckTree(const Transform& root) {
  std::vector<LabelFinding> out;
  for (Text* label : root.gameObject()->GetComponentsInChildren<Text>()) {
    if (!label->isActiveAndEnabled()) continue;
    for (LabelFinding& f : Check(*label)) out.push_back(std::move(f));
  }
  return out;
}

std::vector<LabelFinding> LabelCheck::CheckScreen() {
  std::vector<LabelFinding> out;
  if (!Engine::Exists()) return out;
  for (const auto& go : Engine::Current().objects()) {
    // Only roots start a walk, because CheckTree covers everything beneath them. Starting from
    // every object would report a label two levels down three times.
    if (!go || go->destroyPending() || go->transform()->parent()) continue;
    for (LabelFinding& f : CheckTree(*go->transform())) out.push_back(std::move(f));
  }
  return out;
}

void LabelCheck::RegisterScriptCommands() {
  ScriptCommands::Register(
      "check-labels",
      {"check-labels: check every label on the screen now (overflow, clipped, missing glyphs); a finding "
       "fails the run",
       0, 0, nullptr, [](const std::vector<std::string>&, ScriptContext& context) {
         // Without usable fonts the run fails instead of passing on estimated measures.
         if (!UseDrawingFonts()) {
           Debug::LogError("check-labels: no font can draw, so no label can be checked");
           context.failed = true;
           return;
         }
         // A headless run measures with a plain estimate until something draws; fit with the fonts.
         RefitAll();
         // This count serves the success line only. Empty labels are left out, as Check has
         // nothing to say about them.
         int labels = 0;
         if (Engine::Exists())
           for (const auto& go : Engine::Current().objects())
             if (go && !go->destroyPending())
               if (const Text* t = go->GetComponent<Text>();
                   t && t->isActiveAndEnabled() && !t->text().empty())
                 ++labels;
         const std::vector<LabelFinding> findings = CheckScreen();
         for (const LabelFinding& f : findings) Debug::LogError("check-labels: " + f.Describe());
         if (!findings.empty()) {
           context.failed = true;
           return;
         }
         Debug::Log("check-labels: " + std::to_string(labels) + " labels on a screen of " +
                    std::to_string(Screen::width()) + " x " + std::to_string(Screen::height()) +
                    ", none clipped, overflowing or missing a glyph");
       }});
}

}  // namespace engine
