/*
 * Stores analytics events as JSON lines in numbered segment files and uploads them in batches.
 * Append writes each accepted event to the current segment, and Update drives the clock and starts
 * at most one POST at a time. The position in sent_, a segment and a byte offset, divides what is
 * acknowledged from what is still to go; it moves past uploaded events only after a successful
 * answer, so a failure or restart leads to sending again. Open restores this state from disk at
 * construction, and Prune limits the number of files, dropping the oldest even if unsent.
 */
#include "platform/AnalyticsQueue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "platform/PlatformConfig.h"
#include "platform/ServiceRecorder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Counts the whole serialized line with its newline. StartPost needs a full line to fit in one
// read of batchBytes, so that setting must not be smaller than this.
constexpr size_t kMaxLineBytes = 16 * 1024;
constexpr size_t kMaxParams = 25;
constexpr size_t kMaxTextParam = 1000;

// Reads from byte `from` to the end, or at most `most` bytes. A file that cannot be opened gives
// the same empty string as an empty one, and a read that reaches the end early is cut to what was
// there.
std::string ReadFile(const fs::path& file, uint64_t from = 0, size_t most = SIZE_MAX) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(std::streamoff(from));
  if (!in) return {};
  std::string out;
  if (most == SIZE_MAX) {
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  out.resize(most);
  in.read(out.data(), std::streamsize(most));
  out.resize(size_t(in.gcount()));
  return out;
}

// Writes the whole text to a temporary file beside `file`, flushes it to the disk and renames it
// over `file`, so a reader finds either the old content or the new one, never a part.
bool WriteAtomically(const fs::path& file, const std::string& text) {
  const fs::path tmp = file.string() + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal may interrupt the write before anything is written; that is a retry, not a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += size_t(n);
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  // The flush comes before the rename, so the new name is not given to content that failed to
  // reach the disk. On failure the old file stays in place.
  return synced && ::rename(tmp.c_str(), file.c_str()) == 0;
}

std::string UtcNow() {
  const auto now = engine::Clock::Now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = std::time_t(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[64];
  // Milliseconds since the epoch are split into whole seconds and a remainder: 1500 gives second 1
  // and the fraction .500.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms % 1000));
  return text;
}

std::string NewInstallId() {
  std::random_device device;
  std::string id;
  static const char* kHex = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) id += kHex[device() % 16];
  return id;
}

// Must accept exactly what NewInstallId makes, 32 lowercase hex digits. Anything else, even a
// trailing newline, makes Open replace the id.
bool IsInstallId(const std::string& s) {
  return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Parameters must be a flat object: nested objects, arrays and null values are refused. Null in
// place of the object means no parameters. Lengths are in bytes, not characters.
bool ParamsUsable(const json& params) {
  if (params.is_null()) return true;
  if (!params.is_object() || params.size() > kMaxParams) return false;
  for (auto it = params.begin(); it != params.end(); ++it) {
    if (it.key().empty() || it.key().size() > 64) return false;
    const json& v = *it;
    if (v.is_string()) {
      if (v.get_ref<const std::string&>().size() > kMaxTextParam) return false;
    } else if (!v.is_number() && !v.is_boolean()) {
      return false;
    }
  }
  return true;
}

template <typename T>
T Setting(const char* key, T fallback) {
  if (!PlatformConfig::HasKey(key)) return fallback;
  if constexpr (std::is_same_v<T, double>)
    return PlatformConfig::GetDouble(key, fallback);
  else
    return T(PlatformConfig::GetInt(key, int(fallback)));
}

}  // namespace

