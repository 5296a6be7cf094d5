#pragma once
// The game scene "Stack": the designer's data for the board. It holds the gameplay manager object
// (the board is laid out around it), the main camera, the touch input, the skins catalogue and the
// progress managers the board talks to, and it registers the object templates the board is built
// from: one tube template per tube set and background kind, one placeholder per tube set, one ball
// template per ball set.
#include <string>

class StackScene {
 public:
  static inline const std::string kName = "Stack";

  // Board placement and the camera's size before the game screen frames it for the screen (6 to
  // 7.3, UIManager::CameraSizeFor). The catalogue's boards (2 to 14 tubes with the placeholder, two
  // rows at most, capacities 4 and 5) stand between the HUD's top bar and its row of buttons with
  // the board's centre a little above the screen's.
  static constexpr float kCameraSize = 7.0f;
  static constexpr float kBoardY = 0.6f;
  static constexpr float kTubeScale = 0.5f;

  // Adds "Stack" to the build list and registers the templates.
  static void Register();
  static void RegisterTemplates();
  // Builds the scene's objects (the build-list builder).
  static void Build();

  // Template names, by item index of the skin catalogue.
  static std::string TubeTemplateName(int tubeSet, bool dark);
  static std::string MaskedTubeTemplateName(int tubeSet);
  static std::string BallTemplateName(int ballSet);
};
