#pragma once
#include <memory>

#include "engine/Sprite.h"
#include "puzzle/BallColor.h"
#include "ui/themes/ItemType.h"

// One picture of a ball set: the sprite a ball of `ballColor` shows.
struct BallColorMapping {
  ::BallColor ballColor = ::BallColor::None;
  std::shared_ptr<const engine::Sprite> ballSprite;
  ::ItemType itemType = ::ItemType::Normal;
};
