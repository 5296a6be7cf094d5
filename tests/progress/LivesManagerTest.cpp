// Lives from the stored refill time on the lives clock: count, spending, giving back, the countdown text,
// the refresh once a second, and a clock set back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "progress/GameSettings.h"
#include "progress/LivesManager.h"
#include "tests/progress/ManagersFixture.h"

namespace {

class LivesTest : public ManagersFixture {
 protected:
  void SetUp() override {
    ManagersFixture::SetUp();
    PlayOnPath0(20, 15);
    lives = engine::GameObject::Create("LivesManager")->AddComponent<LivesManager>();
    lives->UpdateLivesTimer = [this](const std::string& text) { timerTexts.push_back(text); };
    lives->UpdateLivesCount = [this] { ++countRefreshes; };
    lives->PlayLoseLiveParticle = [this] { ++particles; };
    lives->EnableCompleteLevelLiveAnim = [this] { ++gainAnimations; };
  }

  static int Full() { return GameSettings::TimeToGetMaxLives(); }
  static int Now() { return LivesManager::GetTimeNow(); }

  LivesManager* lives = nullptr;
  std::vector<std::string> timerTexts;
  int countRefreshes = 0, particles = 0, gainAnimations = 0;
};

TEST(LivesClock, CountsLocalSecondsFromMay1997) {
  const struct {
    const char* local;
    int clock;
  } cases[] = {
      {"1997-05-23T16:00:00", 0},         {"1997-05-23T16:00:01", 1},
      {"1997-05-24T16:00:00", 86400},     {"2000-03-01T00:00:00", 87465600},  // across a leap day
      {"2026-12-22T10:00:00", 933530400},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LivesManager::LivesClockAt(*engine::Clock::Parse(c.local)), c.clock) << c.local;
}

TEST(LivesDisplay, TimerTexts) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {{0, "Full"},     {-3, "Full"},  {545, "9:5"},   {599, "9:59"},
               {59.9f, "0:59"}, {600, "10:0"}, {3000, "50:0"}, {0.5f, "0:0"}};
  for (const auto& c : cases) EXPECT_EQ(LivesManager::DisplayTime(c.seconds), c.text) << c.seconds;
}

TEST_F(LivesTest, FreshInstallIsFull) {
  EXPECT_EQ(Full(), -1);
  EXPECT_EQ(lives->GetCurrentLiveCount(), 5);
  EXPECT_EQ(lives->GetTimeToGetLive(), 0);
  EXPECT_EQ(lives->SecondsToMaxLives(), 0);
  engine.Frame(1.0 / 60);  // the first frame starts the refresh
  EXPECT_EQ(timerTexts, std::vector<std::string>{"Full"});
}

TEST_F(LivesTest, CountIsReadyBeforeTheFirstFrame) {
  // Other components may ask before this one has had its first frame.
  lives->OnLoseLive();
  EXPECT_EQ(lives->GetCurrentLiveCount(), 4);
}

TEST_F(LivesTest, LosingOneFromFullCountsDownFromTenMinutes) {
  engine.Frame(1.0 / 60);
  const int now = Now();
  lives->OnLoseLive();
  EXPECT_EQ(Full(), now + 600);
  EXPECT_EQ(lives->GetCurrentLiveCount(), 4);
  EXPECT_EQ(particles, 1);
  // Right after the loss the next life is a whole ten minutes away, not "Full".
  EXPECT_EQ(timerTexts.back(), "10:0");
  engine.RunSeconds(1);  // the set clock moves on with the frames
  EXPECT_EQ(timerTexts.back(), "9:59");
  EXPECT_EQ(lives->timerText(), "9:59");
}

TEST_F(LivesTest, TwoLostLivesComeBackOneEveryTenMinutes) {
  const int now = Now();
  lives->OnLoseLive();
  lives->OnLoseLive();
  EXPECT_EQ(Full(), now + 1200);
  EXPECT_EQ(lives->GetCurrentLiveCount(), 3);
  EXPECT_EQ(lives->SecondsToMaxLives(), 1200);
  ShiftClock(599);
  EXPECT_EQ(lives->GetCurrentLiveCount(), 3);
  ShiftClock(1);
  EXPECT_EQ(lives->GetCurrentLiveCount(), 4);
  EXPECT_EQ(LivesManager::DisplayTime(lives->GetTimeToGetLive()), "10:0");
  ShiftClock(600);
  EXPECT_EQ(lives->GetCurrentLiveCount(), 5);
  EXPECT_EQ(LivesManager::DisplayTime(lives->GetTimeToGetLive()), "Full");
}

TEST_F(LivesTest, LivesComeBackWhileTheGameIsClosed) {
  for (int i = 0; i < 5; ++i) lives->OnLoseLive();
  EXPECT_EQ(lives->GetCurrentLiveCount(), 0);
  EXPECT_EQ(lives->SecondsToMaxLives(), 3000);
  Restart();
  ShiftClock(1800);  // half an hour later
  EXPECT_EQ(lives->GetCurrentLiveCount(), 3);
  EXPECT_EQ(lives->SecondsToMaxLives(), 1200);
}

TEST_F(LivesTest, SpendingWhileRefillingAddsToTheWait) {
  const int now = Now();
  lives->OnLoseLive();
  ShiftClock(100);
  lives->OnLoseLive();
  EXPECT_EQ(Full(), now + 1200) << "later of full and now, plus one life";
  ShiftClock(2000);  // everything back
  lives->OnLoseLive();
  EXPECT_EQ(Full(), Now() + 600);
}

TEST_F(LivesTest, AWinAboveLevelTenGivesTheLifeBackAtOnce) {
  lives->OnLoseLive();
  const int full = Full();
  lives->OnGainLive();
  EXPECT_EQ(Full(), full - 600);
  EXPECT_EQ(lives->GetCurrentLiveCount(), 5);
  EXPECT_EQ(gainAnimations, 1);
}

