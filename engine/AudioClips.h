#pragma once
// The registry of audio clips by name, filled from the sound manifest at start-up. Sources hold
// shared handles, so replacing or clearing an entry never leaves one dangling.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AudioClip.h"

namespace engine {

class AudioClips {
 public:
  // Adds or replaces the clip of that name. A clip without a name, or with a length that is negative
  // or not finite, is refused with a warning.
  static std::shared_ptr<const AudioClip> Register(AudioClip clip);
  static std::shared_ptr<const AudioClip> Find(std::string_view name);  // nothing, silently, if unknown
  static std::vector<std::string> Names();                              // sorted
  static int Count();
  static void Clear();

  // Reads a sound manifest: {"sounds": [{"name", "file", "length"}, ...]} with files relative to the
  // manifest's folder. Bad entries get a warning naming them and are skipped; an unreadable file or
  // one that is not a manifest gets an error and changes nothing. True when the file was read.
  static bool LoadManifest(const std::filesystem::path& file);
};

}  // namespace engine
