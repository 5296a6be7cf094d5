#include "engine/PlayerPrefs.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/statvfs.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <set>
#include <system_error>

#include "engine/Debug.h"

namespace engine {
namespace {

using Value = PlayerPrefs::Value;
using Clock = std::chrono::steady_clock;

// The value column has no declared type, so SQLite keeps integers, reals and texts as they were bound.
// The type tags are part of the file format: never renumber them.
enum class ValueType : int { Int = 0, Float = 1, String = 2 };

// The schema exactly as SQLite keeps it in the file; a database of an earlier version is recognised by it.
constexpr const char* kPrefsTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSetAsideTable =
    "CREATE TABLE set_aside (id INTEGER PRIMARY KEY, grp INTEGER NOT NULL, key TEXT NOT NULL, "
    "type INTEGER NOT NULL, value, set_aside_at TEXT NOT NULL, reason TEXT NOT NULL)";

// How long a statement waits for another program's lock: reading at start may wait a little, a commit
// at the end of a frame must not hold the frame up, the last commit at exit may wait a little again.
constexpr int kOpenWaitMs = 1000;
constexpr int kFrameWaitMs = 20;
constexpr int kCloseWaitMs = 500;
constexpr auto kFirstPause = std::chrono::milliseconds(50);
constexpr auto kLongestPause = std::chrono::milliseconds(1000);

constexpr const char* kChangedOutside = "changed outside this run while it could not save";

enum class OpenOutcome { Ok, Broken, Foreign, Unwritable, Locked };

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { Reset(); }
  void Reset() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  int Prepare(sqlite3* db, const char* sql) {
    Reset();
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

struct AsideRequest {
  int group = 0;  // this run's number for the group; the file's group number is given at the commit
  std::string reason;
};

struct Store {
  std::map<std::string, Value, std::less<>> values;        // what reads see: committed plus pending
  std::map<std::string, Value, std::less<>> known;         // what the file is believed to hold
  std::set<std::string, std::less<>> dirty;                // keys written or deleted since the last commit
  bool clearAll = false;                                   // DeleteAll since the last commit
  std::map<std::string, AsideRequest, std::less<>> aside;  // rows to copy aside before the next commit
  int asideGroups = 0;
  std::set<std::int64_t> forget;  // set-aside rows to remove with the next commit

  std::filesystem::path file;
  bool bound = false;  // a file was given to Open (else memory only)
  sqlite3* db = nullptr;
  bool schemaReady = false;  // tables, marks and write-ahead logging are in the file
  bool verify = false;       // the file may differ from `known`: compare before writing over it
  Statement begin, commit, rollback, upsert, erase, eraseAll, copyAside, forgetAside;

  std::string problem;       // why writes do not reach the file, for the player; empty when they do
  bool saveFailing = false;  // so a failing disk gives one line, not one per frame
  Clock::time_point nextTry{};
  Clock::duration pause = kFirstPause;
  int setAsideThisRun = 0;
  bool setAsideLogged = false;

  ~Store();
};

Store& S() {
  static Store store;
  return store;
}

bool IsBrokenCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

bool IsLockCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string ErrorText(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : nullptr;
  return msg && *msg ? std::string(msg) : std::string(sqlite3_errstr(rc));
}

// What a player is told when the writes do not reach the file.
std::string ProblemFor(sqlite3* db, int rc) {
  const int err = db ? sqlite3_system_errno(db) : 0;
  if (IsLockCode(rc)) return "the profile is locked by another program";
  if ((rc & 0xff) == SQLITE_FULL || err == ENOSPC || err == EDQUOT) return "the disk is full";
  if (err == EROFS) return "the profile is on a read-only disk";
  if ((rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_PERM || (rc & 0xff) == SQLITE_CANTOPEN ||
      err == EACCES || err == EPERM)
    return "the profile folder cannot be written";
  return "the profile cannot be written";
}

// The player's words for a failure, made plainer where the disk itself tells more: a read-only or full
// disk shows up as many different errors on the way.
void SetProblem(Store& s, std::string problem) {
  struct statvfs disk {};
  if (!problem.empty() && statvfs(s.file.parent_path().c_str(), &disk) == 0) {
    if (disk.f_flag & ST_RDONLY) {
      problem = "the profile is on a read-only disk";
    } else if (disk.f_bavail == 0) {
      problem = "the disk is full";
    }
  }
  s.problem = std::move(problem);
}

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Reads one row into a value; false when the row does not hold what its type says (edited by hand).
bool ReadValue(sqlite3_stmt* stmt, int typeColumn, int valueColumn, Value& out) {
  const int type = sqlite3_column_int(stmt, typeColumn);
  const int stored = sqlite3_column_type(stmt, valueColumn);
  switch (static_cast<ValueType>(type)) {
    case ValueType::Int: {
      if (stored != SQLITE_INTEGER) return false;
      const sqlite3_int64 v = sqlite3_column_int64(stmt, valueColumn);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
      out = static_cast<int>(v);
      return true;
    }
    case ValueType::Float: {
      // SQLite cannot hold a NaN and stores NULL for it; nothing else writes NULL here.
      if (stored == SQLITE_NULL) {
        out = std::numeric_limits<float>::quiet_NaN();
        return true;
      }
      if (stored != SQLITE_FLOAT && stored != SQLITE_INTEGER) return false;
      const double d = sqlite3_column_double(stmt, valueColumn);
      if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
      out = static_cast<float>(d);
      return true;
    }
    case ValueType::String: {
      if (stored != SQLITE_TEXT) return false;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, valueColumn));
      out = std::string(text ? text : "", size_t(sqlite3_column_bytes(stmt, valueColumn)));
      return true;
    }
  }
  return false;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return std::string(text ? text : "", size_t(sqlite3_column_bytes(stmt, column)));
}

// Equal as stored: a NaN equals a NaN, 0.0 and -0.0 differ.
bool SameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    const float fb = std::get<float>(b);
    return std::memcmp(fa, &fb, sizeof fb) == 0 || (std::isnan(*fa) && std::isnan(fb));
  }
  return a == b;
}

