#pragma once
// Group commit for many writer threads over one connection: the writes of every writer that
// is inside the stage share one group of the database (Database::BeginGroup), so a burst of
// them costs one flush to disk instead of one each, and each writer learns once its writes
// are durable, never before. A group that cannot be committed fails every writer in it, and
// none of its writes stays.
//
// A writer enters, makes its calls through the database, and leaves with what to do once
// the group has ended. A group ends when its last writer leaves, unless the owner said how
// to wait for the writers that are coming (GatherWith): then a young group left empty while
// more work waits for the writers' threads stays open, and ends once that work has had its
// turn to enter, so that writers queued behind each other still share one flush. Under
// steady load, where writers overlap without pause, a group stops taking new writers once
// it is `maxAge` old or `maxWriters` have left it, so that its writers are told within
// about one flush. Writers that arrive meanwhile wait and form the next group: one group at
// a time holds the connection (and, on SQLite, its write lock), so groups never take turns
// on it.
//
// Every caller of the database must go through the stage while it is in use: a call made
// beside it joins whatever group is open without knowing when that is durable. A writer
// does not enter twice on one thread (it would wait for itself). Two stores on one
// connection (the accounts and the game's, where the file's write lock allows one writer at
// a time anyway) share one stage, so their writes go in the same groups.
//
//   CommitStage stage(database);
//   stage.Enter();
//   players.Insert(record);
//   stage.Leave([](bool durable) { /* answer, or report the failure */ });

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "masterserver/docdb/database.h"

namespace Vessik::MasterServer::DocDb {

class CommitStage {
 public:
  using Done = std::function<void(bool durable)>;
  struct Limits {
    std::chrono::microseconds maxAge{2000};
    std::size_t maxWriters = 512;
  };

  explicit CommitStage(std::shared_ptr<Database> database) : CommitStage(std::move(database), Limits{}) {}
  CommitStage(std::shared_ptr<Database> database, Limits limits);
  CommitStage(const CommitStage&) = delete;
  CommitStage& operator=(const CommitStage&) = delete;

  Database& Db() const { return *database_; }

  // Told why a group could not be committed, on the thread that ended it. Set before use.
  std::function<void(const std::string& error)> OnGroupFailed;

  // How a group left empty waits for the writers that are coming. `coming` tells whether
  // work that may write waits for the writers' threads (a hint, read as the last writer
  // leaves); `later` queues the closure it is given behind that work, on those threads.
  // Both are called with the stage's lock held: neither may call the stage, and `later`
  // only queues. Every closure queued must run, also after the gathering was stopped
  // (GatherWith({})), before the stage goes: a group waiting for it ends nowhere else
  // unless a writer comes.
  struct Gathering {
    std::function<bool()> coming;
    std::function<void(std::function<void()> close)> later;
  };
  // Any thread.
  void GatherWith(Gathering gathering);

  // Any thread: waits while the group before is closing or committing; from then until
  // Leave, what this thread writes through the database belongs to the open group.
  void Enter();
  // Once per Enter, on the same thread. `done` runs once the group has ended: true when the
  // writer's calls are durable, false when the group could not be committed. It runs on the
  // thread that ends the group (this one when it is the last to leave), before the next
  // group opens, so it must not enter the stage itself; keep it short.
  void Leave(Done done);
  // Leave for a writer that must know before it goes on: waits until the group has ended
  // and returns whether the writer's calls are durable. Other writers end the group on
  // their threads meanwhile, so none of them may wait for this thread while inside. A group
  // waiting for writers that are coming is ended by this thread once it is `maxAge` old:
  // the threads that would end it may all be waiting as this one is.
  bool LeaveAndWait();

  // Groups ended so far, for tests and benchmarks.
  std::size_t GroupsEnded() const;

 private:
  using Clock = std::chrono::steady_clock;

  bool Full() const;
  // With the lock held: the writer's leaving, which ends the group when it is the last to
  // go and no more are coming. Returns the group's number.
  std::size_t Depart(Done done, std::unique_lock<std::mutex>& lock);
  // With the lock held and the group empty: whether it waits for the writers that are
  // coming, with its end queued behind them.
  bool Gather();
  // Ends group `group` if it is still open and empty, unless `gatherOn`, writers joined it
  // since its end was queued and more are coming.
  void Close(std::size_t group, bool gatherOn);
  // With the lock held and the last writer gone: ends the group and runs its writers' Done.
  void End(std::unique_lock<std::mutex>& lock);

  std::shared_ptr<Database> database_;
  const Limits limits_;
  mutable std::mutex lock_;
  std::condition_variable turn_;
  bool open_ = false;
  // Whether the open group is a database group: when BeginGroup failed, its writers' calls
  // commit one by one, which is slower and no less safe.
  bool grouped_ = false;
  // No new writer enters until the group has ended.
  bool closing_ = false;
  int inside_ = 0;
  Clock::time_point openedAt_;
  std::vector<Done> left_;
  // Also the number of the open group.
  std::size_t ended_ = 0;
  Gathering gathering_;
  // The open group's end is queued (Gathering::later) and has not run yet.
  bool queued_ = false;
  // A writer entered the open group since its end was queued.
  bool joined_ = false;
};

}  // namespace Vessik::MasterServer::DocDb
