/*
 * Binds signed-in users to worker fibers, several users to a fiber, and unbinds them after they
 * disconnect. A login goes through AssignFiber into the shared tables, which pick a fiber with
 * room or start one and subscribe to the peer's disconnection. A disconnection queues a removal
 * job on the user's own fiber; a login that comes before the job runs cancels it and keeps the
 * binding. A fiber left without users retires itself from its own thread and is joined later. One
 * reader-writer lock guards the tables and the fibers' user lists.
 */
#include "masterserver/modules/fibers/fiber_module.h"

#include <algorithm>

#include "foundation/lock_scopes.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/user_extension.h"

namespace Korvane {

using Threading::ReaderWriterLockSlimExtension;
using Vessik::MasterServer::AuthModule;
using Vessik::MasterServer::IServer;
using Vessik::MasterServer::IUserExtension;
using Vessik::Networking::IPeer;

// ---- RemoveUserJob

std::shared_ptr<FiberModule::RemoveUserJob> FiberModule::RemoveUserJob::Create(detail::FiberTables& tables,
                                                                                std::string username) {
  std::shared_ptr<RemoveUserJob> job(new RemoveUserJob(tables, std::move(username)));
  auto scope = ReaderWriterLockSlimExtension::WriteLock(*tables.syncLock);
  tables.removingUserJobDictionary[job->username_] = job;
  return job;
}

void FiberModule::RemoveUserJob::Execute() {
  auto scope = ReaderWriterLockSlimExtension::WriteLock(*tables_.syncLock);
  // Both flags change only under the write lock, so a job is either executed or cancelled,
  // whichever gets the lock first.
  if (cancelled_) return;
  executed_ = true;
  if (const auto bound = tables_.fiberDictionary.find(username_); bound != tables_.fiberDictionary.end()) {
    bound->second->RemoveUser(username_);
    tables_.fiberDictionary.erase(bound);
  }
  if (const auto listed = std::find(tables_.users.begin(), tables_.users.end(), username_);
      listed != tables_.users.end()) {
    tables_.users.erase(listed);
  }
  const auto pending = tables_.removingUserJobDictionary.find(username_);
  // The entry may by now belong to a newer job for the same name, which must stay listed.
  if (pending != tables_.removingUserJobDictionary.end() && pending->second.get() == this) {
    tables_.removingUserJobDictionary.erase(pending);
  }
}

// False means the removal has already happened, so there is no binding left to keep.
bool FiberModule::RemoveUserJob::Cancel() {
  auto scope = ReaderWriterLockSlimExtension::WriteLock(*tables_.syncLock);
  if (executed_) return false;
  cancelled_ = true;
  const auto pending = tables_.removingUserJobDictionary.find(username_);
  if (pending != tables_.removingUserJobDictionary.end() && pending->second.get() == this) {
    tables_.removingUserJobDictionary.erase(pending);
  }
  return true;
}

// ---- the shared tables

namespace detail {

FiberTables::FiberTables()
    : syncLock(std::make_shared<Threading::ReaderWriterLockSlim>(Threading::LockRecursionPolicy::NoRecursion)) {}

FiberTables::~FiberTables() {
  std::vector<std::shared_ptr<Fiber>> all;
  {
    auto scope = ReaderWriterLockSlimExtension::WriteLock(*syncLock);
    all = fibers;
    all.insert(all.end(), retired.begin(), retired.end());
    fibers.clear();
    retired.clear();
  }
  // Outside the lock: a thread may be waiting for it to retire itself.
  for (const auto& fiber : all) fiber->Abort();
  // All are aborted before the first join, so the threads wind down side by side; once joined,
  // none can touch the tables' members as they are destroyed.
  for (const auto& fiber : all) fiber->Join();
}

std::shared_ptr<FiberTables> FiberTables::OfCurrentWorld() {
  std::shared_ptr<FiberTables>& tables = worldTables.Get();
  if (!tables) {
    tables = std::make_shared<FiberTables>();
    // Set before the tables are handed out, because disconnection handlers take their weak
    // reference from it.
    tables->self = tables;
  }
  return tables;
}

std::shared_ptr<Fiber> FiberTables::AssignFiber(IPeer& peer, const std::string& username, int maxPeerCountPerFiber) {
  auto scope = ReaderWriterLockSlimExtension::WriteLock(*syncLock);
  if (const auto bound = fiberDictionary.find(username); bound != fiberDictionary.end()) {
    const auto pending = removingUserJobDictionary.find(username);
    if (pending != removingUserJobDictionary.end()) {
      // This copy keeps the job alive while Cancel erases the dictionary's reference to it.
      const std::shared_ptr<FiberModule::RemoveUserJob> job = pending->second;
      // The old peer's disconnection is already spent, so the kept binding needs a watch on the
      // new peer.
      if (job->Cancel()) WatchDisconnection(peer, username);
    }
    return bound->second;
  }
  // Retired fibers are reaped here, on the next new binding. Only finished ones are joined: a
  // thread still in its loop may want the lock held here, and waiting for it would deadlock.
  std::erase_if(retired, [](const std::shared_ptr<Fiber>& fiber) {
    if (!fiber->finished()) return false;
    fiber->Join();
    return true;
  });
  std::shared_ptr<Fiber> fiber;
  // First fit: with a limit of 2 and fibers holding 2 and 1 users, a new user joins the second
  // fiber, and the next one gets a new fiber. A limit of 0 gives every new user a fiber of their
  // own.
  for (const auto& candidate : fibers) {
    if (!candidate->aborted() && candidate->GetUserCount() < maxPeerCountPerFiber) {
      fiber = candidate;
      break;
    }
  }
  if (!fiber) {
    // Its first user joins under this same lock, so its thread cannot find it empty first.
    fiber = std::make_shared<Fiber>(*this, syncLock);
    fibers.push_back(fiber);
  }
  users.push_back(username);
  fiberDictionary[username] = fiber;
  fiber->AddUser(username);
  WatchDisconnection(peer, username);
  return fiber;
}

void FiberTables::WatchDisconnection(IPeer& peer, const std::string& username) {
  // Weak, so that a peer outliving the tables neither keeps them alive nor reaches them once they
  // are gone.
  std::weak_ptr<FiberTables> weak = self;
  peer.Disconnected().Subscribe([weak, username](IPeer&) {
    if (auto tables = weak.lock()) tables->ScheduleRemovingUserFromFiber(username);
  });
}

// Null for an unbound name; a user whose removal is still queued is found as before.
std::shared_ptr<Fiber> FiberTables::GetUserFiber(const std::string& username) const {
  auto scope = ReaderWriterLockSlimExtension::ReadLock(*syncLock);
  const auto bound = fiberDictionary.find(username);
  return bound == fiberDictionary.end() ? nullptr : bound->second;
}

void FiberTables::ScheduleRemovingUserFromFiber(const std::string& username) {
  auto scope = ReaderWriterLockSlimExtension::UpgradeableReadLock(*syncLock);
  const auto bound = fiberDictionary.find(username);
  // A repeated call while a removal is pending adds no second job.
  if (bound == fiberDictionary.end() || removingUserJobDictionary.contains(username)) return;
  const std::shared_ptr<Fiber> fiber = bound->second;
  // Create lists the job before it is queued, so a login can find and cancel it at any time until
  // it runs.
  const auto job = FiberModule::RemoveUserJob::Create(*this, username);
  // An aborted fiber refuses the job; it then runs right here, as the binding would otherwise
  // never be removed.
  auto write = ReaderWriterLockSlimExtension::WriteLock(*syncLock);
  // Behind everything already queued for the user.
  if (!fiber->Enqueue([job] { job->Execute(); })) job->Execute();
}

void FiberTables::TryRemovingFiber(Fiber& fiber) {
  auto scope = ReaderWriterLockSlimExtension::WriteLock(*syncLock);
  // Counted again under the write lock, since a user may have been assigned after the fiber saw
  // itself empty.
  if (fiber.GetUserCount() != 0) return;
  const auto found =
      std::find_if(fibers.begin(), fibers.end(), [&fiber](const auto& candidate) { return candidate.get() == &fiber; });
  if (found == fibers.end()) return;
  // The caller is the fiber's own thread, which cannot join itself. The retired list keeps the
  // object alive until another thread has joined it.
  retired.push_back(*found);
  fibers.erase(found);
  fiber.Abort();
}

}  // namespace detail

// ---- the module

FiberModule::FiberModule()
    : tables_(detail::FiberTables::OfCurrentWorld()), self_(std::make_shared<FiberModule*>(this)) {
  AddDependency<AuthModule>();
}

// Dropping self_ turns a login handler that is still subscribed into a no-op.
FiberModule::~FiberModule() { self_.reset(); }

void FiberModule::Initialize(IServer& server) {
  ServerModuleBehaviour::Initialize(server);
  AuthModule* auth = server.GetModule<AuthModule>();
  // Without an AuthModule no login is ever seen, so this module binds nobody by itself.
  if (!auth) return;
  auth_ = auth;
  std::weak_ptr<FiberModule*> weak = self_;
  loggedInToken_ = auth->LoggedIn().Subscribe([weak](IUserExtension& user) {
    if (auto self = weak.lock()) (**self).OnLoggedIn(user);
  });
}

void FiberModule::OnDestroy() {
  if (AuthModule* auth = auth_.Get()) auth->LoggedIn().Unsubscribe(loggedInToken_);
}

void FiberModule::OnLoggedIn(IUserExtension& user) {
  const std::shared_ptr<Fiber> fiber = AssignFiber(user);
  // Attached to the peer, so code holding only the peer can reach the fiber.
  user.Peer().AddExtension<Fiber>(fiber);
}

std::shared_ptr<Fiber> FiberModule::AssignFiber(IUserExtension& user) {
  return tables_->AssignFiber(user.Peer(), user.Username(), maxPeerCountPerFiber);
}

std::shared_ptr<Fiber> FiberModule::GetUserFiber(const std::string& username) const {
  return tables_->GetUserFiber(username);
}

void FiberModule::ScheduleRemovingUserFromFiber(const std::string& username) {
  tables_->ScheduleRemovingUserFromFiber(username);
}

void FiberModule::TryRemovingFiber(Fiber& fiber) { tables_->TryRemovingFiber(fiber); }

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::FiberModule)
