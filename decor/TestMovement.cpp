/*
 * Adds Speed times the frame time to the local x, so a negative Speed moves left.
 */
#include "decor/TestMovement.h"

#include "engine/Time.h"
#include "engine/Transform.h"

void TestMovement::Update() {
  engine::Vector3 p = transform()->localPosition();
  p.x += Speed * engine::Time::deltaTime;
  transform()->set_localPosition(p);
}
