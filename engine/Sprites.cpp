/*
 * Fills and serves the registry of sprites by name. LoadManifest reads a JSON manifest, ParseEntry
 * turns each entry into a checked Sprite, and the good ones are stored together at the end.
 * SvgSize supplies the pixel size when an entry does not settle it alone. Sprites made in code
 * enter through Register, which applies the same Sprite::Problem test.
 */
#include "engine/Sprites.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>

#include "engine/Debug.h"
#include "engine/ManifestFile.h"
#include "engine/NamedRegistry.h"

namespace engine {

namespace {
NamedRegistry<Sprite>& Registry() {
  static NamedRegistry<Sprite> registry;
  return registry;
}

// Gives nothing unless the value is an array of exactly two finite numbers; range checks are left
// to the caller.
std::optional<Vector2> Pair(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return std::nullopt;
  Vector2 v{j[0].get<float>(), j[1].get<float>()};
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) return std::nullopt;
  return v;
}

// The width and height an SVG declares (its width/height attributes, else its view box).
std::optional<Vector2> SvgSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // Only the first 4096 bytes are searched, so an <svg tag that starts later is not found. The
  // string is then cut to the bytes really read.
  std::string head(4096, '\0');
  in.read(head.data(), std::streamsize(head.size()));
  head.resize(size_t(in.gcount()));
  size_t start = head.find("<svg");
  if (start == std::string::npos) return std::nullopt;
  size_t end = head.find('>', start);
  // If the tag does not close within those bytes, the rest of the buffer is searched for
  // attributes.
  std::string tag = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
  auto attribute = [&](const char* name) -> std::optional<std::string> {
    // The leading \s keeps "width" from matching inside "stroke-width". Only double-quoted values
    // are recognised.
    std::regex re(std::string("\\s") + name + "\\s*=\\s*\"([^\"]*)\"");
    std::smatch m;
    if (std::regex_search(tag, m, re)) return m[1].str();
    return std::nullopt;
  };
  auto number = [](const std::string& s) -> std::optional<float> {
    char* rest = nullptr;
    float v = std::strtof(s.c_str(), &rest);
    if (rest == s.c_str() || !std::isfinite(v) || v <= 0) return std::nullopt;
    // "24" and "24px" both give 24, while "100%" leaves "%" over and is refused, which sends
    // SvgSize on to the view box.
    std::string unit(rest);
    if (!unit.empty() && unit != "px") return std::nullopt;  // percentages and physical units say nothing
    return v;
  };
  auto w = attribute("width"), h = attribute("height");
  if (w && h) {
    auto wv = number(*w), hv = number(*h);
    if (wv && hv) return Vector2{*wv, *hv};
  }
  if (auto box = attribute("viewBox")) {
    std::istringstream s(*box);
    float x, y, bw, bh;
    // Numbers may be parted by blanks or by a comma directly after the number: "0 0 24 12" and
    // "0,0,24,12" both give 24 x 12. The origin is read only to get past it.
    s >> x;
    if (s.peek() == ',') s.ignore();
    s >> y;
    if (s.peek() == ',') s.ignore();
    s >> bw;
    if (s.peek() == ',') s.ignore();
    s >> bh;
    if (s && bw > 0 && bh > 0) return Vector2{bw, bh};
  }
  return std::nullopt;
}

