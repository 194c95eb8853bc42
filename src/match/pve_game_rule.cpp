/*
 * Turns kills and assists into score records and mission progress, derives each player's costs and
 * gains from the game level, and carries lootbox draws from server to client.
 * GivePlayerLootboxRewards requests the draws, and the answer leaves through
 * SendLootboxRewardEvent. On the receiving side OnGameRuleEventCall reads the same pairs, and
 * ResolveLootboxDraws turns them into items for the game manager. Initialize has to come first,
 * because it stores the level behind the figures and the token that late answers check.
 */
#include "match/pve_game_rule.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "character/player/unit.h"
#include "content/items/databases.h"
#include "content/localization/composite_format.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "match/game_manager.h"
#include "match/game_rule_events.h"
#include "match/match_feeds.h"
#include "match/master_operations.h"
#include "match/player_properties.h"
#include "match/score_manager.h"
#include "playerdata/player_data.h"

namespace Korvane {

namespace {

// May hold an empty function; ProgressMission tests for that, and progress is then dropped.
engine::WorldLocal<std::function<void(const std::string&, const std::string&)>> pveMissionSinkSlot;

// An honest reply holds one draw per lootbox of a level.
constexpr std::uint32_t kMaxLootboxPairs = 256;

PlayerProperties* PropertiesOf(engine::NetworkIdentity* identity) {
  return identity ? identity->GetComponent<PlayerProperties>() : nullptr;
}

// The team of a unit, else of a player's record; none when the object has neither.
std::optional<int> TeamOf(engine::NetworkIdentity* identity) {
  // The unit is asked first, so its team wins on an object that has both. The identity must not be
  // null here; HandleAssist checks that before calling.
  if (auto* unit = identity->GetComponent<Unit>()) return unit->GetTeamID();
  if (auto* props = identity->GetComponent<PlayerProperties>()) return props->teamID();
  return std::nullopt;
}

void RefreshScoreBoard() {
  if (ScoreManager* scores = ScoreManager::instance()) scores->RefreshScoreBoard();
}

void ProgressMission(const std::string& username, const char* id) {
  if (username.empty()) return;
  if (const auto& sink = pveMissionSinkSlot.Get()) sink(username, id);
}

// A record without rest data counts as having 0 stamina.
std::int32_t StaminaOf(const PlayerProperties& properties) {
  return properties.restData() ? properties.restData()->stamina : 0;
}

}  // namespace

void PveGameRule::SetMissionProgressSink(std::function<void(const std::string&, const std::string&)> sink) {
  pveMissionSinkSlot.Get() = std::move(sink);
}

void PveGameRule::ProgressPlayerMission(const std::string& username, const std::string& id) {
  ProgressMission(username, id.c_str());
}

void PveGameRule::SetKillIndicator(std::function<void(const std::string&)> indicator) {
  // Replaces the previous indicator. An empty function turns the message off, since IndicateKill
  // tests it before use.
  MatchFeeds::Current().killIndicator = std::move(indicator);
}

void PveGameRule::Initialize(GameManager& gameManager) {
  GameRuleOf::Initialize(gameManager);
  // A copy of the asset answers for itself: answers meant for another copy find theirs gone.
  lifeToken_ = std::make_shared<int>(0);
  // May be null: the figures below then answer 0 or false instead of failing.
  gameLevel_ = gameManager.GetGameLevel();
}

// ---- scoring

void PveGameRule::HandleKill(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer, bool provideScore,
                             KillInfo& killInfo) {
  // The base sees every kill, including those that give no score or lack a killer, which the next
  // line drops.
  GameRuleOf::HandleKill(killed, killer, provideScore, killInfo);
  if (!provideScore || !killed || !killer) return;
  const bool canScore = gameManager() && gameManager()->CanScore();
  if (killed != killer) {
    const std::uint32_t points = KillPoints(killInfo);
    if (canScore) {
      // The victim's death and the killer's points are booked independently, so killing an object
      // without a score record still pays the killer.
      if (PveScoreData* victim = GetPlayerScoreData(PropertiesOf(killed))) {
        ++victim->deathCount;
        victim->SetDirty();
      }
      PlayerProperties* killerProps = PropertiesOf(killer);
      if (PveScoreData* scorer = GetPlayerScoreData(killerProps)) {
        ++scorer->killCount;
        scorer->score += points;
        scorer->SetDirty();
        const std::string& name = killerProps->playerName();
        ProgressMission(name, "KillEnemy");
        // The flags are tested separately, so one kill can advance several missions: a headshot
        // with neither other flag reports KillEnemy and KillEnemyByHeadshot.
        if (killInfo.headshot) ProgressMission(name, "KillEnemyByHeadshot");
        if (killInfo.meleeKill) ProgressMission(name, "KillEnemyByMelee");
        if (killInfo.explosionKill) ProgressMission(name, "KillEnemyByGrenade");
      }
    }
  } else {
    // The kill info is marked even while scoring is closed; only the charge depends on canScore.
    MarkSuicide(killInfo);
    if (canScore)
      if (PveScoreData* victim = GetPlayerScoreData(PropertiesOf(killed))) ChargeSuicide(*victim);
  }
  RefreshScoreBoard();
}

// Returns true only when the assist was actually credited.
bool PveGameRule::HandleAssist(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer,
                               engine::NetworkIdentity* assistant, bool provideScore) {
  if (!provideScore || !killed || !killer || !assistant || !gameManager() || !gameManager()->CanScore()) return false;
  const auto killerTeam = TeamOf(killer);
  const auto assistantTeam = TeamOf(assistant);
  // Team 0 is refused explicitly, because two objects of team 0 would otherwise pass as allies.
  // Teams 2 and 2 go on; 1 and 2, or 0 and 0, do not.
  if (!killerTeam || !assistantTeam || *killerTeam == 0 || *killerTeam != *assistantTeam) return false;
  PlayerProperties* props = PropertiesOf(assistant);
  PveScoreData* scoreData = GetPlayerScoreData(props);
  if (!scoreData) return false;
  ++scoreData->assistCount;
  scoreData->score += assistScore;
  scoreData->SetDirty();
  ProgressMission(props->playerName(), "AssistKillEnemy");
  RefreshScoreBoard();
  return true;
}

void PveGameRule::IndicateKill(engine::NetworkIdentity* killer, engine::NetworkIdentity* killed,
                               std::int32_t killerItem, const KillInfo& killInfo) {
  GameRuleOf::IndicateKill(killer, killed, killerItem, killInfo);
  // A server without a local client has nobody to show the message to; a host and a plain client
  // go on.
  if (engine::NetworkServer::active() && !engine::NetworkServer::localClientActive()) return;
  const auto& indicator = MatchFeeds::Current().killIndicator;
  PlayerProperties* victim = PropertiesOf(killed);
  if (!indicator || !victim) return;
  indicator(FormatComposite(LocalizationMessageCenter::GetTermTranslation("beKilledDescription"),
                            {GetPlayerRichTextName(*victim)}));
}

// ---- figures

std::int32_t PveGameRule::GetStaminaUsage(ScoreData& scoreData) {
  PlayerProperties* props = scoreData.playerProps();
  if (!gameLevel_ || !props) return 0;
  // The level gets the player's level and the time elapsed since the start: a game started at 100
  // and asked about at 400 passes 300.
  return gameLevel_->GetStaminaUsage(props->level(), engine::Time::realtimeSinceStartup() - gameStartTime());
}

// The list of other scores is ignored: the gain depends on this player's level alone.
std::uint32_t PveGameRule::GetPlayerBattleExperienceGain(ScoreData& scoreData, const std::vector<ScoreData*>&) {
  PlayerProperties* props = scoreData.playerProps();
  return gameLevel_ && props ? gameLevel_->GetPlayerBattleExperienceGain(props->level()) : 0;
}

std::uint32_t PveGameRule::GetPlayerExperienceGain(std::int32_t staminaUsage, ScoreData& scoreData,
                                                   const std::vector<ScoreData*>&) {
  PlayerProperties* props = scoreData.playerProps();
  return gameLevel_ && props ? gameLevel_->GetPlayerExperienceGain(props->level(), staminaUsage, StaminaOf(*props))
                             : 0;
}

bool PveGameRule::GetPlayerCurrencyGain(std::int32_t staminaUsage, ScoreData& scoreData,
                                        const std::vector<ScoreData*>&, CurrencyReward& currencyReward) {
  // Cleared before the checks, so an early false return leaves no amounts from an earlier call.
  currencyReward = {};
  PlayerProperties* props = scoreData.playerProps();
  if (!gameLevel_ || !props) return false;
  return gameLevel_->GetPlayerCurrencyGain(props->level(), staminaUsage, StaminaOf(*props), currencyReward);
}

// ---- lootbox rewards

void PveGameRule::GivePlayerLootboxRewards(bool award, bool requireStamina) {
  ScoreManager* scores = ScoreManager::instance();
  if (!scores) return;
  for (ScoreData* entry : scores->GetScoreDataList()) {
    PlayerProperties* props = entry->playerProps();
    // Without rest data the player is passed over with no message at all, unlike an ineligible
    // one, who is sent an empty list.
    if (!props || !props->restData()) continue;
    // With requireStamina, 5 stamina against a usage of 8 is not enough, while 8 against 8 is. A
    // failed player gets nothing either way.
    const bool eligible = award && (!requireStamina || StaminaOf(*props) >= GetStaminaUsage(*entry)) &&
                          !IsPlayerFailed(*entry);
    if (!eligible) {
      SendLootboxRewardEvent(props->networkIdentity() ? props->networkIdentity()->connectionToClient() : nullptr, {});
      continue;
    }
    engine::Ref<PlayerProperties> player = props;
    // Held weakly on purpose: a strong copy in the callback would keep the token alive, and the
    // expiry test could never fire.
    std::weak_ptr<int> alive = lifeToken_;
    MatchMasterOperations::GivePveReward(
        gameLevel_, props->playerName(),
        [this, player, alive](bool /*isSuccessful*/, const std::vector<LootboxDraw>& draws) {
          // Has to come before anything that uses this, since the rule may be gone when the answer
          // arrives. The player and its connection are looked up again for the same reason.
          if (alive.expired()) return;
          PlayerProperties* still = player.Get();
          engine::NetworkIdentity* identity = still ? still->networkIdentity() : nullptr;
          if (identity && identity->connectionToClient()) SendLootboxRewardEvent(identity->connectionToClient(), draws);
        });
  }
}

void PveGameRule::SendLootboxRewardEvent(engine::NetworkConnection* connection,
                                         const std::vector<LootboxDraw>& infos) {
  // Accepts a null connection, which the ineligible branch above can pass.
  if (!connection || !connection->isConnected()) return;
  engine::NetworkWriter& writer = GameRuleEvents::BeginWritingGameRuleEventMessage(GameRuleEvents::kLootboxReward);
  // The count goes first, then an id and an index per draw: draws 7/0 and 9/2 travel as 2, 7, 0,
  // 9, 2. OnGameRuleEventCall reads in this order, so both must change together.
  writer.WritePackedUInt32(static_cast<std::uint32_t>(infos.size()));
  for (const LootboxDraw& info : infos) {
    writer.WritePackedUInt32(info.lootboxPveID);
    writer.WritePackedUInt32(info.lootboxPveItemIndex);
  }
  GameRuleEvents::SendGameRuleEventMessage(connection);
}

void PveGameRule::OnGameRuleEventCall(std::uint8_t eventCode, engine::NetworkReader& reader) {
  GameRuleOf::OnGameRuleEventCall(eventCode, reader);
  if (eventCode != GameRuleEvents::kLootboxReward) return;
  const std::uint32_t count = reader.ReadPackedUInt32();
  // Checked before the vector is sized, so a bad count cannot force a huge allocation: 256 is
  // accepted, 257 drops the message.
  if (reader.Failed() || count > kMaxLootboxPairs) return;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(count);
  for (auto& pair : pairs) {
    pair.first = reader.ReadPackedUInt32();
    pair.second = reader.ReadPackedUInt32();
  }
  // One failed read discards the whole list. A count of 0 passes and hands the game manager an
  // empty reward.
  if (reader.Failed()) return;
  if (gameManager()) gameManager()->ObtainLootboxPveReward(ResolveLootboxDraws(pairs));
}

std::vector<const LootboxPVEItem*> PveGameRule::ResolveLootboxDraws(
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& draws) {
  std::vector<const LootboxPVEItem*> items;
  const LootboxDatabase* lootboxes = LootboxDatabase::instance();
  for (const auto& [id, index] : draws) {
    const auto* lootbox = lootboxes ? dynamic_cast<const LootboxPVE*>(lootboxes->GetItemByID(id)) : nullptr;
    // The index comes from the message, so it is bounded here: a lootbox of 3 items accepts 0 to
    // 2. The stored pointers refer into the database's own list and hold only while that list
    // stays unchanged.
    if (lootbox && index < lootbox->items.size()) items.push_back(&lootbox->items[index]);
    else
      engine::Debug::LogWarning("The lootbox draw " + std::to_string(id) + "/" + std::to_string(index) +
                                " is not in the content: the other prizes show without it");
  }
  return items;
}

}  // namespace Korvane
