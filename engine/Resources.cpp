/*
 * Resolves a resource name to a text held in memory or to a file on disk. The public lookups check
 * the name with IsValidName, then Stems and the extension list expand it into candidates.
 * Registered looks these up among the in-memory texts, and Locate tests them on disk by way of
 * OnDisk, which applies the folder overrides. Nothing found is cached, so a changed root, override
 * or text takes effect at the next lookup.
 */
#include "engine/Resources.h"

#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "engine/Debug.h"

namespace engine {
namespace {

// The empty entry lets a name carry its own extension: "Levels.txt" is tried as "Levels.txt.txt",
// then "Levels.txt.json", then as given.
const std::vector<std::string> kTextExtensions = {".txt", ".json", ""};
// The sub-folders a bare name is also looked for in, after the assets folder itself.
const std::vector<std::string> kSearchFolders = {"", "levels", "strings", "text"};

struct ResourceState {
  std::filesystem::path root = "assets";
  std::map<std::string, std::filesystem::path> overrides;
  // Keys are the names as passed to AddText, with any folder or extension they include.
  std::map<std::string, std::string> texts;
};

ResourceState& State() {
  static ResourceState state;
  return state;
}

// Relative names to try, in order, without extensions: "Levels", "levels/Levels", ...
std::vector<std::string> Stems(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  std::vector<std::string> stems;
  for (const std::string& folder : kSearchFolders)
    stems.push_back(folder.empty() ? name : folder + "/" + name);
  return stems;
}

// Where a relative name lives on disk, following a folder override of its first part.
std::filesystem::path OnDisk(const std::string& relative) {
  const ResourceState& s = State();
  const size_t slash = relative.find('/');
  if (slash != std::string::npos) {
    // With "levels" pointed at /tmp/x, "levels/a/b.txt" becomes /tmp/x/a/b.txt. The root is not
    // tried as a fallback. Bare names are affected too, since Stems also turns them into
    // "levels/..." candidates.
    const auto it = s.overrides.find(relative.substr(0, slash));
    if (it != s.overrides.end()) return it->second / relative.substr(slash + 1);
  }
  return s.root / relative;
}

std::optional<std::filesystem::path> Locate(const std::string& name,
                                            const std::vector<std::string>& extensions) {
  // The folder outranks the extension: "Levels.json" in the root is found before
  // "levels/Levels.txt".
  for (const std::string& stem : Stems(name)) {
    for (const std::string& ext : extensions) {
      const std::filesystem::path path = OnDisk(stem + ext);
      std::error_code ec;
      // The error code keeps a failed check from throwing, so such a path counts as not found.
      // Asking for a regular file stops a folder from matching when the extension is empty.
      if (std::filesystem::is_regular_file(path, ec)) return path;
    }
  }
  return std::nullopt;
}

// The pointer leads into the shared map and is good only until that entry is changed or removed;
// LoadText copies the text at once.
const std::string* Registered(const std::string& name) {
  const auto& texts = State().texts;
  for (const std::string& stem : Stems(name)) {
    for (const std::string& ext : kTextExtensions) {
      const auto it = texts.find(stem + ext);
      if (it != texts.end()) return &it->second;
    }
  }
  return nullptr;
}

std::string WithoutBom(std::string text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return text;
}

}  // namespace

void Resources::SetRoot(const std::filesystem::path& dir) {
  State().root = dir;
}

const std::filesystem::path& Resources::Root() {
  return State().root;
}

void Resources::SetFolderOverride(const std::string& folder, const std::filesystem::path& dir) {
  if (dir.empty())
    State().overrides.erase(folder);
  else
    State().overrides[folder] = dir;
}

void Resources::ClearFolderOverrides() {
  State().overrides.clear();
}

void Resources::AddText(const std::string& name, std::string text) {
  State().texts[name] = std::move(text);
}

void Resources::RemoveText(const std::string& name) {
  State().texts.erase(name);
}

void Resources::ClearTexts() {
  State().texts.clear();
}

bool Resources::IsValidName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  // A NUL would cut the path short in system calls, and a backslash is a path separator on some
  // platforms.
  if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) return false;
  size_t start = 0;
  // Checks each part between slashes: "a//b" fails on its empty middle part and "levels/../x" on
  // "..", while "..a" passes because whole parts are compared. For the last part, end is the
  // name's size, so start moves past it and the loop ends.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part(name.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool Resources::Exists(const std::string& name) {
  return IsValidName(name) && (Registered(name) || Locate(name, kTextExtensions));
}

std::optional<std::filesystem::path> Resources::FindFile(const std::string& name,
                                                         const std::vector<std::string>& extensions) {
  if (!IsValidName(name)) return std::nullopt;
  return Locate(name, extensions);
}

std::optional<std::string> Resources::LoadText(const std::string& name) {
  if (!IsValidName(name)) {
    Debug::LogWarning("resource name refused: \"" + name + "\"");
    return std::nullopt;
  }
  if (const std::string* text = Registered(name)) return WithoutBom(*text);
  const auto path = Locate(name, kTextExtensions);
  if (!path) {
    Debug::LogWarning("resource not found: \"" + name + "\" (assets folder " + State().root.string() + ")");
    return std::nullopt;
  }
  std::ifstream in(*path, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file is not a failure: it gives an empty text, which callers can tell from nullopt.
  if (!in.is_open() || in.bad()) {
    Debug::LogWarning("resource \"" + name + "\" cannot be read from " + path->string());
    return std::nullopt;
  }
  return WithoutBom(std::move(text));
}

}  // namespace engine
