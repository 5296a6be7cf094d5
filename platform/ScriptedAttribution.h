#pragma once
// Attribution of tests: keeps every token tracked, in order.
#include <string>
#include <vector>

#include "platform/IAttribution.h"

class ScriptedAttribution : public IAttribution {
 public:
  void TrackEvent(std::string_view token) override {
    if (!token.empty()) tokens_.emplace_back(token);
  }
  std::string_view ServiceName() const override { return "scripted"; }
  const std::vector<std::string>& tokens() const { return tokens_; }

 private:
  std::vector<std::string> tokens_;
};
