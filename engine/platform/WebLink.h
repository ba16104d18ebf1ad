// Opens web pages in the desktop's browser. Only http and https addresses are
// opened; anything else is one log line and nothing starts. The opener
// (xdg-open) is started directly with the address as its one argument, never
// through a shell, so nothing in an address can run a command. Until a window
// runner allows it (headless runs, tests), an address is logged, not opened.
#pragma once

#include <string>
#include <vector>

namespace engine {

class WebLink {
 public:
  // True when `url` may be opened: it starts with "http://" or "https://"
  // (either case) and holds no control characters or spaces.
  static bool isOpenable(const std::string& url);
  // Opens `url` (see above). Returns true when the opener was started, or,
  // with opening off, when the address would have been opened.
  static bool open(const std::string& url);
  // The program and arguments `open` starts for an address.
  static std::vector<std::string> openerCommand(const std::string& url);
  // Whether addresses are really opened (the window runner turns it on).
  static void setOpeningEnabled(bool on);
  static bool openingEnabled();
};

}  // namespace engine
