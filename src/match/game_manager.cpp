/*
 * Runs a match: it clones the chosen game rule, steps the match through its states and replicates
 * them. Awake claims the instance slot and wires up combat and network interest; OnDestroy undoes
 * that. On the server, OnStartServer sets up the rule and Update advances the state, announcing
 * changes by RPC, while a joining client builds its rule from OnDeserialize. Spawns, kills and
 * respawn questions go to the rule, with fixed fallbacks while there is none. The game mode index
 * must be set before the rule is chosen, because the provider picks by it.
 */
#include "match/game_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "character/player/player_controller.h"
#include "combat/health.h"
#include "content/items/databases.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/net/network_client.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_server.h"
#include "gameserver/replication/network_interest.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "match/combat_match.h"
#include "match/game_rule.h"
#include "match/master_connection.h"
#include "match/player_properties.h"
#include "match/player_records.h"
#include "match/pvp_game_rule.h"
#include "match/score_manager.h"
#include "match/spawn_points.h"
#include "playerdata/player_data.h"

namespace Korvane {

namespace {

// OnDestroy empties only the first of these slots. The settings, the rule provider and the local
// player source stay set, so the next manager finds them.
engine::WorldLocal<engine::Ref<GameManager>> instanceSlot;
engine::WorldLocal<MatchServerSettings> settingsSlot;
engine::WorldLocal<GameManager::RuleProvider> ruleProviderSlot;
engine::WorldLocal<std::function<GameManager::LocalPlayer()>> localPlayerSlot;

// The award's "before" figures: what the session holds as a match begins.
void ReadPreGameFigures(GameManager& manager) {
  // Without a source the manager's figures keep the values they have.
  if (const auto& source = localPlayerSlot.Get()) {
    const GameManager::LocalPlayer local = source();
    manager.preGamePlayerLevel = local.level;
    manager.preGamePlayerExperience = local.experience;
  }
}

constexpr std::string_view kRpcSetGameState = "GameManager.RpcSetGameState";
constexpr std::string_view kRpcSetGameStartTime = "GameManager.RpcSetGameStartTime";
// Seconds past its terminate time an ended match's game server waits for the master's
// answers; a master that takes longer has its requests time out on the quit.
constexpr float kMasterAnswersGrace = 15;

MatchServerSettings& Settings() { return settingsSlot.Get(); }

// True for a server with no local client. Such a process does not get its own RPCs, so the setters
// that send one apply the value directly as well.
bool DedicatedServer() { return engine::NetworkServer::active() && !engine::NetworkServer::localClientActive(); }

template <class T>
void LogSetting(const char* name, const T& value) {
  // The bool case has to be split off, since to_string would print 1 or 0 instead of True or
  // False.
  if constexpr (std::is_same_v<T, bool>) {
    engine::Debug::Log(std::string(name) + ": " + (value ? "True" : "False"));
  } else if constexpr (std::is_convertible_v<T, std::string>) {
    engine::Debug::Log(std::string(name) + ": " + std::string(value));
  } else {
    engine::Debug::Log(std::string(name) + ": " + std::to_string(value));
  }
}

// Enhancement items the player owns, in inventory order (hidden ones are not in force).
std::vector<const EnhancementItem*> OwnedEnhancementItems(const PlayerData& playerData) {
  std::vector<const EnhancementItem*> items;
  const ItemDatabase* database = ItemDatabase::instance();
  if (!database || !playerData.InventoryData) return items;
  for (const auto& owned : playerData.InventoryData->items) {
    // The cast gives null both for a null result and for an item of another kind, so the check
    // below drops either.
    const auto* item = dynamic_cast<const EnhancementItem*>(database->GetItemByID(owned.itemID));
    if (item && !item->hidden) items.push_back(item);
  }
  return items;
}

// Both SpawnPlayer overloads ask this first, so a connection that already has a valid player does
// not get a second one.
bool ConnectionHasPlayer(engine::NetworkConnection* conn) {
  for (const auto& player : conn->playerControllers())
    if (player.IsValid()) return true;
  return false;
}

}  // namespace

// ---- process-wide settings

GameManager* GameManager::instance() { return instanceSlot.Get().Get(); }
const MatchServerSettings& GameManager::serverSettings() { return Settings(); }

void GameManager::SetServerIsCustomGame(bool value) {
  LogSetting("SetServerIsCustomGame", value);
  Settings().serverIsCustomGame = value;
}
void GameManager::SetServerIsTutorial(bool value) {
  LogSetting("SetServerIsTutorial", value);
  Settings().serverIsTutorial = value;
}
void GameManager::SetServerIsRankedBattle(bool value) {
  LogSetting("SetServerIsRankedBattle", value);
  Settings().serverIsRankedBattle = value;
}
void GameManager::SetServerRankedBattleSeason(const std::string& value) {
  LogSetting("SetServerRankedBattleSeason", value);
  Settings().serverRankedBattleSeasonIdentifier = value;
}
void GameManager::SetServerScenePath(const std::string& value) {
  LogSetting("SetServerScenePath", value);
  Settings().serverScenePath = value;
}
void GameManager::SetServerMapIndex(std::uint8_t value) {
  LogSetting("SetServerMapIndex", static_cast<unsigned>(value));
  Settings().serverMapIndex = value;
}
void GameManager::SetServerGameModeIndex(std::uint8_t value) {
  LogSetting("SetServerGameModeIndex", static_cast<unsigned>(value));
  Settings().serverGameModeIndex = value;
}
void GameManager::SetServerGameLevelId(std::uint32_t value) {
  LogSetting("SetServerGameLevelId", value);
  Settings().serverGameLevelId = value;
}
void GameManager::SetProcessStartTime(std::int64_t ticks) {
  LogSetting("SetProcessStartTime", ticks);
  Settings().processStartTimeTicks = ticks;
}
void GameManager::SetIsSpawnedProcess(bool value) { Settings().isSpawnedProcess = value; }
void GameManager::SetRuleProvider(RuleProvider provider) { ruleProviderSlot.Get() = std::move(provider); }

// Either sign is enough: the flag set on this process or the spawner's own check. StepStateMachine
// quits the application only when this holds, so a match hosted inside a normal game client does
// not close it.
bool GameManager::IsSpawnedGameServer() {
  return Settings().isSpawnedProcess || Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess();
}

// ---- life

GameManager::GameManager() {
  // The read must mirror what SetGameState writes, a plain 32-bit integer. The range check comes
  // before the cast, so an unknown number never becomes a GameState.
  RegisterRpc(kRpcSetGameState, [this](engine::NetworkReader& r) {
    const std::int32_t value = r.ReadInt32();
    // A state this build does not know is not applied.
    if (r.Failed() || value < 0 || value >= kGameStateCount) return;
    ApplyGameState(static_cast<GameState>(value));
  });
  // SetGameStartTime sends the signed timestamp as a packed unsigned value; the cast here turns it
  // back.
  RegisterRpc(kRpcSetGameStartTime, [this](engine::NetworkReader& r) {
    const std::uint32_t value = r.ReadPackedUInt32();
    if (r.Failed()) return;
    ApplyGameStartTime(static_cast<std::int32_t>(value));
  });
}

void GameManager::Awake() {
  auto& slot = instanceSlot.Get();
  // A second manager removes itself before it touches any shared wiring. The object may still get
  // further calls until it is destroyed, which is why Start and Update compare instance() with
  // this.
  if (slot != nullptr && slot.Get() != this) {
    engine::Object::Destroy(this);
    return;
  }
  slot = this;
  spawnPointManager_ = gameObject()->GetComponent<SpawnPointManager>();
  gameState_ = GameState::Inactive;
  // Health and damage reach the match through the combat slot while this manager lives.
  combat_ = std::make_unique<CombatMatchOfGameManager>(*this);
  // The slot receives a raw pointer to an object this manager owns, so OnDestroy has to clear the
  // slot before it releases combat_.
  SetCombatMatch(combat_.get());
  GameRule::SetRespawnAllHandler([] { Health::SyncRespawnAll(); });
  // Network interest asks whether the match wants an area of interest, and for its players.
  MatchInterest& interest = MatchInterest::Current();
  // This callback captures the manager, so it must not outlive it; OnDestroy resets the whole
  // MatchInterest for that reason.
  interest.useAreaOfInterest = [this] { return UseAreaOfInterest(); };
  interest.players = [](std::vector<engine::NetworkIdentity*>& out) {
    for (PlayerProperties* properties : PlayerProperties::playerPropertiesList())
      if (engine::NetworkIdentity* identity = properties->networkIdentity()) out.push_back(identity);
  };
}

void GameManager::SetLocalPlayerSource(std::function<LocalPlayer()> source) { localPlayerSlot.Get() = std::move(source); }

void GameManager::Start() {
  if (instance() != this) return;
  ReadPreGameFigures(*this);
  if (engine::NetworkServer::active()) SubscribeToScores();
}

// Called from both Start and OnStartServer. The flag is set only once a ScoreManager is found, so
// a call that comes too early leaves the next one free to try again, and a call after success does
// not subscribe twice.
void GameManager::SubscribeToScores() {
  if (subscribedToScores_) return;
  ScoreManager* scores = ScoreManager::instance();
  if (!scores) return;
  subscribedToScores_ = true;
  scoreManager_ = scores;
  registeredToken_ = scores->onScoreDataRegistered.Subscribe([this](ScoreData& s) { OnScoreDataRegistered(s); });
  unregisteredToken_ = scores->onScoreDataUnregistered.Subscribe([this](ScoreData& s) { OnScoreDataUnregistered(s); });
}

void GameManager::OnDestroy() {
  // The tokens belong to the ScoreManager they came from. If another one has taken its place, they
  // must not be used on it.
  if (ScoreManager* scores = ScoreManager::instance(); scores && scores == scoreManager_.Get()) {
    scores->onScoreDataRegistered.Unsubscribe(registeredToken_);
    scores->onScoreDataUnregistered.Unsubscribe(unregisteredToken_);
  }
  auto& slot = instanceSlot.Get();
  // A duplicate that Awake rejected also ends up here. Without this test its destruction would cut
  // the combat, respawn and interest wiring of the manager that is still in charge.
  if (slot.Get() == this) {
    slot = nullptr;
    SetCombatMatch(nullptr);
    GameRule::SetRespawnAllHandler({});
    MatchInterest::Current() = {};
  }
  combat_.reset();
  // The rule goes with the match: answers still on their way find it gone.
  gameRule_.reset();
}

// The server's own clock is the reference for match time, so its offset is 0. The rule is created
// here on the server; a pure client waits for the initial state in OnDeserialize.
void GameManager::OnStartServer() {
  timestampDiff_ = 0;
  gameStartTimer_ = 0;
  SubscribeToScores();
  InitializeGame(GetGameRule(), GameState::Inactive);
}

void GameManager::InitializeGame(std::shared_ptr<const GameRule> rule, GameState state) {
  gameRuleAsset_ = std::move(rule);
  // The match plays on a clone, so what the rule changes while playing stays out of the shared
  // asset. The asset is kept as well, because GetSpawnPoint passes it on.
  gameRule_ = gameRuleAsset_ ? gameRuleAsset_->Clone() : nullptr;
  isPvp_ = dynamic_cast<PvpGameRule*>(gameRule_.get()) != nullptr;
  if (gameRule_) gameRule_->Initialize(*this);
  ApplyGameState(state);
  if (gameRule_ && !onGameRuleInitialized_.empty()) {
    // The list is moved out before the callbacks run, so none of them can alter it during the
    // loop. A callback that registers another one has it called at once, since gameRule_ is
    // already set. Without a rule the list stays and waits for a later initialization.
    auto callbacks = std::move(onGameRuleInitialized_);
    onGameRuleInitialized_.clear();
    for (auto& callback : callbacks) callback(*gameRule_);
  }
}

// A rule fixed on this manager wins over the mode index. With neither that rule nor a provider the
// result is null, and the match stays without a rule.
std::shared_ptr<const GameRule> GameManager::GetGameRule() const {
  if (constrainedGameRule) return constrainedGameRule;
  const RuleProvider& provider = ruleProviderSlot.Get();
  return provider ? provider(Settings().serverGameModeIndex) : nullptr;
}

// ---- state

void GameManager::ApplyGameState(GameState state) {
  // Setting the same state again raises no event. Listeners are told after the field has changed,
  // so they read the new state from the manager too.
  if (state == gameState_) return;
  gameState_ = state;
  engine::Debug::Log("Current Game State: " + std::string(GameStateName(state)));
  onGameStateChanged.Invoke(state);
}

void GameManager::ApplyGameStartTime(std::int32_t timestamp) { gameStartTimestamp_ = timestamp; }

void GameManager::SetGameState(GameState target) {
  if (!engine::NetworkServer::active()) {
    engine::Debug::LogError("RPC Function RpcSetGameState called on client.");
    return;
  }
  // A dedicated server has no client to run the RPC handler, so it applies the state itself. On a
  // host the handler does it; applying it here as well would raise the event ahead of the RPC.
  if (DedicatedServer()) ApplyGameState(target);
  CallArguments().Write(static_cast<std::int32_t>(target));
  SendRpc(kRpcSetGameState);
}

void GameManager::SetGameStartTime() {
  if (!engine::NetworkServer::active()) {
    engine::Debug::LogError("RPC Function RpcSetGameStartTime called on client.");
    return;
  }
  const std::int32_t now = GetNetworkTimestamp();
  if (DedicatedServer()) ApplyGameStartTime(now);
  CallArguments().WritePackedUInt32(static_cast<std::uint32_t>(now));
  SendRpc(kRpcSetGameStartTime);
}

// Whole milliseconds of this process's own clock: 12.3456 seconds gives 12345. Values of two
// processes can be compared only through timestampDiff_.
std::int32_t GameManager::GetNetworkTimestamp() {
  return static_cast<std::int32_t>(engine::Time::realtimeSinceStartupAsDouble() * 1000.0);
}

float GameManager::ProcessClock() { return engine::Time::realtimeSinceStartup(); }

// A negative timestamp means that no start has been set. The states before play give false as
// well, so a timestamp left from an earlier round is not reported during Inactive or StartUp.
bool GameManager::GetGameStartTime(std::int32_t& gameStartTime) const {
  gameStartTime = 0;
  if (gameStartTimestamp_ < 0 || gameState_ == GameState::Inactive || gameState_ == GameState::StartUp) return false;
  gameStartTime = gameStartTimestamp_;
  return true;
}

bool GameManager::GetGameTimeSinceStart(std::int32_t& gameTimeSinceStart) const {
  gameTimeSinceStart = 0;
  if (gameStartTimestamp_ < 0 || gameState_ == GameState::Inactive || gameState_ == GameState::StartUp) return false;
  // Shifts the local clock to the server's before subtracting. If the server read 50000 when this
  // client read 20000, the offset is 30000; with a start at 48000, a local reading of 21000 gives
  // 30000 + 21000 - 48000 = 3000 ms. The sum is taken in 64 bits so that it cannot overflow, and a
  // start slightly ahead counts as 0.
  const std::int64_t since = static_cast<std::int64_t>(timestampDiff_) + GetNetworkTimestamp() - gameStartTimestamp_;
  gameTimeSinceStart = static_cast<std::int32_t>(std::max<std::int64_t>(0, since));
  return true;
}

bool GameManager::GetGameRemainingTime(std::int32_t& remainingTime) const {
  remainingTime = 0;
  if (gameState_ != GameState::Playing || !gameRule_) return false;
  const std::int32_t duration = gameRule_->GetGameDuration();
  std::int32_t since = 0;
  // A negative duration means no time limit. The false answer keeps StepStateMachine from ever
  // seeing a timeout.
  if (duration < 0 || !GetGameTimeSinceStart(since)) return false;
  // The duration is in seconds, the elapsed time in milliseconds: 300 seconds with 295500 ms gone
  // leaves 4500 ms. Past the limit the result stays at 0.
  const std::int64_t remaining = static_cast<std::int64_t>(duration) * 1000 - since;
  remainingTime = static_cast<std::int32_t>(std::max<std::int64_t>(0, remaining));
  return true;
}

bool GameManager::GetGameMessage(std::string& title, std::string& content) const {
  // Cleared first, so a false return does not leave an older message in the caller's strings,
  // unless the rule itself writes to them.
  title.clear();
  content.clear();
  if (!gameRule_) return false;
  if (gameState_ == GameState::StartUp && gameRule_->gameStartDelay > 0) {
    title = "THE GAME IS STARTING";
    content = "GET READY";
    return true;
  }
  if (gameState_ == GameState::WaitingToStart) return gameRule_->GetWaitingToStartMessage(title, content);
  return false;
}

bool GameManager::UseAreaOfInterest() const { return !gameRule_ || gameRule_->useAreaOfInterest; }

void GameManager::RegisterOnGameRuleInitializedEvent(std::function<void(GameRule&)> callback) {
  if (!callback) return;
  // Callers need not know whether the rule exists yet: with one they are called at once, otherwise
  // InitializeGame calls them later, one time.
  if (gameRule_) {
    callback(*gameRule_);
    return;
  }
  onGameRuleInitialized_.push_back(std::move(callback));
}

void GameManager::SetFailFlag(bool failed) {
  engine::Debug::Log(std::string("Set Fail Flag: ") + (failed ? "True" : "False"));
  if (gameRule_) gameRule_->SetFailFlag(failed);
}

void GameManager::OnTerminationPended() {
  if (gameRule_ && gameState_ == GameState::Playing) SetFailFlag(true);
}

void GameManager::OnStopServer(bool isSoloGame) {
  engine::Debug::Log(std::string("OnStopServer: ") + (isSoloGame ? "True" : "False") + ":" +
                     std::string(GameStateName(gameState_)));
  // Stopping counts as a failure only for a solo game that is still being played. The state is
  // applied locally, with no RPC, and the rule is told directly instead of through
  // StepStateMachine.
  if (!isSoloGame || gameState_ != GameState::Playing) return;
  ApplyGameState(GameState::GameFailed);
  if (gameRule_) gameRule_->OnGameFailed();
}

// ---- the frame

void GameManager::Update() {
  if (instance() != this) return;
  // Comparing with the last frame's state makes these two run once on entry, on clients as well as
  // the server. They must come before StepStateMachine, which reads the restart and terminate
  // times they set. A state entered in this frame's step is noticed in the next frame.
  if (gameState_ == GameState::GameEnded && lastGameState_ != GameState::GameEnded) OnGameEnded();
  if (gameState_ == GameState::GameFailed && lastGameState_ != GameState::GameFailed) OnGameFailed();
  lastGameState_ = gameState_;
  if (isServer() && engine::NetworkServer::active()) StepStateMachine();
}

void GameManager::FixedUpdate() {
  if (gameRule_) gameRule_->OnFixedUpdate();
}

void GameManager::StepStateMachine() {
  if (!gameRule_) return;
  // An exception from the rule's update is logged and the state machine still takes its step, so a
  // failing rule cannot hold the match in its current state that way.
  try {
    gameRule_->OnGameUpdate(gameState_);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("Game rule update failed: ") + e.what());
  }
  // At most one transition is made per call. The state is set before the rule's hook is called, so
  // on a dedicated server the hook already sees the new state.
  switch (gameState_) {
    case GameState::Inactive:
      gameStartTimer_ = 0;
      SetGameState(GameState::WaitingToStart);
      break;
    case GameState::WaitingToStart:
      if (gameRule_->CanStartGame()) {
        SetGameState(GameState::StartUp);
        gameRule_->OnGameReadyToStart();
      }
      break;
    case GameState::StartUp:
      gameStartTimer_ += engine::Time::deltaTime();
      // The timer adds up frame times and was zeroed in Inactive. With a delay of 0 the first
      // frame that has a positive delta starts play.
      if (gameStartTimer_ > gameRule_->gameStartDelay) {
        SetGameState(GameState::Playing);
        gameRule_->OnGameStart();
      }
      break;
    case GameState::Playing: {
      std::int32_t remaining = 0;
      // Less than one millisecond left counts as timed out. Outside a running time limit
      // GetGameRemainingTime returns false, so the untouched 0 in remaining does not end the
      // match.
      const bool timedOut = GetGameRemainingTime(remaining) && remaining < 1;
      const bool treatAsFailure = timedOut && gameRule_->ShouldTreatTimeoutAsGameFailed();
      // A timeout is either an end or a failure, as the rule decides. If the rule reports an end
      // while a failure also holds, the end wins, because it is tested first.
      const bool ended = gameRule_->IsGameEnded() || (timedOut && !treatAsFailure);
      const bool failed = gameRule_->IsGameFailed() || treatAsFailure;
      if (ended) {
        SetGameState(GameState::GameEnded);
        gameRule_->OnGameEnd();
      } else if (failed) {
        SetGameState(GameState::GameFailed);
        gameRule_->OnGameFailed();
      }
      break;
    }
    case GameState::GameEnded:
    case GameState::GameFailed:
      if (waitingToRestart_ && ProcessClock() > restartTime_) {
        SetGameState(GameState::Restarting);
        break;
      }
      // With a terminate time of 100, the server quits just after 100 if no answers are awaited,
      // as soon as they have arrived after that, or from 115 at the latest. The flag keeps later
      // frames from asking to quit again.
      if (waitingToTerminate_ && ProcessClock() > terminateTime_ && IsSpawnedGameServer() && !quitRequested_) {
        // The master's answers to what the match sent it (the awards, the players who left)
        // come in first, for a while: quitting now would drop them and log failures of what
        // the master may well have done.
        if (MatchMasterOperations::AwaitingAnswers() && ProcessClock() < terminateTime_ + kMasterAnswersGrace) break;
        quitRequested_ = true;
        engine::Debug::Log("The match is over: the game server ends");
        engine::Application::Quit();
      }
      break;
    case GameState::Restarting:
      // The pending restart is used up here. From Inactive the next steps lead back through
      // WaitingToStart, so the new round has to pass CanStartGame and the start delay again.
      waitingToRestart_ = false;
      restartTime_ = 0;
      SetGameState(GameState::Inactive);
      gameRule_->OnGameRestart();
      break;
  }
}

