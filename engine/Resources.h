#pragma once
// Text resources by name from the assets folder. A bare name ("Levels") is looked for in the assets
// folder itself and then in levels/, strings/ and text/; a name with a folder ("levels/Levels") only
// there. Each place tries ".txt", then ".json", then the name as it is. Texts registered in memory are
// found before any file, and a folder can be pointed elsewhere (`--levels DIR`).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Resources {
 public:
  static void SetRoot(const std::filesystem::path& dir);
  static const std::filesystem::path& Root();  // "assets" in the working folder until set

  // Reads "<folder>/..." names from dir instead of "<root>/<folder>"; an empty dir removes the override.
  static void SetFolderOverride(const std::string& folder, const std::filesystem::path& dir);
  static void ClearFolderOverrides();

  // In-memory texts, found under exactly the name given (for example "Levels" or "levels/Levels").
  static void AddText(const std::string& name, std::string text);
  static void RemoveText(const std::string& name);
  static void ClearTexts();

  // The text of the resource, with a leading UTF-8 byte-order mark removed. A missing or unreadable
  // resource gives one log line naming it, and nothing.
  static std::optional<std::string> LoadText(const std::string& name);
  // Whether LoadText would find it, without a log line.
  static bool Exists(const std::string& name);
  // The file a name resolves to with the given extensions tried in order ("" = the name as it is);
  // no log line. In-memory texts are not files and are not reported here.
  static std::optional<std::filesystem::path> FindFile(const std::string& name,
                                                       const std::vector<std::string>& extensions);

  // Names come from data, so one that could leave the assets folder (absolute, "..", empty parts) is
  // refused.
  static bool IsValidName(const std::string& name);
};

}  // namespace engine
