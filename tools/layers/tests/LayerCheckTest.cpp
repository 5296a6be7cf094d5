/*
 * Tests the layer checker on small source trees in a temporary folder, and the table parser on
 * plain strings. Each fixture test starts from a fresh tree of five headers, adds its own sources
 * and calls Check, which parses the shared table, scans the tree and the link graph and returns
 * the problems. The expected lists are compared whole, so the wording, the number and the order of
 * the messages all count.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/layers/LayerCheck.h"
#include "tools/layers/LayerTable.h"

namespace fs = std::filesystem;

namespace {

// A small game: the board above the engine and the puzzle, skins below the board, screens on top.
const std::string kTable = R"(# Layers

Some words before the table, and a table that is not the one:

| a | b |
|---|---|
| c | d |

<!-- layer table -->
| layer | folders | libraries | may include |
|---|---|---|---|
| engine | `engine/` | `engine` | — |
| puzzle | `puzzle/` | `puzzle`, `puzzle-tool` | - |
| ui/themes | `ui/themes/` | `ui_themes` | engine, puzzle |
| board | `board/` | `board` | engine, puzzle, ui/themes |
| ui | `ui/` | `ui` | engine, puzzle, ui/themes, board |
| tests | `tests/`, `tools/` | | everything |

Words after it.
)";

// Headers every case can include.
const std::map<std::string, std::string> kHeaders = {
    {"engine/E.h", "#pragma once\n"}, {"puzzle/P.h", "#pragma once\n"}, {"ui/themes/T.h", "#pragma once\n"},
    {"board/B.h", "#pragma once\n"},  {"ui/S.h", "#pragma once\n"},
};

// Gives each test a root folder of its own, so that files written by one test cannot show up in
// another's results.
class LayerCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "layercheck-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer of the string, and root_
    // can only be taken from it afterwards. The assertion leaves SetUp on failure, before anything
    // is written.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    // The headers must exist on disk, because an include that names no file of the tree is taken
    // for a library's and reported as nothing.
    for (const auto& [path, text] : kHeaders) Write(path, text);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Creates missing folders and overwrites a file that is already there. The stream is a temporary
  // that closes at the end of its statement, so the text is on disk before a check reads it.
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << text;
  }
  static LayerTable Table() {
    std::string error;
    std::optional<LayerTable> table = LayerTable::Parse(kTable, &error);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse is recorded
    // here and an empty table is handed on.
    EXPECT_TRUE(table) << error;
    return table.value_or(LayerTable());
  }
  // Builds a new checker on each call, so a test can change the tree and check again without
  // problems left from the first run. The exceptions are set before the checks, the same order as
  // in main, and the name given to them reappears in the expected messages.
  std::vector<std::string> Check(const std::string& links = "", const std::string& exceptions = "") {
    LayerCheck check(Table(), root_);
    if (!exceptions.empty()) check.SetExceptions(exceptions, "exceptions.txt");
    check.CheckSources();
    check.CheckLinks(links);
    return check.Problems();
  }

  fs::path root_;
};

// One source file put into the tree by itself, with the complete list of problems it must cause.
// An empty list means that the file passes.
struct IncludeCase {
  const char* what;
  const char* file;
  const char* text;
  std::vector<std::string> problems;
};

TEST_F(LayerCheckTest, IncludesAreHeldToTheTable) {
  const std::vector<IncludeCase> cases = {
      {"includes downwards, of its own folder and of the system pass",
       "board/A.cpp",
       "#include \"board/A.h\"\n#include \"B.h\"\n#include \"engine/E.h\"\n#include <vector>\n"
       "  #  include \"puzzle/P.h\"\n#include \"ui/themes/T.h\"\n",
       {}},
      {"an include upwards is refused with the file, the line and the rule",
       "board/A.cpp",
       "#include \"engine/E.h\"\n#include \"ui/S.h\"\n",
       {"board/A.cpp:2: includes ui/S.h of layer ui, but board may include engine, puzzle, ui/themes"}},
      {"a folder inside another layer's folder is a layer of its own",
       "ui/themes/T.cpp",
       "#include \"ui/themes/T.h\"\n#include \"board/B.h\"\n",
       {"ui/themes/T.cpp:2: includes board/B.h of layer board, but ui/themes may include engine, puzzle"}},
      {"the layer around it may include it",
       "ui/S.cpp",
       "#include \"ui/themes/T.h\"\n#include \"S.h\"\n",
       {}},
      {"a layer with nothing below includes only itself",
       "puzzle/Q.cpp",
       "#include \"engine/E.h\"\n",
       {"puzzle/Q.cpp:1: includes engine/E.h of layer engine, but puzzle may include only itself"}},
      {"a relative path is followed to the file it names",
       "board/A.cpp",
       "#include \"../ui/S.h\"\n",
       {"board/A.cpp:1: includes ui/S.h of layer ui, but board may include engine, puzzle, ui/themes"}},
      {"angle brackets name the tree's files too",
       "puzzle/Q.cpp",
       "#include <board/B.h>\n",
       {"puzzle/Q.cpp:1: includes board/B.h of layer board, but puzzle may include only itself"}},
      {"an include in a comment is not an include", "board/A.cpp", "// #include \"ui/S.h\"\n", {}},
      {"tests and tools may include everything", "tests/board/ATest.cpp", "#include \"ui/S.h\"\n", {}},
      {"a header that is no file of the tree is a library's", "board/A.cpp", "#include \"ui/Gone.h\"\n", {}},
      {"a source in no layer is reported",
       "shop/Shop.cpp",
       "#include \"engine/E.h\"\n",
       {"shop/Shop.cpp: belongs to no layer: add its folder to a row of the layer table"}},
  };
  for (const IncludeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.file, c.text);
    // EXPECT and not ASSERT, so that a failed case still reaches the removal below and the
    // remaining cases run.
    EXPECT_EQ(Check(), c.problems);
    // Without this, the breaches of one case would turn up again in the results of the next.
    fs::remove(root_ / c.file);
  }
}

TEST_F(LayerCheckTest, HiddenFoldersAndBuildTreesAreNotRead) {
  // This file is what marks build/dev as a build tree, and its content does not matter. The second
  // half of the test removes it and leaves the sources alone.
  Write("build/dev/CMakeCache.txt", "");
  Write("build/dev/board/Generated.cpp", "#include \"ui/S.h\"\n");
  Write(".git/hooks/x.cpp", "#include \"ui/S.h\"\n");
  EXPECT_EQ(Check(), std::vector<std::string>{});
  // The same file outside a build tree is read.
  fs::remove(root_ / "build/dev/CMakeCache.txt");
  // The generated file is reported once, for having no layer, and its include of ui/S.h adds no
  // second problem. The source under .git is still left out.
  EXPECT_EQ(Check(), std::vector<std::string>{
                         "build/dev/board/Generated.cpp: belongs to no layer: add its folder to a row of the "
                         "layer table"});
}

// fmt::fmt and ballsort_options stand in no row, so the board target passes. The generator
// expression around board is looked through, which makes the ui_themes line a breach. puzzle-tool
// may link puzzle because both belong to one layer, but not ui. The problems are expected in
// alphabetical order, not in the order of the graph.
TEST_F(LayerCheckTest, LinksAreHeldToTheTable) {
  const std::string graph =
      "board: engine;puzzle;ui_themes;fmt::fmt;ballsort_options\n"
      "ui_themes: engine;$<LINK_ONLY:board>\n"
      "puzzle-tool: puzzle;ui\n"
      "ui: board\n"
      "board_tests: ui;GTest::gtest\n";  // a target in no row links what it likes
  EXPECT_EQ(Check(graph),
            (std::vector<std::string>{
                "target puzzle-tool (layer puzzle) links ui of layer ui, but puzzle may include "
                "only itself",
                "target ui_themes (layer ui/themes) links board of layer board, but ui/themes may "
                "include engine, puzzle",
            }));
}

TEST_F(LayerCheckTest, TemporaryExceptionsExcuseTheirBreachAndNothingElse) {
  Write("ui/themes/T.cpp", "#include \"board/B.h\"\n");
  Write("puzzle/Q.cpp", "#include \"engine/E.h\"\n");
  const std::string exceptions =
      "# TEMPORARY\n"
      "ui/themes/T.cpp: board/B.h   # the skins still call the board\n"
      "link ui_themes: board\n"
      "board/Old.cpp: ui/S.h\n"
      "this line names nothing\n";
  EXPECT_EQ(
      Check("ui_themes: engine;board\n", exceptions),
      (std::vector<std::string>{
          "exceptions.txt:4: the exception \"board/Old.cpp: ui/S.h\" excuses nothing any more: delete it",
          "exceptions.txt:5: not an exception (FILE: INCLUDED or link TARGET: LIBRARY)",
          "puzzle/Q.cpp:1: includes engine/E.h of layer engine, but puzzle may include only itself",
      }));
}

TEST(LayerTableTest, MalformedTablesAreRefusedWithTheReason) {
  const std::string head =
      "<!-- layer table -->\n| layer | folders | libraries | may include |\n|---|---|---|---|\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"# no table here\n", "no \"<!-- layer table -->\" line"},
      {"<!-- layer table -->\n\nwords\n", "line 3: the layer table must follow its marker line"},
      {"<!-- layer table -->\n| layer | folders | may include |\n|---|---|---|\n",
       "line 2: the layer table needs four columns: layer, folders, libraries, may include"},
      {head, "line 4: the layer table has no rows"},
      {head + "| a | `a/` | | b |\n", "line 4: layer a may include \"b\", which is no layer of the table"},
      {head + "| a | `a/` | | |\n| b | `a/` | | |\n", "line 5: folder a/ is in two layers"},
      {head + "| a | `a/` | | |\n| a | `b/` | | |\n", "line 5: layer a is listed twice"},
      {head + "| a | `../a/` | | |\n", "line 4: folder ../a/ must be relative to the root"},
      {head + "| a | | | |\n", "line 4: layer a has no folder"},
      {head + "| a b | `a/` | | |\n", "line 4: a layer's name is one word, not \"a b\""},
  };
  for (const auto& [markdown, why] : cases) {
    SCOPED_TRACE(markdown);
    std::string error;
    EXPECT_FALSE(LayerTable::Parse(markdown, &error));
    EXPECT_EQ(error, why);
  }
}

TEST(LayerTableTest, APathBelongsToItsLongestFolder) {
  std::string error;
  std::optional<LayerTable> table = LayerTable::Parse(kTable, &error);
  // Has to be an ASSERT, since the lines below dereference the table.
  ASSERT_TRUE(table) << error;
  // Turns a null result into a word, so that paths outside the table can be compared like the
  // others.
  auto layerOf = [&](const std::string& path) {
    const Layer* l = table->LayerOfPath(path);
    return l ? l->name : std::string("none");
  };
  EXPECT_EQ(layerOf("ui/themes/ThemesManager.cpp"), "ui/themes");
  EXPECT_EQ(layerOf("ui/TemplateScreen.cpp"), "ui");
  EXPECT_EQ(layerOf("ui/popups/Popup.h"), "ui");
  // Shares the letters "ui" with a folder but not its slash, so it belongs to no layer.
  EXPECT_EQ(layerOf("uix/A.h"), "none");
  EXPECT_EQ(layerOf("tools/layers/main.cpp"), "tests");
  EXPECT_EQ(table->LayerOfLibrary("puzzle-tool")->name, "puzzle");
  EXPECT_EQ(table->Rule(*table->LayerOfLibrary("board")), "board may include engine, puzzle, ui/themes");
}

}  // namespace
