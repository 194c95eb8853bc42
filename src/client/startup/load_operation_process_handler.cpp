/*
 * Works through a table of load steps in a coroutine, each step finishing before the next one is
 * created. Start walks the table and ExecuteProcess polls one operation; they communicate through
 * error_, whose being non-empty is what ends the walk. The progress and status getters read the
 * same fields between frames.
 */
#include "client/startup/load_operation_process_handler.h"

namespace AssetBundles {

void LoadOperationProcessHandler::RegisterProcess(Creator loadOperationCreator, Description processDescription,
                                                  Description errorDescriptopn) {
  RegisterProcess(std::move(loadOperationCreator), nullptr, std::move(processDescription), std::move(errorDescriptopn));
}

void LoadOperationProcessHandler::RegisterProcess(Creator loadOperationCreator, std::function<void()> onFinishedAction,
                                                  Description processDescription, Description errorDescriptopn) {
  if (started_) return;
  auto process = std::make_unique<Process>();
  process->loadOperationCreator = std::move(loadOperationCreator);
  process->onFinishedAction = std::move(onFinishedAction);
  process->processDescription = std::move(processDescription);
  process->errorDescriptopn = std::move(errorDescriptopn);
  processes_.push_back(std::move(process));
}

// Finished steps count whole and the running one by its own fraction: with 4 steps, 2 done and the
// third at 0.5, the result is (2 + 0.5) / 4 = 0.625. After a failure it stays below the finished
// value of 1 unless the failed operation itself reports full progress on the last step.
float LoadOperationProcessHandler::progress() const {
  if (!started_) return 0;
  if (finished_ && !isError()) return 1;
  if (processes_.empty()) return 0;
  const float current = currentProcess_ ? currentProcess_->progress() : 0.0f;
  return (static_cast<float>(processed_) + current) / static_cast<float>(processes_.size());
}

engine::Routine LoadOperationProcessHandler::Start() {
  started_ = true;
  finished_ = false;
  error_.clear();
  processed_ = 0;
  for (size_t i = 0; i < processes_.size() && error_.empty(); ++i) {
    currentProcess_ = processes_[i].get();
    co_await ExecuteProcess(*currentProcess_);
    // After a failure the pointer and the count are left alone, so currentProcess() still gives
    // the step that failed.
    if (error_.empty()) {
      currentProcess_ = nullptr;
      processed_ = static_cast<int>(i) + 1;
    }
  }
  finished_ = true;
  if (error_.empty()) currentStatus_ = "Finished";
}

engine::Routine LoadOperationProcessHandler::ExecuteProcess(Process& process) {
  auto operation = process.StartLoadOperation();
  // A step without an operation counts as done: its finishing action is skipped and the table goes
  // on.
  if (!operation) co_return;
  while (!operation->isDone()) {
    // An operation that is done at once never sets a status text, so the previous one stays.
    if (process.processDescription) currentStatus_ = process.processDescription(*operation);
    co_await engine::NextFrame();
  }
  if (operation->isError()) {
    error_ = process.errorDescriptopn ? process.errorDescriptopn(*operation) : operation->error();
    // A failure must stop the table even when its text is empty.
    if (error_.empty()) error_ = operation->error().empty() ? "Failed" : operation->error();
  } else if (process.onFinishedAction) {
    // Runs before Start raises processed_, so the action does not yet see its own step counted.
    process.onFinishedAction();
  }
}

}  // namespace AssetBundles
