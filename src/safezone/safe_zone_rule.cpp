/*
 * Keeps the hub populated by filling the places that humans leave free with visitors. On the
 * server, OnGameUpdate compares humans plus visitors with desiredPlayerCount and either starts a
 * spawn, rearms the cooldown or removes the oldest visitors. A spawn runs through callbacks: an
 * account is requested, a profile is borrowed from it or invented, a borrowed one also waits for
 * its clan, and SpawnBotWith creates the visitor. isSpawningBot_ stays set along that whole chain,
 * so each way out of it has to clear it.
 */
#include "safezone/safe_zone_rule.h"

#include <algorithm>
#include <ctime>
#include <exception>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world_local.h"
#include "engine/net/network_server.h"
#include "match/game_manager.h"
#include "match/player_properties.h"
#include "playerdata/player_data.h"

namespace Korvane {

namespace {

// When this holds a function, SpawnBotWith takes the hour from it instead of the wall clock.
engine::WorldLocal<std::function<int()>> localHourSlot;

int WallClockHour() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour;
}

}  // namespace

SafeZoneRule::SafeZoneRule() {
  // Hub players walk as hub avatars; the content's templates may name others.
  playerTemplateID = "SafeZonePlayer";
  femalePlayerTemplateID = "SafeZoneFemalePlayer";
  gameStartDelay = 0;
  minPlayerCountToStart = 0;
  restartOnGameEnded = false;
  restartOnGameFailed = false;
  terminateOnGameEnded = false;
  // Without an authored curve the density is 1 all day.
  botDensityOverTime = engine::AnimationCurve({engine::CurveKey{0, 1, 0, 0}});
}

std::function<int()>& SafeZoneRule::LocalHour() { return localHourSlot.Get(); }

void SafeZoneRule::Initialize(GameManager& gameManager) {
  GameRule::Initialize(gameManager);
  // Pending requests hold this token weakly and count as dead once it is replaced or released. It
  // must exist before SpawnBot runs, since a weak pointer taken from an empty token is expired
  // from the start.
  lifeToken_ = std::make_shared<int>(0);
}

void SafeZoneRule::OnGameStart() {
  GameRule::OnGameStart();
  engine::Debug::Log("Safe Zone Mode Started");
}

void SafeZoneRule::OnGameEnd() { engine::Debug::Log("Safe Zone Mode Ended"); }

bool SafeZoneRule::GetWaitingToStartMessage(std::string& title, std::string& content) {
  title.clear();
  content.clear();
  return false;
}

std::uint32_t SafeZoneRule::GetRandomLevel() { return FillIns::RandomLevel(); }

std::uint8_t SafeZoneRule::GetRandomCountry() { return FillIns::RandomCountry(); }

std::string SafeZoneRule::GetRandomName() { return FillIns::RandomName(nameList); }

std::shared_ptr<PlayerInventoryData> SafeZoneRule::GetRandomInventoryData() {
  return FillIns::RandomPreset(playerInventoryDataList.get());
}

std::shared_ptr<PlayerInventoryData> SafeZoneRule::GetRandomInventoryData(const PlayerData& borrowed) {
  if (!borrowed.InventoryData) return GetRandomInventoryData();
  return FillIns::LoadoutFromOwned(borrowed, GetRandomInventoryData(), playerInventoryDataList.get(),
                                   /*ownPresetSecondary=*/false);
}

// A higher density shortens the wait: a drawn 10 s becomes 5 s at density 2 and 20 s at 0.5. The
// floor limits the stretch to twenty times, so density 0 gives 200 s.
float SafeZoneRule::CooldownAfterSpawn(int hour) const {
  const float density = botDensityOverTime.Evaluate(static_cast<float>(hour));
  // std::max keeps the floor for a NaN density as well.
  return spawningBotCooldown.GetRandom() / std::max(0.05F, density);
}

// ---- the visitor fill (server, every frame in every state)

