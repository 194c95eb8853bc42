// korvane: one program, several roles. The framework's command line picks them:
// "-hrxStartMaster" (master server), "-hrxStartSpawner" (spawner), "-hrxSpawnCode <code>"
// (a game server started by a spawner). Every role runs on the engine's realtime loop.
// The engine flags "-batchmode", "-nographics" and "-silent-crashes" are accepted and
// ignored here.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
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
#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/modules/hrx_auth_server.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/lobbies/hrx_lobbies_client.h"
#include "masterserver/modules/lobbies/hrx_lobbies_server.h"
#include "masterserver/modules/matchmaker/hrx_matchmaker_client.h"
#include "masterserver/modules/profiles/hrx_profiles_client.h"
#include "masterserver/modules/profiles/hrx_profiles_server.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/net/hrx_chat_client.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/net/hrx.h"

#include "client_role.h"
#include "game_server_role.h"
#include "master_role.h"
#include "replication_test_scene.h"
#include "spawner_role.h"

namespace {

namespace ms = Vessik::MasterServer;

struct Roles {
  bool master = false;
  bool spawner = false;
  bool gameServer = false;  // given a spawn code
  bool replicationTest = false;  // the test-only replication scene
  bool postNotice = false;  // the operator's notice command, and nothing else
  bool any() const { return master || spawner || gameServer || replicationTest; }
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
  roles.replicationTest = korvane::IsReplicationTestRun(args);
  return roles;
}

// ---- stopping on SIGINT / SIGTERM
//
// The handler may only do async-signal-safe things: it sets a flag and writes to the
// world's wake descriptor (an eventfd: write(2) is async-signal-safe), so the loop wakes
// and the next frame asks the application to quit.
std::atomic<bool> stopRequested{false};
std::atomic<int> wakeDescriptor{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
  stopRequested.store(true);
  const int fd = wakeDescriptor.load();
  if (fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
  }
}

void InstallStopSignals(engine::World& world) {
  wakeDescriptor.store(world.wakeDescriptor());
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  world.AddPhaseCallback(engine::FramePhase::Input, [] {
    static bool quitting = false;
    if (quitting || !stopRequested.load()) return;
    quitting = true;
    engine::Debug::Log("korvane: stopping");
    engine::Application::Quit();
  });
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

// The world's facade makes them when it is first used, each place in this order.
void InstallApiModules() {
  ms::HrxRoomsClient::Install();
  ms::HrxRoomsServer::Install();
  korvane::InstallSpawnerApis();
  ms::HrxMatchmakerClient::Install();
  ms::HrxAuthClient::Install();
  ms::HrxAuthServer::Install();
  ms::HrxChatClient::Install();
  ms::HrxLobbiesClient::Install();
  ms::HrxLobbiesServer::Install();
  ms::HrxProfilesClient::Install();
  ms::HrxProfilesServer::Install();
  // A server role's connection security only presents permission keys, which needs no salt.
  ms::HrxSecurity::Install(ms::SecuritySettings{});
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
  if (roles.replicationTest && !korvane::StartReplicationTest(engine::Application::GetCommandLineArgs())) {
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
    InstallApiModules();
    if (roles.any()) {
      // The transport resends and pings from its per-frame update, so an idle server still
      // needs frames; received data wakes the loop at once in between.
      engine::Application::SetTargetFrameRate(30);
      InstallStopSignals(world);
    } else {
      engine::Application::SetTargetFrameRate(60);
      InstallStopSignals(world);
    }

    world.Post([&] { StartUp(roles, master, failed); });
    engine::RealtimeLoop(world).Run();
    failed |= Korvane::ServerQuit::Failed();
    wakeDescriptor.store(-1);
  }
  // The world is gone (sockets closed, modules destroyed); the database closes last.
  master.databases.clear();
  return failed ? 1 : 0;
}
