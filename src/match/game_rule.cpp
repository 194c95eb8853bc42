/*
 * Implements the shared behaviour of a match rule: start conditions, score arithmetic, the feeds
 * and effects of a kill, and the spawning of an admitted player. Initialize ties the rule to its
 * GameManager, from which it then reads the state, the player list and the spawn points; until
 * that call the methods that need the manager fall back to neutral answers. On the server a spawn
 * runs from SpawnPlayer through InternalSpawnPlayer to the OnSpawnPlayer hook. On a client the
 * Show methods push text, medals and sounds into the sinks of MatchFeeds, which, like the respawn
 * handler, are held per world.
 */
#include "match/game_rule.h"

#include <algorithm>

#include "content/items/databases.h"
#include "content/items/effects.h"
#include "content/localization/composite_format.h"
#include "content/localization/localization_table.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_server.h"
#include "match/game_manager.h"
#include "match/game_rule_events.h"
#include "match/match_feeds.h"
#include "match/player_properties.h"
#include "match/score_manager.h"
#include "playerdata/player_data.h"

namespace Korvane {

namespace {
// One handler per world, so worlds sharing a process do not respawn each other's players. It
// starts empty, and RespawnAll then does nothing; setting a handler replaces the previous one.
engine::WorldLocal<std::function<void()>> respawnAllSlot;
}

void GameRule::SetRespawnAllHandler(std::function<void()> handler) { respawnAllSlot.Get() = std::move(handler); }

void GameRule::RespawnAll() {
  if (const auto& respawnAll = respawnAllSlot.Get()) respawnAll();
}

// Before Initialize the rule reports Inactive.
GameState GameRule::gameState() const { return gameManager_ ? gameManager_->gameState() : GameState::Inactive; }

void GameRule::SetGameRuleDataDirty() {
  if (gameManager_) gameManager_->SetGameRuleDataDirty();
}

void GameRule::Initialize(GameManager& gameManager) {
  gameManager_ = &gameManager;
  GameRuleEvents::InstallClientHandler();
}

// Refills propsList_ on each call, so the count is current but the list's earlier contents do not
// survive. Without a manager the answer is false.
bool GameRule::CanStartGame() {
  if (!gameManager_) return false;
  gameManager_->GetAllPlayerPropertiesNonAlloc(propsList_);
  return static_cast<std::int32_t>(propsList_.size()) >= minPlayerCountToStart;
}

// Old scores are wiped before the start time is announced through the manager. gameStartTime_ is
// this process's own real-time clock in seconds, separate from the timestamp the manager
// replicates.
void GameRule::OnGameStart() {
  if (ScoreManager* scores = ScoreManager::instance()) scores->Reset();
  gameStartTime_ = engine::Time::realtimeSinceStartup();
  if (gameManager_) gameManager_->SetGameStartTime();
}

void GameRule::OnGameRestart() { RespawnAll(); }

// True means there is a message to show. A rule without a manager also lands here, because
// CanStartGame is then false. On false both strings are emptied, so a caller's old text does not
// linger.
bool GameRule::GetWaitingToStartMessage(std::string& title, std::string& content) {
  if (!CanStartGame()) {
    title = waitingToStartTitle();
    content = waitingToStartContent();
    return true;
  }
  title.clear();
  content.clear();
  return false;
}

void GameRule::GetSpawnPoint(std::uint8_t teamID, engine::Vector3& position, engine::Quaternion& rotation) {
  if (gameManager_) {
    gameManager_->GetSpawnPoint(teamID, position, rotation);
  } else {
    position = engine::Vector3{};
    rotation = engine::Quaternion::identity;
  }
}

// The bonuses add up: with killScore 100, a melee bonus of 20 and a headshot bonus of 50, a melee
// headshot gives 170. A double kill adds nothing here.
std::uint32_t GameRule::KillPoints(const KillInfo& killInfo) const {
  std::uint32_t points = killScore;
  if (killInfo.meleeKill) points += meleeKillBonusScore;
  if (killInfo.headshot) points += headshotBonusScore;
  return points;
}

// Changes the caller's KillInfo in place. The suicide flag later makes ShowKillScoreFeed post the
// penalty alone and ShowKillEffect show nothing.
void GameRule::MarkSuicide(KillInfo& killInfo) {
  killInfo.headshot = false;
  killInfo.doubleKill = false;
  killInfo.regionalKill = false;
  killInfo.suicide = true;
}

void GameRule::ChargeSuicide(ScoreData& victim) const {
  ++victim.deathCount;
  // Subtracting in signed 64 bits lets the result drop below zero, where it is clamped: a score of
  // 30 with a penalty of 50 gives -20 and is stored as 0 instead of wrapping to a huge value.
  const std::int64_t left = static_cast<std::int64_t>(victim.score) - suicidePenalty;
  victim.score = static_cast<std::uint32_t>(std::max<std::int64_t>(0, left));
  victim.SetDirty();
}

namespace {
std::string FeedTerm(const char* term) { return LocalizationTable::instance().GetTranslation(term); }
}  // namespace

std::string GameRule::waitingToStartTitle() { return FeedTerm("waitingToStartTitle"); }
std::string GameRule::waitingToStartContent() { return FeedTerm("waitingToStartContent"); }
std::string GameRule::killDescription() { return FeedTerm("killDescription"); }
std::string GameRule::meleeKillBonusDescription() { return FeedTerm("meleeKillBonusDescription"); }
std::string GameRule::headshotBonusDescription() { return FeedTerm("headshotBonusDescription"); }
std::string GameRule::doubleKillBonusDescription() { return FeedTerm("doubleKillBonusDescription"); }
std::string GameRule::suicidePenaltyDescription() { return FeedTerm("suicidePenaltyDescription"); }
// The term here is "Assist"; the other descriptions use their method's own name as the key.
std::string GameRule::assistDescription() { return FeedTerm("Assist"); }
std::string GameRule::beKilledDescription() { return FeedTerm("beKilledDescription"); }
std::string GameRule::suicideDescription() { return FeedTerm("suicideDescription"); }
std::string GameRule::killedDescription() { return FeedTerm("killedDescription"); }

// ---- the killer's feeds and effects (client)

void GameRule::ShowAssistScoreFeed() {
  const auto& feed = MatchFeeds::Current().scoreFeed;
  if (!engine::NetworkClient::active() || !feed) return;
  feed(assistDescription(), assistScore);
}

void GameRule::ShowKillScoreFeed(std::int32_t item, const KillInfo& killInfo) {
  const auto& feed = MatchFeeds::Current().scoreFeed;
  if (!engine::NetworkClient::active() || !feed) return;
  if (killInfo.suicide) {
    // Widened to signed before the minus, so a penalty of 50 is fed as -50.
    feed(suicidePenaltyDescription(), -static_cast<std::int64_t>(suicidePenalty));
    return;
  }
  const ItemDatabase* database = ItemDatabase::instance();
  // The sign test must come before the cast, since -1 (no item) would become 4294967295. With no
  // weapon found the line still appears, with empty brackets.
  const ItemSystem::Item* weapon = database && item >= 0 ? database->GetItemByID(static_cast<std::uint32_t>(item)) : nullptr;
  feed(FormatComposite("[{0}] {1}", {weapon ? weapon->itemName() : std::string(), killDescription()}), killScore);
  if (killInfo.meleeKill) feed(meleeKillBonusDescription(), meleeKillBonusScore);
  if (killInfo.headshot) feed(headshotBonusDescription(), headshotBonusScore);
  if (killInfo.doubleKill) feed(doubleKillBonusDescription(), doubleKillBonusScore);
}

void GameRule::ShowKillEffect(std::int32_t /*item*/, const KillInfo& killInfo) {
  if (!engine::NetworkClient::active() || killInfo.suicide) return;
  const MatchFeeds& feeds = MatchFeeds::Current();
  auto medal = [&](const MedalFeedItem* m) {
    if (m && feeds.medalFeed) feeds.medalFeed(*m);
  };
  auto sound = [&](const SoundItem* s) {
    if (s && feeds.sound) feeds.sound(*s);
  };
  // The first match wins, so a kill that is both headshot and melee shows the headshot medal
  // alone, although the score feed lists both bonuses.
  if (killInfo.headshot) {
    medal(headshotMedalFeed);
    sound(killSound);
  } else if (killInfo.explosionKill) {
    // One explosion medal a second at most, and no sound.
    const float now = engine::Time::realtimeSinceStartup();
    // A medal at 10.0 sets the timer to 11.0; explosion kills up to and including 11.0 show none,
    // and the next later one does.
    if (now > explosionKillMeedFeedCooldownTimer_) {
      medal(explosionKillMedalFeed);
      explosionKillMeedFeedCooldownTimer_ = now + 1;
    }
  } else if (killInfo.meleeKill) {
    medal(meleeKillMedalFeed);
    sound(meleeKillSound);
  } else {
    medal(killMedalFeed);
    sound(killSound);
  }
}

std::string GameRule::GetPlayerRichTextName(PlayerProperties& playerProperties) {
  return playerProperties.playerName();
}

void GameRule::SpawnPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId,
                           const PlayerSpawnInfo& info) {
  InternalSpawnPlayer(conn, playerControllerId, info);
}

