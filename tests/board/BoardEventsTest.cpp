// The board's moments as the screens, tutorial, ads and analytics will hear them: which events fire,
// with what, in what order, and what the stored progress holds at each moment of a win.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Event.h"
#include "tests/board/StackSceneFixture.h"

namespace {

using GM = GameplayManager;

// Every board event, written down as "name(payload)" in the order heard.
class EventLog {
 public:
  void Listen(GM& gm) {
    Add(gm.levelStarting, [](const GM::LevelStart& e) {
      return "levelStarting(" + Join({e.path, e.level, e.isMaxLevel, e.hidden}) + ")";
    });
    Add(gm.levelLoaded, [](const GM::LevelLoaded& e) {
      return "levelLoaded(" + Join({e.path, e.level, e.tubes, e.balls, e.capacity, e.hidden}) + ")";
    });
    Add(gm.interstitialDue, [](int level) { return "interstitialDue(" + std::to_string(level) + ")"; });
    Add(gm.audioAdDue, [](int level) { return "audioAdDue(" + std::to_string(level) + ")"; });
    Add(gm.levelReady, [](const GM::LevelStart& e) {
      return "levelReady(" + Join({e.path, e.level, e.isMaxLevel, e.hidden}) + ")";
    });
    Add(gm.restarted, [](const GM::LevelId& e) { return "restarted(" + Join({e.path, e.level}) + ")"; });
    Add(gm.tubeTapped, [](int tube) { return "tubeTapped(" + std::to_string(tube) + ")"; });
    Add(gm.pourStarted, [](const GM::Pour& e) {
      return "pourStarted(" + Join({e.from, e.to, e.balls, e.firstOfLevel}) + ")";
    });
    Add(gm.pourLanded, [](const GM::PourLanded& e) {
      return "pourLanded(" + Join({e.from, e.to, e.full}) + ")";
    });
    Add(gm.undone, [](const GM::Pour& e) { return "undone(" + Join({e.from, e.to, e.balls}) + ")"; });
    Add(gm.tubeAdded, [](const GM::TubeAdded& e) {
      return "tubeAdded(" + Join({e.tubeIndex, e.capacity, e.level}) + ")";
    });
    Add(gm.levelWon, [](const GM::LevelId& e) { return "levelWon(" + Join({e.path, e.level}) + ")"; });
    Add(gm.levelAdvanced, [](const GM::LevelId& e) {
      return "levelAdvanced(" + Join({e.path, e.level}) + ")";
    });
    Add(gm.highestLevelReached,
        [](int level) { return "highestLevelReached(" + std::to_string(level) + ")"; });
    Add(gm.celebrationStarted, [](const GM::LevelId& e) {
      return "celebrationStarted(" + Join({e.path, e.level}) + ")";
    });
    Add(gm.winScreenDue, [](const GM::LevelId& e) {
      return "winScreenDue(" + Join({e.path, e.level}) + ")";
    });
  }
  // What was heard since the last call.
  std::vector<std::string> Take() { return std::exchange(lines_, {}); }

