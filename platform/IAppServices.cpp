/*
 * Gives the dependency and fetch statuses their names as text.
 */
#include "platform/IAppServices.h"

const char* IAppServices::StatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailableOther:
      break;
  }
  return "UnavailableOther";
}

// Pending leaves the switch and shares the final return, so a value outside the enumeration also
// reads as "Pending"; the dependency version does the same with "UnavailableOther".
const char* IAppServices::StatusName(FetchStatus status) {
  switch (status) {
    case FetchStatus::Success:
      return "Success";
    case FetchStatus::Failure:
      return "Failure";
    case FetchStatus::Throttled:
      return "Throttled";
    case FetchStatus::Pending:
      break;
  }
  return "Pending";
}
