/*
 * Keeps score and head count for player-against-player matches and reports their results.
 * HandleKill and HandleAssist change the score records, mark them dirty and refresh the board.
 * OnGameUpdate compares the head count with desiredPlayerCount and starts or removes fill-ins. A
 * new one passes from SpawnBot through OnRandomPlayerData to SpawnBotWith, with isSpawningBot_
 * allowing one attempt at a time and lifeToken_ covering answers that come late. Initialize has to
 * run before the updates, as it creates that token and starts the spawn cooldown.
 * SubmitPlayerResults merges the records of present and departed players and sends them to the
 * master.
 */
#include "match/pvp_game_rule.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "content/items/databases.h"
#include "content/items/effects.h"
#include "content/localization/composite_format.h"
#include "content/settings/settings_documents.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "foundation/list_extension.h"
#include "match/fill_in_profile.h"
#include "match/game_manager.h"
#include "match/match_feeds.h"
#include "match/player_properties.h"
#include "match/score_manager.h"
#include "playerdata/player_data.h"

namespace Korvane {

namespace {

// Filled by the static SetMissionProgressSink and read by ProgressMission; while it holds no
// function, progress is dropped silently.
engine::WorldLocal<std::function<void(const std::string&, const std::string&)>> missionSinkSlot;

// Null for a null identity as well as for an object without PlayerProperties. IndicateKill relies
// on this to recognise a death that no player caused.
PlayerProperties* PropsOf(engine::NetworkIdentity* identity) {
  return identity ? identity->GetComponent<PlayerProperties>() : nullptr;
}

void RefreshBoard() {
  if (ScoreManager* scores = ScoreManager::instance()) scores->RefreshScoreBoard();
}

}  // namespace

PvpGameRule::PvpGameRule() = default;

void PvpGameRule::SetMissionProgressSink(std::function<void(const std::string&, const std::string&)> sink) {
  missionSinkSlot.Get() = std::move(sink);
}

void PvpGameRule::ProgressMission(const std::string& username, const char* id) {
  if (username.empty()) return;
  if (const auto& sink = missionSinkSlot.Get()) sink(username, id);
}

void PvpGameRule::Initialize(GameManager& gameManager) {
  GameRuleOf::Initialize(gameManager);
  // The copy constructor behind Clone copies the shared pointer too, so a clone starts out sharing
  // its source's token. A fresh token here makes its expiry follow this match's rule alone.
  lifeToken_ = std::make_shared<int>(0);
  spawningFakePlayerCooldown.Trigger();
}

void PvpGameRule::OnGameFailed() {
  engine::Debug::Log("PVP Game Failed");
  OnGameEnd();
}

// ---- scoring

void PvpGameRule::HandleKill(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer, bool provideScore,
                             KillInfo& killInfo) {
  GameRuleOf::HandleKill(killed, killer, provideScore, killInfo);
  // The base has already handled the kill at this point; a kill that gives no score, or lacks
  // either side, changes no record here and does not refresh the board.
  if (!provideScore || !killed || !killer) return;
  const bool canScore = gameManager() && gameManager()->CanScore();
  const float now = engine::Time::time();
  if (killed != killer) {
    auto last = lastKillTimeDictionary_.find(killer->netId());
    // The comparison is strict and measures from the killer's previous scored kill. With a
    // threshold of 5, kills at 100 and 104 make a double kill, while kills at 100 and 105 do not.
    // Since each scored kill moves the time forward, a third kill at 108 counts as a double again.
    // The flag goes into the caller's killInfo even when scoring is closed.
    killInfo.doubleKill = last != lastKillTimeDictionary_.end() && now - last->second < doubleKillTimeThreshold;
    std::uint32_t points = KillPoints(killInfo);
    if (killInfo.doubleKill) points += doubleKillBonusScore;
    if (canScore) {
      // The victim's death and the killer's points are booked independently, so a missing record
      // on one side does not cost the other its entry.
      if (PvpScoreData* victim = GetPlayerScoreData(PropsOf(killed))) {
        ++victim->deathCount;
        victim->SetDirty();
      }
      PlayerProperties* killerProps = PropsOf(killer);
      if (PvpScoreData* scorer = GetPlayerScoreData(killerProps)) {
        ++scorer->killCount;
        scorer->score += points;
        scorer->SetDirty();
        const std::string& name = killerProps->playerName();
        // One kill can advance several missions: a headshot that is also a double kill reports
        // KillPlayer, KillPlayerByHeadshot and DoubleKill.
        ProgressMission(name, "KillPlayer");
        if (killInfo.headshot) ProgressMission(name, "KillPlayerByHeadshot");
        if (killInfo.meleeKill) ProgressMission(name, "KillPlayerByMelee");
        if (killInfo.explosionKill) ProgressMission(name, "KillPlayerByGrenade");
        if (killInfo.doubleKill) ProgressMission(name, "DoubleKill");
      }
      // The window opens at any kill that scored, also one by a killer without a record.
      lastKillTimeDictionary_[killer->netId()] = now;
    }
  } else {
    // Marked before the scoring check, so the caller's killInfo tells of the suicide even when
    // nothing is charged for it.
    MarkSuicide(killInfo);
    if (canScore)
      if (PvpScoreData* victim = GetPlayerScoreData(PropsOf(killed))) ChargeSuicide(*victim);
  }
  RefreshBoard();
}

bool PvpGameRule::HandleAssist(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer,
                               engine::NetworkIdentity* assistant, bool provideScore) {
  // True is returned only when the assist was really credited; each earlier exit leaves records,
  // missions and board untouched.
  if (!provideScore || !killed || !killer || !assistant || !gameManager() || !gameManager()->CanScore()) return false;
  PlayerProperties* props = PropsOf(assistant);
  PvpScoreData* scoreData = GetPlayerScoreData(props);
  if (!scoreData) return false;
  ++scoreData->assistCount;
  scoreData->score += assistScore;
  scoreData->SetDirty();
  ProgressMission(props->playerName(), "AssistKillPlayer");
  RefreshBoard();
  return true;
}

// ---- fill-in players

void PvpGameRule::OnGameUpdate(GameState gameState) {
  GameRuleOf::OnGameUpdate(gameState);
  if (gameState != GameState::WaitingToStart && gameState != GameState::StartUp && gameState != GameState::Playing)
    return;
  if (!gameManager()) return;
  const int humans = gameManager()->GetPlayerCount();
  // These conditions stop removal as well as spawning: with no human in the match, the existing
  // fill-ins are left as they are.
  if (GameManager::serverSettings().serverIsCustomGame || humans < 1 || !enableSpawningFakePlayer) return;
  // Positive means free places, negative means too many players. With 6 desired, 2 humans and 3
  // fill-ins give 1 and start a spawn; 4 humans and 3 fill-ins give -1 and remove one.
  const int missing = desiredPlayerCount - humans - static_cast<int>(fakePlayers_.size());
  if (missing >= 1) {
    if (spawningFakePlayerCooldown.IsCooldownFinish(0)) SpawnBot();
  } else if (missing == 0) {
    // Restarted on each update while the match is exactly full, so a place that opens later waits
    // a whole cooldown before a fill-in takes it.
    spawningFakePlayerCooldown.Trigger();
  } else {
    for (int i = 0; i < -missing && !fakePlayers_.empty(); ++i) {
      // The entry dropped below is the last one in the list, so an override of
      // GetFakePlayerToRemove must return the player of that same entry, or the list and the
      // destroyed object no longer match.
      PlayerProperties* newest = GetFakePlayerToRemove();
      if (!newest) break;  // its object is gone already: the entry stays
      fakePlayers_.pop_back();
      engine::NetworkServer::Destroy(newest->gameObject());
    }
  }
  // A human who plays under a fill-in's name makes the fill-in vanish; its entry stays.
  for (const auto& fake : fakePlayers_) {
    PlayerProperties* props = fake.Get();
    if (!props) continue;
    for (PlayerProperties* other : PlayerProperties::playerPropertiesList()) {
      if (other != props && !other->isFake() && other->playerName() == props->playerName()) {
        engine::NetworkServer::Destroy(props->gameObject());
        break;
      }
    }
  }
}

PlayerProperties* PvpGameRule::GetFakePlayerToRemove() const {
  return fakePlayers_.empty() ? nullptr : fakePlayers_.back().Get();
}

std::uint32_t PvpGameRule::GetRandomLevel() { return FillIns::RandomLevel(); }

std::uint8_t PvpGameRule::GetRandomCountry() { return FillIns::RandomCountry(); }

std::string PvpGameRule::GetRandomName() { return FillIns::RandomName(nameList); }

std::shared_ptr<PlayerInventoryData> PvpGameRule::GetRandomInventoryData() {
  return FillIns::RandomPreset(playerInventoryDataList.get());
}

// Without an inventory to borrow from, the loadout comes from the presets alone; otherwise a
// preset is passed along with the player's own items.
std::shared_ptr<PlayerInventoryData> PvpGameRule::GetRandomInventoryData(const PlayerData& borrowed) {
  if (!borrowed.InventoryData) return GetRandomInventoryData();
  return FillIns::LoadoutFromOwned(borrowed, GetRandomInventoryData(), playerInventoryDataList.get(),
                                   /*ownPresetSecondary=*/true);
}

void PvpGameRule::SpawnBot() {
  // The flag stays set across the master's answers, which arrive in later calls. Each path that
  // ends an attempt has to clear it, or no further fill-in would be requested in this match.
  if (isSpawningBot_) return;
  isSpawningBot_ = true;
  const int minLevel = GameManager::serverSettings().serverIsTutorial ? 0 : engine::Random::Range(5, 10);
  engine::Debug::Log("Requesting To Spawn Bot");
  try {
    // The answer callback captures a bare this, so it may run only while the token lives. The weak
    // copy lets the first lambda report that without keeping the token alive itself.
    std::weak_ptr<int> life = lifeToken_;
    FillIns::RequestRandomAccount(
        minLevel, [life] { return !life.expired(); }, [this](std::shared_ptr<PlayerData> data) { OnRandomPlayerData(data); });
  } catch (const std::exception& e) {
    FailAttempt(std::string("Requesting a fill-in failed: ") + e.what());
  }
}

void PvpGameRule::FailAttempt(const std::string& what) {
  engine::Debug::LogError(what);
  spawningFakePlayerCooldown.Trigger();
  isSpawningBot_ = false;
}

void PvpGameRule::OnRandomPlayerData(std::shared_ptr<PlayerData> data) {
  try {
    // Humans may have joined while the request was under way, so the count is checked again.
    // Giving up here clears the flag but does not restart the cooldown.
    if (gameManager()->GetPlayerCount() >= desiredPlayerCount) {
      isSpawningBot_ = false;
      engine::Debug::Log("Bot count over desiredPlayerCount");
      return;
    }
    // After a failed build the borrowed data is ignored once, which leads to the invented profile
    // below; that path then clears the flag so that borrowing can resume.
    std::optional<FillInProfile> borrowed = inventNextProfile_ ? std::nullopt : FillIns::Borrowable(data.get());
    if (borrowed) {
      borrowed->loadout = GetRandomInventoryData(*data);
      inventNextProfile_ = false;
      std::weak_ptr<int> life = lifeToken_;
      FillIns::RequestClan(
          std::move(*borrowed), [life] { return !life.expired(); },
          [this](FillInProfile profile) { SpawnBotWith(profile); });
      // The attempt is still open here: isSpawningBot_ remains set until the clan answer reaches
      // SpawnBotWith.
      return;
    }
    FillInProfile profile;
    profile.characterType = FillIns::RandomCharacterType();
    profile.name = GetRandomName();
    profile.level = GetRandomLevel();
    profile.country = GetRandomCountry();
    profile.loadout = GetRandomInventoryData();
    profile.invented = true;
    inventNextProfile_ = false;
    // SpawnBotWith catches its own exceptions, so a failed spawn does not set inventNextProfile_;
    // only a throw while the profile is being prepared does.
    SpawnBotWith(profile);
  } catch (const std::exception& e) {
    // A borrowed profile that cannot be dressed is not asked for again: the next fill-in,
    // after its cooldown, gets an invented one.
    inventNextProfile_ = true;
    FailAttempt(std::string("Spawning a fill-in failed: ") + e.what());
  }
}

void PvpGameRule::SpawnBotWith(const FillInProfile& profile) {
  try {
    engine::Debug::Log("Spawning Bot");
    const std::string& templateId =
        FillIns::TemplateFor(profile.characterType, fakePlayerTemplateID, fakeFemalePlayerTemplateID);
    // The player joins fakePlayers_ only after Spawn has returned, so a throw leaves no entry
    // behind to count as a filled place.
    PlayerProperties* props = FillIns::Spawn(*this, profile, templateId, GetNextPlayerTeamID(nullptr));
    spawningFakePlayerCooldown.Trigger();
    fakePlayers_.emplace_back(props);
  } catch (const std::exception& e) {
    FailAttempt(std::string("Spawning a fill-in failed: ") + e.what());
    return;
  }
  isSpawningBot_ = false;
}

// ---- the kill's medal and text (client)

void PvpGameRule::ShowKillEffect(std::int32_t item, const KillInfo& killInfo) {
  GameRuleOf::ShowKillEffect(item, killInfo);
  // Only a double kill earns the medal, and not on a server without an active client.
  if (!engine::NetworkClient::active() || !killInfo.doubleKill || killInfo.suicide || !killstreakMedalFeed) return;
  if (const auto& feed = MatchFeeds::Current().medalFeed) feed(*killstreakMedalFeed);
}

void PvpGameRule::IndicateKill(engine::NetworkIdentity* killer, engine::NetworkIdentity* killed,
                               std::int32_t killerItem, const KillInfo& killInfo) {
  GameRuleOf::IndicateKill(killer, killed, killerItem, killInfo);
  const auto& indicator = MatchFeeds::Current().killIndicator;
  PlayerProperties* victim = PropsOf(killed);
  if (!engine::NetworkClient::active() || !indicator || !victim) return;
  PlayerProperties* author = PropsOf(killer);
  const std::string victimName = GetPlayerRichTextName(*victim);
  // The text depends on the author: none, the victim itself, a player with an item, or a player
  // without one (a negative item). An item the database does not know still uses the third form,
  // with empty brackets, as in "A [] B".
  if (!author) {
    indicator(FormatComposite(beKilledDescription(), {victimName}));
  } else if (author == victim) {
    indicator(FormatComposite(suicideDescription(), {victimName}));
  } else if (killerItem >= 0) {
    const ItemDatabase* database = ItemDatabase::instance();
    const ItemSystem::Item* weapon = database ? database->GetItemByID(static_cast<std::uint32_t>(killerItem)) : nullptr;
    indicator(FormatComposite("{0} [{1}] {2}", {GetPlayerRichTextName(*author), weapon ? weapon->itemName() : std::string(),
                                                 victimName}));
  } else {
    indicator(FormatComposite(killedDescription(), {GetPlayerRichTextName(*author), victimName}));
  }
}

// ---- results

std::vector<PvpScoreData*> PvpGameRule::GetPvpScoreDatas(bool includeFakePlayers) const {
  std::vector<PvpScoreData*> list;
  ScoreManager* scores = ScoreManager::instance();
  if (!scores) return list;
  for (ScoreData* scoreData : scores->GetScoreDataList()) {
    auto* pvp = dynamic_cast<PvpScoreData*>(scoreData);
    // Records without an owner are left out, which is why SubmitPlayerResults can use
    // playerProps() without a null check. The list holds plain pointers and owns nothing.
    if (!pvp || !pvp->playerProps()) continue;
    if (pvp->playerProps()->isFake() && !includeFakePlayers) continue;
    list.push_back(pvp);
  }
  return list;
}

std::vector<const PvpScoreDataRecord*> PvpGameRule::GetPvpScoreDataRecords() const {
  std::vector<const PvpScoreDataRecord*> list;
  if (ScoreManager* scores = ScoreManager::instance()) {
    for (const ScoreDataRecord* record : scores->GetPlayerScoreDataRecordList())
      if (const auto* pvp = dynamic_cast<const PvpScoreDataRecord*>(record)) list.push_back(pvp);
  }
  return list;
}

void PvpGameRule::SubmitPlayerResults() {
  const MatchServerSettings& settings = GameManager::serverSettings();
  if (settings.serverIsCustomGame || !GameManager::IsSpawnedGameServer()) return;
  const auto now = std::chrono::system_clock::now();
  std::vector<PvpScoreData*> present;
  for (PvpScoreData* scoreData : GetPvpScoreDatas(true)) {
    PlayerProperties* props = scoreData->playerProps();
    if (!props->isFake()) {
      present.push_back(scoreData);
      continue;
    }
    const RestData* rest = props->restData().get();
    if (!rest) continue;
    const bool drawn = engine::Random::Fraction() < 0.5f;
    // A fill-in with a rest record is reported only if the draw succeeds and that record was last
    // offline more than 30 days ago: 31 days passes about half the time, 10 days never.
    if (drawn && now - rest->lastOfflineUtcTime > std::chrono::hours(24 * 30)) present.push_back(scoreData);
  }
  std::vector<const PvpScoreDataRecord*> left;
  for (const PvpScoreDataRecord* record : GetPvpScoreDataRecords()) {
    // Matched by name, so a player who left and came back is reported once, from the live record.
    const bool back = std::any_of(present.begin(), present.end(),
                                  [&](const PvpScoreData* s) { return s->playerName == record->playerName; });
    if (!back) left.push_back(record);
  }
  std::vector<PlayerPvpResult> results;
  std::vector<GameResult> outcomes;
  for (PvpScoreData* scoreData : present) {
    PlayerProperties* props = scoreData->playerProps();
    // Kept in step with present, so the ranked part below reuses the same outcome instead of
    // asking again.
    const GameResult outcome = GetGameResult(props);
    outcomes.push_back(outcome);
    results.push_back({props->playerName(), props->country(), scoreData->killCount, scoreData->assistCount,
                       scoreData->deathCount, scoreData->score, outcome});
  }
  // Whoever left and did not return is reported with the counts they had, and as a loss whatever
  // their team achieved.
  for (const PvpScoreDataRecord* record : left) {
    results.push_back({record->playerName, record->country, record->killCount, record->assistCount,
                       record->deathCount, record->score, GameResult::Lose});
  }
  MatchMasterOperations::SubmitPlayerPvpResults(results);
  if (!settings.serverIsRankedBattle) return;
  std::vector<PlayerRankedBattleResult> ranked;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const PlayerPvpResult& result = results[i];
    PlayerRankedBattleResult entry{result.playerName, result.country,   result.killCount, result.assistCount,
                                   result.deathCount, result.score, result.gameResult};
    // Present players come first in results, so the index tells the groups apart. With 3 present
    // and 2 departed, 0 to 2 use their own record and outcome, while 3 and 4 pass a null record
    // and a loss. An override of GetPlayerMeritsChanged must accept that null.
    entry.meritsChanged = i < present.size() ? GetPlayerMeritsChanged(present[i], outcomes[i])
                                             : GetPlayerMeritsChanged(nullptr, GameResult::Lose);
    ranked.push_back(entry);
  }
  MatchMasterOperations::SubmitPlayerRankedBattleResults(ranked);
}

}  // namespace Korvane
