/*
 * Runs a match's networking and decides which connections get a soldier. When a player joins a
 * spawned server, the server sends a go-ahead, the client answers with its loadout, and
 * RequestPlayerSpawn asks the master in turn for the player record, mission states and clan before
 * the match manager spawns the soldier. Local games enter the same chain from OnServerConnect.
 * admitting_ holds the ids of connections with a chain under way, and each answer rechecks that
 * the manager and the connection still exist. The rest handles the loading scene, a plain host's
 * own spawn and the room's listing.
 */
#include "gameserver/network/korvane_network_manager.h"

#include <chrono>
#include <utility>

#include "character/animation/animator_descriptions.h"
#include "character/player/authoritative_player_spawned.h"
#include "combat/character_health.h"
#include "combat/player_shooting.h"
#include "match/match_room.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/net/transport.h"
#include "engine/scene/scene_manager.h"
#include "gameserver/network/match_hooks.h"
#include "gameserver/network/safe_zone_termination.h"
#include "gameserver/network/server_match_settings.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/synchronization_binder.h"
#include "match/game_manager.h"
#include "safezone/interactable.h"
#include "safezone/piano.h"
#include "safezone/safe_zone_rule.h"
#include "match/game_rule.h"
#include "masterserver/modules/profiles/korvane_player_profile.h"
#include "masterserver/modules/profiles/observable_profile.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/refusal_text.h"
#include "playerdata/binary_form.h"

namespace Korvane {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;

namespace {

// The master's operation codes admission uses, and the one it answers.
constexpr std::int16_t kGetPlayerData = 5002;
constexpr std::int16_t kGetPlayerMissionStates = 5100;
constexpr std::int16_t kGetPlayerClanData = 6016;
constexpr std::int16_t kRoomEcho = 10000;
// The engine's code of a message that did not read.
constexpr int kBadMessageError = 5;
// Teammates in one access request, and the longest name read.
constexpr std::size_t kMaxTeammates = 16;
constexpr std::uint32_t kMaxTeammateNameBytes = 64;

const char* const kLoadingScene = "LoadingScene";
const char* const kMapPlayersArgument = "-mapPlayers";

struct Statics {
  KorvaneNetworkManager* instance = nullptr;
  std::function<PlayerInventoryData()> localLoadout;
};
// Held per world, so instance() and the loadout source belong to the current world and not to the
// whole process.
engine::WorldLocal<Statics> statics;

bool IsSpawnedProcess() { return ms::HrxSpawnersServer::IsSpawnedProcess(); }

// The scene's real match manager behind the hook, when no other fills it.
class GameManagerSpawner final : public IMatchSpawner {
 public:
  // Turns the borrowed pointers of the request into what GameManager takes: the inventory is
  // copied into shared ownership and the clan bytes are parsed into a record. Without a
  // GameManager the request is dropped.
  void SpawnPlayer(const PlayerSpawnRequest& request) override {
    GameManager* manager = GameManager::instance();
    if (!manager) return;
    std::shared_ptr<const PlayerClanData> clan;
    if (request.clanData) {
      auto record = std::make_shared<PlayerClanData>();
      engine::NetworkReader reader(*request.clanData);
      record->Deserialize(reader);
      // A record that does not read is no record.
      if (!reader.Failed()) clan = std::move(record);
    }
    manager->SpawnPlayer(request.conn, request.playerName, request.playerControllerId, *request.playerData,
                         std::make_shared<const PlayerInventoryData>(*request.inventory), std::move(clan));
  }
  void SpawnPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId,
                   engine::NetworkReader* extra) override {
    if (GameManager* manager = GameManager::instance()) manager->SpawnPlayer(conn, playerControllerId, extra);
  }
  void ServerSimplePlayerSpawn() override {
    if (GameManager* manager = GameManager::instance()) manager->ServerSimplePlayerSpawn();
  }
  bool IsSafeZoneRule() const override {
    const GameManager* manager = GameManager::instance();
    return manager && dynamic_cast<const SafeZoneRule*>(manager->gameRule()) != nullptr;
  }
  // A failed match counts as over just like an ended one, which is what takes its room off the
  // public list in ShouldRoomBePublic.
  bool IsGameOver() const override {
    const GameManager* manager = GameManager::instance();
    return manager && (manager->gameState() == GameState::GameEnded || manager->gameState() == GameState::GameFailed);
  }
  // The match hears the stop as a networked behaviour of its own.
  void OnStopServer() override {}
  std::string ServerScenePath() const override { return GameManager::serverSettings().serverScenePath; }
};
engine::WorldLocal<GameManagerSpawner> gameManagerSpawner;

// The match manager: the hook's when one is filled, else the scene's GameManager, else none.
IMatchSpawner* Match() {
  // Looked up on every call because the hook or the scene's manager can appear or go at any time;
  // callers must handle null and not keep the pointer.
  if (IMatchSpawner* match = MatchHooks::Current().match) return match;
  return GameManager::instance() ? &gameManagerSpawner.Get() : nullptr;
}

// The bare characters, with no length in front and no terminator after.
std::vector<std::uint8_t> TextBody(const std::string& text) { return {text.begin(), text.end()}; }

std::int64_t NowTicks() { return TicksOf(std::chrono::system_clock::now()); }

}  // namespace

