#pragma once
// The audio-ad layer: an audio logo ad plays over the game for a few seconds, its logo drawn in a
// rectangle of the game's layout. Events come from Update() on the main thread.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/IAdMediation.h"

// Where in its rectangle the logo sits: rows top, middle, bottom; columns left, centre, right.
enum class AudioLogoPosition {
  TopLeft = 0,
  TopCenter,
  TopRight,
  CenterLeft,
  Centered,
  CenterRight,
  BottomLeft,
  BottomCenter,
  BottomRight
};
enum class AudioLogoSizing { Flexible = 0, Strict = 1 };

struct AudioAdRect {
  float x = 0, y = 0, width = 0, height = 0;  // in the canvas's units
};

enum class AudioAdEventType { Shown, Finished, ShowFailed };

struct AudioAdEvent {
  AudioAdEventType type = AudioAdEventType::Shown;
  int unit = 0;
};

class IAudioAd {
 public:
  using Listener = std::function<void(const AudioAdEvent&)>;
  virtual ~IAudioAd() = default;

  virtual void SetLogLevel(int level) = 0;  // 0 none, 1 info, 2 debug
  // Initialised from a later Update.
  virtual void Initialize(std::string apiKey, std::string storeId) = 0;
  virtual bool IsInitialized() const = 0;
  // A new audio-logo unit; returns its handle (1 or more), 0 before initialisation.
  virtual int CreateAudioLogoAd() = 0;
  virtual void LinkLogoToRect(int unit, AudioAdRect rect, AudioLogoPosition position,
                              AudioLogoSizing sizing) = 0;
  virtual void SetColors(int unit, AdColor logo, AdColor background) = 0;
  virtual bool IsAdAvailable(int unit) const = 0;
  virtual void ShowAd(int unit) = 0;
  // The app's pause hook: a playing ad stands still while paused.
  virtual void OnApplicationPause(bool paused) = 0;

  virtual int Subscribe(Listener listener) = 0;
  virtual void Unsubscribe(int id) = 0;
  virtual void Update(double seconds) = 0;
  virtual std::string_view ProviderName() const = 0;
  virtual nlohmann::json DumpState() const = 0;

  static const char* EventName(AudioAdEventType type);
};
