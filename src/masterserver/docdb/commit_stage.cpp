#include "masterserver/docdb/commit_stage.h"

#include <algorithm>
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
      if (inside_ == 0) {
        // It waited for writers that did not come in time: it ends here, before its end
        // that is queued gets its turn.
        End(lock);
        continue;
      }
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
  if (queued_) joined_ = true;
}

void CommitStage::GatherWith(Gathering gathering) {
  std::lock_guard lock(lock_);
  gathering_ = std::move(gathering);
}

void CommitStage::Leave(Done done) {
  std::unique_lock lock(lock_);
  Depart(std::move(done), lock);
}

std::size_t CommitStage::Depart(Done done, std::unique_lock<std::mutex>& lock) {
  const std::size_t group = ended_;
  left_.push_back(std::move(done));
  if (--inside_ > 0) {
    if (Full()) closing_ = true;
    return group;
  }
  if (!Gather()) End(lock);
  return group;
}

bool CommitStage::Gather() {
  if (closing_ || Full() || !gathering_.coming || !gathering_.later) return false;
  try {
    if (!gathering_.coming()) return false;
    if (queued_) return true;
    const std::size_t group = ended_;
    gathering_.later([this, group] { Close(group, true); });
  } catch (const std::exception&) {
    // Nowhere to queue the end: the group ends now, as it would without gathering.
    return false;
  }
  queued_ = true;
  return true;
}

void CommitStage::Close(std::size_t group, bool gatherOn) {
  std::unique_lock lock(lock_);
  if (!open_ || ended_ != group) return;  // ended meanwhile
  queued_ = false;
  const bool joined = std::exchange(joined_, false);
  // A writer inside ends it as it leaves, and a group that is closing is being ended.
  if (inside_ > 0 || closing_) return;
  // Writers came while it waited, so more may be behind them, up to the age. Otherwise the
  // work it waited for writes nothing: waiting on would only queue its end again and again.
  if (!gatherOn || !joined || !Gather()) End(lock);
}

bool CommitStage::LeaveAndWait() {
  struct Told {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool durable = false;
  } told;
  std::unique_lock lock(lock_);
  // Bounded, so that a far limit cannot overflow the clock.
  const Clock::time_point due = openedAt_ + std::min<Clock::duration>(limits_.maxAge, std::chrono::hours(24));
  const std::size_t group = Depart(
      [&told](bool durable) {
        std::lock_guard guard(told.lock);
        told.done = true;
        told.durable = durable;
        told.changed.notify_all();
      },
      lock);
  lock.unlock();
  std::unique_lock guard(told.lock);
  if (!told.changed.wait_until(guard, due, [&told] { return told.done; })) {
    // Its queued end may need the very thread this one holds: the group ends here when
    // nobody is inside to end it as they leave.
    guard.unlock();
    Close(group, false);
    guard.lock();
    told.changed.wait(guard, [&told] { return told.done; });
  }
  return told.durable;
}

void CommitStage::End(std::unique_lock<std::mutex>& lock) {
  // Nobody enters while the group ends: its connection is busy with the commit.
  closing_ = true;
  queued_ = false;
  joined_ = false;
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
