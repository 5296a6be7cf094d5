#pragma once
// The shared reading of asset manifests (sprites, sounds): a JSON object holding a list of entries,
// with files named relative to the manifest's folder.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine {

class ManifestFile {
 public:
  // The document, when it can be read and holds a list under `listKey`; otherwise one error line
  // ("the <what> manifest FILE ...") and nothing.
  static std::optional<nlohmann::json> Read(const std::filesystem::path& file, const std::string& listKey,
                                            const std::string& what);
  // A path that stays inside the manifest's folder: not empty, not absolute, no "..".
  static bool IsInsideFolder(const std::string& relative);
  // How a warning names an entry: its name in quotes, else its number counted from 1.
  static std::string EntryLabel(const nlohmann::json& entry, size_t index);
};

}  // namespace engine