void GameManager::OnGameEnded() {
  if (!gameRule_) return;
  const float clock = ProcessClock();
  // Termination outranks a restart: with both flags set the match does not restart and the
  // terminate time is armed below. With neither set the match simply stays in its ended state.
  waitingToRestart_ = gameRule_->restartOnGameEnded && !gameRule_->terminateOnGameEnded;
  restartTime_ = clock + gameRule_->restartDelay;
  if (!waitingToRestart_) {
    waitingToTerminate_ = gameRule_->terminateOnGameEnded;
    terminateTime_ = clock + gameRule_->terminateDelay;
  }
}

void GameManager::OnGameFailed() {
  if (!gameRule_) return;
  const float clock = ProcessClock();
  // A failure has its own restart flag but shares terminateOnGameEnded and both delays with a
  // normal end.
  waitingToRestart_ = gameRule_->restartOnGameFailed && !gameRule_->terminateOnGameEnded;
  restartTime_ = clock + gameRule_->restartDelay;
  if (!waitingToRestart_) {
    waitingToTerminate_ = gameRule_->terminateOnGameEnded;
    terminateTime_ = clock + gameRule_->terminateDelay;
  }
}

// ---- replication

bool GameManager::OnSerialize(engine::NetworkWriter& writer, bool initialState) {
  // The order and widths here must match OnDeserialize: clock, start time, mode index, state byte,
  // then the rule's data. The dirty bits are left alone, since a full state for a joining client
  // must not swallow a change the others have yet to get.
  if (initialState) {
    writer.Write(GetNetworkTimestamp());
    writer.Write(gameStartTimestamp_);
    writer.Write(Settings().serverGameModeIndex);
    writer.Write(static_cast<std::uint8_t>(gameState_));
    if (gameRule_) gameRule_->OnSerializeGameRuleData(writer, true);
    return true;
  }
  if (syncVarDirtyBits() == 0) {
    // An update starts with 0 or 1 to say whether rule data follows, so the reader knows whether
    // to go on.
    writer.WritePackedUInt32(0);
    return false;
  }
  writer.WritePackedUInt32(1);
  if (gameRule_) gameRule_->OnSerializeGameRuleData(writer, false);
  ClearAllDirtyBits();
  return true;
}

