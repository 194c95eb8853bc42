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
#include "masterserver/docdb/database.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/auth_database.h"
#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/chat/chat_module.h"
#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/net/hrx_chat_client.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/master_settings.h"
#include "masterserver/modules/smtp_mailer.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_client.h"

#include "game_server_role.h"
#include "spawner_role.h"

namespace {

namespace ms = Vessik::MasterServer;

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

// ---- the master role

struct MasterProcess {
  std::shared_ptr<ms::DocDb::Database> database;
  int port = 0;
  // The key of the deployment's game-server level, for a spawner in the same process.
  std::string gameServerKey;
};

// The game-server level: that of the strongest permission key the deployment hands out (its
// game servers' and spawners'). Asking who another peer is, registering a spawner and
// registering a room need it, so a peer that presented no key, or a weaker one, is refused.
// Without any key nobody gets there but the game servers a spawner started (their spawn
// code raises them to it).
std::int32_t GameServerPermissionLevel(const ms::MasterSettings& settings) {
  std::int32_t level = 1;
  for (const ms::PermissionEntry& entry : settings.permissionKeys) level = std::max(level, entry.PermissionLevel);
  return level;
}

std::string GameServerKey(const ms::MasterSettings& settings) {
  const std::int32_t level = GameServerPermissionLevel(settings);
  for (const ms::PermissionEntry& entry : settings.permissionKeys)
    if (entry.PermissionLevel == level) return entry.Key;
  return {};
}

// Without an SMTP host there is no mailer, and password resets fail with the module's code.
ms::Mailer* AddMailer(engine::GameObject& object, const ms::MasterSmtpSettings& smtp) {
  if (smtp.host.empty()) {
    engine::Debug::LogWarning("korvane: no SMTP host in the settings; password resets are refused");
    return nullptr;
  }
  auto* mailer = object.AddComponent<ms::SmtpMailer>();
  mailer->SmtpHost = smtp.host;
  mailer->SmtpPort = smtp.port;
  mailer->SmtpUsername = smtp.user;
  mailer->SmtpPassword = smtp.password;
  mailer->EmailFrom = smtp.from;
  mailer->SenderDisplayName = smtp.displayName;
  mailer->SmtpCaFile = smtp.caFile;
  return mailer;
}

// Runs on the first frame; false (after logging why) when the master cannot start.
bool StartMaster(MasterProcess& process) {
  const ms::HrxArgs& args = ms::Hrx::Args();
  if (!args.Errors().empty()) {
    engine::Debug::LogError("korvane: the command line has errors; the master server does not start");
    return false;
  }
  ms::MasterSettings settings;
  try {
    settings = ms::MasterSettings::Load(args);
  } catch (const ms::MasterSettingsError& error) {
    engine::Debug::LogError(std::string("korvane: master settings: ") + error.what());
    return false;
  }
  if (settings.source && !settings.fileFound) {
    engine::Debug::LogWarning("korvane: settings file " + settings.source->string() + " not found; using defaults");
  } else if (settings.source) {
    engine::Debug::Log("korvane: settings from " + settings.source->string());
  }

  const std::filesystem::path dataFolder =
      settings.dataFolder.empty() ? std::filesystem::path(engine::Application::persistentDataPath())
                                  : std::filesystem::path(settings.dataFolder);
  try {
    process.database = ms::DocDb::OpenDatabase(settings.dbConnectionString, dataFolder);
  } catch (const std::exception& error) {
    // The connection string may carry a password: the error names the backend's problem only.
    engine::Debug::LogError(std::string("korvane: cannot open the database: ") + error.what());
    return false;
  }
  ms::Hrx::Server().DbAccessors.SetAccessor<ms::DocDb::Database>(process.database);
  engine::Debug::Log("korvane: database: " + std::string(process.database->BackendName()));
  // The accounts store commits bursts of requests in groups; its own connection keeps
  // other stores' writes out of those groups (each is durable when its caller is told so).
  std::shared_ptr<ms::DocDb::Database> accountsDatabase;
  try {
    accountsDatabase = ms::DocDb::OpenDatabase(settings.dbConnectionString, dataFolder);
  } catch (const std::exception& error) {
    engine::Debug::LogError(std::string("korvane: cannot open the database: ") + error.what());
    return false;
  }
  ms::Hrx::Server().DbAccessors.SetAccessor<ms::IAuthDatabase>(std::make_shared<ms::AuthDbMongo>(accountsDatabase));

  // Settings first, then activation: the socket is made (and bound) in Awake.
  engine::GameObject* object = engine::GameObject::Create("MasterServer");
  object->SetActive(false);
  auto* master = object->AddComponent<ms::MasterServerBehaviour>();
  master->ApplySettings(settings);
  // On the master's own object, so the host finds the module when it starts and
  // initializes it.
  auto* accounts = object->AddComponent<ms::AuthModule>();
  accounts->GameVersion = settings.gameVersion;
  const std::int32_t gameServerLevel = GameServerPermissionLevel(settings);
  accounts->GetPeerDataPermissionsLevel = gameServerLevel;
  accounts->Security = settings.Security();
  accounts->mailer = AddMailer(*object, settings.smtp);
  object->AddComponent<ms::ChatModule>();
  korvane::AddSpawnersModule(*object, gameServerLevel, std::max(100, gameServerLevel));
  object->AddComponent<ms::RoomsModule>()->RegisterRoomPermissionLevel = gameServerLevel;
  object->SetActive(true);

  master->StartServer();
  if (!master->IsRunning()) {
    engine::Debug::LogError("korvane: the master server could not listen on " + settings.bindAddress + ":" +
                            std::to_string(master->Port));
    return false;
  }
  engine::Debug::Log("korvane: master server listening on " + settings.bindAddress + ":" +
                     std::to_string(master->ListeningPort()));
  process.port = master->ListeningPort();
  process.gameServerKey = GameServerKey(settings);
  return true;
}

// A spawner beside the master in this process talks to it over loopback with the master's
// own game-server key; a spawner on its own reads its key from the environment.
korvane::SpawnerSettings SpawnerSettingsFor(const Roles& roles, const MasterProcess& master) {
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
void StartUp(const Roles& roles, MasterProcess& master, bool& failed) {
  if (!roles.any()) {
    engine::Debug::Log("korvane: no role given (-hrxStartMaster, -hrxStartSpawner or -hrxSpawnCode); quitting");
    engine::Application::Quit();
    return;
  }
  if (roles.master && !StartMaster(master)) {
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
  // The facade asks for its API modules once, when a world first uses it. The connection
  // security of a server role only presents permission keys, which needs no salt.
  ms::HrxSecurity::Install(ms::SecuritySettings{});
  ms::HrxAuthClient::Install();
  ms::HrxChatClient::Install();
  ms::HrxRoomsClient::Install();
  ms::HrxRoomsServer::Install();
  korvane::InstallSpawnerApis();

  bool failed = false;
  MasterProcess master;
  {
    engine::World world;
    engine::World::Scope scope(world);
    engine::Application::SetCommandLineArgs(args);
    bool batchMode = false;
    for (const std::string& a : args) batchMode |= a == "-batchmode";
    engine::Application::SetBatchMode(batchMode);
    engine::Application::SetPlatform(roles.any() ? engine::RuntimePlatform::LinuxServer
                                                 : engine::RuntimePlatform::Android);
    if (roles.any()) {
      // The transport resends and pings from its per-frame update, so an idle server still
      // needs frames; received data wakes the loop at once in between.
      engine::Application::SetTargetFrameRate(30);
      InstallStopSignals(world);
    }

    world.Post([&] { StartUp(roles, master, failed); });
    engine::RealtimeLoop(world).Run();
    wakeDescriptor.store(-1);
  }
  // The world is gone (sockets closed, modules destroyed); the database closes last.
  master.database.reset();
  return failed ? 1 : 0;
}
