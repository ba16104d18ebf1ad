// A few threads kept for the life of the process, for work that a caller cuts
// into independent tasks (the pieces of a large scene file, parsed and freed
// beside the thread that builds the scene). The threads are made once, on
// first use, so a load neither waits for a thread to start nor finds a cold heap.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
 public:
  // The pool of the process: up to 4 threads, fewer on a machine with fewer
  // cores; none on one core or when no thread can be made.
  static WorkerPool& shared();

  explicit WorkerPool(unsigned threads);
  ~WorkerPool();  // runs what is queued, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a task for the first free thread. False, and nothing queued, when the
  // pool has no thread: the caller then does the work itself. A task must not throw.
  bool post(std::function<void()> task);
  unsigned threads() const { return static_cast<unsigned>(threads_.size()); }

 private:
  void run();

  std::mutex mutex_;                          // guards tasks_ and stopping_
  std::condition_variable wake_;              // a task was queued, or the pool stops
  std::deque<std::function<void()>> tasks_;   // queued, oldest first
  bool stopping_ = false;                     // set by the destructor
  std::vector<std::thread> threads_;          // made in the constructor
};

}  // namespace engine