void GameManager::OnDeserialize(engine::NetworkReader& reader, bool initialState) {
  if (initialState) {
    const std::int32_t serverClock = reader.ReadInt32();
    const std::int32_t startTimestamp = reader.ReadInt32();
    const std::uint8_t modeIndex = reader.ReadByte();
    const std::uint8_t state = reader.ReadByte();
    // The four fields are read and checked before any is stored, so a broken message leaves the
    // manager as it was. An unknown state also marks the reader as failed, which tells the caller
    // that the message was bad.
    if (reader.Failed() || state >= kGameStateCount) {
      if (!reader.Failed()) reader.Fail("unknown game state");
      return;
    }
    serverSyncTimestamp_ = serverClock;
    gameStartTimestamp_ = startTimestamp;
    // Taken once, as the message is read: server time minus local time. Later timings add it to
    // the local clock.
    timestampDiff_ = static_cast<std::int32_t>(static_cast<std::int64_t>(serverClock) - GetNetworkTimestamp());
    // A host shares this object with its server, which already has a rule in play; rebuilding it
    // here would throw that rule's progress away.
    if (!isServer()) {
      // The index has to be stored first, because GetGameRule on the next line reads it to pick
      // the rule.
      SetServerGameModeIndex(modeIndex);
      InitializeGame(GetGameRule(), static_cast<GameState>(state));
      // Each connection begins a match; a phone's next one may play on this scene's manager,
      // whose start read the figures before the last award.
      if (instance() == this) ReadPreGameFigures(*this);
    }
    // The rule's data comes last, because on a client the rule that reads it was created just
    // above.
    if (gameRule_) gameRule_->OnDeserializeGameRuleData(reader, true);
    return;
  }
  const std::uint32_t hasRuleData = reader.ReadPackedUInt32();
  if (reader.Failed() || hasRuleData == 0) return;
  if (gameRule_) gameRule_->OnDeserializeGameRuleData(reader, false);
}

