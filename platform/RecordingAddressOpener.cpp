/*
 * Checks for https: before the broken flag, so refused() counts a bad address even while the
 * opener is broken.
 */
#include "platform/RecordingAddressOpener.h"

#include "engine/Debug.h"
#include "platform/IWebRequests.h"

bool RecordingAddressOpener::Open(std::string_view url) {
  if (!IWebRequests::IsHttpsAddress(url)) {
    ++refused_;
    // Only the length is logged, never the address.
    engine::Debug::LogWarning("open address: refused an address that is not https: (" +
                              std::to_string(url.size()) + " characters)");
    return false;
  }
  if (broken_) {
    engine::Debug::LogWarning("open address: the desktop could not open it");
    return false;
  }
  opened_.emplace_back(url);
  return true;
}
