/*
 * Keeps the current world's connector in a slot that Awake fills and OnDestroy empties, and routes
 * a static call through it to the derived class's connection code.
 */
#include "masterserver/modules/rooms/room_connector.h"

#include "engine/core/debug.h"

namespace Vessik::MasterServer {

// Replaces an earlier connector without telling it.
void RoomConnector::Awake() { instance.Get() = this; }

void RoomConnector::OnDestroy() {
  // A newer connector may have taken over meanwhile.
  if (instance.Get() == this) instance.Get() = nullptr;
}

void RoomConnector::Connect(const RoomAccessPacket& access) {
  RoomConnector* connector = instance.Get();
  if (!connector) {
    engine::Debug::LogError("Failed to connect to game server. No Game Connector was found in the scene");
    return;
  }
  connector->ConnectToGame(access);
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::RoomConnector)
