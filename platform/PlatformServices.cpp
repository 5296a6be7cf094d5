/*
 * Builds the set of outside services, ties the parts together and drives them. FromConfig makes
 * the recorder and the web layer first, because later parts get raw pointers to them;
 * ScriptedParts fills the same struct with doubles. Both ways end in the constructor, which hooks
 * the state of several parts into the recorder for dumps. From then on Update moves the parts
 * along each frame, and SetPaused reaches only the two ad parts. The analytics queue is the one
 * part that may be null; the accessors, Update and the state functions dereference the others
 * unchecked.
 */
#include "platform/PlatformServices.h"

#include <random>

#include "engine/Debug.h"
#include "platform/CurlWebRequests.h"
#include "platform/HouseAds.h"
#include "platform/HouseAudioAd.h"
#include "platform/LocalAppServices.h"
#include "platform/LocalAttribution.h"
#include "platform/LocalConsent.h"
#include "platform/LocalProductAnalytics.h"
#include "platform/LocalSocial.h"
#include "platform/NoAds.h"
#include "platform/PlatformConfig.h"
#include "platform/RecordingAddressOpener.h"
#include "platform/ScriptedAdMediation.h"
#include "platform/ScriptedAppServices.h"
#include "platform/ScriptedAttribution.h"
#include "platform/ScriptedAudioAd.h"
#include "platform/ScriptedConsent.h"
#include "platform/ScriptedProductAnalytics.h"
#include "platform/ScriptedSocial.h"
#include "platform/ScriptedWebRequests.h"
#include "platform/XdgAddressOpener.h"

using nlohmann::json;

namespace {

// The static inside the function is made on first use, so it is ready whenever another static asks
// for it. It shares ownership of the services, which keeps them alive while they are current.
std::shared_ptr<PlatformServices>& CurrentServices() {
  static std::shared_ptr<PlatformServices> services;
  return services;
}

}  // namespace

std::string PlatformServices::AdsProviderFromConfig() {
  std::string provider = "house";
  // "ads": "off" is read directly, while "ads": {"provider": "off"} goes through the second
  // branch. The HasKey test keeps a group without a provider from causing a missing-key warning.
  if (PlatformConfig::IsText("ads"))
    provider = PlatformConfig::GetString("ads", provider);
  else if (PlatformConfig::HasKey("ads.provider"))
    provider = PlatformConfig::GetString("ads.provider", provider);
  if (provider == "house" || provider == "off") return provider;
  // The warning names the key the bad value came from. "ads": "loud" warns about "ads" and the
  // game goes on with "house".
  PlatformConfig::WarnMalformed(PlatformConfig::IsText("ads") ? "ads" : "ads.provider",
                                "must be \"house\" or \"off\"");
  return "house";
}

std::unique_ptr<PlatformServices> PlatformServices::FromConfig(const Options& options) {
  auto recorder = std::make_unique<ServiceRecorder>();
  // The raw pointer stays good after the recorder is moved into the finished object, since moving
  // a unique_ptr leaves the object it owns in place. The same holds for the web and queue pointers
  // taken from parts.
  ServiceRecorder* rec = recorder.get();
  Parts parts;
  auto web = std::make_unique<CurlWebRequests>(CurlWebRequests::SettingsFromConfig());
  web->SetRecorder(rec);
  parts.web = std::move(web);
  if (options.headless)
    parts.opener = std::make_unique<RecordingAddressOpener>();
  else
    parts.opener = std::make_unique<XdgAddressOpener>();
  // Without a profile folder there is no queue, and the services below are handed a null queue
  // pointer. The queue sends through the web layer, so that must exist by now.
  if (!options.profileFolder.empty())
    parts.analyticsQueue =
        std::make_unique<AnalyticsQueue>(AnalyticsQueue::FolderIn(options.profileFolder),
                                         AnalyticsQueue::SettingsFromConfig(), parts.web.get(), rec);
  AnalyticsQueue* queue = parts.analyticsQueue.get();
  parts.appServices = std::make_unique<LocalAppServices>(
      LocalAppServices::SettingsFromConfig(options.profileFolder), parts.web.get(), queue, rec);
  parts.productAnalytics = std::make_unique<LocalProductAnalytics>(queue, rec);
  parts.attribution = std::make_unique<LocalAttribution>(queue, rec);
  // Asking HasKey first keeps a file without this optional key from drawing a warning.
  const bool socialFails =
      PlatformConfig::HasKey("social.init_fails") && PlatformConfig::GetBool("social.init_fails", false);
  parts.social = std::make_unique<LocalSocial>(socialFails, queue, rec);
  parts.consent =
      std::make_unique<LocalConsent>(LocalConsent::SettingsFromConfig(options.profileFolder), rec);

  HouseAds::RandomSource random = options.random;
  if (!random) {
    // The fixed seed gives the same sequence of decisions in every run when the caller passes no
    // generator. The engine sits behind a shared_ptr, so copies of the function draw from one
    // sequence instead of each repeating it.
    auto engine = std::make_shared<std::mt19937_64>(0);
    random = [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); };
  }
  HouseAudioAd::Settings audio = HouseAudioAd::SettingsFromConfig();
  if (AdsProviderFromConfig() == "off") {
    parts.ads = std::make_unique<NoAds>(rec);
    // This overrides audio_ads.available. The audio ad object is still made, because the rest of
    // the class needs a part that is not null.
    audio.available = false;  // a quiet game has no audio ads either
  } else {
    parts.ads = std::make_unique<HouseAds>(HouseAds::SettingsFromConfig(), random, rec);
  }
  parts.audioAd = std::make_unique<HouseAudioAd>(audio, random, rec);
  return std::make_unique<PlatformServices>(std::move(parts), std::move(recorder));
}

