#pragma once
// Shows messages through the desktop's notification service: `notify-send` (libnotify-bin) to show one
// and `gdbus` to take one off the screen again. The programs are started directly with an argument
// vector, never through a shell, so no text of a message can change what is run. A program that hangs
// is stopped after a few seconds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

  // The argument vector Show would run, for tests and the log. Title and body are cut to the lengths
  // below: a desktop shows no more, and a text past the system's limit for one argument would keep the
  // program from starting at all.
  std::vector<std::string> ShowArguments(const Message& message) const;
  static constexpr size_t kMaxTitleBytes = 200;
  static constexpr size_t kMaxBodyBytes = 1000;

  // At most `maxBytes` bytes of the text, cut between two characters of UTF-8 and ended with "…" when
  // anything was cut.
  static std::string Shorten(std::string_view text, size_t maxBytes);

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
