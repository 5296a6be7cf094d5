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

// Every test works on a schedule file below the fake desktop's folder. SetUp makes the profile
// folder but not the file, so the first service a test opens starts from nothing.
class LocalNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    // Captured log lines are kept statically and would carry over from the test before, which
    // would upset the checks that count or search them.
    engine::Debug::ClearCaptured();
    file = desktop.dir + "/profile/notifications.db";
    fs::create_directories(desktop.dir + "/profile");
  }

  // Builds a notification whose text is derived from its title, so "t" gets "t text". The repeat
  // interval stays unset unless daily is given; then it is 86400 seconds, one day.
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

  // Titles of the notifications in one state, in the order in which Notifications() lists them.
  std::vector<std::string> Titles(LocalNotificationService& s, NotificationStatus status) {
    std::vector<std::string> out;
    for (const auto& r : s.Notifications())
      if (r.status == status) out.push_back(r.notification.title);
    return out;
  }

  // The tests pass times counted from this fixed moment to the service, so what is due does not
  // depend on the day the tests run.
  const TimePoint start = *engine::Clock::Parse("2026-12-22T10:00:00Z");
  FakeDesktop desktop;
  std::string file;
};

TEST_F(LocalNotificationsTest, TheScheduleSurvivesAReopen) {
  int lives = 0, daily = 0;
  {
    // The scope closes this service before the next one opens the file, so everything checked
    // afterwards must have come from disk.
    LocalNotificationService service(file);
    EXPECT_TRUE(service.IsPersistent());
    service.RegisterNotificationChannel(kChannel);
    lives = service.SendNotification(Make("Plinthar Game", start + seconds(3000)), kChannel.id);
    daily = service.SendNotification(Make("Are you busy now?", start + hours(24), true), kChannel.id);
    // Identifiers count up from 1 in a new file. Later tests rely on that when they edit "id = 2"
    // or look for "notification 3" in the log.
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
  // The schedule is empty here, so an identifier worked out from the highest remaining row would
  // be 1 again. It has to be 3, after the two already used.
  EXPECT_EQ(reopened.SendNotification(Make("again", start), kChannel.id), 3);
}

TEST_F(LocalNotificationsTest, NothingIsSentOnAChannelNotRegistered) {
  LocalNotificationService service(file);
  // -1 is the refusal; real identifiers start at 1. The refused notification leaves no row behind.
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

  // One minute before the earliest fire time, so nothing may be due yet.
  EXPECT_EQ(service.DeliverDue(start + minutes(49)).shown, 0);
  // Three and a half days later: the daily reminder missed three of its times and is shown once. It is
  // the newest of the channel, so it is shown in the place of the two older ones.
  const TimePoint now = start + hours(24 * 3 + 12);
  const LocalNotificationService::Delivery delivery = service.DeliverDue(now);
  EXPECT_EQ(delivery.shown, 1);
  EXPECT_EQ(delivery.dropped, 2);
  // Dropped notifications count as delivered although the user never saw them; left as scheduled,
  // they would come up again at the next delivery.
  EXPECT_EQ(service.CheckScheduleStatus(once), NotificationStatus::Delivered);
  EXPECT_EQ(service.CheckScheduleStatus(later), NotificationStatus::Delivered);
  EXPECT_EQ(service.CheckScheduleStatus(daily), NotificationStatus::Scheduled);
  // The next time is the first whole step after now: 24, 48 and 72 hours lie before 84, so it
  // becomes 96. Adding a single day would give 48 hours and make it due again at once.
  EXPECT_EQ(service.Notifications()[2].notification.fireTime, start + hours(24 * 4));
  EXPECT_EQ(service.DeliverDue(now).shown, 0) << "nothing is delivered twice";
  EXPECT_TRUE(
      engine::Debug::Contains("notification 3 (\"daily\") is due; this run shows nothing on the desktop"));
  EXPECT_TRUE(engine::Debug::Contains("2 older notification(s) of channel 'plinthar_id' were due"));

  // Takes back what was shown and removes the finished one-time rows. The daily one was shown too,
  // but its row is its future schedule and must stay.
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
  // Takes the channel and the notifications sent on it; the other channel keeps its own, with its
  // importance unchanged.
  service.DeleteNotificationChannel(kChannel.id);
  ASSERT_EQ(service.Notifications().size(), 1u);
  EXPECT_EQ(service.Notifications()[0].notification.title, "theirs");
  ASSERT_EQ(service.Channels().size(), 1u);
  EXPECT_EQ(service.Channels()[0].importance, NotificationImportance::Low);
}

TEST_F(LocalNotificationsTest, ShownOnTheDesktopWithIconsAndTakenOffAgain) {
  const fs::path icons = desktop.dir + "/icons";
  fs::create_directories(icons);
  // Notifications name icons without an extension: "smallicon" is to be found as a .png file and
  // "largeicon" as an .svg file.
  std::ofstream(icons / "smallicon.png") << "png";
  std::ofstream(icons / "largeicon.svg") << "<svg/>";

  LocalNotificationService service(file);
  service.SetIconFolder(icons);
  service.SetDesktop(DesktopNotifier(desktop.notifySend, desktop.gdbus));
  service.RegisterNotificationChannel(kChannel);
  // The second channel is needed because a delivery shows only the newest notification of each
  // channel. On one channel these two would give one call instead of two.
  service.RegisterNotificationChannel({"daily", "Daily", "reminders", NotificationImportance::Default});
  service.SendNotification(Make("Plinthar Game", start), kChannel.id);
  service.SendNotification(Make("daily", start, true), "daily");
  EXPECT_EQ(service.DeliverDue(start).shown, 2);

  auto calls = desktop.Calls();
  ASSERT_EQ(calls.size(), 2u);
  // The whole argument list in order, the program first. The "--" ends the options, so a title or
  // text that starts with a dash is not read as one.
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
  // Index 4 held the icon in the first call. On a repeat the replace option stands there, so the
  // new showing takes the place of the old one instead of piling up beside it.
  EXPECT_EQ(calls[2][4], "--replace-id=77");

  service.CancelAllDisplayedNotifications();
  calls = desktop.Calls();
  // Three showings plus two close calls make five. The daily notification was shown twice, but the
  // second replaced the first, so only one of it is left to close.
  ASSERT_EQ(calls.size(), 5u) << "both shown notifications are closed";
  EXPECT_EQ(calls[3][0], desktop.gdbus);
  EXPECT_EQ(calls[3].back(), "uint32 77");
  EXPECT_EQ(service.Notifications().size(), 1u) << "the daily reminder stays scheduled";
}

TEST_F(LocalNotificationsTest, ANotificationThatCannotBeShownStaysScheduled) {
  LocalNotificationService service(file);
  // A notifier that exits with 1 stands for a desktop that refuses the notification.
  service.SetDesktop(DesktopNotifier(desktop.Script("broken-notify", "exit 1\n"), desktop.gdbus));
  service.RegisterNotificationChannel(kChannel);
  const int id = service.SendNotification(Make("t", start), kChannel.id);
  const LocalNotificationService::Delivery d = service.DeliverDue(start + minutes(1));
  EXPECT_EQ(d.shown, 0);
  EXPECT_EQ(d.failed, 1);
  EXPECT_EQ(service.CheckScheduleStatus(id), NotificationStatus::Scheduled);
  // The fire time must not move on a failure; otherwise the notification would no longer be due
  // when the desktop works again.
  EXPECT_EQ(service.Notifications()[0].notification.fireTime, start);

  // The running game does not try again every frame.
  const size_t tries = desktop.Calls().size();
  // One second after the failed try nothing is started, two minutes after it there is one more
  // try. Without the pause a game calling this every frame would start a process each time.
  service.DeliverDueIfAny(start + minutes(1) + seconds(1));
  EXPECT_EQ(desktop.Calls().size(), tries);
  service.DeliverDueIfAny(start + minutes(3));
  EXPECT_EQ(desktop.Calls().size(), tries + 1);
}

TEST_F(LocalNotificationsTest, TheGameAndTheDeliveryCommandShareTheFile) {
  // Two services open on one file stand for the running game and the separate delivery command.
  LocalNotificationService game(file);
  LocalNotificationService command(file);
  game.RegisterNotificationChannel(kChannel);
  const int id = game.SendNotification(Make("t", start), kChannel.id);
  EXPECT_EQ(command.DeliverDue(start).shown, 1);
  // The game's service was open before the other one delivered, so it has to go by the state in
  // the file and not by anything it remembers.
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
  // These bytes do not begin like an SQLite file. SQLite opens lazily, so the failure shows at the
  // first access rather than when the file is opened.
  auto garbage = [&] { std::ofstream(file, std::ios::binary) << std::string(5000, '\x7f'); };
  for (auto make : {std::function<void()>(otherProgram), std::function<void()>(garbage)}) {
    // Clears what the round before left, including its set-aside file, so that the count below can
    // expect exactly one.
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
    // Identifier 1 shows that the new file is empty and takes writes; nothing was carried over
    // from the damaged one.
    EXPECT_EQ(service.SendNotification(Make("t", start), kChannel.id), 1);
  }
}

// Runs SQL on the schedule file as another program (or a player with an editor) would.
void Tamper(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "") << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

// Counts captured lines that hold the fragment; a line holding it twice counts once. The count
// runs from the last ClearCaptured.
int LinesWith(const std::string& fragment) {
  int n = 0;
  for (const auto& l : engine::Debug::Captured()) n += l.text.find(fragment) != std::string::npos;
  return n;
}

TEST_F(LocalNotificationsTest, RowsThatCannotBeRightAreDroppedWithOneLineEach) {
  // Each edit goes to notification 2 of two; notification 1 stays as the game wrote it.
  const char* edits[] = {
      "fire_time = 9223372036854775807",
      "fire_time = -9223372036854775807",
      "fire_time = 9223372036855",
      "repeat_seconds = 9223372036854775807",
      "repeat_seconds = 31622401",
      "repeat_seconds = -86400",
      "fire_time = 'tomorrow'",
      "repeat_seconds = 1e300",
      "state = 7",
      "number = 4294967296",
      "desktop_id = -1",
      "failures = -3",
      "title = x'00ff'",
  };
  for (const char* edit : edits) {
    fs::remove(file);
    engine::Debug::ClearCaptured();
    {
      LocalNotificationService game(file);
      game.RegisterNotificationChannel(kChannel);
      game.SendNotification(Make("kept", start), kChannel.id);
      // Sent second, so it gets identifier 2, the row edited below. Being the newer one of the
      // channel it would also be shown instead of "kept" if it survived.
      game.SendNotification(Make("edited", start + hours(1), true), "plinthar_id");
    }
    Tamper(file, std::string("UPDATE notifications SET ") + edit + " WHERE id = 2");
    // Opened after the edit, so the bad row is already there on the first read.
    LocalNotificationService service(file);
    // Far later, so that a repeat would have to be worked out for a long time.
    const LocalNotificationService::Delivery d = service.DeliverDue(start + hours(24 * 365 * 200));
    EXPECT_EQ(d.shown, 1) << edit;
    ASSERT_EQ(service.Notifications().size(), 1u) << edit;
    EXPECT_EQ(service.Notifications()[0].notification.title, "kept") << edit;
    // The row is read by the delivery and by each listing, yet gives one line: it is removed when
    // first found, so later reads no longer meet it.
    EXPECT_EQ(LinesWith("cannot be right (notification 2"), 1) << edit;
  }
}

TEST_F(LocalNotificationsTest, ARowEditedWhileTheGameRunsIsDroppedWhenRead) {
  LocalNotificationService service(file);
  service.RegisterNotificationChannel(kChannel);
  service.SendNotification(Make("edited", start, true), kChannel.id);
  // The service is already open, so checking rows only on opening would miss this. The value is 2
  // to the power of 62; turning that many seconds into milliseconds overflows 64 bits.
  Tamper(file, "UPDATE notifications SET repeat_seconds = 4611686018427387904");
  EXPECT_TRUE(service.Notifications().empty());
  EXPECT_EQ(service.DeliverDue(start + hours(48)).shown, 0);
  EXPECT_EQ(LinesWith("cannot be right"), 1);
}

TEST_F(LocalNotificationsTest, IconsOutsideTheIconFolderNeverReachTheDesktop) {
  const fs::path icons = desktop.dir + "/icons";
  fs::create_directories(icons);
  std::ofstream(icons / "smallicon.png") << "png";
  std::ofstream(icons / "largeicon.svg") << "<svg/>";
  std::ofstream(desktop.dir + "/secret.png") << "not for the desktop";
  // The link itself lies in the icon folder and only its target is outside, so comparing path
  // texts would let it through. The path has to be resolved first.
  fs::create_symlink(desktop.dir + "/secret.png", icons / "linked.png");

  const std::string secret = desktop.dir + "/secret.png";
  const struct {
    std::string smallFile, largeFile;
  } cases[] = {
      {secret, "/etc/passwd"},
      {(icons / ".." / "secret.png").string(), (icons / "..").string()},
      {(icons / "linked.png").string(), icons.string() + "-other/largeicon.svg"},
  };
  for (const auto& c : cases) {
    fs::remove(file);
    fs::remove(desktop.log);
    engine::Debug::ClearCaptured();
    LocalNotificationService service(file);
    service.SetIconFolder(icons);
    service.SetDesktop(DesktopNotifier(desktop.notifySend, desktop.gdbus));
    service.RegisterNotificationChannel(kChannel);
    service.SendNotification(Make("t", start), kChannel.id);
    // The icon paths are kept in the row and changed after sending, so they must be checked at
    // delivery, not just when the notification was sent.
    Tamper(file, "UPDATE notifications SET small_icon_file = '" + c.smallFile + "', large_icon_file = '" +
                     c.largeFile + "'");
    ASSERT_EQ(service.DeliverDue(start).shown, 1);
    const auto calls = desktop.Calls();
    ASSERT_EQ(calls.size(), 1u);
    // The folder's own icons of those names are shown instead.
    EXPECT_EQ(calls[0][4], "--icon=" + fs::canonical(icons / "smallicon.png").string()) << c.smallFile;
    EXPECT_EQ(calls[0][5], "--hint=string:image-path:" + fs::canonical(icons / "largeicon.svg").string())
        << c.largeFile;
    // One line for the small icon and one for the large.
    EXPECT_EQ(LinesWith("lies outside the icon folder"), 2) << c.smallFile;
  }
  // A notification named after the linked picture does not get it either.
  fs::remove(file);
  fs::remove(desktop.log);
  LocalNotificationService service(file);
  service.SetIconFolder(icons);
  service.SetDesktop(DesktopNotifier(desktop.notifySend, desktop.gdbus));
  service.RegisterNotificationChannel(kChannel);
  LocalNotification n = Make("t", start);
  // Here the link is reached by its icon name and not through an edited path, so the lookup by
  // name needs the same check.
  n.smallIcon = "linked";
  service.SendNotification(n, kChannel.id);
  ASSERT_EQ(service.DeliverDue(start).shown, 1);
  const auto calls = desktop.Calls();
  ASSERT_EQ(calls.size(), 1u);
  // Looks at every argument, since the picture's path could turn up as the icon or inside the
  // image hint.
  for (const std::string& word : calls[0]) EXPECT_EQ(word.find("secret"), std::string::npos) << word;
}

TEST_F(LocalNotificationsTest, ANotificationRefusedThreeTimesIsGivenUp) {
  const std::string broken = desktop.Script("broken-notify", "exit 1\n");
  {
    LocalNotificationService game(file);
    game.RegisterNotificationChannel(kChannel);
    game.SendNotification(Make("once", start), kChannel.id);
    game.SendNotification(Make("daily", start, true), "plinthar_id");
  }
  // Each try is its own run, as the delivery command started by a timer makes them: the count of
  // refusals is kept in the file.
  const auto tryOnce = [&](TimePoint at) {
    LocalNotificationService service(file);
    service.SetDesktop(DesktopNotifier(broken, desktop.gdbus));
    return service.DeliverDue(at);
  };
  // One channel: the newer of the two ("daily", the same time but sent later) is the one tried.
  for (int i = 1; i <= 2; ++i) {
    const auto d = tryOnce(start + minutes(i));
    EXPECT_EQ(d.failed, 1);
    EXPECT_EQ(d.givenUp, 0);
  }
  auto third = tryOnce(start + minutes(3));
  EXPECT_EQ(third.givenUp, 1);
  EXPECT_TRUE(engine::Debug::Contains("could not be shown 3 times; it is given up until its next time"));
  LocalNotificationService after(file);
  const auto rows = after.Notifications();
  ASSERT_EQ(rows.size(), 2u);
  // The third refusal moves a repeating notification on by its interval, from start to start plus
  // 24 hours, and keeps it scheduled.
  EXPECT_EQ(rows[1].notification.fireTime, start + hours(24)) << "the daily reminder waits for its next time";
  EXPECT_EQ(rows[1].status, NotificationStatus::Scheduled);
  // Also shows that "once", the older one on the channel, is not tried in place of the daily one.
  EXPECT_EQ(tryOnce(start + minutes(4)).failed, 0) << "nothing is due until tomorrow";

  // A single notification is taken off the schedule after its third refusal.
  fs::remove(file);
  {
    LocalNotificationService game(file);
    game.RegisterNotificationChannel(kChannel);
    // Alone on its channel this time, so the tries go to this one-time notification.
    game.SendNotification(Make("once", start), kChannel.id);
  }
  for (int i = 1; i <= 3; ++i) tryOnce(start + minutes(i));
  // Taken after the third try, so a further attempt at minute 10 would raise the number.
  const size_t calls = desktop.Calls().size();
  EXPECT_TRUE(LocalNotificationService(file).Notifications().empty());
  tryOnce(start + minutes(10));
  EXPECT_EQ(desktop.Calls().size(), calls) << "never tried again";
}

TEST_F(LocalNotificationsTest, ManyDueAtOnceShowOnlyTheNewestOfEachChannel) {
  {
    LocalNotificationService game(file);
    game.RegisterNotificationChannel(kChannel);
    game.RegisterNotificationChannel({"other", "Other", "other things", NotificationImportance::Low});
    game.SendNotification(Make("other channel", start), "other");
  }
  // An edited file with a thousand and one notifications due.
  std::string sql = "BEGIN;";
  // n0 to n1000 fire one second apart. The last is due 1000 seconds after start, so all of them
  // are due at the one-hour delivery and n1000 is the newest.
  for (int i = 0; i <= 1000; ++i)
    sql +=
        "INSERT INTO notifications(channel, title, body, number, small_icon, large_icon, small_icon_file,"
        " large_icon_file, fire_time, repeat_seconds, state) VALUES('plinthar_id', 'n" +
        std::to_string(i) + "', 'b', 1, '', '', '', '', " +
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>((start + seconds(i)).time_since_epoch())
                .count()) +
        ", 0, 1);";
  Tamper(file, sql + "COMMIT;");
  LocalNotificationService service(file);
  service.SetDesktop(DesktopNotifier(desktop.notifySend, desktop.gdbus));
  const auto d = service.DeliverDue(start + hours(1));
  // One for each channel. Of the 1001 on the first channel one is shown and 1000 are dropped, and
  // the other channel is not held back by the crowd.
  EXPECT_EQ(d.shown, 2);
  EXPECT_EQ(d.dropped, 1000);
  const auto calls = desktop.Calls();
  ASSERT_EQ(calls.size(), 2u);
  // The text is the last argument and the title the one before it. The other channel's
  // notification comes first because it fires at start, before n1000.
  EXPECT_EQ(calls[0].back(), "other channel text");
  EXPECT_EQ(calls[1][calls[1].size() - 2], "n1000");
  EXPECT_EQ(service.DeliverDue(start + hours(2)).shown, 0) << "the older ones count as shown";
}

TEST_F(LocalNotificationsTest, AFolderThatCannotHoldTheFileKeepsTheScheduleInMemory) {
  // A plain file stands where a folder is needed, so the schedule file cannot be created whatever
  // rights the test runs with.
  std::ofstream(desktop.dir + "/plain-file") << "x";
  LocalNotificationService service(desktop.dir + "/plain-file/notifications.db");
  EXPECT_FALSE(service.IsPersistent());
  EXPECT_TRUE(engine::Debug::Contains("notifications are kept in memory for this run"));
  service.RegisterNotificationChannel(kChannel);
  EXPECT_EQ(service.SendNotification(Make("t", start), kChannel.id), 1);

  engine::Debug::ClearCaptured();
  // Asking for memory outright is a choice and not a failure, so no warning is logged, unlike in
  // the case above.
  LocalNotificationService quiet(LocalNotificationService::kInMemory);
  EXPECT_TRUE(engine::Debug::Captured().empty());
}

}  // namespace
