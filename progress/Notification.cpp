/*
 * Clears and reschedules the game's local notifications as the game pauses, resumes or quits.
 * Pause and resume share one handler: both clear, and only a pause goes on to schedule. Each
 * request passes through SetNotification, which uses the identifier kept in GameSettings to see
 * whether the last one sent is still pending or showing.
 */
#include "progress/Notification.h"

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Localization.h"
#include "platform/INotificationService.h"
#include "progress/GameSettings.h"
#include "progress/LivesManager.h"

namespace {
// Players at or below this level get no notifications.
constexpr int kLastLevelWithoutNotifications = 30;
constexpr std::chrono::hours kOneDay{24};

INotificationService* Service() {
  INotificationService* service = INotificationService::Current();
  if (!service) engine::Debug::LogWarning("no notification service is set; notifications are off");
  return service;
}

// A notification's text in the player's language (the "Map" table); the English one when the table
// does not have it. "Plinthar Game", the title, is the game's name and stays as it is.
std::string Text(const std::string& key, const char* english) {
  return engine::Localization::GetTable("Map").GetEntry(key).value_or(english);
}
}  // namespace

void Notification::OnApplicationPause(bool pause) {
  // MaxLevel belongs to the selected path: at 30 nothing is cleared or scheduled, at 31 both
  // happen.
  if (GameSettings::MaxLevel() <= kLastLevelWithoutNotifications) return;
  INotificationService* service = Service();
  if (!service) return;
  service->CancelAllDisplayedNotifications();
  service->CancelAllScheduledNotifications();
  // SetNotification registers the channel again before it sends.
  service->DeleteNotificationChannel(kChannelId);
  if (!pause) return;

  const TimePoint now = engine::Clock::Now();
  if (LivesManager* lives = LivesManager::instance.get()) {
    // The count is read first because reading it can restart the refill after the clock went back,
    // which changes the seconds asked for below.
    if (lives->GetCurrentLiveCount() <= 0)
      SetNotification("Plinthar Game",
                      Text("NotifyLivesFull", "Your lifes are full now ❤️, use it wisely our Hero."),
                      engine::Clock::Later(now, lives->SecondsToMaxLives()), false);
  } else {
    engine::Debug::LogWarning("no LivesManager in the scene; the lives-full notification is left out");
  }
  // Later stops at the end of the clock's range rather than overflowing past it.
  SetNotification(Text("NotifyBusyTitle", "Are you busy now?"),
                  Text("NotifyBusyBody", "Lovely balls are waiting for you to sort it. 💪"),
                  engine::Clock::Later(now, std::chrono::duration<double>(kOneDay).count()), true);
}

void Notification::OnApplicationQuit() {
  // A game already paused is left alone, so closing it from the background does not clear and
  // schedule again.
  if (!engine::Engine::Current().paused()) OnApplicationPause(true);
}

void Notification::SetNotification(const std::string& title, const std::string& body, TimePoint fireTime,
                                   bool repeateAfterOneDay) {
  INotificationService* service = Service();
  if (!service) return;
  // Only one identifier is stored, so this check knows just the newest notification.
  const NotificationStatus last = service->CheckScheduleStatus(GameSettings::AndroidNotificationIdenifier());
  if (last == NotificationStatus::Scheduled || last == NotificationStatus::Delivered) return;

  service->RegisterNotificationChannel(
      {kChannelId, "Notification Channel", "notifications", NotificationImportance::Default});
  LocalNotification notification;
  notification.title = title;
  notification.text = body;
  notification.number = 1;
  notification.smallIcon = "smallicon";
  notification.largeIcon = "largeicon";
  notification.fireTime = fireTime;
  // The interval is 24 hours, 86400 seconds; a one-time notification leaves the field at its
  // default.
  if (repeateAfterOneDay)
    notification.repeatInterval = std::chrono::duration_cast<std::chrono::seconds>(kOneDay);
  // Replaces the stored identifier, which the next call checks, also after a restart.
  GameSettings::AndroidNotificationIdenifier(service->SendNotification(notification, kChannelId));
}
