/*
 * Chooses fonts for text, cuts it into runs of one face and direction, and measures it. Load fills
 * the face list, then CheckFiles sizes the per-face tables that go with it. Chain gives the order
 * of faces to try, Split uses it with HasGlyph to assign characters, and VisualOrder arranges the
 * pieces for display. Open supplies the SDL_ttf fonts and marks a face broken when its file fails,
 * which takes it out of later chains. Open fonts, glyph coverage and widths are cached by
 * unsynchronised members, so calls on one library must not overlap.
 */
#include "engine/backend/sdl/FontLibrary.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Localization.h"
#include "engine/Resources.h"
#include "engine/backend/sdl/SdlRuntime.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// Widths are measured once at this size and scaled: shaped advances grow with the size.
constexpr int kMeasurePixels = 64;
constexpr size_t kMaxCachedWidths = 20000;
// A threshold for eviction rather than a hard limit: fonts at the measuring size are never
// evicted, so they can carry the count past it.
constexpr size_t kMaxOpenFonts = 64;

// One row per face. The three CJK rows share a collection file and differ in index, which applies
// to the bold file too. An empty locale keeps the face out of the language group that Chain
// reorders.
struct BuiltIn {
  const char* name;
  const char* file;
  const char* bold;
  int index;
  bool rtl;
  const char* script;
  const char* locale;
};
// The same faces as assets/fonts.json, for when that list cannot be read.
constexpr BuiltIn kBuiltIn[] = {
    {"Noto Sans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
     "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf", 0, false, "", ""},
    {"Noto Sans Arabic", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
     "/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf", 0, true, "Arab", ""},
    {"Noto Sans Thai", "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
     "/usr/share/fonts/truetype/noto/NotoSansThai-Bold.ttf", 0, false, "Thai", ""},
    {"Noto Sans CJK SC", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
     "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 2, false, "", "zh"},
    {"Noto Sans CJK JP", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
     "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 0, false, "", "ja"},
    {"Noto Sans CJK KR", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
     "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 1, false, "", "ko"},
};

// The error_code overload makes a path that can't be examined count as absent instead of throwing.
// An empty path means nothing was found.
fs::path FirstPresent(const std::vector<fs::path>& files) {
  std::error_code ec;
  for (const fs::path& f : files)
    if (fs::is_regular_file(f, ec)) return f;
  return {};
}

std::string JoinPaths(const std::vector<fs::path>& files) {
  std::string out;
  for (const fs::path& f : files) out += (out.empty() ? "" : ", ") + f.string();
  return out;
}

// Takes a single string or an array of strings. Other types give an empty list, and elements that
// aren't strings are dropped.
std::vector<fs::path> Paths(const nlohmann::json& v) {
  std::vector<fs::path> out;
  if (v.is_string()) out.emplace_back(v.get<std::string>());
  if (v.is_array())
    for (const auto& e : v)
      if (e.is_string()) out.emplace_back(e.get<std::string>());
  return out;
}
}  // namespace

FontLibrary::~FontLibrary() {
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
}

FontLibrary& FontLibrary::Shared() {
  static FontLibrary* library = [] {
    auto* l = new FontLibrary();  // lives until exit: fonts may be used by renderers torn down late
    SdlRuntime::EnsureFonts();
    l->Load(Resources::Root() / "fonts.json");
    return l;
  }();
  return *library;
}

// Loading again closes the open fonts, so pointers from earlier Open calls become invalid. The
// caches go too, because they depend on face positions or on the old faces.
bool FontLibrary::Load(const fs::path& file) {
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  fonts_.clear();
  widths_.clear();
  faces_.clear();
  nlohmann::json doc;
  std::ifstream in(file);
  bool ok = bool(in);
  if (ok) {
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line tests before touching the contents.
    doc = nlohmann::json::parse(in, nullptr, false);
    ok = !doc.is_discarded() && doc.is_object() && doc.contains("fonts") && doc["fonts"].is_array();
  }
  if (!ok) {
    Debug::LogError("the font list " + file.string() +
                    " is missing or is not a font list; the built-in list of Noto fonts is used");
    UseBuiltInList();
    CheckFiles();
    return false;
  }
  if (doc.contains("lineHeight") && doc["lineHeight"].is_number()) {
    float lh = doc["lineHeight"].get<float>();
    // Values outside 0.5 to 4, both ends excluded, leave the line height as it was.
    if (std::isfinite(lh) && lh > 0.5f && lh < 4) lineHeight_ = lh;
  }
  std::vector<std::vector<fs::path>> wanted;
  for (const auto& e : doc["fonts"]) {
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
      Debug::LogWarning("the font list " + file.string() + " has an entry without a name; it is skipped");
      continue;
    }
    Face f;
    f.name = e["name"].get<std::string>();
    std::vector<fs::path> files = Paths(e.value("files", nlohmann::json()));
    f.file = FirstPresent(files);
    f.boldFile = FirstPresent(Paths(e.value("bold", nlohmann::json())));
    // Wrongly typed values are taken as absent, so a slip in the list cannot stop the game.
    if (e.contains("index") && e["index"].is_number_integer()) f.index = std::max(0, e["index"].get<int>());
    f.rtl =
        e.contains("direction") && e["direction"].is_string() && e["direction"].get<std::string>() == "rtl";
    if (e.contains("script") && e["script"].is_string()) f.script = e["script"].get<std::string>();
    // A bare string iterates as a single element, so "zh" works like ["zh"].
    for (const auto& l : e.value("locales", nlohmann::json::array()))
      if (l.is_string()) f.locales.push_back(l.get<std::string>());
    if (f.file.empty())
      Debug::LogWarning("font " + f.name + ": none of its files is there (" + JoinPaths(files) +
                        "); its scripts fall back to the other fonts");
    // A face without files is still added, and CheckFiles marks it broken; face numbers thus
    // follow the named entries of the list.
    faces_.push_back(std::move(f));
  }
  CheckFiles();
  return true;
}

void FontLibrary::UseBuiltInList() {
  faces_.clear();
  for (const BuiltIn& b : kBuiltIn) {
    Face f;
    f.name = b.name;
    f.file = FirstPresent({b.file});
    f.boldFile = FirstPresent({b.bold});
    f.index = b.index;
    f.rtl = b.rtl;
    f.script = b.script;
    if (*b.locale) f.locales.push_back(b.locale);
    if (f.file.empty())
      Debug::LogWarning(std::string("font ") + b.name + ": " + b.file +
                        " is not there; its scripts fall back");
    faces_.push_back(std::move(f));
  }
}

// Must run after each change to faces_: Open, HasGlyph and Chain index broken_ and coverage_ with
// face numbers checked against faces_ at most.
void FontLibrary::CheckFiles() {
  broken_.assign(faces_.size(), false);
  coverage_.assign(faces_.size(), {});
  for (size_t i = 0; i < faces_.size(); ++i) broken_[i] = faces_[i].file.empty();
  if (!usable()) Debug::LogError("no font can be opened; texts are drawn as boxes");
}

bool FontLibrary::usable() const {
  for (size_t i = 0; i < faces_.size(); ++i)
    if (!broken_[i]) return true;
  return false;
}

// Faces without locales keep their list position; those with locales gather where the first usable
// one stands. With the built-in list, all files present and "ja" selected, the order is 0, 1, 2,
// 4, 3, 5: the Japanese face moves ahead of the Chinese one. Codes must match whole. The result is
// empty when every face is broken.
std::vector<int> FontLibrary::Chain(std::string_view preferred) const {
  const std::string& code = Localization::SelectedLocale().code;
  std::vector<int> out;
  bool localeGroupDone = false;
  for (int i = 0; i < int(faces_.size()); ++i) {
    if (broken_[i]) continue;
    const Face& f = faces_[i];
    if (f.locales.empty()) {
      out.push_back(i);
      continue;
    }
    if (localeGroupDone) continue;
    // The faces tied to languages come as a group: the one for the selected language first.
    localeGroupDone = true;
    for (int j = i; j < int(faces_.size()); ++j)
      if (!broken_[j] && std::count(faces_[j].locales.begin(), faces_[j].locales.end(), code))
        out.push_back(j);
    for (int j = i; j < int(faces_.size()); ++j)
      if (!broken_[j] && !faces_[j].locales.empty() &&
          !std::count(faces_[j].locales.begin(), faces_[j].locales.end(), code))
        out.push_back(j);
  }
  if (!preferred.empty()) {
    for (size_t k = 0; k < out.size(); ++k) {
      if (faces_[out[k]].name == preferred) {
        // Moves the preferred face to the front and shifts those before it back by one, so the
        // rest keep their order. An unknown or broken preferred face changes nothing.
        std::rotate(out.begin(), out.begin() + long(k), out.begin() + long(k) + 1);
        break;
      }
    }
  }
  return out;
}

// Bad input never fails: each byte that can't start a valid sequence becomes one replacement
// character, and decoding resumes at the next byte. E2 82 AC decodes as 0x2, then 0x82, then
// 0x20AC; E2 82 at the end of the text gives two replacement characters.
std::vector<uint32_t> FontLibrary::DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto c = uint8_t(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 0x07);
    // Checked before the loop below, so a sequence cut off by the end of the text is not read past
    // it.
    bool ok = extra >= 0 && i + size_t(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      auto d = uint8_t(s[i + size_t(k)]);
      if ((d & 0xc0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3f);
    }
    if (!ok || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
      out.push_back(0xfffd);  // a broken byte shows as the replacement character
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(extra) + 1;
  }
  return out;
}

// Does no checking of its own and relies on code points as DecodeUtf8 returns them. 0x20AC becomes
// E2 82 AC.
void FontLibrary::AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xc0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += char(0xe0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3f));
    out += char(0x80 | (cp & 0x3f));
  } else {
    out += char(0xf0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3f));
    out += char(0x80 | ((cp >> 6) & 0x3f));
    out += char(0x80 | (cp & 0x3f));
  }
}

