#pragma once
// The plain network manager of a scene that runs a game entirely on the phone, without the
// master server: at the scene's start it hosts on a random port (another one each frame
// until a host starts), waits for its own client, hands each added player to the match
// manager, and when its client stops, fails to connect in time or an earlier game's client
// stays connected too long, it stops and loads `diconnectScene` through the game's scene
// loading. The end-of-match screens call Disconnect beside the game network manager's.
// One wait for the own client runs at a time. Main thread only.

#include <string>

#include "engine/core/world_local.h"
#include "engine/net/network_manager.h"
#include "engine/routines/routine.h"

namespace Korvane {

class LocalNetworkManager : public engine::NetworkManager {
  KORVANE_DECLARE_TYPE(LocalNetworkManager, engine::NetworkManager, "Korvane.LocalNetworkManager")

 public:
  // Seconds of frame time the routine waits for an earlier game's client to go.
  static constexpr float EarlierClientWaitSeconds = 30;
  // The most connections the host takes.
  static constexpr int LocalMaxConnections = 100;

  static LocalNetworkManager* instance();

  std::string diconnectScene = "SafeZoneConnectingScene";
  bool startLocalGameAtStart = true;
  // Seconds of frame time the own client may take to connect.
  float connectionTimeout = 30;
  // The client the host start returned.
  engine::NetworkClient* hostClient = nullptr;

  // Starts the hosting routine, as the scene's start does.
  void ConnectToLocalGame();
  // Stops the host, the client or the server, whichever runs, then loads diconnectScene;
  // nothing when nothing runs.
  void Disconnect();
  // Starts unloading "LoadingScene"; a scene that is not there is no failure.
  void TryUnloadLoadingScene();

  void OnStartHost() override;
  void OnClientConnect(engine::NetworkConnection* conn) override;
  void OnServerAddPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId,
                         engine::NetworkReader* extra) override;
  void OnStopClient() override;

  static void DeclareFields(engine::Fields<LocalNetworkManager>& f) {
    f.Field("diconnectScene", &LocalNetworkManager::diconnectScene)
        .Field("startLocalGameAtStart", &LocalNetworkManager::startLocalGameAtStart)
        .Field("connectionTimeout", &LocalNetworkManager::connectionTimeout);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine Host();
  engine::Routine WaitForConnection();

  engine::RoutineHandle connectionWait_;
};

}  // namespace Korvane
