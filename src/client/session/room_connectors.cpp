/*
 * Brings the client from a granted access to a running, watched game, either a room of the master
 * or a game hosted on the phone. A request is first stored in a per-world slot; then its scene is
 * loaded, where that scene's connector takes the request up in Start, or the game starts in place.
 * The Internal methods empty the slot, start the network manager and open a wait, which Update
 * steps until the connection times out or drops. The game's connector clears the slots before it
 * stores a new request, so a stale one is not started later.
 */
#include "client/session/room_connectors.h"

#include "content/items/databases.h"
#include "content/settings/settings_documents.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "gameserver/network/server_match_settings.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx.h"

namespace QeHrx {

namespace ms = Vessik::MasterServer;

namespace {
engine::WorldLocal<std::optional<ms::RoomAccessPacket>> waitingAccess;
}

// A game server names its scene by the path of its mode table ("scenes/Arena"); the phone
// registers scenes by name, with the path of their file. A path resolves to the scene whose
// file it ends, without the extension; anything else stays as it is.
std::string UnetRoomConnector::SceneNameOf(const std::string& scenePath) {
  if (scenePath.empty()) return scenePath;
  if (const int index = engine::SceneRegistry::IndexOf(scenePath); index >= 0) {
    return engine::SceneRegistry::GetNameAt(index);
  }
  for (int index = 0; index < engine::SceneRegistry::count(); ++index) {
    std::string path = engine::SceneRegistry::GetPathAt(index);
    // Only a dot after the last slash begins an extension: "maps/Arena.unity" loses its ending,
    // while "maps.v2/Arena" stays whole.
    if (const auto dot = path.rfind('.'); dot != std::string::npos && path.find('/', dot) == std::string::npos) {
      path.resize(dot);
    }
    // The match must begin at a folder boundary: "scenes/Arena" fits "Assets/scenes/Arena", where
    // the character at 19 - 12 - 1 = 6 is a slash, but not "Assets/myscenes/Arena". The size test
    // comes first and keeps that index in range. The first fitting scene in registry order wins.
    const bool atFolder = path.size() > scenePath.size() && path[path.size() - scenePath.size() - 1] == '/';
    if (path == scenePath || (atFolder && path.ends_with(scenePath))) return engine::SceneRegistry::GetNameAt(index);
  }
  return scenePath;
}

std::optional<ms::RoomAccessPacket>& UnetRoomConnector::roomAccessPacket() { return waitingAccess.Get(); }

QeUnetHrxNetworkManager* UnetRoomConnector::Manager() const {
  return networkManager ? networkManager : QeUnetHrxNetworkManager::instance();
}

bool UnetRoomConnector::ShouldSwitchScene(const std::string& scenePath) const {
  // With the "always" flag set the scene is loaded even when it is already the active one;
  // otherwise the resolved name is compared, since the active scene is known by name and not by
  // path.
  return alwaysSwitchSceneWhenConnectedToGame ||
         (switchScenesIfWrongScene && engine::SceneManager::GetActiveScene().name() != SceneNameOf(scenePath));
}

void UnetRoomConnector::ConnectToGame(const ms::RoomAccessPacket& access) {
  // Stored before the choice below: after a scene load this slot is how the next connector learns
  // of the access.
  roomAccessPacket() = access;
  QeUnetHrxNetworkManager::RememberRoomAccess(access);
  if (ShouldSwitchScene(access.SceneName)) {
    LoadScene(access.SceneName);
  } else {
    InternalConnectToGame(access);
  }
}

void UnetRoomConnector::LoadScene(const std::string& scenePath) {
  engine::SceneManager::LoadScene(SceneNameOf(scenePath));
}

void UnetRoomConnector::Start() {
  // A copy: connecting clears the waiting access.
  if (const auto access = roomAccessPacket()) InternalConnectToGame(*access);
}

void UnetRoomConnector::InternalConnectToGame(const ms::RoomAccessPacket& access) {
  QeUnetHrxNetworkManager* manager = Manager();
  // Leaves before the slot is cleared, so without a manager the access goes on waiting.
  if (!manager) return;
  // Emptied before the client starts, so a connector that starts later does not connect a second
  // time with the same access.
  ClearRoomAccessPacket();
  engine::Debug::Log("Trying to connect to server at address: " + access.RoomIp + ":" + std::to_string(access.RoomPort));
  // A client that is already connected is kept and only watched from here on.
  if (!manager->client() || !manager->client()->isConnected()) manager->StartClient(access);
  StartWait(access, false);
}

void UnetRoomConnector::StartWait(std::optional<ms::RoomAccessPacket> access, bool quiet) {
  // Replaces a wait still running: a connector watches one connection at a time. The countdown is
  // filled in by the first step, not here.
  wait_ = Wait{std::move(access), quiet};
}

void UnetRoomConnector::OnFailedToConnect() {
  if (!connectionFailedScene.empty()) LoadScene(connectionFailedScene);
}

void UnetRoomConnector::DisconnectFromMaster() {
  engine::Debug::Log("Disconnect From Master Server");
  if (const auto& master = ms::Hrx::Connection()) master->Disconnect();
}

void UnetRoomConnector::Update() {
  if (wait_) StepWait();
}

void UnetRoomConnector::StepWait() {
  Wait& wait = *wait_;
  QeUnetHrxNetworkManager* manager = Manager();
  // A missing manager or client counts as not connected, so such a wait runs into the timeout or,
  // once connected, into the drop.
  const bool connected = manager && manager->client() && manager->client()->isConnected();
  if (!wait.started) {
    wait.started = true;
    // The first step sets the countdown and takes nothing off it, so the frame time that led up to
    // it is not charged to the connection.
    wait.remaining = connectionTimeout;
    if (!wait.quiet && manager) {
      engine::Debug::Log("Connecting to game server... " + manager->networkAddress + ":" +
                         std::to_string(manager->networkPort));
    }
  } else if (!wait.connected && !connected) {
    wait.remaining -= engine::Time::deltaTime();
  }
  if (!wait.connected) {
    if (connected) {
      wait.connected = true;
      if (!wait.quiet) engine::Debug::Log("Connected To Unet Room");
      return;
    }
    // Strictly below zero: with a timeout of 30 and frames of 0.5 s, sixty deductions reach 0 and
    // still wait, and the next one, at -0.5, fails.
    if (wait.remaining < 0) {
      // Copied out because the reset below destroys the wait that the reference points to; the log
      // has to read the access before that too.
      const bool quiet = wait.quiet;
      if (!quiet) {
        engine::Debug::Log("Connection Timeouted: " + (wait.access ? wait.access->ToString() : std::string()));
      }
      // Dropped before the calls that follow, so a wait begun by an override of OnFailedToConnect
      // is not wiped out afterwards.
      wait_.reset();
      if (manager) manager->StopClient();
      if (!quiet && autoDisconnectFromMasterServer) DisconnectFromMaster();
      OnFailedToConnect();
    }
    return;
  }
  // Reached only after a connection was established, so being unconnected here is a drop and not a
  // slow start; the timeout no longer applies.
  if (connected) return;
  const bool quiet = wait.quiet;
  wait_.reset();
  if (!quiet) engine::Debug::Log("Disconnected From Unet Room");
  // With no scene to go to, a drop only ends the wait, and the master connection stays whatever
  // autoDisconnectFromMasterServer says. The timeout above disconnects without asking for a scene.
  if (disconnectedScene.empty()) return;
  if (!quiet && autoDisconnectFromMasterServer) DisconnectFromMaster();
  LoadScene(disconnectedScene);
}

}  // namespace QeHrx

