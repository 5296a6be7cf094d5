/*
 * Turns the sound manifest into two tables kept in one shared state: effects paired with clips,
 * and clips by track index. Load has the engine's clip registry read the file first, then parses
 * the same file itself and ties each entry's clip to an effect or a track. The new tables are
 * built aside and moved in as the last step, so a failed load leaves the earlier ones untouched.
 */
#include "progress/SoundBank.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "engine/AudioClips.h"
#include "engine/Debug.h"
#include "engine/Resources.h"
#include "progress/SoundManager.h"

namespace {

struct BankState {
  bool loaded = false;
  std::vector<SoundEffect> effects;
  std::vector<std::shared_ptr<const engine::AudioClip>> music;
};

BankState& State() {
  static BankState state;
  return state;
}

// Compares with the sound manager's own spelling, case included, so renaming a string there
// changes what a manifest must say.
std::optional<SoundEffectName> EffectFromName(const std::string& name) {
  for (SoundEffectName e : {SoundEffectName::Click, SoundEffectName::Move, SoundEffectName::CompleteTube,
                            SoundEffectName::Win, SoundEffectName::GainLive})
    if (name == SoundManager::EffectName(e)) return e;
  return std::nullopt;
}

std::optional<int> TrackFromName(const std::string& name) {
  for (int i = 0; i < SoundManager::NumOfInGameMusic; ++i)
    if (name == SoundManager::MusicTypeName(PlayingMusicType(i))) return i;
  return std::nullopt;
}

}  // namespace

std::filesystem::path SoundBank::DefaultManifest() {
  return engine::Resources::Root() / "sounds" / "sounds.json";
}

bool SoundBank::Load(const std::filesystem::path& manifest) {
  if (!engine::AudioClips::LoadManifest(manifest)) return false;
  std::ifstream in(manifest, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The final false turns off parse exceptions; malformed text gives a discarded value, which the
  // next check catches.
  const nlohmann::json root = nlohmann::json::parse(text.str(), nullptr, false);
  if (root.is_discarded() || !root.is_object() || !root.contains("sounds") || !root["sounds"].is_array()) {
    engine::Debug::LogError("the sound manifest " + manifest.string() + " has no list of sounds");
    return false;
  }

  BankState fresh;
  // Gives each track its slot up front, so a missing clip leaves a null there and does not shift
  // the others.
  fresh.music.resize(size_t(SoundManager::NumOfInGameMusic));
  for (const nlohmann::json& entry : root["sounds"]) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) continue;
    const std::string name = entry["name"].get<std::string>();
    auto clip = engine::AudioClips::Find(name);
    if (!clip) continue;  // the clip registry has already said what was wrong with it
    // An entry with both keys as strings counts as an effect only. Repeated effects are all
    // appended, while a repeated track keeps the last clip.
    if (auto e = entry.find("effect"); e != entry.end() && e->is_string()) {
      if (auto effect = EffectFromName(e->get<std::string>()))
        fresh.effects.push_back({*effect, clip});
      else
        engine::Debug::LogWarning("sound '" + name + "' names an unknown effect '" + e->get<std::string>() +
                                  "'");
    } else if (auto m = entry.find("music"); m != entry.end() && m->is_string()) {
      if (auto track = TrackFromName(m->get<std::string>()))
        fresh.music[size_t(*track)] = clip;
      else
        engine::Debug::LogWarning("sound '" + name + "' names an unknown track '" + m->get<std::string>() +
                                  "'");
    }
  }
  fresh.loaded = true;
  State() = std::move(fresh);
  return true;
}

bool SoundBank::IsLoaded() {
  return State().loaded;
}
// Empties the music table too, so it has no track slots until the next successful Load.
void SoundBank::Clear() {
  State() = BankState{};
}
const std::vector<SoundEffect>& SoundBank::Effects() {
  return State().effects;
}
const std::vector<std::shared_ptr<const engine::AudioClip>>& SoundBank::Music() {
  return State().music;
}
