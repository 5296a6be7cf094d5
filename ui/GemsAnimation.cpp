/*
 * Flies pooled gem objects from a point to a counter, by coroutine. SpawnGemsAnimation fixes both
 * ends and starts Spawn, which takes gems from the pool one by one, scatters them and passes them
 * to Fly. Each gem then has a Flight of its own that ends in Landed and ReturnGem. Idle gems are
 * listed in gemsPool and airborne ones in flying_, which lets OnDisable recall them.
 */
#include "ui/GemsAnimation.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "services/ServicesUi.h"

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {
// A flying gem is drawn at half the icon's size, as the art asks.
constexpr float kGemSize = 64;
}  // namespace

GemsAnimation* GemsAnimation::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;  // Awake (the pool) once the template is in place
  engine::RectTransform* root = services_ui::DialogRoot(kTemplateName, parent, kSortingOrder);
  auto* gems = root->gameObject()->AddComponent<GemsAnimation>();
  engine::RectTransform* item = services_ui::Rect(kGemName, root, {0, 0}, {kGemSize, kGemSize});
  // Gems cross the screens below, so they must not catch taps meant for the buttons there.
  services_ui::ArtImage(item, "icon_gem", false, engine::Color::FromBytes(0x5C, 0xD3, 0xF7))->raycastTarget =
      false;
  item->gameObject()->SetActive(false);
  gems->gemItem = item->gameObject();
  return gems;
}

void GemsAnimation::RegisterTemplate() {
  engine::Templates::Register(kTemplateName,
                              [](engine::Transform* parent) { return Build(parent)->gameObject(); });
}

void GemsAnimation::Awake() {
  if (!instance.Claim(this)) return;
  // Tops the pool up rather than adding a fixed number: one that already holds 4 gems gets 11
  // more.
  while (int(gemsPool.size()) < kPoolSize) {
    GameObject* gem = MakeGem();
    if (!gem) break;  // no template: said by MakeGem
    gemsPool.emplace_back(gem);
  }
}

void GemsAnimation::OnDisable() {
  // Stopping comes first, so that no Flight goes on moving a gem that is back in the pool. It also
  // ends a Spawn still under way, whose remaining gems are then not sent.
  StopAllCoroutines();
  std::vector<Ref<GameObject>> flying = std::move(flying_);
  flying_.clear();
  for (const Ref<GameObject>& gem : flying) ReturnGem(gem.get());
}

void GemsAnimation::OnDestroy() {
  instance.Release(this);
}

GameObject* GemsAnimation::TakeGem() {
  // Pool entries whose object has been destroyed, or is about to be, are dropped on the way.
  while (!gemsPool.empty()) {
    GameObject* gem = gemsPool.back().get();
    gemsPool.pop_back();
    if (gem && !gem->destroyPending()) return gem;
  }
  return MakeGem();
}

GameObject* GemsAnimation::MakeGem() {
  const GameObject* item = gemItem.get();
  if (!item) {
    engine::Debug::LogError("GemsAnimation has no gem template (gemItem); no gem can fly");
    return nullptr;
  }
  GameObject* gem = engine::Instantiate(item, transform());
  gem->name = kGemName;
  gem->SetActive(false);
  ++made_;
  return gem;
}

void GemsAnimation::ReturnGem(GameObject* gem) {
  if (!gem) return;
  gem->SetActive(false);
  if (gem->transform()->parent() != transform()) gem->transform()->SetParent(transform(), false);
  // A gem listed twice would be handed out to two flights at once, so putting one back again has
  // to change nothing.
  const bool pooled = std::any_of(gemsPool.begin(), gemsPool.end(),
                                  [gem](const Ref<GameObject>& g) { return g.get() == gem; });
  if (!pooled) gemsPool.emplace_back(gem);
}

