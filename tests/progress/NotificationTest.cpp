// The lives notifications when the game goes to the background and comes back, seen through the
// recording notification service.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "progress/GameSettings.h"
#include "progress/LivesManager.h"
#include "progress/Notification.h"
#include "tests/progress/ManagersFixture.h"

namespace {

using Methods = std::vector<std::string>;
using std::chrono::hours;
using std::chrono::seconds;

// Vectors compare element by element, so these names also fix the order of the calls. The same
// three open a trip to the background and make up the whole of a return.
const Methods kClearAll = {"CancelAllDisplayedNotifications", "CancelAllScheduledNotifications",
                           "DeleteNotificationChannel"};

// LivesManager and Notification sit on one game object, and the tests reach them by pausing or
// quitting the engine, then read what the recorder kept.
class NotificationTest : public ManagersFixture {
 protected:
  void SetUp() override {
    // Must come first: it fixes the clock and installs the recorder before the components exist.
    ManagersFixture::SetUp();
    engine::GameObject* go = engine::GameObject::Create("LivesManager");
    lives = go->AddComponent<LivesManager>();
    go->AddComponent<Notification>();
    engine.Frame(1.0 / 60);
  }

  void AtLevel(int maxLevel) { PlayOnPath0(maxLevel, maxLevel); }
  // Five losses take a fresh install from full lives to zero.
  void SpendAllLives() {
    for (int i = 0; i < 5; ++i) lives->OnLoseLive();
  }
  // The first list is taken by value, so appending to it leaves kClearAll unchanged.
  static Methods Concat(Methods a, const Methods& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  LivesManager* lives = nullptr;
};

// Level 30 is the upper edge of the quiet range. Not even the clearing calls are made there,
// unlike at level 40.
TEST_F(NotificationTest, AtOrBelowLevelThirtyNothingIsEverScheduled) {
  for (int level : {1, 30}) {
    AtLevel(level);
    SpendAllLives();
    engine.SetPaused(true);
    engine.SetPaused(false);
    EXPECT_TRUE(notifications->calls().empty()) << "level " << level;
  }
}

TEST_F(NotificationTest, WithNoLivesAtLevelFortyOnlyTheLivesFullNotificationIsScheduled) {
  AtLevel(40);
  SpendAllLives();
  const auto now = engine::Clock::Now();
  engine.SetPaused(true);

  // After the clearing, the first status check finds nothing and lets the lives-full notification
  // through. The second finds it pending, so no second send follows.
  EXPECT_EQ(notifications->Methods(), Concat(kClearAll, {"CheckScheduleStatus", "RegisterNotificationChannel",
                                                         "SendNotification", "CheckScheduleStatus"}))
      << "the daily reminder is asked for while the lives-full one is pending, and skipped";
  // Index 3 is the first call after the three clearing ones; -1 is the identifier passed while
  // none has been stored.
  EXPECT_EQ(notifications->calls()[3].args, std::vector<std::string>{"-1"});
  ASSERT_EQ(notifications->sent().size(), 1u);
  const NotificationRecord& sent = notifications->sent()[0];
  EXPECT_EQ(sent.channel, "plinthar_id");
  EXPECT_EQ(sent.notification.title, "Plinthar Game");
  EXPECT_EQ(sent.notification.text, "Your lifes are full now ❤️, use it wisely our Hero.");
  EXPECT_EQ(sent.notification.number, 1);
  EXPECT_EQ(sent.notification.smallIcon, "smallicon");
  EXPECT_EQ(sent.notification.largeIcon, "largeicon");
  // Five missing lives at 600 seconds each make 3000, so it fires at 10:50.
  EXPECT_EQ(sent.notification.fireTime, now + seconds(3000));
  EXPECT_FALSE(sent.notification.repeatInterval);
  EXPECT_EQ(GameSettings::AndroidNotificationIdenifier(), sent.id);

  const std::vector<NotificationChannel> channels = notifications->Channels();
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].id, "plinthar_id");
  EXPECT_EQ(channels[0].name, "Notification Channel");
  EXPECT_EQ(channels[0].description, "notifications");
  EXPECT_EQ(channels[0].importance, NotificationImportance::Default);
}