// Builds the callback that ends an admission. A pass does nothing here; a refusal with a reason
// goes through RefuseWithReason, and one without a reason, or one that comes after the manager is
// gone, is a plain disconnect.
KorvaneNetworkManager::AdmissionCallback KorvaneNetworkManager::DisconnectUnlessPassed(engine::NetworkConnection* conn) {
  std::weak_ptr<KorvaneNetworkManager*> weak = alive_;
  // The id is copied out now because conn may be gone when the callback runs. IsServerConnection
  // has to confirm the pair before conn is dereferenced.
  return [weak, conn, id = conn->connectionId](bool passed, const std::string& reason) {
    if (passed || !QeHrx::IsServerConnection(conn, id)) return;
    const auto self = weak.lock();
    if (self && !reason.empty()) {
      (*self)->RefuseWithReason(conn, reason);
    } else {
      conn->Disconnect();
    }
  };
}

// One admission on its way through the master's answers.
struct KorvaneNetworkManager::Admission {
  // Shared by the callbacks of the chain, so it lives until the last of them is released.
  // playerData stays empty until the master's record has been read and the loadout has passed the
  // ownership check.
  engine::NetworkConnection* conn = nullptr;
  int connectionId = -1;
  std::string playerName;
  PlayerInventoryData inventory;
  AdmissionCallback callback;
  std::optional<PlayerData> playerData;

  void Finish(bool passed, const std::string& reason = {}) const {
    if (callback) callback(passed, reason);
  }
};

// Reads a count byte, then for each name a length in 7-bit groups, lowest first, and that many
// bytes. The bytes 2, 3, "ana", 2, "bo" give "ana" and "bo". Missing or empty data gives no
// teammates, and a malformed entry ends the reading but keeps the names before it.
std::vector<std::string> DeserializeTeamData(const std::optional<std::vector<std::uint8_t>>& data) {
  std::vector<std::string> teammates;
  if (!data || data->empty()) return teammates;
  const std::vector<std::uint8_t>& bytes = *data;
  std::size_t at = 0;
  // A count byte of 200 is read as 16; whatever follows the sixteenth name is ignored.
  const std::size_t count = std::min<std::size_t>(bytes[at++], kMaxTeammates);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    int shift = 0;
    bool done = false;
    // A length takes five bytes at most, with shifts 0 to 28. The bytes 0xAC 0x02 give 44 + (2 <<
    // 7) = 300, which the name limit below then rejects. done stays false when the data runs out
    // or the fifth byte still asks for another.
    while (at < bytes.size() && shift <= 28) {
      const std::uint8_t b = bytes[at++];
      length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
      shift += 7;
      if ((b & 0x80) == 0) {
        done = true;
        break;
      }
    }
    // at is never past the end, so the subtraction cannot wrap, and comparing against what is left
    // avoids an overflow that at + length could have.
    if (!done || length > kMaxTeammateNameBytes || length > bytes.size() - at) break;
    teammates.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  return teammates;
}

