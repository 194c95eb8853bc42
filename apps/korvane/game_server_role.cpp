#include "game_server_role.h"
#include "dungeon_wiring.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "ai/monsters/monster_wiring.h"
#include "character/player/player_motor.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/room_connectors.h"
#include "content/settings/content_set.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/world_local.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "gameserver/hosting/game_server_scene_selection.h"
#include "gameserver/hosting/game_server_settings.h"
#include "gameserver/hosting/match_bundles.h"
#include "gameserver/hosting/match_scenes.h"
#include "gameserver/network/server_quit.h"
#include "gameserver/hosting/spawned_process_options.h"
#include "gameserver/hosting/safe_zone_terminator.h"
#include "gameserver/hosting/unet_game_terminator.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/net/hrx.h"
#include "gameserver/hosting/install.h"
#include "match/install.h"
#include "client/wiring/install.h"
#include "ai/install.h"

namespace korvane {
namespace {

namespace ms = Vessik::MasterServer;

constexpr const char* BootScene = "GameServerBoot";
// As long as the room may take to register once the master answers.
constexpr float MasterConnectSeconds = 30.0F;

// The content the game server reads players' loadouts against, for the process's life.
engine::WorldLocal<std::shared_ptr<const Korvane::ContentSet>> content;

bool Refuse(const std::string& why) {
  engine::Debug::LogError("korvane: game server: " + why);
  return false;
}

}  // namespace

bool StartGameServer() {
  const ms::HrxArgs& args = ms::Hrx::Args();
  if (!args.Errors().empty() || args.SpawnId < 0 || args.AssignedPort <= 0 || !args.MasterIp) {
    return Refuse("a game server needs -hrxSpawnId, -hrxSpawnCode, -hrxAssignedPort, -hrxMasterIp and -hrxMasterPort");
  }
  if (!ms::Hrx::Server().Get<ms::HrxSpawnersServer>() || !ms::Hrx::Server().Get<ms::HrxRoomsServer>()) {
    return Refuse("the spawner and room interfaces are not installed");
  }
  try {
    Korvane::KorvaneSpawnedProcessOptions::Initialize();
  } catch (const std::invalid_argument& error) {
    return Refuse(std::string("Args failed: ") + error.what());
  }
  {
    // Character physics runs at -characterPhysicsFramerate on a spawned game server.
    const auto& options = Korvane::KorvaneSpawnedProcessOptions::Current();
    Korvane::CharacterPhysicsSchedule::Current() = {options.isSpawnedProccess, options.characterPhysicsUpdateInterval,
                                                     options.characterUpdateInterval};
    const Korvane::CharacterPhysicsSchedule& schedule = Korvane::CharacterPhysicsSchedule::Current();
    std::ostringstream line;
    line << "korvane: game server: character physics every ";
    if (schedule.Throttled()) {
      line << schedule.characterPhysicsUpdateInterval << " s";
    } else {
      line << "step";
    }
    engine::Debug::Log(line.str());
  }
  std::string error;
  if (!Korvane::GameServerSettings::LoadCurrent(error)) return Refuse("settings: " + error);
  const std::string scenes = Korvane::GameServerSettings::Current().ScenesFolder();
  if (!Korvane::MatchScenes::LoadFile(scenes + "/match_scenes.json", Korvane::MatchScenes::Current(), error)) {
    return Refuse("match scenes: " + error);
  }
  // The content beside the scenes: the items every player's loadout names.
  const auto loaded = Korvane::LoadContentSetFromFolder(std::filesystem::path(scenes).parent_path().string());
  if (!loaded.ok()) return Refuse("content: " + loaded.ErrorText());
  content.Get() = loaded.content;
  loaded.content->Install();

  // The scenes' types and the rule kinds of the layers beside the match (the hub's), which the
  // modes' rules below name.
  Korvane::gameserver::hosting::RegisterTypes();
  // The match's player templates, from the bundles the table names, and the rules of the game
  // settings' modes, the phones' table too.
  if (!Korvane::MatchBundles::Install(Korvane::MatchScenes::Current(), loaded.content->gameSettings,
                                      Korvane::GameServerSettings::Current().BundlesFolder(), error)) {
    return Refuse("match bundles: " + error);
  }
  // The monsters' skill sets, from the match bundles just opened: a commander copies its set
  // when it wakes.
  if (!Korvane::InstallZombieSkills(error)) return Refuse("zombie skills: " + error);
  // The bosses' templates pass the boss checks here, once, rather than unchecked from a
  // stage scene's template list.
  if (!Korvane::InstallBossTemplates(error)) return Refuse(error);

  Korvane::client::wiring::Install(Korvane::Role::GameServer);
  // A hub's terminator counts the spare hubs through the master's room count.
  Korvane::SafeZoneTerminator::AskRoomCount() = [](std::uint8_t mapType, std::int32_t leastAvailableSlots,
                                                    std::function<void(std::int32_t)> answer) {
    Korvane::KorvaneGameManager::GetConcurrentRoomCount(mapType, leastAvailableSlots, std::move(answer));
  };
  InstallDungeonServices();
  Korvane::match::Install(Korvane::Role::GameServer);
  Korvane::ai::Install(Korvane::Role::GameServer);
  // Match scenes are the players' scenes too: their connector stays idle on a game server.
  Korvane::KorvaneRoomConnector::StaticType();
  // The boot scene comes first: the match scenes are those from build index 1 on.
  engine::SceneRegistry::Register(BootScene, [] {
    engine::GameObject::Create("SceneSelection")->AddComponent<Korvane::GameServerSceneSelection>();
  });
  if (engine::SceneRegistry::RegisterFolder(scenes) == 0) return Refuse("no match scenes in " + scenes);
  // The build bakes the navigation mesh of each scene that has one into the bundle that holds
  // the scenes: the match's computer-driven soldiers walk on it. Opened after the folder, so
  // the scenes themselves still come from there.
  {
    std::string why;
    const auto bundles = std::filesystem::path(Korvane::GameServerSettings::Current().BundlesFolder());
    if (!engine::AssetBundle::LoadFromFile(bundles / "scenes", &why))
      engine::Debug::LogWarning("korvane: game server: no scenes bundle in " + bundles.string() + " (" + why +
                                "): the match scenes have no navigation mesh");
  }

  const auto& connection = ms::Hrx::Connection();
  // Until the match scene's terminator watches it, a master connection that fails or drops
  // ends the process.
  connection->StatusChanged().Subscribe([](Vessik::Networking::ConnectionStatus status) {
    if (status != Vessik::Networking::ConnectionStatus::Disconnected || QeHrx::UnetGameTerminator::instance()) return;
    Korvane::ServerQuit::Fail("korvane: game server: no connection to the master");
  });
  connection->Connect(*args.MasterIp, args.MasterPort);
  connection->WaitConnection(
      [](Vessik::Networking::IClientSocket& socket) {
        if (!socket.IsConnected()) Korvane::ServerQuit::Fail("korvane: game server: the master did not answer in time");
      },
      MasterConnectSeconds);
  engine::SceneManager::LoadScene(BootScene);
  return true;
}

}  // namespace korvane
