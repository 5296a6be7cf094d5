/*
 * Turns a reached level or a closed interstitial into one attribution event. Both senders look up
 * a token and hand it to Send, which drops the event when the token is empty or there are no
 * platform services, and otherwise records it before tracking it. Nothing is remembered between
 * calls, so calling a sender twice sends twice.
 */
#include "services/AdjustEvents.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/PlatformConfig.h"
#include "platform/PlatformServices.h"
#include "progress/GameSettings.h"

namespace {

struct Milestone {
  int level;
  const char* key;
  const char* issued;  // the token issued for this game
};

constexpr Milestone kMilestones[] = {
    {20, "attribution.milestone_20", "q7d2kx"},     {50, "attribution.milestone_50", "b3m9te"},
    {100, "attribution.milestone_100", "w1z6hn"},   {250, "attribution.milestone_250", "p4c8ry"},
    {500, "attribution.milestone_500", "k9v2ls"},   {750, "attribution.milestone_750", "e5x7ua"},
    {1000, "attribution.milestone_1000", "j2n4fo"},
};
constexpr const char* kInterstitialKey = "attribution.interstitial";
constexpr const char* kInterstitialIssued = "t8g3yb";

void Send(std::string_view what, const std::string& token, nlohmann::json details) {
  PlatformServices* services = PlatformServices::Current();
  // The empty token ends the call for a level without a milestone, so callers need no check of
  // their own.
  if (!services || token.empty()) return;
  // The record gets only the hidden form; the plain token goes to TrackEvent alone.
  details["token"] = ServiceRecorder::Hidden(token);
  services->recorder().Record("attribution-events", what, std::move(details));
  services->attribution().TrackEvent(token);
}

}  // namespace

std::string AdjustEvents::MilestoneToken(int level) {
  // Only an exact level matches: 50 finds its row, 51 falls through to the empty string.
  for (const Milestone& m : kMilestones)
    if (m.level == level) return PlatformConfig::GetSecret(m.key, m.issued);
  return {};
}

std::string AdjustEvents::InterstitialToken() {
  return PlatformConfig::GetSecret(kInterstitialKey, kInterstitialIssued);
}

void AdjustEvents::ControlForClassicModeAdjustEvent(int cLevel) {
  if (GameSettings::SelectedPathIndex() != 0) return;
  Send("milestone", MilestoneToken(cLevel), {{"level", cLevel}});
}

void AdjustEvents::SendInterstitialEvent() {
  Send("interstitial", InterstitialToken(), nlohmann::json::object());
}