// ---- players and scores

std::vector<PlayerProperties*> GameManager::GetAllPlayerProperties() const {
  std::vector<PlayerProperties*> list;
  GetAllPlayerPropertiesNonAlloc(list);
  return list;
}

void GameManager::GetAllPlayerPropertiesNonAlloc(std::vector<PlayerProperties*>& propsList) const {
  // The list is cleared even when there is no ScoreManager, so the caller never keeps players of
  // an earlier call. Reusing one vector saves allocations for callers that ask often.
  propsList.clear();
  ScoreManager* scores = ScoreManager::instance();
  if (!scores) return;
  for (ScoreData* scoreData : scores->GetScoreDataList())
    if (scoreData->playerProps()) propsList.push_back(scoreData->playerProps());
}

int GameManager::GetPlayerCount() const {
  int count = 0;
  // The connection list can hold null entries, so its size alone would count too many.
  for (auto* conn : engine::NetworkServer::connections())
    if (conn) ++count;
  return count;
}

void GameManager::OnScoreDataRegistered(ScoreData& scoreData) {
  if (gameRule_) gameRule_->OnScoreDataRegistered(scoreData);
}

void GameManager::OnScoreDataUnregistered(ScoreData& scoreData) {
  if (gameRule_) gameRule_->OnScoreDataUnregistered(scoreData);
}

