#include "engine/PlayerPrefs.h"

#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <variant>

#include "engine/Debug.h"

namespace engine {
namespace {

// The value column has no declared type, so SQLite keeps integers, reals and texts as they were bound.
// The type tags are part of the file format: never renumber them.
enum class ValueType : int { Int = 0, Float = 1, String = 2 };
using Value = std::variant<int, float, std::string>;  // alternative index == ValueType

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
    "WITHOUT ROWID";
constexpr int kFormatVersion = 1;

enum class OpenOutcome { Ok, Broken, Unwritable };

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

struct Store {
  std::map<std::string, Value, std::less<>> values;  // what reads see: committed plus pending
  std::set<std::string, std::less<>> dirty;          // keys written or deleted since the last commit
  bool clearAll = false;                             // DeleteAll since the last commit

  std::filesystem::path file;
  sqlite3* db = nullptr;
  Statement begin, commit, rollback, upsert, erase, eraseAll;
  bool saveFailing = false;  // so a failing disk gives one line, not one per frame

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

std::string ErrorText(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : nullptr;
  return msg && *msg ? std::string(msg) : std::string(sqlite3_errstr(rc));
}

// Runs a statement that needs no result rows.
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

// The database handle and its statements while a file is being checked; closed unless handed over.
struct Candidate {
  sqlite3* db = nullptr;
  std::map<std::string, Value, std::less<>> values;
  int skippedRows = 0;
  std::string reason;
  ~Candidate() { sqlite3_close_v2(db); }
};

OpenOutcome Fail(Candidate& c, int rc, OpenOutcome kind) {
  c.reason = ErrorText(c.db, rc);
  return IsBrokenCode(rc) ? OpenOutcome::Broken : kind;
}

// Opens the file and reads every stored value. Broken means the file is not a preference database
// (garbage, damaged, someone else's schema); Unwritable means it may be read but not stored to.
OpenOutcome TryOpen(const std::filesystem::path& file, Candidate& c) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(file, ec);
  // An absolute path, so no file name is ever taken for an SQLite URI.
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  int rc = sqlite3_open_v2((ec ? file : absolute).c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  if (rc != SQLITE_OK) return Fail(c, rc, existed ? OpenOutcome::Broken : OpenOutcome::Unwritable);
  sqlite3_extended_result_codes(c.db, 1);
  sqlite3_busy_timeout(c.db, 250);  // another copy of the game on the same profile

  // Reading the whole file once is cheap for a preference database and catches damage that a plain
  // table scan would miss (a broken index would corrupt later writes).
  {
    Statement check;
    rc = check.Prepare(c.db, "PRAGMA quick_check(1)");
    if (rc != SQLITE_OK) return Fail(c, rc, existed ? OpenOutcome::Broken : OpenOutcome::Unwritable);
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return Fail(c, rc, OpenOutcome::Unwritable);
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!verdict || std::string(verdict) != "ok") {
      c.reason = verdict ? verdict : "damaged file";
      return OpenOutcome::Broken;
    }
  }

  {
    Statement columns;
    rc = columns.Prepare(c.db, "SELECT name FROM pragma_table_info('prefs')");
    if (rc != SQLITE_OK) return Fail(c, rc, OpenOutcome::Unwritable);
    std::set<std::string> names;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW)
      names.insert(reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0)));
    if (rc != SQLITE_DONE) return Fail(c, rc, OpenOutcome::Unwritable);
    if (!names.empty() && (!names.count("key") || !names.count("type") || !names.count("value"))) {
      c.reason = "it holds a different kind of table named prefs";
      return OpenOutcome::Broken;
    }
    // Nothing is written before the file is known to be ours: a file set aside stays byte for byte.
    // Write-ahead logging keeps the file whole when the process dies in the middle of a commit; NORMAL
    // syncing still survives any crash of the game itself and only risks the last frames on power loss.
    Exec(c.db, "PRAGMA journal_mode=WAL");
    Exec(c.db, "PRAGMA synchronous=NORMAL");
    if (names.empty()) {
      rc = Exec(c.db, kCreateTable);
      if (rc != SQLITE_OK) return Fail(c, rc, OpenOutcome::Unwritable);
    }
  }

  {
    Statement all;
    rc = all.Prepare(c.db, "SELECT key, type, value FROM prefs");
    if (rc != SQLITE_OK) return Fail(c, rc, OpenOutcome::Unwritable);
    while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
      const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), 0));
      Value v;
      if (!key || !ReadValue(all.get(), 1, 2, v)) {
        ++c.skippedRows;
        continue;
      }
      c.values.emplace(std::string(key, size_t(sqlite3_column_bytes(all.get(), 0))), std::move(v));
    }
    if (rc != SQLITE_DONE) return Fail(c, rc, OpenOutcome::Unwritable);
  }

  // A real write, so a read-only file or folder shows up now rather than at the first save.
  if (sqlite3_db_readonly(c.db, "main") == 1) {
    c.reason = "the file is read-only";
    return OpenOutcome::Unwritable;
  }
  rc = Exec(c.db, ("PRAGMA user_version=" + std::to_string(kFormatVersion)).c_str());
  if (rc != SQLITE_OK) return Fail(c, rc, OpenOutcome::Unwritable);
  return OpenOutcome::Ok;
}

// Moves a file that cannot be used out of the way, with its write-ahead log, keeping every byte.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file) {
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

void ForgetPending() {
  S().dirty.clear();
  S().clearAll = false;
}

