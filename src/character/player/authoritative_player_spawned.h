#pragma once
// The word the player motors give once the local player's own character is set up. The
// characters cannot name the network managers above them, so the world's game network manager
// fills this notice while it lives and empties it as it goes; with none filled the word is
// lost, which a character outside any networked scene (a test rig, a preview) is fine with.

#include <functional>
#include <utility>

#include "engine/core/world_local.h"

namespace Korvane {

struct AuthoritativePlayerSpawned {
  // `owner` names who filled it, so that a manager going after another took its place leaves
  // the newer one's notice in place.
  static void Install(const void* owner, std::function<void()> notify) {
    slot.Get() = Slot{owner, std::move(notify)};
  }
  static void Uninstall(const void* owner) {
    if (slot.Get().owner == owner) slot.Get() = Slot{};
  }
  static void Notify() {
    // A copy: what it calls may replace the notice.
    if (const std::function<void()> notify = slot.Get().notify) notify();
  }

 private:
  struct Slot {
    const void* owner = nullptr;
    std::function<void()> notify;
  };
  static inline engine::WorldLocal<Slot> slot;
};

}  // namespace Korvane