// The order of tests matters: the Arabic-Indic digits lie inside the right-to-left range that
// follows, so they have to be caught first.
FontLibrary::Dir FontLibrary::DirectionOf(uint32_t cp) {
  // Arabic-Indic digits read left to right like any number.
  if ((cp >= 0x0660 && cp <= 0x0669) || (cp >= 0x06f0 && cp <= 0x06f9)) return Dir::Left;
  if ((cp >= 0x0590 && cp <= 0x08ff) || (cp >= 0xfb1d && cp <= 0xfdff) || (cp >= 0xfe70 && cp <= 0xfeff) ||
      (cp >= 0x10800 && cp <= 0x10fff) || (cp >= 0x1e800 && cp <= 0x1efff))
    return Dir::Right;
  if (cp < 0x80) {
    bool alnum = (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    return alnum ? Dir::Left : Dir::Neutral;
  }
  if ((cp >= 0x00a0 && cp <= 0x00bf) || cp == 0x00d7 || cp == 0x00f7 || (cp >= 0x2000 && cp <= 0x2bff) ||
      (cp >= 0x3000 && cp <= 0x303f) || (cp >= 0xfe10 && cp <= 0xfe6f) || (cp >= 0xff00 && cp <= 0xff0f) ||
      (cp >= 0x1f000 && cp <= 0x1faff) || cp == 0xfffd)
    return Dir::Neutral;
  // What is left, Thai and Chinese letters among it, reads left to right.
  return Dir::Left;
}

// Empty text, or text of neutral characters alone, counts as left to right.
bool FontLibrary::IsRightToLeft(std::string_view utf8) {
  for (uint32_t cp : DecodeUtf8(utf8)) {
    Dir d = DirectionOf(cp);
    if (d != Dir::Neutral) return d == Dir::Right;
  }
  return false;
}

// The returned pointer stays valid until the library is reloaded or destroyed, or until a later
// Open evicts it, so fetch the font again rather than keep it. The size is clamped before the key
// is built, so requests for 0 and 1 pixels share one font.
TTF_Font* FontLibrary::Open(int face, bool bold, int pixels) {
  if (face < 0 || face >= int(faces_.size()) || broken_[face]) return nullptr;
  pixels = std::clamp(pixels, 1, 1000);
  auto key = std::make_tuple(face, bold, pixels);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  if (fonts_.size() >= kMaxOpenFonts) {
    // Sizes come and go with animations; keep the measuring fonts and let the others be opened again.
    for (auto it = fonts_.begin(); it != fonts_.end();) {
      if (std::get<2>(it->first) != kMeasurePixels) {
        TTF_CloseFont(it->second);
        it = fonts_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The face is not marked broken here, since the failure lies with the font system and not the
  // file; a later call tries again.
  if (!SdlRuntime::EnsureFonts()) return nullptr;
  const Face& f = faces_[face];
  const bool ownBold = bold && !f.boldFile.empty();
  const fs::path& file = ownBold ? f.boldFile : f.file;
  TTF_Font* font = TTF_OpenFontIndex(file.string().c_str(), pixels, f.index);
  // A bold file that won't open gives way to the regular font, without added emboldening. The
  // recursion goes one level deep because bold is false there.
  if (!font && ownBold) return Open(face, false, pixels);
  if (!font) {
    Debug::LogError("font " + f.name + ": " + file.string() + " cannot be opened (" + TTF_GetError() +
                    "); its scripts fall back to the other fonts");
    // From here on the guard at the top returns early, so the error is logged once per load and
    // Chain leaves the face out.
    broken_[face] = true;
    return nullptr;
  }
  // Emboldening is synthesised for faces without a bold file; applying it to a real bold file
  // would thicken the strokes twice.
  if (bold && !ownBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  if (!f.script.empty()) TTF_SetFontScriptName(font, f.script.c_str());
  fonts_[key] = font;
  return font;
}

// Coverage is asked of the regular font at the measuring size and remembered, misses included, so
// a repeated question doesn't reach SDL_ttf.
bool FontLibrary::HasGlyph(int face, uint32_t cp) {
  if (face < 0 || face >= int(faces_.size()) || broken_[face]) return false;
  auto& cov = coverage_[face];
  if (auto it = cov.find(cp); it != cov.end()) return it->second;
  TTF_Font* font = Open(face, false, kMeasurePixels);
  bool has = font && TTF_GlyphIsProvided32(font, cp) != 0;
  coverage_[face][cp] = has;
  return has;
}

// Letters pick the first face in the chain that has them; neutral characters join a neighbour or
// wait in carry. In a right-to-left paragraph, an Arabic word, a space and "OK 5" become two
// segments: the word with the first space, which runs in the base direction, and "OK 5", whose
// inner space waits until the 5 shows that both sides read left to right. A last pass then
// corrects faces. An empty chain gives no segments.
std::vector<FontLibrary::Segment> FontLibrary::Split(std::string_view utf8, const std::vector<int>& chain,
                                                     int base) {
  std::vector<Segment> out;
  if (chain.empty() || utf8.empty()) return out;
  const bool rtlBase = base < 0 ? IsRightToLeft(utf8) : base > 0;
  auto pick = [&](uint32_t cp) {
    for (int f : chain)
      if (HasGlyph(f, cp)) return f;
    // No face has the character, so the first one will draw its missing-glyph box.
    return chain.front();
  };
  std::vector<uint32_t> cps = DecodeUtf8(utf8);
  // Neutral characters (spaces, punctuation) between letters of two directions belong to the
  // paragraph's direction; they wait here until the next letter says where they go.
  std::vector<uint32_t> carry;
  auto flushCarryInto = [&](Segment& s) {
    for (uint32_t cp : carry) AppendUtf8(s.text, cp);
    carry.clear();
  };
  for (uint32_t cp : cps) {
    Dir d = DirectionOf(cp);
    if (d == Dir::Neutral) {
      // Once one neutral is waiting, those after it must wait too, or they would overtake it in
      // the text.
      if (!out.empty() && out.back().rtl == rtlBase && HasGlyph(out.back().face, cp) && carry.empty()) {
        AppendUtf8(out.back().text, cp);
      } else {
        carry.push_back(cp);
      }
      continue;
    }
    const int face = pick(cp);
    const bool rtl = d == Dir::Right;
    if (!out.empty() && out.back().rtl == rtl && !carry.empty() && rtl != rtlBase) {
      // Neutrals between two letters of the same direction take that direction.
      flushCarryInto(out.back());
    }
    if (!out.empty() && out.back().face == face && out.back().rtl == rtl) {
      flushCarryInto(out.back());
      AppendUtf8(out.back().text, cp);
      continue;
    }
    if (!carry.empty()) {
      // The letter runs in the paragraph's direction but can't extend the last segment, so the
      // waiting neutrals, which belong to that direction, open its new segment.
      if (rtl == rtlBase) {
        Segment s{face, rtl, {}};
        flushCarryInto(s);
        AppendUtf8(s.text, cp);
        out.push_back(std::move(s));
        continue;
      }
      // The letter runs against the paragraph, so the neutrals get a segment of their own in the
      // base direction ahead of it.
      Segment n{pick(carry.front()), rtlBase, {}};
      flushCarryInto(n);
      out.push_back(std::move(n));
    }
    Segment s{face, rtl, {}};
    AppendUtf8(s.text, cp);
    out.push_back(std::move(s));
  }
  if (!carry.empty()) {
    // Trailing neutrals follow the paragraph. After "OK" in a right-to-left one, "!" becomes a
    // separate right-to-left segment, which VisualOrder places to the left of "OK".
    if (!out.empty() && out.back().rtl == rtlBase) {
      flushCarryInto(out.back());
    } else {
      Segment n{pick(carry.front()), rtlBase, {}};
      flushCarryInto(n);
      out.push_back(std::move(n));
    }
  }
  // Neutral characters went with their neighbours' face; one that face lacks (a star among Latin
  // letters) gets a face of its own when another one has it.
  std::vector<Segment> fixed;
  fixed.reserve(out.size());
  for (const Segment& s : out) {
    Segment cur{s.face, s.rtl, {}};
    for (uint32_t cp : DecodeUtf8(s.text)) {
      int f = s.face;
      // The segment's face is tried first for each character, so the text returns to it after a
      // borrowed glyph. If no face has the character, it stays put and causes no split.
      if (!HasGlyph(f, cp)) {
        int other = pick(cp);
        if (HasGlyph(other, cp)) f = other;
      }
      if (f != cur.face && !cur.text.empty()) {
        fixed.push_back(std::move(cur));
        cur = Segment{f, s.rtl, {}};
      }
      cur.face = f;
      AppendUtf8(cur.text, cp);
    }
    if (!cur.text.empty()) fixed.push_back(std::move(cur));
  }
  return fixed;
}

// Rearranges whole segments and leaves the text inside them in logical order, as the shaper needs
// it. In a left-to-right paragraph, segments L R1 R2 L have levels 0 1 1 0 and become L R2 R1 L.
std::vector<FontLibrary::Segment> FontLibrary::VisualOrder(std::vector<Segment> segments, bool rtlBase) {
  // Two embedding levels are enough here: the paragraph's and the other direction inside it.
  std::vector<int> level(segments.size());
  int maxLevel = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    level[i] = rtlBase ? (segments[i].rtl ? 1 : 2) : (segments[i].rtl ? 1 : 0);
    maxLevel = std::max(maxLevel, level[i]);
  }
  // Going from the highest level down reverses left-to-right runs inside a right-to-left paragraph
  // twice, which restores their own order: R L1 L2 becomes R L2 L1 at level 2, then L1 L2 R at
  // level 1. Levels are reversed along with the segments to stay matched.
  for (int l = maxLevel; l >= 1; --l) {
    size_t i = 0;
    while (i < segments.size()) {
      if (level[i] < l) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < segments.size() && level[j] >= l) ++j;
      std::reverse(segments.begin() + long(i), segments.begin() + long(j));
      std::reverse(level.begin() + long(i), level.begin() + long(j));
      i = j;
    }
  }
  return segments;
}

// The cache holds the width at 64 pixels, so one entry serves each size: a text 128 wide there
// measures 48 at 24 pixels.
float FontLibrary::MeasureWidth(std::string_view utf8, float pixels, bool bold,
                                std::string_view preferredFace) {
  if (utf8.empty()) return 0;
  std::string key;
  key.reserve(utf8.size() + preferredFace.size() + 2);
  // The key covers what can change the choice of face or the shaping. Control characters separate
  // the parts so that a face name and a text can't run together into another pair's key.
  key += bold ? 'b' : 'r';
  key += preferredFace;
  key += '\x1e';
  key += Localization::SelectedLocale().code;  // the language decides between the CJK faces
  key += '\x1f';
  key += utf8;
  auto it = widths_.find(key);
  if (it == widths_.end()) {
    float w = 0;
    std::vector<int> chain = Chain(preferredFace);
    for (const Segment& s : Split(utf8, chain)) {
      TTF_Font* font = Open(s.face, bold, kMeasurePixels);
      int sw = 0, sh = 0;
      if (font) {
        // Direction is a setting that stays on the shared font, so it is set before each
        // measurement; the previous user may have left the other one.
        TTF_SetFontDirection(font, s.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
        if (TTF_SizeUTF8(font, s.text.c_str(), &sw, &sh) != 0) sw = 0;
      } else {
        sw = int(DecodeUtf8(s.text).size()) * kMeasurePixels / 2;  // boxes half an em wide
      }
      w += float(sw);
    }
    // Without a usable face Split returns nothing, so the width is taken from boxes: three
    // characters make 96 at the measuring size.
    if (chain.empty()) w = float(DecodeUtf8(utf8).size()) * kMeasurePixels / 2;
    // Clearing comes before the insertion, so the iterator taken from emplace stays valid for the
    // return.
    if (widths_.size() > kMaxCachedWidths) widths_.clear();
    it = widths_.emplace(std::move(key), w).first;
  }
  return it->second * pixels / float(kMeasurePixels);
}

// Both pointers are written on each path and must not be null. If the first face of the chain
// fails to open, the next is not tried; the size is split 80 to 20 instead, so 20 pixels give 16
// and 4. SDL_ttf reports descent as a negative number, which is turned positive here.
void FontLibrary::LineMetrics(int pixels, int* ascent, int* descent) {
  std::vector<int> chain = Chain();
  TTF_Font* font = chain.empty() ? nullptr : Open(chain.front(), false, pixels);
  if (!font) {
    *ascent = int(std::lround(pixels * 0.8));
    *descent = int(std::lround(pixels * 0.2));
    return;
  }
  *ascent = TTF_FontAscent(font);
  *descent = -TTF_FontDescent(font);
}

}  // namespace engine
