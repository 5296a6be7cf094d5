/*
 * Checks how GameSettings turns stored preferences, compiled tables and remote values into what
 * the game reads. A getter and its setter share a name, and the argument tells them apart. Reading
 * works out a default without storing it. The selected path and its highest level are kept in
 * static state, so the tests write preferences directly and then call Restart() or select a path
 * to have them read afresh. The remote tests cover the tunables, which FillRemoteConfigValues
 * overwrites key by key, and the last tests cover who supplies the level count and what the state
 * dump shows.
 */
#include "progress/GameSettings.h"

#include "tests/progress/ProgressFixture.h"

using engine::PlayerPrefs;
using Stars = std::array<bool, 3>;

namespace {

// Restart() from the base fixture acts as a new run of the game: stored preferences survive it,
// while values held only in memory return to their defaults.
class GameSettingsTest : public ProgressFixture {
 protected:
  // Opens every path: the highest level of path 0 is past every unlock threshold.
  static void OpenAllPaths() { PlayerPrefsG::SetInt("LevelState", 100); }
};

TEST_F(GameSettingsTest, FreshInstallReadings) {
  EXPECT_EQ(GameSettings::SelectedPathIndex(), 0);
  EXPECT_EQ(GameSettings::PathTitle(), "Challenge");
  EXPECT_EQ(GameSettings::MaxLevel(), 1);
  EXPECT_EQ(GameSettings::CurrentLevel(), 1);
  // The 3 is the built-in MaxHintsCount, which stands in while no count is stored.
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 3);
  EXPECT_TRUE(GameSettings::Music());
  EXPECT_TRUE(GameSettings::Sounds());
  EXPECT_FALSE(GameSettings::IsPlayedHintsTut());
  EXPECT_FALSE(GameSettings::PlayerRatedGame());
  EXPECT_FALSE(GameSettings::DidAddExtraTube());
  // For the language, the lives clock and the notification, -1 is the reading for "nothing stored
  // yet".
  EXPECT_EQ(GameSettings::DeviceLanguageIndex(), -1);
  EXPECT_EQ(GameSettings::TimeToGetMaxLives(), -1);
  EXPECT_EQ(GameSettings::AndroidNotificationIdenifier(), -1);
  EXPECT_EQ(GameSettings::LastLevelTotalAttempts(), 0);
  EXPECT_EQ(GameSettings::GetLevelStars(1), (Stars{false, false, false}));
  EXPECT_EQ(GameSettings::MovesLimit(), 13);  // 10 moves for level 1 of path 0, plus 3
  EXPECT_EQ(GameSettings::TimeLimit(), 2);

  // Reading stored nothing.
  EXPECT_TRUE(PlayerPrefs::Keys().empty());
}

TEST_F(GameSettingsTest, NoReadingStoresAnything) {
  // Fresh, then with every path open and a path other than 0 selected (its key still missing).
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      OpenAllPaths();
      PlayerPrefsG::SetInt("SelectedPathIndex", 3);
      Restart();
    }
    // Taken after the test's own writes, so that any difference at the end of the round comes from
    // the getters.
    const auto keysBefore = PlayerPrefs::Keys();
    GameSettings::SelectedPathIndex();
    GameSettings::CurrentLevel();
    GameSettings::MaxLevel();
    GameSettings::PathTitle();
    GameSettings::PathUnlockAt();
    GameSettings::IsFirstPath();
    GameSettings::IsLastPath();
    GameSettings::TimeLimit();
    GameSettings::MovesLimit();
    GameSettings::CurrentHintsCount();
    GameSettings::TimeToGetMaxLives();
    GameSettings::LastLevelTotalAttempts();
    GameSettings::Music();
    GameSettings::Sounds();
    GameSettings::IsPlayedHintsTut();
    GameSettings::PlayerRatedGame();
    GameSettings::DidAddExtraTube();
    GameSettings::DeviceLanguageIndex();
    GameSettings::AndroidNotificationIdenifier();
    // Level 0 is included because a number that is not a level must not create a key either.
    for (int level = 0; level < 4; ++level) GameSettings::GetLevelStars(level);
    GameSettings::DumpState();
    EXPECT_EQ(PlayerPrefs::Keys(), keysBefore) << "round " << round;
  }
}

TEST_F(GameSettingsTest, StoreDefaultsWritesWhatAFreshInstallReadsOnce) {
  GameSettings::FillRemoteConfigValues({{"max_hints_count", 5}});
  // The dump taken before storing is the reference: writing the defaults down must not change a
  // single reading.
  const nlohmann::json before = GameSettings::DumpState();
  GameSettings::StoreDefaults();
  EXPECT_EQ(GameSettings::DumpState(), before);  // the values read are the ones stored
  for (const char* key : {"LevelState", "HintsCount", "TimeOfMaxLive", "AndroidIdenifier"})
    EXPECT_TRUE(PlayerPrefsG::HasKey(key)) << key;
  EXPECT_EQ(PlayerPrefsG::GetInt("HintsCount", 0), 5);  // the tunable in force when stored
  EXPECT_EQ(PlayerPrefsG::GetInt("LevelState", 0), 1);
  EXPECT_EQ(PlayerPrefsG::GetInt("TimeOfMaxLive", 0), -1);
  EXPECT_EQ(PlayerPrefsG::GetInt("AndroidIdenifier", 0), -1);
  // These keys stay missing, and a missing key goes on reading as its default.
  for (const char* key : {"SelectedPathIndex", "music", "Sounds", "LanguageID", "Stars_0"})
    EXPECT_FALSE(PlayerPrefsG::HasKey(key)) << key;

  // Stored once: a later start keeps what the player has, whatever the tunable says by then.
  GameSettings::CurrentHintsCount(1);
  GameSettings::TimeToGetMaxLives(4242);
  Restart();
  GameSettings::StoreDefaults();
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 1);
  EXPECT_EQ(GameSettings::TimeToGetMaxLives(), 4242);
}