void SafeZoneRule::OnGameUpdate(GameState gameState) {
  GameRule::OnGameUpdate(gameState);
  if (!gameManager() || !engine::NetworkServer::active()) return;
  const int humans = gameManager()->GetPlayerCount();
  // With spawning off, visitors already present are neither trimmed nor checked for a shared name.
  if (!enableSpawningBot) return;
  // Visitors destroyed elsewhere must go before the count, or they would still occupy places. The
  // trimming below also relies on this when it dereferences the oldest entry.
  std::erase_if(bots_, [](const engine::Ref<PlayerProperties>& bot) { return !bot.Get(); });
  const int missing = desiredPlayerCount - humans - static_cast<int>(bots_.size());
  if (missing >= 1) {
    if (spawningBotCooldownTimer_.IsCooldownFinish(0)) SpawnBot();
  } else if (missing == 0) {
    // Rearmed on every update while the hub is exactly full, so a place that comes free stays
    // empty for a whole cooldown.
    spawningBotCooldownTimer_.SetCooldown(spawningBotCooldown.GetRandom());
  } else {
    // With 6 desired, 5 humans and 3 visitors, missing is -2 and the two oldest visitors go.
    for (int i = 0; i < -missing && !bots_.empty(); ++i) {
      PlayerProperties* oldest = bots_.front().Get();
      bots_.erase(bots_.begin());
      engine::NetworkServer::Destroy(oldest->gameObject());
    }
  }
  // A visitor wearing a real player's name leaves when that player is here.
  for (const auto& bot : bots_) {
    PlayerProperties* props = bot.Get();
    if (!props || !props->isFake()) continue;
    for (PlayerProperties* other : PlayerProperties::playerPropertiesList()) {
      if (!other->isFake() && other->playerName() == props->playerName()) {
        // The entry stays in bots_ until its reference reads null and a later update sweeps it
        // out. Leaving the inner loop at once keeps the same visitor from being destroyed twice.
        engine::NetworkServer::Destroy(props->gameObject());
        break;
      }
    }
  }
}

void SafeZoneRule::SpawnBot() {
  // The cooldown is set only after a successful spawn, so this is called on each update while a
  // request is pending; the flag keeps it to one request at a time.
  if (isSpawningBot_) return;
  isSpawningBot_ = true;
  engine::Debug::Log("Requesting a visitor");
  try {
    const int minLevel = engine::Random::Range(5, 10);
    std::weak_ptr<int> life = lifeToken_;
    FillIns::RequestRandomAccount(
        minLevel, [life] { return !life.expired(); },
        [this](std::shared_ptr<PlayerData> data) { OnRandomPlayerData(std::move(data)); });
  } catch (const std::exception& e) {
    FailAttempt(std::string("Requesting a visitor failed: ") + e.what());
  }
}

// Releases the flag but leaves the cooldown alone, so the next update that finds a place missing
// may try again.
void SafeZoneRule::FailAttempt(const std::string& what) {
  engine::Debug::LogError(what);
  isSpawningBot_ = false;
}

void SafeZoneRule::OnRandomPlayerData(std::shared_ptr<PlayerData> data) {
  try {
    if (!gameManager() || gameManager()->GetPlayerCount() >= desiredPlayerCount) {
      isSpawningBot_ = false;
      return;
    }
    if (std::optional<FillInProfile> borrowed = FillIns::Borrowable(data.get())) {
      // The loadout comes from the account data, which the clan callback doesn't carry, so it is
      // filled in here.
      borrowed->loadout = GetRandomInventoryData(*data);
      // Visitors carry no rest record.
      borrowed->restData.reset();
      std::weak_ptr<int> life = lifeToken_;
      FillIns::RequestClan(
          std::move(*borrowed), [life] { return !life.expired(); },
          [this](FillInProfile profile) { SpawnBotWith(profile); });
      // The flag stays set on this path, because SpawnBotWith ends the attempt when the clan
      // answer arrives.
      return;
    }
    FillInProfile profile;
    profile.characterType = FillIns::RandomCharacterType();
    profile.name = GetRandomName();
    profile.level = GetRandomLevel();
    profile.country = GetRandomCountry();
    profile.loadout = GetRandomInventoryData();
    profile.invented = true;
    SpawnBotWith(profile);
  } catch (const std::exception& e) {
    FailAttempt(std::string("Spawning a visitor failed: ") + e.what());
  }
}

void SafeZoneRule::SpawnBotWith(const FillInProfile& profile) {
  try {
    // The sixth human may have come while the clan record was asked.
    if (!gameManager() || gameManager()->GetPlayerCount() >= desiredPlayerCount) {
      isSpawningBot_ = false;
      return;
    }
    engine::Debug::Log("Spawning a visitor");
    const std::string& templateId = FillIns::TemplateFor(profile.characterType, botPrefabID, femaleBotPrefabID);
    PlayerProperties* props = FillIns::Spawn(*this, profile, templateId, GetNextPlayerTeamID(nullptr));
    const std::function<int()>& hour = LocalHour();
    // Set after the spawn, so a spawn that throws leaves both the cooldown and the visitor list as
    // they were.
    spawningBotCooldownTimer_.SetCooldown(CooldownAfterSpawn(hour ? hour() : WallClockHour()));
    // Appending keeps the list in spawn order, which is what makes its front the oldest visitor.
    bots_.emplace_back(props);
  } catch (const std::exception& e) {
    FailAttempt(std::string("Spawning a visitor failed: ") + e.what());
    return;
  }
  isSpawningBot_ = false;
}

}  // namespace Korvane
