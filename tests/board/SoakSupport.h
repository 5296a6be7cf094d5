#pragma once
// What the long seeded runs (the board's and the game screen's) share: their length and seed from the
// environment, and what must hold of the board after every frame, whatever was tapped: every ball of the
// level once (in a tube, lifted over one, on its way to one, or in the pool), no tube over its capacity,
// every tube on the board or in its pool and never both, the selection on a tube of the board, and every
// position finite.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "board/BallBehaviour.h"
#include "board/GameplayManager.h"
#include "board/StackObject.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"

namespace soak {

// A positive whole number from the environment (BALLSORT_SOAK_FRAMES, BALLSORT_SOAK_SEED), else the
// fallback.
inline long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  return (end && *end == '\0' && value > 0) ? value : fallback;
}

// What the level in play holds: its line's balls, as far as each tube takes them.
inline std::map<int, int> ExpectedColours(const GameplayManager& gm) {
  std::map<int, int> counts;
  for (const auto& tube : gm.CurrentLevel.stackBalls) {
    const size_t taken = std::min(tube.ballsMap.size(), size_t(std::max(0, tube.stackLimit)));
    for (size_t k = 0; k < taken; ++k) ++counts[int(tube.ballsMap[k])];
  }
  return counts;
}

// Every invariant of the board, now; an empty text when all hold.
// `leakScan` walks the whole scene for stray balls and tubes; a stray one stays stray, so a caller
// with a large scene may walk it every few frames and still catch it within those frames.
inline std::string Check(const GameplayManager& gm, const engine::Engine& engine, bool leakScan = true) {
  std::ostringstream bad;
  std::set<const BallBehaviour*> placed;
  std::map<int, int> counts;
  auto place = [&](const BallBehaviour* b, const char* where, int tube) {
    if (!placed.insert(b).second)
      bad << "ball in two places (" << where << " of tube " << tube << "); ";
    else
      ++counts[int(b->BallColor)];
  };
  const int tubeCount = int(gm.stacks.size());
  std::set<const StackObject*> onBoard;
  for (int i = 0; i < tubeCount; ++i) {
    const StackObject* t = gm.stacks[size_t(i)].get();
    if (!t) {
      bad << "tube " << i << " is gone; ";
      continue;
    }
    if (!onBoard.insert(t).second) bad << "tube " << i << " is on the board twice; ";
    if (int(t->balls.size()) > t->limit)
      bad << "tube " << i << " holds " << t->balls.size() << " > " << t->limit << "; ";
    if (!t->transform()->position().isFinite()) bad << "tube " << i << " position not finite; ";
    for (const auto& b : t->balls) {
      if (!b) {
        bad << "dead ball in tube " << i << "; ";
        continue;
      }
      place(b.get(), "balls", i);
      if (b->Stack.get() != t) bad << "ball of tube " << i << " thinks it is elsewhere; ";
      if (b->transform()->parent() != t->transform()) bad << "ball of tube " << i << " not its child; ";
      if (!b->transform()->position().isFinite()) bad << "ball position not finite in tube " << i << "; ";
    }
  }
  // Lifted and still-to-send balls are in no tube's list of balls.
  for (int i = 0; i < tubeCount; ++i) {
    const StackObject* t = gm.stacks[size_t(i)].get();
    if (!t) continue;
    int pending = 0;
    for (const auto& b : t->SelectedBalls)
      if (b && !placed.count(b.get())) place(b.get(), "lifted", i);
    for (const auto& b : t->BallsToMove)
      if (b && !placed.count(b.get())) {
        place(b.get(), "to send", i);
        ++pending;
      }
    if (int(t->balls.size()) + pending > t->limit) bad << "tube " << i << " is promised more than it holds; ";
  }
  // The selection is a tube of the board.
  if (const StackObject* selected = gm.selectedStack.get(); selected && !onBoard.count(selected))
    bad << "the selected tube is not on the board; ";

  std::set<const BallBehaviour*> pooled;
  for (const auto& b : gm.BallBehaviourPool) {
    if (!b) continue;
    if (placed.count(b.get())) bad << "a pooled ball is on the board; ";
    if (!pooled.insert(b.get()).second) bad << "a ball is pooled twice; ";
    if (b->transform()->parent()) bad << "a pooled ball has a parent; ";
  }
  std::set<const StackObject*> pooledTubes;
  for (const auto& t : gm.StackObjectPool) {
    if (!t) continue;
    if (onBoard.count(t.get())) bad << "a pooled tube is on the board; ";
    if (!pooledTubes.insert(t.get()).second) bad << "a tube is pooled twice; ";
    if (!t->balls.empty()) bad << "a pooled tube holds balls; ";
  }
  // Nothing leaks: every live ball and tube is on the board or in its pool. The walk goes down from
  // the scene's roots and leaves out the canvases: balls and tubes are never UI, and the screens'
  // thousands of widgets (the levels map's buttons) would make every frame's check slow.
  std::vector<const engine::Transform*> open;
  if (leakScan)
    for (const auto& go : engine.objects())
      if (go && !go->transform()->parent()) open.push_back(go->transform());
  while (!open.empty()) {
    const engine::Transform* at = open.back();
    open.pop_back();
    const engine::GameObject* go = at->gameObject();
    if (go->GetComponent<engine::Canvas>()) continue;
    for (const engine::Transform* child : at->children()) open.push_back(child);
    if (go->destroyPending()) continue;
    if (const BallBehaviour* b = go->GetComponent<BallBehaviour>(); b && !placed.count(b) && !pooled.count(b))
      bad << "a ball is neither on the board nor in the pool; ";
    if (const StackObject* t = go->GetComponent<StackObject>();
        t && !onBoard.count(t) && !pooledTubes.count(t))
      bad << "a tube (" << go->name << ") is neither on the board nor in the pool; ";
  }
  if (tubeCount > 0 && counts != ExpectedColours(gm)) {
    bad << "colour counts differ:";
    for (auto& [c, n] : ExpectedColours(gm)) bad << " " << c << "=" << n << "/" << counts[c];
    bad << "; ";
  }
  return bad.str();
}

}  // namespace soak
