#pragma once
// A real master for module tests: the host with the accounts module over an SQLite store in
// a temporary folder, inside a test world whose frames the test steps. Clients are
// connections that exchange the shared secret, sign in as a fresh account, or present a
// permission key as a game server would.
//
// By default host and clients meet on the world's in-process transport and every clock is
// the driver's: a frame is always kDefaultFrame long, so the master's time-outs, sweeps and
// checks see the same times however loaded the machine is. The modules' worker threads
// (the accounts and profile stores, the user fibers, the game operations' workers) are the
// only things that run beside it; Pump lets all their work finish before each frame
// (Threading::WorkInFlight), so their answers arrive in the same frame every run. With realSockets (or an external master)
// the clients are reliable-UDP connections to 127.0.0.1, for the end-to-end roads.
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
#include "masterserver/net/client_socket.h"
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
  static constexpr std::chrono::seconds kWorkInFlightLimit{60};

  struct Options {
    std::vector<PermissionEntry> permissionKeys{{"game-server-key", 100}};
    // Runs on the master's object before it becomes active: the host then initializes the
    // added modules in dependency order together with the accounts module.
    std::function<void(engine::GameObject& masterObject)> addModules = {};
    // Non-zero: no master is made here; clients connect to a master already listening on
    // 127.0.0.1 at this port (a real program the test started). Master() and Auth() are
    // then not available. Implies realSockets.
    int externalPort = 0;
    // Host and clients on reliable-UDP loopback sockets instead of the in-process transport.
    bool realSockets = false;
    // Sign-ins are answered after work on threads of their own (the game's records): the
    // fixture waits for them on the wall clock (AwaitOutside) instead of in frames.
    bool signInsWaitOutside = false;
  };

  struct Client {
    std::shared_ptr<Networking::BaseClientSocket> socket;
    std::string username;
    std::string aesKey;
    // The account's login id, for signing in to it again (SignedIn's accounts only).
    std::string loginId;
  };

  explicit MasterFixture(Options options);
  MasterFixture();
  ~MasterFixture();
  MasterFixture(const MasterFixture&) = delete;
  MasterFixture& operator=(const MasterFixture&) = delete;

  // Declared first so the world outlives everything below.
  engine::testing::Driver driver;
  // The address the connections made from now on come from (a loopback address for real
  // sockets; any text in process).
  std::string clientAddress = "127.0.0.1";

  MasterServerBehaviour& Master() { return *master_; }
  AuthModule& Auth() { return *auth_; }
  int Port() const { return port_; }
  bool RealSockets() const { return realSockets_; }

  // Steps frames until `done` holds; fails the test when `limit` of the world's time passes
  // first. In process, frames last kDefaultFrame and every worker thread's work is done
  // before each (failing after kWorkInFlightLimit of wall time: a worker that waits on the
  // main thread). Over real sockets frames last 1 ms and go no faster than the wall
  // clock, so that the world's time never runs ahead of the network.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Waits for work outside the world (a child process, a thread of its own) until `done`
  // holds, failing the test after `limit` of wall time. Frames of kDefaultFrame run
  // meanwhile, never faster than the wall clock: what the outside work takes in real time
  // may pass in the world too, never more.
  bool AwaitOutside(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // A new client socket of the fixture's kind, not connected; connections from it come from
  // clientAddress.
  std::shared_ptr<Networking::BaseClientSocket> NewSocket();
  // Connects `socket` to the master and steps until it is connected.
  bool ConnectSocket(Networking::BaseClientSocket& socket);

  // A connection with the shared secret exchanged.
  Client& Connect();
  // A connection signed in to a freshly registered normal account named `username`.
  Client& SignedIn(const std::string& username);
  // A connection with a freshly registered normal account named `username`, not signed in.
  Client& Registered(const std::string& username);
  // Sends the sign-in of the client's login id and waits for its answer, whatever it is.
  Answer LogInAnswer(Client& client);
  // A new connection signed in to the account an earlier SignedIn registered.
  Client& SignedInAgain(const Client& earlier);
  // A connection that presented `key` (32002), as a game server or spawner does.
  Client& GameServer(const std::string& key = "game-server-key");

  // Sends and waits for the answer (status Default when none came in time).
  Answer Ask(Client& from, std::int16_t opCode, std::vector<std::uint8_t> payload = {});

  // The master's end of a client's connection; null when it is gone.
  Networking::IPeer* MasterPeer(const Client& client);

 private:
  // Signs the client in to the account of its login id.
  Client& LogIn(Client& client);

  bool realSockets_ = false;
  bool signInsWaitOutside_ = false;
  std::filesystem::path folder_;
  std::shared_ptr<AuthDbMongo> store_;
  MasterServerBehaviour* master_ = nullptr;
  AuthModule* auth_ = nullptr;
  int port_ = 0;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace Vessik::MasterServer::Testing