 private:
  template <class... Args, class F>
  void Add(engine::Event<Args...>& event, F describe) {
    scoped_.push_back(
        event.AddScopedListener([this, describe](Args... a) { lines_.push_back(describe(a...)); }));
  }
  static std::string Join(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
  }
  std::vector<std::string> lines_;
  std::vector<engine::ScopedListener> scoped_;
};

using Lines = std::vector<std::string>;

class BoardEventsTest : public StackSceneFixture {};

TEST_F(BoardEventsTest, ALevelsLifeFromSetUpToRestartInEvents) {
  // Level 3 of "Challenge": the first audio-ad level, with a placeholder; 3 tubes of capacity 4.
  UseLevels("Levels", std::vector<std::string>(3, "[[1,2,2,2],[2],[]]"));
  EventLog log;
  // The board is made when the scene is built; its first frame sets the level up.
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(3);
  GameSettings::CurrentLevel(3);
  BuildScene();
  ASSERT_NE(gm(), nullptr);
  log.Listen(*gm());
  Frames(1);
  Seconds(0.2);
  EXPECT_EQ(log.Take(), (Lines{"levelStarting(0,3,1,0)", "levelLoaded(0,3,3,5,4,0)", "audioAdDue(3)",
                               "levelReady(0,3,1,0)"}));

  Tap(0);
  EXPECT_EQ(log.Take(), Lines{"tubeTapped(0)"});
  Tap(1);  // the three Blue balls onto the single Blue: tube 1 is full
  EXPECT_EQ(log.Take(), (Lines{"tubeTapped(1)", "pourStarted(0,1,3,1)", "pourLanded(0,1,1)"}));
  gm()->UndoBehaviour();
  Settle();
  EXPECT_EQ(log.Take(), (Lines{"undone(0,1,3)", "pourLanded(1,0,0)"}));
  Tap(0);
  Tap(2);  // the second pour of the level
  EXPECT_EQ(log.Take(),
            (Lines{"tubeTapped(0)", "tubeTapped(2)", "pourStarted(0,2,3,0)", "pourLanded(0,2,0)"}));

  // The extra-tube reward, then a restart: the tube comes back at once and the restart asks for an
  // interstitial; the audio ad is not played twice on one level.
  gm()->AddEmptyTubeToLevel();
  gm()->lastAddedTubeLevel = 3;
  EXPECT_EQ(log.Take(), Lines{"tubeAdded(3,4,3)"});
  gm()->Restart();
  EXPECT_EQ(log.Take(), (Lines{"levelStarting(0,3,1,0)", "levelLoaded(0,3,3,5,4,0)", "interstitialDue(3)",
                               "tubeAdded(3,4,3)", "levelReady(0,3,1,0)", "restarted(0,3)"}));
}

TEST_F(BoardEventsTest, TheWinsEffectsComeInTheirOrder) {
  // Level 12 (not a beginner level, so it costs and returns a life), the highest reached, of 13.
  std::vector<std::string> lines(13, "[[1,1,1,1],[2,2,2],[2],[]]");
  UseLevels("Levels", lines);
  Open(0, 12);

  struct Moment {
    std::string event;
    int current, max, storedMax;
    std::array<bool, 3> stars;
    int livesClock;
    bool inputActive, levelCompleted, celebrating;
  };
  std::vector<Moment> moments;
  auto note = [&](const std::string& event) {
    moments.push_back({event, GameSettings::CurrentLevel(), GameSettings::MaxLevel(),
                       PlayerPrefsG::GetInt("LevelState", -1), GameSettings::GetLevelStars(12),
                       GameSettings::TimeToGetMaxLives(), InputManager::instance->_isActive,
                       gm()->levelCompleted, Tube(0)->animationTimer > 0});
  };
  // Subscribed after the scene's own listeners (stars, lives), so each sees what they have done.
  std::vector<engine::ScopedListener> heard;
  heard.push_back(gm()->pourStarted.AddScopedListener([&](const GM::Pour&) { note("pourStarted"); }));
  heard.push_back(gm()->levelWon.AddScopedListener([&](const GM::LevelId&) { note("levelWon"); }));
  heard.push_back(gm()->levelAdvanced.AddScopedListener([&](const GM::LevelId&) { note("levelAdvanced"); }));
  heard.push_back(gm()->highestLevelReached.AddScopedListener([&](int) { note("highestLevelReached"); }));
  heard.push_back(
      gm()->celebrationStarted.AddScopedListener([&](const GM::LevelId&) { note("celebrationStarted"); }));
  heard.push_back(gm()->winScreenDue.AddScopedListener([&](const GM::LevelId&) { note("winScreenDue"); }));

  const std::array<bool, 3> before = GameSettings::GetLevelStars(12);
  ASSERT_EQ(before, (std::array<bool, 3>{false, false, false}));  // never won before
  Tap(2);
  Tap(1);  // fills tube 1 with Blue: the win
  ASSERT_EQ(moments.size(), 5u);
  Seconds(2.1);
  ASSERT_EQ(moments.size(), 6u);

  const Moment& pour = moments[0];
  EXPECT_EQ(pour.event, "pourStarted");
  const int spent = pour.livesClock;  // the first pour spent a life
  EXPECT_GT(spent, 0);

  // The stars are worked out and stored, and the life returned, while the level number is still the
  // one won and taps are still on.
  const Moment& won = moments[1];
  EXPECT_EQ(won.event, "levelWon");
  EXPECT_EQ(won.stars, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(won.livesClock, spent - 600);
  EXPECT_EQ(won.current, 12);
  EXPECT_EQ(won.max, 12);
  EXPECT_TRUE(won.inputActive);
  EXPECT_FALSE(won.levelCompleted);

  // Then input stops and the level number advances; the highest level is not raised yet.
  const Moment& advanced = moments[2];
  EXPECT_EQ(advanced.event, "levelAdvanced");
  EXPECT_FALSE(advanced.inputActive);
  EXPECT_EQ(advanced.current, 13);
  EXPECT_EQ(advanced.max, 12);

  // The milestone report hears of the new level before it is stored.
  const Moment& milestone = moments[3];
  EXPECT_EQ(milestone.event, "highestLevelReached");
  EXPECT_EQ(milestone.storedMax, 12);

  // Then the highest level is raised and every tube celebrates.
  const Moment& celebrating = moments[4];
  EXPECT_EQ(celebrating.event, "celebrationStarted");
  EXPECT_EQ(celebrating.max, 13);
  EXPECT_EQ(celebrating.storedMax, 13);
  EXPECT_TRUE(celebrating.levelCompleted);
  EXPECT_TRUE(celebrating.celebrating);

  // Two seconds later the win screen is due, on the board as it was won.
  const Moment& winScreen = moments[5];
  EXPECT_EQ(winScreen.event, "winScreenDue");
  EXPECT_TRUE(winScreen.levelCompleted);
  EXPECT_EQ(winScreen.current, 13);
}

TEST_F(BoardEventsTest, WinEventsCarryTheLevelWonAndTheMilestone) {
  std::vector<std::string> lines(13, "[[1,1,1,1],[2,2,2],[2],[]]");
  UseLevels("Levels", lines);
  Open(0, 12);
  EventLog log;
  log.Listen(*gm());
  Tap(2);
  Tap(1);
  Seconds(2.1);
  const Lines heard = log.Take();
  const auto first = std::find(heard.begin(), heard.end(), "levelWon(0,12)");
  ASSERT_LE(first + 5, heard.end());
  EXPECT_EQ(Lines(heard.begin(), first),
            (Lines{"tubeTapped(2)", "tubeTapped(1)", "pourStarted(2,1,1,1)", "pourLanded(2,1,1)"}));
  const Lines win(first, first + 5);
  EXPECT_EQ(win, (Lines{"levelWon(0,12)", "levelAdvanced(0,13)", "highestLevelReached(13)",
                        "celebrationStarted(0,12)", "winScreenDue(0,12)"}));
  // Replaying a level below the highest wins without a milestone.
  gm()->ClearCurrentLevel();
  GameSettings::CurrentLevel(5);
  gm()->LoadCurrentLevel(false);
  Seconds(0.2);
  log.Take();
  Tap(2);
  Tap(1);
  const Lines replay = log.Take();
  EXPECT_EQ(std::count(replay.begin(), replay.end(), "levelWon(0,5)"), 1);
  for (const auto& line : replay) EXPECT_EQ(line.find("highestLevelReached"), std::string::npos) << line;
}

TEST_F(BoardEventsTest, AListenerThatClearsTheBoardOnATapEndsTheTap) {
  UseLevels("Levels", {"[[1,2,2,2],[2],[],[]]"});
  Open();
  const int balls = CountLive<BallBehaviour>();
  Tap(0);  // the Blue run is lifted
  ASSERT_EQ(LiftedColors(0), (std::vector<int>{2, 2, 2}));
  // The pour's tap reaches a listener that leaves the level (as the screens do on the back button).
  auto listener = gm()->tubeTapped.AddScopedListener([this](int) { gm()->ClearCurrentLevel(); });
  const int moves = gm()->MovingSteps;
  engine::Debug::ClearCaptured();
  Run("tube 1");
  Frames(30);
  EXPECT_EQ(TubeCount(), 0);
  EXPECT_EQ(gm()->selectedStack.get(), nullptr);
  EXPECT_EQ(gm()->MovingSteps, moves);
  EXPECT_TRUE(gm()->LevelMovementActionMappings.empty());
  // The lifted balls were destroyed with the board; the rest are pooled, none is left flying.
  EXPECT_EQ(CountLive<BallBehaviour>(), balls - 3);
  EXPECT_EQ(int(gm()->BallBehaviourPool.size()), balls - 3);
  EXPECT_EQ(int(gm()->StackObjectPool.size()), CountLive<StackObject>());
  for (const auto& line : engine::Debug::Captured()) EXPECT_EQ(line.level, engine::LogLevel::Info) << line.text;
}

// Levels map, restart and next level all read a level list while a board may be in play.
TEST_F(BoardEventsTest, ReadingALevelListOnABoardInPlayLeavesNoTubeOutsideTheListAndThePool) {
  UseLevels("Levels", {"[[1,2,1,2],[2,1,2,1],[3,3,4,4],[4,4,3,3],[5,5,5,5],[],[]]"});
  Open();
  ASSERT_EQ(TubeCount(), 7);
  const std::vector<std::string> lines = gm()->LoadLevelsPath("Levels");
  EXPECT_EQ(lines.size(), 1u);
  // Every live tube is on the board or in the pool, never in neither.
  auto accountedFor = [this] {
    return int(gm()->stacks.size() + gm()->StackObjectPool.size()) == CountLive<StackObject>();
  };
  EXPECT_TRUE(accountedFor());
  gm()->Restart();
  Seconds(0.2);
  EXPECT_EQ(TubeCount(), 7);
  EXPECT_TRUE(accountedFor());
  EXPECT_EQ(CountLive<StackObject>(), 7);
  for (int i = 0; i < TubeCount(); ++i) EXPECT_EQ(Tube(i)->transform()->parent(), gm()->transform());
}

}  // namespace
