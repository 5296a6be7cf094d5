// The desktop notifier runs its programs with an argument vector: no text of a message is ever read as
// a command or an option, and a program that fails or hangs is reported, not waited for.
#include "platform/DesktopNotifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "tests/platform/FakeDesktop.h"

namespace {

using Words = std::vector<std::string>;

// Shows and closes desktop messages through fake programs, then compares the exact argument lists
// those programs were started with. Each test gets its own FakeDesktop, so Calls() holds only the
// runs of that test. The notifier is given the paths of the two scripts, the first for Show and
// the second for Close. Failures are recognised by a false or zero result together with a line in
// the captured log, which SetUp empties first.
class DesktopNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    engine::Debug::ClearCaptured();
  }
  FakeDesktop desktop;
};

TEST_F(DesktopNotifierTest, TextsReachTheProgramExactlyAsWritten) {
  // This file can only appear if a shell ran one of the texts below, so its absence at the end is
  // the proof.
  const std::string trap = desktop.dir + "/PWNED";
  DesktopNotifier::Message m;
  // Starts like an option on purpose: without the -- before it, the program would read it as an
  // urgency setting.
  m.title = "-u critical; touch " + trap;
  m.body = "$(touch " + trap + ") `touch " + trap + "` \"quoted\" 'single'\nsecond line ❤️";
  m.icon = desktop.dir + "/small icon.png";
  m.image = desktop.dir + "/large:icon.svg";
  DesktopNotifier notifier(desktop.notifySend, desktop.gdbus);
  // 77 is what the fake notify-send prints, so Show has to read the identifier from the program's
  // output.
  EXPECT_EQ(notifier.Show(m), 77u);

  const auto calls = desktop.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0],
            (Words{desktop.notifySend, "--app-name=Ball Sort", "--print-id", "--urgency=normal",
                   "--icon=" + m.icon, "--hint=string:image-path:" + m.image, "--", m.title, m.body}));
  EXPECT_FALSE(std::filesystem::exists(trap)) << "a message text was run as a command";
}

TEST_F(DesktopNotifierTest, LowImportanceAndReplacingAnEarlierShowing) {
  // The empty icon and image must leave out their options altogether, and the 41 turns into
  // --replace-id.
  DesktopNotifier::Message m{"t", "b", "", "", NotificationImportance::Low, 41};
  DesktopNotifier notifier(desktop.notifySend, desktop.gdbus);
  ASSERT_TRUE(notifier.Show(m));
  EXPECT_EQ(desktop.Calls()[0], (Words{desktop.notifySend, "--app-name=Ball Sort", "--print-id",
                                       "--urgency=low", "--replace-id=41", "--", "t", "b"}));
}

TEST_F(DesktopNotifierTest, AHugeTitleIsCutAndTheMessageIsStillShown) {
  // Past the system's limit for one argument the program would not even start.
  DesktopNotifier::Message m;
  m.title = std::string(3 << 20, 'T');
  m.body = std::string(3 << 20, 'b');
  DesktopNotifier notifier(desktop.notifySend, desktop.gdbus);
  EXPECT_EQ(notifier.Show(m), 77u);
  const auto calls = desktop.Calls();
  ASSERT_EQ(calls.size(), 1u);
  // The title is the last word but one. The ellipsis takes three bytes in UTF-8, so kMaxTitleBytes
  // - 3 letters plus the ellipsis fill the limit exactly.
  EXPECT_EQ(calls[0][calls[0].size() - 2], std::string(DesktopNotifier::kMaxTitleBytes - 3, 'T') + "…");
  EXPECT_EQ(calls[0].back().size(), DesktopNotifier::kMaxBodyBytes);
}

TEST(DesktopNotifierText, ShortenCutsBetweenCharacters) {
  // The limit counts bytes and includes the three of the ellipsis. "eleven char" has 11 bytes, so
  // at 10 it keeps 7, "eleven " with its space. "ééééé" at 8 has 5 bytes left for text, which
  // holds two whole é and gives 7 in all.
  const struct {
    std::string text;
    size_t max;
    std::string expected;
  } cases[] = {
      {"short", 10, "short"},
      {"exactly10!", 10, "exactly10!"},
      {"eleven char", 10, "eleven …"},
      {"ééééé", 8, "éé…"},  // two bytes each: the third é would be split
      {"❤️❤️❤️", 9, "❤️…"},
      {"❤️❤️❤️", 8,
       "\u2764…"},     // the variation selector after the heart goes, no byte of it stays
      {"abc", 2, ""},  // no room for the ellipsis
  };
  for (const auto& c : cases) {
    const std::string out = DesktopNotifier::Shorten(c.text, c.max);
    EXPECT_EQ(out, c.expected) << c.text << " to " << c.max;
    EXPECT_LE(out.size(), c.max) << c.text;
  }
}

TEST_F(DesktopNotifierTest, CloseAsksTheDesktopByIdentifier) {
  DesktopNotifier notifier(desktop.notifySend, desktop.gdbus);
  EXPECT_TRUE(notifier.Close(77));
  // Identifier 0 succeeds without starting a program, which is why only one call is logged below.
  EXPECT_TRUE(notifier.Close(0)) << "nothing to close";
  const auto calls = desktop.Calls();
  ASSERT_EQ(calls.size(), 1u);
  // The uint32 prefix gives the number the type that CloseNotification takes, and both travel as
  // one argument.
  EXPECT_EQ(calls[0], (Words{desktop.gdbus, "call", "--session", "--dest", "org.freedesktop.Notifications",
                             "--object-path", "/org/freedesktop/Notifications", "--method",
                             "org.freedesktop.Notifications.CloseNotification", "uint32 77"}));
}

TEST_F(DesktopNotifierTest, FailuresAreReportedAndNothingIsShown) {
  struct Case {
    const char* name;
    std::string program;
    const char* said;
  };
  // With exec, sleep takes the place of the shell, so the process that hangs is the very one the
  // notifier started. The killed script ends by a signal and has no exit code to report, so only
  // "failed" is expected.
  const Case cases[] = {
      {"missing", desktop.dir + "/no-such-program", "could not be started (not found)"},
      {"failing", desktop.Script("failing", "exit 3\n"), "failed (exit code 3)"},
      {"hanging", desktop.Script("hanging", "exec sleep 30\n"), "did not answer within 200 ms"},
      {"killed", desktop.Script("killed", "kill -9 $$\n"), "failed"},
  };
  for (const Case& c : cases) {
    engine::Debug::ClearCaptured();
    // The same program serves as both, so each kind of failure is tried through Show and through
    // Close.
    DesktopNotifier notifier(c.program, c.program);
    notifier.SetTimeout(200);
    EXPECT_FALSE(
        notifier.Show(DesktopNotifier::Message{"t", "b", "", "", NotificationImportance::Default, 0}))
        << c.name;
    EXPECT_TRUE(engine::Debug::Contains(c.said)) << c.name;
    EXPECT_FALSE(notifier.Close(5)) << c.name;
  }
}

}  // namespace
