#pragma once
// AsyncOperation: the state of work that finishes in a later frame (a scene load, a bundle
// open, an asset load, a web request). Main thread only. A routine can wait on one with
// `co_await *operation;` (it keeps waiting until isDone).

#include <functional>
#include <vector>

namespace engine {

class AsyncOperation {
 public:
  AsyncOperation() = default;
  virtual ~AsyncOperation() = default;
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;

  bool isDone() const { return done_; }
  float progress() const { return progress_; }
  bool keepWaiting() const { return !done_; }

  // Called once when the operation finishes (at once when it already has).
  void OnCompleted(std::function<void(AsyncOperation&)> callback) {
    if (done_) callback(*this);
    else completed_.push_back(std::move(callback));
  }

 protected:
  void SetProgress(float progress) { progress_ = progress; }
  void Complete() {
    if (done_) return;
    done_ = true;
    progress_ = 1;
    auto callbacks = std::move(completed_);
    completed_.clear();
    for (auto& callback : callbacks) callback(*this);
  }

 private:
  bool done_ = false;
  float progress_ = 0;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

}  // namespace engine
