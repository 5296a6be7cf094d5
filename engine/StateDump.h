#pragma once
// The JSON picture of a run. The engine contributes the scene tree and the log; every subsystem adds
// its own section through Register.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

class StateDump {
 public:
  using Section = std::function<nlohmann::json()>;
  // Replaces a section of the same name.
  static void Register(const std::string& name, Section section);
  static void Unregister(const std::string& name);
  static std::vector<std::string> SectionNames();
  // Every section, plus "frame", "time", "scenes", "objects" and "log".
  static nlohmann::json Build();
  static nlohmann::json SceneTree();
  static nlohmann::json LogLines();
  static bool WriteFile(const std::string& path);  // false (and a log line) when it cannot be written
};

}  // namespace engine