TEST_F(GameSettingsTest, AMissingHintsCountReadsAsTheTunableInForce) {
  GameSettings::FillRemoteConfigValues({{"max_hints_count", 5}});
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 5);
  GameSettings::StoreDefaults();
  // The field is set directly to show that, once a count is stored, the tunable no longer has a
  // say in it.
  GameSettings::MaxHintsCount = 3;
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 5);  // stored once, then simply read
}

TEST_F(GameSettingsTest, SelectedPathWrapsIntoRange) {
  // The index wraps modulo 5 and never comes out negative: -6 is one step below -5 and selects 4,
  // although -6 % 5 is -1 in C++.
  const std::pair<int, int> cases[] = {{0, 0},  {4, 4},  {5, 0},   {-1, 4}, {6, 1},
                                       {-6, 4}, {10, 0}, {-10, 0}, {12, 2}};
  for (const auto& [written, selected] : cases) {
    GameSettings::SelectedPathIndex(written);
    EXPECT_EQ(GameSettings::SelectedPathIndex(), selected) << written;
    // The second reading comes from the preferences, so what was stored has to lead to the same
    // path as what was held in memory.
    Restart();
    EXPECT_EQ(GameSettings::SelectedPathIndex(), selected) << written << " after a restart";
  }
}

TEST_F(GameSettingsTest, PathBrowsingOrderEndsAreBasicAndEpic) {
  // Players browse in the order 4, 0, 1, 2, 3, so first and last cannot be told from the size of
  // the index. Casual is the one path with a time limit of 1.
  const struct {
    int path;
    bool first, last;
    int timeLimit;
    const char* title;
  } cases[] = {
      {4, true, false, 2, "Basic"},   {0, false, false, 2, "Challenge"}, {1, false, false, 2, "Classic"},
      {2, false, false, 1, "Casual"}, {3, false, true, 2, "Epic"},
  };
  for (const auto& c : cases) {
    GameSettings::SelectedPathIndex(c.path);
    EXPECT_EQ(GameSettings::IsFirstPath(), c.first) << c.path;
    EXPECT_EQ(GameSettings::IsLastPath(), c.last) << c.path;
    EXPECT_EQ(GameSettings::TimeLimit(), c.timeLimit) << c.path;
    EXPECT_EQ(GameSettings::PathTitle(), c.title) << c.path;
  }
}

TEST_F(GameSettingsTest, PathsUnlockPastTheirThreshold) {
  const struct {
    int path;
    int unlockAt;
    const char* key;
  } cases[] = {{1, 30, "LevelState1"}, {2, 60, "LevelState2"}, {3, 90, "LevelState3"}, {4, 5, "LevelState4"}};
  for (const auto& c : cases) {
    // Running the set-up again clears the previous path's LevelState, which would otherwise
    // already open this one.
    SetUp();
    GameSettings::SelectedPathIndex(c.path);
    EXPECT_EQ(GameSettings::PathUnlockAt(), c.unlockAt);

    // The threshold itself is not enough: with 30 stored, path 1 is still locked and its highest
    // level reads 0; 31 opens it.
    PlayerPrefsG::SetInt("LevelState", c.unlockAt);  // reached, not exceeded
    // Selecting the path again drops the cached highest level, so the LevelState just written is
    // taken into account.
    GameSettings::SelectedPathIndex(c.path);
    EXPECT_EQ(GameSettings::MaxLevel(), 0) << c.path;
    EXPECT_EQ(GameSettings::CurrentLevel(), 1) << c.path;  // a locked path reads level 1
    EXPECT_FALSE(PlayerPrefsG::HasKey(c.key)) << c.path;

    PlayerPrefsG::SetInt("LevelState", c.unlockAt + 1);
    Restart();
    GameSettings::SelectedPathIndex(c.path);
    EXPECT_EQ(GameSettings::MaxLevel(), 1) << c.path;
    EXPECT_FALSE(PlayerPrefsG::HasKey(c.key)) << c.path;  // open but unplayed: read as 1, not stored
    // Only the setter creates the path's key; opening the path did not.
    GameSettings::MaxLevel(2);
    EXPECT_EQ(PlayerPrefsG::GetInt(c.key, -1), 2) << c.path;
  }
}

