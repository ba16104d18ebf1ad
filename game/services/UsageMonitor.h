// Our usage-monitoring client. Each event becomes one JSON line appended to
// usage.jsonl in the data directory (the file is rotated to usage.jsonl.1 at
// 1 MB). When a collector address is set ($REDLINE_USAGE_COLLECTOR, or the
// store's "usageCollector_pref"), the lines are also posted to it in batches
// from the world's HTTP client, newline-separated, at a frame's end; a failed
// batch is kept and tried again later. Nothing here waits: a frame only
// appends a line and, now and then, starts a request.
//
// Nothing is dropped without a word: when the upload queue is full, one log
// line says that further events are kept in the file only until it drains.
#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/World.h"

namespace engine {
class HttpRequest;
}

namespace game {

inline constexpr char kUsageCollectorKey[] = "usageCollector_pref";

class UsageMonitor : public engine::WorldSystem {
 public:
  explicit UsageMonitor(engine::World& world);
  ~UsageMonitor() override;

  // Settings (taken when the monitor is made; tests may change them).
  std::string collectorUrl;            // where batches are posted; "" = the file only
  size_t rotateBytes = 1024 * 1024;    // B, usage.jsonl is rotated before it grows past this
  size_t maxQueued = 1000;             // events waiting for the collector at most
  size_t batchSize = 50;               // events per post at most
  double batchInterval = 5;            // s of real time between posts (sooner when a batch is full)
  double retryInterval = 30;           // s of real time before a failed batch is tried again

  // The monitor of the running world (made on first use); null without one.
  static UsageMonitor* current();

  // Appends one event: {"time": ..., "event": name, "version": "0.1.0 (commit ...)", ...fields}.
  void record(const std::string& event, nlohmann::ordered_json fields = nlohmann::ordered_json::object());

  const std::string& filePath() const { return path_; }
  size_t queued() const { return queue_.size(); }
  size_t sent() const { return sent_; }

  void endFrame() override;

 private:
  void writeLine(const std::string& line);
  bool openFile();

  engine::World& world_;                              // whose clock and HTTP client are used
  std::string version_;                               // the build's version and commit, named by every event
  std::string path_;                                  // usage.jsonl in the data directory; "" = none
  std::FILE* file_ = nullptr;                         // open for appending
  size_t fileBytes_ = 0;                              // B, size of the file now
  bool warnedFile_ = false;                           // a file problem was logged
  std::deque<std::string> queue_;                     // lines not yet accepted by the collector
  bool warnedFull_ = false;                           // the full queue was logged (until it drains)
  std::shared_ptr<engine::HttpRequest> inFlight_;     // the batch being posted
  size_t inFlightCount_ = 0;                          // lines in that batch (the front of queue_)
  double nextPostAt_ = 0;                             // s, real time of the next post
  bool backingOff_ = false;                           // the last post failed: wait for nextPostAt_ whatever the queue
  size_t sent_ = 0;                                   // lines the collector accepted
};

}  // namespace game
