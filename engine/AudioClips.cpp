#include "engine/AudioClips.h"

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"

namespace engine {

namespace {
std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>>& Registry() {
  static std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> registry;
  return registry;
}

bool SafeRelative(const std::string& file) {
  if (file.empty()) return false;
  std::filesystem::path p(file);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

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
  auto shared = std::make_shared<const AudioClip>(std::move(clip));
  Registry()[shared->name] = shared;
  return shared;
}

std::shared_ptr<const AudioClip> AudioClips::Find(std::string_view name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

std::vector<std::string> AudioClips::Names() {
  std::vector<std::string> out;
  for (auto& [name, c] : Registry()) out.push_back(name);
  return out;
}

int AudioClips::Count() {
  return int(Registry().size());
}
void AudioClips::Clear() {
  Registry().clear();
}

bool AudioClips::LoadManifest(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Debug::LogError("the sound manifest " + file.string() + " cannot be read");
    return false;
  }
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("sounds") || !doc["sounds"].is_array()) {
    Debug::LogError("the sound manifest " + file.string() + " is not JSON with a list of sounds");
    return false;
  }
  std::vector<AudioClip> good;
  size_t index = 0;
  for (const auto& e : doc["sounds"]) {
    ++index;
    std::string label = e.is_object() && e.contains("name") && e["name"].is_string()
                            ? "'" + e["name"].get<std::string>() + "'"
                            : "number " + std::to_string(index);
    std::string why;
    AudioClip clip;
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
        e["name"].get<std::string>().empty()) {
      why = "it has no name";
    } else if (!e.contains("file") || !e["file"].is_string() || !SafeRelative(e["file"].get<std::string>())) {
      why = "its file is missing or not a path inside the sound folder";
    } else if (!e.contains("length") || !e["length"].is_number()) {
      why = "it has no length in seconds";
    } else {
      clip.name = e["name"].get<std::string>();
      clip.path = file.parent_path() / e["file"].get<std::string>();
      clip.length = e["length"].get<float>();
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
  for (AudioClip& c : good) {
    auto shared = std::make_shared<const AudioClip>(std::move(c));
    Registry()[shared->name] = shared;
  }
  return true;
}

}  // namespace engine
