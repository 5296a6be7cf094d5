/*
 * Simulates a consent flow whose status changes at once while its callbacks wait for Update.
 * Requests and form answers end in Later, which queues a callback with its optional error. Forms
 * pass through ShowForm, answered by the presenter if one is set and otherwise by the script, and
 * Answered turns the reply into a status.
 */
#include "platform/ScriptedConsent.h"

#include <thread>

using nlohmann::json;

void ScriptedConsent::Later(ConsentCallback callback, std::optional<FormError> error) {
  waiting_.emplace_back(std::move(callback), std::move(error));
}

void ScriptedConsent::RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                               ConsentCallback done) {
  calls_.push_back("RequestConsentInfoUpdate");
  lastParameters_ = parameters;
  // The new status is visible before the callback runs. A failed update keeps the previous status,
  // so consent obtained earlier still allows ads.
  if (!script.updateError) status_ = script.statusAfterUpdate;
  Later(std::move(done), script.updateError);
}

bool ScriptedConsent::CanRequestAds() const {
  return status_ == ConsentStatus::Obtained || status_ == ConsentStatus::NotRequired;
}

void ScriptedConsent::Answered(ConsentFormKind kind, ConsentAnswer answer, ConsentCallback dismissed) {
  // Any answer but Dismiss counts as obtained; a dismissed consent form leaves the status as it
  // was. The privacy options form never changes it.
  if (kind == ConsentFormKind::Consent && answer != ConsentAnswer::Dismiss) status_ = ConsentStatus::Obtained;
  Later(std::move(dismissed), std::nullopt);
}

void ScriptedConsent::ShowForm(ConsentFormKind kind, ConsentCallback dismissed) {
  formsShown_.push_back(kind);
  if (!presenter_) return Answered(kind, script.formAnswer, std::move(dismissed));
  // The answer may come long after this returns, so this object must outlive the form. The
  // presenter must answer only once, because the first answer moves the callback out of the
  // closure.
  presenter_(kind, [this, kind, dismissed = std::move(dismissed)](ConsentAnswer answer) mutable {
    Answered(kind, answer, std::move(dismissed));
  });
}

void ScriptedConsent::LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) {
  calls_.push_back("LoadAndShowConsentFormIfRequired");
  // Checked before formError: when no consent is required, the callback gets no error and no form
  // is recorded, even if the script holds a form error.
  if (status_ != ConsentStatus::Required) return Later(std::move(dismissed), std::nullopt);
  if (script.formError) return Later(std::move(dismissed), script.formError);
  ShowForm(ConsentFormKind::Consent, std::move(dismissed));
}

void ScriptedConsent::LoadConsentForm(ConsentCallback loaded) {
  calls_.push_back("LoadConsentForm");
  Later(std::move(loaded), script.formError);
}

void ScriptedConsent::ShowPrivacyOptionsForm(ConsentCallback dismissed) {
  calls_.push_back("ShowPrivacyOptionsForm");
  if (script.formError) return Later(std::move(dismissed), script.formError);
  ShowForm(ConsentFormKind::PrivacyOptions, std::move(dismissed));
}

void ScriptedConsent::Reset() {
  calls_.push_back("Reset");
  // Callbacks already queued, the call list and the last parameters survive a reset.
  status_ = ConsentStatus::Unknown;
}

void ScriptedConsent::Update(double) {
  // The queue is taken whole, so a request made inside a callback is answered at the next Update,
  // not in this loop.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  const auto main = std::this_thread::get_id();
  for (auto& [callback, error] : waiting) {
    if (!callback) continue;
    if (script.callbacksOnOtherThread) {
      std::thread::id ran;
      std::thread worker([&] {
        ran = std::this_thread::get_id();
        callback(error);
      });
      // Joining before the next callback keeps them one at a time and in order. It also makes
      // reading ran safe and keeps the locals captured by reference alive while the worker uses
      // them.
      worker.join();
      lastOffThread_ = ran != main;
    } else {
      callback(error);
      lastOffThread_ = false;
    }
  }
}

json ScriptedConsent::DumpState() const {
  return {{"provider", "scripted"}, {"status", StatusName(status_)}, {"canRequestAds", CanRequestAds()}};
}