AnalyticsQueue::Settings AnalyticsQueue::SettingsFromConfig() {
  Settings s;
  if (PlatformConfig::HasKey("analytics.upload_url"))
    s.uploadUrl = PlatformConfig::GetSecret("analytics.upload_url", "");
  const double mb = Setting("analytics.max_file_mb", double(s.maxFileBytes) / (1 << 20));
  // A size of zero or less keeps the default. Fractions work: 0.5 gives 524288 bytes.
  if (mb > 0) s.maxFileBytes = uint64_t(mb * (1 << 20));
  s.maxFiles = std::max(1, Setting("analytics.max_files", s.maxFiles));
  // At least 1, because StartPost with a batch of no lines would make no progress and loop
  // forever.
  s.batchEvents = std::max(1, Setting("analytics.batch_events", s.batchEvents));
  s.batchIntervalSeconds = std::max(0.0, Setting("analytics.batch_interval_seconds", s.batchIntervalSeconds));
  return s;
}

fs::path AnalyticsQueue::FolderIn(const fs::path& profile) {
  return profile / "analytics";
}

AnalyticsQueue::AnalyticsQueue(fs::path folder, Settings settings, IWebRequests* web,
                               ServiceRecorder* recorder)
    : folder_(std::move(folder)), settings_(std::move(settings)), web_(web), recorder_(recorder) {
  Open();
}

AnalyticsQueue::~AnalyticsQueue() {
  // The answer of a POST still on its way must not reach a queue that is gone; the batch stays on
  // disk and goes again at the next start.
  if (inFlight_ != 0 && web_) web_->Cancel(inFlight_);
  if (fd_ >= 0) ::close(fd_);
}

// The number is that of the segment's first event, padded to twelve digits: 42 gives
// events-000000000042.jsonl. Segments relies on this exact shape of 25 characters.
fs::path AnalyticsQueue::SegmentPath(uint64_t first) const {
  char name[40];
  std::snprintf(name, sizeof name, "events-%012llu.jsonl", static_cast<unsigned long long>(first));
  return folder_ / name;
}

// Lists the first event numbers of the segments in ascending order, which is also the order the
// events were written in. Files with other names, such as the install id, are passed over, and a
// folder that cannot be read gives an empty list.
std::vector<uint64_t> AnalyticsQueue::Segments() const {
  std::vector<uint64_t> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != 25 || name.rfind("events-", 0) != 0 || name.substr(19) != ".jsonl") continue;
    const std::string digits = name.substr(7, 12);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    out.push_back(std::stoull(digits));
  }
  std::sort(out.begin(), out.end());
  return out;
}

void AnalyticsQueue::Open() {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path probe = folder_ / "install-id";
  installId_ = ReadFile(probe);
  // A valid id is kept from run to run, since event ids are built from it and the sequence number.
  // It is replaced only when missing or damaged.
  if (!IsInstallId(installId_)) {
    installId_ = NewInstallId();
    if (!WriteAtomically(probe, installId_)) {
      engine::Debug::LogWarning("analytics: the folder " + folder_.string() +
                                " cannot be written; events of this run are not kept");
      return;
    }
  }
  writable_ = true;
  // Must come before the segments are looked at, because the checks below compare them with sent_.
  LoadSent();

  std::vector<uint64_t> segments = Segments();
  if (segments.empty()) {
    // With no events on disk, numbering goes on from the recorded segment and not from 1. A record
    // of segment 40, offset 512 gives next number 40 and position 40, 0, as the new file will
    // start empty. Append creates that file when the first event comes.
    nextSeq_ = std::max<uint64_t>(1, sent_.segment);
    sent_ = {nextSeq_, 0};
    return;
  }
  current_ = segments.back();
  const fs::path file = SegmentPath(current_);
  std::string text = ReadFile(file);
  // A line cut short by a kill was never complete, so it was never sent: it goes.
  const size_t end = text.rfind('\n');
  const size_t keep = end == std::string::npos ? 0 : end + 1;
  if (keep != text.size()) {
    if (::truncate(file.c_str(), off_t(keep)) != 0)
      engine::Debug::LogWarning("analytics: an unfinished event could not be trimmed");
    text.resize(keep);
  }
  currentSize_ = keep;
  nextSeq_ = current_;
  if (keep > 0) {
    // Starts before the final newline to find the one that ends the line before it. For "a\nb\n",
    // keep is 4, the search from index 2 finds 1, and the last line starts at 2. With a single
    // line nothing is found and the text is read from 0.
    const size_t start = text.rfind('\n', keep - 2);
    const json last = json::parse(text.substr(start == std::string::npos ? 0 : start + 1), nullptr, false);
    if (last.is_object() && last.contains("seq") && last["seq"].is_number_unsigned())
      nextSeq_ = std::max(nextSeq_, last["seq"].get<uint64_t>() + 1);
    else
      nextSeq_ = current_ + uint64_t(std::count(text.begin(), text.end(), '\n'));
  }
  // Append mode puts each write at the current end of the file, so after Append cuts off a partial
  // line the next event starts right there.
  fd_ = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);

  // Acknowledgements that point past what is on disk cannot be right; sending again is safe (the
  // server drops the ids it has), skipping is not.
  if (sent_.segment > current_ || (sent_.segment == current_ && sent_.offset > currentSize_)) {
    engine::Debug::LogWarning(
        "analytics: the record of sent events does not match the events; they are sent again");
    sent_ = {segments.front(), 0};
  }
  // The recorded segment may already have been removed, for instance when a run ended between
  // Prune deleting a file and saving the new position. Reading then starts at the oldest segment
  // left.
  if (sent_.segment < segments.front()) sent_ = {segments.front(), 0};
  // Segments wholly acknowledged are no longer needed.
  for (uint64_t s : segments)
    if (s < sent_.segment) fs::remove(SegmentPath(s), ec);
}

