/*
 * Translates SDL events into calls on Input, and into an Action where the application itself has
 * to react. Handle takes one event at a time and converts positions with the sizes last given to
 * SetSizes, so those must be current before pointer events arrive. Touches are followed in
 * fingers_, which gives each SDL finger a small number from its press to its release.
 */
#include "engine/backend/sdl/SdlEventTranslator.h"

#include <algorithm>

#include "engine/Input.h"

namespace engine {

// Sizes are raised to at least 1 because WindowToScreen divides by the window's size, which could
// otherwise be zero.
void SdlEventTranslator::SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  windowWidth_ = std::max(1, windowWidth);
  windowHeight_ = std::max(1, windowHeight);
  pixelWidth_ = std::max(1, pixelWidth);
  pixelHeight_ = std::max(1, pixelHeight);
}

// Scales window units to pixels and flips y. With an 800x600 window on 1600x1200 pixels the factor
// is 2, so the top-left position (0, 0) becomes (1, 1199).
Vector2 SdlEventTranslator::WindowToScreen(float x, float y) const {
  const float kx = float(pixelWidth_) / float(windowWidth_), ky = float(pixelHeight_) / float(windowHeight_);
  // SDL counts from the top-left corner of a pixel; the engine wants its centre, y up.
  return {(x + 0.5f) * kx, float(pixelHeight_) - (y + 0.5f) * ky};
}

// SDL gives fingers as fractions of the window from its top-left, so no window size or half-pixel
// shift is needed: (0.25, 0) on 1600x1200 becomes (400, 1200).
Vector2 SdlEventTranslator::FingerToScreen(float nx, float ny) const {
  return {nx * float(pixelWidth_), (1.0f - ny) * float(pixelHeight_)};
}

// SDL orders the buttons left, middle, right, while the engine has right before middle, so
// subtracting one would swap them. Handle drops buttons that give -1.
int SdlEventTranslator::EngineButton(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    case SDL_BUTTON_X2:
      return 4;
    default:
      return -1;
  }
}

// A new finger gets the lowest number not in use: with 0, 1 and 2 down, lifting 1 makes the next
// finger 1 again.
int SdlEventTranslator::FingerNumber(SDL_FingerID id) {
  if (auto it = fingers_.find(id); it != fingers_.end()) return it->second;
  int n = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [n](const auto& f) { return f.second == n; })) ++n;
  fingers_[id] = n;
  return n;
}

SdlEventTranslator::Action SdlEventTranslator::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      return Action::Quit;
    case SDL_APP_WILLENTERBACKGROUND:
      return Action::Pause;
    case SDL_APP_DIDENTERFOREGROUND:
      return Action::Resume;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          return Action::Pause;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          return Action::Resume;
        // SDL can send both of these for one resize, so the caller must cope with Resized twice in
        // a row.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          return Action::Resized;
        case SDL_WINDOWEVENT_CLOSE:
          return Action::Quit;
        default:
          return Action::None;
      }
    case SDL_KEYDOWN:
      // Ctrl+Q (Cmd+Q on a Mac) quits, as desktop programs do.
      if (e.key.keysym.sym == SDLK_q && (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0) return Action::Quit;
      return Action::None;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // SDL also makes mouse events out of touches; letting them through would report one finger
      // as both touch and mouse.
      if (e.button.which == SDL_TOUCH_MOUSEID) return Action::None;
      int b = EngineButton(e.button.button);
      if (b >= 0)
        Input::InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN,
                                 WindowToScreen(float(e.button.x), float(e.button.y)));
      return Action::None;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        Input::InjectMouseMove(WindowToScreen(float(e.motion.x), float(e.motion.y)));
      return Action::None;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which != SDL_TOUCH_MOUSEID) {
        float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
        // A flipped wheel reports reversed signs; negating both restores the usual direction.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
        Input::InjectMouseScroll({dx, dy});
      }
      return Action::None;
    case SDL_FINGERDOWN: {
      // A finger SDL still thinks is down (a lost release) is lifted first, so the game sees a
      // clean new touch.
      if (fingers_.count(e.tfinger.fingerId)) {
        Input::InjectTouch(fingers_[e.tfinger.fingerId], TouchPhase::Canceled,
                           FingerToScreen(e.tfinger.x, e.tfinger.y));
        fingers_.erase(e.tfinger.fingerId);
      }
      Input::InjectTouch(FingerNumber(e.tfinger.fingerId), TouchPhase::Began,
                         FingerToScreen(e.tfinger.x, e.tfinger.y));
      return Action::None;
    }
    case SDL_FINGERMOTION: {
      // Motion of a finger with no recorded press is dropped, so the game never sees a move
      // without a beginning.
      auto it = fingers_.find(e.tfinger.fingerId);
      if (it != fingers_.end())
        Input::InjectTouch(it->second, TouchPhase::Moved, FingerToScreen(e.tfinger.x, e.tfinger.y));
      return Action::None;
    }
    case SDL_FINGERUP: {
      auto it = fingers_.find(e.tfinger.fingerId);
      if (it != fingers_.end()) {
        // Sent before the erase, which frees the number for the next finger.
        Input::InjectTouch(it->second, TouchPhase::Ended, FingerToScreen(e.tfinger.x, e.tfinger.y));
        fingers_.erase(it);
      }
      return Action::None;
    }
    default:
      return Action::None;
  }
}

}  // namespace engine
