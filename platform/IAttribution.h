#pragma once
// The attribution service: events named by the token the service issued for them. Tokens are kept
// out of the log and the dump.
#include <string_view>

class IAttribution {
 public:
  virtual ~IAttribution() = default;
  // An empty token sends nothing.
  virtual void TrackEvent(std::string_view token) = 0;
  virtual std::string_view ServiceName() const = 0;
};