// The database handle while a file is being checked; closed unless handed over.
struct Candidate {
  sqlite3* db = nullptr;
  std::map<std::string, Value, std::less<>> values;
  int skippedRows = 0;
  std::string reason;   // for the log
  std::string problem;  // for the player, when the file cannot be written
  bool schemaReady = false;
  bool hasPrefs = false;
  ~Candidate() { sqlite3_close_v2(db); }
};

OpenOutcome Fail(Candidate& c, int rc) {
  c.reason = ErrorText(c.db, rc);
  if (IsBrokenCode(rc)) return OpenOutcome::Broken;
  c.problem = ProblemFor(c.db, rc);
  return IsLockCode(rc) ? OpenOutcome::Locked : OpenOutcome::Unwritable;
}

int ReadPragma(sqlite3* db, const char* sql, int& out) {
  Statement st;
  int rc = st.Prepare(db, sql);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(st.get());
  if (rc != SQLITE_ROW) return rc;
  out = sqlite3_column_int(st.get(), 0);
  return SQLITE_OK;
}

// Checks the whole file, tells ours from a stranger's and reads every stored value. Nothing is written.
OpenOutcome ReadStore(Candidate& c) {
  // Reading the whole file once is cheap for a preference database and catches damage that a plain
  // table scan would miss (a broken index would corrupt later writes).
  {
    Statement check;
    int rc = check.Prepare(c.db, "PRAGMA quick_check(1)");
    if (rc != SQLITE_OK) return Fail(c, rc);
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return Fail(c, rc);
    const std::string verdict = ColumnText(check.get(), 0);
    if (verdict != "ok") {
      c.reason = verdict.empty() ? "damaged file" : verdict;
      return OpenOutcome::Broken;
    }
  }

  int applicationId = 0, version = 0;
  if (int rc = ReadPragma(c.db, "PRAGMA application_id", applicationId); rc != SQLITE_OK) return Fail(c, rc);
  if (int rc = ReadPragma(c.db, "PRAGMA user_version", version); rc != SQLITE_OK) return Fail(c, rc);
  bool prefsExact = false, setAsideExact = false, others = false;
  {
    Statement objects;
    int rc = objects.Prepare(c.db, "SELECT type, name, sql FROM sqlite_master");
    if (rc != SQLITE_OK) return Fail(c, rc);
    while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
      const std::string type = ColumnText(objects.get(), 0), name = ColumnText(objects.get(), 1),
                        sql = ColumnText(objects.get(), 2);
      if (type == "table" && name == "prefs") {
        c.hasPrefs = true;
        prefsExact = sql == kPrefsTable;
      } else if (type == "table" && name == "set_aside" && sql == kSetAsideTable) {
        setAsideExact = true;
      } else if (name.rfind("sqlite_", 0) != 0) {
        others = true;
      }
    }
    if (rc != SQLITE_DONE) return Fail(c, rc);
  }
  // Ours: marked as ours, or (earlier versions marked nothing) holding only our own tables. A file
  // with no tables at all (a new or empty file) is taken as a new store: it holds nothing to lose.
  const bool empty = !c.hasPrefs && !setAsideExact && !others;
  const bool marked = applicationId == PlayerPrefs::kApplicationId;
  bool ours =
      marked ? (!c.hasPrefs || prefsExact) : (applicationId == 0 && (empty || (prefsExact && !others)));
  c.schemaReady = marked && prefsExact && setAsideExact && version >= PlayerPrefs::kFormatVersion;

  if (prefsExact) {
    Statement all;
    int rc = all.Prepare(c.db, "SELECT key, type, value FROM prefs");
    if (rc != SQLITE_OK) return Fail(c, rc);
    while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
      Value v;
      if (sqlite3_column_type(all.get(), 0) != SQLITE_TEXT || !ReadValue(all.get(), 1, 2, v)) {
        ++c.skippedRows;
        continue;
      }
      c.values.emplace(ColumnText(all.get(), 0), std::move(v));
    }
    if (rc != SQLITE_DONE) return Fail(c, rc);
  }
  if (!ours) {
    c.reason = applicationId != 0 && !marked ? "it belongs to another program"
               : c.hasPrefs && !prefsExact   ? "it holds a different kind of table named prefs"
                                             : "it holds tables of another program";
    return OpenOutcome::Foreign;
  }
  return OpenOutcome::Ok;
}

