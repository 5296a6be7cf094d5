/*
 * Handle sorts each SDL event into one of two outcomes: input passed on through the static Input
 * functions, or an Action returned for the window loop, with None when the loop has nothing to do.
 * Mouse and touch positions are converted with the sizes last given to SetSizes, and Handle never
 * updates those itself, so after a Resized the old scale holds until SetSizes is called again. The
 * finger map is the only state carried from event to event: a touch enters it on finger down, is
 * looked up on motion and leaves it on finger up.
 */
#include "engine/backend/sdl/SdlEventTranslator.h"

#include <algorithm>

#include "engine/Input.h"

namespace engine {

// Sizes are kept at 1 or more because WindowToScreen divides by the window's size, and a window
// can be reported with no area.
void SdlEventTranslator::SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  windowWidth_ = std::max(1, windowWidth);
  windowHeight_ = std::max(1, windowHeight);
  pixelWidth_ = std::max(1, pixelWidth);
  pixelHeight_ = std::max(1, pixelHeight);
}

// With an 800x600 window drawn at 1600x1200, both factors are 2: the top-left point (0, 0) becomes
// (1, 1199) and the bottom row, y = 599, becomes 1.
Vector2 SdlEventTranslator::WindowToScreen(float x, float y) const {
  const float kx = float(pixelWidth_) / float(windowWidth_), ky = float(pixelHeight_) / float(windowHeight_);
  // SDL counts from the top-left corner of a pixel; the engine wants its centre, y up.
  return {(x + 0.5f) * kx, float(pixelHeight_) - (y + 0.5f) * ky};
}

// SDL gives fingers as fractions of the window rather than points, so neither the window's size
// nor a half-pixel shift comes in. On 1600x1200, (0.25, 0.25) becomes (400, 900).
Vector2 SdlEventTranslator::FingerToScreen(float nx, float ny) const {
  return {nx * float(pixelWidth_), (1.0f - ny) * float(pixelHeight_)};
}

// SDL numbers the middle button 2 and the right one 3, the reverse of the engine's order, so
// subtracting one would swap them.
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

// The three ranges are mapped by offset, so KeyCode must keep its letters, its Alpha digits and F1
// to F12 consecutive and in order: SDLK_c is two past SDLK_a and becomes A + 2.
KeyCode SdlEventTranslator::EngineKey(SDL_Keycode sym) {
  // Letters and digits by what the key says on the current layout, so Ctrl+Z is the key marked Z.
  if (sym >= SDLK_a && sym <= SDLK_z) return KeyCode(int(KeyCode::A) + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return KeyCode(int(KeyCode::Alpha0) + (sym - SDLK_0));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return KeyCode(int(KeyCode::F1) + (sym - SDLK_F1));
  switch (sym) {
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    // The keypad's Enter is folded into Return, so the game cannot tell them apart. Keypad digits
    // have codes of their own in SDL and end up as None.
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:  // the phone's back key
      return KeyCode::Escape;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_HOME:
      return KeyCode::Home;
    case SDLK_END:
      return KeyCode::End;
    case SDLK_PAGEUP:
      return KeyCode::PageUp;
    case SDLK_PAGEDOWN:
      return KeyCode::PageDown;
    case SDLK_MINUS:
      return KeyCode::Minus;
    case SDLK_EQUALS:
      return KeyCode::Equals;
    case SDLK_COMMA:
      return KeyCode::Comma;
    case SDLK_PERIOD:
      return KeyCode::Period;
    case SDLK_SLASH:
      return KeyCode::Slash;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    case SDLK_LGUI:
      return KeyCode::LeftCommand;
    case SDLK_RGUI:
      return KeyCode::RightCommand;
    default:
      return KeyCode::None;
  }
}

// Gives a known finger its number again, and a new one the lowest number not in use: with 0, 1 and
// 2 down and 1 lifted, the next finger is 1.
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
        // SDL can send both of these for a single resize, so the loop has to cope with Resized
        // coming twice in a row.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          return Action::Resized;
        case SDL_WINDOWEVENT_CLOSE:
          return Action::Quit;
        default:
          return Action::None;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Ctrl+Q (Cmd+Q on a Mac) quits, as desktop programs do.
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_q &&
          (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0)
        return Action::Quit;
      // The system's repeat of a held key is not a new press.
      if (e.key.repeat) return Action::None;
      KeyCode key = EngineKey(e.key.keysym.sym);
      // Keys without an engine name are dropped here, on press and release alike.
      if (key != KeyCode::None) Input::InjectKey(key, e.type == SDL_KEYDOWN);
      return Action::None;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Without this check one tap would reach the game twice, as a touch and as a left click.
      if (e.button.which == SDL_TOUCH_MOUSEID) return Action::None;
      int b = EngineButton(e.button.button);
      // An unknown button is skipped whole, its position included.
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
        // The precise values keep the fractions of a trackpad's smooth scrolling, which the
        // whole-step x and y would lose.
        float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
        // SDL marks the values as flipped when the system's natural scrolling has reversed them;
        // negating both gives the game the same signs under either setting.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
#if SDL_VERSION_ATLEAST(2, 26, 0)
        // The wheel turns what is under the cursor, also before the mouse first moved in the window.
        Input::InjectMouseMove(WindowToScreen(float(e.wheel.mouseX), float(e.wheel.mouseY)));
#endif
        Input::InjectMouseScroll({dx, dy});
      }
      return Action::None;
    case SDL_FINGERDOWN: {
      // A finger SDL still thinks is down (a lost release) is lifted first, so the game sees a
      // clean new touch.
      if (fingers_.count(e.tfinger.fingerId)) {
        Input::InjectTouch(fingers_[e.tfinger.fingerId], TouchPhase::Canceled,
                           FingerToScreen(e.tfinger.x, e.tfinger.y));
        // The entry must go before FingerNumber is called, or the new touch would simply be handed
        // the old number. Once it is gone the lowest free number is taken, which may differ: if
        // the lost finger was 1 and 0 has been lifted since, the new touch is 0.
        fingers_.erase(e.tfinger.fingerId);
      }
      Input::InjectTouch(FingerNumber(e.tfinger.fingerId), TouchPhase::Began,
                         FingerToScreen(e.tfinger.x, e.tfinger.y));
      return Action::None;
    }
    case SDL_FINGERMOTION: {
      auto it = fingers_.find(e.tfinger.fingerId);
      // Motion of a finger with no recorded press is ignored, so the game never gets Moved without
      // Began. Looking it up with find matters: operator[] would add the finger as number 0.
      if (it != fingers_.end())
        Input::InjectTouch(it->second, TouchPhase::Moved, FingerToScreen(e.tfinger.x, e.tfinger.y));
      return Action::None;
    }
    case SDL_FINGERUP: {
      auto it = fingers_.find(e.tfinger.fingerId);
      if (it != fingers_.end()) {
        Input::InjectTouch(it->second, TouchPhase::Ended, FingerToScreen(e.tfinger.x, e.tfinger.y));
        // Erased only after Ended is injected, since the number is read from this entry; from here
        // on it is free for the next finger.
        fingers_.erase(it);
      }
      return Action::None;
    }
    default:
      return Action::None;
  }
}

}  // namespace engine
