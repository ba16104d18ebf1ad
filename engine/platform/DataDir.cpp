/*
 * Picks and creates the per-user directory, and separately keeps one process-wide path:
 * resolveDataDir only returns its choice, so a caller must hand it to setDataDir before dataDir
 * can give it back.
 */
#include "engine/platform/DataDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string homeDir() {
  std::string home = envOrEmpty("HOME");
  if (home.empty()) {
    // No HOME (e.g. started from a bare service): ask the password database.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return home.empty() ? std::string(".") : home;
}

}  // namespace

std::string resolveDataDir(const std::string& flagValue) {
  std::string dir = flagValue;
  if (dir.empty()) dir = envOrEmpty("REDLINE_DATA_DIR");
  if (dir.empty()) {
    const std::string xdg = envOrEmpty("XDG_DATA_HOME");
    // The empty test comes first because front() on an empty string is undefined.
    if (!xdg.empty() && xdg.front() == '/') dir = xdg + "/redline-ridge";
  }
  if (dir.empty()) dir = homeDir() + "/.local/share/redline-ridge";

  std::error_code ec;
  // With ec passed, a failure is reported there instead of thrown; a directory that already exists
  // is no error.
  std::filesystem::create_directories(dir, ec);
  if (ec) log_error("cannot create data directory " + dir + ": " + ec.message());
  return dir;
}

namespace {
std::string& currentDataDir() {
  static std::string dir;
  return dir;
}
}  // namespace

void setDataDir(const std::string& dir) { currentDataDir() = dir; }
const std::string& dataDir() { return currentDataDir(); }

}  // namespace engine
