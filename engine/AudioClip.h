#pragma once
// A sound by name: its length (what the headless run keeps time with) and the file the window
// backend decodes when it first plays it.
#include <filesystem>
#include <string>

namespace engine {

class AudioClip {
 public:
  AudioClip() = default;
  AudioClip(std::string name, float length, std::filesystem::path path = {})
      : name(std::move(name)), length(length), path(std::move(path)) {}

  std::string name;
  float length = 0;  // seconds
  std::filesystem::path path;
  int frequency = 44100;
  int channels = 2;
};

}  // namespace engine
