// Opening an address: only https: addresses reach the desktop, handed over as one argument of the
// program (no shell ever reads them).
#include "platform/XdgAddressOpener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/Debug.h"
#include "platform/RecordingAddressOpener.h"
#include "tests/platform/FakeDesktop.h"

namespace {

// A fake xdg-open stands in the first folder on PATH, so the opener finds it before one installed
// on the machine, and the fake desktop records each call.
class XdgAddressOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    engine::Debug::ClearCaptured();
    desktop.Script("xdg-open", "exit 0\n");
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    oldPath = path ? path : "";
    setenv("PATH", (desktop.dir + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

  // Open does not wait for the program it starts. This polls until no child is left, for about
  // five seconds at most, and has to run before the recorded calls are read.
  static void WaitForChildren(XdgAddressOpener& opener) {
    for (int i = 0; i < 5000 && opener.Reap() > 0; ++i) usleep(1000);
  }

  FakeDesktop desktop;
  std::string oldPath;
};

TEST_F(XdgAddressOpenerTest, AnHttpsAddressIsOneArgumentOfXdgOpen) {
  XdgAddressOpener opener;
  const std::string tricky = "https://example.com/a?b=1&c=$(touch /tmp/x);`id` 'q' \"r\"|s";
  // Spaces would make it no address at all; the rest must arrive untouched.
  const std::string address = "https://example.com/a?b=1&c=$(touch${IFS}x);`id`;'q'\"r\"|s>t";
  EXPECT_FALSE(opener.Open(tricky));
  EXPECT_TRUE(opener.Open(address));
  EXPECT_TRUE(opener.Open("https://play.example/store?id=com.game"));
  WaitForChildren(opener);
  const auto calls = desktop.Calls();
  ASSERT_EQ(calls.size(), 2u);
  // The whole argument list is compared: a shell would have split the address at ";" and expanded
  // "$(...)".
  EXPECT_EQ(calls[0], (std::vector<std::string>{desktop.dir + "/xdg-open", address}));
  EXPECT_EQ(calls[1][1], "https://play.example/store?id=com.game");
}

TEST_F(XdgAddressOpenerTest, OtherAddressesAreRefusedWithALogLine) {
  XdgAddressOpener opener;
  RecordingAddressOpener recording;
  for (const char* address : {"http://example.com", "file:///etc/passwd", "market://details?id=x",
                              "javascript:alert(1)", "--help", "", "https://"}) {
    SCOPED_TRACE(address);
    engine::Debug::ClearCaptured();
    EXPECT_FALSE(opener.Open(address));
    EXPECT_FALSE(recording.Open(address));
    EXPECT_TRUE(engine::Debug::Contains("refused an address that is not https:"));
    // An empty text is found in every line, so this check makes sense only for the others.
    if (*address) {
      EXPECT_FALSE(engine::Debug::Contains(address)) << "the address itself is not logged";
    }
  }
  WaitForChildren(opener);
  EXPECT_TRUE(desktop.Calls().empty());
  EXPECT_TRUE(recording.opened().empty());
  EXPECT_EQ(recording.refused(), 7);
}

TEST_F(XdgAddressOpenerTest, AMissingProgramIsALogLineNotACrash) {
  XdgAddressOpener opener("ballsort-no-such-program");
  // The failed start is known at once, so Open itself returns false.
  EXPECT_FALSE(opener.Open("https://example.com"));
  EXPECT_TRUE(engine::Debug::Contains("could not be started (not found)"));
}

}  // namespace
