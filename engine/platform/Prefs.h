// Persistent key-value store for settings and saved progress, kept in one
// SQLite file.
//
// Every write is its own committed transaction: there is no save call. The
// file runs in WAL mode with synchronous=FULL, so a value whose set call has
// returned survives the process being killed and also a power cut.
//
// Which calls are atomic. Each get or set call is atomic on its own, but a get
// followed by a set is not: another copy of the game on the same file may
// write in between, and its change is lost. What must not be lost is changed
// with the calls below, each one transaction:
// - addInt: adds to an int inside the store (counters, coin rewards);
// - raiseInt: keeps the larger of the stored int and a new one (progress, best stars);
// - transaction: runs several reads and writes as one (a purchase takes the
//   coins and sets the owned flag together). A process killed in the middle
//   leaves the store as it was before; the other copy waits for its turn.
// A copy that finds the store held by the other one waits for it (up to five
// seconds, then the change is logged and dropped, nothing of it saved).
//
// Ints are 32-bit. A stored int outside that range (a hand-edited file) reads
// as the nearest bound; addInt saturates at the bounds instead of wrapping,
// logging one line when it does.
//
// Each key holds exactly one value of one type (int, float or string). A write
// replaces the earlier value whatever its type; a read asking for a different
// type than the one stored returns the missing value of the asked type (0,
// 0.0f or ""), just as if the key had never been written.
//
// The file carries our mark (application_id and user_version in its header),
// so it cannot be mistaken for some other program's database. A store written
// before the mark existed (exactly our one table, no mark) is adopted and
// marked. Two copies of the game may open the same file at once: the schema is
// made in one transaction that the second copy waits for, and both write.
//
// Failures never throw. A file that is not a usable store (not SQLite, damaged,
// another program's database or a foreign table layout) is renamed to
// "<file>.corrupt-<time>" together with its -wal/-shm files, and a fresh store
// is started in its place. A file the system will not let us open (permissions,
// missing directory) is left where it is: open() logs why and returns false.
// A store that can be read but not written (a read-only file, or a WAL store in
// a read-only directory) is opened read-only: its values are read, and writes
// are dropped, the first one logged. A failed write on a writable store (disk
// full) is logged and dropped. With no store open, reads return missing values
// and writes are dropped (logged once).
//
// Not thread-safe: the game uses it from its main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Prefs {
 public:
  Prefs() = default;
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // The process-wide store the game reads and writes; the app opens it at
  // start-up. Until then it behaves as a store with no file open.
  static Prefs& instance();

  // Opens (creating if needed) the store at filePath, closing any earlier one.
  // Returns false, after logging why, if no store could be opened; a corrupt
  // file that was moved aside and replaced by a fresh store returns true.
  bool open(const std::string& filePath);
  void close();
  bool isOpen() const { return db_ != nullptr; }
  // The open store is read but never written (see above).
  bool isReadOnly() const { return db_ != nullptr && readOnly_; }
  const std::string& path() const { return path_; }

  int32_t getInt(const std::string& key) const;
  float getFloat(const std::string& key) const;
  std::string getString(const std::string& key) const;

  void setInt(const std::string& key, int32_t value);
  void setFloat(const std::string& key, float value);
  void setString(const std::string& key, const std::string& value);

  // Adds delta to the int under key (a key holding no int counts as 0) in one
  // transaction and returns the int held afterwards. A sum beyond the int32
  // range is stored as the bound it passed, with one error line naming the key.
  int32_t addInt(const std::string& key, int32_t delta);
  // Stores value under key if the int held there is smaller (a key holding no
  // int counts as 0), in one transaction; returns the int held afterwards.
  int32_t raiseInt(const std::string& key, int32_t value);
  // Runs body as one write transaction (BEGIN IMMEDIATE): its reads see the
  // store as it is and no other copy writes until it ends; its writes are
  // committed together if body returns true, and none of them if it returns
  // false or a write fails (that failure is logged). `what` names the change
  // in log lines ("purchase of UL_SC"). Called inside another transaction it
  // joins that one: a false body then drops the whole outer change. With no
  // writable store, body does not run (the first such drop is logged).
  // Returns true if the changes were committed (or joined).
  bool transaction(const std::string& what, const std::function<bool()>& body);
  // A transaction is running (its writes are not committed yet).
  bool inTransaction() const { return txDepth_ > 0; }

  // One stored value, as listed by entries().
  struct Entry {
    enum class Kind { Int, Float, String };
    std::string key;          // key text
    Kind kind = Kind::Int;    // which of the three values holds it
    int32_t intValue = 0;     // Kind::Int
    float floatValue = 0;     // Kind::Float (NaN when a NaN was stored)
    std::string stringValue;  // Kind::String
  };
  // Every value in the store, ordered by key; empty with no store open.
  std::vector<Entry> entries() const;

 private:
  // Stored in the "type" column; values are part of the file format.
  enum class Type : int { Int = 1, Float = 2, String = 3 };
  enum class OpenResult { Ok, Corrupt, Failed };
  // What the file holds, judged from its header mark and its schema.
  enum class Content { Empty, Unmarked, Ours, Newer, Foreign };

  OpenResult openFile(std::string& reason);
  // Opens the connection; readOnly opens the file for reading only (as
  // immutable when it has no log, so no side file need be made).
  int connect(bool readOnly);
  // Reads the mark and schema; for Foreign, detail says why.
  int readContent(Content& content, std::string& detail) const;
  // Makes or marks the schema in one write transaction, re-judging the file
  // inside it (another copy of the game may have made it meanwhile).
  int makeSchema(Content& content, std::string& detail);
  void closeHandle();
  // Steps the read statement for key; true if a row of the wanted type is
  // ready in readStmt_ (the caller must reset it).
  bool findValue(const std::string& key, Type type) const;
  void resetRead() const;
  // The int under key as stored (64-bit), 0 if it holds none.
  int64_t storedInt(const std::string& key) const;
  // Binds key and type; the caller has bound the value as parameter 3.
  void runWrite(const std::string& key, Type type);
  // A store is open and may be written.
  bool writable() const { return db_ != nullptr && !readOnly_; }
  // Logs, once, that `what` (a quoted key or a named change) was dropped.
  void dropped(const std::string& what);

  sqlite3* db_ = nullptr;                  // open connection, null when closed
  sqlite3_stmt* readStmt_ = nullptr;       // SELECT type, value by key
  sqlite3_stmt* writeStmt_ = nullptr;      // upsert of key, type, value
  std::string path_;                       // file of the open (or last tried) store
  bool readOnly_ = false;                  // the open store is only read
  bool hasTable_ = false;                  // the open store holds our table (false: an empty read-only file)
  bool warnedDropped_ = false;             // a write dropped for want of a writable store was logged
  int txDepth_ = 0;                        // transaction() calls running, the outermost first
  mutable bool txFailed_ = false;          // a read or write of the running transaction failed (logged)
  std::chrono::steady_clock::time_point busySince_;  // when the current wait for the other copy began
};

}  // namespace engine
