// The persistent store: values outlive the store object and the process, a
// killed writer loses nothing it committed, bad files are moved aside, and
// failures are logged without stopping the game.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Prefs.h"

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::Prefs;
using ::testing::HasSubstr;

// A fresh directory under /tmp, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/rr-prefs-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;  // absolute path of the directory
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files in dir whose name starts with prefix.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Runs body in a forked child, which sends its result back over a pipe.
// Returns nothing if the child did not exit normally or sent no full result.
template <class Result, class Body>
std::optional<Result> runInChild(Body body) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Result result = body();
    const ssize_t n = write(fds[1], &result, sizeof result);
    _exit(n == static_cast<ssize_t>(sizeof result) ? 0 : 1);
  }
  close(fds[1]);
  Result result{};
  const ssize_t n = read(fds[0], &result, sizeof result);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || n != static_cast<ssize_t>(sizeof result))
    return std::nullopt;
  return result;
}

// Runs body in a forked child; returns its exit code, or -1 if it did not exit.
template <class Body>
int exitCodeOfChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PrefsTest : public ::testing::Test {
 protected:
  TempDir dir_;                                // holds the store and its siblings
  std::string file_ = dir_.path() + "/prefs.db";  // the store under test
};

TEST_F(PrefsTest, MissingKeysAndOtherTypesReadAsMissingValues) {
  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  EXPECT_EQ(prefs.getInt("never"), 0);
  EXPECT_EQ(prefs.getFloat("never"), 0.0f);
  EXPECT_EQ(prefs.getString("never"), "");

  // One key holds one value: reading it as another type gives that type's
  // missing value, and a write of another type replaces it.
  prefs.setInt("k", 7);
  EXPECT_EQ(prefs.getFloat("k"), 0.0f);
  EXPECT_EQ(prefs.getString("k"), "");
  prefs.setString("k", "seven");
  EXPECT_EQ(prefs.getInt("k"), 0);
  EXPECT_EQ(prefs.getString("k"), "seven");
  prefs.setFloat("k", 7.5f);
  EXPECT_EQ(prefs.getString("k"), "");
  EXPECT_EQ(prefs.getFloat("k"), 7.5f);
}

TEST_F(PrefsTest, ValuesSurviveCloseAndReopenExactly) {
  const std::vector<std::pair<std::string, int32_t>> ints = {
      {"zero", 0}, {"one", 1}, {"minus", -1},
      {"max", std::numeric_limits<int32_t>::max()}, {"min", std::numeric_limits<int32_t>::min()}};
  const std::vector<std::pair<std::string, float>> floats = {
      {"tenth", 0.1f}, {"neg", -3.5f}, {"tiny", 1e-30f}, {"denorm", FLT_TRUE_MIN},
      {"big", FLT_MAX}, {"inf", std::numeric_limits<float>::infinity()}};
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"empty", ""},
      {"utf8", "h\xC3\xA9llo w\xC3\xB6rld"},
      {"quotes", "it's \"quoted\""},
      {"'; DROP TABLE prefs; --", "'); DELETE FROM prefs; --"},
      {"nul", std::string("a\0b", 3)},
      {"long", std::string(100000, 'z')}};
  {
    Prefs prefs;
    ASSERT_TRUE(prefs.open(file_));
    for (const auto& [k, v] : ints) prefs.setInt(k, v);
    for (const auto& [k, v] : floats) prefs.setFloat(k, v);
    for (const auto& [k, v] : strings) prefs.setString(k, v);
    prefs.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    prefs.setInt("replaced", 1);
    prefs.setInt("replaced", 2);
    prefs.close();
    EXPECT_EQ(prefs.getInt("one"), 0) << "a closed store must not answer from memory";
  }
  LogCapture log;
  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  for (const auto& [k, v] : ints) EXPECT_EQ(prefs.getInt(k), v) << k;
  for (const auto& [k, v] : floats) EXPECT_EQ(prefs.getFloat(k), v) << k;
  for (const auto& [k, v] : strings) EXPECT_EQ(prefs.getString(k), v) << k;
  EXPECT_TRUE(std::isnan(prefs.getFloat("nan")));
  EXPECT_EQ(prefs.getInt("replaced"), 2);
  EXPECT_THAT(log.texts(), ::testing::IsEmpty());
}