std::filesystem::path Absolute(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  return ec ? file : absolute;
}

// Opens the file for reading and writing and reads it.
OpenOutcome TryOpen(const std::filesystem::path& file, Candidate& c, int waitMs) {
  // An absolute path, so no file name is ever taken for an SQLite URI.
  int rc =
      sqlite3_open_v2(Absolute(file).c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return Fail(c, rc);
  sqlite3_extended_result_codes(c.db, 1);
  sqlite3_busy_timeout(c.db, waitMs);
  const OpenOutcome outcome = ReadStore(c);
  if (outcome != OpenOutcome::Ok) return outcome;
  if (sqlite3_db_readonly(c.db, "main") == 1) {
    c.reason = "the file is read-only";
    c.problem = "the profile cannot be written";
    return OpenOutcome::Unwritable;
  }
  Statement mode;
  if (mode.Prepare(c.db, "PRAGMA journal_mode") == SQLITE_OK && sqlite3_step(mode.get()) == SQLITE_ROW &&
      ColumnText(mode.get(), 0) != "wal")
    c.schemaReady = false;
  return OpenOutcome::Ok;
}

// A file name as an SQLite URI: every byte outside the plain ones is escaped.
std::string FileUri(const std::filesystem::path& file, const char* query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char ch : Absolute(file).string()) {
    if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      uri += char(ch);
    } else {
      uri += '%';
      uri += kHex[ch >> 4];
      uri += kHex[ch & 15];
    }
  }
  return uri + "?" + query;
}

OpenOutcome ReadWith(const std::string& uri, int flags, Candidate& c) {
  sqlite3_close_v2(c.db);
  c.db = nullptr;
  c.values.clear();
  c.skippedRows = 0;
  int rc = sqlite3_open_v2(uri.c_str(), &c.db, flags | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) return Fail(c, rc);
  sqlite3_extended_result_codes(c.db, 1);
  sqlite3_busy_timeout(c.db, kOpenWaitMs);
  return ReadStore(c);
}

std::uintmax_t SizeOf(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  return ec ? 0 : size;
}

// Reads a file that cannot be opened for writing (a read-only folder or disk, a full disk), without
// writing anything: read-only first; then, when the write-ahead log holds nothing, as an unchanging
// file; else from a private copy of the file and its log, so the last frames saved before are read too.
OpenOutcome ReadOnly(const std::filesystem::path& file, Candidate& c, bool* lastFramesMissing) {
  *lastFramesMissing = false;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return OpenOutcome::Unwritable;
  OpenOutcome outcome = ReadWith(FileUri(file, "mode=ro"), SQLITE_OPEN_READONLY, c);
  if (outcome != OpenOutcome::Unwritable) return outcome;
  std::filesystem::path wal = file;
  wal += "-wal";
  if (SizeOf(wal) > 0) {
    std::string folder = (std::filesystem::temp_directory_path(ec) / "ballsort-read-XXXXXX").string();
    if (!ec && mkdtemp(folder.data())) {
      const std::filesystem::path copy = std::filesystem::path(folder) / "preferences.db";
      std::filesystem::path copyWal = copy;
      copyWal += "-wal";
      std::error_code e1, e2;
      std::filesystem::copy_file(file, copy, e1);
      std::filesystem::copy_file(wal, copyWal, e2);
      if (!e1 && !e2) outcome = ReadWith(FileUri(copy, "mode=rw"), SQLITE_OPEN_READWRITE, c);
      sqlite3_close_v2(c.db);
      c.db = nullptr;
      std::filesystem::remove_all(folder, ec);
      if (!e1 && !e2 && outcome != OpenOutcome::Unwritable) return outcome;
    }
    *lastFramesMissing = true;
  }
  return ReadWith(FileUri(file, "immutable=1"), SQLITE_OPEN_READONLY, c);
}

