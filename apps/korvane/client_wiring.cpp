#include "client_wiring.h"

#include "dungeon_wiring.h"

#include "ai/install.h"
#include "ai/monsters/install.h"
#include "character/animation/install.h"
#include "client/session/network_event_listener.h"
#include "client/session/room_connectors.h"
#include "client/startup/scene_loading_manager.h"
#include "client/startup/startup_scenes.h"
#include "client/wiring/install.h"
#include "combat/install.h"
#include "foundation/quality_setting.h"
#include "match/install.h"
#include "safezone/install.h"
#include "ui/hud/install.h"
#include "ui/lobby/install.h"
#include "ui/menus/install.h"

namespace korvane {

void InstallClientServices() {
  Korvane::RegisterStartupScenes();
  // The soldiers' animation behaviours, guns, equipment and health are named only in content,
  // as are the hub's visitors and places and its rule (in a rule asset).
  Korvane::character::animation::RegisterTypes();
  Korvane::combat::RegisterTypes();
  Korvane::safezone::RegisterTypes();
  // Each library fills the hooks a phone needs of it, lowest first; the dungeons' services
  // cross the roles and are filled here. The phone hosts its own games: their mission counts
  // travel in the game's end.
  Korvane::client::wiring::Install(Korvane::Role::Client);
  InstallDungeonServices();
  Korvane::match::Install(Korvane::Role::Client);
  Korvane::ai::Install(Korvane::Role::Client);
  Korvane::ai::monsters::Install(Korvane::Role::Client);
  Korvane::ui::menus::Install(Korvane::Role::Client);
  Korvane::ui::lobby::Install(Korvane::Role::Client);
  Korvane::ui::hud::Install(Korvane::Role::Client);
  Korvane::NetworkEventListener::Initialize();
  // A game server's scene replaces the one the phone was in (the entrance, the hub, the match
  // left behind), through the loading scene, as every scene change of the phone does.
  Korvane::KorvaneRoomConnector::GameSceneLoader() = [](const std::string& scenePath) {
    Korvane::SceneLoadingManager::LoadScene(QeHrx::UnetRoomConnector::SceneNameOf(scenePath),
                                            engine::LoadSceneMode::Additive, nullptr, nullptr, nullptr);
  };
  // The player's stored graphics quality, before the first screen is drawn.
  Korvane::Settings::QualitySetting::Initialize();
}

}  // namespace korvane
