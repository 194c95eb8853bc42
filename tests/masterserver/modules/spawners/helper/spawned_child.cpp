// The stand-in game server that the spawner tests and the spawn benchmark start. What it
// does comes from its arguments (the spawn's custom arguments):
//   -childArgvOut PATH  writes its arguments (argv[1] on), each ended by a NUL byte, to PATH
//   -childEnvOut PATH   writes its environment's entries ("NAME=value"), each ended by a NUL
//                       byte, to PATH
//   -childRegister      connects to the master named by -hrxMasterIp and -hrxMasterPort,
//                       registers with -hrxSpawnId and -hrxSpawnCode, finalizes with
//                       "hrx.roomId" = "1" and ends (code 0 on success, 4 otherwise)
//   -childStay          then stays until killed (ends by itself after two minutes)
//   -childExitWhen PATH then waits (at most two minutes) until PATH exists
//   -childExit N        then ends with code N

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/world.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx_args.h"

namespace {

namespace ms = Vessik::MasterServer;

void WriteNulSeparated(const std::vector<std::string>& entries, const std::string& path) {
  const std::string partial = path + ".part";
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr) return;
  for (const std::string& entry : entries) std::fwrite(entry.c_str(), 1, entry.size() + 1, out);
  std::fclose(out);
  // Whole or not at all: the test waits for the file to appear.
  std::filesystem::rename(partial, path);
}

bool RegisterAndFinalize(const std::vector<std::string>& args) {
  engine::World world;
  engine::World::Scope scope(world);
  engine::Application::SetCommandLineArgs(args);
  const ms::HrxArgs hrx(args);
  if (!hrx.MasterIp || !hrx.SpawnCode) return false;

  auto socket = std::make_shared<Vessik::Networking::ClientSocketLidgren>("KorvaneMasterServer", 4.0F, 180.0F);
  socket->Connect(*hrx.MasterIp, hrx.MasterPort);
  auto api = std::make_shared<ms::HrxSpawnersServer>(socket);
  enum class Step { Connecting, Registering, Finalizing, Done, Failed } step = Step::Connecting;

  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (step != Step::Done && step != Step::Failed && std::chrono::steady_clock::now() < giveUp) {
    world.RunFrame(0.002);
    if (step == Step::Connecting && socket->IsConnected()) {
      step = Step::Registering;
      api->RegisterSpawnedProcess(hrx.SpawnId, *hrx.SpawnCode, [&](const auto& controller, const auto&) {
        if (!controller) {
          step = Step::Failed;
          return;
        }
        step = Step::Finalizing;
        controller->FinalizeTask({{"hrx.roomId", "1"}},
                                 [&](bool ok, const auto&) { step = ok ? Step::Done : Step::Failed; });
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Let the last answer's acknowledgement leave before the connection closes.
  for (int i = 0; i < 5; ++i) world.RunFrame(0.002);
  socket->Disconnect();
  return step == Step::Done;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  int code = 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-childArgvOut" && i + 1 < args.size()) {
      WriteNulSeparated(std::vector<std::string>(args.begin() + 1, args.end()), args[i + 1]);
    }
    if (args[i] == "-childEnvOut" && i + 1 < args.size()) {
      std::vector<std::string> entries;
      for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
      WriteNulSeparated(entries, args[i + 1]);
    }
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-childRegister" && !RegisterAndFinalize(args)) code = 4;
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-childStay") {
      for (int s = 0; s < 120; ++s) sleep(1);
    }
    if (args[i] == "-childExitWhen" && i + 1 < args.size()) {
      for (int ms = 0; ms < 120000 && access(args[i + 1].c_str(), F_OK) != 0; ++ms) usleep(1000);
    }
    if (args[i] == "-childExit" && i + 1 < args.size()) code = std::atoi(args[i + 1].c_str());
  }
  return code;
}