// Moves a file that cannot be used out of the way, with its write-ahead log, keeping every byte.
std::optional<std::filesystem::path> SetAsideFile(const std::filesystem::path& file) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::error_code ec;
  std::filesystem::path target;
  for (int n = 0;; ++n) {
    target = file;
    target += ".broken-" + std::string(stamp) + (n ? "-" + std::to_string(n) : "");
    if (!std::filesystem::exists(target, ec)) break;
    if (n > 1000) return std::nullopt;
  }
  std::filesystem::rename(file, target, ec);
  if (ec) return std::nullopt;
  for (const char* side : {"-wal", "-shm"}) {
    std::filesystem::path from = file, to = target;
    from += side;
    to += side;
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, to, ec);
  }
  return target;
}

std::string UtcNow() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

void ForgetPending() {
  Store& s = S();
  s.dirty.clear();
  s.clearAll = false;
  s.aside.clear();
  s.forget.clear();
}

void CloseDatabase() {
  Store& s = S();
  for (Statement* st :
       {&s.begin, &s.commit, &s.rollback, &s.upsert, &s.erase, &s.eraseAll, &s.copyAside, &s.forgetAside})
    st->Reset();
  sqlite3_close_v2(s.db);
  s.db = nullptr;
}

bool HasPlayerWork(const Store& s) {
  return !s.dirty.empty() || s.clearAll || !s.forget.empty();
}

bool HasWork(const Store& s) {
  return HasPlayerWork(s) || (s.db && !s.schemaReady);
}

bool PrepareTransaction(Store& s) {
  return s.begin.Prepare(s.db, "BEGIN IMMEDIATE") == SQLITE_OK &&
         s.commit.Prepare(s.db, "COMMIT") == SQLITE_OK && s.rollback.Prepare(s.db, "ROLLBACK") == SQLITE_OK;
}

// The statements that need our tables in the file.
bool PrepareWrites(Store& s) {
  return s.upsert.Prepare(s.db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)") ==
             SQLITE_OK &&
         s.erase.Prepare(s.db, "DELETE FROM prefs WHERE key = ?1") == SQLITE_OK &&
         s.eraseAll.Prepare(s.db, "DELETE FROM prefs") == SQLITE_OK &&
         s.copyAside.Prepare(s.db,
                             "INSERT INTO set_aside (grp, key, type, value, set_aside_at, reason) "
                             "SELECT ?1, key, type, value, ?2, ?3 FROM prefs WHERE key = ?4") == SQLITE_OK &&
         s.forgetAside.Prepare(s.db, "DELETE FROM set_aside WHERE id = ?1") == SQLITE_OK;
}

// Takes over a checked connection. The run's values stay as they are; the file is compared with them
// before the first write (see Verify).
bool Install(Candidate& c) {
  Store& s = S();
  s.db = c.db;
  c.db = nullptr;
  s.schemaReady = c.schemaReady;
  s.verify = true;
  sqlite3_busy_timeout(s.db, kFrameWaitMs);
  // Write-ahead logging keeps the file whole when the process dies in the middle of a commit; NORMAL
  // syncing still survives any crash of the game itself and only risks the last frames on power loss.
  Exec(s.db, "PRAGMA synchronous=NORMAL");
  if (!PrepareTransaction(s) || (s.schemaReady && !PrepareWrites(s))) {
    Debug::LogError("preferences: cannot prepare the database " + s.file.string() + " (" +
                    ErrorText(s.db, sqlite3_errcode(s.db)) + ")");
    SetProblem(s, "the profile cannot be written");
    CloseDatabase();
    return false;
  }
  if (c.skippedRows > 0)
    Debug::LogWarning("preferences: " + std::to_string(c.skippedRows) + " stored value(s) in " +
                      s.file.string() + " do not match their type and read as missing");
  return true;
}

int StepOnce(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc;
}

