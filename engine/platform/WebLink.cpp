#include "engine/platform/WebLink.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Quote.h"

extern char** environ;

namespace engine {

namespace {

bool openingOn = false;          // set by the window runner
std::vector<pid_t> openers;      // openers started and not yet reaped

// Reaps the openers that have ended, so none lingers as a zombie.
void reapOpeners() {
  for (size_t i = 0; i < openers.size();) {
    int status = 0;
    if (waitpid(openers[i], &status, WNOHANG) != 0) openers.erase(openers.begin() + static_cast<long>(i));
    else ++i;
  }
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

bool WebLink::isOpenable(const std::string& url) {
  const size_t scheme = startsWithNoCase(url, "https://") ? 8 : startsWithNoCase(url, "http://") ? 7 : 0;
  if (scheme == 0 || url.size() == scheme) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

std::vector<std::string> WebLink::openerCommand(const std::string& url) { return {"xdg-open", url}; }

void WebLink::setOpeningEnabled(bool on) { openingOn = on; }
bool WebLink::openingEnabled() { return openingOn; }

bool WebLink::open(const std::string& url) {
  if (!isOpenable(url)) {
    log_info("link: not an http or https address, not opened: " + quoteText(url));
    return false;
  }
  if (!openingOn) {
    log_info("link: " + url);
    return true;
  }
  std::vector<std::string> cmd = openerCommand(url);
  std::vector<char*> argv;
  for (std::string& a : cmd) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    log_error("link: cannot start " + cmd[0] + ": " + std::strerror(rc));
    return false;
  }
  log_info("link: opened " + url);
  // The opener hands the address to the browser and ends; it is reaped
  // without blocking the game, at the next link.
  reapOpeners();
  openers.push_back(pid);
  return true;
}

}  // namespace engine
