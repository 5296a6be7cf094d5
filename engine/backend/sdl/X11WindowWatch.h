#pragma once
// Another program may destroy the game's window (a task manager, `xdotool windowclose`). SDL does not
// report that, and the requests the game then makes on the window fail; Xlib's default answer to such
// a failure ends the process from inside the failing call, and the shutdown that follows aborts. The
// watch takes the window's destruction as the player closing it: it hears the X server say the window
// was destroyed, and swallows the errors of the requests on the dead window that were under way
// meanwhile. Errors about anything else go on to the handler that was there before. With another video
// driver than X11 it does nothing.
#include <SDL.h>

namespace engine {

class X11WindowWatch {
 public:
  X11WindowWatch() = default;
  ~X11WindowWatch();
  X11WindowWatch(const X11WindowWatch&) = delete;
  X11WindowWatch& operator=(const X11WindowWatch&) = delete;

  // Starts watching the window. Call it once the renderer is made, which may replace the window.
  void Watch(SDL_Window* window);
  // True when the event says the watched window was destroyed by someone else.
  bool Handle(const SDL_Event& event);
  // Whether the window is known to be gone (by the server's word or by a failed request).
  bool gone() const;
  // After the window is destroyed: waits for the server's answers to the last requests, so that their
  // errors still come here, and puts the previous error handler back.
  void Release();
};

}  // namespace engine