TEST_F(PrefsTest, ValuesWrittenByAnEndedProcessAreReadByTheNext) {
  // The child never closes the store: it just ends, as a crashing game would.
  const int code = exitCodeOfChild([&] {
    Prefs prefs;
    if (!prefs.open(file_)) return 1;
    prefs.setInt("PL_Money", 1234);
    prefs.setFloat("GP_Vol", 0.25f);
    prefs.setString("EN_Con", "213");
    _exit(0);  // skips the store's destructor
  });
  ASSERT_EQ(code, 0);

  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  EXPECT_EQ(prefs.getInt("PL_Money"), 1234);
  EXPECT_EQ(prefs.getFloat("GP_Vol"), 0.25f);
  EXPECT_EQ(prefs.getString("EN_Con"), "213");
}

TEST_F(PrefsTest, ProcessKilledWhileWritingLosesNoCommittedValue) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    Prefs prefs;
    if (!prefs.open(file_)) _exit(3);
    for (int32_t i = 0;; ++i) {
      prefs.setInt("k" + std::to_string(i), i);
      prefs.setInt("last", i);
      // Reported only after both writes returned, i.e. were committed.
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
    }
  }
  close(fds[1]);

  std::vector<int32_t> reported;
  const auto readReport = [&] {
    int32_t i = 0;
    if (read(fds[0], &i, sizeof i) != sizeof i) return false;
    reported.push_back(i);
    return true;
  };
  pollfd pfd{fds[0], POLLIN, 0};
  while (reported.size() < 300 && poll(&pfd, 1, 30000) > 0 && readReport()) {
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  while (readReport()) {
  }  // reports already in the pipe were committed too
  close(fds[0]);

  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the writer stopped on its own, status " << status;
  ASSERT_GE(reported.size(), 300u);
  EXPECT_TRUE(fs::exists(file_ + "-wal")) << "the kill should leave the log unmerged";

  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  for (size_t n = 0; n < reported.size(); ++n) {
    ASSERT_EQ(reported[n], static_cast<int32_t>(n));
    ASSERT_EQ(prefs.getInt("k" + std::to_string(n)), static_cast<int32_t>(n)) << "lost write " << n;
  }
  // The kill may land between a write and its report, never before a report.
  EXPECT_GE(prefs.getInt("last"), reported.back());
}

// Builds a SQLite file at path with the given statements, bypassing Prefs.
void makeSqliteFile(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

struct BadFile {
  const char* name;                                // case label
  void (*make)(const std::string& file);  // writes the bad store at file
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.name; }

void garbageBytes(const std::string& file) {
  std::string bytes(8192, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  writeFile(file, bytes);
  writeFile(file + "-wal", "leftover log of the bad file");
}

void shortText(const std::string& file) { writeFile(file, "hello, not a database\n"); }

void foreignTable(const std::string& file) {
  makeSqliteFile(file, "CREATE TABLE prefs(name TEXT, score INTEGER); INSERT INTO prefs VALUES('a', 1);");
}

void keyNotUnique(const std::string& file) {
  makeSqliteFile(file, "CREATE TABLE prefs(key TEXT, type INTEGER, value);");
}

void viewNamedPrefs(const std::string& file) {
  makeSqliteFile(file, "CREATE TABLE scores(name TEXT, score INTEGER); INSERT INTO scores VALUES('a', 1);"
                       "CREATE VIEW prefs AS SELECT name AS key, 1 AS type, score AS value FROM scores;");
}

void onlyOtherTable(const std::string& file) {
  makeSqliteFile(file, "CREATE TABLE scores(name TEXT, score INTEGER); INSERT INTO scores VALUES('a', 1);");
}

// Our exact table, but in another program's file.
void otherApplicationId(const std::string& file) {
  makeSqliteFile(file, "PRAGMA application_id = 1234;"
                       "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);");
}

// Our exact table next to someone else's, unmarked.
void ourTableBesideAnother(const std::string& file) {
  makeSqliteFile(file, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                       "CREATE TABLE scores(name TEXT, score INTEGER);");
}

void damagedPages(const std::string& file) {
  {
    Prefs prefs;
    ASSERT_TRUE(prefs.open(file));
    for (int i = 0; i < 400; ++i) prefs.setString("key" + std::to_string(i), std::string(50, 'v'));
  }
  // Keep the header page, scribble over the table's pages.
  std::string bytes = readFile(file);
  ASSERT_GT(bytes.size(), 4u * 4096u);
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 7));
  writeFile(file, bytes);
}

