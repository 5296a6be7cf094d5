#pragma once
// Opens a web address in the player's browser or store program (links of the consent dialog, the
// store page of the rate prompt, a promoted app). Addresses can come from outside (a promotions
// answer), so only https: addresses are opened; anything else is refused with a log line.
#include <string>
#include <string_view>

class IAddressOpener {
 public:
  virtual ~IAddressOpener() = default;
  // True when the address was handed to the desktop; false (with one log line) when it was refused
  // or could not be handed over.
  virtual bool Open(std::string_view url) = 0;
  virtual std::string_view ServiceName() const = 0;
};
