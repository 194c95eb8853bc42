#pragma once
// LoadOperationProcessHandler: runs an ordered list of load processes one at a time. Each
// process starts one operation; the runner waits for it (once a frame), shows its status
// text, calls its finishing action, and stops at the first failure, whose text becomes
// `error`. Filled once before its single run; registrations after the run began are
// ignored. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/bundles/load_operations.h"
#include "engine/routines/routine.h"

namespace AssetBundles {

class LoadOperationProcessHandler {
 public:
  using Creator = std::function<std::shared_ptr<ILoadOperation>()>;
  using Description = std::function<std::string(ILoadOperation&)>;

  class Process {
   public:
    Creator loadOperationCreator;
    std::function<void()> onFinishedAction;
    Description processDescription;
    Description errorDescriptopn;
    std::shared_ptr<ILoadOperation> loadOperation;

    std::shared_ptr<ILoadOperation> StartLoadOperation() {
      loadOperation = loadOperationCreator ? loadOperationCreator() : nullptr;
      return loadOperation;
    }
    float progress() const { return loadOperation ? loadOperation->progress() : 0.0f; }
  };

  void RegisterProcess(Creator loadOperationCreator, Description processDescription, Description errorDescriptopn);
  void RegisterProcess(Creator loadOperationCreator, std::function<void()> onFinishedAction,
                       Description processDescription, Description errorDescriptopn);

  // The routine that runs the whole table.
  engine::Routine Start();
  engine::Routine ExecuteProcess(Process& process);

  float progress() const;
  bool started() const { return started_; }
  bool finished() const { return finished_; }
  bool isError() const { return !error_.empty(); }
  int processed() const { return processed_; }
  const std::string& status() const { return currentStatus_; }
  int processesCount() const { return static_cast<int>(processes_.size()); }
  const std::string& error() const { return error_; }
  const Process* currentProcess() const { return currentProcess_; }

 private:
  int processed_ = 0;
  bool started_ = false;
  bool finished_ = false;
  std::string error_;
  std::string currentStatus_;
  Process* currentProcess_ = nullptr;
  // Stable addresses: the running routine holds the current one.
  std::vector<std::unique_ptr<Process>> processes_;
};

}  // namespace AssetBundles
