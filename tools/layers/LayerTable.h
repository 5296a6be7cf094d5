#pragma once
// The game's layers as docs/architecture.md writes them: a Markdown table after the line
// "<!-- layer table -->", one row a layer, with four columns:
//
//   | layer | folders | libraries | may include |
//
// Folders and libraries are lists (commas or blanks, backticks allowed). "may include" names other
// layers, "everything", or nothing ("—", "-" or empty). A layer may always include itself. A path
// belongs to the layer whose folder is its longest prefix, so `ui/themes/` can sit inside `ui/`.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct Layer {
  std::string name;
  std::vector<std::string> folders;     // relative to the repository root, ending in "/"
  std::vector<std::string> libraries;   // build targets made from the layer's folders
  std::vector<std::string> mayInclude;  // names of other layers
  bool mayIncludeEverything = false;
};

class LayerTable {
 public:
  // nullopt, with the reason in `error`, when the table is missing or malformed.
  static std::optional<LayerTable> Parse(const std::string& markdown, std::string* error);
  static std::optional<LayerTable> Load(const std::filesystem::path& file, std::string* error);

  const std::vector<Layer>& layers() const { return layers_; }
  // The layer of a path relative to the root ("board/GameplayManager.h"), or nullptr.
  const Layer* LayerOfPath(const std::string& relative) const;
  const Layer* LayerOfLibrary(const std::string& library) const;
  bool MayUse(const Layer& from, const Layer& to) const;
  // The rule of a layer in words: "board may include engine, puzzle, progress, ui/themes".
  std::string Rule(const Layer& layer) const;

 private:
  std::vector<Layer> layers_;
};