// Any value other than the two male types, unknown numbers included, gets the female template.
const std::string& GameRule::PlayerTemplateFor(std::uint8_t characterType) const {
  const auto type = static_cast<CharacterType>(characterType);
  return type == CharacterType::Male || type == CharacterType::Male2 ? playerTemplateID : femalePlayerTemplateID;
}

// Returns the spawned player, or null on failure. The template is checked before a team is asked
// for, and the team is needed before the spawn point can be chosen.
PlayerProperties* GameRule::InternalSpawnPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId,
                                                const PlayerSpawnInfo& info) {
  if (!conn) return nullptr;
  if (!conn->isReady) {
    conn->Disconnect();
    return nullptr;
  }
  const std::string& templateId = PlayerTemplateFor(info.characterType);
  engine::GameObject* prefab = SpawnablePrefabManager::GetSpawnablePrefab(templateId);
  if (!prefab) {
    engine::Debug::LogError("No player template \"" + templateId + "\": the player is not spawned");
    return nullptr;
  }
  const std::uint8_t teamID = GetNextPlayerTeamID(conn);
  engine::Vector3 position;
  engine::Quaternion rotation = engine::Quaternion::identity;
  GetSpawnPoint(teamID, position, rotation);
  engine::GameObject* player = engine::Object::Instantiate(prefab, position, rotation);
  auto* props = player ? player->GetComponent<PlayerProperties>() : nullptr;
  if (!props) {
    engine::Debug::LogError("The player template \"" + templateId + "\" has no PlayerProperties");
    if (player) engine::Object::Destroy(player);
    return nullptr;
  }
  props->SetPlayerName(info.playerName);
  props->SetCharacterType(info.characterType);
  props->SetTeamID(teamID);
  props->SetLevel(info.level);
  props->SetCountry(info.country);
  props->SetPlayerInventoryData(info.inventoryData);
  props->SetOwnedInventory(info.ownedInventory);
  props->SetPlayerClanData(info.playerClanData);
  props->SetPlayerRestData(info.restData);
  props->SetEnhancementItems(info.enhancementItems);
  props->SetIsFake(false);
  props->RefreshLadderRank();
  // The hook runs after the properties are filled in but before the player joins its connection,
  // so an OnSpawnPlayer override must not rely on that link.
  OnSpawnPlayerInternal(*props);
  if (!engine::NetworkServer::AddPlayerForConnection(conn, player, playerControllerId)) {
    engine::Debug::LogError("The player \"" + info.playerName + "\" could not join its connection");
    // The instance already exists in the scene and must be destroyed here, or it would stay behind
    // without an owner.
    engine::Object::Destroy(player);
    return nullptr;
  }
  return props;
}

