#pragma once
// The attribution events the game sends: the progress milestones of the path titled "Challenge" and
// the event after each interstitial that was shown and closed. Each event is named by a token the
// attribution service issued; the tokens are settings (attribution.milestone_20 ... _1000,
// attribution.interstitial) with our issued values compiled in, and are never logged or recorded.
#include <string>

class AdjustEvents {
 public:
  // The highest levels that have a milestone, in order.
  static constexpr int kMilestoneLevels[] = {20, 50, 100, 250, 500, 750, 1000};

  // The milestone token of a newly reached level; empty for a level without one.
  static std::string MilestoneToken(int level);
  static std::string InterstitialToken();

  // The win check raised the highest level of the selected path to `cLevel`: its milestone goes to
  // the attribution service, in the "Challenge" path only.
  static void ControlForClassicModeAdjustEvent(int cLevel);
  // An interstitial was shown and closed: the ad manager calls this from its closing callback, once
  // per interstitial (never for one that did not load or failed to display).
  static void SendInterstitialEvent();
};
