#pragma once
// The game's network manager, the one every networked scene holds. On top of token admission
// it decides whether an admitted player may enter the match: a spawned game server invites
// the player with 4000, the client answers 4005 with its equipped loadout, and the server
// fetches the player's record (5002), checks every equipped piece against the owned
// inventory, fetches the mission states (5100, when a mission manager runs) and the clan
// record (6016), then hands the player to the match (MatchHooks). It fills the room's
// properties from the match settings, keeps each user's access properties and teammates,
// decides the room's publicity, answers the master's RoomEcho, and hosts the two local games
// of the phone (solo player-versus-environment and the single safe zone), where the host's
// own connection is admitted the same way with the local loadout.
//
// An empty slot of the loadout (no item, or an identifier the content does not hold) has
// nothing to check and passes: a new player owns no item for some slots (the content has no
// default full skin), and an empty slot brings nothing into the match. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gameserver/network/local_game_access_packets.h"
#include "gameserver/network/network_match_room.h"
#include "gameserver/network/qe_unet_hrx_network_manager.h"
#include "match/cutscene.h"
#include "masterserver/net/peer.h"
#include "playerdata/player_data.h"
#include "playerdata/player_inventory_data.h"

namespace Vessik::Networking {
class BaseClientSocket;
}

namespace Korvane {

class KorvaneNetworkManager : public QeHrx::QeUnetHrxNetworkManager {
  KORVANE_DECLARE_TYPE(KorvaneNetworkManager, QeHrx::QeUnetHrxNetworkManager, "Korvane.KorvaneNetworkManager")

 public:
  // A safe zone is listed for this long (real time) after the process started.
  static constexpr double SafeZonePublicSeconds = 3600;
  // The safe zone ends this long after a bad-message error.
  static constexpr float SafeZoneErrorTerminationDelay = 300;

  static KorvaneNetworkManager* instance();
  // Where the local player's loadout comes from (the client's player data, loadout 0); an
  // empty loadout without it.
  static std::function<PlayerInventoryData()>& LocalLoadoutSource();

  KorvaneNetworkManager();
  ~KorvaneNetworkManager() override;

  bool unloadLoadingScreenAfterPlayerSpawned = true;
  std::int16_t allowPlayerToSpawnMsgType = 4000;
  std::int16_t requestPlayerSpawnMsgType = 4005;
  // Played on a client after the local player's first spawn (the hub's introduction).
  engine::Ref<Cutscene> cutsceneToPlayAfterPlayerSpawned;
  // The master connection the admission's requests and RoomEcho use; null: the world's.
  std::shared_ptr<Vessik::Networking::BaseClientSocket> masterConnection;
  // Set: admission asks the master through this instead (a stand-in master of a test).
  using MasterRequest = std::function<void(std::int16_t opCode, std::vector<std::uint8_t> body,
                                           Vessik::Networking::ResponseCallback callback)>;
  MasterRequest masterRequest;

  static void DeclareFields(engine::Fields<KorvaneNetworkManager>& f) {
    f.Field("unloadLoadingScreenAfterPlayerSpawned", &KorvaneNetworkManager::unloadLoadingScreenAfterPlayerSpawned)
        .Field("cutsceneToPlayAfterPlayerSpawned", &KorvaneNetworkManager::cutsceneToPlayAfterPlayerSpawned);
  }

  void StartPveSoloGame(const PveSoloGameAccessPacket& access);
  void StartSingleSafeZoneGame(const SingleSafeZoneAccessPacket& access);
  bool isSoloGame() const { return pveSoloGameAccess_.has_value() || singleSafeZoneAccess_.has_value(); }
  const std::optional<PveSoloGameAccessPacket>& pveSoloGameAccess() const { return pveSoloGameAccess_; }
  const std::optional<SingleSafeZoneAccessPacket>& singleSafeZoneAccess() const { return singleSafeZoneAccess_; }

  // The player motors call it (through AuthoritativePlayerSpawned, which the manager fills
  // while it lives) once the local player's own character is set up; later calls do nothing.
  void NotifyAuthoritativePlayerSpawned();
  // The spawn admission; `callback` hears whether the player passed and, for a loadout the
  // record does not own, the reason the phone is told ("Matching To Inventory Data Failed").
  // A connection that closes meanwhile is dropped quietly (its callback is not called).
  using AdmissionCallback = std::function<void(bool passed, const std::string& reason)>;
  void RequestPlayerSpawn(engine::NetworkConnection* conn, const std::string& playerName,
                          const PlayerInventoryData& playerInventoryData, AdmissionCallback callback);