void GameRule::OnSpawnPlayerInternal(PlayerProperties& playerProperties) {
  maxConcurrentPlayerCount_ = static_cast<std::int32_t>(PlayerProperties::playerPropertiesList().size());
  OnSpawnPlayer(playerProperties);
}

template <class TScoreData>
std::unique_ptr<ScoreData> GameRuleOf<TScoreData>::CreateScoreData(PlayerProperties& playerProperties) {
  auto record = std::make_unique<TScoreData>();
  record->SetPlayerProps(&playerProperties);
  return record;
}

// Null when there is no score manager, no record for the player, or a record of another type than
// this rule's.
template <class TScoreData>
TScoreData* GameRuleOf<TScoreData>::GetPlayerScoreData(PlayerProperties* playerProperties) const {
  ScoreManager* scores = ScoreManager::instance();
  return scores ? dynamic_cast<TScoreData*>(scores->GetPlayerScoreData(playerProperties)) : nullptr;
}

// The template bodies live in this source file, so a rule with another score type needs its own
// line here or it will not link.
template class GameRuleOf<PvpScoreData>;
template class GameRuleOf<PveScoreData>;

MatchFeeds& MatchFeeds::Current() {
  static engine::WorldLocal<MatchFeeds> feeds;
  return feeds.Get();
}

}  // namespace Korvane