KorvaneNetworkManager* KorvaneNetworkManager::instance() { return statics.Get().instance; }

// Returns the slot by reference, so that other code can put its own source in it.
std::function<PlayerInventoryData()>& KorvaneNetworkManager::LocalLoadoutSource() {
  return statics.Get().localLoadout;
}

KorvaneNetworkManager::KorvaneNetworkManager() = default;
KorvaneNetworkManager::~KorvaneNetworkManager() = default;

void KorvaneNetworkManager::Awake() {
  QeUnetHrxNetworkManager::Awake();
  statics.Get().instance = this;
  // Every role of a match runs this manager: its animators' states are described from here on,
  // and player soldiers shoot with the gun their equipment holds.
  InstallAnimatorDescriptions();
  InstallPlayerShooting();
  // Publishes a pointer to a member of this manager, which OnDestroy has to withdraw before the
  // member goes.
  MatchRoom::Set(&matchRoom_);
  // Two clocks for two uses: the monotonic one times the public period of a safe zone, the
  // wall-clock ticks are the fallback for the room's "startTime".
  gameStartTime_ = engine::Time::realtimeSinceStartupAsDouble();
  startTicks_ = NowTicks();
  // Handlers registered here may be called after the manager is gone. They hold a weak reference
  // to alive_ and do nothing once it has expired.
  std::weak_ptr<KorvaneNetworkManager*> weak = alive_;
  joinedToken_ = onPlayerJoined().Subscribe([weak](const QeHrx::PlayerPtr& player) {
    if (auto self = weak.lock()) (*self)->OnPlayerJoined(player);
  });
  AuthoritativePlayerSpawned::Install(this, [weak] {
    if (auto self = weak.lock()) (*self)->NotifyAuthoritativePlayerSpawned();
  });
}

void KorvaneNetworkManager::OnDestroy() {
  onPlayerJoined().Unsubscribe(joinedToken_);
  AuthoritativePlayerSpawned::Uninstall(this);
  QeUnetHrxNetworkManager::OnDestroy();
  // Cleared only when they still point here: if another manager has woken since, its registration
  // must survive this one's end.
  if (statics.Get().instance == this) statics.Get().instance = nullptr;
  if (MatchRoom::Current() == &matchRoom_) MatchRoom::Set(nullptr);
}

// A connection set on this manager takes precedence over the framework's shared one.
std::shared_ptr<net::BaseClientSocket> KorvaneNetworkManager::Master() const {
  return masterConnection ? masterConnection : ms::Hrx::Connection();
}

// Sends the player's name as the body of a request to the master. masterRequest, when set,
// replaces the socket altogether. With no connection the callback runs at once, before Ask
// returns, with NotConnected and a null answer, so callers must have their own state in order
// before they call.
void KorvaneNetworkManager::Ask(std::int16_t opCode, const std::string& playerName, net::ResponseCallback callback) {
  if (masterRequest) return masterRequest(opCode, TextBody(playerName), std::move(callback));
  const auto master = Master();
  if (!master || !master->IsConnected()) return callback(net::ResponseStatus::NotConnected, nullptr);
  master->SendMessage(opCode, TextBody(playerName), std::move(callback));
}

// ---- local games ----

void KorvaneNetworkManager::StartPveSoloGame(const PveSoloGameAccessPacket& access) {
  // At most one of the two access packets is set at a time, as each start clears the other. Both
  // are settled before StartLocal, because OnServerConnect takes the player's name from them.
  pveSoloGameAccess_ = access;
  singleSafeZoneAccess_.reset();
  StartLocal();
}

void KorvaneNetworkManager::StartSingleSafeZoneGame(const SingleSafeZoneAccessPacket& access) {
  pveSoloGameAccess_.reset();
  singleSafeZoneAccess_ = access;
  StartLocal();
}

// The loadout of the local player, asked afresh on each call; a default-constructed one when no
// source is installed.
PlayerInventoryData KorvaneNetworkManager::GetPlayerInventoryData() {
  const auto& source = statics.Get().localLoadout;
  return source ? source() : PlayerInventoryData{};
}

