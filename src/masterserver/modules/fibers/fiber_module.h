#pragma once
// The master's per-user worker threads: every signed-in user is bound to a Fiber, so that
// work for one user runs in order on one thread while up to maxPeerCountPerFiber users share
// it (first fit, in the order the fibers were made). The fiber goes onto the user's peer as
// its Fiber extension; GetUserFiber finds it by name. A user's binding is dropped on the
// user's own fiber after the connection closed (behind everything already queued for the
// user), and a fiber left without users ends by itself.
//
// The tables are shared by every instance of the module in a world and guarded by one
// reader-writer lock, which also guards each fiber's user list.
//
// A user who signs in again after the connection closed, before the binding was dropped,
// keeps the fiber: the pending removal is cancelled and the new connection is watched.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "foundation/reader_writer_lock.h"
#include "masterserver/modules/fibers/fiber.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/server_module_behaviour.h"

namespace Vessik::MasterServer {
class AuthModule;
class IUserExtension;
}  // namespace Vessik::MasterServer

namespace Korvane {

class FiberModule : public Vessik::MasterServer::ServerModuleBehaviour {
  KORVANE_DECLARE_TYPE(FiberModule, Vessik::MasterServer::ServerModuleBehaviour, "Korvane.FiberModule")

 public:
  // Drops a user's binding, on the user's fiber; a job that has not run can be cancelled.
  class RemoveUserJob {
   public:
    // Registers the job as the user's pending removal.
    static std::shared_ptr<RemoveUserJob> Create(detail::FiberTables& tables, std::string username);

    void Execute();
    // False when the job has run already.
    bool Cancel();

    const std::string& username() const { return username_; }

   private:
    RemoveUserJob(detail::FiberTables& tables, std::string username)
        : username_(std::move(username)), tables_(tables) {}

    std::string username_;
    detail::FiberTables& tables_;
    bool executed_ = false;
    bool cancelled_ = false;
  };

  FiberModule();
  ~FiberModule() override;

  int maxPeerCountPerFiber = 100;

  static void DeclareFields(engine::Fields<FiberModule>& f) {
    f.Field("maxPeerCountPerFiber", &FiberModule::maxPeerCountPerFiber);
  }

  void Initialize(Vessik::MasterServer::IServer& server) override;

  void OnLoggedIn(Vessik::MasterServer::IUserExtension& user);
  std::shared_ptr<Fiber> AssignFiber(Vessik::MasterServer::IUserExtension& user);
  std::shared_ptr<Fiber> GetUserFiber(const std::string& username) const;
  void ScheduleRemovingUserFromFiber(const std::string& username);
  void TryRemovingFiber(Fiber& fiber);

 protected:
  void OnDestroy() override;

 private:
  std::shared_ptr<detail::FiberTables> tables_;
  engine::EventToken loggedInToken_;
  engine::Ref<Vessik::MasterServer::AuthModule> auth_;
  std::shared_ptr<FiberModule*> self_;
};

namespace detail {

// What every instance of the module shares in one world.
struct FiberTables {
  FiberTables();
  // Aborts every fiber and waits for its thread.
  ~FiberTables();
  FiberTables(const FiberTables&) = delete;
  FiberTables& operator=(const FiberTables&) = delete;

  static std::shared_ptr<FiberTables> OfCurrentWorld();

  std::shared_ptr<Fiber> AssignFiber(Vessik::Networking::IPeer& peer, const std::string& username,
                                     int maxPeerCountPerFiber);
  std::shared_ptr<Fiber> GetUserFiber(const std::string& username) const;
  void ScheduleRemovingUserFromFiber(const std::string& username);
  void TryRemovingFiber(Fiber& fiber);
  void WatchDisconnection(Vessik::Networking::IPeer& peer, const std::string& username);

  const std::shared_ptr<Threading::ReaderWriterLockSlim> syncLock;
  // All guarded by syncLock.
  std::vector<std::string> users;
  std::vector<std::shared_ptr<Fiber>> fibers;  // live, in creation order
  std::map<std::string, std::shared_ptr<Fiber>> fiberDictionary;
  std::map<std::string, std::shared_ptr<FiberModule::RemoveUserJob>> removingUserJobDictionary;
  // Fibers taken out of `fibers` whose threads may still be ending.
  std::vector<std::shared_ptr<Fiber>> retired;
  std::weak_ptr<FiberTables> self;

  static inline engine::WorldLocal<std::shared_ptr<FiberTables>> worldTables;
};

}  // namespace detail

}  // namespace Korvane
