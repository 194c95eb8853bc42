#pragma once
// GameManager: the networked singleton of every match scene.
//
// On the game server it copies the rule asset of the match (GameRule) and drives the
// match's state machine once a frame; it receives the players the network manager admits
// (SpawnPlayer), forwards kills, assists and respawn questions to the rule, and ends or
// restarts the match. On every process it replicates the state, the server clock and the
// start time: the full state carries them, later changes travel by remote calls, and a
// client reads the time since start against the server clock it saw first.
//
// Nothing a client sends moves the state: clients have no command here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "combat/damage_types.h"
#include "combat/match_hook.h"
#include "content/items/currency.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/vector3.h"
#include "engine/math/quaternion.h"
#include "engine/net/network_behaviour.h"
#include "match/game_state.h"
#include "match/player_records.h"
#include "match/spawn_points.h"

namespace Korvane {

class GameRule;
class PlayerData;
class PlayerClanData;
class PlayerProperties;
class ScoreData;
class ScoreManager;
class GameLevel;
struct LootboxPVEItem;

// The extra message of the engine's add-player request (local games and simple spawns).
class SpawnPlayerRequestMessage final : public engine::MessageBase {
 public:
  std::string playerName;
  std::uint32_t level = 1;
  std::uint8_t characterType = 0;
  std::uint8_t country = 0;
  PlayerInventoryData inventory;

  // Name, packed level, character type, country, then the loadout's own form.
  void Serialize(engine::NetworkWriter& writer) const override;
  // Fails the reader (and changes nothing) on a short message or a name over 64 bytes.
  void Deserialize(engine::NetworkReader& reader) override;
};

// Process-wide settings of a game server, read from its command line before the match scene
// loads (the network manager reads them for the room, the rules for their awards).
struct MatchServerSettings {
  bool serverIsCustomGame = false;
  bool serverIsTutorial = false;
  bool serverIsRankedBattle = false;
  std::string serverRankedBattleSeasonIdentifier;
  std::string serverScenePath;
  std::uint8_t serverMapIndex = 0;
  std::uint8_t serverGameModeIndex = 0;
  std::uint32_t serverGameLevelId = 0;  // 0: no staged level
  std::int64_t processStartTimeTicks = 0;
  // A process a spawner started: only such a process submits results and quits itself.
  bool isSpawnedProcess = false;
};

class GameManager : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(GameManager, engine::NetworkBehaviour, "Korvane.GameManager")

 public:
  using RuleProvider = std::function<std::shared_ptr<const GameRule>(std::uint8_t gameModeIndex)>;

  // The match scene's manager of the current world, or null.
  static GameManager* instance();

  // ---- process-wide settings (each setter logs its name and value)
  static const MatchServerSettings& serverSettings();
  static void SetServerIsCustomGame(bool value);
  static void SetServerIsTutorial(bool value);
  static void SetServerIsRankedBattle(bool value);
  static void SetServerRankedBattleSeason(const std::string& value);
  static void SetServerScenePath(const std::string& value);
  static void SetServerMapIndex(std::uint8_t value);
  static void SetServerGameModeIndex(std::uint8_t value);
  static void SetServerGameLevelId(std::uint32_t value);
  static void SetProcessStartTime(std::int64_t ticks);
  // A process counts as spawned when a spawner started it or when this says so.
  static void SetIsSpawnedProcess(bool value);
  static bool IsSpawnedGameServer();
  // The game-mode table: the rule asset of a mode index (filled by whoever holds the game
  // settings). Without it, or for an unknown index, only constrainedGameRule serves.
  static void SetRuleProvider(RuleProvider provider);
  // The local player as its session holds it (the client session installs the source): read
  // when a match scene's manager first runs (level and experience) and by the simple spawn.
  struct LocalPlayer {
    std::string username;
    std::uint32_t level = 1;
    std::uint32_t experience = 0;
    std::uint8_t characterType = 0;
    std::uint8_t country = 0;
    PlayerInventoryData loadout;  // the first saved loadout
  };
  static void SetLocalPlayerSource(std::function<LocalPlayer()> source);

