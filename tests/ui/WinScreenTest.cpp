// The win screen on the real board: the rows reveal in their chain, a star earned for the first time
// bursts in and pays its gems with a flight, stars held before or missed stay as they are, the
// completion event goes to analytics only for the highest level (with the play time rounded to even),
// the rate prompt is asked for when due, and the buttons come with the last row.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/AudioRecorder.h"
#include "engine/Clock.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMarkup.h"
#include "progress/GameSettings.h"
#include "progress/GemsManager.h"
#include "progress/SoundManager.h"
#include "tests/ui/WinScreenFixture.h"

using nlohmann::json;

namespace {

// Exercises the win screen by two routes: winning a real level with one pour, which also covers
// the wait before the screen opens, and calling OpenScreen with chosen stars, the ones held before
// first and the ones held now second. Either way a level is opened first, then frames are stepped
// and the rows, gem balance, recorded events or dump are read back. Settings, stars and gems are
// static and shared with the screen, so a test must write them before the screen opens, and
// balances add up over several openings within one test.
class WinScreenTest : public WinScreenFixture {
 protected:
  // The clip the sound manager plays for the victory.
  static std::string WinClip() {
    // The first Win entry that has a clip decides; an entry with a null effectAudio is passed
    // over, not dereferenced.
    for (const SoundEffect& e : SoundManager::instance->soundEffectAudios)
      if (e.effectName == SoundEffectName::Win && e.effectAudio) return e.effectAudio->name;
    return "";
  }
  std::string Colored(int goal) const {
    const std::string sentence = WinScreenGoal::GoalSentence(goal);
    // This is the markup left by a completed fill: the whole sentence in the white span, then a
    // grey span holding nothing. The empty span belongs in the expected text because the label is
    // compared exactly.
    return WinScreenGoal::whiteColor + sentence + WinScreenGoal::endColor + WinScreenGoal::grayColor +
           WinScreenGoal::endColor;
  }
};

TEST_F(WinScreenTest, AFirstWinWithEveryGoalBurstsThreeStarsAndFliesFifteenGems) {
  OpenLevel(3);
  std::vector<int> balances;
  // Recording each change, not just the final balance, tells three payments of 5 apart from a
  // single payment of 15.
  engine::ScopedListener paid =
      GemsManager::changed.AddScopedListener([&](int gems) { balances.push_back(gems); });
  // Sounds played while the level was opening are dropped here, so the later count covers only the
  // win.
  engine::AudioRecorder::Current()->ClearRecord();

  WinByOnePour();
  // Together with the next wait this brackets the opening: still closed at 1.8 seconds, open by
  // 2.1.
  Seconds(1.8);
  EXPECT_FALSE(screen->isOpen());
  Seconds(0.3);  // two seconds after the win
  ASSERT_TRUE(screen->isOpen());
  EXPECT_EQ(StarsManager::oldStars, (std::array<bool, 3>{false, false, false}));
  EXPECT_EQ(StarsManager::newStars, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(engine::AudioRecorder::Current()->CountPlays(WinClip()), 1);

  // Each row bursts after the one before it has finished; the buttons wait for the last.
  // Frame numbers: when each row first bursts and when it has finished.
  std::array<int, 3> burstAt{-1, -1, -1}, finishedAt{-1, -1, -1};
  int mostInFlight = 0;
  // The limit of 300 frames keeps a stuck row from hanging the test; its frame number then stays
  // -1 and the checks below fail.
  for (int k = 0; k < 300 && !AllRowsFinished(); ++k) {
    Frames(1);
    for (int goal = 0; goal < 3; ++goal) {
      // Only the first sighting is stored, since a row stays in this phase for several frames.
      if (Row(goal)->phase() == "bursting" && burstAt[size_t(goal)] < 0) burstAt[size_t(goal)] = k;
      if (Row(goal)->finished && finishedAt[size_t(goal)] < 0) finishedAt[size_t(goal)] = k;
    }
    // Asked again after the frame has run, because the buttons may appear in the very frame that
    // finishes the last row.
    if (!AllRowsFinished()) {
      EXPECT_FALSE(screen->nextLevelButton->gameObject()->activeInHierarchy());
    }
    mostInFlight = std::max(mostInFlight, gems->gemsFlying());
  }
  for (int goal = 0; goal < 3; ++goal) {
    SCOPED_TRACE(goal);
    EXPECT_GE(burstAt[size_t(goal)], 0);
    EXPECT_GT(finishedAt[size_t(goal)], burstAt[size_t(goal)]);
    // The comparison is strict: a row may not start bursting in the same frame in which the one
    // above it finishes.
    if (goal > 0) {
      EXPECT_GT(burstAt[size_t(goal)], finishedAt[size_t(goal - 1)]);
    }
  }
  EXPECT_TRUE(screen->nextLevelButton->gameObject()->activeInHierarchy());
  EXPECT_EQ(balances, (std::vector<int>{5, 10, 15}));
  EXPECT_EQ(GemsManager::Gems(), 15);

  // Every new star's sentence ends wholly white, its pictures full.
  for (int goal = 0; goal < 3; ++goal) {
    SCOPED_TRACE(goal);
    EXPECT_EQ(Row(goal)->text->text(), Colored(goal));
    EXPECT_EQ(SpriteName(Row(goal)->starImage.get()), "star_filled");
    EXPECT_EQ(SpriteName(Row(goal)->doneImage.get()), "check_done");
    EXPECT_EQ(SpriteName(Row(goal)->starFrameImage.get()), "star_frame");
    // During the burst the star hangs under a separate front object, so its parent shows that it
    // was handed back to its frame.
    EXPECT_EQ(Row(goal)->starImage->transform()->parent(), Row(goal)->starFrameImage->transform());
    EXPECT_EQ(Row(goal)->starImage->transform()->localScale().x, 1);
  }

  // Fifteen gems in three lots of five fly to the counter and return to the pool.
  Seconds(3);
  EXPECT_EQ(gems->gemsLaunched(), 15);
  EXPECT_GE(mostInFlight, 5);
  EXPECT_EQ(gems->gemsFlying(), 0);
  // The pool was large enough for all fifteen flights: no gem was made beyond its size, and the
  // next check finds them all returned.
  EXPECT_EQ(gems->gemsMade(), GemsAnimation::kPoolSize);
  EXPECT_EQ(int(gems->gemsPool.size()), GemsAnimation::kPoolSize);

  // Level 3 was the highest reached: its completion is reported once.
  const auto completes = LevelCompletes();
  ASSERT_EQ(completes.size(), 1u);
  EXPECT_EQ(completes[0].levelName, "level 3 pass");
  EXPECT_EQ(completes[0].levelIndex, 3);
  EXPECT_EQ(completes[0].params["moves"], 1);
  EXPECT_EQ(completes[0].params["total-tries"], GameSettings::LastLevelTotalAttemptsCache);
  EXPECT_TRUE(completes[0].params["playTime"].is_number_integer());
  // A range is used because the whole seconds cover the time before the pour as well as the wait
  // of about two seconds before the screen opens.
  EXPECT_GE(completes[0].params["playTime"].get<int>(), 2);
  EXPECT_LE(completes[0].params["playTime"].get<int>(), 4);
}

TEST_F(WinScreenTest, AReplayWithEveryStarHeldBeforeShowsThemWhiteWithoutBurstOrGems) {
  GameSettings::SelectedPathIndex(1);
  // Stored before the level opens, so that at the win these stars count as already held.
  GameSettings::SetLevelStars(3, {true, true, true});
  // The 7 is the highest level reached; being above the 3 that is played, it keeps the completion
  // event from being sent.
  OpenLevel(3, 7);
  WinByOnePour();
  Seconds(2.1);
  ASSERT_TRUE(screen->isOpen());
  ASSERT_TRUE(RunUntilRowsFinished());
  for (int goal = 0; goal < 3; ++goal) {
    SCOPED_TRACE(goal);
    WinScreenGoal* row = Row(goal);
    EXPECT_FALSE(row->shouldAnimate);
    EXPECT_EQ(row->text->text(), WinScreenGoal::GoalSentence(goal));  // never coloured by a fill
    EXPECT_EQ(row->text->color, engine::Color::white());
    EXPECT_EQ(row->doneImage->color, engine::Color::white());
    EXPECT_EQ(SpriteName(row->starImage.get()), "star_filled");
    EXPECT_TRUE(row->starGlowMask->activeSelf());
  }
  // Waiting on gives a wrongly started payment or flight time to show up before the zeros are
  // checked.
  Seconds(2);
  EXPECT_EQ(GemsManager::Gems(), 0);
  EXPECT_EQ(gems->gemsLaunched(), 0);
  EXPECT_TRUE(LevelCompletes().empty());  // level 3 is not the highest reached (7)
}

TEST_F(WinScreenTest, EachRowShowsItsGoalAsBeforeThenRevealsOnlyANewStar) {
  OpenLevel(3);
  // Goal 0 missed now and before, goal 1 held before, goal 2 earned now.
  OpenScreen({false, true, false}, {false, true, true});
  // No frame has run since opening, so the rows still stand in their starting state.
  EXPECT_EQ(Row(0)->phase(), "waiting");
  EXPECT_EQ(SpriteName(Row(2)->starImage.get()), "star_empty");  // the old state first
  ASSERT_TRUE(RunUntilRowsFinished());

  const engine::Color grey(0.7f, 0.7f, 0.7f, 1);
  WinScreenGoal* missed = Row(0);
  // A row animates only for a star that is new: missed both times (goal 0) and held both times
  // (goal 1) give false, while goal 2, missed before and held now, gives true.
  EXPECT_FALSE(missed->shouldAnimate);
  EXPECT_EQ(missed->text->color, grey);
  EXPECT_EQ(missed->doneImage->color, grey);
  EXPECT_EQ(SpriteName(missed->doneImage.get()), "check_empty");
  EXPECT_EQ(SpriteName(missed->starImage.get()), "star_empty");
  EXPECT_EQ(SpriteName(missed->starFrameImage.get()), "star_frame_empty");
  EXPECT_FALSE(missed->starGlowMask->activeSelf());
  // The grey comes from the label's colour, so the text itself carries no markup.
  EXPECT_EQ(missed->text->text(), WinScreenGoal::GoalSentence(0));

  EXPECT_FALSE(Row(1)->shouldAnimate);
  EXPECT_EQ(Row(1)->text->color, engine::Color::white());
  EXPECT_EQ(SpriteName(Row(1)->starImage.get()), "star_filled");

  WinScreenGoal* earned = Row(2);
  EXPECT_TRUE(earned->shouldAnimate);
  EXPECT_EQ(earned->text->text(), Colored(2));
  EXPECT_EQ(earned->doneImage->color, engine::Color::white());
  EXPECT_EQ(SpriteName(earned->starImage.get()), "star_filled");
  EXPECT_TRUE(earned->starGlowMask->activeSelf());
  // One new star pays 5; the star held before adds nothing.
  EXPECT_EQ(GemsManager::Gems(), 5);

  // The sentences name the limits of the level played.
  EXPECT_EQ(WinScreenGoal::GoalSentence(0), "Sort without an extra tube");
  // The limits are read from the running game, not written out, so the check holds whatever values
  // the level has.
  EXPECT_EQ(WinScreenGoal::GoalSentence(1),
            "Sort in " + std::to_string(GameSettings::TimeLimit()) + " minutes");
  EXPECT_EQ(WinScreenGoal::GoalSentence(2),
            "Sort in " + std::to_string(StarsManager::maxLevelSteps) + " moves");
}

TEST_F(WinScreenTest, TheBurstScalesDownAsTheSentenceTurnsWhiteFromTheLeft) {
  OpenLevel(3);
  OpenScreen({false, false, false}, {true, false, false});
  WinScreenGoal* row = Row(0);
  // The pause first, with the check and the star already drawn in front.
  Frames(1);
  EXPECT_EQ(row->phase(), "pausing");
  // In front of the rows, the enlarged star is not covered by its neighbours while it shrinks.
  EXPECT_EQ(row->starImage->transform()->parent()->gameObject()->name, WinScreenStart::kFrontName);
  for (int k = 0; k < 60 && row->phase() != "bursting"; ++k) Frames(1);
  ASSERT_EQ(row->phase(), "bursting");
  // The phase changes one frame before the burst does its first work, so without this step nothing
  // would be paid or scaled yet.
  Frames(1);  // the first burst frame: pictures on, gems paid
  EXPECT_TRUE(row->paid());
  const float timer = row->animationTimer;
  ASSERT_GT(timer, 0);
  // The timer runs down to 0, so the scale falls to 1: at 0.1 it is 1 + 25 * 0.1 = 3.5.
  EXPECT_FLOAT_EQ(row->starImage->transform()->localScale().x, 1 + 25 * timer);
  EXPECT_FLOAT_EQ(row->doneImage->transform()->localScale().y, 1 + 25 * timer);
  const std::string sentence = WinScreenGoal::GoalSentence(0);
  // The white part grows as the timer falls. The sentence has 26 characters, so at 0.1 the product
  // is 26 * 0.6 = 15.6, cut to 15: "Sort without an" is white and the rest grey. Bytes can be
  // counted as characters here because this sentence is plain ASCII.
  const size_t white = size_t(float(sentence.size()) * (1 - 4 * timer));
  EXPECT_EQ(row->text->text(), WinScreenGoal::whiteColor + sentence.substr(0, white) +
                                   WinScreenGoal::endColor + WinScreenGoal::grayColor +
                                   sentence.substr(white) + WinScreenGoal::endColor);
}

// Walks the string character by character, checking that each lead byte is followed by its
// continuation bytes. A sentence cut inside a character fails on both sides of the cut.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length: 0xD0 >> 5 is 6, so two bytes; 0xE3 >> 4 is
    // 0xE, so three. A continuation byte such as 0x80 matches nothing and gives 0, which is how
    // the right half of a cut character is caught.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // The second condition catches the left half of a cut character, whose remaining bytes would
    // lie past the end; it also keeps the loop below inside the string.
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST_F(WinScreenTest, TheColourFillSplitsASentenceBetweenCharactersInEveryLanguage) {
  OpenLevel(3);
  // These scripts take two or three bytes a character in UTF-8, so a split at an arbitrary byte
  // would often land inside one.
  for (const char* locale : {"ru", "ja", "ar", "th"}) {
    SCOPED_TRACE(locale);
    ASSERT_TRUE(engine::Localization::SetSelectedLocale(std::string_view(locale)));
    OpenScreen({false, false, false}, {false, false, true});
    WinScreenGoal* row = Row(2);
    const std::string sentence = WinScreenGoal::GoalSentence(2);
    // The bare text SortMoves is all ASCII and could be split anywhere, so with it the checks
    // below would prove nothing.
    ASSERT_NE(sentence, "SortMoves");
    std::vector<std::string> seen;
    for (int k = 0; k < 300 && !row->finished; ++k) {
      Frames(1);
      // On the frame that enters the burst the timer is still full and no split has been written
      // yet, so that frame is skipped.
      if (row->phase() != "bursting" || row->animationTimer == WinScreenGoal::kBurstTime) continue;
      const std::vector<engine::TextRun> runs = engine::TextMarkup::Parse(row->text->text());
      std::string shown;
      for (const engine::TextRun& run : runs) {
        EXPECT_TRUE(ValidUtf8(run.text)) << run.text;
        shown += run.text;
      }
      // With the tags parsed away the runs must join to the exact sentence: the split may neither
      // lose nor repeat a character.
      EXPECT_EQ(shown, sentence);
      seen.push_back(row->text->text());
    }
    // Without this, a burst that was never observed would let the loop pass with nothing checked.
    EXPECT_FALSE(seen.empty());
    CloseScreen();
  }
}

struct CompletionCase {
  const char* name;
  bool highest;
  // May be negative, which puts the start of the level in the future.
  double secondsPlayed;
  int playTime;  // -1: no event
};

TEST_F(WinScreenTest, TheCompletionEventIsSentOnlyForTheHighestLevelWithItsPlayTimeRoundedToEven) {
  // Exact halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, while 2.51 is past the half and
  // goes to 3. A negative time is reported as 0.
  const CompletionCase cases[] = {
      {"HalfGoesDownToEven", true, 2.5, 2},   {"HalfGoesUpToEven", true, 3.5, 4},
      {"JustOverAHalfGoesUp", true, 2.51, 3}, {"UnderASecond", true, 0.4, 0},
      {"ClockSetBack", true, -30, 0},         {"NotTheHighestLevel", false, 3.5, -1},
  };
  OpenLevel(3);
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Events pile up over the cases, so each case is measured against the count before it.
    const size_t before = LevelCompletes().size();
    GameSettings::CurrentLevel(8);  // level 7 was won
    GameSettings::LastLevelTotalAttemptsCache = 4;
    gm()->isPlayedMaxLevel = c.highest;
    gm()->MovingSteps = 17;
    // Moves the start back from now by the time played; for -30 that makes it 30 seconds ahead.
    gm()->timeLevelStarted = engine::Clock::Later(engine::Clock::Now(), -c.secondsPlayed);
    OpenScreen({false, false, false}, {false, false, false});
    const auto completes = LevelCompletes();
    if (c.playTime < 0) {
      EXPECT_EQ(completes.size(), before);
    } else {
      ASSERT_EQ(completes.size(), before + 1);
      EXPECT_EQ(completes.back().levelName, "level 7 pass");
      EXPECT_EQ(completes.back().levelIndex, 7);
      // Comparing the whole object also fails on a parameter that should not be there.
      EXPECT_EQ(completes.back().params, (json{{"moves", 17}, {"total-tries", 4}, {"playTime", c.playTime}}));
    }
    CloseScreen();
  }
}

TEST_F(WinScreenTest, TheRatePromptIsAskedForOnlyWhenTheBoardSaysItIsDue) {
  struct Case {
    const char* name;
    // The level to play next and the highest reached, both as they stand after the win: 6 and 6
    // mean level 5 was just completed for the first time, 6 and 9 mean it was replayed.
    int current, max;
    bool rated;
    int asked;
  };
  const Case cases[] = {
      {"FirstCompletionOfLevel5", 6, 6, false, 1},
      {"Level5Again", 6, 9, false, 0},
      {"Level6", 7, 7, false, 0},
      {"AlreadyRated", 6, 6, true, 0},
      {"FirstCompletionOfLevel10", 11, 11, false, 1},
  };
  OpenLevel(3, 12);
  int asked = 0;
  engine::ScopedListener listening = screen->rateDue.AddScopedListener([&asked] { ++asked; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked = 0;
    GameSettings::MaxLevel(c.max);
    GameSettings::CurrentLevel(c.current);
    GameSettings::PlayerRatedGame(c.rated);
    // All stars were held before, so no row bursts and no gems are paid while the prompt is
    // checked.
    OpenScreen({true, true, true}, {true, true, true});
    // No frame is stepped in between, so the request has to come with the opening itself, not with
    // the last row.
    EXPECT_EQ(asked, c.asked);
    CloseScreen();
  }
}

TEST_F(WinScreenTest, TheButtonsComeWithTheLastRowAndTheScreenSaysWhenItCloses) {
  OpenLevel(3);
  int next = 0, again = 0, closed = 0;
  engine::ScopedListener a = screen->nextLevelPressed.AddScopedListener([&next] { ++next; });
  engine::ScopedListener b = screen->playAgainPressed.AddScopedListener([&again] { ++again; });
  engine::ScopedListener c = screen->closed.AddScopedListener([&closed] { ++closed; });
  OpenScreen({false, false, false}, {true, true, true});
  Frames(2);
  // A press on a button that is still hidden must find nothing and report false.
  EXPECT_FALSE(engine::EventSystem::PressByName(WinScreenStart::kNextLevelButtonName));
  ASSERT_TRUE(RunUntilRowsFinished());
  Frames(1);
  // The current level has already moved on to the next one, hence the minus one.
  EXPECT_EQ(screen->title->text(), "Level " + std::to_string(GameSettings::CurrentLevel() - 1) + " complete");
  // The game screen goes on to the next level: the screen closes and says so once.
  EXPECT_TRUE(engine::EventSystem::PressByName(WinScreenStart::kNextLevelButtonName));
  EXPECT_EQ(next, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(screen->isOpen());
  // Opened again, every row starts over and the buttons wait again.
  OpenScreen({true, true, true}, {true, true, true});
  EXPECT_EQ(Row(2)->phase(), "waiting");
  EXPECT_FALSE(screen->nextLevelButton->gameObject()->activeInHierarchy());
  ASSERT_TRUE(RunUntilRowsFinished());
  Frames(1);
  EXPECT_TRUE(engine::EventSystem::PressByName(WinScreenStart::kPlayAgainButtonName));
  EXPECT_EQ(again, 1);
  // The count carries on from the first closing, so 2 means one notice for each.
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(screen->isOpen());
}

TEST_F(WinScreenTest, ClosingMidBurstPutsTheStarBackAndKeepsItsGems) {
  OpenLevel(3);
  // Closed during the pause before the burst: the gems are paid all the same.
  OpenScreen({false, false, false}, {true, false, false});
  Frames(3);
  // Makes sure the close below really falls before the burst, when nothing has been paid yet.
  ASSERT_EQ(Row(0)->phase(), "pausing");
  CloseScreen();
  EXPECT_EQ(GemsManager::Gems(), 5);
  EXPECT_EQ(Row(0)->starImage->transform()->parent(), Row(0)->starFrameImage->transform());
  EXPECT_EQ(Row(0)->doneImage->transform()->parent(), Row(0)->transform());

  // Closed mid-burst, after the burst paid: paid once only, and the star is back at its size.
  OpenScreen({false, false, false}, {true, false, false});
  // Both conditions are needed: the phase reads bursting a frame before the gems are paid.
  for (int k = 0; k < 60 && !(Row(0)->phase() == "bursting" && Row(0)->paid()); ++k) Frames(1);
  ASSERT_TRUE(Row(0)->paid());
  // 5 from the first opening and 5 from this one; the same figure after closing shows that closing
  // does not pay again.
  EXPECT_EQ(GemsManager::Gems(), 10);
  CloseScreen();
  EXPECT_EQ(GemsManager::Gems(), 10);
  EXPECT_EQ(Row(0)->starImage->transform()->parent(), Row(0)->starFrameImage->transform());
  // The star was still enlarged when the screen closed, so closing has to reset its scale as well
  // as its parent.
  EXPECT_EQ(Row(0)->starImage->transform()->localScale().x, 1);
}

TEST_F(WinScreenTest, TheDumpShowsEachRowTheGemsInFlightAndTheLostStarPanel) {
  OpenLevel(3);
  OpenScreen({false, true, false}, {false, true, true});
  ASSERT_TRUE(RunUntilRowsFinished());
  Seconds(0.55);  // the lot of gems is on its way
  const std::vector<json> rows = InDump("WinScreenGoal");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["goal"], 0);
  EXPECT_EQ(rows[0]["phase"], "finished");
  EXPECT_EQ(rows[0]["star"], false);
  EXPECT_EQ(rows[0]["burst"], false);
  EXPECT_EQ(rows[1]["star"], true);
  // Held, but not newly earned: the dump keeps having the star apart from having burst.
  EXPECT_EQ(rows[1]["burst"], false);
  EXPECT_EQ(rows[2]["star"], true);
  EXPECT_EQ(rows[2]["burst"], true);
  EXPECT_EQ(rows[2]["paid"], true);
  EXPECT_EQ(rows[2]["finished"], true);
  // The dump gives the plain sentence, although the label of this row carries colour markup after
  // its burst.
  EXPECT_EQ(rows[2]["text"], WinScreenGoal::GoalSentence(2));

  const std::vector<json> flights = InDump("GemsAnimation");
  ASSERT_EQ(flights.size(), 1u);
  EXPECT_GT(flights[0]["flying"].get<int>(), 0);
  EXPECT_EQ(flights[0]["made"], GemsAnimation::kPoolSize);

  const std::vector<json> screens = InDump("WinScreenStart");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]["open"], true);
  EXPECT_EQ(screens[0]["loaded"], true);
  EXPECT_EQ(screens[0]["buttonsShown"], true);

  // The panel is listed even while hidden, so its absence from the dump would mean it was not
  // built.
  const std::vector<json> panels = InDump("LoseStars");
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0]["open"], false);
  EXPECT_EQ(panels[0]["phase"], "hidden");
}

}  // namespace
