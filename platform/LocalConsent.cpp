/*
 * Holds a consent status that starts as Unknown and is settled by RequestConsentInfoUpdate from
 * the geography in force and the remembered answer. The form methods check that status and either
 * open a form through the presenter or report why none is shown. An accept or reject is stored and
 * the status recomputed before the caller hears of it. Outcomes are queued by Answer and handed
 * out by Update, so no caller's callback runs inside the call that caused it.
 */
#include "platform/LocalConsent.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "engine/Debug.h"
#include "platform/PlatformConfig.h"
#include "platform/ServiceRecorder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Either letter case passes, so callers convert the id with Upper before keeping it. The cast
// matters because isxdigit is undefined for negative char values.
bool IsDeviceId(const std::string& s) {
  return s.size() == 32 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

// The machine's id (32 hexadecimal digits on systemd machines), in the form the debug settings use.
std::string MachineDeviceId() {
  // The first file whose leading word is a well-formed id wins; one that is missing or malformed
  // just moves the search on.
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(file);
    std::string id;
    if (in >> id && IsDeviceId(id)) return Upper(id);
  }
  return std::string(32, '0');
}

}  // namespace

// A malformed value is reported and leaves the default in place: NotEEA for the geography, an
// empty device id that the constructor then fills in.
LocalConsent::Settings LocalConsent::SettingsFromConfig(const fs::path& profileFolder) {
  Settings s;
  if (PlatformConfig::HasKey("consent.geography")) {
    const std::string text = PlatformConfig::GetString("consent.geography", "not_eea");
    if (auto g = ParseGeography(text))
      s.geography = *g;
    else
      PlatformConfig::WarnMalformed("consent.geography",
                                    "must be \"eea\", \"not_eea\", \"regulated_us_state\" or \"other\"");
  }
  if (PlatformConfig::HasKey("consent.device_id")) {
    const std::string id = PlatformConfig::GetString("consent.device_id", "");
    if (IsDeviceId(id))
      s.deviceId = Upper(id);
    else
      PlatformConfig::WarnMalformed("consent.device_id", "must be 32 hexadecimal digits");
  }
  if (!profileFolder.empty()) s.answerFile = profileFolder / "consent.json";
  return s;
}

LocalConsent::LocalConsent(Settings settings, ServiceRecorder* recorder)
    : settings_(std::move(settings)), recorder_(recorder) {
  // Only the remembered answer is restored here. The status stays Unknown until the first
  // RequestConsentInfoUpdate, even when an answer was loaded.
  deviceId_ = settings_.deviceId.empty() ? MachineDeviceId() : settings_.deviceId;
  geography_ = settings_.geography;
  Load();
}

void LocalConsent::Load() {
  if (settings_.answerFile.empty()) return;
  std::error_code ec;
  if (!fs::exists(settings_.answerFile, ec)) return;
  std::ifstream in(settings_.answerFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
  // ends at the warning below.
  const json j = json::parse(text.str(), nullptr, false);
  if (j.is_object() && j.contains("accepted") && j["accepted"].is_boolean()) {
    accepted_ = j["accepted"].get<bool>();
    return;
  }
  engine::Debug::LogWarning("consent: the stored answer cannot be read; the player is asked again");
}

void LocalConsent::Store() {
  if (settings_.answerFile.empty() || !accepted_) return;
  // The answer goes to a side file first and replaces the old one by renaming, so a failed write
  // leaves the earlier answer intact. The inner block closes the stream before the rename.
  const fs::path tmp = settings_.answerFile.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << json{{"accepted", *accepted_}}.dump();
    if (!out.flush()) {
      engine::Debug::LogWarning("consent: the answer could not be stored; it lasts for this run");
      return;
    }
  }
  std::error_code ec;
  fs::rename(tmp, settings_.answerFile, ec);
  if (ec) engine::Debug::LogWarning("consent: the answer could not be stored; it lasts for this run");
}

// Tests whether there is an answer, not what it was: in the EEA a stored false gives Obtained, and
// no answer gives Required. Unknown is left alone, so an answer alone cannot stand in for the
// update request.
void LocalConsent::Recompute() {
  if (status_ == ConsentStatus::Unknown) return;
  if (geography_ == DebugGeography::EEA)
    status_ = accepted_ ? ConsentStatus::Obtained : ConsentStatus::Required;
  else
    status_ = ConsentStatus::NotRequired;
}

void LocalConsent::RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                            ConsentCallback done) {
  const auto& ids = parameters.debug.testDeviceHashedIds;
  // A debug geography counts only when this device's id is listed. With EEA requested on an
  // unlisted device and NotEEA in the settings, the result is NotEEA and the status NotRequired.
  const bool testDevice = std::find(ids.begin(), ids.end(), deviceId_) != ids.end();
  geography_ = parameters.debug.geography != DebugGeography::Disabled && testDevice
                   ? parameters.debug.geography
                   : settings_.geography;
  if (recorder_)
    recorder_->Record("consent", "RequestConsentInfoUpdate",
                      {{"underAge", parameters.tagForUnderAgeOfConsent},
                       {"debugGeography", GeographyName(parameters.debug.geography)},
                       {"testDevice", testDevice}});
  status_ = ConsentStatus::NotRequired;  // anything but Unknown, so Recompute settles it
  Recompute();
  Answer(std::move(done), std::nullopt);
}

