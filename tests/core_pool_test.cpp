// The worker pool: tasks run on its threads, what is queued runs before it
// stops, and a pool without threads refuses work so the caller does it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "engine/core/WorkerPool.h"

namespace {

using engine::WorkerPool;

TEST(WorkerPool, RunsEveryQueuedTaskOnItsThreadsBeforeItStops) {
  std::atomic<int> ran{0};
  std::mutex m;
  std::set<std::thread::id> on;  // threads the tasks ran on
  {
    WorkerPool pool(3);
    ASSERT_EQ(pool.threads(), 3u);
    for (int i = 0; i < 200; ++i)
      ASSERT_TRUE(pool.post([&] {
        std::lock_guard<std::mutex> lock(m);
        on.insert(std::this_thread::get_id());
        ++ran;
      }));
  }  // stops: the tasks still queued run first
  EXPECT_EQ(ran.load(), 200);
  EXPECT_EQ(on.count(std::this_thread::get_id()), 0u);
  EXPECT_LE(on.size(), 3u);
}

TEST(WorkerPool, WithoutThreadsRefusesWork) {
  WorkerPool pool(0);
  bool ran = false;
  EXPECT_FALSE(pool.post([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