int WriteOne(Store& s, const std::string& key) {
  const auto it = s.values.find(key);
  sqlite3_stmt* stmt = it == s.values.end() ? s.erase.get() : s.upsert.get();
  sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_STATIC);
  if (it != s.values.end()) {
    const Value& v = it->second;
    sqlite3_bind_int(stmt, 2, int(v.index()));
    if (const int* i = std::get_if<int>(&v)) {
      sqlite3_bind_int(stmt, 3, *i);
    } else if (const float* f = std::get_if<float>(&v)) {
      sqlite3_bind_double(stmt, 3, double(*f));
    } else {
      const std::string& text = std::get<std::string>(v);
      sqlite3_bind_text(stmt, 3, text.data(), int(text.size()), SQLITE_STATIC);
    }
  }
  const int rc = StepOnce(stmt);
  sqlite3_clear_bindings(stmt);
  return rc;
}

int CopyAside(Store& s, const std::string& key, sqlite3_int64 group, const std::string& when,
              const std::string& reason, int& copied) {
  sqlite3_stmt* stmt = s.copyAside.get();
  sqlite3_bind_int64(stmt, 1, group);
  sqlite3_bind_text(stmt, 2, when.data(), int(when.size()), SQLITE_STATIC);
  sqlite3_bind_text(stmt, 3, reason.data(), int(reason.size()), SQLITE_STATIC);
  sqlite3_bind_text(stmt, 4, key.data(), int(key.size()), SQLITE_STATIC);
  const int rc = StepOnce(stmt);
  sqlite3_clear_bindings(stmt);
  if (rc == SQLITE_DONE) copied += sqlite3_changes(s.db);
  return rc;
}

