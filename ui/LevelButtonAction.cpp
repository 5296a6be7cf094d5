/*
 * Builds one template level button and turns it, or a clone of it, into the button of a given
 * level. FillLevelAction is the entry point: it compares the level with the highest one reached,
 * then locks or opens the button, scales it, picks the face and, for a passed level, fills the
 * stars. The number's pictures are written on unlocking, the further digits being cloned from the
 * units digit. A tap comes in through LoadLevelButton, which stores the level in GameSettings and
 * raises an event of the owning LevelsMap.
 */
#include "ui/LevelButtonAction.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Sprites.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "progress/GameSettings.h"
#include "progress/LivesManager.h"
#include "ui/LevelsMap.h"

using engine::GameObject;
using engine::RectTransform;

namespace {

RectTransform* Centred(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                       engine::Vector2 size) {
  GameObject* go = GameObject::CreateWith<RectTransform>(name, parent);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  return rt;
}

engine::Image* Picture(RectTransform* rt, const std::shared_ptr<const engine::Sprite>& sprite) {
  auto* image = rt->gameObject()->AddComponent<engine::Image>();
  image->sprite = sprite;
  image->preserveAspect = true;
  image->raycastTarget = false;
  return image;
}

}  // namespace

LevelButtonAction* LevelButtonAction::Build(engine::Transform* parent) {
  RectTransform* rt = Centred("level-1", parent, {0, 0}, {kSize, kSize});
  GameObject* go = rt->gameObject();
  go->tag = kTag;
  auto* button = go->AddComponent<LevelButtonAction>();
  for (int d = 0; d < 10; ++d) button->numbers[d] = engine::Sprites::Find("map_digit_" + std::to_string(d));
  button->doneFace = engine::Sprites::Find("level_done");
  button->currentFace = engine::Sprites::Find("level_current");
  button->lockedFace = engine::Sprites::Find("level_locked");
  button->star = engine::Sprites::Find("star_mini_filled");
  button->emptyStar = engine::Sprites::Find("star_mini_empty");

  // The face is the button's collider: only an open button catches the pointer.
  engine::Image* face = Picture(rt, button->doneFace);
  if (!face->sprite) face->color = engine::Color::FromBytes(0x7B, 0x5C, 0xFF);
  face->raycastTarget = true;
  button->face = face;

  RectTransform* digit = Centred("Digit", rt, {0, kDigitRowY}, {kDigitWidth, kDigitHeight});
  // The template shows a 1; WriteLevelNumbers later swaps this picture for the units digit and
  // clones the object for the higher ones.
  Picture(digit, button->numbers[1]);
  button->digitObjects.emplace_back(digit->gameObject());

  // The three goal stars sit under the button, overlapping its lower rim, side by side at about
  // three quarters of their size.
  RectTransform* stars = Centred("Stars", rt, {0, -kSize / 2 + 4}, {150, 48});
  button->StarsContainer = stars->gameObject();
  button->tubeStar = Picture(Centred("TubeStar", stars, {-48, 4}, {48, 48}), button->emptyStar);
  button->timeStar = Picture(Centred("TimeStar", stars, {0, -6}, {48, 48}), button->emptyStar);
  button->stepsStar = Picture(Centred("StepsStar", stars, {48, 4}, {48, 48}), button->emptyStar);
  stars->gameObject()->SetActive(false);
  return button;
}

int LevelButtonAction::MaxLevel() const {
  return GameSettings::MaxLevel();
}

void LevelButtonAction::FillLevelAction(int level, float newWidthRatio) {
  // The ratio multiplies the current x scale, so a positive ratio needs an unscaled transform: at
  // scale 1 a ratio of 1.2 gives 1.2, but a second such call at scale 1.56 would give 1.87. Zero
  // or less keeps initScale, which is how a mere refresh calls it.
  if (newWidthRatio > 0) initScale = transform()->localScale().x * newWidthRatio;
  levelNumber = level;
  const int maxLevel = MaxLevel();
  UnlockLevel(maxLevel >= level);
  if (GameObject* s = StarsContainer.get()) s->SetActive(false);
  float factor = 1;
  // The order of the tests counts: when the highest level is 1, level 1 gets 1.3 and not 1.2, and
  // when it is 0, level 1 falls through to 0.6 like the other locked ones.
  if (level == 1 && maxLevel > 0)
    factor = 1.3f;
  else if (level == maxLevel)
    factor = 1.2f;
  else if (level > maxLevel)
    factor = 0.6f;
  ChangeScale(factor);
  if (engine::Image* f = face.get()) {
    const auto& look = level > maxLevel ? lockedFace : level == maxLevel ? currentFace : doneFace;
    if (look) f->sprite = look;
  }
  if (level < maxLevel) {
    FillLevelRank();
    if (GameObject* s = StarsContainer.get()) s->SetActive(true);
  }
}

