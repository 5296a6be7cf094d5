/*
 * Appends one queue entry per non-empty token and gives the recorder only the result of Hidden;
 * either pointer may be null.
 */
#include "platform/LocalAttribution.h"

#include "platform/AnalyticsQueue.h"
#include "platform/ServiceRecorder.h"

void LocalAttribution::TrackEvent(std::string_view token) {
  if (token.empty()) return;
  if (recorder_) recorder_->Record("attribution", "TrackEvent", {{"token", ServiceRecorder::Hidden(token)}});
  if (queue_) queue_->Append("attribution", "track", {{"token", token}});
}
