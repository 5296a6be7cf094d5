/*
 * Looks up a tube's picture height by its capacity, stretches the main picture to it and records
 * the pose that counts as rest. UpdateTubeHeight ties this together: it checks for a row first, so
 * that the 0 returned by a failed lookup is not used as a height.
 */
#include "board/TubeObjDynamicHeight.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/BoxCollider2D.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"

bool TubeObjDynamicHeight::HasTubeHeight(int32_t capacity) const {
  for (const TubeHeightMapping& row : tubeHeightMapping)
    if (row.StackLimit == capacity) return true;
  return false;
}

float TubeObjDynamicHeight::GetTubeHeight(int32_t capacity) const {
  for (const TubeHeightMapping& row : tubeHeightMapping)
    if (row.StackLimit == capacity) return row.TubeHeight;
  engine::Debug::LogError("No tube height for a capacity of " + std::to_string(capacity) + " in " +
                          (gameObject() ? gameObject()->name : std::string("a tube")));
  return 0;
}

void TubeObjDynamicHeight::UpdateTubeHeight(int32_t capacity) {
  engine::SpriteRenderer* picture = mainSpriteRenderer.get();
  if (picture && HasTubeHeight(capacity)) {
    engine::Vector2 size = picture->size();
    size.y = GetTubeHeight(capacity);
    picture->set_size(size);
  } else if (!HasTubeHeight(capacity)) {
    // Called only for its error line; the returned 0 is dropped and the picture keeps its size.
    GetTubeHeight(capacity);  // says which capacity is missing
  }
  // The pose is read as it stands now, so scale and position must be final before the call.
  // Calling it while the tube is swinging would make a displaced pose the rest pose.
  baseScale = transform()->localScale();
  basePosition = transform()->position();
}

float TubeObjDynamicHeight::MainPictureHeight() const {
  const engine::SpriteRenderer* picture = mainSpriteRenderer.get();
  return picture ? picture->size().y : 0.0f;
}

engine::BoxCollider2D* TubeObjDynamicHeight::HitArea() const {
  return GetComponent<engine::BoxCollider2D>();
}

void TubeObjDynamicHeight::Awake() {
  if (!mainSpriteRenderer) mainSpriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void TubeObjDynamicHeight::RemapReferences(const engine::CloneMap& map) {
  mainSpriteRenderer.Remap(map);
}

void TubeObjDynamicHeight::DumpSummary(nlohmann::json& out) const {
  out["limit"] = limit;
  out["height"] = MainPictureHeight();
}
