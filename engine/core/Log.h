// Plain text log lines at info and error level, to stderr and to a log file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

void log_info(std::string_view line);
void log_error(std::string_view line);

// Sends every following line also to this file (appended); empty path closes it.
// A non-empty firstLine is written to the file alone (not to stderr or the
// captures) as the first line of this run's part, e.g. the build's version.
void log_to_file(const std::string& path, std::string_view firstLine = {});
// Turns the stderr copy on or off (on by default).
void log_to_stderr(bool on);

// Collects every line written while it lives, for tests and the headless report.
class LogCapture {
 public:
  struct Line {
    bool error;        // true for error level, false for info
    std::string text;  // the line as written, without level prefix
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  std::vector<std::string> texts() const;
  bool contains(std::string_view text) const;
  void clear() { lines_.clear(); }

 private:
  friend void log_write(bool, std::string_view);
  std::vector<Line> lines_;  // lines captured so far, oldest first
};

}  // namespace engine
