/*
 * Finds, joins and creates rooms through the master, with one join and one creation at a time per
 * world. CreateRoom asks for a spawned game server and returns a controller at once; the spawn
 * request's status changes then drive the creation on. When the request is finalized, its data
 * gives the room's id and password, an access is obtained with them, and the creation ends as
 * JoiningRoom. A failure on the way ends it as Failed. The per-world state ties these callbacks
 * together, and FinalizeRoomCreation empties the creation's part of it at either end.
 */
#include "client/session/room_logic_helper.h"

#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_dict_keys.h"

namespace QeHrx {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;

namespace {

// The creation fields are filled in steps: the controller in CreateRoom, the request, token and
// access delegate once the spawner has answered. They are cleared together, while the connection,
// the spawners client and the join flag outlive a creation.
struct State {
  RoomLogicHelper::ConnectionPtr connection;
  std::shared_ptr<ms::HrxSpawnersClient> spawners;
  std::shared_ptr<ms::SpawnRequestController> spawnRequestController;
  std::shared_ptr<RoomCreationController> roomCreationController;
  RoomLogicHelper::ObtainRoomAccessDelegate obtainRoomAccess;
  engine::EventToken statusToken{};
  bool joiningRoom = false;
};
engine::WorldLocal<State> state;

RoomLogicHelper::ConnectionPtr Connection() {
  State& s = state.Get();
  // Looked up at each use, so a connection set through RoomLogicHelper::connection() counts from
  // the next request on, and clearing it returns to the shared one.
  return s.connection ? s.connection : ms::Hrx::Connection();
}

ms::HrxSpawnersClient& Spawners() {
  State& s = state.Get();
  // The client is reused until the connection differs from the one it was made with; then a new
  // one is built, so requests do not go out over a former connection.
  if (!s.spawners || s.spawners->Connection() != Connection()) {
    s.spawners = std::make_shared<ms::HrxSpawnersClient>(Connection());
  }
  return *s.spawners;
}

RoomLogicHelper::ObtainRoomAccessDelegate RoomsClientAccess() {
  // The connection is read when the access is asked for, not when the delegate is made; a creation
  // may spend a long time between the two.
  return [](std::int32_t roomId, const std::string& password, ms::RoomAccessCallback callback) {
    // The rooms client hands a granted access to the scene's connector itself.
    ms::HrxRoomsClient(Connection()).GetAccess(roomId, std::move(callback), password);
  };
}

void OnSpawnRequestStatusChanged(ms::SpawnStatus status);

void FinalizeRoomCreation() {
  State& s = state.Get();
  // The token belongs to this request, so it is given back before the request is let go. Dropping
  // the two controllers also makes processing() false for the creation and turns late callbacks
  // away at their identity tests.
  if (s.spawnRequestController) s.spawnRequestController->StatusChanged().Unsubscribe(s.statusToken);
  s.roomCreationController.reset();
  s.spawnRequestController.reset();
  s.obtainRoomAccess = nullptr;
}

// Tells the creation's listeners, aborts the spawn request and clears the state last, because the
// earlier steps still need both controllers. Either may be absent.
void FailRoomCreation(const std::string& error) {
  State& s = state.Get();
  if (s.roomCreationController) {
    s.roomCreationController->SetRoomCreationStatus(RoomCreationStatus::Failed);
    s.roomCreationController->SetFailureReason(error);
  }
  if (s.spawnRequestController) s.spawnRequestController->Abort();
  FinalizeRoomCreation();
}

void OnSpawnRequestStatusChanged(ms::SpawnStatus status) {
  State& s = state.Get();
  if (!s.spawnRequestController) return;
  engine::Debug::Log("Spawn Status: " + ms::SpawnStatusName(status));
  if (status == ms::SpawnStatus::Finalized) {
    // The request serves as the creation's identity: both answers below go on only while the state
    // still holds this same one.
    const auto request = s.spawnRequestController;
    request->GetFinalizationData([request](const net::StringMap* data, const std::optional<std::string>& error) {
      State& s = state.Get();
      // The creation ended meanwhile (aborted, or another began).
      if (s.spawnRequestController != request) return;
      if (!data) {
        engine::Debug::LogError("Get Finalization Data Error: " + error.value_or("Unknown error"));
        return FailRoomCreation(error.value_or("Unknown error"));
      }
      const auto id = data->find(std::string(net::HrxDictKeys::RoomId));
      const auto password = data->find(std::string(net::HrxDictKeys::RoomPassword));
      // A missing id, text that is no number and a number out of range all end as -1 and share one
      // failure: "7" gives room 7, "abc" makes stoi throw and gives -1.
      std::int32_t roomId = -1;
      try {
        if (id != data->end()) roomId = std::stoi(id->second);
      } catch (const std::exception&) {
        roomId = -1;
      }
      if (roomId < 0) {
        engine::Debug::LogError("Get Finalization Data Error: no room in the finalization data");
        return FailRoomCreation("No room in the finalization data");
      }
      // A missing password is passed on as an empty one and is no error, unlike a missing id.
      s.obtainRoomAccess(roomId, password == data->end() ? std::string() : password->second,
                         [request](const ms::RoomAccessPacket* access, const std::optional<std::string>& error) {
                           State& s = state.Get();
                           if (s.spawnRequestController != request) return;
                           if (!access) {
                             engine::Debug::LogError("Obtain Room Access Error: " + error.value_or("Unknown error"));
                             return FailRoomCreation(error.value_or("Unknown error"));
                           }
                           // The status is set while the state still holds the controller;
                           // finalizing drops it, and the caller's own pointer keeps the object
                           // alive.
                           s.roomCreationController->SetRoomCreationStatus(RoomCreationStatus::JoiningRoom);
                           FinalizeRoomCreation();
                         });
    });
    return;
  }
  // Negative statuses are the ended ones. The remaining ones before Finalized are logged and
  // change nothing here.
  if (static_cast<std::int32_t>(status) < 0) {
    engine::Debug::Log("Spawn Request Aborted: " + ms::SpawnStatusName(status));
    FailRoomCreation("Process Aborted");
  }
}

}  // namespace

bool RoomCreationController::Abort(ms::HrxSpawnersClient::AbortSpawnCallback abortHandler) {
  // False means nothing was aborted and the handler will not be called: the spawner has not
  // answered yet, or the request has already ended. After a true the creation's status is still
  // unchanged; a negative status reaching OnSpawnRequestStatusChanged is what fails it.
  if (!spawnRequestController_ || static_cast<std::int32_t>(spawnRequestController_->Status()) < 0) return false;
  spawnRequestController_->Abort(std::move(abortHandler));
  return true;
}

void RoomCreationController::AddStatusListener(std::function<void(RoomCreationStatus)> listener) {
  listeners_.push_back(std::move(listener));
}

void RoomCreationController::SetRoomCreationStatus(RoomCreationStatus status) {
  // A repeated status is not announced again.
  if (status == status_) return;
  status_ = status;
  // Looped over as a copy, since a listener may add another one and so move the vector's storage;
  // the added one hears the next change.
  const auto listeners = listeners_;
  for (const auto& listener : listeners)
    if (listener) listener(status);
}

RoomLogicHelper::ConnectionPtr& RoomLogicHelper::connection() { return state.Get().connection; }

bool RoomLogicHelper::processing() {
  const State& s = state.Get();
  // A creation counts from CreateRoom until it is finalized, including the time before the spawner
  // answers.
  return s.joiningRoom || s.roomCreationController != nullptr;
}

void RoomLogicHelper::FindRooms(ms::FindGamesCallback callback) {
  ms::HrxMatchmakerClient(Connection()).FindGames(net::StringMap{}, std::move(callback), Connection());
}

void RoomLogicHelper::FindRooms(const net::StringMap& filters, ms::FindGamesCallback callback) {
  ms::HrxMatchmakerClient(Connection()).FindGames(filters, std::move(callback), Connection());
}

void RoomLogicHelper::JoinRoom(std::int32_t roomId, const std::string& roomPassword, JoinSucceeded onSucceed,
                               JoinFailed onFailed) {
  State& s = state.Get();
  // A join asked for while another is open is dropped, and neither of its callbacks is called.
  if (s.joiningRoom) return;
  s.joiningRoom = true;
  RoomsClientAccess()(roomId, roomPassword,
                      [onSucceed = std::move(onSucceed), onFailed = std::move(onFailed)](
                          const ms::RoomAccessPacket* access, const std::optional<std::string>& error) {
                        if (access) {
                          engine::Debug::Log("Join Room Succeed: " + access->ToString());
                          if (onSucceed) onSucceed(*access);
                        } else {
                          engine::Debug::LogError("Join Room Failed: " + error.value_or("Unknown error"));
                          if (onFailed) onFailed(error.value_or("Unknown error"));
                        }
                        // Lowered after the callbacks, so inside them processing() is still true
                        // and a further JoinRoom is dropped.
                        state.Get().joiningRoom = false;
                      });
}

std::shared_ptr<IRoomCreationController> RoomLogicHelper::CreateRoom(
    const std::string& roomName, const std::string& region, std::function<void(net::StringMap&)> onModify) {
  return CreateRoom(roomName, region, std::move(onModify), RoomsClientAccess());
}

std::shared_ptr<IRoomCreationController> RoomLogicHelper::CreateRoom(const std::string& roomName,
                                                                     const std::string& region,
                                                                     std::function<void(net::StringMap&)> onModify,
                                                                     ObtainRoomAccessDelegate obtainRoomAccess) {
  State& s = state.Get();
  // A running creation is handed back as it is; the new name, region, options and delegate are
  // ignored.
  if (s.roomCreationController) return s.roomCreationController;
  auto creation = std::make_shared<RoomCreationController>();
  // Stored before the request goes out, so an answer given inside the call already passes the
  // identity test.
  s.roomCreationController = creation;
  net::StringMap options{{std::string(net::HrxDictKeys::RoomName), roomName}};
  // Called with the room name already in the options, so it can replace the name as well as add
  // keys.
  if (onModify) onModify(options);
  Spawners().RequestSpawn(
      options, region,
      [creation, obtainRoomAccess = std::move(obtainRoomAccess)](
          const std::shared_ptr<ms::SpawnRequestController>& controller, const std::optional<std::string>& error) {
        State& s = state.Get();
        if (s.roomCreationController != creation) return;
        if (!controller) {
          engine::Debug::LogError("RequestSpawn Error: " + error.value_or("Unknown error"));
          creation->SetRoomCreationStatus(RoomCreationStatus::Failed);
          creation->SetFailureReason(error.value_or("Unknown error"));
          FinalizeRoomCreation();
          return;
        }
        const ms::SpawnStatus status = controller->Status();
        engine::Debug::Log("Spawn Request Processing: " + ms::SpawnStatusName(status));
        s.spawnRequestController = controller;
        // The request may have moved on by the time it is answered, so its current status picks
        // the first step. A status outside both ranges leaves the creation's as it was.
        if (status == ms::SpawnStatus::None || status == ms::SpawnStatus::InQueue) {
          creation->SetRoomCreationStatus(RoomCreationStatus::InQueue);
        } else if (status >= ms::SpawnStatus::StartingProcess && status <= ms::SpawnStatus::ProcessRegistered) {
          creation->SetRoomCreationStatus(RoomCreationStatus::Initializing);
        }
        // From here on the creation's Abort has a request to act on.
        creation->SetSpawnRequestController(controller);
        s.statusToken = controller->StatusChanged().Subscribe(&OnSpawnRequestStatusChanged);
        // Kept for the finalized status, which arrives in a later callback that has no access to
        // this capture.
        s.obtainRoomAccess = obtainRoomAccess;
      });
  return creation;
}

}  // namespace QeHrx
