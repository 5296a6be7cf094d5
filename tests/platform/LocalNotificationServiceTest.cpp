// The local notification service: the schedule file outlives the service, due notifications are
// delivered once (also by two processes at a time), shown ones can be taken back, and a damaged file
// is set aside instead of stopping the game.
#include "platform/LocalNotificationService.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "tests/platform/FakeDesktop.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using TimePoint = LocalNotification::TimePoint;

const NotificationChannel kChannel{"plinthar_id", "Notification Channel", "notifications",
                                   NotificationImportance::Default};

class LocalNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    engine::Debug::ClearCaptured();
    file = desktop.dir + "/profile/notifications.db";
    fs::create_directories(desktop.dir + "/profile");
  }

  static LocalNotification Make(const std::string& title, TimePoint fire, bool daily = false) {
    LocalNotification n;
    n.title = title;
    n.text = title + " text";
    n.number = 1;
    n.smallIcon = "smallicon";
    n.largeIcon = "largeicon";
    n.fireTime = fire;
    if (daily) n.repeatInterval = seconds(86400);
    return n;
  }

  std::vector<std::string> Titles(LocalNotificationService& s, NotificationStatus status) {
    std::vector<std::string> out;
    for (const auto& r : s.Notifications())
      if (r.status == status) out.push_back(r.notification.title);
    return out;
  }

  const TimePoint start = *engine::Clock::Parse("2026-12-22T10:00:00Z");
  FakeDesktop desktop;
  std::string file;
};

TEST_F(LocalNotificationsTest, TheScheduleSurvivesAReopen) {
  int lives = 0, daily = 0;
  {
    LocalNotificationService service(file);
    EXPECT_TRUE(service.IsPersistent());
    service.RegisterNotificationChannel(kChannel);
    lives = service.SendNotification(Make("Plinthar Game", start + seconds(3000)), kChannel.id);
    daily = service.SendNotification(Make("Are you busy now?", start + hours(24), true), kChannel.id);
    EXPECT_EQ(lives, 1);
    EXPECT_EQ(daily, 2);
  }
  LocalNotificationService reopened(file);
  const auto channels = reopened.Channels();
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].id, kChannel.id);
  EXPECT_EQ(channels[0].name, kChannel.name);
  EXPECT_EQ(channels[0].description, kChannel.description);
  const auto all = reopened.Notifications();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].id, lives);
  EXPECT_EQ(all[0].channel, kChannel.id);
  EXPECT_EQ(all[0].notification.title, "Plinthar Game");
  EXPECT_EQ(all[0].notification.text, "Plinthar Game text");
  EXPECT_EQ(all[0].notification.number, 1);
  EXPECT_EQ(all[0].notification.smallIcon, "smallicon");
  EXPECT_EQ(all[0].notification.largeIcon, "largeicon");
  EXPECT_EQ(all[0].notification.fireTime, start + seconds(3000));
  EXPECT_FALSE(all[0].notification.repeatInterval);
  EXPECT_EQ(all[1].notification.repeatInterval, seconds(86400));
  EXPECT_EQ(reopened.CheckScheduleStatus(lives), NotificationStatus::Scheduled);
  EXPECT_EQ(reopened.CheckScheduleStatus(daily), NotificationStatus::Scheduled);

  // Identifiers are never given out twice, even after everything was cancelled and the file reopened.
  reopened.CancelAllScheduledNotifications();
  EXPECT_EQ(reopened.CheckScheduleStatus(lives), NotificationStatus::Unknown);
  EXPECT_EQ(reopened.SendNotification(Make("again", start), kChannel.id), 3);
}

TEST_F(LocalNotificationsTest, NothingIsSentOnAChannelNotRegistered) {
  LocalNotificationService service(file);
  EXPECT_EQ(service.SendNotification(Make("t", start), "nowhere"), -1);
  EXPECT_TRUE(engine::Debug::Contains("notification channel 'nowhere' is not registered"));
  EXPECT_TRUE(service.Notifications().empty());
}

