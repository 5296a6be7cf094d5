/*
 * Keeps the process-wide screen size and density, changed through the checked setters or Reset.
 */
#include "engine/Screen.h"

#include <cmath>
#include <string>

#include "engine/Debug.h"

namespace engine {

namespace {
int g_width = Screen::kDefaultWidth;
int g_height = Screen::kDefaultHeight;
float g_dpi = Screen::kDefaultDpi;
}  // namespace

int Screen::width() {
  return g_width;
}
int Screen::height() {
  return g_height;
}
float Screen::dpi() {
  return g_dpi;
}

bool Screen::SetResolution(int width, int height) {
  // Both axes are tested before either is written, so a refusal keeps the old pair whole and
  // aspect() never divides by zero.
  if (width < 1 || height < 1) {
    Debug::LogWarning("a screen of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels cannot be used; it stays " + std::to_string(g_width) + " x " +
                      std::to_string(g_height));
    return false;
  }
  g_width = width;
  g_height = height;
  return true;
}

bool Screen::SetDpi(float dpi) {
  // NaN would slip past `dpi <= 0`, since comparing it gives false, hence the finiteness test.
  if (!std::isfinite(dpi) || dpi <= 0) {
    Debug::LogWarning("a screen density of " + std::to_string(dpi) + " dpi cannot be used");
    return false;
  }
  g_dpi = dpi;
  return true;
}

void Screen::Reset() {
  g_width = kDefaultWidth;
  g_height = kDefaultHeight;
  g_dpi = kDefaultDpi;
}

}  // namespace engine
