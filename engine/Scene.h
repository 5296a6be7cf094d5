#pragma once
#include <string>

namespace engine {

// Scene handles: a scene of the build list is known by its build index; two handles are special.
inline constexpr int kNoScene = -2;
inline constexpr int kDontDestroyOnLoadScene = -1;  // objects kept across scene loads
inline constexpr int kUntitledScene = -3;           // where objects go before any scene is loaded

struct Scene {
  int handle = kNoScene;
  std::string name;
  int buildIndex() const { return handle >= 0 ? handle : -1; }
  bool isLoaded = false;
  bool IsValid() const { return handle != kNoScene; }
  bool operator==(const Scene& o) const { return handle == o.handle; }
};

}  // namespace engine
