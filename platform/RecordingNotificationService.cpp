/*
 * Acts out a notification system on two maps, one of channels and one of notifications by id, with
 * no clock of its own. The interface's changing calls and CheckScheduleStatus are put in calls_
 * before they act, so refused requests show there too; the two listing methods and the test's own
 * steps are not. Cancelling and delivering change only the map, while sent_ keeps its copies.
 */
#include "platform/RecordingNotificationService.h"

#include "engine/Debug.h"

void RecordingNotificationService::RegisterNotificationChannel(const NotificationChannel& channel) {
  calls_.push_back({"RegisterNotificationChannel", {channel.id}});
  // Registering an id again replaces the channel's settings.
  channels_[channel.id] = channel;
}

void RecordingNotificationService::DeleteNotificationChannel(const std::string& channelId) {
  calls_.push_back({"DeleteNotificationChannel", {channelId}});
  channels_.erase(channelId);
  // The channel's notifications go with it, delivered ones as well as scheduled ones.
  std::erase_if(notifications_, [&](const auto& entry) { return entry.second.channel == channelId; });
}

int RecordingNotificationService::SendNotification(const LocalNotification& notification,
                                                   const std::string& channelId) {
  calls_.push_back({"SendNotification", {channelId, notification.title}});
  if (!channels_.contains(channelId)) {
    engine::Debug::LogWarning("notification channel '" + channelId +
                              "' is not registered; nothing is scheduled");
    // A refused notification uses up no id and is not in sent_.
    return -1;
  }
  NotificationRecord record{nextId_++, channelId, notification, NotificationStatus::Scheduled};
  notifications_[record.id] = record;
  // This is a copy taken at sending, so its status stays Scheduled and its fire time does not
  // move.
  sent_.push_back(record);
  return record.id;
}

NotificationStatus RecordingNotificationService::CheckScheduleStatus(int id) {
  calls_.push_back({"CheckScheduleStatus", {std::to_string(id)}});
  auto it = notifications_.find(id);
  // Cancelled ids, ids of a deleted channel and the -1 of a refused send all end up as Unknown.
  return it == notifications_.end() ? NotificationStatus::Unknown : it->second.status;
}

// A repeating notification stays Scheduled after it is shown, so this call does not remove it.
void RecordingNotificationService::CancelAllDisplayedNotifications() {
  calls_.push_back({"CancelAllDisplayedNotifications", {}});
  std::erase_if(notifications_,
                [](const auto& entry) { return entry.second.status == NotificationStatus::Delivered; });
}

void RecordingNotificationService::CancelAllScheduledNotifications() {
  calls_.push_back({"CancelAllScheduledNotifications", {}});
  std::erase_if(notifications_,
                [](const auto& entry) { return entry.second.status == NotificationStatus::Scheduled; });
}

std::vector<NotificationChannel> RecordingNotificationService::Channels() {
  std::vector<NotificationChannel> out;
  for (const auto& [id, channel] : channels_) out.push_back(channel);
  return out;
}

std::vector<NotificationRecord> RecordingNotificationService::Notifications() {
  std::vector<NotificationRecord> out;
  for (const auto& [id, record] : notifications_) out.push_back(record);
  return out;
}

// The fire time is not checked, so a test can deliver early. An unknown or already delivered id
// gives false.
bool RecordingNotificationService::MarkDelivered(int id) {
  auto it = notifications_.find(id);
  if (it == notifications_.end() || it->second.status != NotificationStatus::Scheduled) return false;
  // A repeating notification stays in the schedule for its next showing, like the system's own.
  LocalNotification& n = it->second.notification;
  // The next showing is counted from the planned fire time, not from the present. An interval of
  // zero counts as no repeat.
  if (n.repeatInterval && n.repeatInterval->count() > 0)
    n.fireTime += *n.repeatInterval;
  else
    it->second.status = NotificationStatus::Delivered;
  return true;
}

int RecordingNotificationService::DeliverDue(LocalNotification::TimePoint now) {
  int shown = 0;
  for (auto& [id, record] : notifications_) {
    if (record.status != NotificationStatus::Scheduled || record.notification.fireTime > now) continue;
    ++shown;
    // Missed repeats count as one showing. Due at 10 and repeating every 5, with now at 22, the
    // time moves to 15, 20 and then 25. The test for an interval above zero is what lets the loop
    // end.
    if (const auto& every = record.notification.repeatInterval; every && every->count() > 0) {
      while (record.notification.fireTime <= now) record.notification.fireTime += *every;
    } else {
      record.status = NotificationStatus::Delivered;
    }
  }
  return shown;
}

std::vector<std::string> RecordingNotificationService::Methods() const {
  std::vector<std::string> out;
  for (const Call& c : calls_) out.push_back(c.method);
  return out;
}
