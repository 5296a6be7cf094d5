#pragma once
#include <memory>

#include "engine/Color.h"
#include "engine/Sprite.h"

// One background of the catalogue: its picture (none: only the colour shows), the tint of the
// picture and the camera's clear colour, and whether the board is drawn in its dark variant on it.
struct ThemesSets {
  engine::Color color = engine::Color::white();
  std::shared_ptr<const engine::Sprite> themeSprite;
  bool isDarkTheme = true;
};
