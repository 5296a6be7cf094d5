#pragma once
// Every outside service the game talks to, in one place: made from the settings file at start (the
// desktop game's own implementations), or from scripted doubles for tests, and moved along once a
// frame by Update(). The game's managers reach them through Current().
//
// Update order, once a frame, on the main thread: the main-thread queue (work handed over by other
// threads; see SetDrainsMainThreadQueue), the web layer's transfers and answers, then app services,
// the analytics queue, product analytics, social, consent, ads and the audio ad. Work posted by any of
// these callbacks runs at the next frame.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/AnalyticsQueue.h"
#include "platform/IAdMediation.h"
#include "platform/IAddressOpener.h"
#include "platform/IAppServices.h"
#include "platform/IAttribution.h"
#include "platform/IAudioAd.h"
#include "platform/IConsentInformation.h"
#include "platform/IProductAnalytics.h"
#include "platform/ISocial.h"
#include "platform/IWebRequests.h"
#include "platform/MainThreadQueue.h"
#include "platform/ServiceRecorder.h"

class HouseAds;
class HouseAudioAd;

class PlatformServices {
 public:
  struct Parts {
    std::unique_ptr<IWebRequests> web;
    std::unique_ptr<IAddressOpener> opener;
    std::unique_ptr<AnalyticsQueue> analyticsQueue;  // may stay empty
    std::unique_ptr<IAppServices> appServices;
    std::unique_ptr<IProductAnalytics> productAnalytics;
    std::unique_ptr<IAttribution> attribution;
    std::unique_ptr<ISocial> social;
    std::unique_ptr<IConsentInformation> consent;
    std::unique_ptr<IAdMediation> ads;
    std::unique_ptr<IAudioAd> audioAd;
  };

  struct Options {
    // Where the analytics queue, kept remote values and the consent answer live; empty: nowhere.
    std::filesystem::path profileFolder;
    // Numbers in [0, 1) for the house ads' decisions; the game passes its seeded generator.
    std::function<double()> random;
    // Headless runs open no browser: addresses are checked and kept instead.
    bool headless = false;
  };

  // The desktop game's services as the settings file chooses them (see PlatformConfig.h).
  static std::unique_ptr<PlatformServices> FromConfig(const Options& options);
  // Every service a scripted double; the test reaches them with As<T>().
  static std::unique_ptr<PlatformServices> Scripted();
  // The doubles as parts, for a test that puts a real service or two in their place.
  static Parts ScriptedParts();

  // The recorder must be the one the parts record into (or a fresh one when they record nowhere).
  PlatformServices(Parts parts, std::unique_ptr<ServiceRecorder> recorder);
  ~PlatformServices();
  PlatformServices(const PlatformServices&) = delete;
  PlatformServices& operator=(const PlatformServices&) = delete;

  IWebRequests& web() { return *parts_.web; }
  IAddressOpener& opener() { return *parts_.opener; }
  IAppServices& appServices() { return *parts_.appServices; }
  IProductAnalytics& productAnalytics() { return *parts_.productAnalytics; }
  IAttribution& attribution() { return *parts_.attribution; }
  ISocial& social() { return *parts_.social; }
  IConsentInformation& consent() { return *parts_.consent; }
  IAdMediation& ads() { return *parts_.ads; }
  IAudioAd& audioAd() { return *parts_.audioAd; }
  AnalyticsQueue* analyticsQueue() { return parts_.analyticsQueue.get(); }
  ServiceRecorder& recorder() { return *recorder_; }
  MainThreadQueue& mainThread() { return MainThreadQueue::Shared(); }
  // The house models, for the game's ad overlay; none with another provider.
  HouseAds* houseAds();
  HouseAudioAd* houseAudioAd();

  // Main thread, once a frame, with the real (unscaled) seconds since the last frame.
  void Update(double seconds);
  // Whether Update drains the shared main-thread queue (the default). A game component that drains
  // it at its own moment in the frame turns this off, so the work runs there and nowhere else.
  void SetDrainsMainThreadQueue(bool drains) { drainsQueue_ = drains; }
  void SetPaused(bool paused);

  // The "services" section: every call and event recorded, and each service's state.
  nlohmann::json Dump() const { return recorder_->Dump(); }
  void RegisterDumpSection();

  // A test reaching its double: the part of that type, or null.
  template <typename T>
  T* As() {
    T* found = nullptr;
    auto probe = [&](auto& part) {
      if (!found && part) found = dynamic_cast<T*>(part.get());
    };
    probe(parts_.web);
    probe(parts_.opener);
    probe(parts_.appServices);
    probe(parts_.productAnalytics);
    probe(parts_.attribution);
    probe(parts_.social);
    probe(parts_.consent);
    probe(parts_.ads);
    probe(parts_.audioAd);
    return found;
  }

  // The services the game uses; none until the program (or a test) sets them.
  static PlatformServices* Current();
  static void SetCurrent(std::shared_ptr<PlatformServices> services);

  // "house" (the default), "off"; read from "ads" (a text) or "ads.provider".
  static std::string AdsProviderFromConfig();

 private:
  // The recorder outlives the parts that record into it.
  std::unique_ptr<ServiceRecorder> recorder_;
  Parts parts_;
  bool dumpRegistered_ = false;
  bool drainsQueue_ = true;
};