TEST_F(LocalNotificationsTest, DueNotificationsAreDeliveredOnceAndRepeatingOnesMoveOn) {
  LocalNotificationService service(file);
  service.RegisterNotificationChannel(kChannel);
  const int once = service.SendNotification(Make("once", start + minutes(50)), kChannel.id);
  const int later = service.SendNotification(Make("later", start + hours(5)), kChannel.id);
  const int daily = service.SendNotification(Make("daily", start + hours(24), true), kChannel.id);

  EXPECT_EQ(service.DeliverDue(start + minutes(49)).shown, 0);
  // Three and a half days later: the daily reminder missed three of its times and is shown once.
  const TimePoint now = start + hours(24 * 3 + 12);
  EXPECT_EQ(service.DeliverDue(now).shown, 3);
  EXPECT_EQ(service.CheckScheduleStatus(once), NotificationStatus::Delivered);
  EXPECT_EQ(service.CheckScheduleStatus(later), NotificationStatus::Delivered);
  EXPECT_EQ(service.CheckScheduleStatus(daily), NotificationStatus::Scheduled);
  EXPECT_EQ(service.Notifications()[2].notification.fireTime, start + hours(24 * 4));
  EXPECT_EQ(service.DeliverDue(now).shown, 0) << "nothing is delivered twice";
  EXPECT_TRUE(
      engine::Debug::Contains("notification 1 (\"once\") is due; this run shows nothing on the desktop"));

  service.CancelAllDisplayedNotifications();
  EXPECT_EQ(Titles(service, NotificationStatus::Delivered), std::vector<std::string>{});
  EXPECT_EQ(Titles(service, NotificationStatus::Scheduled), std::vector<std::string>{"daily"});
  service.CancelAllScheduledNotifications();
  EXPECT_TRUE(service.Notifications().empty());
}

TEST_F(LocalNotificationsTest, DeletingTheChannelDropsItsNotifications) {
  LocalNotificationService service(file);
  service.RegisterNotificationChannel(kChannel);
  service.RegisterNotificationChannel({"other", "Other", "other things", NotificationImportance::Low});
  service.SendNotification(Make("mine", start), kChannel.id);
  service.SendNotification(Make("theirs", start), "other");
  service.DeleteNotificationChannel(kChannel.id);
  ASSERT_EQ(service.Notifications().size(), 1u);
  EXPECT_EQ(service.Notifications()[0].notification.title, "theirs");
  ASSERT_EQ(service.Channels().size(), 1u);
  EXPECT_EQ(service.Channels()[0].importance, NotificationImportance::Low);
}

TEST_F(LocalNotificationsTest, ShownOnTheDesktopWithIconsAndTakenOffAgain) {
  const fs::path icons = desktop.dir + "/icons";
  fs::create_directories(icons);
  std::ofstream(icons / "smallicon.png") << "png";
  std::ofstream(icons / "largeicon.svg") << "<svg/>";

  LocalNotificationService service(file);
  service.SetIconFolder(icons);
  service.SetDesktop(DesktopNotifier(desktop.notifySend, desktop.gdbus));
  service.RegisterNotificationChannel(kChannel);
  service.SendNotification(Make("Plinthar Game", start), kChannel.id);
  service.SendNotification(Make("daily", start, true), kChannel.id);
  EXPECT_EQ(service.DeliverDue(start).shown, 2);

  auto calls = desktop.Calls();
  ASSERT_EQ(calls.size(), 2u);
  const std::vector<std::string> expected = {desktop.notifySend,
                                             "--app-name=Ball Sort",
                                             "--print-id",
                                             "--urgency=normal",
                                             "--icon=" + (icons / "smallicon.png").string(),
                                             "--hint=string:image-path:" + (icons / "largeicon.svg").string(),
                                             "--",
                                             "Plinthar Game",
                                             "Plinthar Game text"};
  EXPECT_EQ(calls[0], expected);

  // The daily one comes again the next day in place of its first showing.
  EXPECT_EQ(service.DeliverDue(start + hours(24)).shown, 1);
  calls = desktop.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2][4], "--replace-id=77");

  service.CancelAllDisplayedNotifications();
  calls = desktop.Calls();
  ASSERT_EQ(calls.size(), 5u) << "both shown notifications are closed";
  EXPECT_EQ(calls[3][0], desktop.gdbus);
  EXPECT_EQ(calls[3].back(), "uint32 77");
  EXPECT_EQ(service.Notifications().size(), 1u) << "the daily reminder stays scheduled";
}