  const Vessik::Networking::StringMap* GetProperties(const std::string& username) const;
  const std::vector<std::string>* GetTeammates(const std::string& username) const;
  // Null when the server is not active or the user unknown.
  const PlayerData* GetServerPlayerData(const std::string& username) const;
  // The same copy, for the match's end-of-match awards (they raise its level).
  PlayerData* MutableServerPlayerData(const std::string& username);
  static PlayerInventoryData GetPlayerInventoryData();
  void TryUnloadLoadingScene();

  bool serverErrorOccurred() const { return serverErrorOccurred_; }
  bool unloadedLoadingScreen() const { return unloadedLoadingScreen_; }

  std::shared_ptr<Vessik::MasterServer::ObservableServerProfile> CreateProfileInServer(
      const std::string& username) override;
  std::int32_t GetMaxPlayers(const std::shared_ptr<Vessik::MasterServer::SpawnTaskController>& task) override;
  void CreateRoomAccess(const Vessik::MasterServer::RoomAccessProvideCheckPacket& request,
                        const Vessik::MasterServer::RoomAccessProviderCallback& callback) override;
  std::string GetSceneName() override;
  void OnModifyRoomOptions(Vessik::MasterServer::RoomOptions& options) override;
  bool ShouldRoomBePublic() override;

  void OnServerConnect(engine::NetworkConnection* conn) override;
  void OnServerAddPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId,
                         engine::NetworkReader* extra) override;
  void OnServerError(engine::NetworkConnection* conn, int errorCode) override;
  void OnClientConnect(engine::NetworkConnection* conn) override;
  void OnStartServer() override;
  void OnStartClient(engine::NetworkClient* client) override;
  void OnStopServer() override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Admission;
  void OnPlayerJoined(const QeHrx::PlayerPtr& player);
  void OnRequestPlayerSpawn(engine::NetworkMessage& message);
  // An admission's callback that ends the connection (while it is still the same one) when
  // the player did not pass: with the reason told first when there is one.
  AdmissionCallback DisconnectUnlessPassed(engine::NetworkConnection* conn);
  void OnAllowPlayerToSpawn(engine::NetworkMessage& message);
  void FetchMissionStates(const std::shared_ptr<Admission>& admission);
  void FetchClanAndSpawn(const std::shared_ptr<Admission>& admission);
  bool StillConnected(const Admission& admission) const;
  // The manager an answer for `admission` comes back to; null when the manager is gone or
  // the connection closed meanwhile (the admission then ends quietly).
  static KorvaneNetworkManager* Resumed(const std::weak_ptr<KorvaneNetworkManager*>& weak, const Admission& admission);
  std::shared_ptr<Vessik::Networking::BaseClientSocket> Master() const;
  // NotConnected at once while the master connection is down.
  void Ask(std::int16_t opCode, const std::string& playerName, Vessik::Networking::ResponseCallback callback);

  // The match rules' view of this room, installed for the world while the manager lives.
  NetworkMatchRoom matchRoom_{*this};
  std::map<std::string, Vessik::Networking::StringMap> propertiesDictionary_;
  std::map<std::string, std::vector<std::string>> teammatesDictionary_;
  std::map<std::string, PlayerData> serverPlayerDataDictionary_;
  // The connections (by id: a closed connection's memory may be a new one's) whose admission
  // is with the master now: one at a time each.
  std::set<int> admitting_;
  std::optional<PveSoloGameAccessPacket> pveSoloGameAccess_;
  std::optional<SingleSafeZoneAccessPacket> singleSafeZoneAccess_;
  bool unloadedLoadingScreen_ = false;
  bool serverErrorOccurred_ = false;
  bool waitingForMatchToSpawnHost_ = false;
  double gameStartTime_ = 0;
  std::int64_t startTicks_ = 0;
  engine::EventToken joinedToken_;
  std::shared_ptr<KorvaneNetworkManager*> alive_ = std::make_shared<KorvaneNetworkManager*>(this);
};

// The teammates of an access request's data: a one-byte count, then that many strings (a
// 7-bit variable-length byte count and UTF-8). Empty for no data; a body that does not read
// gives what read before it.
std::vector<std::string> DeserializeTeamData(const std::optional<std::vector<std::uint8_t>>& data);

}  // namespace Korvane
