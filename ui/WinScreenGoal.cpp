/*
 * Plays one goal row of the win screen: it first shows the star as it stood before this win, then
 * bursts it into the earned look if the level has just won it. OnEnable resets the row and
 * compares the old and new star flags, and Update runs a small state machine on animationTimer,
 * where -1 waits, a positive value bursts and 0 finishes. Rows chain through waitForGoal, each
 * starting once the one before it is finished. Gems for a new star are paid during the burst, or
 * by OnDisable if the row closes before that.
 */
#include "ui/WinScreenGoal.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Animator.h"
#include "engine/Color.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Localization.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "progress/GameSettings.h"
#include "progress/GemsManager.h"
#include "progress/StarsManager.h"
#include "ui/GemsAnimation.h"

using engine::Color;
using engine::GameObject;

namespace {

// The range check comes before the cast, since a goal of -1 would become a huge index. An index
// outside 0 to 2 reads as not earned.
bool StarFlag(const std::array<bool, 3>& stars, int goal) {
  return goal >= 0 && goal < 3 && stars[size_t(goal)];
}

// Byte offsets where each character of a UTF-8 text starts, and the text's end: the sentence is
// split between characters, never inside one (most of the languages need more than one byte).
std::vector<size_t> CharacterStarts(const std::string& s) {
  std::vector<size_t> starts;
  // Bytes of the form 10xxxxxx continue a character and are skipped. For "aé" (bytes 61 C3 A9) the
  // result is 0, 1, 3; an empty text gives just 0, so the list is never empty.
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(s.size());
  return starts;
}

void SetScale(engine::Image* image, float s) {
  if (image) image->transform()->set_localScale({s, s, 1});
}

}  // namespace

std::string WinScreenGoal::GoalSentence(int goal) {
  const engine::StringTable map = engine::Localization::GetTable("Map");
  switch (goal) {
    case 0:
      return map.GetLocalizedString("SortNoTube");
    case 1:
      return map.GetLocalizedString("SortMins", {std::to_string(GameSettings::TimeLimit())});
    case 2:
      return map.GetLocalizedString("SortMoves", {std::to_string(StarsManager::maxLevelSteps)});
    default:
      return "";
  }
}

void WinScreenGoal::OnEnable() {
  // Makes FillTextColor capture the sentence afresh at the next burst.
  IsUpdateGoal = true;
  for (const auto& object : enableWhenFinish)
    if (GameObject* o = object.get()) o->SetActive(false);
  animationTimer = -1;
  SetFrameAnimator(false);
  SetScale(starFrameImage.get(), 1);
  finished = false;
  holdTime = 0;
  paid_ = false;
  PutBack();
  if (goalIndex < 0 || goalIndex > 2)
    engine::Debug::LogWarning("WinScreenGoal '" + gameObject()->name + "' has goal " +
                              std::to_string(goalIndex) +
                              ", which no star belongs to (0 to 2); it shows as missed");
  const bool before = StarFlag(StarsManager::oldStars, goalIndex);
  SetStar(before);
  // With old stars {1,0,0} and new {1,1,0}, goal 0 is lit without a burst, goal 1 starts grey and
  // bursts, and goal 2 stays grey.
  shouldAnimate = !before && StarFlag(StarsManager::newStars, goalIndex);
  if (engine::Text* label = text.get()) label->set_text(GoalSentence(goalIndex));
}

void WinScreenGoal::OnDisable() {
  // A new star whose burst has not begun still earns its gems, without the flight.
  if (shouldAnimate && !paid_) PayGems(false);
  PutBack();
}

void WinScreenGoal::Update() {
  const float dt = engine::Time::deltaTime;
  if (holdTime > 0) {
    holdTime -= dt;
    return;
  }
  if (finished) return;

  if (animationTimer > 0) {
    if (animationTimer == kBurstTime) {
      if (engine::Image* done = doneImage.get()) {
        done->sprite = doneSprite;
        done->color = Color::white();
      }
      if (engine::Image* star = starImage.get()) star->sprite = starSprite;
      if (shouldAnimate) PayGems(true);
    }
    animationTimer -= dt;
    float fill;
    if (animationTimer <= 0) {
      // Must land on exactly 0: a small negative remainder would match none of the branches of
      // Update, and the row would never finish.
      animationTimer = 0;
      // Needed even though PutBack resets scales, because PutBack does nothing when there is no
      // frontPosition and the images never moved.
      SetScale(doneImage.get(), 1);
      SetScale(starImage.get(), 1);
      if (engine::Image* frame = starFrameImage.get()) frame->sprite = frameSprite;
      PutBack();
      SetFrameAnimator(true);
      // The star is earned now: it gets the glow an earned star has.
      if (GameObject* glow = starGlowMask.get()) glow->SetActive(true);
      shownStar_ = true;
      fill = 1;
    } else {
      const float s = 1 + kBurstScalePerSecond * animationTimer;
      SetScale(doneImage.get(), s);
      SetScale(starImage.get(), s);
      // A timer of 0.125 gives 0.5, half the sentence. Above 0.25 the result is negative, which
      // FillTextColor clamps to 0.
      fill = 1 - 4 * animationTimer;
    }
    FillTextColor(fill);
    return;
  }

  if (animationTimer == 0) {
    for (const auto& object : enableWhenFinish)
      if (GameObject* o = object.get()) o->SetActive(true);
    // Releases the row that waits for this one.
    finished = true;
    return;
  }

  if (animationTimer == -1) {
    const WinScreenGoal* before = waitForGoal.get();
    if (before && !before->finished) return;
    if (shouldAnimate) {
      BringToFront();
      animationTimer = kBurstTime;
      holdTime = waitTimeBeforeAimation;
    } else {
      animationTimer = 0;
      // Without a burst only a row that waits for no other pauses, so missed or already held stars
      // further down the chain pass without delay.
      holdTime = before ? 0 : waitTimeBeforeAimation;
    }
  }
}

