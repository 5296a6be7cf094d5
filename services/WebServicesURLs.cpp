/*
 * Builds each endpoint's address on demand by reading the base setting, trimming its trailing
 * slashes and appending a path that brings its own leading slash.
 */
#include "services/WebServicesURLs.h"

#include "platform/PlatformConfig.h"

namespace {
std::string Join(const std::string& path) {
  std::string base = WebServicesURLs::BaseUrl();
  // Without a base the result is empty, not a bare path.
  if (base.empty()) return {};
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path;
}
}  // namespace

std::string WebServicesURLs::BaseUrl() {
  return PlatformConfig::GetSecret("promotions.base_url", "");
}

std::string WebServicesURLs::FLAG_URL() {
  return Join(kFlagPath);
}

std::string WebServicesURLs::CROSS_ADS_URL() {
  return Join(kCrossAdsPath);
}

std::string WebServicesURLs::ADS_WIGHT_URL() {
  return Join(kAdsWightPath);
}
