// korvane: one program, several roles. The framework's command line picks them:
// "-hrxStartMaster" (master server), "-hrxStartSpawner" (spawner), "-hrxSpawnCode <code>"
// (a game server started by a spawner). Every role runs on the engine's realtime loop.
// The engine flags "-batchmode", "-nographics" and "-silent-crashes" are accepted and
// ignored here.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/main_thread.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/world.h"

namespace {

struct Roles {
  bool master = false;
  bool spawner = false;
  bool gameServer = false;  // given a spawn code
  bool any() const { return master || spawner || gameServer; }
};

Roles ReadRoles(const std::vector<std::string>& args) {
  Roles roles;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "-hrxStartMaster") roles.master = true;
    else if (a == "-hrxStartSpawner") roles.spawner = true;
    else if (a == "-hrxSpawnCode" && i + 1 < args.size()) roles.gameServer = true;
  }
  return roles;
}

// Runs on the first frame.
void StartUp(const Roles& roles) {
  if (!roles.any()) {
    engine::Debug::Log("korvane: no role given (-hrxStartMaster, -hrxStartSpawner or -hrxSpawnCode); quitting");
    engine::Application::Quit();
    return;
  }
  engine::Debug::LogError("korvane: the requested role is not part of this build; quitting");
  engine::Application::Quit();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const Roles roles = ReadRoles(args);

  engine::World world;
  engine::World::Scope scope(world);
  engine::Application::SetCommandLineArgs(args);
  bool batchMode = false;
  for (const std::string& a : args) batchMode |= a == "-batchmode";
  engine::Application::SetBatchMode(batchMode);
  engine::Application::SetPlatform(roles.master || roles.spawner || roles.gameServer
                                       ? engine::RuntimePlatform::LinuxServer
                                       : engine::RuntimePlatform::Android);

  bool failed = false;
  world.Post([&] {
    StartUp(roles);
    failed = roles.any();
  });
  const int code = engine::RealtimeLoop(world).Run();
  return failed ? 1 : code;
}