TEST_F(GameSettingsTest, MaxLevelIsCachedUntilThePathChanges) {
  GameSettings::SelectedPathIndex(1);
  EXPECT_EQ(GameSettings::MaxLevel(), 0);
  PlayerPrefsG::SetInt("LevelState", 31);
  EXPECT_EQ(GameSettings::MaxLevel(), 0);  // the cache still holds the locked reading
  // Selecting the same index again is enough to drop the cache, even though the path does not
  // change.
  GameSettings::SelectedPathIndex(1);
  EXPECT_EQ(GameSettings::MaxLevel(), 1);
}

TEST_F(GameSettingsTest, FirstReadOfTheLevelsUsesTheStoredPath) {
  // Nothing asked for the path yet: the highest level and the moves limit must still be those of the
  // stored path 4, not of a path index that has not been read.
  OpenAllPaths();
  // The stored path differs from 0 on purpose. After each Restart the next getter is the first one
  // to need the path and has to load it itself.
  PlayerPrefsG::SetInt("SelectedPathIndex", 4);
  PlayerPrefsG::SetInt("LevelState4", 9);
  Restart();
  EXPECT_EQ(GameSettings::PathUnlockAt(), 5);
  Restart();
  EXPECT_EQ(GameSettings::MaxLevel(), 9);
  Restart();
  // No current level was set in this run, so the limit is that of the highest level, 9.
  EXPECT_EQ(GameSettings::MovesLimit(), 14 + 3);  // level 9 of path 4
}

TEST_F(GameSettingsTest, MaxLevelAboveTheLevelCountStoresTheCount) {
  engine::Object catalogue;
  // The provider is asked for a path index and answers with that path's number of levels, so each
  // path is cut at its own count: 75 becomes 50 on path 0, and 21 becomes 20 on path 4.
  GameSettings::SetLevelCountProvider(catalogue, [](int path) { return path == 0 ? 50 : 20; });
  GameSettings::MaxLevel(75);
  EXPECT_EQ(GameSettings::MaxLevel(), 50);
  EXPECT_EQ(PlayerPrefsG::GetInt("LevelState", 0), 50);
  EXPECT_EQ(GameSettings::CurrentLevel(), 50);

  // The setter also lowers the highest level. 12 is still above path 4's threshold of 5, so that
  // path is open for the next step.
  GameSettings::MaxLevel(12);
  EXPECT_EQ(PlayerPrefsG::GetInt("LevelState", 0), 12);
  GameSettings::SelectedPathIndex(4);
  GameSettings::MaxLevel(21);
  EXPECT_EQ(PlayerPrefsG::GetInt("LevelState4", 0), 20);
}

TEST_F(GameSettingsTest, CurrentLevelIsClampedOnReadOnly) {
  engine::Object catalogue;
  GameSettings::SetLevelCountProvider(catalogue, [](int) { return 40; });
  GameSettings::MaxLevel(10);
  // A negative entry means "start at the highest level", as at the start of a run.
  const std::pair<int, int> cases[] = {{5, 5}, {0, 1}, {-3, 10}, {40, 40}, {41, 40}, {1000, 40}};
  for (const auto& [written, read] : cases) {
    GameSettings::CurrentLevel(written);
    EXPECT_EQ(GameSettings::CurrentLevel(), read) << written;
  }
  // Never stored: a new run starts at the highest level.
  GameSettings::CurrentLevel(3);
  Restart();
  EXPECT_EQ(GameSettings::CurrentLevel(), 10);
}

TEST_F(GameSettingsTest, EachPathKeepsItsOwnCurrentLevel) {
  OpenAllPaths();
  GameSettings::CurrentLevel(7);
  GameSettings::SelectedPathIndex(2);
  // Path 2 is open but unplayed, so its highest level is 1 and its current level starts there; the
  // 7 belongs to path 0 alone.
  EXPECT_EQ(GameSettings::CurrentLevel(), 1);
  GameSettings::SelectedPathIndex(0);
  EXPECT_EQ(GameSettings::CurrentLevel(), 7);
}

TEST_F(GameSettingsTest, RaisingMaxLevelResetsTheTries) {
  GameSettings::LastLevelTotalAttempts(4);
  // Writing the level the player is already at leaves the 4 tries alone; going from 1 to 2 clears
  // them.
  GameSettings::MaxLevel(1);  // not raised
  EXPECT_EQ(GameSettings::LastLevelTotalAttempts(), 4);
  GameSettings::MaxLevel(2);
  EXPECT_EQ(GameSettings::LastLevelTotalAttempts(), 0);
  EXPECT_EQ(GameSettings::LastLevelTotalAttemptsCache, 4);  // zero is not copied to the cache
}

TEST_F(GameSettingsTest, TriesAreStoredForPathZeroOnly) {
  GameSettings::LastLevelTotalAttempts(3);
  // This writes the preference directly and does not pass through MaxLevel, so the three tries
  // just stored are not reset.
  OpenAllPaths();
  GameSettings::SelectedPathIndex(2);
  GameSettings::LastLevelTotalAttempts(6);
  // On another path the setter changes only the cache, and the getter still answers with path 0's
  // stored 3.
  EXPECT_EQ(GameSettings::LastLevelTotalAttemptsCache, 6);
  EXPECT_EQ(GameSettings::LastLevelTotalAttempts(), 3);
  EXPECT_EQ(PlayerPrefsG::GetInt("LastLevelTries", 0), 3);
}

