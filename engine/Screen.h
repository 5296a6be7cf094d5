#pragma once
// The size of the screen (or window) in pixels and its density, as the backend reports them. The
// game's cameras and canvases read it; the headless run keeps a phone's portrait screen.
namespace engine {

class Screen {
 public:
  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
  static constexpr float kDefaultDpi = 160.0f;  // the baseline density when the device tells none

  static int width();
  static int height();
  static float dpi();
  static float aspect() { return float(width()) / float(height()); }

  // Set by the backend (window resized, headless size chosen). A size below one pixel on either axis
  // is refused with a warning and the old size stays.
  static bool SetResolution(int width, int height);
  // A density of zero or less, or one that is not finite, is refused with a warning.
  static bool SetDpi(float dpi);
  // Back to 1080 x 1920 at the baseline density.
  static void Reset();
};

}  // namespace engine