TEST_F(LocalNotificationsTest, ANotificationThatCannotBeShownStaysScheduled) {
  LocalNotificationService service(file);
  service.SetDesktop(DesktopNotifier(desktop.Script("broken-notify", "exit 1\n"), desktop.gdbus));
  service.RegisterNotificationChannel(kChannel);
  const int id = service.SendNotification(Make("t", start), kChannel.id);
  const LocalNotificationService::Delivery d = service.DeliverDue(start + minutes(1));
  EXPECT_EQ(d.shown, 0);
  EXPECT_EQ(d.failed, 1);
  EXPECT_EQ(service.CheckScheduleStatus(id), NotificationStatus::Scheduled);
  EXPECT_EQ(service.Notifications()[0].notification.fireTime, start);

  // The running game does not try again every frame.
  const size_t tries = desktop.Calls().size();
  service.DeliverDueIfAny(start + minutes(1) + seconds(1));
  EXPECT_EQ(desktop.Calls().size(), tries);
  service.DeliverDueIfAny(start + minutes(3));
  EXPECT_EQ(desktop.Calls().size(), tries + 1);
}

TEST_F(LocalNotificationsTest, TheGameAndTheDeliveryCommandShareTheFile) {
  LocalNotificationService game(file);
  LocalNotificationService command(file);
  game.RegisterNotificationChannel(kChannel);
  const int id = game.SendNotification(Make("t", start), kChannel.id);
  EXPECT_EQ(command.DeliverDue(start).shown, 1);
  EXPECT_EQ(game.DeliverDue(start).shown, 0) << "claimed by the other process";
  EXPECT_EQ(game.CheckScheduleStatus(id), NotificationStatus::Delivered);
}

TEST_F(LocalNotificationsTest, AnUnreadableFileIsSetAsideAndANewScheduleStarted) {
  // A file of some other program with a table of the same name, and a file that is not a database.
  auto otherProgram = [&] {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notifications(x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  auto garbage = [&] { std::ofstream(file, std::ios::binary) << std::string(5000, '\x7f'); };
  for (auto make : {std::function<void()>(otherProgram), std::function<void()>(garbage)}) {
    for (const auto& entry : fs::directory_iterator(desktop.dir + "/profile")) fs::remove(entry.path());
    engine::Debug::ClearCaptured();
    make();
    LocalNotificationService service(file);
    EXPECT_TRUE(service.IsPersistent());
    EXPECT_TRUE(engine::Debug::Contains("is not a readable schedule")) << engine::Debug::Captured().size();
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(desktop.dir + "/profile"))
      aside += entry.path().filename().string().starts_with("notifications.db.broken-");
    EXPECT_EQ(aside, 1);
    service.RegisterNotificationChannel(kChannel);
    EXPECT_EQ(service.SendNotification(Make("t", start), kChannel.id), 1);
  }
}

TEST_F(LocalNotificationsTest, AFolderThatCannotHoldTheFileKeepsTheScheduleInMemory) {
  std::ofstream(desktop.dir + "/plain-file") << "x";
  LocalNotificationService service(desktop.dir + "/plain-file/notifications.db");
  EXPECT_FALSE(service.IsPersistent());
  EXPECT_TRUE(engine::Debug::Contains("notifications are kept in memory for this run"));
  service.RegisterNotificationChannel(kChannel);
  EXPECT_EQ(service.SendNotification(Make("t", start), kChannel.id), 1);

  engine::Debug::ClearCaptured();
  LocalNotificationService quiet(LocalNotificationService::kInMemory);
  EXPECT_TRUE(engine::Debug::Captured().empty());
}

}  // namespace