// One loss leaves four lives, which selects the reminder. It first fires a day later, and its
// interval of 86400 seconds keeps it at the same time of day.
TEST_F(NotificationTest, WithLivesLeftOnlyTheDailyReminderIsScheduled) {
  AtLevel(40);
  lives->OnLoseLive();
  const auto now = engine::Clock::Now();
  engine.SetPaused(true);
  ASSERT_EQ(notifications->sent().size(), 1u);
  const NotificationRecord& sent = notifications->sent()[0];
  EXPECT_EQ(sent.notification.title, "Are you busy now?");
  EXPECT_EQ(sent.notification.text, "Lovely balls are waiting for you to sort it. 💪");
  EXPECT_EQ(sent.notification.fireTime, now + hours(24));
  EXPECT_EQ(sent.notification.repeatInterval, seconds(86400));
  EXPECT_EQ(GameSettings::AndroidNotificationIdenifier(), sent.id);
}

TEST_F(NotificationTest, ComingBackClearsEverythingAndSchedulesNothing) {
  AtLevel(40);
  engine.SetPaused(true);
  ASSERT_EQ(notifications->Notifications().size(), 1u);
  // Empties the call log so that the comparison below sees only the calls of the return.
  notifications->ClearCalls();
  engine.SetPaused(false);
  EXPECT_EQ(notifications->Methods(), kClearAll);
  EXPECT_EQ(notifications->calls()[2].args, std::vector<std::string>{"plinthar_id"});
  EXPECT_TRUE(notifications->Notifications().empty());
  EXPECT_TRUE(notifications->Channels().empty());
}

// The first pause happens with full lives and schedules the reminder, the second with none and
// schedules the lives-full notification.
TEST_F(NotificationTest, EachTimeInTheBackgroundReplacesTheLastSchedule) {
  AtLevel(40);
  engine.SetPaused(true);
  engine.SetPaused(false);
  SpendAllLives();
  engine.SetPaused(true);
  // The reminder of the first time was cancelled, so its identifier no longer blocks the new one.
  const std::vector<NotificationRecord> pending = notifications->Notifications();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].notification.title, "Plinthar Game");
  EXPECT_EQ(GameSettings::AndroidNotificationIdenifier(), pending[0].id);
}

TEST_F(NotificationTest, AShownNotificationStillBlocksTheNextOneUntilCleared) {
  AtLevel(40);
  SpendAllLives();
  engine.SetPaused(true);
  const int id = GameSettings::AndroidNotificationIdenifier();
  ASSERT_TRUE(notifications->MarkDelivered(id));
  Notification* notification = engine::GameObject::Find("LivesManager")->GetComponent<Notification>();
  // Called directly because a pause would clear the shown notification first and so lift the
  // block. The stored identifier still has a live status, so nothing is sent.
  notification->SetNotification("t", "b", engine::Clock::Now(), false);
  EXPECT_EQ(notifications->sent().size(), 1u);
}

// Quitting from the foreground schedules just as a pause does.
TEST_F(NotificationTest, ClosingWithoutGoingToTheBackgroundSchedulesOnce) {
  AtLevel(40);
  engine.Quit();
  EXPECT_EQ(notifications->sent().size(), 1u);

  notifications->ClearCalls();
  engine.SetPaused(true);
  engine.Quit();  // already in the background: nothing more
  // ClearCalls leaves the sent list alone, so this counts one from the first quit and one from the
  // pause. The pause cancelled the earlier one, which leaves one in place.
  EXPECT_EQ(notifications->sent().size(), 2u);
  EXPECT_EQ(notifications->Notifications().size(), 1u);
}

TEST_F(NotificationTest, WithoutAServiceTheGameGoesOn) {
  // Removes the recorder that SetUp installed; the pause must then log the absence and return
  // normally.
  INotificationService::SetCurrent(nullptr);
  AtLevel(40);
  engine.SetPaused(true);
  EXPECT_TRUE(LogMentions("no notification service is set"));
}

}  // namespace
