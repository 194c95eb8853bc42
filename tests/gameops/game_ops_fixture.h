#pragma once
// A master with the game's operations over the content of data/, for the handler tests:
// the test master of the module tests plus the rooms module, the user fibers and every
// game operations family, on an SQLite file of their own. The work runs on real threads,
// so Ask waits for answers by condition on the wall clock.

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "playerdata/player_data.h"
#include "content/settings/content_set.h"
#include "gameops/game_ops_module.h"
#include "masterserver/docdb/database.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/testing/master_fixture.h"

namespace Korvane::GameOps::Testing {

using Bytes = std::vector<std::uint8_t>;
using Client = Vessik::MasterServer::Testing::MasterFixture::Client;
using Answer = Vessik::MasterServer::Testing::Answer;

// The content of data/, loaded once for the binary.
std::shared_ptr<const ContentSet> DataContent();

Bytes TextBytes(std::string_view text);

// Sends and waits (wall clock, generous) for the answer: the game's work runs on threads of
// its own, and over real sockets the program's.
Answer AskOutside(Vessik::MasterServer::Testing::MasterFixture& master, Client& from, std::int16_t opCode,
                  Bytes payload = {});

// While the game store's files may not grow, no group can commit (its log write fails).
class NoRoomOnDisk {
 public:
  explicit NoRoomOnDisk(const std::filesystem::path& log) {
    previous_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &limit_);
    rlimit tight = limit_;
    tight.rlim_cur = std::filesystem::file_size(log);
    setrlimit(RLIMIT_FSIZE, &tight);
  }
  ~NoRoomOnDisk() {
    setrlimit(RLIMIT_FSIZE, &limit_);
    signal(SIGXFSZ, previous_);
  }
  NoRoomOnDisk(const NoRoomOnDisk&) = delete;
  NoRoomOnDisk& operator=(const NoRoomOnDisk&) = delete;

 private:
  rlimit limit_{};
  void (*previous_)(int) = SIG_DFL;
};

class GameOpsFixture {
 public:
  struct Options {
    bool realSockets = false;
    // The folder of the game's database; empty: a new one, removed at the end.
    std::filesystem::path folder = {};
    // A connection of their own for the reads that need no group, as the master has.
    bool readConnection = true;
    // The game's database as the master names it ("postgresql://..."); empty: the SQLite
    // file game.sqlite3 in the folder.
    std::string connection = {};
  };
  GameOpsFixture();
  explicit GameOpsFixture(Options options);
  ~GameOpsFixture();

  // The folder and the game's database first: they outlive the master.
  std::filesystem::path folder;
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> database;
  GameOpsModule* core = nullptr;
  Vessik::MasterServer::RoomsModule* rooms = nullptr;
  Vessik::MasterServer::Testing::MasterFixture master;

  // Sends and waits (wall clock, generous) for the answer.
  Answer Ask(Client& from, std::int16_t opCode, Bytes payload = {});
  // A signed-in client whose record the sign-in has made (or brought up to date).
  Client& SignedIn(const std::string& username);
  // A new connection to the account of an earlier client, signed in the same way.
  Client& SignedInAgain(const Client& earlier);
  // Waits until everything queued for the user so far has run.
  void Settle(const std::string& username);
  // The stored record, read through the store.
  PlayerData Stored(const std::string& username);
  // Closes the client's connection and waits until the sign-out has been recorded.
  void SignOut(Client& client);

  // A game server at the game-server level with a room of its own, and a player admitted
  // to it.
  Client& GameServerWithRoom(std::int32_t& roomId, std::int32_t maxPlayers = 0);
  void Admit(Client& gameServer, std::int32_t roomId, Client& player);

  // Pushes of `opCode` that reached the client since it was made.
  std::vector<Bytes>& Pushes(Client& client, std::int16_t opCode);

 private:
  std::vector<std::unique_ptr<std::vector<Bytes>>> pushes_;
  bool ownsFolder_ = true;
};

}  // namespace Korvane::GameOps::Testing
