#pragma once
// Named object templates: a function that builds an object tree and returns its root. Instantiating
// a template builds the tree inside a construction scope, so its components get Awake and OnEnable
// only once every field the builder sets is in place.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Transform;

class Templates {
 public:
  using Builder = std::function<GameObject*(Transform* parent)>;
  static void Register(const std::string& name, Builder builder);
  static bool Has(const std::string& name);
  // nullptr (and a log line) for an unknown name.
  static GameObject* Instantiate(const std::string& name, Transform* parent = nullptr);
  static std::vector<std::string> Names();
  static void Clear();
};

}  // namespace engine
