/*
 * Turns a label's text into runs, splits the runs into pieces that a line may not break inside,
 * fills lines with the pieces up to a width, and places each line's segments as boxes in the
 * rect's local space. Layout, preferred sizes and link lookup all rest on BreakLines, which
 * measures with one set of metrics shared by all labels. Parsed runs are cached until the text or
 * richText changes; lines are worked out again on each call, so new metrics or a new font size
 * need no invalidation.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/Mathf.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
// once.
int CodePoints(std::string_view s) {
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Built on first use, so text can be measured before SetMetrics is ever called.
TextMetrics& CurrentMetrics() {
  static TextMetrics m = TextMetrics::Monospace();
  return m;
}

enum class PieceKind { Word, Space, Newline };

// A word whose style changes halfway is one piece with two parts, which keeps a line from breaking
// at the run border. A Newline has no parts.
struct Piece {
  PieceKind kind;
  std::vector<std::pair<int, std::string>> parts;  // run index, characters
};

// The code point that starts at s[i] (its bytes are left in `bytes`); a broken sequence is its byte.
uint32_t NextCodePoint(const std::string& s, size_t i, size_t* bytes) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The high bits of the first byte give the length: 0xE4 >> 4 is 0xE, so three bytes. A byte that
  // cannot start a sequence counts as one.
  const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (i + n > s.size()) {
    *bytes = 1;
    return c;
  }
  // Keeps the payload bits of the first byte, then adds six per following byte: E4 B8 AD goes 0x4,
  // 0x138, 0x4E2D.
  uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  *bytes = n;
  return cp;
}

// Chinese and Japanese are written without spaces: a line may break between any two of their
// characters, but never before closing punctuation or small kana, nor after an opening bracket.
bool IsCjk(uint32_t cp) {
  // Hangul syllables (from 0xAC00) are outside these ranges, so Korean breaks at its spaces.
  return (cp >= 0x2E80 && cp <= 0x2FDF) || (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
         (cp >= 0x20000 && cp <= 0x2FFFF);
}
bool NoBreakBefore(uint32_t cp) {
  static constexpr char32_t kClosing[] =
      U"、。，．・：；！？）」』】〉》〕｝］ー〜ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
      U"”’!),.:;?]}%";
  // The test on c skips the literal's closing zero, which would otherwise match code point 0.
  for (char32_t c : kClosing)
    if (c && uint32_t(c) == cp) return true;
  return false;
}
bool NoBreakAfter(uint32_t cp) {
  static constexpr char32_t kOpening[] = U"（「『【〈《〔｛［“‘([{";
  for (char32_t c : kOpening)
    if (c && uint32_t(c) == cp) return true;
  return false;
}
// One CJK neighbour is enough, so a line may break between a Latin letter and an ideograph.
bool MayBreakBetween(uint32_t before, uint32_t after) {
  if (!IsCjk(before) && !IsCjk(after)) return false;
  return !NoBreakBefore(after) && !NoBreakAfter(before);
}

constexpr uint32_t kZeroWidthSpace = 0x200B;  // a break opportunity that shows nothing (Thai words)

// Cuts the runs into words, stretches of blanks and single newlines. "中文。" gives two word pieces,
// "中" and "文。", because the full stop may not begin a line.
std::vector<Piece> SplitPieces(const std::vector<TextRun>& runs) {
  std::vector<Piece> pieces;
  uint32_t previous = 0;  // the last code point of the last word piece, for the breaks between them
  bool breakHere = false;
  for (int r = 0; r < int(runs.size()); ++r) {
    const std::string& text = runs[r].text;
    for (size_t i = 0; i < text.size();) {
      size_t bytes = 1;
      const uint32_t cp = NextCodePoint(text, i, &bytes);
      const std::string ch = text.substr(i, bytes);
      i += bytes;
      if (cp == '\r') continue;  // a line ending written as CR LF breaks once
      if (cp == kZeroWidthSpace) {
        breakHere = true;
        continue;
      }
      PieceKind kind = cp == '\n'                  ? PieceKind::Newline
                       : (cp == ' ' || cp == '\t') ? PieceKind::Space
                                                   : PieceKind::Word;
      // Newlines never join, so two in a row leave an empty line between them. previous may date
      // from before a space, but it only matters when the last piece is a word.
      const bool joins = kind != PieceKind::Newline && !pieces.empty() && pieces.back().kind == kind &&
                         !(kind == PieceKind::Word && (breakHere || MayBreakBetween(previous, cp)));
      if (kind == PieceKind::Word) previous = cp;
      // A zero-width space affects only the character that follows it.
      breakHere = false;
      if (joins) {
        auto& parts = pieces.back().parts;
        if (parts.back().first == r)
          parts.back().second += ch;
        else
          parts.emplace_back(r, ch);
        continue;
      }
      Piece p{kind, {}};
      if (kind != PieceKind::Newline) p.parts.emplace_back(r, ch);
      pieces.push_back(std::move(p));
    }
  }
  return pieces;
}

}  // namespace

TextMetrics TextMetrics::Monospace() {
  TextMetrics m;
  // At size 32 a character is 16 units wide, or 17.6 in bold, and a line is 38.4 tall.
  m.width = [](std::string_view text, int fontSize, bool bold) {
    return float(CodePoints(text)) * float(fontSize) * (bold ? 0.55f : 0.5f);
  };
  m.lineHeight = [](int fontSize) { return float(fontSize) * 1.2f; };
  return m;
}

void Text::SetMetrics(TextMetrics metrics) {
  // Both functions are needed, since calling an empty std::function throws; if either is missing,
  // the pair is replaced.
  if (!metrics.width || !metrics.lineHeight) metrics = TextMetrics::Monospace();
  CurrentMetrics() = std::move(metrics);
}

const TextMetrics& Text::metrics() {
  return CurrentMetrics();
}

void Text::set_text(std::string value) {
  if (value == text_) return;
  text_ = std::move(value);
  parsed_ = false;
}

const std::vector<TextRun>& Text::Runs() const {
  // richText is a public field that can change without a setter, so the mode of the last parse is
  // compared here.
  if (!parsed_ || parsedRich_ != richText) {
    if (richText) {
      runs_ = TextMarkup::Parse(text_);
    } else {
      runs_.clear();
      if (!text_.empty()) {
        TextRun plain;
        plain.text = text_;
        runs_.push_back(std::move(plain));
      }
    }
    parsed_ = true;
    parsedRich_ = richText;
  }
  return runs_;
}

std::string Text::GetParsedText() const {
  std::string out;
  for (const TextRun& r : Runs()) out += r.text;
  return out;
}

// A tag's colour replaces the base colour but is still multiplied by the tint, so widget states
// show on coloured runs. Opaque red under a 0.78 tint and a base alpha of 0.5 draws as (0.78, 0,
// 0, 0.5).
Color Text::RunDrawColor(const TextRun& run) const {
  Color base = DrawColor();
  if (!run.color) return base;
  Color t = tint();
  return {run.color->r * t.r, run.color->g * t.g, run.color->b * t.b, run.color->a * base.a};
}

// One line being filled. Neighbouring pieces of the same run merge into one segment, and width
// stays the sum of the segment widths.
struct Text::Line {
  struct Segment {
    int run;
    std::string text;
    float width;
  };
  std::vector<Segment> segments;
  float width = 0;
  bool hasWord = false;
  bool wrapped = false;  // begun by breaking a line that was too wide

  void Add(int run, const std::string& s, float w) {
    if (!segments.empty() && segments.back().run == run) {
      segments.back().text += s;
      segments.back().width += w;
    } else {
      segments.push_back({run, s, w});
    }
    width += w;
  }
  // Goes on to earlier segments while the last is all blanks, as the blanks may span several runs.
  // What is kept is measured again, since a real font's widths need not add up character by
  // character.
  template <class Measure>
  void TrimTrailingSpaces(const Measure& measure) {
    while (!segments.empty()) {
      Segment& s = segments.back();
      size_t keep = s.text.find_last_not_of(" \t");
      if (keep == std::string::npos) {
        width -= s.width;
        segments.pop_back();
        continue;
      }
      if (keep + 1 < s.text.size()) {
        s.text.resize(keep + 1);
        float w = measure(s.run, s.text);
        width += w - s.width;
        s.width = w;
      }
      break;
    }
  }
};

// Always returns at least one line, even for empty text. With the default metrics at size 32 and a
// limit of 70, "ab cd" reaches 48 after the space; "cd" would make it 80, so it moves down and the
// first line is trimmed to 32.
std::vector<Text::Line> Text::BreakLines(float maxWidth) const {
  const std::vector<TextRun>& runs = Runs();
  const TextMetrics& m = metrics();
  auto measure = [&](int run, std::string_view s) { return m.width(s, fontSize, bold || runs[run].bold); };
  std::vector<Line> lines(1);
  for (const Piece& p : SplitPieces(runs)) {
    if (p.kind == PieceKind::Newline) {
      lines.back().TrimTrailingSpaces(measure);
      lines.emplace_back();
      continue;
    }
    if (p.kind == PieceKind::Space) {
      // Spaces where a wrapped line begins are dropped; they would only push the line inwards.
      if (lines.back().wrapped && lines.back().segments.empty()) continue;
      for (auto& [run, s] : p.parts) lines.back().Add(run, s, measure(run, s));
      continue;
    }
    float w = 0;
    for (auto& [run, s] : p.parts) w += measure(run, s);
    // Requiring a word on the line lets a word wider than the limit stay and overflow, instead of
    // leaving an empty line above it.
    if (wrap && lines.back().hasWord && lines.back().width + w > maxWidth) {
      lines.back().TrimTrailingSpaces(measure);
      lines.emplace_back();
      lines.back().wrapped = true;
    }
    for (auto& [run, s] : p.parts) lines.back().Add(run, s, measure(run, s));
    lines.back().hasWord = true;
  }
  return lines;
}

std::vector<TextRunBox> Text::LayoutRuns() const {
  std::vector<TextRunBox> boxes;
  RectTransform* rt = rectTransform();
  if (!rt) return boxes;
  Rect r = rt->rect();
  std::vector<Line> lines = BreakLines(r.width);
  float lh = metrics().lineHeight(fontSize) * lineSpacing;
  float total = lh * float(lines.size());
  // Relies on the order of TextAnchor, three columns per row: LowerCenter is 7, giving column 1
  // and row 2.
  int a = int(alignment);
  int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  // y grows upwards, and top is the upper edge of the whole block. For a rect from -50 to 50 and
  // two lines of 38.4, the middle row gives 38.4, so the boxes start at y 0 and -38.4.
  float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + total / 2 : r.y + total;
  for (int i = 0; i < int(lines.size()); ++i) {
    const Line& line = lines[i];
    float x = column == 0 ? r.x : column == 1 ? r.center().x - line.width / 2 : r.xMax() - line.width;
    float y = top - lh * float(i + 1);
    for (const Line::Segment& s : line.segments) {
      boxes.push_back({s.run, i, s.text, Rect{x, y, s.width, lh}});
      x += s.width;
    }
  }
  return boxes;
}

float Text::preferredWidth() const {
  float w = 0;
  // Nothing exceeds an infinite limit, so only newlines break here, whatever wrap says.
  for (const Line& l : BreakLines(Mathf::Infinity)) w = std::max(w, l.width);
  return w;
}

// Empty text still takes the height of one line. Without a rect transform the text is measured
// unwrapped.
float Text::preferredHeight() const {
  RectTransform* rt = rectTransform();
  float width = rt ? rt->rect().width : Mathf::Infinity;
  return metrics().lineHeight(fontSize) * lineSpacing * float(BreakLines(width).size());
}

std::string Text::FindLinkAt(Vector2 screenPoint) const {
  RectTransform* rt = rectTransform();
  if (!rt || !isActiveAndEnabled()) return {};
  Vector2 p = rt->ScreenToLocalPoint(screenPoint);
  // LayoutRuns reads the same cached runs, so the run index in each box is valid for this
  // reference.
  const std::vector<TextRun>& runs = Runs();
  for (const TextRunBox& b : LayoutRuns()) {
    const std::string& id = runs[b.run].linkId;
    // Edges count as inside; where two link boxes touch, the earlier one wins.
    if (!id.empty() && p.x >= b.box.x && p.x <= b.box.xMax() && p.y >= b.box.y && p.y <= b.box.yMax())
      return id;
  }
  return {};
}

void Text::DumpSummary(nlohmann::json& out) const {
  Graphic::DumpSummary(out);
  // Writes the source text, markup included; GetParsedText gives it without tags.
  out["text"] = text_;
  out["fontSize"] = fontSize;
  if (bold) out["bold"] = true;
}

}  // namespace engine
