#pragma once
// The notification service of the desktop game: the schedule is kept in an SQLite file in the player's
// profile folder, so it outlives the game, and notifications whose time has come are shown through the
// desktop's notification service — by the running game, or by `ballsort --deliver-notifications` started
// from a timer while the game is closed. Both may work on the same file at once: each delivery claims
// its notifications in one transaction before showing them, so none is shown twice.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/DesktopNotifier.h"
#include "platform/INotificationService.h"

struct sqlite3;

class LocalNotificationService : public INotificationService {
 public:
  using TimePoint = LocalNotification::TimePoint;

  // Opens (or creates) the schedule file. A file that is not a readable schedule is set aside
  // ("<file>.broken-<time>") with one log line and a new one is started; when no file can be opened at
  // all the schedule lives in memory for this run, also with one log line.
  // kInMemory keeps the schedule in memory without a word (a profile that cannot be written).
  explicit LocalNotificationService(const std::filesystem::path& file);
  static inline const std::filesystem::path kInMemory = ":memory:";
  ~LocalNotificationService() override;
  LocalNotificationService(const LocalNotificationService&) = delete;
  LocalNotificationService& operator=(const LocalNotificationService&) = delete;

  // The schedule file of a profile folder.
  static std::filesystem::path FileIn(const std::filesystem::path& profileFolder);

  // Due notifications are shown through this notifier. Without one (headless runs) they are marked as
  // shown with a log line, and nothing reaches the desktop.
  void SetDesktop(std::optional<DesktopNotifier> desktop) { desktop_ = std::move(desktop); }
  // Where icons named by notifications are found, as "<folder>/<name>.png" or "<folder>/<name>.svg".
  void SetIconFolder(const std::filesystem::path& folder) { iconFolder_ = folder; }

  struct Delivery {
    int shown = 0;
    int failed = 0;   // could not be shown; they stay scheduled for the next delivery
    int dropped = 0;  // due, but a newer one of their channel was shown in their place
    int givenUp = 0;  // could not be shown for the third time: not tried again
  };
  // Shows the notifications whose fire time has come: the newest of each channel, the older ones of
  // the channel being taken as shown. A repeating one is shown once however many of its times were
  // missed, and moves on to its next time after `now`. One the desktop refuses stays scheduled; after
  // the third refusal it is given up (a repeating one until its next time).
  Delivery DeliverDue(TimePoint now);
  // Cheap enough for every frame: delivers only when the earliest fire time known to this process has come.
  void DeliverDueIfAny(TimePoint now);

  bool IsPersistent() const { return persistent_; }
  const std::filesystem::path& file() const { return file_; }

  void RegisterNotificationChannel(const NotificationChannel& channel) override;
  void DeleteNotificationChannel(const std::string& channelId) override;
  int SendNotification(const LocalNotification& notification, const std::string& channelId) override;
  NotificationStatus CheckScheduleStatus(int id) override;
  void CancelAllDisplayedNotifications() override;
  void CancelAllScheduledNotifications() override;
  std::vector<NotificationChannel> Channels() override;
  std::vector<NotificationRecord> Notifications() override;
  std::string_view ServiceName() const override { return "local"; }

 private:
  bool OpenFile(const std::filesystem::path& file, std::string* why);
  bool CreateSchema(std::string* why);
  bool Exec(const char* sql);
  void CloseShown(const char* where, const std::string& channel);
  std::string IconFile(const std::string& name) const;
  // The icon file stored with a notification when it lies in the icon folder, else the folder's icon
  // of that name (with one log line per path refused).
  std::string CheckedIcon(const std::string& stored, const std::string& name, int64_t id);
  // Removes the rows that cannot be right, one log line each.
  void DropBadRows();
  void RefreshNextDue();

  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  bool persistent_ = false;
  std::optional<DesktopNotifier> desktop_;
  std::filesystem::path iconFolder_;
  std::optional<int64_t> nextDueMs_;   // earliest fire time of a scheduled notification, as last read
  int64_t retryAfterMs_ = 0;           // no delivery before this time after one failed
  std::set<int64_t> reportedBadRows_;  // said once each, also when they cannot be removed
  std::set<std::string> reportedIcons_;
};