TEST_F(GameSettingsTest, PerPathKeysAppendTheIndexExceptForPathZero) {
  OpenAllPaths();
  for (int path = 0; path < 5; ++path) {
    GameSettings::SelectedPathIndex(path);
    GameSettings::DidAddExtraTube(true);
    // The first turn lowers LevelState to 3, below every threshold. The later paths still store
    // what they are given, so the setter does not depend on the path being open.
    GameSettings::MaxLevel(path + 3);
    GameSettings::SetLevelStars(1, {true, false, false});
  }
  // The star keys are the exception to the bare name for path 0: they carry the index there too,
  // as "Stars_0".
  for (const char* key : {"DidAddExtraTube", "DidAddExtraTube1", "DidAddExtraTube4", "LevelState2",
                          "LevelState4", "Stars_0", "Stars_1", "Stars_4"})
    EXPECT_TRUE(PlayerPrefsG::HasKey(key)) << key;
  for (const char* key : {"DidAddExtraTube0", "LevelState0", "Stars_"})
    EXPECT_FALSE(PlayerPrefsG::HasKey(key)) << key;
  EXPECT_EQ(PlayerPrefsG::GetInt("LevelState", 0), 3);
  EXPECT_EQ(PlayerPrefsG::GetInt("LevelState3", 0), 6);
}

TEST_F(GameSettingsTest, BooleansReadTrueOnlyForExactlyOne) {
  // Only a stored 1 means true. Other non-zero numbers, such as 2 and -1, read as false.
  const std::pair<int, bool> cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (const auto& [stored, read] : cases) {
    PlayerPrefsG::SetInt("music", stored);
    PlayerPrefsG::SetInt("HintsTut", stored);
    EXPECT_EQ(GameSettings::Music(), read) << stored;
    EXPECT_EQ(GameSettings::IsPlayedHintsTut(), read) << stored;
  }
  GameSettings::Sounds(false);
  // The fallback of 9 tells a stored 0 from a key that was never written.
  EXPECT_EQ(PlayerPrefsG::GetInt("Sounds", 9), 0);
  GameSettings::PlayerRatedGame(true);
  EXPECT_EQ(PlayerPrefsG::GetInt("DidRateGame", 9), 1);
}

TEST_F(GameSettingsTest, LanguageIsStoredClamped) {
  // The valid range is 0 to 18. A negative index is stored as 0, so it cannot be confused with the
  // -1 that an unset language reads as.
  const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {7, 7}, {18, 18}, {19, 18}, {1000, 18}};
  for (const auto& [written, stored] : cases) {
    GameSettings::DeviceLanguageIndex(written);
    EXPECT_EQ(GameSettings::DeviceLanguageIndex(), stored) << written;
  }
}

TEST_F(GameSettingsTest, NotificationIdentifierAndLivesClockRoundTrip) {
  GameSettings::AndroidNotificationIdenifier(12);
  GameSettings::TimeToGetMaxLives(887766);
  EXPECT_EQ(GameSettings::AndroidNotificationIdenifier(), 12);
  EXPECT_EQ(GameSettings::TimeToGetMaxLives(), 887766);
  // These spellings are part of the saved data: a renamed key would make existing players' values
  // read as missing.
  EXPECT_TRUE(PlayerPrefsG::HasKey("AndroidIdenifier"));
  EXPECT_TRUE(PlayerPrefsG::HasKey("TimeOfMaxLive"));
}

TEST_F(GameSettingsTest, StarDigitsDecodeBitByBit) {
  // One character stands for each level, level 1 first. Its lowest bit is the first star, so "6",
  // binary 110, holds the second and third stars.
  PlayerPrefsG::SetString("Stars_0", "01234567x");
  const Stars expected[] = {
      {false, false, false}, {true, false, false}, {false, true, false},
      {true, true, false},   {false, false, true}, {true, false, true},
      {false, true, true},   {true, true, true},   {false, false, false},  // a non-digit holds nothing
  };
  for (int level = 1; level <= 9; ++level)
    EXPECT_EQ(GameSettings::GetLevelStars(level), expected[level - 1]) << level;
  EXPECT_EQ(GameSettings::GetLevelStars(10), (Stars{false, false, false}));  // beyond the text
  // Level 0 has no character in the text and must not be looked up in front of its start.
  EXPECT_EQ(GameSettings::GetLevelStars(0), (Stars{false, false, false}));
}