void GameManager::HandleKill(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer, bool provideScore,
                             KillInfo& killInfo) {
  // Kills and assists are judged on the server alone; a client's call does nothing here.
  if (!engine::NetworkServer::active() || !gameRule_) return;
  gameRule_->HandleKill(killed, killer, provideScore, killInfo);
}

bool GameManager::HandleAssist(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer,
                               engine::NetworkIdentity* assistant, bool provideScore) {
  if (!engine::NetworkServer::active() || !gameRule_) return false;
  return gameRule_->HandleAssist(killed, killer, assistant, provideScore);
}

void GameManager::ShowPlayerKill(std::int32_t item, const KillInfo& killInfo) {
  if (!gameRule_) return;
  gameRule_->ShowKillScoreFeed(item, killInfo);
  gameRule_->ShowKillEffect(item, killInfo);
}

void GameManager::ShowPlayerAssist() {
  if (gameRule_) gameRule_->ShowAssistScoreFeed();
}

void GameManager::IndicateKill(engine::NetworkIdentity* killer, engine::NetworkIdentity* killed,
                               std::int32_t killerItem, const KillInfo& killInfo) {
  if (gameRule_) gameRule_->IndicateKill(killer, killed, killerItem, killInfo);
}

float GameManager::GetInvulnerableDurationAfterRespawn(engine::NetworkIdentity* networkIdentity) const {
  return gameRule_ ? gameRule_->GetInvulnerableDurationAfterRespawn(networkIdentity) : 0.0f;
}

