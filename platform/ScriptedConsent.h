#pragma once
// The consent layer of tests: what the update finds, whether it fails, and how the forms are
// answered all come from the script; callbacks run at the next Update, on the main thread or, on
// request, on a thread of their own (as outside SDKs do), which Update waits for before it returns.
#include <optional>
#include <string>
#include <vector>

#include "platform/IConsentInformation.h"

class ScriptedConsent : public IConsentInformation {
 public:
  struct Script {
    std::optional<FormError> updateError;  // the update fails with this
    ConsentStatus statusAfterUpdate = ConsentStatus::NotRequired;
    bool formAvailable = true;
    std::optional<FormError> formError;  // loading or showing a form fails with this
    ConsentAnswer formAnswer =
        ConsentAnswer::Accept;  // how the player answers a form, when no presenter is set
    bool privacyOptionsRequired = false;
    bool callbacksOnOtherThread = false;
  };
  Script script;

  void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters, ConsentCallback done) override;
  ConsentStatus Status() const override { return status_; }
  bool CanRequestAds() const override;
  bool IsConsentFormAvailable() const override {
    return status_ != ConsentStatus::Unknown && script.formAvailable;
  }
  bool PrivacyOptionsRequired() const override { return script.privacyOptionsRequired; }
  void LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) override;
  void LoadConsentForm(ConsentCallback loaded) override;
  void ShowPrivacyOptionsForm(ConsentCallback dismissed) override;
  void Reset() override;
  std::string ConsentHashedDeviceId() const override { return "0123456789ABCDEF0123456789ABCDEF"; }
  void SetFormPresenter(ConsentFormPresenter presenter) override { presenter_ = std::move(presenter); }
  void Update(double seconds) override;
  std::string_view ServiceName() const override { return "scripted"; }
  nlohmann::json DumpState() const override;

  const std::vector<std::string>& calls() const { return calls_; }
  const std::optional<ConsentRequestParameters>& lastParameters() const { return lastParameters_; }
  // Forms shown, by kind, in order.
  const std::vector<ConsentFormKind>& formsShown() const { return formsShown_; }
  // Whether the last callback ran on a thread other than the one that called Update.
  bool lastCallbackOffThread() const { return lastOffThread_; }

 private:
  void Later(ConsentCallback callback, std::optional<FormError> error);
  void ShowForm(ConsentFormKind kind, ConsentCallback dismissed);
  void Answered(ConsentFormKind kind, ConsentAnswer answer, ConsentCallback dismissed);

  ConsentFormPresenter presenter_;
  ConsentStatus status_ = ConsentStatus::Unknown;
  std::vector<std::string> calls_;
  std::optional<ConsentRequestParameters> lastParameters_;
  std::vector<ConsentFormKind> formsShown_;
  std::vector<std::pair<ConsentCallback, std::optional<FormError>>> waiting_;
  bool lastOffThread_ = false;
};