TEST_F(LivesTest, BeginnerLevelsNeverGiveLivesBack) {
  for (int level : {1, 10}) {
    GameSettings::CurrentLevel(level);
    lives->OnLoseLive();
    const int full = Full();
    lives->OnGainLive();
    EXPECT_EQ(Full(), full) << "level " << level;
  }
  EXPECT_EQ(gainAnimations, 0);
  GameSettings::CurrentLevel(11);
  lives->OnGainLive();
  EXPECT_EQ(gainAnimations, 1);
}

TEST_F(LivesTest, LosingOnTheHighestLevelCountsAnAttempt) {
  PlayOnPath0(20, 20);
  lives->OnLoseLive();
  lives->OnLoseLive();
  EXPECT_EQ(GameSettings::LastLevelTotalAttempts(), 2);
  GameSettings::CurrentLevel(19);
  lives->OnLoseLive();
  EXPECT_EQ(GameSettings::LastLevelTotalAttempts(), 2);
}

TEST_F(LivesTest, AClockSetBackRestartsTheRefillOnlyBeyondAFullRefill) {
  // One life spent; then the clock goes back by `back` seconds.
  const struct {
    int back;
    int count;
    bool refillRestarted;
  } cases[] = {
      {0, 4, false},    {2399, 0, false},  // the count reads 0 but nothing is stored
      {2999, 0, false},                    // the refill lies just under a full refill plus a life ahead
      {3000, 0, true},                     // one whole life beyond a full refill: start again from now
      {86400, 0, true},
  };
  for (const auto& c : cases) {
    engine::Clock::Set(*engine::Clock::Parse(kStart));
    GameSettings::TimeToGetMaxLives(-1);
    lives->OnLoseLive();
    const int full = Full();
    ShiftClock(-c.back);
    EXPECT_EQ(lives->GetCurrentLiveCount(), c.count) << c.back << " s back";
    if (c.refillRestarted) {
      EXPECT_EQ(Full(), Now() + 3000) << c.back << " s back";
      EXPECT_EQ(lives->SecondsToMaxLives(), 3000);
    } else {
      EXPECT_EQ(Full(), full) << c.back << " s back";
    }
  }
}

TEST_F(LivesTest, AtTheEndsOfTheClockTheLivesStayInRangeAndNothingStoredIsLost) {
  // From a refill two lives away, the clock is set to times near and beyond the ends of the 32-bit
  // lives clock and of the wall clock; a life is then spent.
  const struct {
    const char* local;
    int count, countAfterLoss;
    const char* timer;
    bool stored;  // whether the loss is stored
  } cases[] = {
      {"2065-06-10T18:24:07", 5, 4, "10:0", true},   // 3000 s before the lives clock ends
      {"2065-06-10T19:14:08", 5, 5, "Full", false},  // one second past its end
      {"2262-04-10T12:00:00", 5, 5, "Full", false},  // the last day of the wall clock
      {"1677-09-22T12:00:00", 5, 5, "Full", false},  // its first day
      {"1929-05-05T12:45:51", 5, 5, "Full", false},  // a second before the lives clock begins
  };
  for (const auto& c : cases) {
    engine::Clock::Set(*engine::Clock::Parse(kStart));
    GameSettings::TimeToGetMaxLives(kStartLivesClock + 1200);
    engine::Clock::Set(*engine::Clock::Parse(c.local));
    const int before = Full();
    EXPECT_EQ(lives->GetCurrentLiveCount(), c.count) << c.local;
    EXPECT_EQ(Full(), before) << c.local;
    lives->OnLoseLive();
    EXPECT_EQ(Full() != before, c.stored) << c.local;
    EXPECT_EQ(lives->GetCurrentLiveCount(), c.countAfterLoss) << c.local;
    lives->UpdateLivesUI();
    EXPECT_EQ(lives->timerText(), c.timer) << c.local;
    EXPECT_GE(lives->SecondsToMaxLives(), 0);
    EXPECT_LE(lives->SecondsToMaxLives(), 3000);
    const nlohmann::json dump = lives->DumpState(Full());
    EXPECT_EQ(dump["count"], c.countAfterLoss) << c.local;
    EXPECT_EQ(dump["timerText"], c.timer) << c.local;
    lives->OnGainLive();
    if (!c.stored) {
      EXPECT_EQ(Full(), before) << c.local << ": a win stores nothing either";
    }
  }
  // Back on an ordinary day the refill is where it was left.
  engine::Clock::Set(*engine::Clock::Parse(kStart));
  GameSettings::TimeToGetMaxLives(kStartLivesClock + 1200);
  engine::Clock::Set(*engine::Clock::Parse("2262-04-10T12:00:00"));
  lives->OnLoseLive();
  engine::Clock::Set(*engine::Clock::Parse(kStart));
  EXPECT_EQ(lives->GetCurrentLiveCount(), 3);
  EXPECT_EQ(Full(), kStartLivesClock + 1200);
}

TEST_F(LivesTest, TheDisplayIsRefreshedOnceASecond) {
  engine.RunSeconds(3.5);
  EXPECT_EQ(timerTexts.size(), 4u);  // on the first frame, then after each second
  EXPECT_EQ(countRefreshes, 4);
}

TEST_F(LivesTest, ASecondManagerDestroysItself) {
  engine::GameObject::Create("Another")->AddComponent<LivesManager>();
  engine.Frame(1.0 / 60);
  EXPECT_EQ(LivesManager::instance.get(), lives);
  EXPECT_EQ(engine::GameObject::Find("Another"), nullptr);
}

}  // namespace