  // ---- scene settings
  // When set, this rule asset is used whatever the game mode.
  std::shared_ptr<const GameRule> constrainedGameRule;

  // ---- events (every process)
  engine::Event<GameState> onGameStateChanged;
  // A client's end-of-match reward: level and experience when the match scene started, the
  // experience gained and the currencies (no arena tickets).
  engine::Event<std::uint32_t, std::uint32_t, std::uint32_t, CurrencyReward> onObtainGameEndReward;
  // The local player's values when the match scene started (from the local player source).
  std::uint32_t preGamePlayerLevel = 1;
  std::uint32_t preGamePlayerExperience = 0;

  // ---- state and time
  GameState gameState() const { return gameState_; }
  GameRule* gameRule() const { return gameRule_.get(); }
  const GameRule* gameRuleAsset() const { return gameRuleAsset_.get(); }
  bool isPvp() const { return isPvp_; }
  bool waitingToRestart() const { return waitingToRestart_; }
  float restartTime() const { return restartTime_; }
  bool waitingToTerminate() const { return waitingToTerminate_; }
  float terminateTime() const { return terminateTime_; }
  float gameStartTimer() const { return gameStartTimer_; }
  std::int32_t gameStartTimestamp() const { return gameStartTimestamp_; }
  std::int32_t timestampDiffBetweenClientAndServer() const { return timestampDiff_; }

  // Server only: applies at once on a dedicated server and tells every client.
  void SetGameState(GameState target);
  void SetGameStartTime();
  // This process's clock: milliseconds since process start.
  static std::int32_t GetNetworkTimestamp();
  bool GetGameStartTime(std::int32_t& gameStartTime) const;
  bool GetGameTimeSinceStart(std::int32_t& gameTimeSinceStart) const;
  bool GetGameRemainingTime(std::int32_t& remainingTime) const;
  bool CanScore() const { return gameState_ == GameState::Playing; }
  bool AllowedToControl() const { return static_cast<int>(gameState_) < static_cast<int>(GameState::GameEnded); }
  bool GetGameMessage(std::string& title, std::string& content) const;
  void SetGameRuleDataDirty() { SetDirtyBit(kGameRuleDataDirtyBit); }
  bool UseAreaOfInterest() const;
  // Calls back at once when the rule exists, else when it is made.
  void RegisterOnGameRuleInitializedEvent(std::function<void(GameRule&)> callback);
  void SetFailFlag(bool failed);
  // Server: the terminator announced that the process will end.
  void OnTerminationPended();
  // The network manager stops the server; a solo game on the phone that is still playing
  // fails at once.
  void OnStopServer(bool isSoloGame);

  // ---- players and scores
  std::vector<PlayerProperties*> GetAllPlayerProperties() const;
  void GetAllPlayerPropertiesNonAlloc(std::vector<PlayerProperties*>& propsList) const;
  // Occupied server connections (fill-in players have none).
  int GetPlayerCount() const;
  virtual void OnScoreDataRegistered(ScoreData& scoreData);
  virtual void OnScoreDataUnregistered(ScoreData& scoreData);

  // Server only (elsewhere nothing, false): the death protocol's calls. The rule may set
  // flags of killInfo (double kill, suicide) for the caller to send on.
  void HandleKill(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer, bool provideScore,
                  KillInfo& killInfo);
  bool HandleAssist(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer,
                    engine::NetworkIdentity* assistant, bool provideScore);
  // The killer's client: feeds and effects of a kill (item: the killer's item id, -1 none).
  void ShowPlayerKill(std::int32_t item, const KillInfo& killInfo);
  void ShowPlayerAssist();
  void IndicateKill(engine::NetworkIdentity* killer, engine::NetworkIdentity* killed, std::int32_t killerItem,
                    const KillInfo& killInfo);

