/*
 * Keeps builder functions in one static map by name and runs them on request. Registering a name
 * again replaces its builder, and names are listed in sorted order.
 */
#include "engine/Templates.h"

#include <map>

#include "engine/Debug.h"
#include "engine/Engine.h"

namespace engine {

namespace {
std::map<std::string, Templates::Builder>& Registry() {
  static std::map<std::string, Templates::Builder> r;
  return r;
}
}  // namespace

void Templates::Register(const std::string& name, Builder builder) { Registry()[name] = std::move(builder); }
bool Templates::Has(const std::string& name) { return Registry().count(name) > 0; }
void Templates::Clear() { Registry().clear(); }

std::vector<std::string> Templates::Names() {
  std::vector<std::string> out;
  for (auto& [name, _] : Registry()) out.push_back(name);
  return out;
}

GameObject* Templates::Instantiate(const std::string& name, Transform* parent) {
  auto it = Registry().find(name);
  if (it == Registry().end()) {
    Debug::LogError("no object template named '" + name + "'");
    return nullptr;
  }
  // Must be a named local: it has to stay alive until the builder has returned, or components
  // would wake before their fields are set.
  ConstructionScope scope;
  return it->second(parent);
}

}  // namespace engine
