#pragma once
// The master role ("-hrxStartMaster"): the deployment's settings, the document database and
// the master server with its modules (accounts, chat, spawners, rooms, profiles, the
// per-user fibers, lobbies and the matchmaker), each given the deployment's game-server
// level where a module guards something with a permission level.

#include <memory>
#include <string>
#include <vector>

namespace Vessik::MasterServer::DocDb {
class Database;
}

namespace korvane {

struct MasterProcess {
  // The stores' connections; they close after the world (and its modules) is gone.
  std::vector<std::shared_ptr<Vessik::MasterServer::DocDb::Database>> databases;
  // Set before the start: a spawner runs beside the master in this process.
  bool withSpawner = false;
  int port = 0;
  // The key the spawner beside the master presents.
  std::string gameServerKey;
};

// Runs on the first frame; false (after logging why) when the master cannot start.
bool StartMaster(MasterProcess& process);

// The operator's notice command: "-postServerNotice <text>" with "-noticeHours <hours>"
// (default 1) and "-noticeStartsInMinutes <minutes>" (default 0) writes a server notice into
// the master's store (the deployment's settings name it, as for the master). The masters on
// that store send it to every signed-in player when it starts, and to each player signing
// in while it runs. False (after logging why) when it was not written.
inline constexpr const char* PostServerNoticeArgument = "-postServerNotice";
bool PostServerNotice(const std::vector<std::string>& args);

}  // namespace korvane