void AnalyticsQueue::LoadSent() {
  const fs::path file = folder_ / "sent.json";
  std::error_code ec;
  // No record is normal before the first acknowledgement, so it gives no warning. In that case, as
  // with an unreadable record, sent_ keeps the value it had.
  if (!fs::exists(file, ec)) return;
  const json j = json::parse(ReadFile(file), nullptr, false);
  if (j.is_object() && j.contains("segment") && j["segment"].is_number_unsigned() && j.contains("offset") &&
      j["offset"].is_number_unsigned()) {
    sent_ = {j["segment"].get<uint64_t>(), j["offset"].get<uint64_t>()};
    return;
  }
  engine::Debug::LogWarning(
      "analytics: the record of sent events cannot be read; unsent events are sent again");
}

bool AnalyticsQueue::CommitSent(Position p) {
  // Memory moves on even if the write fails, so this run does not send the batch again. The next
  // start would read the older record and resend, which the event ids allow for.
  sent_ = p;
  if (!writable_) return false;
  const json j = {{"segment", p.segment}, {"offset", p.offset}};
  if (WriteAtomically(folder_ / "sent.json", j.dump())) return true;
  engine::Debug::LogWarning("analytics: the record of sent events could not be written");
  return false;
}

bool AnalyticsQueue::IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Closes the current segment and opens one named after the event about to be written. If the file
// cannot be opened, fd_ stays negative and the next Append tries again with its own number.
void AnalyticsQueue::StartSegment(uint64_t firstSeq) {
  if (fd_ >= 0) ::close(fd_);
  current_ = firstSeq;
  currentSize_ = 0;
  fd_ = ::open(SegmentPath(firstSeq).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) engine::Debug::LogWarning("analytics: a new events file could not be made");
  // Runs after current_ is set, so the new segment counts towards the limit but is not itself
  // removed.
  Prune();
}

// Removes the oldest segments until maxFiles remain. With a limit of 3 and segments 1, 50, 90 and
// 140, segment 1 goes, and a position inside it moves to 50, 0. The limit must be at least 1, so
// that a segment follows the one removed.
void AnalyticsQueue::Prune() {
  std::vector<uint64_t> segments = Segments();
  std::error_code ec;
  while (segments.size() > size_t(settings_.maxFiles) && segments.front() != current_) {
    const uint64_t oldest = segments.front();
    segments.erase(segments.begin());
    const uint64_t next = segments.front();
    if (uploading() && oldest >= sent_.segment) {
      // Only the part past the acknowledged offset counts as lost; segments after the position are
      // counted whole.
      const std::string rest = ReadFile(SegmentPath(oldest), oldest == sent_.segment ? sent_.offset : 0);
      const auto lost = std::count(rest.begin(), rest.end(), '\n');
      if (lost > 0)
        engine::Debug::LogWarning("analytics: " + std::to_string(lost) +
                                  " events never sent were dropped to keep the folder to " +
                                  std::to_string(settings_.maxFiles) + " files");
    }
    fs::remove(SegmentPath(oldest), ec);
    if (sent_.segment <= oldest) CommitSent({next, 0});
  }
}