bool GameManager::IsAllowedToRespawn(PlayerProperties* playerProps, bool& isPaidRespawn, CurrencyAmount& fee) const {
  // The outputs are reset before the rule is asked, so without a rule the caller reads a refusal,
  // unpaid and with no fee.
  isPaidRespawn = false;
  fee = {};
  return gameRule_ ? gameRule_->IsAllowedToRespawn(playerProps, isPaidRespawn, fee) : false;
}

std::int32_t GameManager::GetRespawnLimit(PlayerProperties* playerProps) const {
  return gameRule_ ? gameRule_->GetRespawnLimit(playerProps) : 0;
}

// The answer comes through the callback. With a rule, the rule takes it over; without one it is
// called with true before this returns.
void GameManager::ServerRequestPaidRespawn(PlayerProperties* playerProps, std::function<void(bool)> successCallback) {
  if (gameRule_) {
    gameRule_->ServerRequestPaidRespawn(playerProps, std::move(successCallback));
  } else if (successCallback) {
    successCallback(true);
  }
}

void GameManager::GetSpawnPoint(std::uint8_t teamID, engine::Vector3& position,
                                engine::Quaternion& rotation) const {
  if (SpawnPointManager* manager = spawnPointManager_.Get()) {
    // Passes the shared asset rather than the match's clone, so the spawn points see the same
    // object that GetGameRule returned. Without a SpawnPointManager the manager's own place and
    // rotation serve as the spawn point.
    manager->GetSpawnPoint(gameRuleAsset_.get(), teamID, position, rotation);
    return;
  }
  position = transform()->position();
  rotation = transform()->rotation();
}

