/*
 * Counts down in frame time, asking for destruction only while none is pending.
 */
#include "decor/AutoDestroy.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

void AutoDestroy::Update() {
  timeToDestroy -= engine::Time::deltaTime;
  if (timeToDestroy <= 0 && !gameObject()->destroyPending()) engine::Destroy(gameObject());
}
