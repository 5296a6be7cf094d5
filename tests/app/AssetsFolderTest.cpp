// Where the game finds its assets without --assets: beside the program, then the install beside it,
// then the configured prefix; folders without the art manifest are passed over. The whole program is
// also run from a folder with no assets in it, as a player starting it from anywhere would.
#include "app/AssetsFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

struct LookupCase {
  const char* what;
  std::vector<const char*> withManifest;     // folders (under the test's root) that hold assets
  std::vector<const char*> withoutManifest;  // folders that exist but hold none
  const char* expected;                      // the folder found, or nullptr
};

TEST(AssetsLookup, TakesTheFirstPlaceThatHoldsTheAssets) {
  const LookupCase cases[] = {
      {"beside the program wins",
       {"opt/game/bin/assets", "opt/game/share/ballsort", "usr/share/ballsort"},
       {},
       "opt/game/bin/assets"},
      {"then the install the program is part of, wherever it was moved",
       {"opt/game/share/ballsort", "usr/share/ballsort"},
       {},
       "opt/game/share/ballsort"},
      {"then the prefix the program was built for", {"usr/share/ballsort"}, {}, "usr/share/ballsort"},
      {"a folder without the art manifest is passed over (a profile in ~/.local/share/ballsort)",
       {"usr/share/ballsort"},
       {"opt/game/bin/assets", "opt/game/share/ballsort"},
       "usr/share/ballsort"},
      {"nothing anywhere", {}, {"opt/game/share/ballsort"}, nullptr},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = ProgramRunner::MakeTempDir("ballsort-lookup");
    for (const char* dir : c.withManifest) {
      fs::create_directories(root / dir / "art");
      ProgramRunner::WriteFile((root / dir / "art" / "manifest.json").string(), "{}");
    }
    for (const char* dir : c.withoutManifest) fs::create_directories(root / dir / "levels");
    const AssetsFolder lookup("../share/ballsort", root / "usr/share/ballsort");
    const std::optional<fs::path> found = lookup.Find(root / "opt/game/bin/ballsort");
    if (c.expected) {
      ASSERT_TRUE(found);
      EXPECT_EQ(*found, root / c.expected);
    } else {
      EXPECT_FALSE(found);
    }
    fs::remove_all(root);
  }
}

TEST(AssetsLookup, ListsEachPlaceOnceInOrder) {
  const AssetsFolder lookup("../share/ballsort", "/usr/share/ballsort");
  EXPECT_EQ(lookup.Candidates("/usr/bin/ballsort"),
            (std::vector<fs::path>{"/usr/bin/assets", "/usr/share/ballsort"}));
  EXPECT_EQ(
      lookup.Candidates("/home/me/game/ballsort"),
      (std::vector<fs::path>{"/home/me/game/assets", "/home/me/share/ballsort", "/usr/share/ballsort"}));
  EXPECT_EQ(AssetsFolder("", "").Candidates("/x/ballsort"), (std::vector<fs::path>{"/x/assets"}));
}

// The built program, started from a folder with no assets and without --assets, finds the ones beside
// it and sets up a level.
TEST(AssetsLookup, TheBuiltGameRunsFromAnyFolder) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-anywhere");
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  ProgramResult r = ProgramRunner::Run(
      {"--headless", "--frames", "5", "--profile", dir + "/profile", "--dump-state", dir + "/dump.json"});
  fs::current_path(before);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto dump = nlohmann::json::parse(ProgramRunner::ReadFile(dir + "/dump.json"));
  EXPECT_FALSE(dump["board"]["tubes"].empty()) << r.output;
  bool toldWhere = false;
  for (const auto& line : dump["log"]) {
    EXPECT_NE(line["level"], "error") << line["text"];
    toldWhere |= line["text"] == "assets folder: " + std::string(BALLSORT_BINARY_DIR) + "/app/assets";
  }
  EXPECT_TRUE(toldWhere);
  fs::remove_all(dir);
}

}  // namespace
