#include "platform/LocalNotificationService.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>

#include "engine/Clock.h"
#include "engine/Debug.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kStateScheduled = 1;
constexpr int kStateDelivered = 2;
// After a delivery that could not be done, the running game waits this long before it tries again.
constexpr int64_t kRetryMs = 60'000;
// A notification the desktop refused this many times is given up (a repeating one until its next time).
constexpr int64_t kMaxFailures = 3;

// What a row must hold to be read at all. The file is the player's, so anything may be in it: a fire
// time outside the clock's range or a repeat interval of centuries would overflow the arithmetic of
// delivery. The fire time stays inside the milliseconds a time point holds (about 1677 to 2262), a
// repeat is at most a year (the game repeats daily).
constexpr int64_t kEarliestMs = -9'223'372'036'854;
constexpr int64_t kLatestMs = 9'223'372'036'854;
constexpr int64_t kMaxRepeatSeconds = 366 * 86'400;
constexpr const char* kValidRow =
    "COALESCE(typeof(n.fire_time) = 'integer' AND n.fire_time BETWEEN -9223372036854 AND 9223372036854"
    " AND typeof(n.repeat_seconds) = 'integer' AND n.repeat_seconds BETWEEN 0 AND 31622400"
    " AND n.state IN (1, 2) AND typeof(n.number) = 'integer' AND n.number BETWEEN -2147483648 AND 2147483647"
    " AND n.id BETWEEN 1 AND 2147483647 AND typeof(n.desktop_id) = 'integer'"
    " AND n.desktop_id BETWEEN 0 AND 4294967295 AND typeof(n.failures) = 'integer'"
    " AND n.failures BETWEEN 0 AND 1000000"
    " AND typeof(n.title) = 'text' AND typeof(n.body) = 'text', 0)";
static_assert(kMaxRepeatSeconds == 31622400, "kValidRow spells the bound out");

// Texts of a notification in log lines are cut to this many bytes.
constexpr size_t kLoggedTitleBytes = 80;

// One prepared statement; parameters are always bound, never written into the text.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Statement& Bind(int i, int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while there is a row to read.
  bool Row() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
  // Runs a statement that returns no rows.
  bool Run() {
    if (!stmt_) return false;
    const int rc = sqlite3_step(stmt_);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }
  int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string Text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  std::string Error() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

int64_t ToMs(LocalNotification::TimePoint t) {
  return std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

LocalNotification::TimePoint FromMs(int64_t ms) {
  ms = std::clamp(ms, kEarliestMs, kLatestMs);
  return LocalNotification::TimePoint(
      std::chrono::duration_cast<LocalNotification::TimePoint::duration>(std::chrono::milliseconds(ms)));
}

// "notification 3 ("Title")" for log lines, the title cut short.
std::string Describe(int64_t id, const std::string& title) {
  return "notification " + std::to_string(id) + " (\"" + DesktopNotifier::Shorten(title, kLoggedTitleBytes) +
         "\")";
}

// Whether `path` names something inside `folder` once links, "." and ".." are resolved.
bool Inside(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec || f.empty()) return false;
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (fi->empty() && std::next(fi) == f.end()) break;  // a trailing separator
    if (pi == p.end() || *pi != *fi) return false;
  }
  return pi != p.end();
}

NotificationImportance ImportanceFrom(int64_t v) {
  switch (v) {
    case int(NotificationImportance::Low):
      return NotificationImportance::Low;
    case int(NotificationImportance::High):
      return NotificationImportance::High;
    default:
      return NotificationImportance::Default;
  }
}

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Moves an unreadable schedule out of the way; the new name, or nothing when it cannot be moved.
std::optional<fs::path> SetAside(const fs::path& file) {
  std::error_code ec;
  fs::path target;
  for (int n = 0;; ++n) {
    target = file;
    target += ".broken-" + Stamp() + (n ? "-" + std::to_string(n) : "");
    if (!fs::exists(target, ec)) break;
    if (n > 1000) return std::nullopt;
  }
  fs::rename(file, target, ec);
  if (ec) return std::nullopt;
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    fs::path from = file, to = target;
    from += side;
    to += side;
    if (fs::exists(from, ec)) fs::rename(from, to, ec);
  }
  return target;
}

}  // namespace