TEST_F(GameSettingsTest, SetLevelStarsPadsAndMerges) {
  PlayerPrefsG::SetString("Stars_0", "31");
  // With a highest level of 5, levels 1 to 4 count as won. Writing level 4 into "31" first fills
  // level 3 with "3" and then adds "1", which gives "3131".
  GameSettings::MaxLevel(5);
  EXPECT_EQ(GameSettings::SetLevelStars(4, {true, false, false}), (Stars{true, false, false}));
  EXPECT_EQ(PlayerPrefsG::GetString("Stars_0", ""), "3131");
  // New stars are joined to the old ones bit by bit: 1 with 4 gives 5, so the first star stays and
  // the third is added.
  EXPECT_EQ(GameSettings::SetLevelStars(4, {false, false, true}), (Stars{true, false, true}));
  EXPECT_EQ(PlayerPrefsG::GetString("Stars_0", ""), "3135");
  // A poorer result keeps what was earned; appending at the end of the text.
  EXPECT_EQ(GameSettings::SetLevelStars(4, {false, false, false}), (Stars{true, false, true}));
  EXPECT_EQ(GameSettings::SetLevelStars(5, {false, true, false}), (Stars{false, true, false}));
  EXPECT_EQ(PlayerPrefsG::GetString("Stars_0", ""), "31352");
  Restart();
  EXPECT_EQ(GameSettings::GetLevelStars(4), (Stars{true, false, true}));
}

TEST_F(GameSettingsTest, OldProgressWithoutStarsShowsTwoStarsPerLevelWon) {
  // A highest level of 6 means that levels 1 to 5 were won. Each is shown as "3", the first two
  // stars, and level 6 itself has none yet.
  GameSettings::MaxLevel(6);
  EXPECT_EQ(GameSettings::GetLevelStars(4), (Stars{true, true, false}));
  EXPECT_EQ(GameSettings::GetLevelStars(5), (Stars{true, true, false}));
  EXPECT_EQ(GameSettings::GetLevelStars(6), (Stars{false, false, false}));
  EXPECT_FALSE(PlayerPrefsG::HasKey("Stars_0"));  // the padding is in memory only
  // The first real write stores the padding along with the result: five times "3", then "4" for
  // the third star of level 6.
  GameSettings::SetLevelStars(6, {false, false, true});
  EXPECT_EQ(PlayerPrefsG::GetString("Stars_0", ""), "333334");
}

TEST_F(GameSettingsTest, NoPaddingForTheFirstTwoLevels) {
  // Level 1 has been passed here and yet shows no stars, because the padding does not apply while
  // the highest level is 2.
  GameSettings::MaxLevel(2);
  EXPECT_EQ(GameSettings::GetLevelStars(1), (Stars{false, false, false}));
}

TEST_F(GameSettingsTest, StarsOfTheStoredPathAreLoadedBeforeTheFirstWrite) {
  // A win recorded before anything read the path must merge with the stored stars, not replace them.
  PlayerPrefsG::SetString("Stars_0", "75");
  Restart();
  // Level 3 comes right after the two stored characters, so "75" becomes "751". Writing before the
  // text was loaded would lose the 7 and the 5.
  EXPECT_EQ(GameSettings::SetLevelStars(3, {true, false, false}), (Stars{true, false, false}));
  EXPECT_EQ(PlayerPrefsG::GetString("Stars_0", ""), "751");
}

TEST_F(GameSettingsTest, StarsFollowTheSelectedPath) {
  OpenAllPaths();
  PlayerPrefsG::SetString("Stars_0", "7");
  PlayerPrefsG::SetString("Stars_2", "4");
  // Selecting the path switches the stars text too; the write below may touch only that path's
  // key.
  GameSettings::SelectedPathIndex(2);
  EXPECT_EQ(GameSettings::GetLevelStars(1), (Stars{false, false, true}));
  GameSettings::SetLevelStars(2, {true, false, false});
  EXPECT_EQ(PlayerPrefsG::GetString("Stars_2", ""), "41");
  EXPECT_EQ(PlayerPrefsG::GetString("Stars_0", ""), "7");
}

TEST_F(GameSettingsTest, BadLevelNumbersNeitherCrashNorStore) {
  // The stars are handed back as given, but a level of 0 leads to a log line and not to a write.
  EXPECT_EQ(GameSettings::SetLevelStars(0, {true, true, true}), (Stars{true, true, true}));
  EXPECT_FALSE(PlayerPrefsG::HasKey("Stars_0"));
  EXPECT_TRUE(LogMentions("not a level number"));
}

TEST_F(GameSettingsTest, MovesLimitIsTheTableEntryPlusThePathAllowance) {
  OpenAllPaths();
  // The allowance added to the table entry is 3 moves for paths 0, 3 and 4, 2 for path 1 and 1 for
  // path 2.
  const struct {
    int path, level, moves;
  } cases[] = {
      {0, 1, 10 + 3}, {0, 10, 12 + 3}, {1, 1, 19 + 2}, {1, 10, 28 + 2}, {2, 1, 20 + 1},
      {2, 4, 25 + 1}, {3, 1, 21 + 3},  {3, 8, 35 + 3}, {4, 1, 11 + 3},  {4, 6, 16 + 3},
  };
  for (const auto& c : cases) {
    // The path has to be selected first, because the current level is set for the path that is
    // selected at that moment.
    GameSettings::SelectedPathIndex(c.path);
    GameSettings::CurrentLevel(c.level);
    EXPECT_EQ(GameSettings::MovesLimit(), c.moves) << c.path << " " << c.level;
  }
}

TEST_F(GameSettingsTest, MovesLimitPastTheTableUsesTheLastEntry) {
  OpenAllPaths();
  GameSettings::SelectedPathIndex(4);
  GameSettings::CurrentLevel(600);  // no level count known, so no clamp
  // The Basic table is shorter than level 600, so the limit is its last entry plus the usual 3
  // instead of a read past its end.
  EXPECT_EQ(GameSettings::MovesLimit(), GameSettings::movesLimitBasic.back() + 3);
  EXPECT_TRUE(LogMentions("has no entry for level 600"));
}

