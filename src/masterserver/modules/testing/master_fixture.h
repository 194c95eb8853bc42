#pragma once
// A real master for module tests: the host on 127.0.0.1 (a free port) with the accounts
// module over an SQLite store in a temporary folder, inside a test world whose frames the
// test steps. Clients are reliable-UDP connections that exchange the shared secret, sign in
// as a fresh account, or present a permission key as a game server would.
//
//   Testing::MasterFixture master({.addModules = [](engine::GameObject& o) { o.AddComponent<RoomsModule>(); }});
//   auto& player = master.SignedIn("ann");
//   Testing::Answer answer = master.Ask(player, HrxOpCodes::GetRoomAccess, bytes);

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/server_behaviour.h"

namespace Vessik::MasterServer {
class AuthModule;
class AuthDbMongo;
class MasterServerBehaviour;
}  // namespace Vessik::MasterServer

namespace Vessik::MasterServer::Testing {

struct Answer {
  Networking::ResponseStatus status = Networking::ResponseStatus::Default;
  std::vector<std::uint8_t> data;
  std::string Text() const { return std::string(data.begin(), data.end()); }
};

class MasterFixture {
 public:
  struct Options {
    std::vector<PermissionEntry> permissionKeys{{"game-server-key", 100}};
    // Runs on the master's object before it becomes active: the host then initializes the
    // added modules in dependency order together with the accounts module.
    std::function<void(engine::GameObject& masterObject)> addModules = {};
    // Non-zero: no master is made here; clients connect to a master already listening on
    // 127.0.0.1 at this port (a real program the test started). Master() and Auth() are
    // then not available.
    int externalPort = 0;
  };

  struct Client {
    std::shared_ptr<Networking::ClientSocketLidgren> socket;
    std::string username;
    std::string aesKey;
  };

  explicit MasterFixture(Options options);
  MasterFixture();
  ~MasterFixture();
  MasterFixture(const MasterFixture&) = delete;
  MasterFixture& operator=(const MasterFixture&) = delete;

  // Declared first so the world outlives everything below.
  engine::testing::Driver driver;
  // The loopback address the connections made from now on come from.
  std::string clientAddress = "127.0.0.1";

  MasterServerBehaviour& Master() { return *master_; }
  AuthModule& Auth() { return *auth_; }
  int Port() const { return port_; }

  // Steps frames until `done` holds; fails the test when `limit` of wall time passes first.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

  // A connection with the shared secret exchanged.
  Client& Connect();
  // A connection signed in to a freshly registered normal account named `username`.
  Client& SignedIn(const std::string& username);
  // A connection that presented `key` (32002), as a game server or spawner does.
  Client& GameServer(const std::string& key = "game-server-key");

  // Sends and waits for the answer (status Default when none came in time).
  Answer Ask(Client& from, std::int16_t opCode, std::vector<std::uint8_t> payload = {});

  // The master's end of a client's connection; null when it is gone.
  Networking::IPeer* MasterPeer(const Client& client);

 private:
  std::filesystem::path folder_;
  std::shared_ptr<AuthDbMongo> store_;
  MasterServerBehaviour* master_ = nullptr;
  AuthModule* auth_ = nullptr;
  int port_ = 0;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace Vessik::MasterServer::Testing
