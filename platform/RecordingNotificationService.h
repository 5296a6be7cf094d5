#pragma once
// The notification service of tests: keeps channels and notifications in memory, answers like the real
// service, and records every call in order so a test can read what the game asked for. A test moves
// notifications along by hand (MarkDelivered, DeliverDue).
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/INotificationService.h"

class RecordingNotificationService : public INotificationService {
 public:
  struct Call {
    std::string method;
    std::vector<std::string> args;  // the identifying arguments: channel, notification id, title
  };

  void RegisterNotificationChannel(const NotificationChannel& channel) override;
  void DeleteNotificationChannel(const std::string& channelId) override;
  int SendNotification(const LocalNotification& notification, const std::string& channelId) override;
  NotificationStatus CheckScheduleStatus(int id) override;
  void CancelAllDisplayedNotifications() override;
  void CancelAllScheduledNotifications() override;
  std::vector<NotificationChannel> Channels() override;
  std::vector<NotificationRecord> Notifications() override;
  std::string_view ServiceName() const override { return "recording"; }

  // Shows a scheduled notification now, as the system would at its fire time.
  bool MarkDelivered(int id);
  // Shows every scheduled notification whose fire time has come; returns how many.
  int DeliverDue(LocalNotification::TimePoint now);

  const std::vector<Call>& calls() const { return calls_; }
  // Just the method names, in order.
  std::vector<std::string> Methods() const;
  void ClearCalls() { calls_.clear(); }
  // Every notification ever sent, cancelled ones included, in sending order.
  const std::vector<NotificationRecord>& sent() const { return sent_; }

 private:
  std::vector<Call> calls_;
  std::map<std::string, NotificationChannel> channels_;
  std::map<int, NotificationRecord> notifications_;
  std::vector<NotificationRecord> sent_;
  int nextId_ = 1;
};