// Returns the event's sequence number, or 0 when the event is refused. A number does not prove
// that the event is on disk: it is also returned when the folder is not writable or the write
// fails.
uint64_t AnalyticsQueue::Append(std::string_view service, std::string_view name, const json& params) {
  if (!IsValidName(name) || !ParamsUsable(params)) {
    engine::Debug::LogWarning("analytics: an event of " + std::string(service) +
                              " with an unusable name or parameters was dropped");
    return 0;
  }
  const uint64_t seq = nextSeq_;
  json line = {{"id", installId_ + "-" + std::to_string(seq)},
               {"seq", seq},
               {"time", UtcNow()},
               {"service", service},
               {"name", name},
               {"params", params.is_null() ? json::object() : params}};
  // Bytes that are not valid UTF-8 are replaced, as the default would throw. Line breaks inside
  // values are escaped, so the only raw newline is the one that ends the event.
  std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  if (text.size() > kMaxLineBytes) {
    engine::Debug::LogWarning("analytics: an event of " + std::string(service) +
                              " was too large and was dropped");
    return 0;
  }
  // Counted only after the checks, so a refused event uses up no number.
  ++nextSeq_;
  if (!writable_) return seq;
  // The segment changes before the limit would be passed: at 900 of 1000 bytes, an event of 150
  // goes into a new file. An empty segment takes any event, so one larger than the limit still
  // gets stored.
  if (fd_ < 0 || (currentSize_ > 0 && currentSize_ + text.size() > settings_.maxFileBytes)) StartSegment(seq);
  if (fd_ < 0) return seq;
  // One write for the whole line; a short write (a full disk) is finished or undone, so the file
  // never holds half an event followed by another.
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Kept aside because ftruncate may overwrite errno before the warning reads it.
      const int error = errno;
      // currentSize_ grows only after a whole line is written, so here it still marks the end of
      // the last complete event.
      [[maybe_unused]] const int undone = ::ftruncate(fd_, off_t(currentSize_));
      errno = error;
      engine::Debug::LogWarning(std::string("analytics: an event could not be written (") +
                                std::strerror(errno) + ")");
      return seq;
    }
    done += size_t(n);
  }
  currentSize_ += text.size();
  return seq;
}

// Compares positions without touching the disk, which lets Update ask on every call. A current_ of
// 0 means there is no segment yet.
bool AnalyticsQueue::HasUnsent() const {
  if (!writable_ || current_ == 0) return false;
  return sent_.segment < current_ || sent_.offset < currentSize_;
}

// Reads the unsent part of the files and counts newlines, so it costs far more than HasUnsent.
// Damaged lines are counted too.
uint64_t AnalyticsQueue::CountUnsent() const {
  uint64_t n = 0;
  for (uint64_t s : Segments()) {
    if (s < sent_.segment) continue;
    const std::string rest = ReadFile(SegmentPath(s), s == sent_.segment ? sent_.offset : 0);
    n += uint64_t(std::count(rest.begin(), rest.end(), '\n'));
  }
  return n;
}

void AnalyticsQueue::Update(double seconds) {
  if (seconds > 0) now_ += seconds;
  // While a POST is out, sent_ has not moved yet, so a second one would send the same events
  // again.
  if (!uploading() || inFlight_ != 0 || now_ < nextPostAt_ || !HasUnsent()) return;
  StartPost();
}

