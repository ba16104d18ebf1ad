#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace engine {

namespace {
struct LogState {
  bool toStderr = true;
  std::ofstream file;
  std::vector<LogCapture*> captures;
};
LogState& state() {
  // Built on first use, so logging from another file's static initialiser finds it ready.
  static LogState s;
  return s;
}
}  // namespace

void log_write(bool error, std::string_view line) {
  LogState& s = state();
  const char* level = error ? "error: " : "";
  if (s.toStderr) std::cerr << level << line << '\n';
  if (s.file.is_open()) {
    s.file << (error ? "ERROR " : "INFO  ") << line << '\n';
    s.file.flush();
  }
  for (LogCapture* c : s.captures) c->lines_.push_back({error, std::string(line)});
}

void log_info(std::string_view line) { log_write(false, line); }
void log_error(std::string_view line) { log_write(true, line); }

void log_to_file(const std::string& path, std::string_view firstLine) {
  LogState& s = state();
  if (s.file.is_open()) s.file.close();
  if (!path.empty()) {
    s.file.open(path, std::ios::app);
    if (!s.file.is_open()) {
      log_error("cannot open log file " + path);
    } else if (!firstLine.empty()) {
      s.file << "INFO  " << firstLine << '\n';
      s.file.flush();
    }
  }
}

void log_to_stderr(bool on) { state().toStderr = on; }

LogCapture::LogCapture() { state().captures.push_back(this); }
LogCapture::~LogCapture() {
  // Without this, log_write would append through a dangling pointer.
  auto& c = state().captures;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

std::vector<std::string> LogCapture::texts() const {
  std::vector<std::string> out;
  for (const Line& l : lines_) out.push_back(l.text);
  return out;
}

bool LogCapture::contains(std::string_view text) const {
  // Matches a whole line, not a part of one.
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == text; });
}

}  // namespace engine