void LevelButtonAction::UnlockLevel(bool unlock) {
  for (auto& digit : digitObjects)
    if (GameObject* d = digit.get()) d->SetActive(unlock);
  unlocked_ = unlock;
  if (engine::Image* f = face.get()) f->raycastTarget = unlock;
  // A single digit object means the number has not been spread out yet. A number of two or more
  // digits is thus written once and its digits are not cloned again on the next refresh.
  if (unlock && digitObjects.size() == 1) WriteLevelNumbers();
}

void LevelButtonAction::ChangeScale(float scale) {
  const float s = initScale * scale;
  // lastScale starts at -1, which no scale in use equals, so the first call writes the transform.
  // Code that resets the transform directly must put lastScale back to -1, or this test may skip a
  // needed write.
  if (s == lastScale) return;
  lastScale = s;
  transform()->set_localScale({s, s, 1});
}

void LevelButtonAction::FillLevelRank() {
  const std::array<bool, 3> flags = GameSettings::GetLevelStars(levelNumber);
  auto show = [this](const engine::Ref<engine::Image>& image, bool earned) {
    if (engine::Image* i = image.get()) i->sprite = earned ? star : emptyStar;
  };
  show(tubeStar, flags[0]);
  show(timeStar, flags[1]);
  show(stepsStar, flags[2]);
}

void LevelButtonAction::WriteLevelNumbers() {
  if (digitObjects.empty() || !digitObjects[0]) return;
  int digits[4];
  int b = 0;
  for (int k = 0; k < 4; ++k) {
    int power = 1;
    for (int i = 0; i < k; ++i) power *= 10;
    // Digit k counts the tens to the power k: level 207 gives 7, 0, 2, 0, and the search below
    // stops at b = 2. The layout table has one row for each b from 0 to 3.
    digits[k] = (levelNumber / power) % 10;
    // The remainder of a negative number is negative, and the digit serves as an index into
    // numbers.
    if (digits[k] < 0) digits[k] = -digits[k];
  }
  for (int k = 3; k >= 0; --k)
    if (digits[k] > 0) {
      b = k;
      break;
    }
  const float sx = digitsScaleAndPosition[b][0], sy = digitsScaleAndPosition[b][1];
  const float ox = digitsScaleAndPosition[b][2];
  GameObject* first = digitObjects[0].get();
  auto place = [&](GameObject* go, int digit, float x) {
    go->transform()->set_localPosition({x * kDigitUnit, kDigitRowY, 0});
    go->transform()->set_localScale({sx, sy, 0});
    if (auto* image = go->GetComponent<engine::Image>()) image->sprite = numbers[digit];
  };
  digitValues_.assign(1, digits[0]);
  place(first, digits[0], ox);
  for (int k = 1; k <= b; ++k) {
    GameObject* copy = engine::Instantiate(first, transform());
    copy->name = "Digit";
    // Spreads the digits evenly from ox for the units to -ox for the highest. For 207 ox is 0.4,
    // so 7, 0 and 2 stand at 0.4, 0 and -0.4, which is 28, 0 and -28 canvas units. The loop runs
    // only for b of at least 1, so the division is defined.
    place(copy, digits[k], (1 - float(k) / float(b)) * 2 * ox - ox);
    digitObjects.emplace_back(copy);
    digitValues_.push_back(digits[k]);
  }
}

void LevelButtonAction::LoadLevelButton() {
  if (MaxLevel() < levelNumber) return;
  LevelsMap* m = map.get();
  LivesManager* lives = LivesManager::instance.get();
  // With no LivesManager in the scene the lives are not checked and the level is chosen.
  if (lives && lives->GetCurrentLiveCount() <= 0) {
    if (m) m->livesNeeded.Invoke();
    return;
  }
  // Stored before the event is raised, so a listener already finds the chosen level in
  // GameSettings.
  GameSettings::CurrentLevel(levelNumber);
  if (m) m->levelChosen.Invoke(levelNumber);
}

std::string LevelButtonAction::ShownNumber() const {
  if (!unlocked_) return {};
  std::string shown;
  // The units come first, then tens, hundreds, thousands.
  for (auto it = digitValues_.rbegin(); it != digitValues_.rend(); ++it) shown += char('0' + *it);
  return shown;
}

engine::Rect LevelButtonAction::ScreenRect() const {
  auto* rt = dynamic_cast<const RectTransform*>(transform());
  return rt ? rt->GetScreenRect() : engine::Rect{};
}

void LevelButtonAction::RemapReferences(const engine::CloneMap& cloneMap) {
  // Leads a clone's references to its own copies of the children. A new Ref member needs a line
  // here too; the sprites are shared and need none.
  stepsStar.Remap(cloneMap);
  timeStar.Remap(cloneMap);
  tubeStar.Remap(cloneMap);
  StarsContainer.Remap(cloneMap);
  for (auto& d : digitObjects) d.Remap(cloneMap);
  face.Remap(cloneMap);
  map.Remap(cloneMap);
}

void LevelButtonAction::DumpSummary(nlohmann::json& out) const {
  out["level"] = levelNumber;
  out["locked"] = !unlocked_;
  out["number"] = ShownNumber();
  out["scale"] = lastScale;
}