const GameLevel* GameManager::GetGameLevel() {
  // The search runs once and its result is kept, even a null one. The level id must therefore be
  // set before the first call; a later change has no effect on this manager.
  if (initializedGameLevel_) return gameLevel_;
  const GameLevelDatabase* levels = GameLevelDatabase::instance();
  if (levels && Settings().serverGameLevelId != 0) {
    gameLevel_ = dynamic_cast<const GameLevel*>(levels->GetItemByID(Settings().serverGameLevelId));
    if (gameLevel_) engine::Debug::Log("Game Level: " + gameLevel_->itemName());
  }
  // Falls back to the scene when no id is set or the id gives no GameLevel. Only the part after
  // the last slash is looked up: "Maps/Arena" becomes "Arena".
  if (!gameLevel_ && levels) {
    std::string scene = gameObject()->scene().name();
    if (const auto slash = scene.rfind('/'); slash != std::string::npos) scene = scene.substr(slash + 1);
    gameLevel_ = levels->GetGameLevel(scene);
  }
  initializedGameLevel_ = true;
  return gameLevel_;
}

// The entries are dereferenced for the log, so the list must not hold null pointers.
void GameManager::ObtainLootboxPveReward(const std::vector<const LootboxPVEItem*>& items) {
  for (const LootboxPVEItem* item : items)
    engine::Debug::Log("LootboxReward: " + std::to_string(static_cast<int>(item->rewardType)) + ": " +
                       std::to_string(item->amount));
  onObtainLootboxPveItemReward.Invoke(items);
}

