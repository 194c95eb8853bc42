#pragma once
// The phone's room connectors: each scene that can receive an access holds one. The base
// turns a room access granted by the master into a running connection: it loads the access's
// scene first when told to (the connector of the loaded scene then picks the access up when
// its scene starts), starts the network manager's client, waits `connectionTimeout` seconds
// for the connection and loads `connectionFailedScene` when it does not come, or
// `disconnectedScene` when an established one drops. The game's connector adds the two games
// the phone hosts itself, a solo player-versus-environment game of one level and the single
// safe zone, and watches them the same way.
//
// Waiting accesses are per world and survive a scene change. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "gameserver/network/korvane_network_manager.h"
#include "masterserver/modules/rooms/room_connector.h"

namespace QeHrx {

class UnetRoomConnector : public Vessik::MasterServer::RoomConnector {
  KORVANE_DECLARE_TYPE(UnetRoomConnector, Vessik::MasterServer::RoomConnector, "QeHrx.UnetRoomConnector")

 public:
  // The access waiting for the next scene's connector.
  static std::optional<Vessik::MasterServer::RoomAccessPacket>& roomAccessPacket();
  static void ClearRoomAccessPacket() { roomAccessPacket().reset(); }

  // Null: the world's network manager.
  QeUnetHrxNetworkManager* networkManager = nullptr;
  float connectionTimeout = 30;
  bool switchScenesIfWrongScene = true;
  bool alwaysSwitchSceneWhenConnectedToGame = true;
  // Empty: not set.
  std::string connectionFailedScene;
  std::string disconnectedScene;
  bool autoDisconnectFromMasterServer = false;

  static void DeclareFields(engine::Fields<UnetRoomConnector>& f) {
    f.Field("connectionTimeout", &UnetRoomConnector::connectionTimeout)
        .Field("switchScenesIfWrongScene", &UnetRoomConnector::switchScenesIfWrongScene)
        .Field("alwaysSwitchSceneWhenConnectedToGame", &UnetRoomConnector::alwaysSwitchSceneWhenConnectedToGame)
        .Field("connectionFailedScene", &UnetRoomConnector::connectionFailedScene)
        .Field("disconnectedScene", &UnetRoomConnector::disconnectedScene)
        .Field("autoDisconnectFromMasterServer", &UnetRoomConnector::autoDisconnectFromMasterServer);
  }

  void ConnectToGame(const Vessik::MasterServer::RoomAccessPacket& access) override;
  virtual void LoadScene(const std::string& scenePath);
  virtual void InternalConnectToGame(const Vessik::MasterServer::RoomAccessPacket& access);
  virtual void OnFailedToConnect();

  bool isWaiting() const { return wait_.has_value(); }
  // The registered scene a game server's scene path names (see the definition).
  static std::string SceneNameOf(const std::string& scenePath);

 protected:
  void Start() override;
  void Update() override;

  QeUnetHrxNetworkManager* Manager() const;
  bool ShouldSwitchScene(const std::string& scenePath) const;
  // Starts a wait for the manager's client; `quiet`: the local games' watch, which logs
  // nothing and leaves the master connection alone.
  void StartWait(std::optional<Vessik::MasterServer::RoomAccessPacket> access, bool quiet);

 private:
  struct Wait {
    std::optional<Vessik::MasterServer::RoomAccessPacket> access;
    bool quiet = false;
    bool started = false;
    bool connected = false;
    double remaining = 0;
  };
  void StepWait();
  void DisconnectFromMaster();

  std::optional<Wait> wait_;
};

}  // namespace QeHrx

namespace Korvane {

class KorvaneRoomConnector : public QeHrx::UnetRoomConnector {
  KORVANE_DECLARE_TYPE(KorvaneRoomConnector, QeHrx::UnetRoomConnector, "Korvane.KorvaneRoomConnector")

 public:
  struct Waiting {
    std::optional<PveSoloGameAccessPacket> pveSoloGameAccess;
    std::optional<SingleSafeZoneAccessPacket> singleSafeZoneGameAccess;
  };
  static Waiting& waiting();
  // How the game loads a scene (its scene loading manager, additively); without it the
  // engine loads it additively.
  static std::function<void(const std::string& scenePath)>& GameSceneLoader();

  // The scene's connector, if it is the game's, starts the local game; else nothing.
  static void AccessPveSoloGmae(const PveSoloGameAccessPacket& access);
  static void AccessSingleSafeZoneGmae(const SingleSafeZoneAccessPacket& access);
  static void ClearKorvaneGameAccess();

  void ConnectToGame(const Vessik::MasterServer::RoomAccessPacket& access) override;
  void LoadScene(const std::string& scenePath) override;
  // A level the content does not hold starts nothing.
  void StartPveSoloGame(const PveSoloGameAccessPacket& access);
  // Without a safe-zone mode in the game settings there is no scene to host it in: logged.
  void StartSingleSafeZoneGame(const SingleSafeZoneAccessPacket& access);
  virtual void InternalStartPveSoloGame(const PveSoloGameAccessPacket& access);
  virtual void InternalStartSingleSafeZoneGame(const SingleSafeZoneAccessPacket& access);

 protected:
  void Start() override;
};

}  // namespace Korvane
