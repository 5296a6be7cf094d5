#pragma once
// The consent layer of the desktop game. Where the player is comes from the settings
// (consent.geography, "not_eea" by default: our own ads use no personal data, so nothing needs
// asking unless the player says otherwise), or from the request's debug geography on a listed test
// device. The player's answer to the consent form is kept in the profile, so it is asked once.
// Answers come on the main thread, from Update().
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/IConsentInformation.h"

class ServiceRecorder;

class LocalConsent : public IConsentInformation {
 public:
  struct Settings {
    DebugGeography geography = DebugGeography::NotEEA;
    std::filesystem::path answerFile;  // empty: answers last for this run only
    std::string deviceId;              // empty: made from the machine's id
  };
  // consent.geography, consent.device_id; the answer is "consent.json" in the profile folder.
  static Settings SettingsFromConfig(const std::filesystem::path& profileFolder);

  explicit LocalConsent(Settings settings, ServiceRecorder* recorder = nullptr);

  void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters, ConsentCallback done) override;
  ConsentStatus Status() const override { return status_; }
  bool CanRequestAds() const override;
  bool IsConsentFormAvailable() const override;
  bool PrivacyOptionsRequired() const override;
  void LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) override;
  void LoadConsentForm(ConsentCallback loaded) override;
  void ShowPrivacyOptionsForm(ConsentCallback dismissed) override;
  void Reset() override;
  std::string ConsentHashedDeviceId() const override { return deviceId_; }
  void SetFormPresenter(ConsentFormPresenter presenter) override { presenter_ = std::move(presenter); }
  void Update(double seconds) override;
  std::string_view ServiceName() const override { return "local"; }
  nlohmann::json DumpState() const override;

  DebugGeography geography() const { return geography_; }
  // The stored answer: none until the player answered a form.
  std::optional<bool> accepted() const { return accepted_; }

 private:
  void Answer(ConsentCallback callback, std::optional<FormError> error);
  void Present(ConsentFormKind kind, ConsentCallback dismissed);
  void Store();
  void Load();
  void Recompute();

  Settings settings_;
  ServiceRecorder* recorder_;
  ConsentFormPresenter presenter_;
  std::string deviceId_;
  DebugGeography geography_ = DebugGeography::NotEEA;
  ConsentStatus status_ = ConsentStatus::Unknown;
  std::optional<bool> accepted_;
  bool formOpen_ = false;
  std::vector<std::pair<ConsentCallback, std::optional<FormError>>> answers_;
  // The dialog may hold a form's answer callback longer than this object lives.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
