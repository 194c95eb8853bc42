/*
 * Turns command-line arguments into the current world's options and applies them to the running
 * process. Initialize has to come before the Start methods of the two components, since each reads
 * the options once at that moment and does not follow later changes.
 */
#include "gameserver/hosting/spawned_process_options.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/world_local.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/net/hrx.h"

namespace Korvane {
namespace {

engine::WorldLocal<KorvaneSpawnedProcessOptions> currentOptions;

}  // namespace

KorvaneSpawnedProcessOptions& KorvaneSpawnedProcessOptions::Current() { return currentOptions.Get(); }

void KorvaneSpawnedProcessOptions::Initialize() {
  if (!engine::Application::isPlaying()) return;
  const auto& args = Vessik::MasterServer::Hrx::Args();
  // Filled as a local copy and stored only at the end, so an argument that throws leaves the
  // current options untouched. Arguments that are absent keep the struct's defaults.
  KorvaneSpawnedProcessOptions options;
  options.isSpawnedProccess = Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess();
  if (args.IsProvided(FramerateArgument)) options.framerate = args.ExtractValueInt(FramerateArgument, -1);
  if (args.IsProvided(CharacterFramerateArgument)) {
    // The argument is a rate and the option an interval in seconds: 20 updates per second become
    // 0.05.
    options.characterUpdateInterval = 1.0F / static_cast<float>(args.ExtractValueInt(CharacterFramerateArgument, -1));
  }
  if (args.IsProvided(CharacterPhysicsFramerateArgument)) {
    options.characterPhysicsUpdateInterval =
        1.0F / static_cast<float>(args.ExtractValueInt(CharacterPhysicsFramerateArgument, -1));
  }
  currentOptions.Get() = options;
}

void ApplyServerFramerate() { engine::Application::SetTargetFrameRate(KorvaneSpawnedProcessOptions::Current().framerate); }

void SetServerFramerate::Start() { ApplyServerFramerate(); }

// Destroys the whole game object that carries the component, not just the component.
void DestroyIfSpawnedProcess::Start() {
  if (KorvaneSpawnedProcessOptions::Current().isSpawnedProccess) engine::Object::Destroy(gameObject());
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SetServerFramerate)
KORVANE_DEFINE_TYPE(Korvane::DestroyIfSpawnedProcess)
