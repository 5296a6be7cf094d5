// The progress subsystem in a run: the managers made for a scene, the script commands that drive them
// and the dump section that reports them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AudioRecorder.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Resources.h"
#include "engine/Script.h"
#include "engine/StateDump.h"
#include "progress/GameSettings.h"
#include "progress/GemsManager.h"
#include "progress/LivesManager.h"
#include "progress/ProgressSetup.h"
#include "progress/SoundBank.h"
#include "progress/SoundManager.h"
#include "progress/StarsManager.h"
#include "tests/progress/ManagersFixture.h"

namespace {

// Tests act through script text given to Run or through direct ProgressSetup calls, then check the
// managers, the dump or the log.
class ProgressSetupTest : public ManagersFixture {
 protected:
  void SetUp() override {
    ManagersFixture::SetUp();
    // An absolute root from the build keeps asset loading independent of the directory the tests
    // are started in.
    engine::Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/assets");
    // Commands must be registered before Run, since parsing already checks each line's command and
    // arguments.
    engine::ScriptCommands::RegisterBuiltins();
    ProgressSetup::RegisterScriptCommands();
  }
  void TearDown() override {
    // The bank is reached statically, so its contents would otherwise last into the next test.
    SoundBank::Clear();
    ManagersFixture::TearDown();
  }