TEST_F(GameSettingsTest, CompiledTablesHaveTheirSizes) {
  // An entry lost or doubled while editing a table would shift the limits behind it, and the size
  // shows that at once.
  EXPECT_EQ(GameSettings::movesLimitChallange.size(), 1001u);
  EXPECT_EQ(GameSettings::movesLimitClassic.size(), 1001u);
  EXPECT_EQ(GameSettings::movesLimitCasual.size(), 1001u);
  EXPECT_EQ(GameSettings::movesLimitEpic.size(), 1001u);
  EXPECT_EQ(GameSettings::movesLimitBasic.size(), 521u);
}

// Remote configuration.
class RemoteConfigTest : public GameSettingsTest {
 protected:
  // Gathers the tunables in one fixed order for comparison. The boolean
  // hidden_level_active_android appears as 0 or 1 in the seventh place.
  static std::vector<int> Tunables() {
    return {GameSettings::Odeeo_start_android,
            GameSettings::Odeeo_freq_android,
            GameSettings::rate_us_shown_1,
            GameSettings::rate_us_shown_2,
            GameSettings::rate_us_shown_3,
            GameSettings::MaxHintsCount,
            GameSettings::hidden_level_active_android,
            GameSettings::hidden_level_start_android,
            GameSettings::hidden_level_freq_android,
            GameSettings::light_background_android};
  }
};

TEST_F(RemoteConfigTest, DefaultsAreTheRegisteredOnes) {
  EXPECT_EQ(Tunables(), (std::vector<int>{3, 3, 5, 10, 15, 3, 1, 7, 5, 0}));
  // A fill without values keeps what is there instead of clearing it.
  GameSettings::FillRemoteConfigValues({});
  EXPECT_EQ(Tunables(), (std::vector<int>{3, 3, 5, 10, 15, 3, 1, 7, 5, 0}));
}

TEST_F(RemoteConfigTest, KnownKeysAreCopiedAndOthersIgnored) {
  // An integer tunable takes an integer, a whole number held as a double and decimal text, with or
  // without a plus sign. Negative numbers go through unchanged.
  GameSettings::FillRemoteConfigValues({
      {"Odeeo_start_android", int64_t(4)},
      {"Odeeo_freq_android", "6"},
      {"rate_us_shown_1", 8.0},
      {"rate_us_shown_2", int64_t(12)},
      {"rate_us_shown_3", "+20"},
      {"max_hints_count", int64_t(5)},
      {"hidden_level_active_android", "false"},
      {"hidden_level_start_android", int64_t(9)},
      {"hidden_level_freq_android", int64_t(-2)},
      {"light_background_android", int64_t(1)},
      {"MAX_HINTS_COUNT", int64_t(99)},  // keys match exactly
      {"something_new", "text"},
  });
  EXPECT_EQ(Tunables(), (std::vector<int>{4, 6, 8, 12, 20, 5, 0, 9, -2, 1}));
  // Unknown keys are passed over silently, so a server may send more than this program knows.
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(RemoteConfigTest, IntegersKeepTheirLowThirtyTwoBits) {
  // 4294967301 is 2^32 + 5 and becomes 5; 2147483648 sets just the top bit and becomes the
  // smallest int.
  const std::pair<int64_t, int> cases[] = {
      {4294967301LL, 5}, {4294967295LL, -1}, {2147483648LL, INT32_MIN}, {-4294967296LL, 0}, {7, 7}};
  for (const auto& [remote, field] : cases) {
    GameSettings::FillRemoteConfigValues({{"max_hints_count", remote}});
    EXPECT_EQ(GameSettings::MaxHintsCount, field) << remote;
  }
}

TEST_F(RemoteConfigTest, BooleanSpellings) {
  const std::pair<RemoteConfigValue, bool> cases[] = {
      {true, true}, {false, false}, {"true", true}, {"FALSE", false},   {"1", true},
      {"0", false}, {"yes", true},  {"off", false}, {int64_t(1), true}, {int64_t(0), false},
  };
  for (const auto& [remote, flag] : cases) {
    // The flag starts as the opposite, so a value that was skipped cannot pass by luck.
    GameSettings::hidden_level_active_android = !flag;
    GameSettings::FillRemoteConfigValues({{"hidden_level_active_android", remote}});
    EXPECT_EQ(GameSettings::hidden_level_active_android, flag) << remote.StringValue();
  }
}

TEST_F(RemoteConfigTest, AnUnconvertibleValueStopsTheCopyAtItsKey) {
  // An integer tunable refuses a fraction, a boolean, empty text, text with letters behind the
  // digits and a number that is too long.
  const RemoteConfigValue bad[] = {"five", "5.5", "", 2.5, true, "12abc", "99999999999999999999"};
  for (const auto& value : bad) {
    Restart();
    engine::Debug::ClearCaptured();
    // The values are copied in the order given: the 6 before the bad key stays, the bad key keeps
    // its default of 3, and the 11 behind it is never copied.
    GameSettings::FillRemoteConfigValues(
        {{"rate_us_shown_1", int64_t(6)}, {"max_hints_count", value}, {"rate_us_shown_2", int64_t(11)}});
    EXPECT_EQ(GameSettings::rate_us_shown_1, 6) << value.StringValue();
    EXPECT_EQ(GameSettings::MaxHintsCount, 3) << value.StringValue();
    EXPECT_EQ(GameSettings::rate_us_shown_2, 10) << value.StringValue();
    // Stops the test unless there is exactly one warning, because the next line reads the first
    // one.
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("max_hints_count"), std::string::npos);
  }
  Restart();
  // The same rule for a boolean: "maybe" leaves the flag at its default and ends the copy before
  // rate_us_shown_3.
  GameSettings::FillRemoteConfigValues(
      {{"hidden_level_active_android", "maybe"}, {"rate_us_shown_3", int64_t(1)}});
  EXPECT_TRUE(GameSettings::hidden_level_active_android);
  EXPECT_EQ(GameSettings::rate_us_shown_3, 15);
}

