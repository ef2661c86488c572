// The plugins' worker pool: tasks run off the caller's thread, a task that throws leaves the pool
// working, and stopping runs what was queued.

#include "platform/gtk/worker_pool.h"

#include <atomic>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(WorkerPool, RunsEveryTaskOffTheCallerAndSurvivesOneThatThrows) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> ran{0};
  std::atomic<bool> on_caller{false};
  {
    platform::gtk::WorkerPool pool(3);
    EXPECT_TRUE(pool.submit([] { throw std::runtime_error("broken operation"); }));
    EXPECT_TRUE(pool.submit([] { throw 42; }));
    for (int i = 0; i < 100; ++i) {
      EXPECT_TRUE(pool.submit([&] {
        if (std::this_thread::get_id() == caller) on_caller = true;
        ++ran;
      }));
    }
  }  // the destructor waits for the queue
  EXPECT_EQ(ran.load(), 100);
  EXPECT_FALSE(on_caller.load());
}

}  // namespace