void WinScreenGoal::SetStar(bool star) {
  const float x = star ? 1.0f : kMissedGrey;
  const Color tint(x, x, x, 1);
  if (engine::Text* label = text.get()) label->color = tint;
  if (engine::Image* done = doneImage.get()) {
    done->color = tint;
    done->sprite = star ? doneSprite : emptySprite;
  }
  if (engine::Image* image = starImage.get()) image->sprite = star ? starSprite : emptyStarSprite;
  if (engine::Image* frame = starFrameImage.get()) frame->sprite = star ? frameSprite : emptyFrameSprite;
  if (GameObject* glow = starGlowMask.get()) glow->SetActive(star);
  shownStar_ = star;
}

void WinScreenGoal::FillTextColor(float fraction) {
  engine::Text* label = text.get();
  if (!label) return;
  if (IsUpdateGoal) {
    // Taken once per burst, because from the next line on the label holds colour tags that must
    // not be split or wrapped again.
    goalString = label->text();
    IsUpdateGoal = false;
  }
  const std::vector<size_t> starts = CharacterStarts(goalString);
  const int n = int(starts.size()) - 1;
  // Ten characters at 0.5 give k = 5: the first five become white and the rest grey.
  const int k = std::clamp(int(float(n) * fraction), 0, n);
  const size_t split = starts[size_t(k)];
  label->set_text(whiteColor + goalString.substr(0, split) + endColor + grayColor + goalString.substr(split) +
                  endColor);
}

void WinScreenGoal::PayGems(bool withFlight) {
  paid_ = true;
  // Credited before the flight is considered, so the gems count even with no GemsAnimation or star
  // image.
  GemsManager::AddGems(kGemsPerStar);
  if (!withFlight) return;
  GemsAnimation* gems = GemsAnimation::instance.get();
  const engine::Image* star = starImage.get();
  if (gems && star) gems->SpawnGemsAnimation(star->transform()->position(), true, kGemsDelay, kGemsPerStar);
}

void WinScreenGoal::SetFrameAnimator(bool enabled) {
  if (const engine::Image* frame = starFrameImage.get())
    if (auto* animator = frame->GetComponent<engine::Animator>()) animator->set_enabled(enabled);
}

void WinScreenGoal::Remember(const engine::Image* image, Home& home) {
  if (!image) return;
  const engine::Transform* t = image->transform();
  home.parent = t->parent();
  home.sibling = t->GetSiblingIndex();
  if (const auto* rt = dynamic_cast<const engine::RectTransform*>(t))
    home.anchoredPosition = rt->anchoredPosition();
}

void WinScreenGoal::Restore(engine::Image* image, const Home& home) {
  engine::Transform* parent = home.parent.get();
  if (!image || !parent) return;
  engine::Transform* t = image->transform();
  t->SetParent(parent, false);
  t->SetSiblingIndex(home.sibling);
  if (auto* rt = dynamic_cast<engine::RectTransform*>(t)) rt->set_anchoredPosition(home.anchoredPosition);
  // Also clears a burst scale left when the row closes halfway.
  t->set_localScale({1, 1, 1});
}

void WinScreenGoal::BringToFront() {
  engine::Transform* front = frontPosition.get();
  // A second call while in front would record the front position as home.
  if (!front || inFront_) return;
  // Both places are recorded before either image moves, since moving one can shift the sibling
  // index of the other.
  Remember(doneImage.get(), doneHome_);
  Remember(starImage.get(), starHome_);
  if (engine::Image* done = doneImage.get()) done->transform()->SetParent(front, true);
  if (engine::Image* star = starImage.get()) star->transform()->SetParent(front, true);
  inFront_ = true;
}

void WinScreenGoal::PutBack() {
  if (!inFront_) return;
  Restore(doneImage.get(), doneHome_);
  Restore(starImage.get(), starHome_);
  inFront_ = false;
}

std::string WinScreenGoal::phase() const {
  if (finished) return "finished";
  if (animationTimer == -1) return "waiting";
  if (holdTime > 0) return "pausing";
  if (animationTimer > 0) return "bursting";
  return "done";
}

void WinScreenGoal::RemapReferences(const engine::CloneMap& map) {
  waitForGoal.Remap(map);
  text.Remap(map);
  doneImage.Remap(map);
  starImage.Remap(map);
  starFrameImage.Remap(map);
  starGlowMask.Remap(map);
  frontPosition.Remap(map);
  for (auto& object : enableWhenFinish) object.Remap(map);
  // The remembered parents are remapped too, so that PutBack on a copy uses its own tree.
  doneHome_.parent.Remap(map);
  starHome_.parent.Remap(map);
}

// "burst" stays true after the burst ends, as only OnEnable reassigns it; "phase" tells the
// progress.
void WinScreenGoal::DumpSummary(nlohmann::json& out) const {
  out["goal"] = goalIndex;
  out["phase"] = phase();
  out["star"] = shownStar_;
  out["burst"] = shouldAnimate;
  out["paid"] = paid_;
  out["finished"] = finished;
  if (const engine::Text* label = text.get()) out["text"] = label->GetParsedText();
}
