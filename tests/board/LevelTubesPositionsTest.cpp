// The board layout record: rows, spacing, first position and scale offset for a number of tubes and a
// level capacity, the positions of the tubes and their scales and hit areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/LevelTubesPositions.h"

namespace {

constexpr float kTolerance = 1e-4f;

struct RecordCase {
  std::string name;
  int tubes, capacity;
  int perRow;
  float width, offset, zeroX, zeroY, rowSpacing;
};

class LayoutRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(LayoutRecord, MatchesTheDesignNumbers) {
  const RecordCase& c = GetParam();
  const LevelTubesPositions layout(c.tubes, c.capacity);
  EXPECT_EQ(layout.tubesCount, c.tubes);
  EXPECT_EQ(layout.ballsCount, c.capacity);
  EXPECT_EQ(layout.numberOfTubesInRaw, c.perRow);
  EXPECT_NEAR(layout.tubeLayerDeltaWidth, c.width, kTolerance);
  EXPECT_NEAR(layout.offsetSize.x, c.offset, kTolerance);
  EXPECT_NEAR(layout.offsetSize.y, c.offset, kTolerance);
  EXPECT_NEAR(layout.offsetSize.z, c.offset, kTolerance);
  EXPECT_NEAR(layout.zeroPosition.x, c.zeroX, kTolerance);
  EXPECT_NEAR(layout.zeroPosition.y, c.zeroY, kTolerance);
  EXPECT_EQ(layout.zeroPosition.z, 0);
  EXPECT_NEAR(layout.tubeLayerDeltaHeight, c.rowSpacing, kTolerance);
}

// Worked by hand: row unit h = (28 for capacity 5, else 23) x (offset + 0.1); board height 2.5 h when
// the base height leaves more than half a unit over two units, else the base height.
INSTANTIATE_TEST_SUITE_P(Boards, LayoutRecord,
                         ::testing::Values(
                             // T = 3, B = 4: one line of tubes (no row spacing), lifted to half a row unit.
                             RecordCase{"Three_Cap4", 3, 4, 2, 2.9f, 0.05f, -1.45f, 1.725f, 0},
                             RecordCase{"Five_Cap4", 5, 4, 3, 1.966667f, 0.03f, -1.966667f, 3.2f, 4.21f},
                             RecordCase{"Fourteen_Cap4", 14, 4, 7, 0.9f, 0.01f, -2.7f, 2.7625f, 3.795f},
                             RecordCase{"Fifteen_Cap4_RowStaysSeven", 15, 4, 7, 0.9f, 0.01f, -2.7f, 2.7625f,
                                        3.795f},
                             RecordCase{"Eight_Cap5_EvenBase", 8, 5, 4, 1.5f, 0.02f, -2.25f, 3.5f, 4.44f},
                             RecordCase{"Fourteen_Cap5_NoOffset", 14, 5, 7, 0.9f, 0.0f, -2.7f, 3.1f, 4.2f},
                             // T = 7, B = 3: odd count of 8 or fewer, base height 7.4; h = 2.76, H = 6.9.
                             RecordCase{"Seven_Cap3_OddBase", 7, 3, 4, 1.5f, 0.02f, -2.25f, 3.05f, 4.14f},
                             // T = 10, B = 5: h = 3.08, and 7.2 - 6.16 is not above 1.54, so H = 7.2.
                             RecordCase{"Ten_Cap5", 10, 5, 5, 1.22f, 0.01f, -2.44f, 3.2f, 4.12f},
                             // T = 2 and T = 0: rows never hold fewer than two tubes.
                             RecordCase{"Two_Cap4", 2, 4, 2, 2.9f, 0.1f, -1.45f, 2.3f, 0},
                             RecordCase{"Empty_Cap4", 0, 4, 2, 2.9f, 0.1f, -1.45f, 2.3f, 0},
                             // T = 4, B = 4: the first count with two rows.
                             RecordCase{"Four_Cap4", 4, 4, 2, 2.9f, 0.03f, -1.45f, 3.2f, 4.21f}),
                         [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

struct PositionCase {
  std::string name;
  int tubes, capacity;
  int index;
  float x, y;
};

class LayoutPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(LayoutPosition, PlacesTheTube) {
  const PositionCase& c = GetParam();
  const LevelTubesPositions layout(c.tubes, c.capacity);
  // Path 1, level 7: no beginner spreading.
  const engine::Vector3 p = layout.GetLocalPosition(c.index, 1, 7);
  EXPECT_NEAR(p.x, c.x, kTolerance);
  EXPECT_NEAR(p.y, c.y, kTolerance);
  EXPECT_EQ(p.z, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, LayoutPosition,
    ::testing::Values(
        // Three tubes: the third is alone in an unfilled row, shifted half a cell to the middle, and
        // with no row spacing all three stand on one line.
        PositionCase{"Three_First", 3, 4, 0, -1.45f, 1.725f},
        PositionCase{"Three_Second", 3, 4, 1, 1.45f, 1.725f},
        PositionCase{"Three_Third", 3, 4, 2, 0.0f, 1.725f},
        // Five tubes: three in the first row, two centred in the second.
        PositionCase{"Five_Row0_Left", 5, 4, 0, -1.966667f, 3.2f},
        PositionCase{"Five_Row0_Middle", 5, 4, 1, 0.0f, 3.2f},
        PositionCase{"Five_Row1_Left", 5, 4, 3, -0.983333f, -1.01f},
        PositionCase{"Five_Row1_Right", 5, 4, 4, 0.983333f, -1.01f},
        // Fourteen tubes fill two rows of seven: nothing shifted.
        PositionCase{"Fourteen_Row1_First", 14, 4, 7, -2.7f, -1.0325f},
        // Fifteen: rows of 7, 7 and 1; the last sits half a cell right of the first column.
        PositionCase{"Fifteen_Last", 15, 4, 14, -2.25f, -4.8275f},
        PositionCase{"Fifteen_Row1_Last", 15, 4, 13, 2.7f, -1.0325f}),
    [](const ::testing::TestParamInfo<PositionCase>& info) { return info.param.name; });

TEST(LayoutPosition, LevelTwoOfTheFirstPathSpreadsTheTubes) {
  const LevelTubesPositions layout(3, 4);
  EXPECT_NEAR(layout.GetLocalPosition(0, 0, 2).x, -1.45f * 1.4f, kTolerance);
  EXPECT_NEAR(layout.GetLocalPosition(1, 0, 2).x, 1.45f * 1.4f, kTolerance);
  EXPECT_NEAR(layout.GetLocalPosition(1, 0, 2).y, 1.725f, kTolerance);
  // Only level 2 of that path, and not on other paths.
  EXPECT_NEAR(layout.GetLocalPosition(1, 0, 3).x, 1.45f, kTolerance);
  EXPECT_NEAR(layout.GetLocalPosition(1, 2, 2).x, 1.45f, kTolerance);
}

struct ScaleCase {
  std::string name;
  int path, level;
  float expected;  // on every axis, for a template scale of 0.5 and a five-tube board (offset 0.03)
};

class LayoutScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(LayoutScale, ScalesTheTube) {
  const ScaleCase& c = GetParam();
  const LevelTubesPositions layout(5, 4);
  const engine::Vector3 s = layout.GetLocalScale({0.5f, 0.5f, 0.5f}, c.path, c.level);
  EXPECT_NEAR(s.x, c.expected, kTolerance);
  EXPECT_NEAR(s.y, c.expected, kTolerance);
  EXPECT_NEAR(s.z, c.expected, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LayoutScale,
    ::testing::Values(ScaleCase{"Challenge1", 0, 1, 0.9f}, ScaleCase{"Challenge2", 0, 2, 0.8f},
                      // Level 3 of the first path is 0.7 whatever the template's scale.
                      ScaleCase{"Challenge3", 0, 3, 0.7f}, ScaleCase{"Challenge4", 0, 4, 0.65f},
                      ScaleCase{"Challenge5", 0, 5, 0.65f},
                      // From level 6, and on every other path, 1.2 x (template + offset).
                      ScaleCase{"Challenge6", 0, 6, 0.636f}, ScaleCase{"Classic1", 1, 1, 0.636f},
                      ScaleCase{"Basic3", 4, 3, 0.636f}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST(LayoutHitArea, FillsTheCell) {
  const LevelTubesPositions layout(5, 4);  // w = 1.9667, row spacing 4.21
  // A cell wide in the tube's own units, and at least a row tall.
  engine::Vector2 area = layout.GetHitAreaSize({1, 2}, {0.5f, 0.5f, 0.5f});
  EXPECT_NEAR(area.x, 1.966667f / 0.5f, kTolerance);
  EXPECT_NEAR(area.y, 4.21f / 0.5f, kTolerance);
  // A hit area already taller than a row keeps its height.
  area = layout.GetHitAreaSize({1, 20}, {0.5f, 0.5f, 0.5f});
  EXPECT_NEAR(area.y, 20.0f, kTolerance);
  // A one-row board has no row spacing: the template's height stays.
  const LevelTubesPositions oneRow(3, 4);
  area = oneRow.GetHitAreaSize({1, 6}, {1, 1, 1});
  EXPECT_NEAR(area.x, 2.9f, kTolerance);
  EXPECT_NEAR(area.y, 6.0f, kTolerance);
  // A tube scaled to nothing cannot be hit rather than covering the screen.
  area = layout.GetHitAreaSize({1, 6}, {0, 0, 0});
  EXPECT_EQ(area.x, 0);
  EXPECT_EQ(area.y, 0);
}

}  // namespace
