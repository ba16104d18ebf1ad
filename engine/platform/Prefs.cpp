#include "engine/platform/Prefs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <chrono>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Quote.h"

namespace engine {

namespace {

// How long a write waits for another connection (a second copy of the game)
// to let go of the file before it counts as failed.
constexpr int kBusyTimeoutMs = 5000;

// Called by SQLite while another connection holds the lock. It waits in steps
// of a millisecond: SQLite's own timeout backs off to 100 ms between tries,
// and a copy writing in a burst then keeps the other one out for seconds.
int waitWhileBusy(void* since, int tries) {
  auto& start = *static_cast<std::chrono::steady_clock::time_point*>(since);
  const auto now = std::chrono::steady_clock::now();
  if (tries == 0) start = now;
  else if (now - start >= std::chrono::milliseconds(kBusyTimeoutMs)) return 0;
  sqlite3_sleep(1);
  return 1;
}

int32_t saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Our mark in the file header: "RRPF" as application_id, and the layout's
// version as user_version. A store from before the mark has neither.
constexpr int32_t kApplicationId = 0x52525046;
constexpr int kSchemaVersion = 1;

// One table; "type" says which of the three kinds "value" holds. SQLite keeps
// this text (without "IF NOT EXISTS") as the table's definition, which is how
// an unmarked store of ours is told from someone else's table of that name.
constexpr const char* kTableSql =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
constexpr const char* kKeyIndex = "sqlite_autoindex_prefs_1";
constexpr const char* kRead = "SELECT type, value FROM prefs WHERE key = ?1";
constexpr const char* kWrite =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

// Errors that mean the file itself is bad, as opposed to the system refusing us.
bool meansCorrupt(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Errors that mean we may read the file but not write it (or its side files).
bool meansReadOnly(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
         primary == SQLITE_AUTH;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// True if path is missing or empty (a WAL log with nothing in it).
bool missingOrEmpty(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec || size == 0;
}

// "file:" URI of path with immutable=1, every byte outside the plain path
// characters percent-escaped.
std::string immutableUri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + "?immutable=1";
}

// Runs sql and gives its first column of its first row as an integer.
int queryInt(sqlite3* db, const char* sql, int64_t& out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    out = sqlite3_column_int64(stmt, 0);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return rc;
}

// Runs sql, trying again while another connection holds the lock. SQLite's
// busy timeout does not cover a statement that must raise its own read lock
// to a write lock (switching the journal mode does), so that wait is here.
int execWaiting(sqlite3* db, const char* sql) {
  constexpr int kPauseMs = 5;
  int rc = SQLITE_OK;
  for (int waited = 0;; waited += kPauseMs) {
    rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if ((rc & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs) return rc;
    sqlite3_sleep(kPauseMs);
  }
}

std::string text(sqlite3_stmt* stmt, int column) {
  const unsigned char* t = sqlite3_column_text(stmt, column);
  return t ? reinterpret_cast<const char*>(t) : "";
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
  warnedDropped_ = false;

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

int Prefs::connect(bool readOnly) {
  closeHandle();
  int rc;
  if (!readOnly) {
    rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  } else if (missingOrEmpty(path_ + "-wal")) {
    // Nothing waits in a log: the file alone holds every value, and reading it
    // as immutable needs no -shm file (which a read-only directory cannot take).
    rc = sqlite3_open_v2(immutableUri(path_).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  } else {
    rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
  }
  if (rc != SQLITE_OK) return rc;
  sqlite3_busy_handler(db_, waitWhileBusy, &busySince_);
  // Until the file has proved sound, closing must not merge or delete its
  // -wal file: a bad store is moved aside exactly as it was found.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  return SQLITE_OK;
}

int Prefs::readContent(Content& content, std::string& detail) const {
  int64_t appId = 0, version = 0;
  int rc = queryInt(db_, "PRAGMA application_id", appId);
  if (rc == SQLITE_OK) rc = queryInt(db_, "PRAGMA user_version", version);
  if (rc != SQLITE_OK) return rc;

  bool ourTable = false, otherObjects = false;
  std::string firstOther;
  sqlite3_stmt* stmt = nullptr;
  if ((rc = sqlite3_prepare_v2(db_, "SELECT type, name, sql FROM sqlite_master", -1, &stmt, nullptr)) != SQLITE_OK)
    return rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const std::string type = text(stmt, 0), name = text(stmt, 1), sql = text(stmt, 2);
    if (type == "table" && name == "prefs" && sql == kTableSql) {
      ourTable = true;
    } else if (!(type == "index" && name == kKeyIndex)) {
      if (!otherObjects) firstOther = clipText(type) + " " + quoteText(name);
      otherObjects = true;
    }
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) return rc;

  if (appId == kApplicationId) {
    if (version > kSchemaVersion) {
      content = Content::Newer;
    } else if (ourTable) {
      content = Content::Ours;
    } else {
      content = Content::Foreign;
      detail = "marked as ours but without our table";
    }
  } else if (appId != 0) {
    content = Content::Foreign;
    char id[16];
    std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(appId));
    detail = std::string("another program's database, application id ") + id;
  } else if (version == 0 && !otherObjects) {
    content = ourTable ? Content::Unmarked : Content::Empty;
  } else {
    content = Content::Foreign;
    detail = otherObjects ? "not our store: holds " + firstOther : "not our store: unknown user_version";
  }
  return SQLITE_OK;
}

int Prefs::makeSchema(Content& content, std::string& detail) {
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = readContent(content, detail);
  if (rc == SQLITE_OK && (content == Content::Empty || content == Content::Unmarked)) {
    const std::string sql = std::string(kCreateSchema) + "; PRAGMA application_id = " +
                            std::to_string(kApplicationId) + "; PRAGMA user_version = " +
                            std::to_string(kSchemaVersion);
    rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) content = Content::Ours;
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

Prefs::OpenResult Prefs::openFile(std::string& reason) {
  const auto fail = [&](int rc) {
    reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return meansCorrupt(rc) ? OpenResult::Corrupt : OpenResult::Failed;
  };
  readOnly_ = false;
  hasTable_ = false;
  std::string readOnlyWhy;  // why the store is only read, for the log

  // A file we may not write is opened for reading from the start, so that
  // reading it leaves no side files behind (read-only ones would stop the
  // writes of a later run once the file is writable again).
  if (exists(path_) && access(path_.c_str(), W_OK) != 0) {
    readOnly_ = true;
    readOnlyWhy = "no permission to write the file";
  }
  int rc = connect(readOnly_);
  if (rc != SQLITE_OK) return fail(rc);

  // The first statement reads the file header, so a foreign file fails here.
  // A WAL store in a directory we may not write fails too, for want of its
  // -shm file: then it is read without one.
  std::string verdict;
  for (int attempt = 0;; ++attempt) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) verdict = text(stmt, 0);
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    if (rc == SQLITE_ROW) break;
    if (attempt > 0 || !meansReadOnly(rc) || !exists(path_)) return fail(rc);
    readOnlyWhy = message;
    readOnly_ = true;
    if ((rc = connect(true)) != SQLITE_OK) return fail(rc);
  }
  if (verdict != "ok") {
    // The verdict lists damage over several lines; keep the log line one line.
    for (char& c : verdict) c = c == '\n' ? ' ' : c;
    if (verdict.size() > 160) verdict = verdict.substr(0, 160) + "...";
    reason = "integrity check: " + verdict;
    return OpenResult::Corrupt;
  }

  if (!readOnly_ && sqlite3_db_readonly(db_, "main") == 1) {
    readOnly_ = true;
    readOnlyWhy = "no permission to write the file";
  }
  // Mark and schema are read in one transaction: another copy of the game
  // may be making them right now.
  Content content = Content::Empty;
  std::string detail;
  if ((rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  rc = readContent(content, detail);
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  if (content == Content::Newer) {
    readOnly_ = true;
    readOnlyWhy = "written by a newer version of the game";
  }
  if (!readOnly_) {
    // Making the schema is also the proof that we can write; a store that is
    // already ours gets an empty write transaction as that proof (a side
    // file we may not write refuses it).
    if (content == Content::Empty || content == Content::Unmarked) {
      rc = makeSchema(content, detail);
    } else if ((rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) == SQLITE_OK) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    } else if (!meansReadOnly(rc)) {
      rc = SQLITE_OK;  // only busy: the writes will wait their turn
    }
    if (rc != SQLITE_OK && !meansReadOnly(rc)) return fail(rc);
    if (rc != SQLITE_OK) {
      readOnly_ = true;
      readOnlyWhy = sqlite3_errmsg(db_);
    }
  }
  if (content == Content::Foreign) {
    reason = detail;
    return OpenResult::Corrupt;
  }

  // A "prefs" table that looks right but fails to prepare these is unusable;
  // a newer version's layout is left alone (read as holding nothing we know).
  hasTable_ = content != Content::Empty;
  if (hasTable_ && (sqlite3_prepare_v2(db_, kRead, -1, &readStmt_, nullptr) != SQLITE_OK ||
                    sqlite3_prepare_v2(db_, kWrite, -1, &writeStmt_, nullptr) != SQLITE_OK)) {
    if (content != Content::Newer) {
      reason = std::string("unusable table layout: ") + sqlite3_errmsg(db_);
      return OpenResult::Corrupt;
    }
    sqlite3_finalize(readStmt_);
    sqlite3_finalize(writeStmt_);
    readStmt_ = writeStmt_ = nullptr;
    hasTable_ = false;
  }

  // Sound: only now switch the file to WAL (a no-op once it is), and let a
  // normal close merge the log back again.
  if (!readOnly_) {
    rc = execWaiting(db_, "PRAGMA journal_mode=WAL");
    if (rc != SQLITE_OK && !meansReadOnly(rc)) return fail(rc);
    if (rc != SQLITE_OK) {
      // A rollback-journal store in a read-only directory: readable as it is.
      readOnly_ = true;
      readOnlyWhy = sqlite3_errmsg(db_);
    }
  }
  if (!readOnly_) {
    if ((rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr)) != SQLITE_OK)
      return fail(rc);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }

  if (readOnly_)
    log_error("prefs: " + path_ + " is read-only (" + readOnlyWhy +
              "); reading it, changes will not be saved");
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
  if (!db_ || !readStmt_) return false;
  sqlite3_bind_text(readStmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(readStmt_);
  if (rc == SQLITE_ROW) return sqlite3_column_int(readStmt_, 0) == static_cast<int>(type);
  if (rc != SQLITE_DONE) {
    log_error("prefs: could not read \"" + key + "\" from " + path_ + " (" + sqlite3_errmsg(db_) + ")");
    // A change that read nothing must not write what it made of that.
    if (txDepth_ > 0) txFailed_ = true;
  }
  return false;
}

void Prefs::resetRead() const {
  if (!readStmt_) return;
  sqlite3_reset(readStmt_);
  sqlite3_clear_bindings(readStmt_);
}

int64_t Prefs::storedInt(const std::string& key) const {
  int64_t value = 0;
  if (findValue(key, Type::Int)) value = sqlite3_column_int64(readStmt_, 1);
  resetRead();
  return value;
}

int32_t Prefs::getInt(const std::string& key) const { return saturate(storedInt(key)); }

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

void Prefs::dropped(const std::string& what) {
  if (warnedDropped_) return;
  log_error(db_ ? "prefs: " + path_ + " is read-only; dropping " + what + " and any later changes"
                : "prefs: no settings store is open; dropping " + what + " and any later changes");
  warnedDropped_ = true;
}

void Prefs::runWrite(const std::string& key, Type type) {
  sqlite3_bind_text(writeStmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(writeStmt_, 2, static_cast<int>(type));
  if (sqlite3_step(writeStmt_) != SQLITE_DONE) {
    log_error("prefs: could not save \"" + key + "\" to " + path_ + " (" + sqlite3_errmsg(db_) + ")" +
              (txDepth_ > 0 ? "; nothing of the change it belongs to is saved" : ""));
    if (txDepth_ > 0) txFailed_ = true;
  }
  sqlite3_reset(writeStmt_);
  sqlite3_clear_bindings(writeStmt_);
}

void Prefs::setInt(const std::string& key, int32_t value) {
  if (!writable()) return dropped("\"" + key + "\"");
  sqlite3_bind_int(writeStmt_, 3, value);
  runWrite(key, Type::Int);
}

void Prefs::setFloat(const std::string& key, float value) {
  if (!writable()) return dropped("\"" + key + "\"");
  sqlite3_bind_double(writeStmt_, 3, static_cast<double>(value));
  runWrite(key, Type::Float);
}

void Prefs::setString(const std::string& key, const std::string& value) {
  if (!writable()) return dropped("\"" + key + "\"");
  sqlite3_bind_text(writeStmt_, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  runWrite(key, Type::String);
}

bool Prefs::transaction(const std::string& what, const std::function<bool()>& body) {
  if (txDepth_ > 0) {
    // Joins the running transaction; its end commits or drops both.
    ++txDepth_;
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
      --txDepth_;
      txFailed_ = true;
      throw;
    }
    --txDepth_;
    if (!ok) txFailed_ = true;
    return ok && !txFailed_;
  }
  if (!writable()) {
    dropped(what);
    return false;
  }
  // Waits (see waitWhileBusy) while the other copy holds the store.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    log_error("prefs: could not start the " + what + " in " + path_ + " (" + sqlite3_errmsg(db_) +
              "); nothing of it is saved");
    return false;
  }
  txDepth_ = 1;
  txFailed_ = false;
  bool ok = false;
  try {
    ok = body();
  } catch (...) {
    txDepth_ = 0;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  txDepth_ = 0;
  if (ok && !txFailed_) {
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    log_error("prefs: could not save the " + what + " to " + path_ + " (" + sqlite3_errmsg(db_) +
              "); nothing of it is saved");
  }
  // A failed COMMIT may leave the transaction open; a ROLLBACK after it ended is harmless.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

int32_t Prefs::addInt(const std::string& key, int32_t delta) {
  int32_t result = 0;
  const bool saved = transaction("change of \"" + key + "\"", [&] {
    const int64_t sum = storedInt(key) + delta;  // 64 bits: no overflow before the clamp
    result = saturate(sum);
    if (result != sum)
      log_error("prefs: \"" + key + "\" cannot hold " + std::to_string(sum) + "; it stays at " +
                std::to_string(result));
    setInt(key, result);
    return true;
  });
  return saved || inTransaction() ? result : getInt(key);
}

int32_t Prefs::raiseInt(const std::string& key, int32_t value) {
  int32_t result = value;
  const bool saved = transaction("change of \"" + key + "\"", [&] {
    const int32_t held = getInt(key);
    if (held >= value) {
      result = held;
    } else {
      setInt(key, value);
    }
    return true;
  });
  return saved || inTransaction() ? result : getInt(key);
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
        e.intValue = saturate(sqlite3_column_int64(stmt, 2));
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
