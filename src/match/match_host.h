#pragma once
// The network manager of the world's own match host (the phone hosting a game for itself), for
// the rules that adjust it: the training match takes no second player. The host's manager
// registers itself as it wakes and goes as it is destroyed; none while the world hosts no game
// of its own (a dedicated game server keeps its limits).

#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/net/network_manager.h"

namespace Korvane {

struct MatchHost {
  static engine::NetworkManager* networkManager() { return slot.Get().Get(); }
  static void Register(engine::NetworkManager* manager) { slot.Get() = engine::Ref<engine::NetworkManager>(manager); }
  static void Unregister(engine::NetworkManager* manager) {
    if (slot.Get().Get() == manager) slot.Get() = engine::Ref<engine::NetworkManager>();
  }

 private:
  static inline engine::WorldLocal<engine::Ref<engine::NetworkManager>> slot;
};

}  // namespace Korvane
