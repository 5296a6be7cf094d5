#pragma once
// Starts the parts of SDL the backend needs, each once per process and only when first wanted: the
// core and SDL2_image for pictures (no video needed, so headless pictures work without a display),
// SDL2_ttf for text, the video subsystem for a window and SDL2_mixer for sound. Whatever was started
// is shut down at exit, in reverse order.
#include <string>

namespace engine {

class SdlRuntime {
 public:
  // Each returns false (after one log line saying why) when that part cannot start.
  static bool EnsureCore();
  static bool EnsureFonts();
  static bool EnsureVideo(std::string* error);
  static bool EnsureAudio();
  static bool videoStarted();
  static bool audioStarted();
  // Shuts the window's video subsystem down again (the window closed), keeping the rest.
  static void StopVideo();
};

}  // namespace engine