// Builds one batch from the acknowledged position and posts it. Each pass of the loop either
// returns or moves sent_ forward, past a finished segment or past a stretch with no readable
// event.
void AnalyticsQueue::StartPost() {
  std::error_code ec;
  for (;;) {
    Position from = sent_;
    std::string chunk = ReadFile(SegmentPath(from.segment), from.offset, settings_.batchBytes);
    // The read may stop in the middle of a line; only what lies before the last newline is used,
    // and the rest is read again next time.
    const size_t lastNewline = chunk.rfind('\n');
    if (lastNewline == std::string::npos) {
      if (from.segment == current_) return;  // nothing complete yet
      // This segment is done; acknowledgements move to the next one.
      std::vector<uint64_t> segments = Segments();
      auto next = std::upper_bound(segments.begin(), segments.end(), from.segment);
      if (next == segments.end()) return;
      const uint64_t finished = from.segment;
      // Saved before the file is removed: if the run ends in between, Open finds the leftover
      // segment below the position and deletes it.
      CommitSent({*next, 0});
      fs::remove(SegmentPath(finished), ec);
      continue;
    }
    json events = json::array();
    size_t used = 0;
    int lines = 0;
    while (used <= lastNewline && lines < settings_.batchEvents) {
      const size_t eol = chunk.find('\n', used);
      json event = json::parse(std::string_view(chunk).substr(used, eol - used), nullptr, false);
      // A line that does not read back as an event (a damaged file) is passed over.
      if (event.is_object()) events.push_back(std::move(event));
      used = eol + 1;
      ++lines;
    }
    // The byte just after the last line taken, damaged lines included. From offset 300, lines of
    // 120 and 80 bytes give 500.
    const Position end{from.segment, from.offset + used};
    if (events.empty()) {
      CommitSent(end);
      continue;
    }
    const int count = int(events.size());
    const json body = {{"events", std::move(events)}};
    if (recorder_) recorder_->Record("analytics-upload", "post", {{"events", count}});
    // The answer must arrive after Post has returned, since it sets inFlight_ to 0 and this
    // assignment would overwrite that. The callback holds `this`, which is why the destructor
    // cancels the request.
    inFlight_ = web_->Post(
        settings_.uploadUrl, body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json",
        [this, end, count](const WebResponse& r) { OnPostAnswer(r, end, count); }, "analytics");
    return;
  }
}

void AnalyticsQueue::OnPostAnswer(const WebResponse& response, Position end, int events) {
  inFlight_ = 0;
  if (recorder_)
    recorder_->Record("analytics-upload", response.ok() ? "sent" : "failed",
                      {{"events", events},
                       {"status", response.status},
                       {"error", IWebRequests::ErrorName(response.error)}});
  if (!response.ok()) {
    // The wait doubles with each failure in a row up to the maximum: with a first wait of 30 and a
    // maximum of 100 it goes 30, 60, 100. A success resets it.
    retryDelay_ =
        retryDelay_ <= 0 ? settings_.retrySeconds : std::min(retryDelay_ * 2, settings_.maxRetrySeconds);
    nextPostAt_ = now_ + retryDelay_;
    // One warning per series of failures, so a long time offline does not fill the log.
    if (!failureLogged_) {
      failureLogged_ = true;
      engine::Debug::LogWarning("analytics: sending events failed (" + response.message +
                                "); they stay on disk and are sent later");
    }
    return;
  }
  retryDelay_ = 0;
  failureLogged_ = false;
  sentEvents_ += uint64_t(events);
  // Prune may have moved the position past this batch while it was on its way; it must not go back
  // to a segment that is gone.
  if (end.segment > sent_.segment || (end.segment == sent_.segment && end.offset > sent_.offset))
    CommitSent(end);
  // A backlog goes out batch after batch, on the next Update each time; the interval applies only
  // once everything is sent.
  nextPostAt_ = HasUnsent() ? now_ : now_ + settings_.batchIntervalSeconds;
}

// The unsent count reads the segment files on each call, so this is too costly to run every frame.
json AnalyticsQueue::DumpState() const {
  return {{"uploading", uploading()},       {"lastSeq", lastSeq()},       {"unsent", CountUnsent()},
          {"postInFlight", postInFlight()}, {"sentThisRun", sentEvents_}, {"writable", writable_}};
}