TEST_F(RemoteConfigTest, EachFillIsAnnouncedOnceWithTheKeysItCopied) {
  std::vector<std::vector<std::string>> heard;
  std::vector<int> hintsSeen;
  auto listener =
      GameSettings::remoteValuesApplied.AddScopedListener([&](const std::vector<std::string>& keys) {
        heard.push_back(keys);
        hintsSeen.push_back(GameSettings::MaxHintsCount);  // every value of the fill is in force by then
      });
  GameSettings::FillRemoteConfigValues({});
  GameSettings::FillRemoteConfigValues(
      {{"something_new", "x"}, {"light_background_android", int64_t(1)}, {"max_hints_count", int64_t(4)}});
  // A bad value ends the copy; what was copied before it is still announced, once.
  GameSettings::FillRemoteConfigValues({{"rate_us_shown_1", int64_t(6)},
                                        {"hidden_level_active_android", "maybe"},
                                        {"max_hints_count", int64_t(9)}});
  // Even an empty fill is announced, with no keys. The second names its two known keys in the
  // order given; the third names just the key before the bad value, which is why the hints count
  // is still 4 and not 9.
  EXPECT_EQ(heard, (std::vector<std::vector<std::string>>{
                       {}, {"light_background_android", "max_hints_count"}, {"rate_us_shown_1"}}));
  EXPECT_EQ(hintsSeen, (std::vector<int>{3, 4, 4}));
}

TEST_F(RemoteConfigTest, OneTableDrivesResetFillAndDump) {
  // Every tunable gets a value unlike its default; the dump shows each one as it landed, and a new
  // run puts every default back, in the fields and in the dump.
  GameSettings::FillRemoteConfigValues({
      {"max_hints_count", int64_t(8)},
      {"Odeeo_start_android", int64_t(11)},
      {"Odeeo_freq_android", int64_t(12)},
      {"rate_us_shown_1", int64_t(13)},
      {"rate_us_shown_2", int64_t(14)},
      {"rate_us_shown_3", int64_t(16)},
      {"hidden_level_active_android", false},
      {"hidden_level_start_android", int64_t(17)},
      {"hidden_level_freq_android", int64_t(18)},
      {"light_background_android", int64_t(1)},
  });
  const nlohmann::json landed = {
      {"max_hints_count", 8},
      {"Odeeo_start_android", 11},
      {"Odeeo_freq_android", 12},
      {"rate_us_shown_1", 13},
      {"rate_us_shown_2", 14},
      {"rate_us_shown_3", 16},
      {"hidden_level_active_android", false},
      {"hidden_level_start_android", 17},
      {"hidden_level_freq_android", 18},
      {"light_background_android", 1},
  };
  // The whole object is compared, so a tunable that is absent from the dump, or one that was added
  // to it, fails as well as a wrong value.
  EXPECT_EQ(GameSettings::DumpState()["remoteConfig"], landed);
  EXPECT_EQ(Tunables(), (std::vector<int>{11, 12, 13, 14, 16, 8, 0, 17, 18, 1}));

  Restart();
  EXPECT_EQ(Tunables(), (std::vector<int>{3, 3, 5, 10, 15, 3, 1, 7, 5, 0}));
  const nlohmann::json defaults = {
      {"max_hints_count", 3},
      {"Odeeo_start_android", 3},
      {"Odeeo_freq_android", 3},
      {"rate_us_shown_1", 5},
      {"rate_us_shown_2", 10},
      {"rate_us_shown_3", 15},
      {"hidden_level_active_android", true},
      {"hidden_level_start_android", 7},
      {"hidden_level_freq_android", 5},
      {"light_background_android", 0},
  };
  EXPECT_EQ(GameSettings::DumpState()["remoteConfig"], defaults);
}