// Inside the write transaction: the file is compared with what the run believes it holds. A row that
// changed there and that this commit writes over is copied aside first; one the run has not touched
// is taken into the run's values.
int Verify(Store& s, std::map<std::string, AsideRequest, std::less<>>& aside) {
  Statement all;
  int rc = all.Prepare(s.db, "SELECT key, type, value FROM prefs");
  if (rc != SQLITE_OK) return rc;
  const int group = ++s.asideGroups;
  while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
    if (sqlite3_column_type(all.get(), 0) != SQLITE_TEXT) continue;
    const std::string key = ColumnText(all.get(), 0);
    Value v;
    const bool readable = ReadValue(all.get(), 1, 2, v);
    const auto known = s.known.find(key);
    if (readable && known != s.known.end() && SameValue(known->second, v)) continue;
    if (s.clearAll || s.dirty.count(key)) {
      if (!aside.count(key)) aside[key] = AsideRequest{group, kChangedOutside};
    } else if (readable) {
      s.values[key] = v;
      s.known[key] = std::move(v);
    }
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Commits the pending writes in one transaction; SQLITE_DONE when they are all in the file, else
// nothing of them is and `reason` says why.
int Commit(Store& s, std::string& reason, int& setAside) {
  setAside = 0;
  if (!s.schemaReady) {
    // Outside the transaction, as SQLite asks; a lock held elsewhere only delays it to a later commit.
    Statement mode;
    if (mode.Prepare(s.db, "PRAGMA journal_mode=WAL") == SQLITE_OK) sqlite3_step(mode.get());
  }
  int rc = StepOnce(s.begin.get());
  if (rc == SQLITE_DONE && !s.schemaReady) {
    const std::string marks =
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER "
        "NOT NULL, value) WITHOUT ROWID;" +
        std::string(kSetAsideTable).replace(0, 12, "CREATE TABLE IF NOT EXISTS") +
        ";PRAGMA application_id=" + std::to_string(PlayerPrefs::kApplicationId) +
        ";PRAGMA user_version=" + std::to_string(PlayerPrefs::kFormatVersion);
    rc = Exec(s.db, marks.c_str());
    if (rc == SQLITE_OK) rc = PrepareWrites(s) ? SQLITE_DONE : sqlite3_errcode(s.db);
  }
  std::map<std::string, AsideRequest, std::less<>> aside = s.aside;
  if (rc == SQLITE_DONE && s.verify) {
    rc = Verify(s, aside);
    if (rc == SQLITE_OK) rc = SQLITE_DONE;
  }
  if (rc == SQLITE_DONE && !aside.empty()) {
    sqlite3_int64 base = 0;
    {
      Statement top;
      rc = top.Prepare(s.db, "SELECT coalesce(max(grp), 0) FROM set_aside");
      if (rc == SQLITE_OK) rc = sqlite3_step(top.get());
      if (rc == SQLITE_ROW) {
        base = sqlite3_column_int64(top.get(), 0);
        rc = SQLITE_DONE;
      }
    }
    const std::string when = UtcNow();
    for (auto it = aside.begin(); rc == SQLITE_DONE && it != aside.end(); ++it)
      rc = CopyAside(s, it->first, base + it->second.group, when, it->second.reason, setAside);
  }
  for (auto it = s.forget.begin(); rc == SQLITE_DONE && it != s.forget.end(); ++it) {
    sqlite3_bind_int64(s.forgetAside.get(), 1, *it);
    rc = StepOnce(s.forgetAside.get());
  }
  if (rc == SQLITE_DONE && s.clearAll) rc = StepOnce(s.eraseAll.get());
  for (auto it = s.dirty.begin(); rc == SQLITE_DONE && it != s.dirty.end(); ++it) rc = WriteOne(s, *it);
  if (rc == SQLITE_DONE) rc = StepOnce(s.commit.get());
  if (rc != SQLITE_DONE) {
    reason = ErrorText(s.db, rc);
    if (!sqlite3_get_autocommit(s.db)) StepOnce(s.rollback.get());
    setAside = 0;
    return rc;
  }
  s.schemaReady = true;
  s.verify = false;
  if (s.clearAll) s.known.clear();
  for (const std::string& key : s.dirty) {
    const auto it = s.values.find(key);
    if (it == s.values.end()) {
      s.known.erase(key);
    } else {
      s.known[key] = it->second;
    }
  }
  return rc;
}

// Connects to the file again after the run could not write to it. Whatever the run read and changed
// stays; the next commit compares the file with it first.
bool Reconnect(Store& s) {
  Candidate c;
  OpenOutcome outcome = TryOpen(s.file, c, kFrameWaitMs);
  if (outcome == OpenOutcome::Broken || outcome == OpenOutcome::Foreign) {
    sqlite3_close_v2(c.db);
    c.db = nullptr;
    const auto aside = SetAsideFile(s.file);
    if (!aside) {
      SetProblem(s, "the profile cannot be written");
      return false;
    }
    Debug::LogError("preferences: " + s.file.string() + " cannot be used (" + c.reason +
                    "); it was kept as " + aside->string() +
                    " and this run's preferences are written to a fresh file");
    // Everything the run holds goes to the fresh file, with the values of ours a stranger's file held.
    if (outcome == OpenOutcome::Foreign)
      for (auto& [key, value] : c.values)
        if (!s.dirty.count(key)) s.values[key] = std::move(value);
    for (const auto& [key, value] : s.values) s.dirty.insert(key);
    s.known.clear();
    Candidate fresh;
    outcome = TryOpen(s.file, fresh, kFrameWaitMs);
    if (outcome != OpenOutcome::Ok) {
      SetProblem(s, fresh.problem.empty() ? "the profile cannot be written" : fresh.problem);
      return false;
    }
    return Install(fresh);
  }
  if (outcome != OpenOutcome::Ok) {
    SetProblem(s, c.problem);
    return false;
  }
  return Install(c);
}

void Failed(Store& s, const std::string& reason) {
  // The writes stay pending and are tried again after a pause that grows while the file stays shut.
  if (!s.saveFailing)
    Debug::LogError("preferences: cannot save to " + s.file.string() + " (" + reason + "); will keep trying");
  s.saveFailing = true;
  s.nextTry = Clock::now() + s.pause;
  s.pause = std::min<Clock::duration>(s.pause * 2, kLongestPause);
}

void TrySave(Store& s, int waitMs) {
  if (!s.bound) {
    ForgetPending();
    return;
  }
  if (!HasWork(s)) return;
  if (!s.db && !Reconnect(s)) {
    Failed(s, s.problem);
    return;
  }
  sqlite3_busy_timeout(s.db, waitMs);
  std::string reason;
  int setAside = 0;
  const int rc = Commit(s, reason, setAside);
  sqlite3_busy_timeout(s.db, kFrameWaitMs);
  if (rc != SQLITE_DONE) {
    SetProblem(s, ProblemFor(s.db, rc));
    s.verify = true;  // whoever kept us out may have written meanwhile
    Failed(s, reason);
    return;
  }
  ForgetPending();
  if (setAside > 0) {
    s.setAsideThisRun += setAside;
    if (!s.setAsideLogged)
      Debug::LogWarning("preferences: " + std::to_string(setAside) + " stored row(s) of " + s.file.string() +
                        " were kept in its set-aside table before being written over (" +
                        "`ballsort --restore-set-aside` puts back the ones that pass their check)");
    s.setAsideLogged = true;
  }
  if (s.saveFailing) Debug::Log("preferences: saving to " + s.file.string() + " works again");
  s.saveFailing = false;
  s.problem.clear();
  s.pause = kFirstPause;
}

// A run that ends without Close still keeps its last frame. Nothing is logged this late: the log
// may already be gone.
Store::~Store() {
  if (!db) return;
  std::string ignored;
  int setAside = 0;
  if (HasWork(*this)) Commit(*this, ignored, setAside);
  for (Statement* st : {&begin, &commit, &rollback, &upsert, &erase, &eraseAll, &copyAside, &forgetAside})
    st->Reset();
  sqlite3_close_v2(db);
}

template <class T>
T Read(const std::string& key, const T& defaultValue) {
  const auto& values = S().values;
  const auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  const T* v = std::get_if<T>(&it->second);
  return v ? *v : defaultValue;
}

void Write(const std::string& key, Value value) {
  Store& s = S();
  auto it = s.values.find(key);
  if (it != s.values.end()) {
    // Writing what is already there costs nothing at the end of the frame.
    if (it->second == value) return;
    it->second = std::move(value);
  } else {
    s.values.emplace(key, std::move(value));
  }
  s.dirty.insert(key);
}

void ResetRun(Store& s) {
  s.values.clear();
  s.known.clear();
  ForgetPending();
  s.asideGroups = 0;
  s.problem.clear();
  s.saveFailing = false;
  s.verify = false;
  s.schemaReady = false;
  s.pause = kFirstPause;
  s.nextTry = {};
  s.setAsideThisRun = 0;
  s.setAsideLogged = false;
}

}  // namespace

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
  return Read<int>(key, defaultValue);
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
  return Read<float>(key, defaultValue);
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return Read<std::string>(key, defaultValue);
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
  Write(key, value);
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
  Write(key, value);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  Write(key, value);
}

