#pragma once
// The consent layer: where the player is and what they agreed to, asked before any ad is requested.
// A consent-information update says whether consent is required; the consent form asks for it and
// the privacy-options form lets the player change it later. The forms are drawn by the game: the
// layer hands them to a presenter (the game's dialog), which answers once the player has chosen.
//
// Callbacks carry an error or none. Where they run depends on the provider: the local one answers on
// the main thread from Update(); outside SDKs (and the scripted double, on request) answer on threads
// of their own, so callers that touch the game move their work to the main thread (MainThreadQueue).
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
enum class DebugGeography { Disabled, EEA, NotEEA, RegulatedUSState, Other };

struct ConsentDebugSettings {
  DebugGeography geography = DebugGeography::Disabled;
  // Debug settings apply only on these devices (by ConsentHashedDeviceId).
  std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  ConsentDebugSettings debug;
};

struct FormError {
  int code = 0;
  std::string message;
};

using ConsentCallback = std::function<void(const std::optional<FormError>& error)>;

enum class ConsentFormKind { Consent, PrivacyOptions };
// What the player did with a form: agreed, declined, or closed it without choosing.
enum class ConsentAnswer { Accept, Reject, Dismiss };
// Shows a form; calls `answer` once, when the player has chosen (from the main thread).
using ConsentFormPresenter =
    std::function<void(ConsentFormKind kind, std::function<void(ConsentAnswer)> answer)>;

class IConsentInformation {
 public:
  virtual ~IConsentInformation() = default;

  virtual void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters, ConsentCallback done) = 0;
  virtual ConsentStatus Status() const = 0;
  // True once consent is obtained or not required.
  virtual bool CanRequestAds() const = 0;
  virtual bool IsConsentFormAvailable() const = 0;
  // Whether the player must be offered the privacy-options form (a regulated US state, or consent given).
  virtual bool PrivacyOptionsRequired() const = 0;
  // Shows the consent form when consent is required; `dismissed` runs when it closed (or at once
  // when there was nothing to show).
  virtual void LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) = 0;
  virtual void LoadConsentForm(ConsentCallback loaded) = 0;
  virtual void ShowPrivacyOptionsForm(ConsentCallback dismissed) = 0;
  // Forgets the stored answer (for testing the flow again).
  virtual void Reset() = 0;
  // The id debug settings name this device by: 32 upper-case hexadecimal digits.
  virtual std::string ConsentHashedDeviceId() const = 0;

  // The game's dialog; without one no form can be shown (the calls answer with an error).
  virtual void SetFormPresenter(ConsentFormPresenter presenter) = 0;
  virtual void Update(double seconds) = 0;
  virtual std::string_view ServiceName() const = 0;
  virtual nlohmann::json DumpState() const = 0;

  static const char* StatusName(ConsentStatus status);
  static const char* GeographyName(DebugGeography geography);
  // "eea", "not_eea", "regulated_us_state", "other"; none for anything else.
  static std::optional<DebugGeography> ParseGeography(std::string_view text);
};