// From the start level on, a level is due when its distance from the start is a multiple of the
// frequency: with start 7 and frequency 5, level 12 is 5 away and level 22 is 15 away. A frequency
// of 0 leaves only the start level, and with -1 levels 7 and 8 are both due. Levels before the
// start are not due.
TEST_F(RemoteConfigTest, StartAndFrequencySchedule) {
  // level, start, frequency -> due
  const struct {
    int level, start, freq;
    bool due;
  } cases[] = {
      {7, 7, 5, true},  {8, 7, 5, false}, {11, 7, 5, false}, {12, 7, 5, true},
      {22, 7, 5, true}, {6, 7, 5, false}, {7, 7, 0, true},   {12, 7, 0, false},
      {7, 7, -1, true}, {8, 7, -1, true}, {6, 7, -1, false}, {3, 3, 3, true},
      {6, 3, 3, true},  {9, 3, 3, true},  {10, 3, 3, false}, {1, 0, 1, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GameSettings::IsLevelOnSchedule(c.level, c.start, c.freq), c.due)
        << c.level << " from " << c.start << " every " << c.freq;
}

// The level count.
TEST_F(GameSettingsTest, TheLevelCountHasOneOwnerAtATime) {
  // Held by a pointer so that the test can end this owner's life halfway through, while the other
  // one lives on.
  auto catalogue = std::make_unique<engine::Object>();
  engine::Object other;
  EXPECT_TRUE(GameSettings::SetLevelCountProvider(*catalogue, [](int) { return 40; }));
  EXPECT_TRUE(
      GameSettings::SetLevelCountProvider(*catalogue, [](int) { return 30; }));  // its owner may change it
  // A second owner is refused and said so; the first one's answer stands.
  EXPECT_FALSE(GameSettings::SetLevelCountProvider(other, [](int) { return 5; }));
  EXPECT_TRUE(LogMentions("already provided by another owner"));
  // The 35 is kept as written and limited only when read. The readings below therefore follow the
  // provider: 30, then 35 with none, 20 with the next one, and 35 again.
  GameSettings::CurrentLevel(35);
  EXPECT_EQ(GameSettings::CurrentLevel(), 30);
  GameSettings::ReleaseLevelCountProvider(other);  // not its owner: nothing happens
  EXPECT_EQ(GameSettings::CurrentLevel(), 30);

  // Once the owner is gone the count is unknown, and another owner may take the place.
  catalogue.reset();
  EXPECT_EQ(GameSettings::CurrentLevel(), 35);
  EXPECT_TRUE(GameSettings::SetLevelCountProvider(other, [](int) { return 20; }));
  EXPECT_EQ(GameSettings::CurrentLevel(), 20);
  GameSettings::ReleaseLevelCountProvider(other);
  EXPECT_EQ(GameSettings::CurrentLevel(), 35);
}

// The state dump.
TEST_F(GameSettingsTest, DumpReportsWhatTheGameWouldReadAndChangesNothing) {
  // 35 lies between the thresholds of path 1 (30) and path 2 (60), so the dump has to show one
  // open and one locked path.
  PlayerPrefsG::SetInt("LevelState", 35);
  PlayerPrefsG::SetString("Stars_0", "7333");
  PlayerPrefsG::SetInt("GemsKey", 25);
  GameSettings::Music(false);
  // Taken after the test's writes, including the one made by Music(false), so only keys created by
  // the dump would differ.
  const auto keysBefore = PlayerPrefs::Keys();

  const nlohmann::json dump = GameSettings::DumpState();
  EXPECT_EQ(PlayerPrefs::Keys(), keysBefore);

  EXPECT_EQ(dump["SelectedPathIndex"], 0);
  EXPECT_EQ(dump["PathTitle"], "Challenge");
  EXPECT_EQ(dump["MaxLevel"], 35);
  EXPECT_EQ(dump["CurrentLevel"], 35);
  EXPECT_EQ(dump["starsString"], "7333");
  EXPECT_EQ(dump["CurrentHintsCount"], 3);
  EXPECT_EQ(dump["TimeToGetMaxLives"], -1);
  EXPECT_EQ(dump["AndroidNotificationIdenifier"], -1);
  EXPECT_EQ(dump["Music"], false);
  EXPECT_EQ(dump["Sounds"], true);
  EXPECT_EQ(dump["DeviceLanguageIndex"], -1);
  EXPECT_EQ(dump["Gems"], 25);
  EXPECT_EQ(dump["remoteConfig"]["max_hints_count"], 3);
  // The list is ordered by path index and covers every path, although only path 0 has been
  // selected so far.
  ASSERT_EQ(dump["paths"].size(), 5u);
  EXPECT_EQ(dump["paths"][1]["MaxLevel"], 1);  // open (35 > 30), its key not yet created
  EXPECT_EQ(dump["paths"][2]["MaxLevel"], 0);  // locked
  EXPECT_EQ(dump["paths"][4]["PathTitle"], "Basic");

  // The game itself reads the same values, and reading them stores nothing either.
  EXPECT_EQ(GameSettings::MaxLevel(), 35);
  EXPECT_EQ(GameSettings::CurrentHintsCount(), 3);
  GameSettings::SelectedPathIndex(1);
  EXPECT_EQ(GameSettings::MaxLevel(), 1);
  // The top-level values follow the selection, so the same dump field now shows path 1's highest
  // level.
  EXPECT_EQ(GameSettings::DumpState()["MaxLevel"], 1);
}

}  // namespace
