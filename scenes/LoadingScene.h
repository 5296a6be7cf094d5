#pragma once
// The loading scene, first in the build list: the game's title over its background and the caption
// that tells the game is on its way, on a canvas drawn over everything else. Its `Loading` component
// picks the language, loads "Stack" on top and removes this scene once the game is ready.
#include <string>

class LoadingScene {
 public:
  static inline const std::string kName = "Loading";
  static constexpr int kSortingOrder = 60;
  // Object names in the scene's tree.
  static constexpr const char* kCanvasName = "LoadingCanvas";
  static constexpr const char* kCaptionName = "LoadingCaption";
  static constexpr const char* kTitleName = "LoadingTitle";

  // Adds the scene to the build list.
  static void Register();
  // Builds the scene's objects (the build-list builder).
  static void Build();
};