void KorvaneNetworkManager::TryUnloadLoadingScene() {
  engine::Debug::Log("TryUnloadLoadingScene");
  // The scene may never have been loaded; that is no failure of anything.
  if (engine::SceneManager::GetSceneByName(kLoadingScene).IsValid()) engine::SceneManager::UnloadScene(kLoadingScene);
}

// Does its work once in the manager's life: later spawns of the player, such as after a death,
// neither unload the scene again nor restart the cutscene. The cutscene needs an active client, so
// a dedicated server skips it.
void KorvaneNetworkManager::NotifyAuthoritativePlayerSpawned() {
  if (unloadedLoadingScreen_) return;
  TryUnloadLoadingScene();
  unloadedLoadingScreen_ = true;
  if (engine::NetworkClient::active())
    if (Cutscene* cutscene = cutsceneToPlayAfterPlayerSpawned.Get()) cutscene->TryToPlay();
}

// ---- server ----

void KorvaneNetworkManager::OnStartServer() {
  QeUnetHrxNetworkManager::OnStartServer();
  // A spawned process has no local player whose spawn could unload the scene later, so it does so
  // now.
  if (IsSpawnedProcess() || !unloadLoadingScreenAfterPlayerSpawned) TryUnloadLoadingScene();
  std::weak_ptr<KorvaneNetworkManager*> weak = alive_;
  engine::NetworkServer::RegisterHandler(requestPlayerSpawnMsgType, [weak](engine::NetworkMessage& message) {
    if (auto self = weak.lock()) (*self)->OnRequestPlayerSpawn(message);
  });
  // A request before the token is confirmed reaches the handler, which refuses it at once.
  engine::NetworkServer::AllowBeforeAdmission(requestPlayerSpawnMsgType);
  if (IsSpawnedProcess()) {
    if (const auto master = Master()) {
      // The answer carries no data; that it comes at all tells the master this process still
      // handles messages.
      master->SetHandler(kRoomEcho, [](const net::IncommingMessagePtr& message) {
        message->Respond(net::ResponseStatus::Success);
      });
    }
  }
}

void KorvaneNetworkManager::OnStopServer() {
  QeUnetHrxNetworkManager::OnStopServer();
  // An id left behind would make RequestPlayerSpawn ignore a connection that gets the same id in a
  // later run of the server.
  admitting_.clear();
  if (IMatchSpawner* match = Match()) match->OnStopServer();
}

// Opens the spawn exchange: the empty message makes the client send its loadout, which comes back
// to OnRequestPlayerSpawn. Local games skip this and start from OnServerConnect.
void KorvaneNetworkManager::OnPlayerJoined(const QeHrx::PlayerPtr& player) {
  if (!IsSpawnedProcess()) return;
  if (player->unetConn && player->unetConn->isConnected()) {
    player->unetConn->Send(allowPlayerToSpawnMsgType, engine::EmptyMessage{}, 0);
  }
}

// Handles the client's loadout. A connection with no joined player is cut without its message
// being read, and so is one whose loadout does not parse. The name used from here on is that of
// the joined player, not something the message says.
void KorvaneNetworkManager::OnRequestPlayerSpawn(engine::NetworkMessage& message) {
  engine::NetworkConnection* conn = message.conn;
  const QeHrx::PlayerPtr player = GetPlayerByConn(conn);
  PlayerInventoryData inventory;
  if (player) message.ReadMessage(inventory);
  if (!player || message.reader->Failed()) {
    engine::Debug::LogError("Exception Occurrs When Player Requesting Spawn");
    conn->Disconnect();
    return;
  }
  RequestPlayerSpawn(conn, player->username(), inventory, DisconnectUnlessPassed(conn));
}

// Compares id and pointer together, because a connection object alone does not tell whether it is
// still the one the admission began with.
bool KorvaneNetworkManager::StillConnected(const Admission& admission) const {
  return engine::NetworkServer::active() && QeHrx::IsServerConnection(admission.conn, admission.connectionId);
}

