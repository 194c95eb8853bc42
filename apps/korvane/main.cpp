// korvane: one program, several roles. The framework's command line picks them:
// "-hrxStartMaster" (master server), "-hrxStartSpawner" (spawner), "-hrxSpawnCode <code>"
// (a game server started by a spawner). Every role runs on the engine's realtime loop.
// The engine flags "-batchmode", "-nographics" and "-silent-crashes" are accepted and
// ignored here.

#include <cstdlib>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/main_thread.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/world.h"
#include "gameserver/network/server_quit.h"
#include "masterserver/net/hrx.h"

#include "api_modules.h"
#include "client_role.h"
#include "game_server_role.h"
#include "master_role.h"
#include "spawner_role.h"
#include "stop_signals.h"

namespace {

namespace ms = Vessik::MasterServer;

struct Roles {
  bool master = false;
  bool spawner = false;
  bool gameServer = false;  // given a spawn code
  bool postNotice = false;  // the operator's notice command, and nothing else
  bool any() const { return master || spawner || gameServer; }
};

Roles ReadRoles(const std::vector<std::string>& args) {
  Roles roles;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "-hrxStartMaster") roles.master = true;
    else if (a == "-hrxStartSpawner") roles.spawner = true;
    else if (a == "-hrxSpawnCode" && i + 1 < args.size()) roles.gameServer = true;
    else if (a == korvane::PostServerNoticeArgument) roles.postNotice = true;
  }
  return roles;
}

// A spawner beside the master in this process talks to it over loopback with the master's
// own game-server key; a spawner on its own reads its key from the environment.
korvane::SpawnerSettings SpawnerSettingsFor(const Roles& roles, const korvane::MasterProcess& master) {
  korvane::SpawnerSettings settings;
  const ms::HrxArgs& args = ms::Hrx::Args();
  if (roles.master) {
    if (!args.IsProvided(ms::HrxArgNames::MasterIp)) settings.masterIp = "127.0.0.1";
    if (!args.IsProvided(ms::HrxArgNames::MasterPort)) settings.masterPort = master.port;
    settings.permissionKey = master.gameServerKey;
  } else if (const char* key = std::getenv(korvane::SpawnerKeyVariable)) {
    settings.permissionKey = key;
  }
  return settings;
}

// Runs on the first frame.
void StartUp(const Roles& roles, korvane::MasterProcess& master, bool& failed) {
  if (roles.postNotice) {
    failed = !korvane::PostServerNotice(engine::Application::GetCommandLineArgs());
    engine::Application::Quit();
    return;
  }
  if (!roles.any()) {
    // Without a server role this is the client.
    if (!korvane::StartClient(engine::Application::GetCommandLineArgs(), failed)) {
      failed = true;
      engine::Application::Quit();
    }
    return;
  }
  master.withSpawner = roles.spawner;
  if (roles.master && !korvane::StartMaster(master)) {
    failed = true;
    engine::Application::Quit();
    return;
  }
  if (roles.spawner) korvane::StartSpawnerRole(SpawnerSettingsFor(roles, master));
  if (roles.gameServer && !roles.master && !roles.spawner && !korvane::StartGameServer()) {
    failed = true;
    engine::Application::Quit();
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const Roles roles = ReadRoles(args);
  bool failed = false;
  korvane::MasterProcess master;
  {
    engine::World world;
    engine::World::Scope scope(world);
    engine::Application::SetCommandLineArgs(args);
    bool batchMode = false;
    for (const std::string& a : args) batchMode |= a == "-batchmode";
    engine::Application::SetBatchMode(batchMode);
    engine::Application::SetPlatform(roles.any() ? engine::RuntimePlatform::LinuxServer
                                                 : engine::RuntimePlatform::Android);
    korvane::InstallApiModules();
    if (roles.any()) {
      // The transport resends and pings from its per-frame update, so an idle server still
      // needs frames; received data wakes the loop at once in between. A game server paces
      // its frames instead, by its frame-rate argument, once its scene is chosen.
      engine::Application::SetMinimumFrameRate(30);
      korvane::InstallStopSignals(world);
    } else {
      engine::Application::SetTargetFrameRate(60);
      korvane::InstallStopSignals(world);
    }

    world.Post([&] { StartUp(roles, master, failed); });
    engine::RealtimeLoop(world).Run();
    failed |= Korvane::ServerQuit::Failed();
    korvane::ClearStopSignals();
  }
  // The world is gone (sockets closed, modules destroyed); the database closes last.
  master.databases.clear();
  return failed ? 1 : 0;
}
