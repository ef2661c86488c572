#pragma once
// A few threads that run the pages' plugin operations off the event loop, in the order they arrive.
// A task that throws ends with one diagnostic line; the thread goes on.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::gtk {

class WorkerPool {
 public:
  explicit WorkerPool(size_t threads);
  // Runs every task queued so far, then joins the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `task`; false once the pool is stopping (the task is not run).
  bool submit(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;  // waiting, oldest first
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace platform::gtk
