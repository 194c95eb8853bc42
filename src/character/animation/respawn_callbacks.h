#pragma once
// Components of a soldier that react to its respawn: first every OnRespawn, then every
// OnRespawnLate.

namespace Korvane {

class IRespawnCallbackReceiver {
 public:
  virtual ~IRespawnCallbackReceiver() = default;
  virtual void OnRespawn() = 0;
};

class IRespawnLateCallbackReceiver {
 public:
  virtual ~IRespawnLateCallbackReceiver() = default;
  virtual void OnRespawnLate() = 0;
};

}  // namespace Korvane
