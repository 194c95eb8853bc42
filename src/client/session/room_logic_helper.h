#pragma once
// The client's way into a match through the master: it lists public games, joins a room by
// asking for access, and creates a room by asking for a game server, following the spawn to
// its end and then asking for access to the room the new game server registered. One
// creation and one join at a time, each independent of the other; a creation's progress is
// told to the menus through its RoomCreationController. Nothing is retried: every failure of
// a creation ends in Failed with a reason and an abort request to the master.
//
// Per world (the values below live in the world), main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "masterserver/modules/matchmaker/hrx_matchmaker_client.h"
#include "masterserver/modules/rooms/room_callbacks.h"
#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/modules/spawners/spawn_status.h"

namespace QeHrx {

enum class RoomCreationStatus : std::int32_t {
  Failed = -4,
  Killed = -3,
  Aborted = -2,
  Aborting = -1,
  None = 0,
  InQueue = 1,
  Initializing = 2,
  JoiningRoom = 3,
};

class IRoomCreationController {
 public:
  virtual ~IRoomCreationController() = default;
  virtual RoomCreationStatus roomCreationStatus() const = 0;
  virtual bool Abort(Vessik::MasterServer::HrxSpawnersClient::AbortSpawnCallback abortHandler) = 0;
  virtual void AddStatusListener(std::function<void(RoomCreationStatus)> listener) = 0;
  virtual const std::optional<std::string>& failureReason() const = 0;
};

class RoomCreationController final : public IRoomCreationController {
 public:
  RoomCreationStatus roomCreationStatus() const override { return status_; }
  // False when there is no spawn request or its status is negative.
  bool Abort(Vessik::MasterServer::HrxSpawnersClient::AbortSpawnCallback abortHandler) override;
  void AddStatusListener(std::function<void(RoomCreationStatus)> listener) override;
  const std::optional<std::string>& failureReason() const override { return failureReason_; }

  void SetSpawnRequestController(std::shared_ptr<Vessik::MasterServer::SpawnRequestController> controller) {
    spawnRequestController_ = std::move(controller);
  }
  // Listeners hear a changed status only; they read the failure reason later.
  void SetRoomCreationStatus(RoomCreationStatus status);
  void SetFailureReason(std::string reason) { failureReason_ = std::move(reason); }

 private:
  std::shared_ptr<Vessik::MasterServer::SpawnRequestController> spawnRequestController_;
  RoomCreationStatus status_ = RoomCreationStatus::None;
  std::optional<std::string> failureReason_;
  std::vector<std::function<void(RoomCreationStatus)>> listeners_;
};

struct RoomLogicHelper {
  using ObtainRoomAccessDelegate = std::function<void(std::int32_t roomId, const std::string& password,
                                                      Vessik::MasterServer::RoomAccessCallback callback)>;
  using JoinSucceeded = std::function<void(const Vessik::MasterServer::RoomAccessPacket& access)>;
  using JoinFailed = std::function<void(const std::string& error)>;
  using ConnectionPtr = std::shared_ptr<Vessik::Networking::BaseClientSocket>;

  // The master connection the helper uses; null: the world's.
  static ConnectionPtr& connection();
  static bool processing();

  static void FindRooms(Vessik::MasterServer::FindGamesCallback callback);
  static void FindRooms(const Vessik::Networking::StringMap& filters, Vessik::MasterServer::FindGamesCallback callback);
  // Does nothing while another join waits for the master.
  static void JoinRoom(std::int32_t roomId, const std::string& roomPassword, JoinSucceeded onSucceed,
                       JoinFailed onFailed);
  // While a creation is under way, its controller comes back and nothing is sent.
  static std::shared_ptr<IRoomCreationController> CreateRoom(
      const std::string& roomName, const std::string& region,
      std::function<void(Vessik::Networking::StringMap&)> onModifyGameServerOptions);
  static std::shared_ptr<IRoomCreationController> CreateRoom(
      const std::string& roomName, const std::string& region,
      std::function<void(Vessik::Networking::StringMap&)> onModifyGameServerOptions,
      ObtainRoomAccessDelegate obtainRoomAccess);
};

}  // namespace QeHrx
