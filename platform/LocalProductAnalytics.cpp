/*
 * Turns level starts and completions into JSON records that go to the recorder and to the queue,
 * each skipped when null. Both events carry the environment, which Initialize stores only in a
 * call deferred through later_ and driven by Update, so an event sent before that call has run
 * carries an empty one.
 */
#include "platform/LocalProductAnalytics.h"

#include "platform/AnalyticsQueue.h"
#include "platform/ServiceRecorder.h"

using nlohmann::json;

void LocalProductAnalytics::Initialize(std::string environment, std::function<void()> onSuccess,
                                       std::function<void(const std::string&)> onError) {
  if (recorder_) recorder_->Record("product-analytics", "Initialize", {{"environment", environment}});
  later_.Add(0, [this, environment = std::move(environment), onSuccess = std::move(onSuccess)] {
    environment_ = environment;
    initialized_ = true;
    if (onSuccess) onSuccess();
  });
}

void LocalProductAnalytics::LevelStart(std::string_view levelName, int levelIndex) {
  const json params = {{"level_name", levelName}, {"level_index", levelIndex}, {"environment", environment_}};
  if (recorder_) recorder_->Record("product-analytics", "LevelStart", params);
  if (queue_) queue_->Append("product-analytics", "level_start", params);
}

void LocalProductAnalytics::LevelComplete(std::string_view levelName, int levelIndex, const json& params) {
  // Anything but an object counts as no parameters. The three fixed keys are written last, so they
  // replace a caller's entries of the same name.
  json all = params.is_object() ? params : json::object();
  all["level_name"] = levelName;
  all["level_index"] = levelIndex;
  all["environment"] = environment_;
  if (recorder_) recorder_->Record("product-analytics", "LevelComplete", all);
  if (queue_) queue_->Append("product-analytics", "level_complete", all);
}
