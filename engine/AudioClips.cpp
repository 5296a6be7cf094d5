/*
 * Keeps one process-wide set of clips by name, filled singly through Register or in bulk from a
 * JSON manifest. Both routes apply the same name and length check, and a clip that fails it is
 * reported and not stored. Loading collects the good entries first and stores them at the end.
 */
#include "engine/AudioClips.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/ManifestFile.h"
#include "engine/NamedRegistry.h"

namespace engine {

namespace {
// Built on first use, so it is ready even for callers that run during static initialisation.
NamedRegistry<AudioClip>& Registry() {
  static NamedRegistry<AudioClip> registry;
  return registry;
}

// Returns the reason for refusal, empty when the clip is acceptable. NaN needs the isfinite test
// because NaN < 0 is false; a length of 0 passes.
std::string Problem(const AudioClip& clip) {
  if (clip.name.empty()) return "it has no name";
  if (!std::isfinite(clip.length) || clip.length < 0) return "its length is not a number of seconds";
  return {};
}
}  // namespace

std::shared_ptr<const AudioClip> AudioClips::Register(AudioClip clip) {
  if (std::string p = Problem(clip); !p.empty()) {
    Debug::LogWarning("the audio clip '" + clip.name + "' is not registered: " + p);
    return nullptr;
  }
  return Registry().Put(std::move(clip));
}

std::shared_ptr<const AudioClip> AudioClips::Find(std::string_view name) {
  return Registry().Find(name);
}
std::vector<std::string> AudioClips::Names() {
  return Registry().Names();
}
int AudioClips::Count() {
  return Registry().Count();
}
void AudioClips::Clear() {
  Registry().Clear();
}

bool AudioClips::LoadManifest(const std::filesystem::path& file) {
  std::optional<nlohmann::json> read = ManifestFile::Read(file, "sounds", "sound");
  if (!read) return false;
  const nlohmann::json& doc = *read;
  std::vector<AudioClip> good;
  size_t index = 0;
  for (const auto& e : doc["sounds"]) {
    // The index advances for skipped entries too, so it stays the entry's position in the file.
    std::string label = ManifestFile::EntryLabel(e, index++);
    std::string why;
    AudioClip clip;
    // contains and the type tests must come before get, which throws on a value of the wrong type.
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
        e["name"].get<std::string>().empty()) {
      why = "it has no name";
    } else if (!e.contains("file") || !e["file"].is_string() ||
               !ManifestFile::IsInsideFolder(e["file"].get<std::string>())) {
      why = "its file is missing or not a path inside the sound folder";
    } else if (!e.contains("length") || !e["length"].is_number()) {
      why = "it has no length in seconds";
    } else {
      clip.name = e["name"].get<std::string>();
      clip.path = file.parent_path() / e["file"].get<std::string>();
      clip.length = e["length"].get<float>();
      // Read from the top of the manifest, so they apply to each entry alike; when absent the clip
      // keeps 44100 and 2.
      if (doc.contains("sampleRate") && doc["sampleRate"].is_number_integer())
        clip.frequency = doc["sampleRate"].get<int>();
      if (doc.contains("channels") && doc["channels"].is_number_integer())
        clip.channels = doc["channels"].get<int>();
      why = Problem(clip);
    }
    if (!why.empty()) {
      Debug::LogWarning("the sound manifest " + file.string() + ": entry " + label + " is skipped: " + why);
      continue;
    }
    good.push_back(std::move(clip));
  }
  for (AudioClip& c : good) Registry().Put(std::move(c));
  return true;
}

}  // namespace engine
