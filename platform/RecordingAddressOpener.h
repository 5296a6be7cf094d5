#pragma once
// The address opener of tests: checks addresses as the real one does and keeps those it would open.
#include <string>
#include <vector>

#include "platform/IAddressOpener.h"

class RecordingAddressOpener : public IAddressOpener {
 public:
  bool Open(std::string_view url) override;
  std::string_view ServiceName() const override { return "recording"; }

  const std::vector<std::string>& opened() const { return opened_; }
  int refused() const { return refused_; }
  // Makes every later Open fail as if the desktop had no program for it.
  void SetBroken(bool broken) { broken_ = broken; }

 private:
  std::vector<std::string> opened_;
  int refused_ = 0;
  bool broken_ = false;
};
