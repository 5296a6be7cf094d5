#pragma once
// Sits on the gain-life animation; the animation calls it at the moment the heart lands.
#include "engine/Component.h"

class UpdateLivesUI : public engine::ComponentT<UpdateLivesUI> {
 public:
  // Plays the gain-life sound on the effects source.
  void UpdateLivesUIBehaviour();
};
