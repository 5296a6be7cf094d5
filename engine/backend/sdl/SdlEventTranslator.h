#pragma once
// Turns SDL's events into the engine's input and into what the window loop must do. Mouse events that
// SDL makes up from touches are dropped (touches arrive as touches, with their own finger ids), and
// SDL's finger ids become small numbers as the game expects: the first finger down is 0, the next 1,
// and a number is given again once its finger is lifted. Positions become screen pixels with the
// origin at the bottom-left, whatever the window's density. Keys arrive as the engine's key codes,
// without the system's repeats; the wheel also moves the mouse to where the cursor is.
#include <SDL.h>

#include <cstdint>
#include <map>

#include "engine/KeyCode.h"
#include "engine/Vector2.h"

namespace engine {

class SdlEventTranslator {
 public:
  enum class Action { None, Quit, Pause, Resume, Resized };

  // The window's size in its own coordinates (points) and the drawing size in pixels.
  void SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
  // Injects what the event means for the game's input and says what the loop should do.
  Action Handle(const SDL_Event& event);

  int fingersDown() const { return int(fingers_.size()); }
  Vector2 WindowToScreen(float x, float y) const;
  Vector2 FingerToScreen(float normalizedX, float normalizedY) const;
  // SDL's button number as the engine counts buttons (0 left, 1 right, 2 middle, ...); -1 unknown.
  static int EngineButton(uint8_t sdlButton);
  // SDL's key as the engine names it; None for a key the game has no name for.
  static KeyCode EngineKey(SDL_Keycode sym);

 private:
  int FingerNumber(SDL_FingerID id);
  int windowWidth_ = 1, windowHeight_ = 1, pixelWidth_ = 1, pixelHeight_ = 1;
  std::map<SDL_FingerID, int> fingers_;
};

}  // namespace engine
