#pragma once
// The interface's fonts and the choice of font for every character. The list comes from
// assets/fonts.json: faces in fallback order, each with its files (the first one present is used), a
// bold file, the writing direction of its scripts and, for faces that share characters with others
// (the Chinese, Japanese and Korean faces), the interface languages they are preferred for. A text is
// cut into segments of one face and one direction; right-to-left segments (Arabic, Hebrew) are shaped
// right to left by HarfBuzz and placed in visual order around left-to-right ones (digits, Latin words).
//
// A face whose files are all missing, or whose file cannot be opened, gets one log line naming it and
// is skipped; characters no face has are drawn by the first face (as its missing-glyph box).
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class FontLibrary {
 public:
  struct Face {
    std::string name;
    std::filesystem::path file;  // empty: none of its files is there
    std::filesystem::path boldFile;
    int index = 0;  // face inside a collection file
    bool rtl = false;
    std::string script;  // ISO 15924 name given to the shaper, empty: guessed from the text
    std::vector<std::string> locales;
  };

  // One piece of a text drawn by one face in one direction.
  struct Segment {
    int face = 0;
    bool rtl = false;
    std::string text;
  };

  FontLibrary() = default;
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Reads the list. A file that cannot be read or is not a font list gets an error naming it, and the
  // built-in list (the same Noto faces) is used instead. False in that case.
  bool Load(const std::filesystem::path& file);
  // The library of the running game: the assets' fonts.json, read on first use.
  static FontLibrary& Shared();

  const std::vector<Face>& faces() const { return faces_; }
  float lineHeight() const { return lineHeight_; }  // in ems
  bool usable() const;                              // at least one face can draw

  // The faces in the order they are tried, for the selected interface language; `preferred` (a face
  // name) goes first when it is known.
  std::vector<int> Chain(std::string_view preferred = {}) const;
  // The text cut into segments, in reading (logical) order, for a paragraph of that base direction
  // (-1: the text's own, from its first letter).
  std::vector<Segment> Split(std::string_view utf8, const std::vector<int>& chain, int rtlBase = -1);
  // Segments rearranged into the order they are seen, left to right, for a paragraph of that base
  // direction.
  static std::vector<Segment> VisualOrder(std::vector<Segment> segments, bool rtlBase);
  // Whether the first letter that has a direction reads right to left.
  static bool IsRightToLeft(std::string_view utf8);

  // The font of a face at a pixel size (bold from its bold file, or made bold); nullptr when the face
  // cannot draw. Owned by the library.
  TTF_Font* Open(int face, bool bold, int pixels);
  bool HasGlyph(int face, uint32_t codepoint);

  // Width of a text in pixels at a size, measured through the shaper (cached).
  float MeasureWidth(std::string_view utf8, float pixels, bool bold, std::string_view preferredFace = {});
  // The ascent and descent of the chain's first usable face, in pixels at that size.
  void LineMetrics(int pixels, int* ascent, int* descent);

  static std::vector<uint32_t> DecodeUtf8(std::string_view utf8);
  static void AppendUtf8(std::string& out, uint32_t cp);

 private:
  enum class Dir { Left, Right, Neutral };
  static Dir DirectionOf(uint32_t cp);
  void UseBuiltInList();
  void CheckFiles();

  std::vector<Face> faces_;
  float lineHeight_ = 1.25f;
  std::vector<bool> broken_;
  std::map<std::tuple<int, bool, int>, TTF_Font*> fonts_;
  std::vector<std::unordered_map<uint32_t, bool>> coverage_;
  std::unordered_map<std::string, float> widths_;  // at kMeasurePixels
};

}  // namespace engine
