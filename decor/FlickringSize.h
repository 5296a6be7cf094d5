#pragma once
// A picture that flickers: `framesPerSec` times a second it steps to the next of its sprites, and
// every other step it is drawn a touch smaller or larger than its size.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

class FlickringSize : public engine::ComponentT<FlickringSize> {
 public:
  float framesPerSec = 1;
  std::vector<std::shared_ptr<const engine::Sprite>> sprites;
  float timer = 0;
  int count = 0;
  engine::Ref<engine::Image> image;

  void Awake() override;
  void FixedUpdate() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "FlickringSize"; }
  void DumpSummary(nlohmann::json& out) const override;
};
