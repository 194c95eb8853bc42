#pragma once
// The base of the client's scene component that takes a granted room access and connects to
// the game server it names. At most one is live per world: the last one made.

#include "engine/core/behaviour.h"
#include "engine/core/world_local.h"
#include "masterserver/modules/rooms/room_access_packets.h"

namespace Vessik::MasterServer {

class RoomConnector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RoomConnector, engine::Behaviour, "Vessik.MasterServer.RoomConnector")

 public:
  // The live connector of the current world, or null.
  static RoomConnector* Instance() { return instance.Get(); }

  // Hands the access to the live connector; without one, logs an error and does nothing.
  static void Connect(const RoomAccessPacket& access);

  virtual void ConnectToGame(const RoomAccessPacket& access) = 0;

 protected:
  RoomConnector() = default;
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::WorldLocal<RoomConnector*> instance;
};

}  // namespace Vessik::MasterServer
