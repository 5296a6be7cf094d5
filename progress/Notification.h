#pragma once
// Local notifications around the lives: when the game goes to the background past level 30, one
// notification for the moment the lives are full again (when none are left) and a daily reminder.
// Coming back, or leaving again, first clears everything shown or scheduled before.
#include <chrono>
#include <string>

#include "engine/Component.h"

class Notification : public engine::ComponentT<Notification> {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static inline const std::string kChannelId = "plinthar_id";

  void OnApplicationPause(bool pause) override;
  // A desktop window can close without going to the background first; the notifications are made then.
  void OnApplicationQuit() override;

  // Schedules a notification on the game's channel, unless the last one scheduled is still pending or
  // on the screen; remembers the identifier the service gives it.
  void SetNotification(const std::string& title, const std::string& body, TimePoint fireTime,
                       bool repeateAfterOneDay);
};