// The check each master answer makes before it goes on. It gives null when the manager is gone, or
// when the server has stopped or the connection is lost; in that second case it also releases the
// id, since no later step will. The admission's callback is not called then, as nobody is left to
// refuse.
KorvaneNetworkManager* KorvaneNetworkManager::Resumed(const std::weak_ptr<KorvaneNetworkManager*>& weak,
                                                      const Admission& admission) {
  const auto self = weak.lock();
  if (!self) return nullptr;
  KorvaneNetworkManager& manager = **self;
  if (manager.StillConnected(admission)) return &manager;
  manager.admitting_.erase(admission.connectionId);
  return nullptr;
}

// First step of the admission: fetches the player record and checks the loadout against it, then
// hands over to FetchMissionStates and FetchClanAndSpawn. Every way out of the chain has to take
// the id out of admitting_, or that connection's later requests are ignored. The callback is not
// called for an ignored duplicate.
void KorvaneNetworkManager::RequestPlayerSpawn(engine::NetworkConnection* conn, const std::string& playerName,
                                               const PlayerInventoryData& playerInventoryData,
                                               AdmissionCallback callback) {
  // One admission per connection at a time: a second request while the first is with the
  // master would only double the master's work.
  if (admitting_.contains(conn->connectionId)) {
    engine::Debug::LogWarning("A spawn request of " + playerName + " arrived while its previous one is checked; ignored");
    return;
  }
  // Name and loadout are copied because the arguments belong to the caller and may be gone when
  // the master answers.
  auto admission = std::make_shared<Admission>();
  admission->conn = conn;
  admission->connectionId = conn->connectionId;
  admission->playerName = playerName;
  admission->inventory = playerInventoryData;
  admission->callback = std::move(callback);

  // Must come before Ask, which may run the callback at once. With the order swapped, the callback
  // would erase an id not yet there, and the insert after it would leave the connection marked as
  // busy for good.
  admitting_.insert(conn->connectionId);
  std::weak_ptr<KorvaneNetworkManager*> weak = alive_;
  Ask(kGetPlayerData, playerName,
      [weak, admission](net::ResponseStatus status, const net::IncommingMessagePtr& answer) {
        KorvaneNetworkManager* resumed = Resumed(weak, *admission);
        if (!resumed) return;
        KorvaneNetworkManager& manager = *resumed;
        PlayerData record;
        std::string error;
        if (status != net::ResponseStatus::Success) {
          error = net::RefusalText(answer);
        } else if (!answer || !record.Deserialize(answer->AsBytes())) {
          error = "the answer is not a player record";
        }
        if (!error.empty()) {
          manager.admitting_.erase(admission->connectionId);
          engine::Debug::LogError("Failed To Get Server Player Data: " + error);
          admission->Finish(false);
          return;
        }
        // Copied here because the record itself is moved into the admission below. It replaces any
        // earlier record of that name, and it stays even when the loadout is refused next.
        manager.serverPlayerDataDictionary_[admission->playerName] = record;
        if (!admission->inventory.IsOwnedIn(*record.InventoryData)) {
          manager.admitting_.erase(admission->connectionId);
          // The one refusal in this chain that carries a reason, so the player is told; the
          // failures of the master's requests finish without one and end in a plain disconnect.
          const std::string refusal = "Matching To Inventory Data Failed";
          engine::Debug::LogError(refusal);
          admission->Finish(false, refusal);
          return;
        }
        admission->playerData = std::move(record);
        manager.FetchMissionStates(admission);
      });
}

