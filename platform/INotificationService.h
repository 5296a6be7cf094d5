#pragma once
// Local notifications: messages the game schedules for a moment in the future, shown by the system even
// when the game is closed. Notifications go out on a channel the game registers first; each gets an
// identifier from the service by which the game can later ask whether it is still pending or was shown.
//
// The program sets the service in use at start-up (the local one that keeps its schedule in the
// player's profile); tests set a recording double. Main thread only.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class NotificationImportance { Low = 2, Default = 3, High = 4 };

// Where a notification stands, as its identifier tells.
enum class NotificationStatus {
  Unknown,    // no such notification: never sent, cancelled, or its channel was deleted
  Scheduled,  // waiting for its fire time (a repeating one stays here between its showings)
  Delivered,  // shown and not yet cancelled
};

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  NotificationImportance importance = NotificationImportance::Default;
};

struct LocalNotification {
  using TimePoint = std::chrono::system_clock::time_point;

  std::string title;
  std::string text;
  int number = 0;  // the badge count the notification carries
  std::string smallIcon;
  std::string largeIcon;
  TimePoint fireTime{};
  // Shown again every interval after the fire time; none: shown once.
  std::optional<std::chrono::seconds> repeatInterval;
};

// A notification as the service keeps it.
struct NotificationRecord {
  int id = 0;
  std::string channel;
  LocalNotification notification;
  NotificationStatus status = NotificationStatus::Unknown;
};

class INotificationService {
 public:
  virtual ~INotificationService() = default;

  // Registering an existing identifier replaces its name, description and importance.
  virtual void RegisterNotificationChannel(const NotificationChannel& channel) = 0;
  // Removes the channel and every notification sent on it.
  virtual void DeleteNotificationChannel(const std::string& channelId) = 0;
  // Schedules the notification and returns its identifier (1 or more, never reused); -1 when the channel
  // is not registered, with a log line, and nothing is scheduled.
  virtual int SendNotification(const LocalNotification& notification, const std::string& channelId) = 0;
  virtual NotificationStatus CheckScheduleStatus(int id) = 0;
  // Forgets (and takes off the screen) every notification already shown.
  virtual void CancelAllDisplayedNotifications() = 0;
  // Drops every notification still waiting for its fire time.
  virtual void CancelAllScheduledNotifications() = 0;

  // Everything the service holds, for the state dump: channels by identifier, notifications by identifier.
  virtual std::vector<NotificationChannel> Channels() = 0;
  virtual std::vector<NotificationRecord> Notifications() = 0;
  virtual std::string_view ServiceName() const = 0;

  // The service the game talks to; none until the program (or a test) sets one.
  static INotificationService* Current();
  static void SetCurrent(std::shared_ptr<INotificationService> service);

  static const char* StatusName(NotificationStatus status);
};
