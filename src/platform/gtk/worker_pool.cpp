/*
 * Workers share one queue under one mutex: submit appends and wakes one thread, work takes the
 * oldest task, and the destructor raises the stop flag before joining.
 */
#include "platform/gtk/worker_pool.h"

#include <pthread.h>

#include <exception>
#include <string>

#include "platform/diagnostics.h"

namespace platform::gtk {

WorkerPool::WorkerPool(size_t threads) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
  return true;
}

void WorkerPool::work() {
  pthread_setname_np(pthread_self(), "mlg-plugins");
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Stopping also ends the wait while tasks remain, so a worker leaves only on an empty queue
      // and the backlog still runs.
      if (tasks_.empty()) return;  // stopping, nothing left
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The lock is released here, so tasks run in parallel and may call submit; an exception
    // leaving the thread function would terminate the process.
    try {
      task();
    } catch (const std::exception& e) {
      diag(std::string("[plugins] an operation failed: ") + e.what());
    } catch (...) {
      diag("[plugins] an operation failed");
    }
  }
}

}  // namespace platform::gtk