  // ---- respawn answers (without a rule: 0, refused, 0, success)
  float GetInvulnerableDurationAfterRespawn(engine::NetworkIdentity* networkIdentity) const;
  bool IsAllowedToRespawn(PlayerProperties* playerProps, bool& isPaidRespawn, CurrencyAmount& fee) const;
  std::int32_t GetRespawnLimit(PlayerProperties* playerProps) const;
  void ServerRequestPaidRespawn(PlayerProperties* playerProps, std::function<void(bool)> successCallback);
  // The spawn point manager's answer for the match's rule asset; this object's pose when
  // the object carries no manager.
  void GetSpawnPoint(std::uint8_t teamID, engine::Vector3& position, engine::Quaternion& rotation) const;
  SpawnPointManager* spawnPointManager() const { return spawnPointManager_.Get(); }

  // ---- level and cooperative rewards
  // The staged level of this server (serverGameLevelId), else the level of the active
  // scene's name; resolved once. Null when none.
  const GameLevel* GetGameLevel();
  // Client: the lootbox items this player won, logged and raised for the result screen.
  engine::Event<const std::vector<const LootboxPVEItem*>&> onObtainLootboxPveItemReward;
  void ObtainLootboxPveReward(const std::vector<const LootboxPVEItem*>& items);

  // ---- spawning (server)
  // The network manager's admitted player. Nothing without a rule or when the connection
  // already has a player.
  void SpawnPlayer(engine::NetworkConnection* conn, const std::string& playerName, std::int16_t playerControllerId,
                   const PlayerData& playerData, std::shared_ptr<const PlayerInventoryData> inventoryData,
                   std::shared_ptr<const PlayerClanData> playerClanData);
  // The engine's add-player request: the extra message is a spawn request (name, level,
  // character type, country, then the loadout). A message that does not read is dropped.
  void SpawnPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId, engine::NetworkReader* extraMessageReader);
  // A host's (device-hosted game, tutorial) own player: nothing when a local player exists or
  // no server runs; without a loadout the local player's own. Sends the engine's add-player
  // request for controller 0 with the spawn request on the ready connection.
  void ServerSimplePlayerSpawn(std::shared_ptr<const PlayerInventoryData> inventoryData = nullptr);

  // ---- lookup
  std::shared_ptr<const GameRule> GetGameRule() const;

  // ---- networking
  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader& reader, bool initialState) override;
  void OnStartServer() override;

  static constexpr std::uint32_t kGameRuleDataDirtyBit = 1u << 1;

  GameManager();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void InitializeGame(std::shared_ptr<const GameRule> rule, GameState state);
  void ApplyGameState(GameState state);
  void ApplyGameStartTime(std::int32_t timestamp);
  void StepStateMachine();
  void OnGameEnded();
  void OnGameFailed();
  static float ProcessClock();
  void SubscribeToScores();

  GameState gameState_ = GameState::Inactive;
  GameState lastGameState_ = GameState::Inactive;
  std::shared_ptr<const GameRule> gameRuleAsset_;
  std::unique_ptr<GameRule> gameRule_;
  bool isPvp_ = false;
  float gameStartTimer_ = 0;
  std::int32_t timestampDiff_ = 0;
  std::int32_t serverSyncTimestamp_ = 0;
  std::int32_t gameStartTimestamp_ = -1;
  bool waitingToRestart_ = false;
  float restartTime_ = 0;
  bool waitingToTerminate_ = false;
  float terminateTime_ = 0;
  bool subscribedToScores_ = false;
  bool quitRequested_ = false;
  engine::Ref<ScoreManager> scoreManager_;
  engine::Ref<SpawnPointManager> spawnPointManager_;
  bool initializedGameLevel_ = false;
  const GameLevel* gameLevel_ = nullptr;
  engine::EventToken registeredToken_;
  engine::EventToken unregisteredToken_;
  std::vector<std::function<void(GameRule&)>> onGameRuleInitialized_;
  std::unique_ptr<ICombatMatch> combat_;
};

}  // namespace Korvane