// Each return without a sprite first sets `why`, which LoadManifest puts in its warning; `why`
// must not be null.
std::optional<Sprite> ParseEntry(const nlohmann::json& e, const std::filesystem::path& folder,
                                 std::string* why) {
  if (!e.is_object()) {
    *why = "it is not an object";
    return std::nullopt;
  }
  Sprite s;
  if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty()) {
    *why = "it has no name";
    return std::nullopt;
  }
  s.name = e["name"].get<std::string>();
  if (!e.contains("file") || !e["file"].is_string() ||
      !ManifestFile::IsInsideFolder(e["file"].get<std::string>())) {
    *why = "its file is missing or not a path inside the art folder";
    return std::nullopt;
  }
  s.file = e["file"].get<std::string>();
  s.path = folder / s.file;

  std::optional<float> ppu;
  if (e.contains("pixelsPerUnit")) {
    if (!e["pixelsPerUnit"].is_number() || !(e["pixelsPerUnit"].get<float>() > 0) ||
        !std::isfinite(e["pixelsPerUnit"].get<float>())) {
      *why = "its pixelsPerUnit is not a positive number";
      return std::nullopt;
    }
    ppu = e["pixelsPerUnit"].get<float>();
  }
  std::optional<Vector2> worldSize;
  if (e.contains("worldSize")) {
    worldSize = Pair(e["worldSize"]);
    if (!worldSize || worldSize->x <= 0 || worldSize->y <= 0) {
      *why = "its worldSize is not two positive numbers";
      return std::nullopt;
    }
  }
  if (!ppu && !worldSize) {
    *why = "it has neither pixelsPerUnit nor worldSize";
    return std::nullopt;
  }
  // With both values given, the picture file is not opened: a worldSize of 2 x 1 at 100 pixels per
  // unit makes 200 x 100 pixels.
  if (ppu && worldSize) {
    s.pixelsPerUnit = *ppu;
    s.pixelSize = *worldSize * *ppu;
  } else {
    auto svg = SvgSize(s.path);
    if (!svg) {
      *why = "the size of " + s.file +
             " cannot be read, and the entry gives only one of pixelsPerUnit and worldSize";
      return std::nullopt;
    }
    s.pixelSize = *svg;
    // With worldSize alone its width sets the scale: a 64 x 32 picture with worldSize 2 x 1 gets
    // 64 / 2 = 32 pixels per unit.
    s.pixelsPerUnit = ppu ? *ppu : svg->x / worldSize->x;
  }

  if (e.contains("pivot")) {
    auto pivot = Pair(e["pivot"]);
    if (!pivot || pivot->x < 0 || pivot->x > 1 || pivot->y < 0 || pivot->y > 1) {
      *why = "its pivot is not two numbers between 0 and 1";
      return std::nullopt;
    }
    s.pivot = *pivot;
  }
  if (e.contains("border")) {
    const auto& b = e["border"];
    if (!b.is_array() || b.size() != 4 ||
        !std::all_of(b.begin(), b.end(), [](auto& v) { return v.is_number(); })) {
      *why = "its border is not four numbers";
      return std::nullopt;
    }
    // The manifest order is left, bottom, right, top, the same as the fields of SpriteBorder.
    s.border = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
  }
  // Catches what the steps above leave open, such as negative borders or borders that together
  // exceed the picture.
  if (std::string problem = s.Problem(); !problem.empty()) {
    *why = problem;
    return std::nullopt;
  }
  return s;
}
}  // namespace

std::shared_ptr<const Sprite> Sprites::Register(Sprite sprite) {
  // An unusable sprite is refused with a warning and a null result, so callers must test the
  // pointer.
  if (std::string problem = sprite.Problem(); !problem.empty()) {
    Debug::LogWarning("the sprite '" + sprite.name + "' is not registered: " + problem);
    return nullptr;
  }
  return Registry().Put(std::move(sprite));
}

std::shared_ptr<const Sprite> Sprites::Find(std::string_view name) {
  return Registry().Find(name);
}
std::vector<std::string> Sprites::Names() {
  return Registry().Names();
}
int Sprites::Count() {
  return Registry().Count();
}
void Sprites::Clear() {
  Registry().Clear();
}

// Returns false only when the manifest as a whole cannot be used. Skipped entries are warned about
// and the result is still true.
bool Sprites::LoadManifest(const std::filesystem::path& file) {
  std::optional<nlohmann::json> doc = ManifestFile::Read(file, "sprites", "sprite");
  if (!doc) return false;
  std::filesystem::path folder = file.parent_path();
  std::vector<Sprite> good;
  size_t index = 0;
  for (const auto& e : (*doc)["sprites"]) {
    std::string why;
    if (auto s = ParseEntry(e, folder, &why)) {
      // Both entries stay in the list; being stored in order, the later one comes last.
      if (std::any_of(good.begin(), good.end(), [&](const Sprite& g) { return g.name == s->name; }))
        Debug::LogWarning("the sprite manifest " + file.string() + " names '" + s->name +
                          "' twice; the later entry is used");
      good.push_back(std::move(*s));
    } else {
      Debug::LogWarning("the sprite manifest " + file.string() + ": entry " +
                        ManifestFile::EntryLabel(e, index) + " is skipped: " + why);
    }
    // Skipped entries count too, so the index in a warning is the entry's place in the manifest.
    ++index;
  }
  // Stored directly rather than through Register, because ParseEntry has already run Problem() on
  // each.
  for (Sprite& s : good) Registry().Put(std::move(s));
  return true;
}

}  // namespace engine
