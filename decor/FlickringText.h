#pragma once
// A label that flickers: `framesPerSec` times a second its text is written again with about a
// quarter of its characters in bold, picked at random. The text is the one the label had when this
// component came; markup tags in it are kept whole.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Text;
}

class FlickringText : public engine::ComponentT<FlickringText> {
 public:
  int framesPerSec = 1;
  engine::Ref<engine::Text> textObject;
  std::string textString;
  float timer = 0;

  // The kept text with the characters picked (a random number in [0, 1] above 0.75) in bold.
  static std::string Flicker(const std::string& text);

  void Awake() override;
  void FixedUpdate() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "FlickringText"; }
};
