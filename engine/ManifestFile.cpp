/*
 * Reads JSON manifests and helps callers check and name their entries. Read checks the outer shape
 * alone, so callers must still check each entry.
 */
#include "engine/ManifestFile.h"

#include <fstream>

#include "engine/Debug.h"

namespace engine {

std::optional<nlohmann::json> ManifestFile::Read(const std::filesystem::path& file,
                                                 const std::string& listKey, const std::string& what) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Debug::LogError("the " + what + " manifest " + file.string() + " cannot be read");
    return std::nullopt;
  }
  // The false turns exceptions off; bad JSON comes back as a discarded value, tested next.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains(listKey) || !doc[listKey].is_array()) {
    Debug::LogError("the " + what + " manifest " + file.string() + " is not JSON with a list of " + listKey);
    return std::nullopt;
  }
  return doc;
}

// Works on the text alone, part by part: "a/../b" is refused, while "a..b" passes.
bool ManifestFile::IsInsideFolder(const std::string& relative) {
  if (relative.empty()) return false;
  std::filesystem::path p(relative);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

std::string ManifestFile::EntryLabel(const nlohmann::json& entry, size_t index) {
  if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
    return "'" + entry["name"].get<std::string>() + "'";
  // Counts from one for the reader, so index 0 is "number 1".
  return "number " + std::to_string(index + 1);
}

}  // namespace engine