// Second step, reached only with playerData set. Having no mission manager is logged but does not
// hold the player up, while a failed request refuses the admission.
void KorvaneNetworkManager::FetchMissionStates(const std::shared_ptr<Admission>& admission) {
  if (!MatchHooks::Current().missions) {
    engine::Debug::LogError("MissionManager Not Found");
    FetchClanAndSpawn(admission);
    return;
  }
  std::weak_ptr<KorvaneNetworkManager*> weak = alive_;
  Ask(kGetPlayerMissionStates, admission->playerName,
      [weak, admission](net::ResponseStatus status, const net::IncommingMessagePtr& answer) {
        KorvaneNetworkManager* resumed = Resumed(weak, *admission);
        if (!resumed) return;
        KorvaneNetworkManager& manager = *resumed;
        if (status != net::ResponseStatus::Success) {
          manager.admitting_.erase(admission->connectionId);
          engine::Debug::LogError("Failed To Get Mission States: " + net::RefusalText(answer));
          admission->Finish(false);
          return;
        }
        // The mission manager may be gone by now; the player then goes on without missions.
        if (IServerMissionManager* missions = MatchHooks::Current().missions) {
          missions->ManageMissionStates(admission->playerName, answer->AsBytes());
        }
        manager.FetchClanAndSpawn(admission);
      });
}

// Last step: asks for the clan and spawns the player whatever the answer, since the clan is
// optional.
void KorvaneNetworkManager::FetchClanAndSpawn(const std::shared_ptr<Admission>& admission) {
  std::weak_ptr<KorvaneNetworkManager*> weak = alive_;
  const auto spawn = [weak, admission](const std::vector<std::uint8_t>* clan) {
    auto self = weak.lock();
    if (!self) return;
    KorvaneNetworkManager& manager = **self;
    // Released before the connection is checked, so that a player who left while the master was
    // answering gives up the id as well.
    manager.admitting_.erase(admission->connectionId);
    if (!manager.StillConnected(*admission)) return;
    if (IMatchSpawner* match = Match()) {
      PlayerSpawnRequest request;
      request.conn = admission->conn;
      request.playerName = admission->playerName;
      request.playerControllerId = 0;
      // The request only borrows: these pointers lead into the admission, and clanData into a
      // vector that ends with the callback. A match manager must copy what it wants to keep after
      // SpawnPlayer returns.
      request.playerData = &*admission->playerData;
      request.inventory = &admission->inventory;
      request.clanData = clan;
      match->SpawnPlayer(request);
    }
    admission->Finish(true);
  };
  Ask(kGetPlayerClanData, admission->playerName, [spawn](net::ResponseStatus status, const net::IncommingMessagePtr& answer) {
    // No clan and a failed request alike give no record.
    if (status != net::ResponseStatus::Success || !answer || answer->AsBytes().empty()) {
      spawn(nullptr);
      return;
    }
    const auto bytes = answer->AsBytes();
    const std::vector<std::uint8_t> clan(bytes.begin(), bytes.end());
    spawn(&clan);
  });
}

// In a local game no token or go-ahead message is involved, so the connection itself starts the
// admission, with the name from the access packet and this machine's own loadout. The master's
// record and the ownership check apply here too.
void KorvaneNetworkManager::OnServerConnect(engine::NetworkConnection* conn) {
  QeUnetHrxNetworkManager::OnServerConnect(conn);
  if (!engine::NetworkServer::active() || IsSpawnedProcess() || !isSoloGame()) return;
  const std::string name = singleSafeZoneAccess_ ? singleSafeZoneAccess_->username : pveSoloGameAccess_->username;
  RequestPlayerSpawn(conn, name, GetPlayerInventoryData(), DisconnectUnlessPassed(conn));
}

void KorvaneNetworkManager::OnServerAddPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId,
                                              engine::NetworkReader* extra) {
  // Players of a spawned process get their soldiers through the admission alone; the engine's own
  // add-player request would go round its checks.
  if (IsSpawnedProcess()) return;
  if (IMatchSpawner* match = Match()) match->SpawnPlayer(conn, playerControllerId, extra);
}