// Obtained counts here after a rejection as well as an acceptance; accepted() tells the two apart.
bool LocalConsent::CanRequestAds() const {
  return status_ == ConsentStatus::Obtained || status_ == ConsentStatus::NotRequired;
}

bool LocalConsent::PrivacyOptionsRequired() const {
  return status_ == ConsentStatus::Obtained ||
         (status_ != ConsentStatus::Unknown && geography_ == DebugGeography::RegulatedUSState);
}

bool LocalConsent::IsConsentFormAvailable() const {
  return presenter_ && status_ != ConsentStatus::Unknown &&
         (status_ == ConsentStatus::Required || PrivacyOptionsRequired());
}

void LocalConsent::Answer(ConsentCallback callback, std::optional<FormError> error) {
  answers_.emplace_back(std::move(callback), std::move(error));
}

// Callers must have checked presenter_ already, as it is called here without a test.
void LocalConsent::Present(ConsentFormKind kind, ConsentCallback dismissed) {
  if (formOpen_) return Answer(std::move(dismissed), FormError{3, "a form is already on screen"});
  // Set before the presenter runs, because a presenter may answer at once and the callback must
  // find the form open.
  formOpen_ = true;
  std::weak_ptr<bool> alive = alive_;
  presenter_(kind, [this, alive, kind, dismissed = std::move(dismissed)](ConsentAnswer answer) mutable {
    if (alive.expired() || !formOpen_) return;  // gone, or answered once already
    formOpen_ = false;
    // Dismissing changes neither answer nor status, so a required form stays Required and can be
    // shown again.
    if (answer != ConsentAnswer::Dismiss) {
      accepted_ = answer == ConsentAnswer::Accept;
      Store();
      Recompute();
    }
    if (recorder_)
      recorder_->Record("consent", "form-answered",
                        {{"form", kind == ConsentFormKind::Consent ? "consent" : "privacy-options"},
                         {"answer", answer == ConsentAnswer::Accept   ? "accept"
                                    : answer == ConsentAnswer::Reject ? "reject"
                                                                      : "dismiss"}});
    Answer(std::move(dismissed), std::nullopt);
  });
}

void LocalConsent::LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) {
  if (recorder_) recorder_->Record("consent", "LoadAndShowConsentFormIfRequired");
  // Unknown also ends here, without an error, just like a status that needs no form.
  if (status_ != ConsentStatus::Required) return Answer(std::move(dismissed), std::nullopt);
  if (!presenter_) return Answer(std::move(dismissed), FormError{1, "no consent form can be shown"});
  Present(ConsentFormKind::Consent, std::move(dismissed));
}

// Nothing is really loaded: this only reports whether a form could be shown.
void LocalConsent::LoadConsentForm(ConsentCallback loaded) {
  if (recorder_) recorder_->Record("consent", "LoadConsentForm");
  if (!presenter_) return Answer(std::move(loaded), FormError{1, "no consent form can be shown"});
  if (status_ == ConsentStatus::Unknown)
    return Answer(std::move(loaded), FormError{2, "the consent information was not updated first"});
  Answer(std::move(loaded), std::nullopt);
}

void LocalConsent::ShowPrivacyOptionsForm(ConsentCallback dismissed) {
  if (recorder_) recorder_->Record("consent", "ShowPrivacyOptionsForm");
  if (!presenter_) return Answer(std::move(dismissed), FormError{1, "no privacy options form can be shown"});
  if (!PrivacyOptionsRequired())
    return Answer(std::move(dismissed), FormError{4, "privacy options are not required"});
  Present(ConsentFormKind::PrivacyOptions, std::move(dismissed));
}

// The geography, an open form and queued callbacks are left as they are; the status needs a new
// update request.
void LocalConsent::Reset() {
  if (recorder_) recorder_->Record("consent", "Reset");
  accepted_.reset();
  status_ = ConsentStatus::Unknown;
  std::error_code ec;
  if (!settings_.answerFile.empty()) fs::remove(settings_.answerFile, ec);
}

void LocalConsent::Update(double) {
  // The queue is emptied before any callback runs, since a callback may call back into this object
  // and add an answer. Such an answer waits for the next Update instead of disturbing this loop.
  auto answers = std::move(answers_);
  answers_.clear();
  for (auto& [callback, error] : answers)
    if (callback) callback(error);
}

// "accepted" is null until the player answers, which keeps "not asked yet" apart from a rejection.
json LocalConsent::DumpState() const {
  return {{"provider", "local"},
          {"geography", GeographyName(geography_)},
          {"status", StatusName(status_)},
          {"canRequestAds", CanRequestAds()},
          {"privacyOptionsRequired", PrivacyOptionsRequired()},
          {"answered", accepted_.has_value()},
          {"accepted", accepted_ ? json(*accepted_) : json(nullptr)},
          {"formOpen", formOpen_}};
}
