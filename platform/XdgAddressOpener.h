#pragma once
// Opens addresses with the desktop's `xdg-open`, started directly with an argument vector (never
// through a shell), so nothing in an address can change what runs. The program is not waited for: a
// browser may take seconds to come up, and the frame goes on; finished children are reaped later.
#include <sys/types.h>
#include <string>
#include <vector>

#include "platform/IAddressOpener.h"

class XdgAddressOpener : public IAddressOpener {
 public:
  // Looked up in PATH unless it holds a slash.
  explicit XdgAddressOpener(std::string program = "xdg-open");
  ~XdgAddressOpener() override;

  bool Open(std::string_view url) override;
  std::string_view ServiceName() const override { return "xdg-open"; }

  // Collects children that have ended; returns how many are still running.
  size_t Reap();

 private:
  std::string program_;
  std::vector<pid_t> children_;
};
