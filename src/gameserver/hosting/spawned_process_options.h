#pragma once
// The values a spawned game server reads from its command line once, when the application
// starts, and that the character updates read afterwards: whether this process is a spawned
// game server, its frame rate and the intervals of the character and character-physics
// updates. Per world; defaults until Initialize runs.
//
// The scene components beside them: SetServerFramerate applies the frame rate, and
// DestroyIfSpawnedProcess removes client-only objects from a spawned game server.

#include <cstdint>
#include <string_view>

#include "engine/core/behaviour.h"

namespace Korvane {

struct KorvaneSpawnedProcessOptions {
  static constexpr std::string_view FramerateArgument = "-framerate";
  static constexpr std::string_view CharacterFramerateArgument = "-characterFramerate";
  static constexpr std::string_view CharacterPhysicsFramerateArgument = "-characterPhysicsFramerate";

  bool isSpawnedProccess = false;
  std::int32_t framerate = 30;
  float characterUpdateInterval = 1.0F / 30.0F;
  float characterPhysicsUpdateInterval = 1.0F / 30.0F;

  // The current world's options.
  static KorvaneSpawnedProcessOptions& Current();
  // Reads them from the current world's command line; does nothing while the application is
  // not playing. A value that is not a decimal 32-bit integer throws std::invalid_argument
  // naming the argument, so that the caller can refuse to start.
  static void Initialize();
};

class SetServerFramerate : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SetServerFramerate, engine::Behaviour, "Korvane.SetServerFramerate")

 protected:
  void Start() override;
};

class DestroyIfSpawnedProcess : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(DestroyIfSpawnedProcess, engine::Behaviour, "Korvane.DestroyIfSpawnedProcess")

 protected:
  void Start() override;
};

// Switches vertical synchronisation off (a headless world has none) and aims for the
// options' frame rate.
void ApplyServerFramerate();

}  // namespace Korvane
