#include "game/services/UsageMonitor.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/core/BuildInfo.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Prefs.h"

namespace game {

namespace {

std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // The remainder of the millisecond count is the part within the second: 5007 ms leaves 7,
  // printed as ".007".
  const long ms = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

}  // namespace

UsageMonitor::UsageMonitor(engine::World& world) : world_(world), version_(engine::buildVersionText()) {
  const char* env = std::getenv("REDLINE_USAGE_COLLECTOR");
  collectorUrl = env && *env ? env : engine::Prefs::instance().getString(kUsageCollectorKey);
  if (!engine::dataDir().empty()) path_ = engine::dataDir() + "/usage.jsonl";
}

UsageMonitor::~UsageMonitor() {
  if (file_) std::fclose(file_);
}

UsageMonitor* UsageMonitor::current() {
  engine::World* w = engine::World::current();
  return w ? &w->system<UsageMonitor>() : nullptr;
}

bool UsageMonitor::openFile() {
  // The file is opened on the first write and kept open. Failures return false and are logged
  // once, while each later write still tries again.
  if (file_) return true;
  if (path_.empty()) {
    if (!warnedFile_) engine::log_error("usage monitor: no data directory; usage events are not written to a file");
    warnedFile_ = true;
    return false;
  }
  file_ = std::fopen(path_.c_str(), "ab");
  if (!file_) {
    if (!warnedFile_) engine::log_error("usage monitor: cannot open " + path_ + "; usage events are not written to a file");
    warnedFile_ = true;
    return false;
  }
  std::error_code ec;
  // Append mode continues an earlier run's file, so its present size must be read for the rotation
  // limit to hold across runs.
  const auto size = std::filesystem::file_size(path_, ec);
  fileBytes_ = ec ? 0 : static_cast<size_t>(size);
  return true;
}

void UsageMonitor::writeLine(const std::string& line) {
  if (!openFile()) return;
  // The extra 1 is the newline. With 1,048,500 bytes in the file, a 100-byte line would make
  // 1,048,601, over 1,048,576, so the file is rotated first. An empty file is never rotated, so a
  // line longer than the limit is still written.
  if (fileBytes_ > 0 && fileBytes_ + line.size() + 1 > rotateBytes) {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::rename(path_, path_ + ".1", ec);
    if (ec) engine::log_error("usage monitor: cannot rotate " + path_ + ": " + ec.message());
    fileBytes_ = 0;
    // Reopening reads the size again; if the rename failed, that is the old file's full size and
    // the next line tries to rotate once more.
    if (!openFile()) return;
  }
  if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF || std::fflush(file_) != 0) {
    if (!warnedFile_) engine::log_error("usage monitor: cannot write " + path_ + "; usage events are lost from the file");
    warnedFile_ = true;
    return;
  }
  fileBytes_ += line.size() + 1;
}

void UsageMonitor::record(const std::string& event, nlohmann::ordered_json fields) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["time"] = utcNow();
  j["event"] = event;
  j["version"] = version_;
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) j[it.key()] = it.value();
  // Names come from scenes and callers: bytes that are not UTF-8 are replaced, never thrown on.
  const std::string line = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  writeLine(line);
  if (collectorUrl.empty()) return;
  if (queue_.size() >= maxQueued) {
    if (!warnedFull_)
      engine::log_error("usage monitor: upload queue full (" + std::to_string(maxQueued) +
                        " events); new events are kept in usage.jsonl only until it drains");
    warnedFull_ = true;
    return;
  }
  queue_.push_back(line);
}

// A post goes out at once when the wait is over or a full batch is waiting. After a failure the
// full batch does not shorten the wait: 50 lines queued leave immediately after a success, but
// only after 30 s following a failed post.
void UsageMonitor::endFrame() {
  if (collectorUrl.empty()) return;
  const double now = world_.time().unscaledTime;
  if (inFlight_) {
    if (!inFlight_->isDone()) return;
    if (inFlight_->succeeded()) {
      // New lines join at the back, so the posted batch is still the front of the queue when the
      // answer comes.
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(std::min(inFlightCount_, queue_.size())));
      sent_ += inFlightCount_;
      nextPostAt_ = now + batchInterval;
      backingOff_ = false;
    } else {
      engine::log_error("usage monitor: sending " + std::to_string(inFlightCount_) + " events to the collector failed (" +
                        inFlight_->error() + "); they are kept for the next try");
      nextPostAt_ = now + retryInterval;
      backingOff_ = true;
    }
    inFlight_.reset();
    inFlightCount_ = 0;
    // The warning is armed again only below half, 500 of 1000, so a queue hovering at its limit
    // does not log over and over.
    if (queue_.size() < maxQueued / 2) warnedFull_ = false;
  }
  if (queue_.empty() || (now < nextPostAt_ && (backingOff_ || queue_.size() < batchSize))) return;
  const size_t n = std::min(batchSize, queue_.size());
  std::string body;
  for (size_t i = 0; i < n; ++i) body += queue_[i] + "\n";
  inFlight_ = world_.system<engine::HttpClient>().post(collectorUrl, std::move(body), "application/x-ndjson");
  inFlightCount_ = n;
}

}  // namespace game
