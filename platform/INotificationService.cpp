/*
 * Holds the process-wide notification service in a function-local static, built on first use, and
 * names the notification states.
 */
#include "platform/INotificationService.h"

namespace {
std::shared_ptr<INotificationService>& CurrentService() {
  static std::shared_ptr<INotificationService> service;
  return service;
}
}  // namespace

INotificationService* INotificationService::Current() {
  return CurrentService().get();
}

// Releases this holder's share of the previous service, so a pointer got from Current() must not
// be kept across the call.
void INotificationService::SetCurrent(std::shared_ptr<INotificationService> service) {
  CurrentService() = std::move(service);
}

const char* INotificationService::StatusName(NotificationStatus status) {
  switch (status) {
    case NotificationStatus::Scheduled:
      return "Scheduled";
    case NotificationStatus::Delivered:
      return "Delivered";
    case NotificationStatus::Unknown:
      break;
  }
  return "Unknown";
}