// ---- spawning

void GameManager::SpawnPlayer(engine::NetworkConnection* conn, const std::string& playerName,
                              std::int16_t playerControllerId, const PlayerData& playerData,
                              std::shared_ptr<const PlayerInventoryData> inventoryData,
                              std::shared_ptr<const PlayerClanData> playerClanData) {
  if (!gameRule_ || !conn || ConnectionHasPlayer(conn)) return;
  PlayerSpawnInfo info;
  info.playerName = playerName;
  // An account without leveling data plays at level 1. This overload fills the info from the
  // account record, including the owned inventory, rest data, clan and enhancement items.
  info.level = playerData.LevelingData ? playerData.LevelingData->level : 1;
  info.characterType = static_cast<std::uint8_t>(playerData.CharacterType);
  info.country = static_cast<std::uint8_t>(playerData.Country);
  info.restData = playerData.RestData;
  info.inventoryData = std::move(inventoryData);
  info.ownedInventory = playerData.InventoryData;
  info.playerClanData = std::move(playerClanData);
  info.enhancementItems = OwnedEnhancementItems(playerData);
  gameRule_->SpawnPlayer(conn, playerControllerId, info);
}

void GameManager::SpawnPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId,
                              engine::NetworkReader* extraMessageReader) {
  if (!gameRule_ || !conn || ConnectionHasPlayer(conn) || !extraMessageReader) return;
  // The engine's own request of a client that has just connected carries no spawn request:
  // that player comes by its match's path (the simple spawn of a plain host, the admission
  // of a game on the phone), so it is no fault.
  if (extraMessageReader->Length() == 0) return;
  SpawnPlayerRequestMessage request;
  request.Deserialize(*extraMessageReader);
  // Checked before any field is used, so a damaged request spawns nobody.
  if (extraMessageReader->Failed()) {
    engine::Debug::LogWarning("A spawn request that does not read is dropped");
    return;
  }
  PlayerSpawnInfo info;
  info.playerName = request.playerName;
  info.level = request.level;
  info.characterType = request.characterType;
  info.country = request.country;
  // The request ends with this call, so the loadout is copied into an object that the spawn info
  // can share. Rest data, clan, owned inventory and enhancement items are not part of a request
  // and keep their defaults.
  info.inventoryData = std::make_shared<PlayerInventoryData>(request.inventory);
  gameRule_->SpawnPlayer(conn, playerControllerId, info);
}

void GameManager::ServerSimplePlayerSpawn(std::shared_ptr<const PlayerInventoryData> inventoryData) {
  // Does nothing if the local player already exists or no server runs in this process.
  if (PlayerController::mine() || !engine::NetworkServer::active()) return;
  const auto& source = localPlayerSlot.Get();
  // Without a source the request carries the defaults of LocalPlayer.
  const LocalPlayer local = source ? source() : LocalPlayer{};
  SpawnPlayerRequestMessage request;
  request.playerName = local.username;
  request.level = local.level;
  request.characterType = local.characterType;
  request.country = local.country;
  // The nine worn and carried pieces; the weapons with their attachments and levels.
  request.inventory = inventoryData ? *inventoryData : local.loadout;
  engine::NetworkConnection* conn = engine::ClientScene::readyConnection();
  // No ready connection means the local client cannot ask for a player yet, so nothing is sent.
  if (!conn) return;
  engine::ClientScene::AddPlayer(conn, 0, &request);
}

// ---- the spawn request

void SpawnPlayerRequestMessage::Serialize(engine::NetworkWriter& writer) const {
  // Deserialize reads these fields in the same order and with the same encodings; a change to one
  // needs the same change in the other.
  writer.Write(playerName);
  writer.WritePackedUInt32(level);
  writer.Write(characterType);
  writer.Write(country);
  inventory.Serialize(writer);
}

void SpawnPlayerRequestMessage::Deserialize(engine::NetworkReader& reader) {
  // Reads into a separate object that replaces this one only at the end, so a failed read leaves
  // the message unchanged.
  SpawnPlayerRequestMessage read;
  read.playerName = reader.ReadString();
  read.level = reader.ReadPackedUInt32();
  read.characterType = reader.ReadByte();
  read.country = reader.ReadByte();
  read.inventory.Deserialize(reader);
  if (reader.Failed()) return;
  // The limit counts bytes, not characters, and a name of exactly kMaxNameBytes passes. Failing
  // the reader makes SpawnPlayer drop the request with its warning.
  if (read.playerName.size() > PlayerProperties::kMaxNameBytes) {
    reader.Fail("player name too long");
    return;
  }
  *this = std::move(read);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::GameManager)
