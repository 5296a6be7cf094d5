#pragma once
// One entry of the sound manager's effect table: which effect it is and the clip that plays for it.
#include <memory>

#include "engine/AudioClip.h"

enum class SoundEffectName { Click = 0, Move = 1, CompleteTube = 2, Win = 3, GainLive = 4 };

struct SoundEffect {
  SoundEffectName effectName = SoundEffectName::Click;
  std::shared_ptr<const engine::AudioClip> effectAudio;
};
