#pragma once
// The hub's process terminator as the game network manager reaches it. The terminator lives
// in the hosting layer above; a hub's terminator fills this world's slot while it runs, and
// the slot is empty in every other process.

namespace Korvane {

class ISafeZoneTermination {
 public:
  virtual ~ISafeZoneTermination() = default;
  // After the engine's bad-message error: end `delay` seconds from now (unless a player joins
  // first) without asking the master about other hubs.
  virtual void EndAfterServerError(float delay) = 0;

  static ISafeZoneTermination*& Current();
};

}  // namespace Korvane
