/*
 * Takes a JSON snapshot of the running engine and can save it to disk. WriteFile serializes what
 * Build returns; Build joins the clock values, the scene tree, the registered sections and the
 * captured log. The tree comes from walking each scene's root objects and recursing through their
 * children. The section callbacks sit in one map shared by the whole process, and they run anew on
 * every Build.
 */
#include "engine/StateDump.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

namespace {
// Created on first use, so a subsystem may register from a static initialiser in another source
// file. The map keeps the sections sorted by name.
std::map<std::string, StateDump::Section>& Sections() {
  static std::map<std::string, StateDump::Section> s;
  return s;
}

nlohmann::json Vec(Vector3 v) {
  return nlohmann::json::array({v.x, v.y, v.z});
}

// Optional keys appear only when they differ from the usual case, so a missing "scale" means one
// on every axis and a missing "tag" means "Untagged". Position is in world space, while scale is
// relative to the parent.
nlohmann::json ObjectJson(const GameObject* go) {
  nlohmann::json j;
  j["name"] = go->name;
  if (go->tag != "Untagged") j["tag"] = go->tag;
  j["active"] = go->activeSelf();
  if (go->activeSelf() != go->activeInHierarchy()) j["activeInHierarchy"] = go->activeInHierarchy();
  j["position"] = Vec(go->transform()->position());
  if (go->transform()->localRotation() != 0) j["rotation"] = go->transform()->rotation();
  Vector3 s = go->transform()->localScale();
  if (!(s == Vector3::one())) j["scale"] = Vec(s);
  nlohmann::json comps = nlohmann::json::array();
  for (auto& c : go->components()) {
    // A plain Transform is already covered by the keys above; one that reports another type name
    // is still listed for its own summary.
    if (c.get() == go->transform() && c->TypeName() == "Transform") continue;
    nlohmann::json cj;
    cj["type"] = c->TypeName();
    if (!c->enabled()) cj["enabled"] = false;
    c->DumpSummary(cj);
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) j["components"] = std::move(comps);
  nlohmann::json kids = nlohmann::json::array();
  for (Transform* t : go->transform()->children()) kids.push_back(ObjectJson(t->gameObject()));
  if (!kids.empty()) j["children"] = std::move(kids);
  return j;
}
}  // namespace

void StateDump::Register(const std::string& name, Section section) {
  Sections()[name] = std::move(section);
}
void StateDump::Unregister(const std::string& name) {
  Sections().erase(name);
}

std::vector<std::string> StateDump::SectionNames() {
  std::vector<std::string> out;
  for (auto& [n, _] : Sections()) out.push_back(n);
  return out;
}

nlohmann::json StateDump::SceneTree() {
  nlohmann::json scenes = nlohmann::json::array();
  // Engine::Current is reached only once an engine exists; without one the result is an empty
  // array.
  if (!Engine::Exists()) return scenes;
  auto add = [&](int handle, const std::string& name) {
    nlohmann::json s;
    s["name"] = name;
    s["handle"] = handle;
    nlohmann::json roots = nlohmann::json::array();
    for (GameObject* go : Engine::Current().RootObjects(handle)) roots.push_back(ObjectJson(go));
    s["objects"] = std::move(roots);
    scenes.push_back(std::move(s));
  };
  add(kUntitledScene, "");
  for (const Scene& sc : SceneManager::LoadedScenes()) add(sc.handle, sc.name);
  add(kDontDestroyOnLoadScene, "DontDestroyOnLoad");
  // Leave out the empty untitled and kept scenes, they only add noise.
  nlohmann::json out = nlohmann::json::array();
  for (auto& s : scenes)
    if (s["handle"].get<int>() >= 0 || !s["objects"].empty()) out.push_back(std::move(s));
  return out;
}

nlohmann::json StateDump::LogLines() {
  nlohmann::json lines = nlohmann::json::array();
  for (const LogLine& l : Debug::Captured())
    lines.push_back({{"level", Debug::LevelName(l.level)}, {"text", l.text}, {"frame", l.frame}});
  return lines;
}

nlohmann::json StateDump::Build() {
  nlohmann::json j;
  j["frame"] = Time::frameCount;
  j["time"] = {{"time", Time::time}, {"unscaledTime", Time::unscaledTime}, {"timeScale", Time::timeScale}};
  j["activeScene"] = SceneManager::GetActiveScene().name;
  j["scenes"] = SceneTree();
  // A callback must not unregister its own section, as that would erase the entry this loop stands
  // on. A section named "scenes" would replace the tree above.
  for (auto& [name, section] : Sections()) j[name] = section();
  // Gathered last, so captured lines that the sections log while running are included.
  j["log"] = LogLines();
  return j;
}

namespace {

// Opens `file` but names `path` in errors, so the log shows the name the caller asked for rather
// than the temporary one.
bool WriteDumpTo(const std::string& file, const std::string& path, const std::string& text) {
  std::ofstream out(file, std::ios::trunc);
  if (!out) {
    Debug::LogError("cannot write the state dump to " + path);
    return false;
  }
  out << text;
  // Most of it reaches the file only here, so a full disk shows only now.
  out.close();
  if (!out) {
    Debug::LogError("the state dump could not be written to " + path);
    return false;
  }
  return true;
}

}  // namespace

bool StateDump::WriteFile(const std::string& path) {
  // Invalid UTF-8 in a name or log line is substituted; the default handler would throw.
  const std::string text = Build().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
  // A plain file is written beside itself and renamed over, so a reader polling it while the game
  // runs (the window tests do, several times a second) never sees half a dump. Anything else (a
  // pipe, a device) is written as it is.
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return WriteDumpTo(path, path, text);
  const std::string partial = path + ".partial";
  if (!WriteDumpTo(partial, path, text)) {
    std::filesystem::remove(partial, error);
    return false;
  }
  // Both names share a directory, so the rename need not cross file systems.
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::filesystem::remove(partial, error);
    Debug::LogError("the state dump could not be written to " + path);
    return false;
  }
  return true;
}

}  // namespace engine