std::optional<Value> PlayerPrefs::Get(const std::string& key) {
  const auto& values = S().values;
  const auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

void PlayerPrefs::Set(const std::string& key, const Value& value) {
  Write(key, value);
}

bool PlayerPrefs::HasKey(const std::string& key) {
  return S().values.count(key) > 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  Store& s = S();
  if (s.values.erase(key) > 0) s.dirty.insert(key);
}

void PlayerPrefs::DeleteAll() {
  Store& s = S();
  s.values.clear();
  s.dirty.clear();
  s.clearAll = true;
}

void PlayerPrefs::Save() {
  TrySave(S(), kFrameWaitMs);
}

void PlayerPrefs::SaveIfDue() {
  Store& s = S();
  if (s.saveFailing && Clock::now() < s.nextTry) return;
  TrySave(s, kFrameWaitMs);
}

bool PlayerPrefs::Open(const std::filesystem::path& databaseFile) {
  Close();
  Store& s = S();
  ResetRun(s);
  s.file = databaseFile;
  s.bound = true;

  Candidate first;
  OpenOutcome outcome = TryOpen(databaseFile, first, kOpenWaitMs);
  if (outcome == OpenOutcome::Ok) {
    s.values = first.values;
    s.known = std::move(first.values);
    Install(first);
    Save();  // marks a new file, or one of an earlier version, as ours
    return IsPersistent();
  }

  if (outcome == OpenOutcome::Unwritable || outcome == OpenOutcome::Locked) {
    std::string what;
    if (outcome == OpenOutcome::Unwritable) {
      // Whatever can be read is still the player's: read it without writing.
      Candidate readOnly;
      bool lastFramesMissing = false;
      if (first.values.empty() && !first.hasPrefs) {
        const OpenOutcome read = ReadOnly(databaseFile, readOnly, &lastFramesMissing);
        if (read == OpenOutcome::Ok) {
          first.values = std::move(readOnly.values);
          first.skippedRows = readOnly.skippedRows;
        } else if (read == OpenOutcome::Broken || read == OpenOutcome::Foreign) {
          what = "; it cannot be read as this game's preferences (" + readOnly.reason +
                 ") and is set aside once the folder can be written";
        }
      }
      if (what.empty())
        what = "; " + std::to_string(first.values.size()) + " stored value(s) were read" +
               (lastFramesMissing ? " (the last moments saved before may be missing)" : "");
    } else {
      what = "; nothing could be read from it yet";
    }
    Debug::LogError("preferences: cannot store to " + databaseFile.string() + " (" + first.reason + ")" +
                    what + "; changes are kept and saved once it can be written");
    s.values = first.values;
    s.known = std::move(first.values);
    SetProblem(s, first.problem);
    s.saveFailing = true;
    s.nextTry = Clock::now() + s.pause;
    return false;
  }

  // Broken or a stranger's: keep the old file under another name and begin again; nothing stored is
  // ever overwritten. Values of ours that a stranger's file holds move to the fresh one.
  std::map<std::string, Value, std::less<>> rescued =
      outcome == OpenOutcome::Foreign ? std::move(first.values) : decltype(first.values){};
  sqlite3_close_v2(first.db);
  first.db = nullptr;
  const auto aside = SetAsideFile(databaseFile);
  if (!aside) {
    Debug::LogError("preferences: " + databaseFile.string() + " cannot be used (" + first.reason +
                    ") nor moved aside; changes are kept and saved once it can be");
    SetProblem(s, "the profile cannot be written");
    s.saveFailing = true;
    s.nextTry = Clock::now() + s.pause;
    return false;
  }
  Debug::LogError("preferences: " + databaseFile.string() + " cannot be used (" + first.reason +
                  "); it was kept as " + aside->string() + " and fresh preferences were started" +
                  (rescued.empty() ? std::string()
                                   : ", with the " + std::to_string(rescued.size()) +
                                         " value(s) this game had stored in it"));
  Candidate fresh;
  outcome = TryOpen(databaseFile, fresh, kOpenWaitMs);
  s.values = std::move(rescued);
  for (const auto& [key, value] : s.values) s.dirty.insert(key);
  if (outcome == OpenOutcome::Ok) {
    Install(fresh);
    Save();
    return IsPersistent();
  }
  Debug::LogError("preferences: cannot create " + databaseFile.string() + " (" + fresh.reason +
                  "); changes are kept and saved once it can be");
  SetProblem(s, fresh.problem);
  s.saveFailing = true;
  s.nextTry = Clock::now() + s.pause;
  return false;
}

void PlayerPrefs::OpenInMemory() {
  Close();
  Store& s = S();
  ResetRun(s);
  s.file.clear();
  s.bound = false;
}

bool PlayerPrefs::Close() {
  Store& s = S();
  if (!s.bound) return true;
  TrySave(s, kCloseWaitMs);
  const int lost = PendingWrites();
  if (lost > 0)
    Debug::LogError("preferences: " + std::to_string(lost) + " change(s) could not be saved to " +
                    s.file.string() + " (" + (s.problem.empty() ? "unknown" : s.problem) + ")");
  CloseDatabase();
  ForgetPending();
  s.bound = false;
  s.problem.clear();
  s.saveFailing = false;
  return lost == 0;
}

bool PlayerPrefs::IsPersistent() {
  const Store& s = S();
  return s.bound && s.db != nullptr && !s.saveFailing;
}

int PlayerPrefs::PendingWrites() {
  const Store& s = S();
  if (!s.bound) return 0;
  return int(s.dirty.size()) + (s.clearAll ? 1 : 0) + int(s.forget.size());
}

const std::string& PlayerPrefs::WriteProblem() {
  return S().problem;
}

void PlayerPrefs::SetAsideBeforeWrite(const std::vector<std::string>& keys, const std::string& reason) {
  Store& s = S();
  const int group = ++s.asideGroups;
  for (const std::string& key : keys)
    if (!s.aside.count(key)) s.aside[key] = AsideRequest{group, reason};
}

std::vector<PlayerPrefs::SetAsideRow> PlayerPrefs::SetAsideRows() {
  std::vector<SetAsideRow> rows;
  Store& s = S();
  if (!s.db) return rows;
  Statement all;
  if (all.Prepare(s.db,
                  "SELECT id, grp, key, type, value, set_aside_at, reason FROM set_aside ORDER BY id") !=
      SQLITE_OK)
    return rows;  // no such table yet: nothing was ever set aside
  while (sqlite3_step(all.get()) == SQLITE_ROW) {
    SetAsideRow row;
    row.id = sqlite3_column_int64(all.get(), 0);
    row.group = sqlite3_column_int64(all.get(), 1);
    row.key = ColumnText(all.get(), 2);
    Value v;
    if (ReadValue(all.get(), 3, 4, v)) row.value = std::move(v);
    row.when = ColumnText(all.get(), 5);
    row.reason = ColumnText(all.get(), 6);
    rows.push_back(std::move(row));
  }
  return rows;
}

void PlayerPrefs::ForgetSetAside(std::int64_t id) {
  S().forget.insert(id);
}

int PlayerPrefs::SetAsideThisRun() {
  return S().setAsideThisRun;
}

std::vector<std::string> PlayerPrefs::Keys() {
  std::vector<std::string> keys;
  keys.reserve(S().values.size());
  for (const auto& [key, value] : S().values) keys.push_back(key);
  return keys;
}

const std::filesystem::path& PlayerPrefs::File() {
  return S().file;
}

}  // namespace engine
