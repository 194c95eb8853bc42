#include "masterserver/docdb/commit_stage.h"

#include <exception>
#include <utility>

namespace Vessik::MasterServer::DocDb {

CommitStage::CommitStage(std::shared_ptr<Database> database, Limits limits)
    : database_(std::move(database)), limits_(limits) {}

bool CommitStage::Full() const {
  return left_.size() >= limits_.maxWriters || Clock::now() - openedAt_ >= limits_.maxAge;
}

void CommitStage::Enter() {
  std::unique_lock lock(lock_);
  while (true) {
    if (closing_) {
      turn_.wait(lock);
      continue;
    }
    if (open_ && Full()) {
      // Its writers are all still inside (the last to leave ends it): let them finish.
      closing_ = true;
      continue;
    }
    break;
  }
  if (!open_) {
    open_ = true;
    openedAt_ = Clock::now();
    try {
      database_->BeginGroup();
      grouped_ = true;
    } catch (const std::exception&) {
      // The lock of another connection held past its time-out: these writers' calls then
      // commit one by one (and fail on their own if the database is gone).
      grouped_ = false;
    }
  }
  ++inside_;
}

void CommitStage::Leave(Done done) {
  std::unique_lock lock(lock_);
  left_.push_back(std::move(done));
  if (--inside_ > 0) {
    if (Full()) closing_ = true;
    return;
  }
  End(lock);
}

bool CommitStage::LeaveAndWait() {
  struct Told {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool durable = false;
  } told;
  Leave([&told](bool durable) {
    std::lock_guard guard(told.lock);
    told.done = true;
    told.durable = durable;
    told.changed.notify_all();
  });
  std::unique_lock guard(told.lock);
  told.changed.wait(guard, [&told] { return told.done; });
  return told.durable;
}

void CommitStage::End(std::unique_lock<std::mutex>& lock) {
  // Nobody enters while the group ends: its connection is busy with the commit.
  closing_ = true;
  std::vector<Done> writers = std::exchange(left_, {});
  const bool grouped = grouped_;
  lock.unlock();
  bool durable = true;
  if (grouped) {
    try {
      database_->EndGroup();
    } catch (const std::exception& error) {
      durable = false;
      if (OnGroupFailed) OnGroupFailed(error.what());
    }
  }
  // Told before the next group opens: a writer's next entry is then told after this one,
  // whichever thread ends its group.
  for (Done& writer : writers) {
    if (!writer) continue;
    try {
      writer(durable);
    } catch (...) {
      // One writer's failure to be told must not keep the others from being told.
    }
  }
  lock.lock();
  open_ = false;
  closing_ = false;
  ++ended_;
  turn_.notify_all();
}

std::size_t CommitStage::GroupsEnded() const {
  std::lock_guard lock(lock_);
  return ended_;
}

}  // namespace Vessik::MasterServer::DocDb
