#pragma once
// Follows one attempt at a level for its three stars: 0 for finishing without the extra tube, 1 for
// finishing within the path's time limit, 2 for finishing within the level's move limit. It counts the
// moves, runs the timer from the first move, keeps the moves counter text with its warning colours,
// plays the lost-star panel the moment a star is lost, and at the end merges the stars into storage
// (stars earned earlier are never lost).
//
// The game screen wires the two hooks (the moves label and the lost-star panel); until it does, the
// counter text and the star flags can be read here and in the state dump.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/InstanceSlot.h"

class StarsManager : public engine::ComponentT<StarsManager> {
 public:
  static inline engine::InstanceSlot<StarsManager> instance;

  // Move limit of the current attempt.
  static inline int maxLevelSteps = 20;
  // Remaining moves at or below which the counter turns red.
  static inline int dangerRangeOffset = 3;
  static inline const std::string redColor = "<color=#ff0000>";
  static inline const std::string redAlphaColor = "<color=#ff000088>";
  static inline const std::string whiteColor = "<color=#ffffff>";
  static inline const std::string endColor = "</color>";
  // The level's stars before the attempt just finished.
  static inline std::array<bool, 3> oldStars{};
  // While playing: the stars still held. After the finish: the merged stars that were stored.
  static inline std::array<bool, 3> newStars{};

  int currentLevelSteps = 0;
  float firstMoveTime = 0;  // game time of the first move
  bool ifTubeNotAdded = true;
  float playTime = -1;  // seconds since the first move; -1 while the timer is off

  // The game screen's moves label.
  std::function<void(const std::string& moves)> UpdateCurrentLvlMoves;
  // The lost-star panel: the stars held so far and the number (1-3) of the star being lost, called just
  // before that star's flag is cleared.
  std::function<void(const std::array<bool, 3>& stars, int starIndex)> LoseStar;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // A new attempt (also a restart): timer off, every star held, the limit of the current level.
  void OnStartLevel();
  // A pour was completed. Undoing a move does not take it back.
  void OnPlayerMove();
  // The extra tube was added: star 1 is lost at once.
  void OnAddingTube();
  // The level was won: works out this attempt's stars and stores them merged with the earlier ones.
  void OnFinishLevel();

  // The time limit of the selected path, in seconds.
  static int levelTimerSecs();
  // The moves counter for `steps` moves made against a limit of `maxSteps`, with its colour tags.
  static std::string MovesText(int steps, int maxSteps);

  // The counter text as last shown.
  const std::string& movesText() const { return movesText_; }
  nlohmann::json DumpState() const;
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void RefreshMovesText();
  void LoseStarAt(int starIndex);

  std::string movesText_;
};
