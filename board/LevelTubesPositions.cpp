/*
 * Works out where a board's tubes stand and how large they are drawn and hit. The constructor does
 * the sizing once from tube count and capacity, and the getters derive their answers from those
 * stored numbers. GetHitAreaSize also needs the tube's drawn scale, such as GetLocalScale returns.
 */
#include "board/LevelTubesPositions.h"

#include <algorithm>
#include <nlohmann/json.hpp>

LevelTubesPositions::LevelTubesPositions(int32_t _tubesCount, int32_t _ballsCount)
    : tubesCount(_tubesCount), ballsCount(_ballsCount) {
  const int32_t T = _tubesCount;
  const int32_t B = _ballsCount;
  // Two rows at first, wider rows for big boards, never more than seven tubes or fewer than two a row.
  int32_t rowLength = T > 0 ? (T + 1) / 2 : 0;
  // Nine tubes give rows of 5 and 4; fifteen would give 8, cut to 7, so a third row starts.
  rowLength = std::clamp(rowLength, 2, 7);
  numberOfTubesInRaw = rowLength;

  // Bigger boards get smaller tubes; boards of other capacities are taller and tighter.
  float offset = 0;
  float baseHeight = 7.2f;
  if (B == 4) {
    if (T >= 13)
      offset = 0.01f;
    else if (T >= 9)
      offset = 0.02f;
    else if (T >= 4)
      offset = 0.03f;
    else if (T == 3)
      offset = 0.05f;
    else
      offset = 0.1f;
  } else {
    if (T >= 13) {
      offset = 0;
    } else if (T >= 9) {
      offset = 0.01f;
    } else {
      offset = 0.02f;
      baseHeight = (T % 2 != 0) ? 7.4f : 7.8f;
    }
  }
  offsetSize = {offset, offset, offset};

  const float rowUnit = (B == 5 ? 28.0f : 23.0f) * (offset + 0.1f);
  // The gap between two rows is capped at half a rowUnit. With 9 tubes of capacity 4, rowUnit is
  // 2.76 and 7.2 leaves 1.68, above 1.38, so the height becomes 6.9 and the rows stand 4.14 apart.
  const float boardHeight = (baseHeight - 2 * rowUnit > 0.5f * rowUnit) ? 2.5f * rowUnit : baseHeight;
  tubeLayerDeltaHeight = T < 4 ? 0.0f : boardHeight - rowUnit;
  const float R = float(rowLength);
  tubeLayerDeltaWidth = (R / 10.0f + 5.6f) / R;
  const float y0 = T < 4 ? 0.5f * rowUnit : 0.5f * boardHeight - 0.4f;
  zeroPosition = {tubeLayerDeltaWidth * (1.0f - R) * 0.5f, y0, 0};
}

engine::Vector3 LevelTubesPositions::GetLocalPosition(int32_t index, int32_t pathIndex,
                                                      int32_t levelNumber) const {
  const int32_t R = numberOfTubesInRaw > 0 ? numberOfTubesInRaw : 1;
  const int32_t N = tubesCount;
  const int32_t unfilled = N % R;
  float x = tubeLayerDeltaWidth * float(index % R);
  // With three tubes the row length is 2 and the row distance 0, so tube 2 lands at x 0, between
  // the others at -1.45 and 1.45.
  if (unfilled > 0 && index >= N - unfilled) x += 0.5f * tubeLayerDeltaWidth;
  const float y = -tubeLayerDeltaHeight * float(index / R);
  engine::Vector3 local{x + zeroPosition.x, y + zeroPosition.y, 0};
  if (pathIndex == 0 && levelNumber == 2) local.x *= 1.4f;
  return local;
}

engine::Vector3 LevelTubesPositions::GetLocalScale(engine::Vector3 templateScale, int32_t pathIndex,
                                                   int32_t levelNumber) const {
  if (pathIndex != 0 || levelNumber > 5) return (templateScale + offsetSize) * 1.2f;
  float uniform = 0.65f;
  if (levelNumber <= 1)
    uniform = 0.9f;
  else if (levelNumber == 2)
    uniform = 0.8f;
  else if (levelNumber == 3)
    uniform = 0.7f;
  return {uniform, uniform, uniform};
}

engine::Vector2 LevelTubesPositions::GetHitAreaSize(engine::Vector2 currentSize,
                                                    engine::Vector3 localScale) const {
  // A zero scale would make an infinite hit area; such a tube cannot be hit at all.
  if (localScale.x == 0 || localScale.y == 0) return {0, 0};
  const float width = tubeLayerDeltaWidth / localScale.x;
  // Dividing by the scale turns cell sizes into tube units. Below four tubes the row distance is
  // 0, so the current height stays.
  const float height = std::max(currentSize.y, tubeLayerDeltaHeight / localScale.y);
  return {width, height};
}

nlohmann::json LevelTubesPositions::ToJson() const {
  // Pairs led by a string become object members, while the three bare floats stay an array.
  return {{"tubesCount", tubesCount},
          {"ballsCount", ballsCount},
          {"numberOfTubesInRaw", numberOfTubesInRaw},
          {"tubeLayerDeltaWidth", tubeLayerDeltaWidth},
          {"tubeLayerDeltaHeight", tubeLayerDeltaHeight},
          {"zeroPosition", {zeroPosition.x, zeroPosition.y, zeroPosition.z}},
          {"offsetSize", {offsetSize.x, offsetSize.y, offsetSize.z}}};
}