namespace Korvane {

namespace ms = Vessik::MasterServer;

namespace {
engine::WorldLocal<KorvaneRoomConnector::Waiting> waitingLocal;
engine::WorldLocal<std::function<void(const std::string&)>> sceneLoader;

KorvaneRoomConnector* GameConnector() {
  // Null when the world has no connector or one of another class; the callers then do nothing.
  return dynamic_cast<KorvaneRoomConnector*>(ms::RoomConnector::Instance());
}
}  // namespace

KorvaneRoomConnector::Waiting& KorvaneRoomConnector::waiting() { return waitingLocal.Get(); }

std::function<void(const std::string&)>& KorvaneRoomConnector::GameSceneLoader() { return sceneLoader.Get(); }

void KorvaneRoomConnector::AccessPveSoloGmae(const PveSoloGameAccessPacket& access) {
  if (KorvaneRoomConnector* connector = GameConnector()) connector->StartPveSoloGame(access);
}

void KorvaneRoomConnector::AccessSingleSafeZoneGmae(const SingleSafeZoneAccessPacket& access) {
  if (KorvaneRoomConnector* connector = GameConnector()) connector->StartSingleSafeZoneGame(access);
}

void KorvaneRoomConnector::ClearKorvaneGameAccess() {
  ClearRoomAccessPacket();
  waiting() = {};
}

void KorvaneRoomConnector::ConnectToGame(const ms::RoomAccessPacket& access) {
  engine::Debug::Log("[ConnectToGame] " + access.RoomIp + ":" + std::to_string(access.RoomPort));
  // Clears the waiting local games as well; the base then stores the room access anew.
  ClearKorvaneGameAccess();
  UnetRoomConnector::ConnectToGame(access);
}

void KorvaneRoomConnector::LoadScene(const std::string& scenePath) {
  // An installed loader takes over entirely and gets the unresolved path. The base loads its
  // failure and disconnect scenes through this override too.
  if (const auto& loader = GameSceneLoader()) return loader(scenePath);
  engine::SceneManager::LoadScene(SceneNameOf(scenePath), engine::LoadSceneMode::Additive);
}

void KorvaneRoomConnector::StartPveSoloGame(const PveSoloGameAccessPacket& access) {
  const GameLevelDatabase* levels = GameLevelDatabase::instance();
  const auto* level = levels ? dynamic_cast<const GameLevel*>(levels->GetItemByID(access.gameLevelId)) : nullptr;
  // A missing database, an unknown id or an item that is no level ends here, before the slots are
  // cleared, so an earlier waiting access survives.
  if (!level) return;
  ClearKorvaneGameAccess();
  waiting().pveSoloGameAccess = access;
  if (ShouldSwitchScene(level->scenePath)) {
    // Set before the load begins, so the level is already chosen when the new scene starts.
    ServerMatchSettings::Current().SetServerGameLevelId(access.gameLevelId);
    LoadScene(level->scenePath);
  } else {
    InternalStartPveSoloGame(access);
  }
}

void KorvaneRoomConnector::StartSingleSafeZoneGame(const SingleSafeZoneAccessPacket& access) {
  ClearKorvaneGameAccess();
  waiting().singleSafeZoneGameAccess = access;
  std::optional<std::string> scene;
  if (const KorvaneGameSettings* settings = KorvaneGameSettings::instance()) {
    for (const GameModeSetting& mode : settings->gameModeSettings) {
      if (mode.mapType != MapType::SafeZone) continue;
      // The first safe-zone mode decides, with its first map. If it lists none the search still
      // ends, and the error below is logged.
      if (!mode.gameMapSettings.empty()) scene = mode.gameMapSettings.front().scenePath;
      break;
    }
  }
  if (!scene) {
    engine::Debug::LogError("No safe-zone game mode in the game settings: the single safe zone has no scene");
    return;
  }
  if (ShouldSwitchScene(*scene)) {
    LoadScene(*scene);
  } else {
    InternalStartSingleSafeZoneGame(access);
  }
}

void KorvaneRoomConnector::Start() {
  // The room access goes first, then the solo game, then the safe zone.
  UnetRoomConnector::Start();
  // Copies: starting clears the waiting access.
  if (const auto solo = waiting().pveSoloGameAccess) {
    InternalStartPveSoloGame(*solo);
  } else if (const auto zone = waiting().singleSafeZoneGameAccess) {
    InternalStartSingleSafeZoneGame(*zone);
  }
}

void KorvaneRoomConnector::InternalStartPveSoloGame(const PveSoloGameAccessPacket& access) {
  engine::Debug::Log("[PVE]");
  // The local games need the game's own manager class; with another one the access is left
  // waiting, since the slot is emptied only after this test.
  auto* manager = dynamic_cast<KorvaneNetworkManager*>(Manager());
  if (!manager) return;
  waiting().pveSoloGameAccess.reset();
  manager->StartPveSoloGame(access);
  StartWait(std::nullopt, true);
}

void KorvaneRoomConnector::InternalStartSingleSafeZoneGame(const SingleSafeZoneAccessPacket& access) {
  engine::Debug::Log("[SafeZone]");
  auto* manager = dynamic_cast<KorvaneNetworkManager*>(Manager());
  if (!manager) return;
  waiting().singleSafeZoneGameAccess.reset();
  manager->StartSingleSafeZoneGame(access);
  // No access is passed, as there is no room; the wait only watches the manager's client.
  StartWait(std::nullopt, true);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(QeHrx::UnetRoomConnector)
KORVANE_DEFINE_TYPE(Korvane::KorvaneRoomConnector)