void CloseDatabase() {
  Store& s = S();
  for (Statement* st : {&s.begin, &s.commit, &s.rollback, &s.upsert, &s.erase, &s.eraseAll}) st->Reset();
  sqlite3_close_v2(s.db);
  s.db = nullptr;
  s.saveFailing = false;
}

bool Install(Candidate& c, const std::filesystem::path& file) {
  Store& s = S();
  s.db = c.db;
  c.db = nullptr;
  s.file = file;
  s.values = std::move(c.values);
  ForgetPending();
  const bool prepared =
      s.begin.Prepare(s.db, "BEGIN IMMEDIATE") == SQLITE_OK &&
      s.commit.Prepare(s.db, "COMMIT") == SQLITE_OK && s.rollback.Prepare(s.db, "ROLLBACK") == SQLITE_OK &&
      s.upsert.Prepare(s.db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)") ==
          SQLITE_OK &&
      s.erase.Prepare(s.db, "DELETE FROM prefs WHERE key = ?1") == SQLITE_OK &&
      s.eraseAll.Prepare(s.db, "DELETE FROM prefs") == SQLITE_OK;
  if (!prepared) {
    Debug::LogError("preferences: cannot prepare the database " + file.string() + " (" +
                    ErrorText(s.db, sqlite3_errcode(s.db)) +
                    "); preferences are kept in memory for this run");
    CloseDatabase();
    return false;
  }
  if (c.skippedRows > 0)
    Debug::LogWarning("preferences: " + std::to_string(c.skippedRows) + " stored value(s) in " +
                      file.string() + " do not match their type and read as missing");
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

// Commits the pending writes in one transaction; SQLITE_DONE when they are all in the file, else
// nothing of them is and `reason` says why.
int Commit(Store& s, std::string& reason) {
  int rc = StepOnce(s.begin.get());
  if (rc == SQLITE_DONE && s.clearAll) rc = StepOnce(s.eraseAll.get());
  for (auto it = s.dirty.begin(); rc == SQLITE_DONE && it != s.dirty.end(); ++it) rc = WriteOne(s, *it);
  if (rc == SQLITE_DONE) rc = StepOnce(s.commit.get());
  if (rc != SQLITE_DONE) {
    reason = ErrorText(s.db, rc);
    if (!sqlite3_get_autocommit(s.db)) StepOnce(s.rollback.get());
  }
  return rc;
}

// A run that ends without Close still keeps its last frame. Nothing is logged this late: the log
// may already be gone.
Store::~Store() {
  if (!db) return;
  std::string ignored;
  if (!dirty.empty() || clearAll) Commit(*this, ignored);
  for (Statement* st : {&begin, &commit, &rollback, &upsert, &erase, &eraseAll}) st->Reset();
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
  Store& s = S();
  if (!s.db) {
    ForgetPending();
    return;
  }
  if (s.dirty.empty() && !s.clearAll) return;

  std::string reason;
  const int rc = Commit(s, reason);
  if (rc != SQLITE_DONE) {
    // The writes stay pending and are tried again at the end of the next frame.
    if (!s.saveFailing)
      Debug::LogError("preferences: cannot save to " + s.file.string() + " (" + reason +
                      "); will keep trying");
    s.saveFailing = true;
    return;
  }
  ForgetPending();
  if (s.saveFailing) Debug::Log("preferences: saving to " + s.file.string() + " works again");
  s.saveFailing = false;
}

bool PlayerPrefs::Open(const std::filesystem::path& databaseFile) {
  Close();
  Store& s = S();
  s.values.clear();
  ForgetPending();
  s.file = databaseFile;

  Candidate first;
  OpenOutcome outcome = TryOpen(databaseFile, first);
  if (outcome == OpenOutcome::Ok) return Install(first, databaseFile);

  if (outcome == OpenOutcome::Unwritable) {
    Debug::LogError("preferences: cannot store to " + databaseFile.string() + " (" + first.reason +
                    "); preferences are kept in memory for this run");
    s.values = std::move(first.values);  // whatever could be read is still the player's
    return false;
  }

  // Broken: keep the old file under another name and begin again; nothing stored is ever overwritten.
  sqlite3_close_v2(first.db);
  first.db = nullptr;
  const auto aside = SetAside(databaseFile);
  if (!aside) {
    Debug::LogError("preferences: " + databaseFile.string() + " cannot be read (" + first.reason +
                    ") nor moved aside; preferences are kept in memory for this run");
    return false;
  }
  Debug::LogError("preferences: " + databaseFile.string() + " cannot be read (" + first.reason +
                  "); it was kept as " + aside->string() + " and fresh preferences were started");
  Candidate fresh;
  outcome = TryOpen(databaseFile, fresh);
  if (outcome == OpenOutcome::Ok) return Install(fresh, databaseFile);
  Debug::LogError("preferences: cannot create " + databaseFile.string() + " (" + fresh.reason +
                  "); preferences are kept in memory for this run");
  return false;
}

void PlayerPrefs::OpenInMemory() {
  Close();
  Store& s = S();
  s.values.clear();
  ForgetPending();
  s.file.clear();
}

void PlayerPrefs::Close() {
  Store& s = S();
  if (!s.db) return;
  Save();
  CloseDatabase();
  ForgetPending();  // a save that failed at the very end has already said so
}

bool PlayerPrefs::IsPersistent() {
  return S().db != nullptr;
}

int PlayerPrefs::PendingWrites() {
  const Store& s = S();
  return int(s.dirty.size()) + (s.clearAll ? 1 : 0);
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
