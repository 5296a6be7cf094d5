#pragma once
// Pictures of the running game without any display: the scene is drawn by the same SceneRenderer as
// the window's, through SDL's software renderer onto a plain surface the size of the Screen, and saved
// as PNG. Works in headless runs (no video subsystem is started) and next to a window alike.
#include <SDL.h>

#include <filesystem>
#include <string>

namespace engine {

class SceneRenderer;

class Screenshot {
 public:
  // Draws the current state at the Screen's size. The surface is the caller's (SDL_FreeSurface);
  // nullptr (and a log line) when it could not be made.
  static SDL_Surface* Capture();
  // Draws and writes a PNG. False, with a log line naming the file, when it could not be written.
  static bool Save(const std::filesystem::path& file);
  // The renderer kept between pictures of the same size (made on first use).
  static SceneRenderer* Renderer();
  // Lets go of the kept renderer, its surface and its caches.
  static void Release();

  // Script commands: "screenshot FILE" (a picture of the frame now) and "screen-size W H" (what the
  // game lays itself out for, as a window resize would).
  static void RegisterScriptCommands();
};

}  // namespace engine
