#pragma once
// The real master with the game's operations on loopback sockets, and headless clients, each
// in a world of its own with its own master connection, accounts client and copy of the
// content, stepped in lockstep with the master.
//
//   SessionFixture f;
//   auto& ann = f.NewClient();
//   ann.Do([&] { KorvaneGameManager::ConnectToMasterSrevrer(f.ServerInfo()); });
//   f.Pump([&] { return ann.Get([] { return KorvaneGameManager::IsConnected(); }); });

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "client/session/master_server_info.h"
#include "content/settings/content_set.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/incomming_message.h"

namespace Korvane::Testing {

const ContentSet& GameContent();
std::shared_ptr<const ContentSet> SharedGameContent();

class ClientWorld {
 public:
  ClientWorld();
  ~ClientWorld();
  ClientWorld(const ClientWorld&) = delete;
  ClientWorld& operator=(const ClientWorld&) = delete;

  // Runs `action` with this client's world current.
  void Do(const std::function<void()>& action);
  template <class F>
  auto Get(F&& read) {
    engine::World::Scope scope(test_.world());
    return read();
  }
  void Step(double dt) { test_.Step(dt); }
  engine::World& world() { return test_.world(); }

 private:
  int index_;  // in the order the process made its clients, for its failure picture's name
  engine::testing::TestWorld test_;
};

// What a client's listener heard, in order.
struct RecordingListener : IClientEventListener {
  std::vector<std::string> events;
  MissionStateList lastMissionStates;
  void OnConnected() override { events.push_back("OnConnected"); }
  void OnDisconnected() override { events.push_back("OnDisconnected"); }
  void OnLogin() override { events.push_back("OnLogin"); }
  void OnRefreshMissionStates(const MissionStateList& states) override {
    events.push_back("OnRefreshMissionStates");
    lastMissionStates = states;
  }
  bool Heard(const std::string& event) const;
};

// What a sign-in's callback got.
struct LoginOutcome {
  bool called = false;
  int calls = 0;
  Vessik::Networking::ResponseStatus status = Vessik::Networking::ResponseStatus::Default;
  bool hadAccount = false;
  std::string username;
  std::optional<std::string> error;

  KorvaneGameManager::LoginCallback Callback();
};

class SessionFixture {
 public:
  explicit SessionFixture(std::function<void(engine::GameObject&)> addModules = {});
  ~SessionFixture();

  Vessik::MasterServer::Testing::MasterFixture& master() { return *master_; }
  // The SQLite file of the game's store, which another process may write as well.
  const std::filesystem::path& GameStoreFile() const { return gameStoreFile_; }
  MasterServerInfo ServerInfo() const;

  ClientWorld& NewClient();
  // Steps the master and every client until `done` holds (a test failure after `limit`).
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Connects the client through the facade and waits for it.
  bool Connect(ClientWorld& client);
  // Registers a guest account through the facade; its token, or empty.
  std::string RegisterGuest(ClientWorld& client, const std::string& username);
  // Signs in as a guest and waits for the callback.
  LoginOutcome GuestLogin(ClientWorld& client, const std::string& token);

  // Makes the master answer `opCode` with `reply` instead of its own handler.
  void ReplaceHandler(std::int16_t opCode, Vessik::Networking::IncommingMessageHandler reply);
  // Sends a push to the signed-in user's client from the master.
  void PushTo(const std::string& username, std::int16_t opCode, std::vector<std::uint8_t> data);

 private:
  std::filesystem::path gameStoreFile_;
  std::unique_ptr<Vessik::MasterServer::Testing::MasterFixture> master_;
  std::vector<std::unique_ptr<ClientWorld>> clients_;
};

}  // namespace Korvane::Testing
