#include "engine/platform/Prefs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

// How long a write waits for another connection (a second copy of the game)
// to let go of the file before it counts as failed.
constexpr int kBusyTimeoutMs = 1000;

// One table; "type" says which of the three kinds "value" holds.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
constexpr const char* kHasTable =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'";
constexpr const char* kRead = "SELECT type, value FROM prefs WHERE key = ?1";
constexpr const char* kWrite =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

// Errors that mean the file itself is bad, as opposed to the system refusing us.
bool meansCorrupt(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// "<file>.corrupt-YYYYMMDD-HHMMSS", with "-2", "-3"... added if that name (or
// one of its siblings) is taken, so an earlier aside copy is never replaced.
std::string asideName(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".corrupt-" + stamp;
  std::string name = base;
  for (int n = 2; exists(name) || exists(name + "-wal") || exists(name + "-shm"); ++n) {
    name = base + "-" + std::to_string(n);
  }
  return name;
}

}  // namespace

Prefs::~Prefs() { close(); }

Prefs& Prefs::instance() {
  static Prefs prefs;
  return prefs;
}

bool Prefs::open(const std::string& filePath) {
  close();
  path_ = filePath;
  warnedClosed_ = false;

  std::string reason;
  OpenResult result = openFile(reason);
  if (result == OpenResult::Ok) return true;
  closeHandle();
  if (result == OpenResult::Failed) {
    log_error("prefs: cannot open " + path_ + " (" + reason + "); settings will not be saved");
    return false;
  }

  // Corrupt: keep the old file (never delete a player's data), start afresh.
  const std::string aside = asideName(path_);
  if (std::rename(path_.c_str(), aside.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    log_error("prefs: " + path_ + " is not a usable settings store (" + reason +
              ") and could not be moved aside (" + why + "); settings will not be saved");
    return false;
  }
  for (const char* sibling : {"-wal", "-shm", "-journal"}) {
    if (exists(path_ + sibling)) std::rename((path_ + sibling).c_str(), (aside + sibling).c_str());
  }
  log_error("prefs: " + path_ + " is not a usable settings store (" + reason +
            "); moved it aside to " + aside + " and started a fresh one");

  std::string freshReason;
  if (openFile(freshReason) == OpenResult::Ok) return true;
  closeHandle();
  log_error("prefs: cannot create a fresh store at " + path_ + " (" + freshReason +
            "); settings will not be saved");
  return false;
}

Prefs::OpenResult Prefs::openFile(std::string& reason) {
  const auto fail = [&](int rc) {
    reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return meansCorrupt(rc) ? OpenResult::Corrupt : OpenResult::Failed;
  };

  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Until the file has proved sound, closing must not merge or delete its
  // -wal file: a bad store is moved aside exactly as it was found.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // The first statement reads the file header, so a foreign file fails here.
  sqlite3_stmt* stmt = nullptr;
  if ((rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &stmt, nullptr)) != SQLITE_OK)
    return fail(rc);
  rc = sqlite3_step(stmt);
  std::string verdict;
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    verdict = text ? reinterpret_cast<const char*>(text) : "";
  }
  const OpenResult checkResult = rc == SQLITE_ROW ? OpenResult::Ok : fail(rc);
  sqlite3_finalize(stmt);
  if (checkResult != OpenResult::Ok) return checkResult;
  if (verdict != "ok") {
    // The verdict lists damage over several lines; keep the log line one line.
    for (char& c : verdict) c = c == '\n' ? ' ' : c;
    if (verdict.size() > 160) verdict = verdict.substr(0, 160) + "...";
    reason = "integrity check: " + verdict;
    return OpenResult::Corrupt;
  }

  bool hasTable = false;
  if ((rc = sqlite3_prepare_v2(db_, kHasTable, -1, &stmt, nullptr)) != SQLITE_OK) return fail(rc);
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) hasTable = sqlite3_column_int(stmt, 0) > 0;
  const OpenResult tableResult = rc == SQLITE_ROW ? OpenResult::Ok : fail(rc);
  sqlite3_finalize(stmt);
  if (tableResult != OpenResult::Ok) return tableResult;
  if (!hasTable && (rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK)
    return fail(rc);

  // A "prefs" table of some other layout fails to prepare these: unusable.
  if (sqlite3_prepare_v2(db_, kRead, -1, &readStmt_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, kWrite, -1, &writeStmt_, nullptr) != SQLITE_OK) {
    reason = std::string("unusable table layout: ") + sqlite3_errmsg(db_);
    return OpenResult::Corrupt;
  }

  // Sound: only now switch the file to WAL (a no-op once it is), and let a
  // normal close merge the log back again.
  if ((rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return fail(rc);
  if ((rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return fail(rc);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  if (sqlite3_db_readonly(db_, "main") == 1)
    log_error("prefs: " + path_ + " is read-only; changes will not be saved");
  return OpenResult::Ok;
}

void Prefs::close() { closeHandle(); }

void Prefs::closeHandle() {
  sqlite3_finalize(readStmt_);
  sqlite3_finalize(writeStmt_);
  readStmt_ = nullptr;
  writeStmt_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool Prefs::findValue(const std::string& key, Type type) const {
  if (!db_) return false;
  sqlite3_bind_text(readStmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(readStmt_);
  if (rc == SQLITE_ROW) return sqlite3_column_int(readStmt_, 0) == static_cast<int>(type);
  if (rc != SQLITE_DONE)
    log_error("prefs: could not read \"" + key + "\" from " + path_ + " (" + sqlite3_errmsg(db_) + ")");
  return false;
}

void Prefs::resetRead() const {
  if (!readStmt_) return;
  sqlite3_reset(readStmt_);
  sqlite3_clear_bindings(readStmt_);
}

int32_t Prefs::getInt(const std::string& key) const {
  int32_t value = 0;
  if (findValue(key, Type::Int)) value = sqlite3_column_int(readStmt_, 1);
  resetRead();
  return value;
}

float Prefs::getFloat(const std::string& key) const {
  float value = 0.0f;
  if (findValue(key, Type::Float)) {
    // SQLite keeps a NaN as NULL; give the NaN back rather than a made-up number.
    value = sqlite3_column_type(readStmt_, 1) == SQLITE_NULL
                ? std::numeric_limits<float>::quiet_NaN()
                : static_cast<float>(sqlite3_column_double(readStmt_, 1));
  }
  resetRead();
  return value;
}

std::string Prefs::getString(const std::string& key) const {
  std::string value;
  if (findValue(key, Type::String)) {
    const unsigned char* text = sqlite3_column_text(readStmt_, 1);
    const int bytes = sqlite3_column_bytes(readStmt_, 1);
    if (text) value.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
  }
  resetRead();
  return value;
}

bool Prefs::writable(const std::string& key) {
  if (db_) return true;
  if (!warnedClosed_) {
    log_error("prefs: no settings store is open; dropping \"" + key + "\" and any later changes");
    warnedClosed_ = true;
  }
  return false;
}

void Prefs::runWrite(const std::string& key, Type type) {
  sqlite3_bind_text(writeStmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(writeStmt_, 2, static_cast<int>(type));
  if (sqlite3_step(writeStmt_) != SQLITE_DONE)
    log_error("prefs: could not save \"" + key + "\" to " + path_ + " (" + sqlite3_errmsg(db_) + ")");
  sqlite3_reset(writeStmt_);
  sqlite3_clear_bindings(writeStmt_);
}

void Prefs::setInt(const std::string& key, int32_t value) {
  if (!writable(key)) return;
  sqlite3_bind_int(writeStmt_, 3, value);
  runWrite(key, Type::Int);
}

void Prefs::setFloat(const std::string& key, float value) {
  if (!writable(key)) return;
  sqlite3_bind_double(writeStmt_, 3, static_cast<double>(value));
  runWrite(key, Type::Float);
}

void Prefs::setString(const std::string& key, const std::string& value) {
  if (!writable(key)) return;
  sqlite3_bind_text(writeStmt_, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  runWrite(key, Type::String);
}

std::vector<Prefs::Entry> Prefs::entries() const {
  std::vector<Entry> out;
  if (!db_) return out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs ORDER BY key", -1, &stmt, nullptr) != SQLITE_OK) {
    log_error("prefs: could not list " + path_ + " (" + sqlite3_errmsg(db_) + ")");
    return out;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    Entry e;
    const unsigned char* key = sqlite3_column_text(stmt, 0);
    if (key) e.key.assign(reinterpret_cast<const char*>(key), static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    switch (static_cast<Type>(sqlite3_column_int(stmt, 1))) {
      case Type::Int:
        e.kind = Entry::Kind::Int;
        e.intValue = sqlite3_column_int(stmt, 2);
        break;
      case Type::Float:
        e.kind = Entry::Kind::Float;
        e.floatValue = sqlite3_column_type(stmt, 2) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                                    : static_cast<float>(sqlite3_column_double(stmt, 2));
        break;
      case Type::String: {
        e.kind = Entry::Kind::String;
        const unsigned char* text = sqlite3_column_text(stmt, 2);
        if (text) e.stringValue.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
        break;
      }
      default: continue;  // a row of no kind we write: not a value the game can read
    }
    out.push_back(std::move(e));
  }
  if (rc != SQLITE_DONE) log_error("prefs: could not list " + path_ + " (" + sqlite3_errmsg(db_) + ")");
  sqlite3_finalize(stmt);
  return out;
}

}  // namespace engine