class PrefsBadFileTest : public PrefsTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PrefsBadFileTest, IsMovedAsideWithOneErrorLineAndAFreshStoreWorks) {
  GetParam().make(file_);
  ASSERT_FALSE(HasFatalFailure());
  const std::string original = readFile(file_);
  const bool hadWal = fs::exists(file_ + "-wal");
  const std::string originalWal = readFile(file_ + "-wal");

  LogCapture log;
  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.texts());
  EXPECT_TRUE(log.lines()[0].error);
  EXPECT_THAT(log.lines()[0].text, HasSubstr(file_));
  EXPECT_THAT(log.lines()[0].text, HasSubstr("moved it aside"));

  // The old bytes are kept, never deleted, under the name the line gives,
  // with the side files next to them.
  const auto aside = filesStartingWith(dir_.path(), "prefs.db.corrupt-");
  ASSERT_FALSE(aside.empty());
  EXPECT_THAT(log.lines()[0].text, HasSubstr(aside[0]));
  EXPECT_THAT(log.lines()[0].text, ::testing::Not(HasSubstr("\n")));
  EXPECT_TRUE(readFile(aside[0]) == original) << "the aside copy differs from the bad file";
  for (size_t i = 1; i < aside.size(); ++i)
    EXPECT_THAT(aside[i], ::testing::AnyOf(aside[0] + "-wal", aside[0] + "-shm"));
  if (hadWal) {
    ASSERT_TRUE(fs::exists(aside[0] + "-wal"));
    EXPECT_TRUE(readFile(aside[0] + "-wal") == originalWal) << "the aside log differs";
  }

  EXPECT_EQ(prefs.getInt("key1"), 0);
  prefs.setInt("PL_Money", 200);
  prefs.setString("EN_Con", "000");
  prefs.close();
  ASSERT_TRUE(prefs.open(file_));
  EXPECT_EQ(prefs.getInt("PL_Money"), 200);
  EXPECT_EQ(prefs.getString("EN_Con"), "000");
  EXPECT_EQ(log.lines().size(), 1u) << "the fresh store reopens cleanly";
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefsBadFileTest,
                         ::testing::Values(BadFile{"GarbageBytesWithWal", garbageBytes},
                                           BadFile{"ShortText", shortText},
                                           BadFile{"ForeignTable", foreignTable},
                                           BadFile{"KeyNotUnique", keyNotUnique},
                                           BadFile{"ViewNamedPrefs", viewNamedPrefs},
                                           BadFile{"OnlyOtherTable", onlyOtherTable},
                                           BadFile{"OtherApplicationId", otherApplicationId},
                                           BadFile{"OurTableBesideAnother", ourTableBesideAnother},
                                           BadFile{"DamagedPages", damagedPages}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads PRAGMA name of the file at path, bypassing Prefs.
int64_t pragmaOf(const std::string& path, const std::string& name) {
  sqlite3* db = nullptr;
  int64_t value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("PRAGMA " + name).c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

TEST_F(PrefsTest, StoreFromBeforeTheMarkIsAdoptedWithItsValues) {
  // What the game wrote before its files carried a mark: the one table, in WAL mode.
  makeSqliteFile(file_,
                 "PRAGMA journal_mode=WAL;"
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                 "INSERT INTO prefs VALUES('PL_Money', 1, 1234), ('GP_Vol', 2, 0.25), ('EN_Con', 3, '213');");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(pragmaOf(file_, "application_id"), 0);
  {
    LogCapture log;
    Prefs prefs;
    ASSERT_TRUE(prefs.open(file_));
    EXPECT_THAT(log.texts(), ::testing::IsEmpty());
    EXPECT_FALSE(prefs.isReadOnly());
    EXPECT_EQ(prefs.getInt("PL_Money"), 1234);
    EXPECT_EQ(prefs.getFloat("GP_Vol"), 0.25f);
    EXPECT_EQ(prefs.getString("EN_Con"), "213");
    prefs.setInt("PL_Money", 1300);
  }
  EXPECT_TRUE(filesStartingWith(dir_.path(), "prefs.db.corrupt-").empty());
  EXPECT_NE(pragmaOf(file_, "application_id"), 0) << "an adopted store is marked";
  EXPECT_GT(pragmaOf(file_, "user_version"), 0);

  LogCapture log;
  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  EXPECT_THAT(log.texts(), ::testing::IsEmpty());
  EXPECT_EQ(prefs.getInt("PL_Money"), 1300);
}

TEST_F(PrefsTest, StoreOfANewerVersionIsReadNotWrittenNorMovedAside) {
  {
    Prefs prefs;
    ASSERT_TRUE(prefs.open(file_));
    prefs.setInt("PL_Money", 77);
  }
  const int64_t version = pragmaOf(file_, "user_version");
  ASSERT_GT(version, 0);
  makeSqliteFile(file_, ("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
  ASSERT_FALSE(HasFatalFailure());

  LogCapture log;
  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  EXPECT_TRUE(prefs.isReadOnly());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0].text, HasSubstr("newer version"));
  EXPECT_EQ(prefs.getInt("PL_Money"), 77);
  prefs.setInt("PL_Money", 5);
  EXPECT_EQ(prefs.getInt("PL_Money"), 77);
  prefs.close();
  EXPECT_TRUE(filesStartingWith(dir_.path(), "prefs.db.corrupt-").empty());
  EXPECT_EQ(pragmaOf(file_, "user_version"), version + 1);
}

// Starts the writer helper on file, held until the parent closes the write
// end of the start pipe; returns its pid.
pid_t startWriter(const std::string& file, const std::string& tag, int count, const int start[2]) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(start[0], STDIN_FILENO);
    close(start[0]);
    close(start[1]);
    const std::string n = std::to_string(count);
    execl(PREFS_WRITER, PREFS_WRITER, file.c_str(), tag.c_str(), n.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST_F(PrefsTest, TwoProcessesStartedTogetherOnOneNewStoreBothWrite) {
  constexpr int kRounds = 8;   // fresh directories, each a new race for the schema
  constexpr int kWrites = 40;  // keys each process writes
  for (int round = 0; round < kRounds; ++round) {
    TempDir dir;
    const std::string file = dir.path() + "/prefs.sqlite";
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    const pid_t a = startWriter(file, "a", kWrites, start);
    const pid_t b = startWriter(file, "b", kWrites, start);
    close(start[0]);
    // Let both reach their wait, then release them at the same moment.
    usleep(20000);
    close(start[1]);
    int statusA = 0, statusB = 0;
    waitpid(a, &statusA, 0);
    waitpid(b, &statusB, 0);
    ASSERT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0) << "round " << round << " status " << statusA;
    ASSERT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0) << "round " << round << " status " << statusB;

    Prefs prefs;
    ASSERT_TRUE(prefs.open(file));
    for (int i = 0; i < kWrites; ++i) {
      ASSERT_EQ(prefs.getInt("a_" + std::to_string(i)), i + 1) << "round " << round;
      ASSERT_EQ(prefs.getInt("b_" + std::to_string(i)), i + 1) << "round " << round;
    }
  }
}

TEST_F(PrefsTest, RepeatedCorruptionKeepsEveryAsideCopy) {
  LogCapture log;
  for (const char* junk : {"first junk", "second junk"}) {
    writeFile(file_, junk);
    Prefs prefs;
    ASSERT_TRUE(prefs.open(file_));
  }
  const auto aside = filesStartingWith(dir_.path(), "prefs.db.corrupt-");
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents = {readFile(aside[0]), readFile(aside[1])};
  EXPECT_THAT(contents, ::testing::UnorderedElementsAre("first junk", "second junk"));
  EXPECT_EQ(log.lines().size(), 2u);
}

// What a child saw while its store could not take writes.
struct WriteFailureReport {
  bool opened;          // open() returned true
  int errorLines;       // error lines logged after the failing write
  bool namesKey;        // one of them names the failed key
  int32_t keptValue;    // value written before the failure, read back
  int32_t afterValue;   // value of a small write after the failure, read back
  size_t failedLength;  // length read back under the failed key
};

TEST_F(PrefsTest, DiskFullWriteIsLoggedAndLaterWritesGoOn) {
  {
    Prefs prefs;
    ASSERT_TRUE(prefs.open(file_));
    prefs.setInt("kept", 41);
  }
  // A file size limit makes the big write hit "disk full" partway through.
  const auto report = runInChild<WriteFailureReport>([&] {
    WriteFailureReport r{};
    LogCapture log;
    Prefs prefs;
    r.opened = prefs.open(file_);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    log.clear();
    prefs.setString("huge", std::string(512 * 1024, 'h'));
    r.errorLines = static_cast<int>(log.lines().size());
    for (const auto& line : log.lines())
      r.namesKey |= line.error && line.text.find("\"huge\"") != std::string::npos;
    prefs.setInt("after", 5);
    r.keptValue = prefs.getInt("kept");
    r.afterValue = prefs.getInt("after");
    r.failedLength = prefs.getString("huge").size();
    return r;
  });
  ASSERT_TRUE(report.has_value()) << "the child crashed or stopped";
  EXPECT_TRUE(report->opened);
  EXPECT_EQ(report->errorLines, 1);
  EXPECT_TRUE(report->namesKey);
  EXPECT_EQ(report->keptValue, 41);
  EXPECT_EQ(report->afterValue, 5);
  EXPECT_EQ(report->failedLength, 0u);

  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  EXPECT_EQ(prefs.getInt("kept"), 41);
  EXPECT_EQ(prefs.getInt("after"), 5);
  EXPECT_EQ(prefs.getString("huge"), "");
}

TEST_F(PrefsTest, AddAndRaiseChangeIntsInsideTheStoreAndSaturateWithOneLine) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  const struct {
    int32_t before;  // stored first
    int32_t delta;   // added
    int32_t after;   // held afterwards
    bool saturates;  // logs one line
  } adds[] = {{0, 1, 1, false},           {41, -42, -1, false},        {kMax - 1, 1, kMax, false},
              {2147483600, 550, kMax, true}, {kMax, 1, kMax, true},   {kMax, kMax, kMax, true},
              {kMin, -1, kMin, true},     {kMin + 5, -10, kMin, true}, {kMax, kMin, -1, false}};
  for (const auto& c : adds) {
    SCOPED_TRACE(::testing::Message() << c.before << " + " << c.delta);
    prefs.setInt("n", c.before);
    LogCapture log;
    EXPECT_EQ(prefs.addInt("n", c.delta), c.after);
    EXPECT_EQ(prefs.getInt("n"), c.after);
    ASSERT_EQ(log.lines().size(), c.saturates ? 1u : 0u);
    if (c.saturates) {
      EXPECT_THAT(log.lines()[0].text, HasSubstr("\"n\""));
    }
  }
  // A key holding no int counts as 0, and the add makes it an int.
  prefs.setString("s", "12");
  EXPECT_EQ(prefs.addInt("s", 5), 5);
  EXPECT_EQ(prefs.addInt("never", 3), 3);
  // raiseInt keeps the larger.
  EXPECT_EQ(prefs.raiseInt("best", 2), 2);
  EXPECT_EQ(prefs.raiseInt("best", 1), 2);
  EXPECT_EQ(prefs.raiseInt("best", 3), 3);
  EXPECT_EQ(prefs.getInt("best"), 3);
}

