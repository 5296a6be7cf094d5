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

  // Board placement and framing, checked against every board of the catalogue (2 to 15 tubes,
  // capacities 4 and 5): the tallest boards need their centre about two units above the screen's.
  static constexpr float kCameraSize = 7.0f;
  static constexpr float kBoardY = 0.9f;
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
