#pragma once

#include <vector>

#include "tools/soundgen/SoundDesign.h"

namespace soundgen {

// The five sound effects: a tap for buttons, the pour of one ball, a full tube, a won level and a
// regained life. Each is a short score of effect voices with its own small room.
class EffectDesigner {
 public:
  static std::vector<SoundDesign> All();

  static SoundDesign Click();
  static SoundDesign Move();
  static SoundDesign CompleteTube();
  static SoundDesign Win();
  static SoundDesign GainLive();
};

}  // namespace soundgen
