#include "client/session/mission_counting.h"

#include "client/playerdata/operations/mission_progress.h"
#include "client/playerdata/operations/player_operations.h"
#include "engine/core/debug.h"
#include "engine/core/main_thread.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "gameserver/network/match_hooks.h"
#include "match/game_manager.h"
#include "match/pve_game_rule.h"
#include "match/pvp_game_rule.h"

namespace Korvane {
namespace {

// The network manager's side: states it fetched at admission, read into the manager. The
// first admission of a match scene also hooks its end.
class MatchMissionCounting final : public IServerMissionManager {
 public:
  void ManageMissionStates(const std::string& playerName, std::span<const std::uint8_t> states) override {
    HookMatchEnd();
    engine::NetworkReader reader(states);
    MissionManager& manager = MissionManager::instance();
    // A new list means new state objects: the counts start again from the stored ones.
    manager.RemoveUser(playerName);
    for (auto& state : PlayerMissionOperations::ReadMissionStates(reader, playerName))
      manager.ManageMissionState(playerName, std::move(state));
    engine::Debug::Log("Mission States Managed: " + playerName);
  }

 private:
  void HookMatchEnd() {
    GameManager* game = GameManager::instance();
    if (!game || hooked_.Get() == game) return;
    hooked_ = game;
    game->onGameStateChanged.Subscribe([](GameState state) {
      if (state != GameState::GameEnded) return;
      // The state changes before the rule's end, which counts the match's last events
      // (finishing, winning): the counts go once it is done.
      engine::MainThread::Post([] {
        MissionManager::instance().SubmitMissionProgressionsToMasterServer(GameManager::IsSpawnedGameServer());
      });
    });
  }

  engine::Ref<GameManager> hooked_;
};

engine::WorldLocal<MatchMissionCounting> counting;

}  // namespace

void InstallMissionCounting() {
  const auto progress = [](const std::string& username, const std::string& identifier) {
    MissionManager::instance().TryProgressMission(username, identifier);
  };
  PvpGameRule::SetMissionProgressSink(progress);
  PveGameRule::SetMissionProgressSink(progress);
  MatchHooks::Current().missions = &counting.Get();
}

}  // namespace Korvane
