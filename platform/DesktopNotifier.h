#pragma once
// Shows messages through the desktop's notification service: `notify-send` (libnotify-bin) to show one
// and `gdbus` to take one off the screen again. The programs are started directly with an argument
// vector, never through a shell, so no text of a message can change what is run. A program that hangs
// is stopped after a few seconds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/INotificationService.h"

class DesktopNotifier {
 public:
  struct Message {
    std::string title;
    std::string body;
    std::string icon;   // a picture file for the sender's icon; empty: none
    std::string image;  // a larger picture shown with the text; empty: none
    NotificationImportance importance = NotificationImportance::Default;
    uint32_t replaces = 0;  // the desktop identifier of an earlier showing to replace; 0: a new one
  };

  // The program names are looked up in PATH unless they hold a slash.
  explicit DesktopNotifier(std::string notifySend = "notify-send", std::string gdbus = "gdbus");

  // The desktop's identifier of the shown message, or nothing (with one log line) when it could not be shown.
  std::optional<uint32_t> Show(const Message& message) const;
  // Takes a shown message off the screen; false (with a log line) when the desktop could not be asked.
  bool Close(uint32_t desktopId) const;

  // The argument vector Show would run, for tests and the log.
  std::vector<std::string> ShowArguments(const Message& message) const;

  // How long one program may take before it is stopped.
  void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
  int timeout() const { return timeoutMs_; }

  static constexpr int kDefaultTimeoutMilliseconds = 5000;
  static constexpr const char* kAppName = "Ball Sort";

 private:
  std::string notifySend_;
  std::string gdbus_;
  int timeoutMs_ = kDefaultTimeoutMilliseconds;
};
