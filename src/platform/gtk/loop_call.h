#pragma once
// Carrying work to the event-loop thread and waiting for its answer.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/result.h"

namespace platform::gtk {

inline constexpr const char* kLoopEnded = "the event loop has ended";

// One answer that a waiting thread receives from the loop. When the task that should fill it is dropped
// unrun (the loop ended first), the waiter gets kLoopEnded instead of hanging.
template <class T>
class LoopAnswer {
 public:
  void set(Result<T> value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!value_) value_.emplace(std::move(value));
    cv_.notify_all();
  }
  void abandon() { set(make_error(kLoopEnded)); }
  Result<T> wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return value_.has_value(); });
    return std::move(*value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<Result<T>> value_;  // set once
};

// Abandons its answer when the last copy of the task holding it goes away.
template <class T>
class AnswerGuard {
 public:
  explicit AnswerGuard(std::shared_ptr<LoopAnswer<T>> answer) : answer_(std::move(answer)) {}
  ~AnswerGuard() { answer_->abandon(); }
  AnswerGuard(const AnswerGuard&) = delete;
  AnswerGuard& operator=(const AnswerGuard&) = delete;
  LoopAnswer<T>& answer() { return *answer_; }

 private:
  std::shared_ptr<LoopAnswer<T>> answer_;
};

}  // namespace platform::gtk