void KorvaneNetworkManager::OnServerError(engine::NetworkConnection* conn, int errorCode) {
  QeUnetHrxNetworkManager::OnServerError(conn, errorCode);
  engine::Debug::LogError("Server Error: " + engine::NetworkErrorName(errorCode));
  // Other errors are logged and have no effect on the room.
  if (errorCode != kBadMessageError) return;
  // What a peer sent is that peer's fault alone: the layer counts it against its connection
  // and drops the connection at the limit, while the room, the match and the hub go on. A
  // stranger's garbage must not take a running room off the game lists.
  if (conn && !conn->isLocal()) return;
  // From now on ShouldRoomBePublic answers false, for a safe zone and a match alike.
  serverErrorOccurred_ = true;
  // A hub that read garbage ends soon, without waiting for spare hubs to be counted.
  if (ISafeZoneTermination* hub = ISafeZoneTermination::Current()) hub->EndAfterServerError(SafeZoneErrorTerminationDelay);
}

// ---- client ----

void KorvaneNetworkManager::OnStartClient(engine::NetworkClient* client) {
  QeUnetHrxNetworkManager::OnStartClient(client);
  // The soldiers' hit notices (the server tells a player it was shot, stabbed or blown up).
  CharacterHealth::RegisterHandlers(client);
  std::weak_ptr<KorvaneNetworkManager*> weak = alive_;
  client->RegisterHandler(allowPlayerToSpawnMsgType, [weak](engine::NetworkMessage& message) {
    if (auto self = weak.lock()) (*self)->OnAllowPlayerToSpawn(message);
  });
}

void KorvaneNetworkManager::OnClientConnect(engine::NetworkConnection* conn) {
  QeUnetHrxNetworkManager::OnClientConnect(conn);
  // The other players' soldiers move by the keyframes and binder records their owners
  // send, which the server forwards to this client.
  QeSynchronization::KeyframeSynchronizationHandler::RegisterHandler(conn);
  QeSynchronization::SynchronizationBinder::RegisterHandler(conn);
  // The hub's interactables and its piano answer this phone's requests.
  InteractableBase::RegisterHandlers(conn);
  Piano::RegisterHandlers(conn);
  if (!unloadLoadingScreenAfterPlayerSpawned) TryUnloadLoadingScene();
  // A plain host (no spawned process, no local game) spawns its own player once the match
  // manager is there.
  waitingForMatchToSpawnHost_ = engine::NetworkServer::active() && !IsSpawnedProcess() && !isSoloGame();
}

// Answers the server's go-ahead with the loadout as it is at this moment. The ready connection is
// preferred, and before there is one the reply goes back on the connection that brought the
// message.
void KorvaneNetworkManager::OnAllowPlayerToSpawn(engine::NetworkMessage& message) {
  const PlayerInventoryData loadout = GetPlayerInventoryData();
  engine::NetworkConnection* conn = engine::ClientScene::readyConnection();
  if (!conn) conn = message.conn;
  conn->Send(requestPlayerSpawnMsgType, loadout, 0);
}

void KorvaneNetworkManager::Update() {
  QeUnetHrxNetworkManager::Update();
  // Polled because the match manager may appear some frames after the host connects. The flag is
  // dropped before the call, so the host is spawned once.
  if (waitingForMatchToSpawnHost_) {
    if (IMatchSpawner* match = Match()) {
      waitingForMatchToSpawnHost_ = false;
      match->ServerSimplePlayerSpawn();
    }
  }
}

// ---- room ----

std::shared_ptr<ms::ObservableServerProfile> KorvaneNetworkManager::CreateProfileInServer(
    const std::string& username) {
  return KorvanePlayerProfile::CreateProfileInServer(username, nullptr);
}

// A number after "-mapPlayers" wins over the framework's own limit; a missing or unreadable value
// falls back to it. "-mapPlayers 24" gives 24, "-mapPlayers many" the framework's.
std::int32_t KorvaneNetworkManager::GetMaxPlayers(const std::shared_ptr<ms::SpawnTaskController>& task) {
  // Read now: the line may have been given after the framework first read it.
  const auto value = ms::HrxArgs().ExtractValue(kMapPlayersArgument, std::nullopt);
  if (value) {
    if (const auto players = ms::HrxArgs::ParseInt32(*value)) return *players;
  }
  return QeUnetHrxNetworkManager::GetMaxPlayers(task);
}

