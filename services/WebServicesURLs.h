#pragma once
// The promotions service's endpoints: its base address (the setting promotions.base_url, kept out of
// the log; none compiled in, so a game without it asks nothing) followed by each endpoint's path.
#include <string>

class WebServicesURLs {
 public:
  static constexpr const char* kFlagPath = "/promotions/flag.php";
  static constexpr const char* kCrossAdsPath = "/promotions/cross.php";
  static constexpr const char* kAdsWightPath = "/promotions/wights.php";

  // Empty when no base address is set.
  static std::string BaseUrl();
  static std::string FLAG_URL();
  static std::string CROSS_ADS_URL();
  // No request is made to it; it is kept so the endpoint table is whole.
  static std::string ADS_WIGHT_URL();
};
