#pragma once
// SingleUnitSpawner: a networked object that, once spawned on the serving side (the game
// server or the phone's own host), makes one instance of its template at its own position
// and rotation and spawns it to every client. It replicates no state of its own. A client
// that is handed authority over it does not spawn: only the server may, so the request is
// refused and logged, and every client sees exactly the one copy. A missing template is
// logged and spawns nothing. Main thread only.

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/net/network_behaviour.h"

class SingleUnitSpawner : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(SingleUnitSpawner, engine::NetworkBehaviour, "SingleUnitSpawner")

 public:
  static constexpr const char* kRefused = "SingleUnitSpawner: a client does not spawn units; only the server does";

  engine::Ref<engine::GameObject> unitPrefab;

  engine::GameObject* spawned() const { return spawned_.Get(); }

  static void DeclareFields(engine::Fields<SingleUnitSpawner>& f) { f.Field("unitPrefab", &SingleUnitSpawner::unitPrefab); }

  float GetNetworkSendInterval() const override { return 0; }

 protected:
  void OnStartServer() override;
  void OnStartAuthority() override;

 private:
  void SpawnUnit();
  engine::Ref<engine::GameObject> spawned_;
  bool done_ = false;
};