fs::path LocalNotificationService::FileIn(const fs::path& profileFolder) {
  return profileFolder / "notifications.db";
}

LocalNotificationService::LocalNotificationService(const fs::path& file) : file_(file) {
  std::string why;
  if (file == kInMemory) {
    OpenFile(file, &why);
  } else if (OpenFile(file, &why)) {
    persistent_ = true;
  } else {
    std::error_code ec;
    if (fs::exists(file, ec)) {
      if (auto aside = SetAside(file)) {
        engine::Debug::LogWarning("notifications: " + file.string() + " is not a readable schedule (" + why +
                                  "); it was moved to " + aside->string() + " and a new one started");
        persistent_ = OpenFile(file, &why);
      }
    }
    if (!persistent_) {
      engine::Debug::LogWarning("notifications: cannot keep the schedule in " + file.string() + " (" + why +
                                "); notifications are kept in memory for this run");
      std::string ignored;
      OpenFile(kInMemory, &ignored);
    }
  }
  DropBadRows();
  RefreshNextDue();
}

LocalNotificationService::~LocalNotificationService() {
  if (db_) sqlite3_close(db_);
}

bool LocalNotificationService::OpenFile(const fs::path& file, std::string* why) {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  std::error_code ec;
  // An absolute path, so no file name is ever taken for an SQLite URI.
  const fs::path path = file == kInMemory ? file : fs::absolute(file, ec);
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    *why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // The delivery command and the game may hold the file at the same moment.
  sqlite3_busy_timeout(db_, 2000);
  {
    Statement check(db_, "PRAGMA quick_check(1)");
    if (!check.ok() || !check.Row() || check.Text(0) != "ok") {
      *why = check.ok() ? "damaged file" : check.Error();
      sqlite3_close(db_);
      db_ = nullptr;
      return false;
    }
  }
  if (!CreateSchema(why)) {
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

bool LocalNotificationService::CreateSchema(std::string* why) {
  int64_t version = 0;
  {
    Statement v(db_, "PRAGMA user_version");
    if (v.Row()) version = v.Int(0);
  }
  if (version > kSchemaVersion) {
    *why = "written by a newer version of the game";
    return false;
  }
  const bool made = Exec(
      "CREATE TABLE IF NOT EXISTS channels("
      " id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL, importance INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS notifications("
      " id INTEGER PRIMARY KEY AUTOINCREMENT, channel TEXT NOT NULL, title TEXT NOT NULL, body TEXT NOT NULL,"
      " number INTEGER NOT NULL, small_icon TEXT NOT NULL, large_icon TEXT NOT NULL,"
      " small_icon_file TEXT NOT NULL, large_icon_file TEXT NOT NULL, fire_time INTEGER NOT NULL,"
      " repeat_seconds INTEGER NOT NULL, state INTEGER NOT NULL, desktop_id INTEGER NOT NULL DEFAULT 0,"
      " failures INTEGER NOT NULL DEFAULT 0);"
      "PRAGMA user_version = 1;");
  // Schedules of earlier versions have no count of failed deliveries yet. The column has a default, so
  // a game of an earlier version still reads and writes the file.
  if (made && !Statement(db_, "SELECT failures FROM notifications LIMIT 0").ok())
    Exec("ALTER TABLE notifications ADD COLUMN failures INTEGER NOT NULL DEFAULT 0");
  // A file of some other program may hold tables of these names with other columns.
  Statement probe(
      db_,
      "SELECT id, channel, title, body, number, small_icon, large_icon, small_icon_file, "
      "large_icon_file, fire_time, repeat_seconds, state, desktop_id, failures FROM notifications LIMIT 0");
  Statement probeChannels(db_, "SELECT id, name, description, importance FROM channels LIMIT 0");
  if (!made || !probe.ok() || !probeChannels.ok()) {
    *why = made ? "not a notification schedule" : sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool LocalNotificationService::Exec(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    engine::Debug::LogWarning(std::string("notifications: the schedule could not be written (") +
                              (message ? message : sqlite3_errstr(rc)) + ")");
  }
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

std::string LocalNotificationService::IconFile(const std::string& name) const {
  // Icon names are plain names inside the icon folder, never paths.
  if (name.empty() || iconFolder_.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
      name == "..")
    return {};
  std::error_code ec;
  for (const char* ext : {".png", ".svg"}) {
    fs::path candidate = iconFolder_ / (name + ext);
    // A link inside the folder may still point anywhere.
    if (fs::is_regular_file(candidate, ec) && Inside(candidate, iconFolder_))
      return fs::weakly_canonical(candidate, ec).string();
  }
  return {};
}

std::string LocalNotificationService::CheckedIcon(const std::string& stored, const std::string& name,
                                                  int64_t id) {
  if (stored.empty()) return {};  // none was found when it was scheduled
  std::error_code ec;
  // The stored path comes from the file, which anyone could have edited: only pictures inside the
  // icon folder go to the desktop.
  if (Inside(stored, iconFolder_)) {
    if (fs::is_regular_file(stored, ec)) return fs::weakly_canonical(stored, ec).string();
    return IconFile(name);  // gone since it was scheduled: look again
  }
  if (reportedIcons_.insert(stored).second)
    engine::Debug::LogWarning("notifications: the icon " + DesktopNotifier::Shorten(stored, 200) + " of " +
                              "notification " + std::to_string(id) +
                              " lies outside the icon folder; the folder's own icon is used instead");
  return IconFile(name);
}

void LocalNotificationService::DropBadRows() {
  std::vector<int64_t> bad;
  {
    Statement s(db_,
                (std::string("SELECT n.id, n.title FROM notifications n WHERE NOT ") + kValidRow).c_str());
    while (s.Row()) {
      const int64_t id = s.Int(0);
      bad.push_back(id);
      if (!reportedBadRows_.insert(id).second) continue;
      engine::Debug::LogWarning("notifications: the schedule holds a notification that cannot be right (" +
                                Describe(id, s.Text(1)) +
                                ": a time, interval or number out of range); it is dropped");
    }
  }
  if (bad.empty()) return;
  Statement drop(db_, (std::string("DELETE FROM notifications AS n WHERE NOT ") + kValidRow).c_str());
  drop.Run();  // a file that cannot be written keeps them; every read leaves them out all the same
}

void LocalNotificationService::RefreshNextDue() {
  nextDueMs_.reset();
  Statement s(db_,
              (std::string("SELECT MIN(n.fire_time) FROM notifications n WHERE n.state = ? AND ") + kValidRow)
                  .c_str());
  s.Bind(1, kStateScheduled);
  if (s.Row() && !s.IsNull(0)) nextDueMs_ = s.Int(0);
}

void LocalNotificationService::RegisterNotificationChannel(const NotificationChannel& channel) {
  Statement s(db_,
              "INSERT INTO channels(id, name, description, importance) VALUES(?, ?, ?, ?) "
              "ON CONFLICT(id) DO UPDATE SET name = excluded.name, description = excluded.description, "
              "importance = excluded.importance");
  s.Bind(1, channel.id)
      .Bind(2, channel.name)
      .Bind(3, channel.description)
      .Bind(4, int64_t(channel.importance));
  if (!s.Run())
    engine::Debug::LogWarning("notifications: channel '" + channel.id + "' not registered (" + s.Error() +
                              ")");
}

void LocalNotificationService::CloseShown(const char* where, const std::string& channel) {
  if (!desktop_) return;
  std::string sql = std::string("SELECT desktop_id FROM notifications WHERE desktop_id != 0") + where;
  Statement s(db_, sql.c_str());
  if (!channel.empty()) s.Bind(1, channel);
  while (s.Row()) desktop_->Close(uint32_t(s.Int(0)));
}

void LocalNotificationService::DeleteNotificationChannel(const std::string& channelId) {
  CloseShown(" AND channel = ?", channelId);
  Statement drop(db_, "DELETE FROM notifications WHERE channel = ?");
  drop.Bind(1, channelId);
  Statement channel(db_, "DELETE FROM channels WHERE id = ?");
  channel.Bind(1, channelId);
  if (!drop.Run() || !channel.Run())
    engine::Debug::LogWarning("notifications: channel '" + channelId + "' not deleted (" + channel.Error() +
                              ")");
  RefreshNextDue();
}

int LocalNotificationService::SendNotification(const LocalNotification& notification,
                                               const std::string& channelId) {
  {
    Statement known(db_, "SELECT 1 FROM channels WHERE id = ?");
    known.Bind(1, channelId);
    if (!known.Row()) {
      engine::Debug::LogWarning("notification channel '" + channelId +
                                "' is not registered; nothing is scheduled");
      return -1;
    }
  }
  Statement s(
      db_,
      "INSERT INTO notifications(channel, title, body, number, small_icon, large_icon, small_icon_file, "
      "large_icon_file, fire_time, repeat_seconds, state) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const int64_t repeat = notification.repeatInterval
                             ? std::clamp<int64_t>(notification.repeatInterval->count(), 0, kMaxRepeatSeconds)
                             : 0;
  s.Bind(1, channelId)
      .Bind(2, notification.title)
      .Bind(3, notification.text)
      .Bind(4, notification.number)
      .Bind(5, notification.smallIcon)
      .Bind(6, notification.largeIcon)
      .Bind(7, IconFile(notification.smallIcon))
      .Bind(8, IconFile(notification.largeIcon))
      .Bind(9, std::clamp(ToMs(notification.fireTime), kEarliestMs, kLatestMs))
      .Bind(10, repeat)
      .Bind(11, kStateScheduled);
  if (!s.Run()) {
    engine::Debug::LogWarning("notifications: '" + notification.title + "' not scheduled (" + s.Error() +
                              ")");
    return -1;
  }
  const int64_t id = sqlite3_last_insert_rowid(db_);
  const int64_t due = std::clamp(ToMs(notification.fireTime), kEarliestMs, kLatestMs);
  if (!nextDueMs_ || due < *nextDueMs_) nextDueMs_ = due;
  return id > 0 && id <= INT32_MAX ? int(id) : -1;
}

NotificationStatus LocalNotificationService::CheckScheduleStatus(int id) {
  Statement s(db_, "SELECT state FROM notifications WHERE id = ?");
  s.Bind(1, id);
  if (!s.Row()) return NotificationStatus::Unknown;
  switch (s.Int(0)) {
    case kStateScheduled:
      return NotificationStatus::Scheduled;
    case kStateDelivered:
      return NotificationStatus::Delivered;
    default:
      return NotificationStatus::Unknown;
  }
}

void LocalNotificationService::CancelAllDisplayedNotifications() {
  CloseShown("", "");
  // A repeating notification that was shown stays scheduled for its next time.
  Statement drop(db_, "DELETE FROM notifications WHERE state = ?");
  drop.Bind(1, kStateDelivered);
  Statement forget(db_, "UPDATE notifications SET desktop_id = 0");
  if (!drop.Run() || !forget.Run())
    engine::Debug::LogWarning("notifications: shown notifications not cancelled (" + drop.Error() + ")");
}

void LocalNotificationService::CancelAllScheduledNotifications() {
  // A repeating notification still on the screen stays there, as a shown one, until it is cancelled too.
  Statement drop(db_, "DELETE FROM notifications WHERE state = ? AND desktop_id = 0");
  drop.Bind(1, kStateScheduled);
  Statement keep(db_, "UPDATE notifications SET state = ? WHERE state = ?");
  keep.Bind(1, kStateDelivered).Bind(2, kStateScheduled);
  if (!drop.Run() || !keep.Run())
    engine::Debug::LogWarning("notifications: scheduled notifications not cancelled (" + drop.Error() + ")");
  RefreshNextDue();
}

std::vector<NotificationChannel> LocalNotificationService::Channels() {
  std::vector<NotificationChannel> out;
  Statement s(db_, "SELECT id, name, description, importance FROM channels ORDER BY id");
  while (s.Row()) out.push_back({s.Text(0), s.Text(1), s.Text(2), ImportanceFrom(s.Int(3))});
  return out;
}

std::vector<NotificationRecord> LocalNotificationService::Notifications() {
  DropBadRows();
  std::vector<NotificationRecord> out;
  Statement s(
      db_, (std::string(
                "SELECT n.id, n.channel, n.title, n.body, n.number, n.small_icon, n.large_icon, n.fire_time, "
                "n.repeat_seconds, n.state FROM notifications n WHERE ") +
            kValidRow + " ORDER BY n.id")
               .c_str());
  while (s.Row()) {
    NotificationRecord r;
    r.id = int(s.Int(0));
    r.channel = s.Text(1);
    r.notification.title = s.Text(2);
    r.notification.text = s.Text(3);
    r.notification.number = int(s.Int(4));
    r.notification.smallIcon = s.Text(5);
    r.notification.largeIcon = s.Text(6);
    r.notification.fireTime = FromMs(s.Int(7));
    if (s.Int(8) > 0) r.notification.repeatInterval = std::chrono::seconds(s.Int(8));
    r.status = s.Int(9) == kStateDelivered ? NotificationStatus::Delivered : NotificationStatus::Scheduled;
    out.push_back(std::move(r));
  }
  return out;
}

void LocalNotificationService::DeliverDueIfAny(TimePoint now) {
  const int64_t nowMs = ToMs(now);
  if (nextDueMs_ && *nextDueMs_ <= nowMs && nowMs >= retryAfterMs_) DeliverDue(now);
}

LocalNotificationService::Delivery LocalNotificationService::DeliverDue(TimePoint now) {
  struct Due {
    int64_t id;
    std::string channel, title, body, icon, image, iconName, imageName;
    int64_t oldFire, newFire;
    int64_t lastDue;  // the latest of its times that has come
    int newState;
    uint32_t desktopId;
    NotificationImportance importance;
    int64_t failures;
    bool repeats;
  };
  Delivery delivery;
  const int64_t nowMs = std::clamp(ToMs(now), kEarliestMs, kLatestMs);
  std::vector<Due> due;

  // Claim first, show afterwards: the file is never locked while the desktop is asked, and another
  // process delivering at the same moment finds these already moved on.
  if (!Exec("BEGIN IMMEDIATE")) {
    retryAfterMs_ = nowMs + kRetryMs;
    return delivery;
  }
  DropBadRows();
  {
    Statement s(db_,
                (std::string("SELECT n.id, n.channel, n.title, n.body, n.small_icon_file, n.large_icon_file, "
                             "n.fire_time, n.repeat_seconds, n.desktop_id, c.importance, n.failures, "
                             "n.small_icon, n.large_icon FROM notifications n "
                             "LEFT JOIN channels c ON c.id = n.channel "
                             "WHERE n.state = ? AND n.fire_time <= ? AND ") +
                 kValidRow + " ORDER BY n.fire_time, n.id")
                    .c_str());
    s.Bind(1, kStateScheduled).Bind(2, nowMs);
    while (s.Row()) {
      Due d{s.Int(0),           s.Text(1),
            s.Text(2),          s.Text(3),
            s.Text(4),          s.Text(5),
            s.Text(11),         s.Text(12),
            s.Int(6),           s.Int(6),
            s.Int(6),           kStateDelivered,
            uint32_t(s.Int(8)), ImportanceFrom(s.IsNull(9) ? 0 : s.Int(9)),
            s.Int(10),          false};
      // The rows were checked: both times lie in the clock's range and a repeat is at most a year, so
      // none of this can overflow.
      if (const int64_t every = s.Int(7) * 1000; every > 0) {
        d.lastDue = d.oldFire + (nowMs - d.oldFire) / every * every;
        d.repeats = d.lastDue + every <= kLatestMs;  // no next time beyond the end of the clock
        if (d.repeats) {
          d.newFire = d.lastDue + every;
          d.newState = kStateScheduled;
        }
      }
      due.push_back(std::move(d));
    }
  }
  bool claimed = true;
  for (const Due& d : due) {
    Statement u(db_, "UPDATE notifications SET fire_time = ?, state = ? WHERE id = ?");
    u.Bind(1, d.newFire).Bind(2, d.newState).Bind(3, d.id);
    claimed = claimed && u.Run();
  }
  if (!claimed || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    retryAfterMs_ = nowMs + kRetryMs;
    return delivery;
  }

  // A schedule with many notifications due at once (a long time away, or an edited file) shows one per
  // channel: the newest, which says what the older ones said. The others count as shown.
  std::map<std::string, size_t> newest;
  std::map<std::string, int> older;
  for (size_t i = 0; i < due.size(); ++i) {
    auto [it, first] = newest.try_emplace(due[i].channel, i);
    if (first) continue;
    ++older[due[i].channel];
    const Due& kept = due[it->second];
    if (std::pair(due[i].lastDue, due[i].id) > std::pair(kept.lastDue, kept.id)) it->second = i;
  }
  for (const auto& [channel, count] : older) {
    delivery.dropped += count;
    engine::Debug::Log("notifications: " + std::to_string(count) + " older notification(s) of channel '" +
                       DesktopNotifier::Shorten(channel, 40) +
                       "' were due together with a newer one; only the newest is shown");
  }

  std::vector<size_t> shown;
  for (const auto& [channel, index] : newest) shown.push_back(index);
  std::sort(shown.begin(), shown.end());  // in the order of their times
  for (const size_t index : shown) {
    const Due& d = due[index];
    const std::string what = Describe(d.id, d.title);
    if (!desktop_) {
      engine::Debug::Log(what + " is due; this run shows nothing on the desktop");
      ++delivery.shown;
      continue;
    }
    DesktopNotifier::Message message{d.title,
                                     d.body,
                                     CheckedIcon(d.icon, d.iconName, d.id),
                                     CheckedIcon(d.image, d.imageName, d.id),
                                     d.importance,
                                     d.desktopId};
    if (auto shownAs = desktop_->Show(message)) {
      Statement u(db_, "UPDATE notifications SET desktop_id = ?, failures = 0 WHERE id = ?");
      u.Bind(1, int64_t(*shownAs)).Bind(2, d.id);
      u.Run();
      engine::Debug::Log(what + " shown");
      ++delivery.shown;
      continue;
    }
    ++delivery.failed;
    retryAfterMs_ = nowMs + kRetryMs;
    const int64_t failures = d.failures + 1;
    if (failures >= kMaxFailures) {
      // A message the desktop keeps refusing would be tried for ever. A repeating one keeps the next
      // time it was moved on to; a single one is taken off the schedule.
      if (d.repeats) {
        Statement u(db_,
                    "UPDATE notifications SET failures = 0 WHERE id = ? AND fire_time = ? AND state = ?");
        u.Bind(1, d.id).Bind(2, d.newFire).Bind(3, d.newState);
        u.Run();
      } else {
        Statement u(db_, "DELETE FROM notifications WHERE id = ? AND fire_time = ? AND state = ?");
        u.Bind(1, d.id).Bind(2, d.newFire).Bind(3, d.newState);
        u.Run();
      }
      engine::Debug::LogWarning(
          what + " could not be shown " + std::to_string(failures) + " times; it is given up" +
          (d.repeats ? " until its next time, " + engine::Clock::Format(FromMs(d.newFire)) : std::string()));
      ++delivery.givenUp;
      continue;
    }
    // Put it back as it was, unless the game changed it meanwhile.
    Statement u(db_,
                "UPDATE notifications SET fire_time = ?, state = ?, failures = ? "
                "WHERE id = ? AND fire_time = ? AND state = ?");
    u.Bind(1, d.oldFire)
        .Bind(2, kStateScheduled)
        .Bind(3, failures)
        .Bind(4, d.id)
        .Bind(5, d.newFire)
        .Bind(6, d.newState);
    u.Run();
    engine::Debug::LogWarning(what + " could not be shown; it stays scheduled (" + std::to_string(failures) +
                              " of " + std::to_string(kMaxFailures) + " tries)");
  }
  RefreshNextDue();
  return delivery;
}