  // Runs script text; the error of a line that does not pass the checks, else empty.
  std::string Run(const std::string& text) {
    std::string error;
    // The whole text is parsed before any command runs, so one bad line stops the good ones before
    // it too.
    auto script = engine::Script::Parse(text, "test.script", &error);
    if (!script) return error;
    engine::ScriptContext context;
    // Frames asked for by a script run on the fixture's own engine, where the managers live.
    context.advanceFrames = [this](int frames) { engine.RunFrames(frames); };
    engine::ScriptRunner(context).Run(*script);
    // Empty means only that the text parsed. Trouble met while running, such as a missing manager,
    // goes to the log.
    return {};
  }
};

TEST_F(ProgressSetupTest, BadCommandLinesAreRefusedBeforeAnythingRuns) {
  const struct {
    const char* line;
    const char* says;
  } cases[] = {
      {"stars jump", "unknown sub-command 'jump'"},
      {"stars move x", "expected a whole number"},
      {"stars move -2", "expected a whole number"},
      {"stars finish 3", "wrong number of arguments for 'finish'"},
      {"lives", "wrong number of arguments"},
      {"lives lose many", "expected a whole number"},
      {"gems add", "wrong number of arguments"},
      {"gems spend -1", "expected a whole number"},
      {"sound play Boom", "expected an effect name"},
      {"sound music IN_GAME_9", "expected a track name"},
      {"sound toggle-music now", "'toggle-music' takes no argument"},
      {"progress path", "wrong number of arguments for 'path'"},
      {"progress max-level 1e3", "expected a whole number"},
  };
  for (const auto& c : cases) {
    const std::string error = Run(std::string("gems add 5\n") + c.line + "\n");
    EXPECT_NE(error.find(std::string("test.script:2: ") + c.says), std::string::npos)
        << c.line << ": " << error;
  }
  // Had the first lines run, the 13 cases would have added up to 65 gems.
  EXPECT_EQ(GemsManager::Gems(), 0) << "nothing ran";
}

TEST_F(ProgressSetupTest, ManagersAreMadeOnceWithTheSoundTables) {
  ProgressSetup::CreateManagers();
  ProgressSetup::CreateManagers();
  engine.Frame(1.0 / 60);
  // A second set of managers would raise this count to 6.
  EXPECT_EQ(engine::GameObject::FindGameObjectsWithTag("Untagged").size(), 3u);
  // Asserted, not just expected, because the lines below dereference the instance.
  ASSERT_TRUE(SoundManager::instance);
  EXPECT_EQ(SoundManager::instance->soundEffectAudios.size(), 5u);
  EXPECT_EQ(SoundManager::instance->MusicAudios.size(), 5u);
  EXPECT_TRUE(SoundManager::instance->IsInGameMusic());
  EXPECT_FLOAT_EQ(SoundManager::instance->sfxStartingVol, ProgressSetup::kEffectsVolume);
  EXPECT_FLOAT_EQ(SoundManager::instance->musicStartingVol, ProgressSetup::kMusicVolume);
  EXPECT_TRUE(StarsManager::instance);
  EXPECT_TRUE(LivesManager::instance);
}

// The order of the script matters: the lives must be gone before the final pause, which then
// schedules the lives-full notification instead of the daily reminder.
TEST_F(ProgressSetupTest, TheDumpShowsWhatTheScriptDid) {
  ASSERT_EQ(Run("progress managers\n"
                "frames 1\n"
                "progress max-level 41\n"
                "stars start\n"
                "stars move 13\n"
                "lives lose 5\n"
                "gems add 30\n"
                "gems spend 100\n"
                "sound play Click\n"
                "pause\n"),
            "");
  const nlohmann::json dump = engine::StateDump::Build();
  ASSERT_TRUE(dump.contains("progress"));
  const nlohmann::json& p = dump["progress"];
  // Level 41 of path 0: the table's entry plus 3.
  EXPECT_EQ(p["stars"]["maxLevelSteps"], GameSettings::movesLimitChallange[40] + 3);
  // Built with the game's own formatter, so this checks the numbers and not the wording.
  EXPECT_EQ(p["stars"]["movesText"], StarsManager::MovesText(13, GameSettings::movesLimitChallange[40] + 3));
  EXPECT_EQ(p["stars"]["newStars"], nlohmann::json::array({true, true, true}));
  EXPECT_EQ(p["lives"]["count"], 0);
  // Ten minutes until the next life; the seconds are not padded to two digits.
  EXPECT_EQ(p["lives"]["timerText"], "10:0");
  // Five lives at 600 seconds each: 933530400 + 3000 = 933533400.
  EXPECT_EQ(p["lives"]["TimeToGetMaxLives"], kStartLivesClock + 3000);
  // Spending 100 from 30 is refused as a whole, neither going to -70 nor stopping at 0.
  EXPECT_EQ(p["gems"], 30) << "spending beyond the balance changes nothing";
  EXPECT_TRUE(LogMentions("gems: cannot spend 100, the balance is 30"));
  EXPECT_EQ(p["settings"]["MaxLevel"], 41);
  ASSERT_EQ(p["notifications"]["notifications"].size(), 1u);
  EXPECT_EQ(p["notifications"]["notifications"][0]["title"], "Plinthar Game");
  EXPECT_EQ(p["notifications"]["notifications"][0]["status"], "Scheduled");
  EXPECT_EQ(p["notifications"]["service"], "recording");
  EXPECT_EQ(p["notifications"]["AndroidNotificationIdenifier"], 1);
  bool clicked = false;
  // Looks for a match anywhere in the list, since other clips may have been played as well.
  for (const auto& play : p["sound"]["played"]) clicked |= play["clip"] == "click";
  EXPECT_TRUE(clicked);
  EXPECT_EQ(p["sound"]["isMusicMuted"], false);
}

TEST_F(ProgressSetupTest, ReadingTheDumpStoresNothing) {
  ProgressSetup::CreateManagers();
  // Taken after the managers are made, so keys they write themselves do not count. A read that
  // stored its default would add a key.
  const std::vector<std::string> before = engine::PlayerPrefs::Keys();
  ProgressSetup::DumpState();
  EXPECT_EQ(engine::PlayerPrefs::Keys(), before);
}

TEST_F(ProgressSetupTest, CommandsWithoutTheirManagerSaySo) {
  // The lines parse without any managers, because a command looks for its manager only when it
  // runs. Each one logs the absence and the script goes on to the next.
  ASSERT_EQ(Run("stars move\nlives gain\nsound toggle-music\n"), "");
  EXPECT_TRUE(LogMentions("stars: there is no StarsManager in the scene"));
  EXPECT_TRUE(LogMentions("lives: there is no LivesManager in the scene"));
  EXPECT_TRUE(LogMentions("sound: there is no SoundManager in the scene"));
}

}  // namespace
