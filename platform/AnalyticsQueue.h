#pragma once
// The analytics events of every service, kept as JSON lines in the profile folder and sent in
// batches to the configured address, if there is one.
//
// On disk (folder "analytics" of the profile):
//   events-<first seq>.jsonl  append-only segments; a new one starts when the current one would pass
//                             the size limit. Each line is one event, written with one write() call.
//   sent.json                 how far the server has acknowledged: {"segment": <first seq>, "offset":
//   <bytes>},
//                             replaced atomically (write a temporary file, rename) after a 2xx answer.
//   install-id                a random id made once; event ids are "<install id>-<seq>".
// A kill at any moment loses nothing that was written: a line cut short by the kill is trimmed when
// the queue opens again, and is never sent because only complete lines are read. A batch whose
// answer came but whose acknowledgement was not yet renamed into place is sent again with the same
// ids, which the server drops as duplicates; nothing else is sent twice.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/IWebRequests.h"

class ServiceRecorder;

class AnalyticsQueue {
 public:
  struct Settings {
    std::string uploadUrl;                       // empty: events stay on disk only
    uint64_t maxFileBytes = uint64_t(10) << 20;  // a segment is closed before it passes this
    int maxFiles = 10;                           // segments kept at most; the oldest goes first
    int batchEvents = 100;                       // events per POST at most
    size_t batchBytes = size_t(512) << 10;       // body size per POST at most (well under the text cap)
    double batchIntervalSeconds = 30;            // wait after the queue was emptied before the next POST
    double retrySeconds = 10;                    // first wait after a failed POST; doubles up to the next
    double maxRetrySeconds = 600;
  };
  // analytics.upload_url, analytics.max_file_bytes, analytics.max_files, analytics.batch_events,
  // analytics.batch_interval_seconds.
  static Settings SettingsFromConfig();

  // Opens (or creates) the folder. `web` may be null when nothing is ever sent. When the folder cannot
  // be written, events are counted but not kept, with one log line.
  AnalyticsQueue(std::filesystem::path folder, Settings settings, IWebRequests* web,
                 ServiceRecorder* recorder = nullptr);
  ~AnalyticsQueue();
  AnalyticsQueue(const AnalyticsQueue&) = delete;
  AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

  // The folder of a profile.
  static std::filesystem::path FolderIn(const std::filesystem::path& profile);

  // Appends one event. `service` tags where it came from ("analytics", "product-analytics",
  // "attribution", "social"); `params` is an object of numbers, texts and booleans. Returns its
  // sequence number, or 0 when it was refused (a bad name or parameters, with a log line). The
  // services record their own calls; the queue records only its uploads, so a token passed as a
  // parameter never reaches the dump.
  uint64_t Append(std::string_view service, std::string_view name, const nlohmann::json& params);

  // Main thread, once a frame, with the real seconds since the last call: starts the next POST when
  // one is due. The answer comes through the web layer's Poll.
  void Update(double seconds);

  bool uploading() const { return !settings_.uploadUrl.empty() && web_ != nullptr; }
  bool HasUnsent() const;
  bool postInFlight() const { return inFlight_ != 0; }
  uint64_t lastSeq() const { return nextSeq_ - 1; }
  const std::string& installId() const { return installId_; }
  const std::filesystem::path& folder() const { return folder_; }
  const Settings& settings() const { return settings_; }
  // Complete events on disk not yet acknowledged by the server.
  uint64_t CountUnsent() const;
  nlohmann::json DumpState() const;

  static bool IsValidName(std::string_view name);

 private:
  struct Position {
    uint64_t segment = 0;  // first seq of the segment, its name
    uint64_t offset = 0;
  };
  void Open();
  void LoadSent();
  bool CommitSent(Position p);
  void StartSegment(uint64_t firstSeq);
  void Prune();
  void StartPost();
  void OnPostAnswer(const WebResponse& response, Position end, int events);
  std::filesystem::path SegmentPath(uint64_t first) const;
  std::vector<uint64_t> Segments() const;

  std::filesystem::path folder_;
  Settings settings_;
  IWebRequests* web_;
  ServiceRecorder* recorder_;
  bool writable_ = false;
  std::string installId_;
  int fd_ = -1;           // the current segment, open for appending
  uint64_t current_ = 0;  // its first seq
  uint64_t currentSize_ = 0;
  uint64_t nextSeq_ = 1;
  Position sent_;
  double now_ = 0;
  double nextPostAt_ = 0;
  double retryDelay_ = 0;
  WebRequestId inFlight_ = 0;
  bool failureLogged_ = false;
  uint64_t sentEvents_ = 0;  // acknowledged by the server in this run
};