void KorvaneNetworkManager::CreateRoomAccess(const ms::RoomAccessProvideCheckPacket& request,
                                             const ms::RoomAccessProviderCallback& callback) {
  // Stored before the framework handles the request, so teammates and properties are there by the
  // time the callback can run. A new request of the same name replaces both.
  teammatesDictionary_[request.Username] = DeserializeTeamData(request.Data);
  propertiesDictionary_[request.Username] = request.Properties.value_or(net::StringMap{});
  QeUnetHrxNetworkManager::CreateRoomAccess(request, callback);
}

std::string KorvaneNetworkManager::GetSceneName() {
  if (IMatchSpawner* match = Match()) {
    // An empty path means the match has no scene of its own to name, and the framework's answer is
    // used.
    if (std::string path = match->ServerScenePath(); !path.empty()) return path;
  }
  return QeUnetHrxNetworkManager::GetSceneName();
}

// Rewrites the room's properties after the framework has filled them: scene and map names go out,
// and the match settings come in as text.
void KorvaneNetworkManager::OnModifyRoomOptions(ms::RoomOptions& options) {
  QeUnetHrxNetworkManager::OnModifyRoomOptions(options);
  net::StringMap properties = options.Properties.value_or(net::StringMap{});
  properties.erase(std::string(net::HrxDictKeys::SceneName));
  properties.erase(std::string(net::HrxDictKeys::MapName));
  const ServerMatchSettings& match = ServerMatchSettings::Current();
  // A level id replaces the map and mode pair: with id 7 the room shows "gameLevelId" as "7" and
  // this code adds neither index.
  if (match.serverGameLevelId) {
    properties["gameLevelId"] = std::to_string(*match.serverGameLevelId);
  } else {
    properties["mapIndex"] = std::to_string(match.serverMapIndex);
    properties["gameModeIndex"] = std::to_string(match.serverGameModeIndex);
  }
  // The three flags are written only when true, so a reader must take a missing key as false.
  if (match.serverIsTutorial) properties["isTutorial"] = "true";
  if (match.serverIsRankedBattle) properties["isRanked"] = "true";
  if (match.serverIsCustomGame) properties["isCustomGame"] = "true";
  properties["startTime"] = std::to_string(match.processStartTicks.value_or(startTicks_));
  options.Properties = std::move(properties);
}

// A safe zone is listed by age, for SafeZonePublicSeconds after Awake, even when empty. A match
// needs at least one player, a match manager and a game not yet over. A server error recorded by
// OnServerError hides both.
bool KorvaneNetworkManager::ShouldRoomBePublic() {
  IMatchSpawner* match = Match();
  if (match && match->IsSafeZoneRule()) {
    return engine::Time::realtimeSinceStartupAsDouble() - gameStartTime_ <= SafeZonePublicSeconds &&
           !serverErrorOccurred_;
  }
  return !GetPlayers().empty() && !serverErrorOccurred_ && match && !match->IsGameOver();
}

// Null for a name that has not asked for access; otherwise a pointer into the stored entry, whose
// content changes with that name's next request.
const net::StringMap* KorvaneNetworkManager::GetProperties(const std::string& username) const {
  const auto it = propertiesDictionary_.find(username);
  return it == propertiesDictionary_.end() ? nullptr : &it->second;
}

const std::vector<std::string>* KorvaneNetworkManager::GetTeammates(const std::string& username) const {
  const auto it = teammatesDictionary_.find(username);
  return it == teammatesDictionary_.end() ? nullptr : &it->second;
}

PlayerData* KorvaneNetworkManager::MutableServerPlayerData(const std::string& username) {
  // The cast is valid because this method is not const, so the record it reaches is not a const
  // object. Changes go straight into the stored record.
  return const_cast<PlayerData*>(std::as_const(*this).GetServerPlayerData(username));
}

const PlayerData* KorvaneNetworkManager::GetServerPlayerData(const std::string& username) const {
  // Records may remain after the server stops, but they are not handed out then.
  if (!engine::NetworkServer::active()) return nullptr;
  const auto it = serverPlayerDataDictionary_.find(username);
  return it == serverPlayerDataDictionary_.end() ? nullptr : &it->second;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::KorvaneNetworkManager)
