#pragma once
// The key material of the protected preference store. Entries written with one set of values can be
// read back only with the same set, so the built-in values below must never change between versions;
// a settings file may replace them (for a build that wants its own), never the code.
#include <string>

class SecurityStoredData {
 public:
  // The built-in values, shared with the store's settings lookup so both always agree.
  static constexpr const char* kDefaultPrefix = "qT7#kLv";      // 7 characters
  static constexpr const char* kDefaultSuffix = "Zr!4mW9@xPe";  // 11 characters
  static constexpr const char* kDefaultSeparator = " h&2Nq$ ";  // 8 characters, a space at each end
  static constexpr int kDefaultPassword = 1529473671;           // 0x5B29EA87: rotates by 7 bits

  SecurityStoredData();
  void SetData(std::string _prefix, std::string _suffix, int _password, bool _convert);

  std::string prefix;
  std::string suffix;
  bool convertUnsecuredData = false;
  int password = 0;
};
