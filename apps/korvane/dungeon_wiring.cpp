#include "dungeon_wiring.h"

#include <optional>
#include <string>
#include <vector>

#include "ai/monsters/giant_boss_spawner.h"
#include "client/playerdata/operations/mission_progress.h"
#include "combat/damage_dealing_handler.h"
#include "engine/core/game_object.h"
#include "engine/net/network_writer.h"
#include "gameserver/network/korvane_network_manager.h"
#include "match/dungeon_operations.h"
#include "match/dungeon_rule.h"
#include "match/dungeon_stage.h"
#include "match/player_properties.h"
#include "match/score_data.h"
#include "ai/monsters/install.h"
#include "match/install.h"

namespace korvane {

void InstallDungeonServices() {
  Korvane::match::RegisterTypes();
  // A stage's checkpoints may spawn a boss and make it roar.
  Korvane::ai::monsters::RegisterTypes();
  Korvane::DungeonRule::Services services;
  // A solo game is the one the phone hosts on the master's grant.
  services.soloGameUser = []() -> std::optional<std::string> {
    const auto* manager = Korvane::KorvaneNetworkManager::instance();
    if (!manager || !manager->pveSoloGameAccess()) return std::nullopt;
    return manager->pveSoloGameAccess()->username;
  };
  // The match-end hook of the mission counting sends every player's progress; the rule
  // need not send it a second time.
  services.submitMissionProgression = nullptr;
  services.soloMissionProgression = [](const std::string& username) {
    engine::NetworkWriter writer;
    Korvane::MissionManager::instance().GetMissionProgressionInfos(username).Serialize(writer);
    return writer.ToArray();
  };
  services.soloStatistics = [](Korvane::SoloGameStatistics& statistics) {
    const Korvane::PlayerProperties* own = Korvane::PlayerProperties::mine();
    if (!own) return;
    if (const Korvane::ScoreData* score = own->scoreData())
      statistics.totalRespawnCount = score->deathCount;
    if (const auto* dealer = own->gameObject()->GetComponent<Korvane::DamageDealingHandler>())
      statistics.totalDamageDealed = dealer->totalDamageDealed();
  };
  Korvane::DungeonRule::SetServices(std::move(services));
}

}  // namespace korvane
