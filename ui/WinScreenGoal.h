#pragma once
// One goal row of the win screen: the goal's sentence, a check mark and the goal's star in its
// frame. When the screen opens the row shows the star as it was before this win; rows then reveal
// one after the other (each waits for the row named in waitForGoal). A star earned for the first
// time bursts in from far in front, pays 5 gems and sends 5 gem icons to the game's gem counter,
// while its sentence turns from grey to white from the left. A star held before, or missed now,
// simply shows as it is.
//
// Row life: waiting (animationTimer -1) -> pausing (holdTime) -> bursting (0.25 -> 0, new stars
// only) -> done (0) -> finished (the enableWhenFinish objects shown). Opening the row again resets it.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/Vector2.h"

namespace engine {
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

class WinScreenGoal : public engine::ComponentT<WinScreenGoal> {
 public:
  static inline const std::string whiteColor = "<color=#fff>";
  static inline const std::string grayColor = "<color=#bbb>";
  static inline const std::string endColor = "</color>";
  // The burst: its length, and the scale it starts from (1 + 25 x 0.25).
  static constexpr float kBurstTime = 0.25f;
  static constexpr float kBurstScalePerSecond = 25;
  // How a goal missed (now and before) is tinted.
  static constexpr float kMissedGrey = 0.7f;
  static constexpr int kGemsPerStar = 5;
  static constexpr float kGemsDelay = 0.5f;

  // 0 no tube added, 1 time, 2 moves.
  int32_t goalIndex = 0;
  // The row that must finish first; none for the first row of the chain.
  engine::Ref<WinScreenGoal> waitForGoal;
  engine::Ref<engine::Text> text;
  engine::Ref<engine::Image> doneImage;
  engine::Ref<engine::Image> starImage;
  engine::Ref<engine::Image> starFrameImage;
  engine::Ref<engine::GameObject> starGlowMask;
  std::shared_ptr<const engine::Sprite> emptySprite, doneSprite;
  std::shared_ptr<const engine::Sprite> starSprite, emptyStarSprite;
  std::shared_ptr<const engine::Sprite> frameSprite, emptyFrameSprite;
  // Where the check and the star are drawn while they burst, in front of everything else.
  engine::Ref<engine::Transform> frontPosition;
  float waitTimeBeforeAimation = 0.35f;
  std::vector<engine::Ref<engine::GameObject>> enableWhenFinish;

  bool finished = false;
  bool shouldAnimate = false;
  float animationTimer = -1;
  std::string goalString;
  float holdTime = 0;
  bool IsUpdateGoal = false;

  void OnEnable() override;
  // Closing the screen mid-burst puts the check and the star back, and a new star whose burst had
  // not yet begun is still paid for: the star is already stored, so its gems must not be lost.
  void OnDisable() override;
  void Update() override;

  // The row as a goal met (white, check, star, frame, glow) or not (grey 0.7, empty pictures, no glow).
  void SetStar(bool star);
  // The sentence white for the first `fraction` of its characters and grey after.
  void FillTextColor(float fraction);

  // The goal's sentence in the selected language: goal 0 "SortNoTube", goal 1 "SortMins" with the
  // path's time limit, goal 2 "SortMoves" with the level's move limit.
  static std::string GoalSentence(int goalIndex);

  // "waiting", "pausing", "bursting", "done" or "finished".
  std::string phase() const;
  // Whether the row shows its goal as met.
  bool showsStar() const { return shownStar_; }
  // Whether this opening's burst has paid its gems.
  bool paid() const { return paid_; }

  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "WinScreenGoal"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  struct Home {
    engine::Ref<engine::Transform> parent;
    int sibling = 0;
    engine::Vector2 anchoredPosition;
  };
  void BringToFront();
  void PutBack();
  static void Remember(const engine::Image* image, Home& home);
  static void Restore(engine::Image* image, const Home& home);
  void PayGems(bool withFlight);
  void SetFrameAnimator(bool enabled);

  bool shownStar_ = false;
  bool paid_ = false;
  bool inFront_ = false;
  Home doneHome_, starHome_;
};
