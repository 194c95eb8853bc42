#include "masterserver/modules/spawners/spawner_controller.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "masterserver/modules/master_settings.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/modules/spawners/spawn_option_rules.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/hrx_op_codes.h"

namespace Vessik::MasterServer {

using Networking::HrxDictKeys;
using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

// How long a process asked to end may take to end on its own before it is killed: a game
// server that ended its match may still be writing its logs and freeing its memory, and a
// busy machine stretches that well past a second.
constexpr std::chrono::milliseconds KillGrace{5000};

// The world's running processes. Watcher threads reach the main thread through `Post`,
// which does nothing once the world is gone.
struct SpawnerController::ProcessTable {
  std::mutex lock;
  std::map<std::int32_t, std::shared_ptr<engine::ChildProcess>> processes;
  // Spawn ids whose watcher has not stored its process yet, and those of them that a kill
  // reached meanwhile: their process dies as soon as it exists.
  std::set<std::int32_t> starting;
  std::set<std::int32_t> killWhenStarted;

  std::mutex worldLock;
  engine::World* world = nullptr;

  void Post(std::function<void()> work) {
    std::lock_guard guard(worldLock);
    if (world) world->Post(std::move(work));
  }
};

SpawnerController::TableHolder::TableHolder() : table(std::make_shared<ProcessTable>()) {
  table->world = &engine::World::Current();
}

SpawnerController::TableHolder::~TableHolder() {
  std::lock_guard guard(table->worldLock);
  table->world = nullptr;
}

std::shared_ptr<SpawnerController::ProcessTable> SpawnerController::Table() { return table_.Get().table; }

Networking::WqLogger& SpawnerController::Logger() { return Networking::LogManager::GetLogger("SpawnerController"); }

const std::vector<std::string_view>& SpawnerController::WithheldVariables() {
  static const std::vector<std::string_view> variables = {
      MasterSettings::SettingsVariable,   MasterSettings::SmtpPasswordVariable,
      MasterSettings::PasswordSaltVariable, MasterSettings::DbConnectionStringVariable,
      MasterSettings::PermissionKeysVariable, MasterSettings::TransferKeyVariable, SpawnerKeyVariable,
  };
  return variables;
}

// ---- the argument line

SpawnCommandLine SpawnCommandLine::Build(const SpawnRequestPacket& packet, const DefaultSpawnerConfig& settings,
                                         const HrxArgs& ownArgs, const std::string& masterIp,
                                         std::int32_t masterPort, std::int32_t assignedPort) {
  SpawnCommandLine result;
  result.line = " ";
  auto flag = [&](std::string_view name) {
    result.line.append(name).append(" ");
    result.arguments.emplace_back(name);
  };
  auto pair = [&](std::string_view name, const std::string& value) {
    result.line.append(name).append(" ").append(value).append(" ");
    result.arguments.emplace_back(name);
    result.arguments.push_back(value);
  };

  if (settings.SpawnInBatchmode && !ownArgs.IsProvided(HrxArgNames::DontSpawnInBatchmode)) {
    flag("-batchmode");
    flag("-nographics");
  }
  if (settings.SilentCrash && !ownArgs.IsProvided(HrxArgNames::DontSilentCrash)) flag("-silent-crashes");
  if (settings.AddWebGlFlag) flag(HrxArgNames::WebGl);
  if (auto scene = packet.Properties.find(std::string(HrxDictKeys::SceneName)); scene != packet.Properties.end()) {
    pair(HrxArgNames::LoadScene, scene->second);
  }
  pair(HrxArgNames::MasterIp, masterIp);
  pair(HrxArgNames::MasterPort, std::to_string(masterPort));
  pair(HrxArgNames::SpawnerId, std::to_string(packet.SpawnerId));
  pair(HrxArgNames::SpawnId, std::to_string(packet.SpawnId));
  pair(HrxArgNames::AssignedPort, std::to_string(assignedPort));
  pair(HrxArgNames::MachineIp, settings.MachineIp);
  if (ownArgs.IsProvided(HrxArgNames::DestroyUi)) flag(HrxArgNames::DestroyUi);

  result.maskedLine = result.line;
  const std::string codeName(HrxArgNames::SpawnCode);
  result.line += codeName + " \"" + packet.SpawnCode + "\" ";
  result.maskedLine += codeName + " \"" + MaskedCode + "\" ";
  result.arguments.push_back(codeName);
  result.arguments.push_back(packet.SpawnCode);

  result.line += packet.CustomArgs;
  result.maskedLine += packet.CustomArgs;
  for (std::string& argument : engine::SplitArguments(packet.CustomArgs)) {
    result.arguments.push_back(std::move(argument));
  }
  return result;
}

// ---- the controller

SpawnerController::SpawnerController(std::int32_t spawnerId, ConnectionPtr connection, SpawnerOptions options,
                                     std::weak_ptr<HrxSpawnersServer> api)
    : spawnerId_(spawnerId), connection_(std::move(connection)), options_(std::move(options)), api_(std::move(api)) {
  const HrxArgs ownArgs;
  settings_.MachineIp = options_.MachineIp;
  settings_.SpawnInBatchmode = ownArgs.IsProvided("-batchmode");
  settings_.SilentCrash = true;
  if (connection_) {
    settings_.MasterIp = connection_->ConnectionIp();
    settings_.MasterPort = connection_->ConnectionPort();
  }
  Logger().logLevel = Networking::LogLevel::Off;
  if (!connection_) return;

  std::weak_ptr<HrxSpawnersServer> weakApi = api_;
  connection_->SetHandler(HrxOpCodes::SpawnRequest, [weakApi](const IncommingMessagePtr& message) {
    SpawnRequestPacket packet;
    message->Deserialize(packet);
    Logger().Info("Received Spawn Request: " + std::to_string(packet.SpawnerId) + "|" +
                  std::to_string(packet.SpawnId) + "|" + packet.CustomArgs);
    auto api = weakApi.lock();
    auto controller = api ? api->GetController(packet.SpawnerId) : nullptr;
    if (!controller) {
      if (message->IsExpectingResponse()) message->Respond(SystemMsg::InternalServerError, ResponseStatus::NotHandled);
      return;
    }
    controller->HandleSpawnRequest(packet, message);
  });
  connection_->SetHandler(HrxOpCodes::KillSpawnedProcess, [weakApi](const IncommingMessagePtr& message) {
    KillSpawnedProcessPacket packet;
    message->Deserialize(packet);
    auto api = weakApi.lock();
    auto controller = api ? api->GetController(packet.SpawnerId) : nullptr;
    if (!controller) {
      if (message->IsExpectingResponse()) message->Respond(SystemMsg::InternalServerError, ResponseStatus::NotHandled);
      return;
    }
    controller->HandleKillRequest(packet.SpawnId);
    message->Respond(GetProcess(packet.SpawnId) ? ResponseStatus::Failed : ResponseStatus::Success);
  });
  connection_->SetHandler(HrxOpCodes::CompleteSpawnProcess, [](const IncommingMessagePtr& message) {
    const std::int32_t spawnId = message->AsInt();
    // The game server is ready: it gets its full share of the machine from now on.
    auto process = GetProcess(spawnId);
    if (!process) {
      Logger().Error("Process(" + std::to_string(spawnId) + ") not found");
      return;
    }
    if (!process->SetPriority(engine::ProcessPriority::Normal)) {
      Logger().Error("Could not set the priority of process " + std::to_string(process->Id()) + " to normal");
    }
  });
}

void SpawnerController::NotifyProcessStarted(std::int32_t spawnId, std::int32_t processId,
                                             const std::string& cmdArgs) {
  if (!connection_ || !connection_->IsConnected()) return;
  SpawnedProcessStartedPacket packet;
  packet.SpawnId = spawnId;
  packet.ProcessId = processId;
  packet.CmdArgs = cmdArgs;
  connection_->SendMessage(HrxOpCodes::ProcessStarted, packet);
}

void SpawnerController::NotifyProcessKilled(std::int32_t spawnId) {
  if (!connection_ || !connection_->IsConnected()) return;
  connection_->SendMessage(HrxOpCodes::ProcessKilled, spawnId);
}

void SpawnerController::HandleSpawnRequest(const SpawnRequestPacket& packet, const IncommingMessagePtr& message) {
  if (spawnRequestHandler_) {
    spawnRequestHandler_(packet, message);
  } else {
    DefaultSpawnRequestHandler(packet, message);
  }
}

void SpawnerController::HandleKillRequest(std::int32_t spawnId) {
  if (killRequestHandler_) {
    killRequestHandler_(spawnId);
  } else {
    DefaultKillRequestHandler(spawnId);
  }
}

std::string SpawnerController::OwnExecutable() const {
  const auto& args = engine::Application::GetCommandLineArgs();
  std::error_code error;
  if (!args.empty() && std::filesystem::is_regular_file(args.front(), error)) return args.front();
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

void SpawnerController::DefaultSpawnRequestHandler(const SpawnRequestPacket& packet,
                                                   const IncommingMessagePtr& message) {
  Logger().Debug("Default spawn handler started handling a request to spawn process: " +
                 std::to_string(packet.SpawnId) + " For " + std::to_string(packet.SpawnerId));
  auto api = api_.lock();
  auto controller = api ? api->GetController(packet.SpawnerId) : nullptr;
  if (!controller) {
    message->Respond(SystemMsg::FailedSpawnProcessSpawnerControllerNotFound, ResponseStatus::Failed);
    return;
  }
  // The scene name becomes an argument of the game server: only a plain name gets there.
  if (auto scene = packet.Properties.find(std::string(HrxDictKeys::SceneName));
      scene != packet.Properties.end() && !SpawnOptionRules::IsSafeSceneName(scene->second)) {
    Logger().Error("Refused to spawn process " + std::to_string(packet.SpawnId) + ": invalid scene name");
    message->Respond(ResponseStatus::Failed);
    return;
  }

  const std::int32_t port = api->GetAvailablePort();
  const std::string masterIp =
      settings_.MasterIp.empty() && connection_ ? connection_->ConnectionIp() : settings_.MasterIp;
  const std::int32_t masterPort =
      settings_.MasterPort < 0 && connection_ ? connection_->ConnectionPort() : settings_.MasterPort;

  std::string executable = settings_.ExecutablePath.empty() ? OwnExecutable() : settings_.ExecutablePath;
  if (auto path = packet.Properties.find(std::string(HrxDictKeys::ExecutablePath)); path != packet.Properties.end()) {
    executable = path->second;
  }
  if (!packet.OverrideExePath.empty()) executable = packet.OverrideExePath;

  const SpawnCommandLine commandLine =
      SpawnCommandLine::Build(packet, settings_, HrxArgs(), masterIp, masterPort, port);
  Logger().Info("Starting process with args: " + commandLine.maskedLine);

  const std::shared_ptr<ProcessTable> table = Table();
  const std::weak_ptr<SpawnerController> weakSelf = weak_from_this();
  const std::weak_ptr<HrxSpawnersServer> weakApi = api_;
  const std::int32_t spawnId = packet.SpawnId;
  const Networking::StringMap properties = packet.Properties;
  auto watch = [table, weakSelf, weakApi, spawnId, port, executable, properties, message,
                arguments = commandLine.arguments, line = commandLine.line]() {
    table->Post([] { Logger().Info("New thread started"); });
    std::string error;
    const std::shared_ptr<engine::ChildProcess> child =
        engine::ChildProcess::Start(executable, arguments, error, WithheldVariables());
    bool killedAtStart = false;
    {
      std::lock_guard guard(table->lock);
      table->starting.erase(spawnId);
      killedAtStart = table->killWhenStarted.erase(spawnId) > 0;
      if (child && !killedAtStart) table->processes[spawnId] = child;
    }
    if (child) {
      // A kill that came while the process was being started is carried out now; the
      // watcher then sees the end as with any kill.
      if (killedAtStart) child->Kill();
      // Until its game server is ready the process must not slow the ones already playing.
      child->SetPriority(engine::ProcessPriority::BelowNormal);
      const std::int32_t pid = child->Id();
      table->Post([weakSelf, spawnId, pid, properties, message, line] {
        Logger().Info("Process started. Spawn Id: " + std::to_string(spawnId) + ", pid: " + std::to_string(pid));
        SpawnResultPacket result;
        result.Properties = properties;
        message->Respond(result, ResponseStatus::Success);
        if (auto self = weakSelf.lock()) self->NotifyProcessStarted(spawnId, pid, line);
      });
      const int exitCode = child->Wait();
      table->Post([pid, spawnId, exitCode] {
        Logger().Info("Process Exited: " + std::to_string(pid));
        // Operators read why a match's process went without the controller's own log.
        engine::Debug::Log("Spawn " + std::to_string(spawnId) + ": its process ended with code " +
                           std::to_string(exitCode) + "; telling the master");
      });
    } else {
      table->Post([message, executable, error] {
        message->Respond(ResponseStatus::Failed);
        Logger().Error(
            "An exception was thrown while starting a process. Make sure that you have set a correct build path. "
            "We've tried to start a process at: '" +
            executable + "'. You can change it at 'SpawnerBehaviour' component");
        Logger().Error(error);
      });
    }
    {
      std::lock_guard guard(table->lock);
      auto it = table->processes.find(spawnId);
      if (it != table->processes.end() && it->second == child) table->processes.erase(it);
    }
    table->Post([weakSelf, weakApi, spawnId, port] {
      if (auto api = weakApi.lock()) api->ReleasePort(port);
      Logger().Info("Notifying about killed process with spawn id: " + std::to_string(spawnId));
      if (auto self = weakSelf.lock()) self->NotifyProcessKilled(spawnId);
    });
  };
  {
    std::lock_guard guard(table->lock);
    table->starting.insert(spawnId);
  }
  try {
    std::thread(std::move(watch)).detach();
  } catch (const std::system_error& error) {
    {
      std::lock_guard guard(table->lock);
      table->starting.erase(spawnId);
      table->killWhenStarted.erase(spawnId);
    }
    api->ReleasePort(port);
    message->Respond(error.what(), ResponseStatus::Error);
    Logger().Error(error.what());
  }
}

void SpawnerController::DefaultKillRequestHandler(std::int32_t spawnId) {
  Logger().Info("Default kill request handler started handling a request to kill a process: " +
                std::to_string(spawnId));
  std::shared_ptr<engine::ChildProcess> process;
  {
    const std::shared_ptr<ProcessTable> table = Table();
    std::lock_guard guard(table->lock);
    auto it = table->processes.find(spawnId);
    if (it != table->processes.end()) {
      process = it->second;
      table->processes.erase(it);
    } else if (table->starting.contains(spawnId)) {
      table->killWhenStarted.insert(spawnId);
    }
  }
  if (!process) return;
  // A game server that ends on its own leaves the master just before its process exits, and
  // the master then asks for the kill: a moment's grace lets the exit code be its own. One
  // still there after it is killed. The watcher sees the end and reports it.
  std::thread([process, table = Table()] {
    const auto until = std::chrono::steady_clock::now() + KillGrace;
    while (!process->HasExited() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!process->Kill() && !process->HasExited())
      table->Post([] { Logger().Error("Got error while killing a spawned process"); });
  }).detach();
}

void SpawnerController::KillAllProcessesSpawned() {
  Logger().Info("Kill Processes Spawned");
  std::vector<std::shared_ptr<engine::ChildProcess>> processes;
  {
    const std::shared_ptr<ProcessTable> table = Table();
    std::lock_guard guard(table->lock);
    for (const auto& [id, process] : table->processes) processes.push_back(process);
    table->killWhenStarted.insert(table->starting.begin(), table->starting.end());
  }
  for (const auto& process : processes) process->Kill();
}

std::shared_ptr<engine::ChildProcess> SpawnerController::GetProcess(std::int32_t spawnId) {
  const std::shared_ptr<ProcessTable> table = Table();
  std::lock_guard guard(table->lock);
  auto it = table->processes.find(spawnId);
  return it == table->processes.end() ? nullptr : it->second;
}

}  // namespace Vessik::MasterServer