PlatformServices::Parts PlatformServices::ScriptedParts() {
  Parts parts;
  parts.web = std::make_unique<ScriptedWebRequests>();
  parts.opener = std::make_unique<RecordingAddressOpener>();
  parts.appServices = std::make_unique<ScriptedAppServices>();
  parts.productAnalytics = std::make_unique<ScriptedProductAnalytics>();
  parts.attribution = std::make_unique<ScriptedAttribution>();
  parts.social = std::make_unique<ScriptedSocial>();
  parts.consent = std::make_unique<ScriptedConsent>();
  parts.ads = std::make_unique<ScriptedAdMediation>();
  parts.audioAd = std::make_unique<ScriptedAudioAd>();
  return parts;
}

// The doubles are not given this recorder, and the analytics queue stays empty, so the "analytics"
// state is null in a dump.
std::unique_ptr<PlatformServices> PlatformServices::Scripted() {
  return std::make_unique<PlatformServices>(ScriptedParts(), std::make_unique<ServiceRecorder>());
}

PlatformServices::PlatformServices(Parts parts, std::unique_ptr<ServiceRecorder> recorder)
    : recorder_(std::move(recorder)), parts_(std::move(parts)) {
  // Makes the recorder usable when the caller passes null; parts made earlier do not know this
  // one.
  if (!recorder_) recorder_ = std::make_unique<ServiceRecorder>();
  // The functions capture this and read the parts when they are called, so the object must stay at
  // its address; the deleted copy operations see to that.
  recorder_->SetState("ads", [this] { return parts_.ads->DumpState(); });
  recorder_->SetState("audioAds", [this] { return parts_.audioAd->DumpState(); });
  recorder_->SetState("appServices", [this] { return parts_.appServices->DumpState(); });
  recorder_->SetState("consent", [this] { return parts_.consent->DumpState(); });
  recorder_->SetState("web", [this] {
    return json{{"provider", parts_.web->ServiceName()}, {"inFlight", parts_.web->InFlight()}};
  });
  recorder_->SetState("analytics", [this] {
    return parts_.analyticsQueue ? parts_.analyticsQueue->DumpState() : json(nullptr);
  });
}

PlatformServices::~PlatformServices() {
  // The dump section goes first, because the "appServices" state function dereferences a part that
  // is reset just below. The flag keeps an object that never registered from removing a section it
  // does not own.
  if (dumpRegistered_) ServiceRecorder::UnregisterDumpSection();
  // The queue and the app services may have requests in flight: they go before the web layer.
  parts_.appServices.reset();
  // The app services were given a pointer to the queue, so the queue goes after them.
  parts_.analyticsQueue.reset();
}

// Null when the ads part is NoAds or a double, so callers must check.
HouseAds* PlatformServices::houseAds() {
  return dynamic_cast<HouseAds*>(parts_.ads.get());
}

// Unlike houseAds(), this is not null with the provider "off": FromConfig makes a HouseAudioAd in
// both cases, only with available set to false.
HouseAudioAd* PlatformServices::houseAudioAd() {
  return dynamic_cast<HouseAudioAd*>(parts_.audioAd.get());
}

void PlatformServices::Update(double seconds) {
  if (drainsQueue_) MainThreadQueue::Shared().RunPending();
  parts_.web->Poll();
  parts_.appServices->Update(seconds);
  if (parts_.analyticsQueue) parts_.analyticsQueue->Update(seconds);
  parts_.productAnalytics->Update(seconds);
  parts_.social->Update(seconds);
  parts_.consent->Update(seconds);
  parts_.ads->Update(seconds);
  parts_.audioAd->Update(seconds);
  // The cast gives null for the recording opener of headless runs and tests, which has nothing to
  // reap.
  if (auto* xdg = dynamic_cast<XdgAddressOpener*>(parts_.opener.get())) xdg->Reap();
}

void PlatformServices::SetPaused(bool paused) {
  parts_.ads->SetPaused(paused);
  parts_.audioAd->OnApplicationPause(paused);
}

void PlatformServices::RegisterDumpSection() {
  recorder_->RegisterDumpSection();
  dumpRegistered_ = true;
}

// The pointer does not own the services; it is good only as long as they stay current or someone
// else holds them.
PlatformServices* PlatformServices::Current() {
  return CurrentServices().get();
}

// If nobody else holds the previous services, they are destroyed here. Null leaves no current
// services.
void PlatformServices::SetCurrent(std::shared_ptr<PlatformServices> services) {
  CurrentServices() = std::move(services);
}