void GemsAnimation::SpawnGemsAnimation(Vector3 startPos, bool isInGame, float spawnAfterTime,
                                       int gemsAnimationCount) {
  if (gemsAnimationCount <= 0) return;
  const engine::Transform* target = (isInGame ? targetPosInGame : targetPosMenu).get();
  if (!target) {
    engine::Debug::LogWarning(std::string("GemsAnimation: no gem counter to fly to (") +
                              (isInGame ? "targetPosInGame" : "targetPosMenu") + " is not set); " +
                              std::to_string(gemsAnimationCount) + " gems are counted without the flight");
    return;
  }
  if (!gameObject()->activeInHierarchy()) {
    engine::Debug::LogWarning("GemsAnimation is hidden; " + std::to_string(gemsAnimationCount) +
                              " gems are counted without the flight");
    return;
  }
  // Flight reads and writes localPosition, and the gems are children of this transform, so both
  // ends must be in its local space.
  const Vector3 start = transform()->InverseTransformPoint(startPos);
  const Vector3 end = transform()->InverseTransformPoint(target->position());
  StartCoroutine(Spawn(start, end, spawnAfterTime, gemsAnimationCount));
}

engine::Routine GemsAnimation::Spawn(Vector3 start, Vector3 target, float spawnAfterTime, int count) {
  if (spawnAfterTime > 0) co_await engine::WaitForSeconds{spawnAfterTime};
  // With waittime at 0.08, five gems leave about 0, 0.08, 0.16, 0.24 and 0.32 seconds after the
  // initial delay.
  for (int i = 0; i < count; ++i) {
    GameObject* gem = TakeGem();
    if (!gem) co_return;
    // The + 1 is there because the upper end of the range is left out: offsets run from -30 to 29.
    const float a = float(engine::Random::Range(kScatterMin, kScatterMax + 1));
    const float b = float(engine::Random::Range(kScatterMin, kScatterMax + 1));
    gem->transform()->set_localPosition(start + Vector3{a, b, 0});
    gem->transform()->SetAsLastSibling();
    gem->SetActive(true);
    Fly(gem, target);
    co_await engine::WaitForSeconds{waittime};
  }
}

void GemsAnimation::Fly(GameObject* gem, Vector3 target) {
  if (!gem) return;
  flying_.emplace_back(gem);
  ++launched_;
  StartCoroutine(Flight(Ref<GameObject>(gem), target));
}

engine::Routine GemsAnimation::Flight(Ref<GameObject> gem, Vector3 target) {
  float t = 0;
  for (;;) {
    GameObject* g = gem.get();
    if (!g) co_return;  // destroyed on the way (the scene went): nothing to put back
    const Vector3 at = g->transform()->localPosition();
    // Only x is compared, so a gem straight above or below its target counts as arrived. Once t
    // reaches 1 the flight ends whatever the distance.
    if (!(std::fabs(at.x - target.x) > kArrivalDistance && t < 1)) break;
    // t keeps growing while each Lerp starts from the gem's current place, so every step covers a
    // larger share of what is left. With moveTime 3 and frames of 0.3 seconds, t is 0.1, 0.2, 0.3,
    // and 100 units shrink to 90, 72, 50.4. A moveTime of zero or less gives a full step at once.
    t += moveTime > 0 ? engine::Time::deltaTime / moveTime : 1.0f;
    g->transform()->set_localPosition(Vector3::Lerp(at, target, t));
    co_await engine::NextFrame{};
  }
  Landed(gem.get());
}

void GemsAnimation::Landed(GameObject* gem) {
  // Also sweeps out references to destroyed gems, since their Flight returns without coming here.
  flying_.erase(std::remove_if(flying_.begin(), flying_.end(),
                               [gem](const Ref<GameObject>& g) { return !g || g.get() == gem; }),
                flying_.end());
  ReturnGem(gem);
}

int GemsAnimation::gemsFlying() const {
  return int(std::count_if(flying_.begin(), flying_.end(), [](const Ref<GameObject>& g) { return bool(g); }));
}

void GemsAnimation::RemapReferences(const engine::CloneMap& map) {
  gemItem.Remap(map);
  targetPosMenu.Remap(map);
  targetPosInGame.Remap(map);
  for (auto& gem : gemsPool) gem.Remap(map);
  // The copy starts with nothing in the air, rather than listing gems that no Flight of its own
  // moves.
  flying_.clear();
}

void GemsAnimation::DumpSummary(nlohmann::json& out) const {
  out["flying"] = gemsFlying();
  out["pool"] =
      std::count_if(gemsPool.begin(), gemsPool.end(), [](const Ref<GameObject>& g) { return bool(g); });
  out["made"] = made_;
  out["launched"] = launched_;
  out["targetInGame"] = bool(targetPosInGame);
  out["targetMenu"] = bool(targetPosMenu);
}
