/*
 * Simulates an audio ad that plays for a set time, one at a time across all units. Initialize only
 * asks for the start, which the next Update completes; a unit then needs a yes from IsAdAvailable
 * before ShowAd will play it. ShowAd and the clock in Update put events into waiting_, and the end
 * of Update hands them to the listeners, so no listener runs from inside ShowAd.
 */
#include "platform/HouseAudioAd.h"

#include "platform/PlatformConfig.h"
#include "platform/ServiceRecorder.h"

using nlohmann::json;

const char* IAudioAd::EventName(AudioAdEventType type) {
  switch (type) {
    case AudioAdEventType::Shown:
      return "shown";
    case AudioAdEventType::Finished:
      return "finished";
    case AudioAdEventType::ShowFailed:
      break;
  }
  return "show-failed";
}

HouseAudioAd::Settings HouseAudioAd::SettingsFromConfig() {
  Settings s;
  if (PlatformConfig::HasKey("audio_ads.available"))
    s.available = PlatformConfig::GetBool("audio_ads.available", s.available);
  if (PlatformConfig::HasKey("audio_ads.fill")) {
    const double fill = PlatformConfig::GetDouble("audio_ads.fill", s.fill);
    if (fill >= 0 && fill <= 1)
      s.fill = fill;
    else
      PlatformConfig::WarnMalformed("audio_ads.fill", "must be a number from 0 to 1");
  }
  if (PlatformConfig::HasKey("audio_ads.seconds")) {
    const double seconds = PlatformConfig::GetDouble("audio_ads.seconds", s.seconds);
    // Unlike the fill, 0 is refused here: an ad has to last for some time.
    if (seconds > 0 && seconds <= 60)
      s.seconds = seconds;
    else
      PlatformConfig::WarnMalformed("audio_ads.seconds", "must be a number of seconds above 0, at most 60");
  }
  return s;
}

HouseAudioAd::HouseAudioAd(Settings settings, HouseAds::RandomSource random, ServiceRecorder* recorder)
    : settings_(settings), random_(std::move(random)), recorder_(recorder) {}

// A call after the start has completed is recorded but changes nothing. The second argument is not
// used.
void HouseAudioAd::Initialize(std::string apiKey, std::string) {
  if (recorder_) recorder_->Record("audio-ads", "Initialize", {{"key", ServiceRecorder::Hidden(apiKey)}});
  if (!initialized_) initPending_ = true;
}

// Works as soon as Initialize was called, even before the Update that completes it. Earlier it
// returns 0, which is never a unit's id because they count from 1.
int HouseAudioAd::CreateAudioLogoAd() {
  if (recorder_) recorder_->Record("audio-ads", "CreateAudioLogoAd");
  if (!initialized_ && !initPending_) return 0;
  const int unit = nextUnit_++;
  units_[unit] = Unit{};
  return unit;
}

void HouseAudioAd::LinkLogoToRect(int unit, AudioAdRect rect, AudioLogoPosition position,
                                  AudioLogoSizing sizing) {
  auto it = units_.find(unit);
  if (it == units_.end()) return;
  it->second.rect = rect;
  it->second.position = position;
  it->second.sizing = sizing;
}

void HouseAudioAd::SetColors(int unit, AdColor logo, AdColor background) {
  auto it = units_.find(unit);
  if (it == units_.end()) return;
  it->second.logo = logo;
  it->second.background = background;
}

// Not a plain query: it stores its answer in the unit for ShowAd, and takes a random number only
// when the other conditions hold. A later no therefore cancels an earlier yes.
bool HouseAudioAd::IsAdAvailable(int unit) const {
  auto it = units_.find(unit);
  bool available = false;
  if (initialized_ && it != units_.end() && settings_.available && !playing_) {
    const double roll = random_ ? random_() : 0.0;
    // The second test makes a fill of 1 succeed even if the source returns exactly 1.
    available = roll < settings_.fill || settings_.fill >= 1;
  }
  if (it != units_.end()) it->second.checkedAvailable = available;
  if (recorder_) recorder_->Record("audio-ads", "IsAdAvailable", {{"available", available}});
  return available;
}

void HouseAudioAd::ShowAd(int unit) {
  if (recorder_) recorder_->Record("audio-ads", "ShowAd");
  auto it = units_.find(unit);
  if (!initialized_ || it == units_.end() || !it->second.checkedAvailable || playing_) {
    Raise(AudioAdEventType::ShowFailed, unit);
    return;
  }
  // Each yes pays for one show; the next needs a new check.
  it->second.checkedAvailable = false;
  // The look is copied, so LinkLogoToRect and SetColors calls made during play affect only the
  // unit's next show.
  Playing p;
  p.unit = unit;
  p.length = settings_.seconds;
  p.rect = it->second.rect;
  p.position = it->second.position;
  p.sizing = it->second.sizing;
  p.logo = it->second.logo;
  p.background = it->second.background;
  playing_ = p;
  ++plays_;
  Raise(AudioAdEventType::Shown, unit);
}

int HouseAudioAd::Subscribe(Listener listener) {
  const int id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void HouseAudioAd::Raise(AudioAdEventType type, int unit) {
  waiting_.push_back(AudioAdEvent{type, unit});
}

void HouseAudioAd::Update(double seconds) {
  if (initPending_) {
    initPending_ = false;
    initialized_ = true;
  }
  if (playing_ && !paused_ && seconds > 0) {
    playing_->elapsed += seconds;
    // With a length of 4 and steps of 1.5 s, elapsed reaches 4.5 in the third step and the ad
    // finishes there. The small margin absorbs rounding errors in the added frame times.
    if (playing_->elapsed + 1e-6 >= playing_->length) {
      const int unit = playing_->unit;
      playing_.reset();
      Raise(AudioAdEventType::Finished, unit);
    }
  }
  std::vector<AudioAdEvent> events;
  // Swapped out first, so events raised by a listener wait for the next Update and don't grow the
  // list being walked.
  events.swap(waiting_);
  for (const AudioAdEvent& e : events) {
    if (recorder_) recorder_->Record("audio-ads", EventName(e.type));
    // Listeners may subscribe or unsubscribe while being called, so the loop walks a copy. The
    // count check skips one removed meanwhile; one added meanwhile hears the next event on.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
      if (listeners_.count(id) && listener) listener(e);
  }
}

json HouseAudioAd::DumpState() const {
  json playing = nullptr;
  if (playing_) playing = {{"elapsed", playing_->elapsed}, {"length", playing_->length}};
  return {{"provider", "house"},   {"initialized", initialized_}, {"available", settings_.available},
          {"logLevel", logLevel_}, {"playing", playing},          {"plays", plays_}};
}
