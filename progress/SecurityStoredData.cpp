/*
 * Starts the key material from built-in values with conversion off; SetData replaces all four
 * fields together, taking over the passed texts.
 */
#include "progress/SecurityStoredData.h"

#include <utility>

SecurityStoredData::SecurityStoredData()
    : prefix(kDefaultPrefix),
      suffix(kDefaultSuffix),
      convertUnsecuredData(false),
      password(kDefaultPassword) {}

void SecurityStoredData::SetData(std::string _prefix, std::string _suffix, int _password, bool _convert) {
  prefix = std::move(_prefix);
  suffix = std::move(_suffix);
  password = _password;
  convertUnsecuredData = _convert;
}