TEST_F(PrefsTest, IntStoredBeyond32BitsReadsAsTheBoundAndAddsFromThere) {
  {
    Prefs prefs;
    ASSERT_TRUE(prefs.open(file_));
  }
  // A hand-edited store: values the game never writes.
  makeSqliteFile(file_, "INSERT INTO prefs VALUES('big', 1, 5000000000), ('small', 1, -5000000000);");
  ASSERT_FALSE(HasFatalFailure());
  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  EXPECT_EQ(prefs.getInt("big"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(prefs.getInt("small"), std::numeric_limits<int32_t>::min());
  LogCapture log;
  EXPECT_EQ(prefs.addInt("big", -1), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(log.lines().size(), 1u);
  const auto all = prefs.entries();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].intValue, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(all[1].intValue, std::numeric_limits<int32_t>::min());
}

TEST_F(PrefsTest, TransactionCommitsAllItsWritesTogetherOrNone) {
  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  prefs.setInt("coins", 100);
  Prefs other;  // another connection, as a second copy of the game has
  ASSERT_TRUE(other.open(file_));

  // Committed together: the other connection sees none of it until the end.
  int32_t seenInside = -1;
  EXPECT_TRUE(prefs.transaction("purchase", [&] {
    prefs.addInt("coins", -60);
    prefs.setInt("owned", 1);
    EXPECT_TRUE(prefs.inTransaction());
    EXPECT_EQ(prefs.getInt("coins"), 40) << "a transaction reads its own writes";
    seenInside = other.getInt("coins");
    return true;
  }));
  EXPECT_FALSE(prefs.inTransaction());
  EXPECT_EQ(seenInside, 100);
  EXPECT_EQ(other.getInt("coins"), 40);
  EXPECT_EQ(other.getInt("owned"), 1);

  // A body that says no, or a joined one that does, leaves everything as it was.
  LogCapture log;
  EXPECT_FALSE(prefs.transaction("refused", [&] {
    prefs.setInt("coins", 0);
    return false;
  }));
  EXPECT_FALSE(prefs.transaction("outer", [&] {
    prefs.setInt("coins", 1);
    prefs.transaction("inner", [&] {
      prefs.setString("label", "x");
      return false;
    });
    return true;
  }));
  EXPECT_EQ(other.getInt("coins"), 40);
  EXPECT_EQ(other.getString("label"), "");
  EXPECT_THAT(log.texts(), ::testing::IsEmpty()) << "saying no is not a fault";

  // Without a writable store the body never runs.
  prefs.close();
  bool ran = false;
  EXPECT_FALSE(prefs.transaction("purchase", [&] { return ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(PrefsTest, WriteFailingInsideATransactionSavesNoneOfItWithOneLine) {
  {
    Prefs prefs;
    ASSERT_TRUE(prefs.open(file_));
    prefs.setInt("coins", 500);
  }
  struct Report {
    bool committed;     // transaction() returned true
    int lines;          // lines it logged
    int32_t coins;      // read back after it
    int32_t after;      // a small write after it, read back
  };
  const auto report = runInChild<Report>([&] {
    Report r{};
    LogCapture log;
    Prefs prefs;
    if (!prefs.open(file_)) return r;
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    r.committed = prefs.transaction("big change", [&] {
      prefs.addInt("coins", -100);
      prefs.setString("huge", std::string(512 * 1024, 'h'));
      return true;
    });
    r.lines = static_cast<int>(log.lines().size());
    r.coins = prefs.getInt("coins");
    prefs.setInt("after", 5);
    r.after = prefs.getInt("after");
    return r;
  });
  ASSERT_TRUE(report.has_value()) << "the child crashed or stopped";
  EXPECT_FALSE(report->committed);
  EXPECT_EQ(report->lines, 1);
  EXPECT_EQ(report->coins, 500) << "the coins were taken without the rest";
  EXPECT_EQ(report->after, 5);
  Prefs prefs;
  ASSERT_TRUE(prefs.open(file_));
  EXPECT_EQ(prefs.getInt("coins"), 500);
  EXPECT_EQ(prefs.getString("huge"), "");
}

// How a store is made unwritable: its journal, and what loses write permission.
struct ReadOnlyCase {
  const char* name;  // case label
  bool wal;          // the store runs in WAL mode (else a rollback journal)
  bool fileLocked;   // the file is made read-only (chmod 444)
  bool dirLocked;    // its directory is made read-only (chmod 555)
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

// What a child saw in a store it could not write.
struct ReadOnlyReport {
  bool opened;          // open() returned true
  bool readOnly;        // isReadOnly() after the open
  int openLines;        // lines logged by open()
  bool openNamesFile;   // the open line names the file and says read-only
  int writeLines;       // lines logged by three dropped writes
  bool namesKey;        // the write line names the first dropped key
  int32_t keptValue;    // value stored before, read back after the writes
  int32_t afterValue;   // value of a dropped write, read back
  bool longIntact;      // a 100 kB string stored before reads back whole
};

class PrefsReadOnlyTest : public PrefsTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(PrefsReadOnlyTest, OpensReadOnlyReadsValuesAndDropsWritesWithOneLine) {
  const ReadOnlyCase c = GetParam();
  const std::string longValue(100000, 'q');
  {
    Prefs prefs;
    ASSERT_TRUE(prefs.open(file_));
    prefs.setInt("kept", 41);
    prefs.setString("long", longValue);
  }
  if (!c.wal) makeSqliteFile(file_, "PRAGMA journal_mode=DELETE");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(fs::exists(file_ + "-wal")) << "a clean close leaves no log";
  const std::string before = readFile(file_);

  // Root ignores file modes, so the child then runs as "nobody", which owns
  // the files (as a player owns theirs) and loses write access only by mode.
  const bool asRoot = geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  if (asRoot) {
    ASSERT_EQ(chown(dir_.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(file_.c_str(), kNobody, kNobody), 0);
  }
  if (c.fileLocked) {
    ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
  }
  if (c.dirLocked) {
    ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  }

  const auto report = runInChild<ReadOnlyReport>([&] {
    ReadOnlyReport r{};
    if (asRoot && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      r.openLines = -1;
      return r;
    }
    LogCapture log;
    Prefs prefs;
    r.opened = prefs.open(file_);
    r.readOnly = prefs.isReadOnly();
    r.openLines = static_cast<int>(log.lines().size());
    r.openNamesFile = r.openLines == 1 && log.lines()[0].text.find(file_ + " is read-only") != std::string::npos;
    log.clear();
    prefs.setInt("kept", 99);
    prefs.setInt("after", 5);
    prefs.setString("long", "short");
    r.writeLines = static_cast<int>(log.lines().size());
    r.namesKey = r.writeLines == 1 && log.lines()[0].error &&
                 log.lines()[0].text.find("\"kept\"") != std::string::npos;
    r.keptValue = prefs.getInt("kept");
    r.afterValue = prefs.getInt("after");
    r.longIntact = prefs.getString("long") == longValue;
    return r;
  });
  ASSERT_TRUE(report.has_value()) << "the child crashed or stopped";
  if (report->openLines == -1) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_TRUE(report->opened);
  EXPECT_TRUE(report->readOnly);
  EXPECT_EQ(report->openLines, 1);
  EXPECT_TRUE(report->openNamesFile);
  EXPECT_EQ(report->writeLines, 1) << "dropped writes are logged once";
  EXPECT_TRUE(report->namesKey);
  EXPECT_EQ(report->keptValue, 41);
  EXPECT_EQ(report->afterValue, 0);
  EXPECT_TRUE(report->longIntact);

  EXPECT_TRUE(readFile(file_) == before) << "a read-only store was changed";
  EXPECT_TRUE(filesStartingWith(dir_.path(), "prefs.db.corrupt-").empty());

  // Made writable again, the store takes the player's writes: reading it
  // left nothing behind that refuses them.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(file_.c_str(), 0644), 0);
  struct Unlocked {
    bool writable;    // opened, not read-only
    int32_t kept;     // the old value
    int32_t written;  // a new value, read back after a reopen
  };
  const auto unlocked = runInChild<Unlocked>([&] {
    Unlocked u{};
    if (asRoot && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return u;
    Prefs prefs;
    u.writable = prefs.open(file_) && !prefs.isReadOnly();
    u.kept = prefs.getInt("kept");
    prefs.setInt("written", 7);
    prefs.close();
    prefs.open(file_);
    u.written = prefs.getInt("written");
    return u;
  });
  ASSERT_TRUE(unlocked.has_value()) << "the child crashed or stopped";
  EXPECT_TRUE(unlocked->writable);
  EXPECT_EQ(unlocked->kept, 41);
  EXPECT_EQ(unlocked->written, 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefsReadOnlyTest,
                         ::testing::Values(ReadOnlyCase{"RollbackJournalFileLocked", false, true, false},
                                           ReadOnlyCase{"WalFileLocked", true, true, false},
                                           ReadOnlyCase{"WalDirectoryLocked", true, false, true},
                                           ReadOnlyCase{"RollbackJournalDirectoryLocked", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, WithoutAStoreReadsAreMissingAndDroppedWritesAreLoggedOnce) {
  LogCapture log;
  Prefs prefs;
  EXPECT_FALSE(prefs.open(dir_.path() + "/no/such/dir/prefs.db"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0].text, HasSubstr("cannot open " + dir_.path() + "/no/such/dir/prefs.db"));

  prefs.setInt("a", 1);
  prefs.setFloat("b", 2.0f);
  prefs.setString("c", "3");
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(prefs.getInt("a"), 0);
  EXPECT_EQ(prefs.getFloat("b"), 0.0f);
  EXPECT_EQ(prefs.getString("c"), "");

  // A store that was never opened behaves the same.
  Prefs never;
  never.setInt("a", 1);
  never.setInt("a", 2);
  EXPECT_EQ(never.getInt("a"), 0);
  EXPECT_EQ(log.lines().size(), 3u);
}

// Sets or unsets the variables the data directory depends on, restoring them.
class EnvGuard {
 public:
  EnvGuard() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~EnvGuard() {
    for (size_t i = 0; i < std::size(kNames); ++i) set(kNames[i], saved_[i]);
  }
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  static constexpr const char* kNames[] = {"REDLINE_DATA_DIR", "XDG_DATA_HOME", "HOME"};

 private:
  std::vector<std::optional<std::string>> saved_;  // values before the test, by kNames
};

TEST(DataDirTest, PicksFlagThenEnvironmentThenXdgThenHomeAndCreatesIt) {
  TempDir tmp;
  const std::string t = tmp.path();
  struct Case {
    std::string flag;                    // --data-dir value
    std::optional<std::string> redline;  // REDLINE_DATA_DIR
    std::optional<std::string> xdg;      // XDG_DATA_HOME
    std::string expected;                // chosen directory
  };
  const std::vector<Case> cases = {
      {t + "/flag/a/b", t + "/env", t + "/xdg", t + "/flag/a/b"},
      {"", t + "/env/c", t + "/xdg", t + "/env/c"},
      {"", "", t + "/xdg", t + "/xdg/redline-ridge"},
      {"", std::nullopt, t + "/xdg2", t + "/xdg2/redline-ridge"},
      {"", std::nullopt, "", t + "/home/.local/share/redline-ridge"},
      {"", std::nullopt, "relative/xdg", t + "/home/.local/share/redline-ridge"},
  };
  EnvGuard guard;
  EnvGuard::set("HOME", t + "/home");
  for (const Case& c : cases) {
    EnvGuard::set("REDLINE_DATA_DIR", c.redline);
    EnvGuard::set("XDG_DATA_HOME", c.xdg);
    const std::string got = engine::resolveDataDir(c.flag);
    EXPECT_EQ(got, c.expected) << "flag '" << c.flag << "'";
    EXPECT_TRUE(fs::is_directory(got)) << got;
  }
}

}  // namespace
