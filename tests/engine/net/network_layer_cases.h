/*
 * Runs whole client and server sessions inside one process and checks what each world ends up
 * seeing. SetUp gives every world its own active transport, templates and manager, starts the
 * server in world 0 and then joins the clients. A test acts in one world through In, steps all
 * worlds with Pump or Settle until the effect has arrived, and finds the same object in another
 * world by its netId. The networking calls are static and work on the current world, so the choice
 * of world before each call is part of the test. The last tests open bare transport connections,
 * send broken bytes over them and then check that an ordinary client is still served.
 */
#pragma once
// The multiplayer layer's behaviour, one body for every transport: a server world and two
// client worlds stepped by one MultiDriver, in the dedicated and the host configuration. A
// test binary instantiates NetworkLayerTest with the transports it has (see
// network_layer_test.cpp for the in-process one).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_scene.h"
#include "engine/net/network_transport.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"

namespace engine::nettest {

// A networked component that records what reaches it.
class Counter : public NetworkBehaviour {
  KORVANE_TYPE(Counter, NetworkBehaviour, "NetTest.Counter")

 public:
  Replicated<int> value{this, 0};
  Replicated<std::string> label{this, ""};
  // Seconds between two deltas. With 0, nothing is sent after the spawn.
  float interval = 0.1f;
  bool refuseDeltas = false;
  int serializedDeltas = 0;  // OnSerialize(w, false) calls
  std::vector<char> received;  // 'i' initial state, 'd' delta, in order
  // Starts at -1 to tell a component whose OnStartClient never ran from one that started with
  // value 0.
  int valueAtStartClient = -1;
  int commands = 0;
  std::vector<int> pings;
  int startAuthority = 0;
  int stopAuthority = 0;

  Counter() {
    // Reads back the Int32 that the caller wrote with CallArguments, so both sides have to agree
    // on the type. The separate count shows how many commands ran whatever their arguments were.
    RegisterCommand("Counter.CmdAdd", [this](NetworkReader& r) {
      value = value.get() + r.ReadInt32();
      ++commands;
    });
    RegisterRpc("Counter.RpcPing", [this](NetworkReader& r) { pings.push_back(r.ReadInt32()); });
  }
  float GetNetworkSendInterval() const override { return interval; }
  bool OnSerialize(NetworkWriter& w, bool initial) override {
    // Counted before the refusal, so this is the number of attempts, not of updates sent. The
    // initial state is never refused, which lets a refusing object still spawn.
    if (!initial) ++serializedDeltas;
    if (!initial && refuseDeltas) {
      w.Write(std::uint8_t{0xEE});  // written, then discarded by the false return
      return false;
    }
    return NetworkBehaviour::OnSerialize(w, initial);
  }
  void OnDeserialize(NetworkReader& r, bool initial) override {
    // Noted before the base class reads the state, so the list gives the order of arrival.
    received.push_back(initial ? 'i' : 'd');
    NetworkBehaviour::OnDeserialize(r, initial);
  }
  void OnStartClient() override { valueAtStartClient = value; }
  void OnStartAuthority() override { ++startAuthority; }
  void OnStopAuthority() override { ++stopAuthority; }

  static void DeclareFields(Fields<Counter>& f) {
    f.Field("interval", &Counter::interval).Field("refuseDeltas", &Counter::refuseDeltas);
  }
};

// Lets only the connections listed see its object.
class OnlyFor : public NetworkBehaviour {
  KORVANE_TYPE(OnlyFor, NetworkBehaviour, "NetTest.OnlyFor")

 public:
  // Plain pointers that this component does not own. Fill the set before Spawn to settle the first
  // observers; a later change takes effect through RebuildObservers.
  std::set<NetworkConnection*> allowed;
  bool OnRebuildObservers(std::set<NetworkConnection*>& observers, bool) override {
    observers.insert(allowed.begin(), allowed.end());
    return true;
  }
  // Applies the same set to a single connection, so that checking one connection and rebuilding
  // the whole list give the same answer.
  bool OnCheckObserver(NetworkConnection* conn) override { return allowed.count(conn) != 0; }
  float GetNetworkSendInterval() const override { return 0; }
};

struct TransportCase {
  std::string name;
  // Made once per world, in that world; the hub is the test's own.
  std::function<std::shared_ptr<INetworkTransport>(const std::shared_ptr<MemoryHub>&)> make;
  // Makes Pump wait by wall time instead of by frames, and makes SetUp look for a free port.
  bool realSockets = false;
  // World 0 is then server and client at once, with a player of its own.
  bool host = false;
};

inline std::string CaseName(const ::testing::TestParamInfo<TransportCase>& info) {
  // One transport can appear in both configurations and gtest needs distinct names, so the
  // configuration is appended. The name itself may hold only letters, digits and underscores.
  return info.param.name + (info.param.host ? "Host" : "Dedicated");
}

class NetworkLayerTest : public ::testing::TestWithParam<TransportCase> {
 protected:
  // The world numbers are also the indexes of the fixture's arrays.
  static constexpr int kServer = 0;
  static constexpr int kClientA = 1;
  static constexpr int kClientB = 2;

  template <class F>
  auto In(int world, F&& f) {
    // The world stays current afterwards; nothing switches back. A nested In for a different world
    // would change the world for the rest of the outer body, so nested calls here name the same
    // world as the outer one.
    d_.MakeCurrent(world);
    return f();
  }

  // Steps every world until pred holds: a bounded number of frames in process, and for real
  // sockets as many as tens of seconds of wall time allow.
  bool Pump(const std::function<bool()>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int frame = 0;; ++frame) {
      // Tested before the first step, so a condition that already holds costs no frame.
      if (pred()) return true;
      // In process only frames count, so a slow machine cannot cause a failure. With real sockets
      // the frames may outrun the network, so only the clock decides.
      if (GetParam().realSockets ? std::chrono::steady_clock::now() > deadline : frame > 600) {
        // Records the failure but does not end the test. Callers wrap Pump in ASSERT_TRUE where
        // the next lines would use a pointer they were waiting for.
        ADD_FAILURE() << "condition not reached";
        return false;
      }
      d_.Step();
      if (GetParam().realSockets) std::this_thread::yield();
    }
  }
  // Steps a few frames so that what is in flight arrives.
  void Settle(int frames = 10) {
    // Meant for checking that something does not happen, where there is no condition to pump for.
    for (int i = 0; i < frames; ++i) d_.Step();
  }

  void SetUp() override {
    hub_ = MemoryTransport::NewHub();
    for (int i = 0; i < d_.size(); ++i) {
      d_.MakeCurrent(i);
      // Has to follow MakeCurrent and come before the managers start, since each world has its own
      // active transport.
      NetworkTransport::SetActive(GetParam().make(hub_));
      auto* templates = GameObject::Create("templates");
      (void)templates;
      Scene scene = World::Current().CreateScene("templates-" + std::to_string(i), {}, -1, false);
      player_[i] = MakeTemplate("Player", scene);
      crate_[i] = MakeTemplate("Crate", scene);
      // Registered in every world, because a client builds its copy of a spawned object from its
      // own template.
      ClientScene::RegisterPrefab(player_[i]);
      ClientScene::RegisterPrefab(crate_[i]);
      auto* go = GameObject::Create("manager");
      managers_[i] = go->AddComponent<NetworkManager>();
      managers_[i]->playerPrefab = player_[i];
    }
    const int port = GetParam().realSockets ? engine::testing::FreePort() : 0;
    In(kServer, [&] {
      managers_[kServer]->networkPort = port;
      if (GetParam().host) ASSERT_NE(managers_[kServer]->StartHost(4), nullptr);
      else ASSERT_TRUE(managers_[kServer]->StartServer(port, 4));
      // With port 0 the number is known only once the server listens, so it is read back here.
      port_ = NetworkServer::listenPort();
    });
    // An ASSERT inside a lambda leaves only the lambda. If the server did not start, port_ is
    // still 0 and this check is what stops SetUp.
    ASSERT_NE(port_, 0);
    // One client at a time, so that their connection ids on the server are in this order.
    for (int client : {kClientA, kClientB}) {
      In(client, [&] { managers_[client]->StartClient("127.0.0.1", port_); });
      ASSERT_TRUE(Pump([&] { return In(client, [] { return ClientScene::localPlayers().size() == 1 &&
                                                          ClientScene::localPlayers()[0].IsValid(); }); }));
      // The last remote entry is the client that has just joined, which holds only because the
      // clients join one by one. The list can contain null entries and, on a host, the local
      // connection, and both are skipped.
      serverConn_[client] = In(kServer, [] {
        NetworkConnection* last = nullptr;
        for (auto* c : NetworkServer::connections())
          if (c && !c->isLocal()) last = c;
        return last;
      });
      ASSERT_NE(serverConn_[client], nullptr);
    }
    if (GetParam().host) {
      // The host's own player also takes some frames to appear, and LocalPlayer indexes the list
      // without checking it.
      ASSERT_TRUE(Pump([&] { return In(kServer, [] { return ClientScene::localPlayers().size() == 1; }); }));
    }
  }

  void TearDown() override {
    // Counts down so that the clients stop before the server. A test may already have stopped
    // client A, so StopClient can run a second time on the same manager.
    for (int i = d_.size() - 1; i >= 0; --i) {
      In(i, [&] {
        if (GetParam().host && i == kServer) managers_[i]->StopHost();
        else if (i == kServer) managers_[i]->StopServer();
        else managers_[i]->StopClient();
      });
    }
    d_.Step();
  }

  static GameObject* MakeTemplate(const std::string& name, Scene scene) {
    auto* go = GameObject::Create(name, scene);
    go->AddComponent<NetworkIdentity>();
    // The hand-built command packets address this component by index 0.
    go->AddComponent<Counter>();
    return go;
  }

  // A bare transport connection from a client world to the server, for sending bytes the
  // layer would never write.
  struct RawPeer {
    int world = 0;
    int host = -1;
    int connection = 0;
    bool connected = false;
    bool disconnected = false;
  };
  // The connection never asks for a player, so it owns no object on the server. Run Pump over Poll
  // to see its events, as nothing else reads from this host.
  RawPeer Attach(int world) {
    RawPeer peer;
    peer.world = world;
    In(world, [&] {
      peer.host = NetworkTransport::AddHost(DefaultHostTopology(1), 0);
      NetworkError error = NetworkError::Ok;
      peer.connection = NetworkTransport::Connect(peer.host, "127.0.0.1", port_, error);
    });
    EXPECT_TRUE(Pump([&] { return Poll(peer).connected; }));
    return peer;
  }
  RawPeer& Poll(RawPeer& peer) {
    In(peer.world, [&] {
      // Data from the server is taken off the queue and dropped; only connects and closes are
      // kept. The flags are set and never cleared, so a close seen by one call is still visible
      // after later ones.
      std::vector<std::uint8_t> buffer(256);
      for (;;) {
        const ReceivedEvent event = NetworkTransport::Receive(peer.host, buffer);
        if (event.type == NetworkEventType::Nothing) break;
        if (event.type == NetworkEventType::Connect) peer.connected = true;
        if (event.type == NetworkEventType::Disconnect) peer.disconnected = true;
      }
    });
    return peer;
  }
  void SendRaw(RawPeer& peer, const std::vector<std::uint8_t>& bytes, int channel = 0) {
    In(peer.world, [&] {
      NetworkError error = NetworkError::Ok;
      // The error is ignored on purpose: the server may have closed the connection between two
      // sends.
      NetworkTransport::Send(peer.host, peer.connection, channel, bytes, error);
    });
  }
  std::size_t Refusals() const {
    std::size_t count = 0;
    // Counts the lines logged since the last ClearLogs; each comparison adds 0 or 1.
    for (const auto& line : d_.logs())
      count += line.text.find("NetworkServer: refused a message") != std::string::npos;
    return count;
  }
  // Client A's player takes a command and the server runs it: the server still serves.
  void ExpectGoodClientServed() {
    const std::uint32_t a = ServerPlayerNetId(kClientA);
    // Taken as a starting point because the player may have run commands earlier in the test.
    const int before = ServerObject(a)->commands;
    In(kClientA, [&] {
      Counter* mine = ClientScene::FindLocalObject(a)->GetComponent<Counter>();
      mine->CallArguments().Write(std::int32_t{1});
      mine->SendCommand("Counter.CmdAdd");
    });
    EXPECT_TRUE(Pump([&] { return ServerObject(a)->commands == before + 1; }));
  }

  // The server's object, spawned from the crate template.
  Counter* SpawnCrate(int value = 0, float interval = 0.1f) {
    return In(kServer, [&] {
      auto* go = Object::Instantiate(crate_[kServer]);
      auto* counter = go->GetComponent<Counter>();
      // Set before Spawn, so clients receive it with the initial state and not as a delta. The
      // pointer returned belongs to the server's world.
      counter->value = value;
      counter->interval = interval;
      NetworkServer::Spawn(go);
      return counter;
    });
  }
  Counter* CopyIn(int world, std::uint32_t netId) {
    return In(world, [&]() -> Counter* {
      // Gives null while the world does not know the object, which makes the call usable as a Pump
      // condition for both arrival and removal.
      auto* identity = ClientScene::FindLocalObject(netId);
      return identity ? identity->GetComponent<Counter>() : nullptr;
    });
  }
  Counter* LocalPlayer(int world) {
    return In(world, [] { return ClientScene::localPlayers()[0].gameObject->GetComponent<Counter>(); });
  }
  std::uint32_t ServerPlayerNetId(int client) {
    return In(kServer, [&] {
      PlayerController player;
      // Needs a client that is still connected: serverConn_ is used without a check, and so is the
      // player's identity.
      serverConn_[client]->GetPlayerController(0, player);
      return player.unetView->netId();
    });
  }
  Counter* ServerObject(std::uint32_t netId) {
    // Unlike CopyIn this does not check for null, so the object must exist on the server.
    return In(kServer, [&] { return NetworkServer::FindLocalObject(netId)->GetComponent<Counter>(); });
  }

  // Declared first, so the worlds are destroyed after the other members. The object pointers below
  // refer into those worlds and are not deleted here.
  engine::testing::MultiDriver d_{3};
  std::shared_ptr<MemoryHub> hub_;
  GameObject* player_[3] = {};
  GameObject* crate_[3] = {};
  NetworkManager* managers_[3] = {};
  NetworkConnection* serverConn_[3] = {};
  int port_ = 0;
};

TEST_P(NetworkLayerTest, SpawnStateArrivesBeforeTheFirstDelta) {
  Counter* crate = SpawnCrate(5);
  const std::uint32_t netId = In(kServer, [&] { return crate->netId(); });
  ASSERT_TRUE(Pump([&] { return CopyIn(kClientA, netId) && CopyIn(kClientB, netId); }));
  // Changed only once both copies exist. Earlier, the 6 could travel inside the spawn and no delta
  // would be seen.
  In(kServer, [&] { crate->value = 6; });
  ASSERT_TRUE(Pump([&] { return CopyIn(kClientA, netId)->value == 6 && CopyIn(kClientB, netId)->value == 6; }));
  for (int client : {kClientA, kClientB}) {
    Counter* copy = CopyIn(client, netId);
    EXPECT_EQ(copy->valueAtStartClient, 5) << "the spawn carries the state before OnStartClient";
    ASSERT_GE(copy->received.size(), 2u);
    EXPECT_EQ(copy->received.front(), 'i');
    EXPECT_EQ(copy->received[1], 'd');
    EXPECT_FALSE(In(client, [&] { return copy->netIdentity()->isServer(); }));
    EXPECT_TRUE(In(client, [&] { return copy->netIdentity()->isClient(); }));
  }
  if (GetParam().host) {
    // The host's client sees the server's own object: nothing is spawned twice.
    EXPECT_EQ(CopyIn(kServer, netId), crate);
    EXPECT_TRUE(In(kServer, [&] { return crate->netIdentity()->isClient(); }));
  }
}

// The scene road: every end loads the same scene, its networked objects get the same
// sceneIds, a pure client keeps them asleep, the server spawns them as it loads the scene,
// and each client wakes its own scene object (no copy) with the server's state.
TEST_P(NetworkLayerTest, SceneObjectsGetTheSameIdsSleepOnClientsAndWakeWithTheirSpawn) {
  GameObject* doors[3] = {};
  // The clients load first, so their sleeping objects are already there when the server's load
  // spawns its own.
  for (int world : {kClientA, kClientB, kServer}) {
    In(world, [&] {
      // The world number is captured by value because the loop moves on, while doors is shared by
      // all three registrations.
      SceneRegistry::Register("Arena", [&doors, world] {
        for (const char* name : {"Lamp", "Door"}) {
          auto* go = GameObject::Create(name);
          go->AddComponent<NetworkIdentity>();
          go->AddComponent<Counter>()->value = 3;
          if (std::string(name) == "Door") doors[world] = go;
        }
      });
      SceneManager::LoadScene("Arena", LoadSceneMode::Additive);
    });
    Settle(2);
  }
  const std::uint32_t sceneId = In(kServer, [&] { return doors[kServer]->GetComponent<NetworkIdentity>()->sceneId(); });
  // Door is the second object the scene creates, so its index is 1, counting from 0.
  EXPECT_EQ(sceneId, NetworkScene::SceneIdFor("Arena", 1));
  const std::uint32_t netId = In(kServer, [&] { return doors[kServer]->GetComponent<NetworkIdentity>()->netId(); });
  ASSERT_NE(netId, 0u) << "the server spawned its scene objects as the scene loaded";
  // The scene itself sets 3, so a client that shows 8 can only have it from the server.
  In(kServer, [&] { doors[kServer]->GetComponent<Counter>()->value = 8; });
  for (int client : {kClientA, kClientB}) {
    SCOPED_TRACE(client);
    EXPECT_EQ(In(client, [&] { return doors[client]->GetComponent<NetworkIdentity>()->sceneId(); }), sceneId);
    ASSERT_TRUE(Pump([&] { return CopyIn(client, netId) && CopyIn(client, netId)->value == 8; }));
    EXPECT_EQ(CopyIn(client, netId)->gameObject(), doors[client]) << "the scene's own object";
    EXPECT_TRUE(In(client, [&] { return doors[client]->activeSelf(); }));
  }
  In(kServer, [&] { NetworkServer::Destroy(doors[kServer]); });
  if (GetParam().host) return;  // the host's own scene object is the server's, destroyed
  for (int client : {kClientA, kClientB}) {
    ASSERT_TRUE(Pump([&] { return !CopyIn(client, netId); }));
    EXPECT_FALSE(In(client, [&] { return doors[client]->activeSelf(); })) << "asleep again, not destroyed";
  }
}

TEST_P(NetworkLayerTest, ADirtyComponentIsSentOncePerIntervalAndAFalseSerializeSendsNothing) {
  Counter* every = SpawnCrate(0, 0.1f);
  Counter* never = SpawnCrate(0, 0.0f);
  Counter* refusing = SpawnCrate(0, 0.1f);
  In(kServer, [&] { refusing->refuseDeltas = true; });
  const auto ids = In(kServer, [&] { return std::vector<std::uint32_t>{every->netId(), never->netId(), refusing->netId()}; });
  ASSERT_TRUE(Pump([&] {
    for (auto id : ids)
      if (!CopyIn(kClientA, id)) return false;
    return true;
  }));
  // A second of frames of 1/60 s, each changing all three.
  for (int frame = 1; frame <= 60; ++frame) {
    In(kServer, [&] {
      every->value = frame;
      never->value = frame;
      refusing->value = frame;
    });
    d_.Step();
  }
  const int sent = In(kServer, [&] { return every->serializedDeltas; });
  // One second at an interval of 0.1 s gives about 10 deltas; one either way allows for where the
  // first interval falls. The 60 changes are merged, and the last value still arrives.
  EXPECT_GE(sent, 9);
  EXPECT_LE(sent, 11);
  ASSERT_TRUE(Pump([&] { return CopyIn(kClientA, ids[0])->value == 60; }));
  Settle();
  if (!GetParam().host) {
    // Dedicated: every update that was sent arrived, and nothing else.
    Counter* copy = CopyIn(kClientA, ids[0]);
    // One initial state plus one entry for each delta serialized.
    EXPECT_EQ(static_cast<int>(copy->received.size()), 1 + In(kServer, [&] { return every->serializedDeltas; }));
  }
  EXPECT_EQ(In(kServer, [&] { return never->serializedDeltas; }), 0) << "interval 0: nothing after the spawn";
  EXPECT_EQ(CopyIn(kClientA, ids[1])->value, 0);
  // A refusal does not stop the component: it is asked again at each interval while its value
  // keeps changing.
  EXPECT_GE(In(kServer, [&] { return refusing->serializedDeltas; }), 9);
  Counter* refused = CopyIn(kClientA, ids[2]);
  EXPECT_EQ(refused->value, 0);
  EXPECT_EQ(refused->received, std::vector<char>{'i'}) << "a false OnSerialize sends nothing";
}

TEST_P(NetworkLayerTest, CommandsAreAcceptedOnlyFromTheOwner) {
  const std::uint32_t a = ServerPlayerNetId(kClientA);
  const std::uint32_t b = ServerPlayerNetId(kClientB);
  In(kClientA, [&] {
    Counter* mine = ClientScene::FindLocalObject(a)->GetComponent<Counter>();
    mine->CallArguments().Write(std::int32_t{7});
    EXPECT_TRUE(mine->SendCommand("Counter.CmdAdd"));
  });
  ASSERT_TRUE(Pump([&] { return ServerObject(a)->value == 7; }));

  // Cleared so that the log search below finds only a refusal from this step.
  d_.ClearLogs();
  In(kClientA, [&] {
    // Client A can see B's player and build the call, so it is the server's check of the owner
    // that is tested here.
    Counter* theirs = ClientScene::FindLocalObject(b)->GetComponent<Counter>();
    theirs->CallArguments().Write(std::int32_t{100});
    theirs->SendCommand("Counter.CmdAdd");
  });
  // Client B's own command is a marker that A's has been handled before it.
  In(kClientB, [&] {
    Counter* mine = ClientScene::FindLocalObject(b)->GetComponent<Counter>();
    mine->CallArguments().Write(std::int32_t{1});
    mine->SendCommand("Counter.CmdAdd");
  });
  ASSERT_TRUE(Pump([&] { return ServerObject(b)->commands == 1; }));
  Settle();
  // Client B's own command adds 1; had A's been accepted too, the value would be 101.
  EXPECT_EQ(ServerObject(b)->value, 1) << "A's command on B's player was refused";
  bool logged = false;
  for (const auto& line : d_.logs()) logged |= line.text.find("does not own it") != std::string::npos;
  EXPECT_TRUE(logged);

  d_.ClearLogs();
  In(kServer, [&] {
    // On a host this world is also a client, so the call is not an error there.
    if (GetParam().host) return;
    ServerObject(a)->CallArguments().Write(std::int32_t{1});
    EXPECT_FALSE(ServerObject(a)->SendCommand("Counter.CmdAdd"));
  });
  if (!GetParam().host) {
    EXPECT_EQ(d_.logs().at(0).text, "Command function CmdAdd called on server.");
  } else {
    // The host client's command runs inside the call.
    In(kServer, [&] {
      Counter* mine = LocalPlayer(kServer);
      mine->CallArguments().Write(std::int32_t{3});
      ASSERT_TRUE(mine->SendCommand("Counter.CmdAdd"));
      EXPECT_EQ(mine->value, 3);
    });
  }
}

TEST_P(NetworkLayerTest, RemoteCallsReachTheObserversOnly) {
  std::uint32_t netId = 0;
  Counter* crate = In(kServer, [&] {
    auto* go = Object::Instantiate(crate_[kServer]);
    auto* only = go->AddComponent<OnlyFor>();
    // Filled before Spawn so that client B is never an observer, not even briefly.
    only->allowed.insert(serverConn_[kClientA]);
    if (GetParam().host) only->allowed.insert(NetworkServer::localConnection());
    NetworkServer::Spawn(go);
    netId = go->GetComponent<NetworkIdentity>()->netId();
    return go->GetComponent<Counter>();
  });
  // The client copies need the same components as the server's object.
  for (int w = 0; w < 3; ++w) In(w, [&] { crate_[w]->AddComponent<OnlyFor>(); });
  (void)crate;
  ASSERT_TRUE(Pump([&] { return CopyIn(kClientA, netId) != nullptr; }));
  In(kServer, [&] {
    crate->CallArguments().Write(std::int32_t{42});
    EXPECT_TRUE(crate->SendRpc("Counter.RpcPing"));
    if (GetParam().host) {
      EXPECT_TRUE(crate->pings.empty()) << "the host's client hears it at its next drain";
    }
  });
  ASSERT_TRUE(Pump([&] { return CopyIn(kClientA, netId)->pings.size() == 1; }));
  Settle();
  EXPECT_EQ(CopyIn(kClientA, netId)->pings, std::vector<int>{42});
  EXPECT_EQ(CopyIn(kClientB, netId), nullptr) << "not an observer: neither the object nor its calls";
  if (GetParam().host) {
    EXPECT_EQ(crate->pings, std::vector<int>{42});
    // The host's own client is told when it stops seeing the object.
    In(kServer, [&] {
      EXPECT_TRUE(crate->netIdentity()->localVisible);
      // Removing the connection from the set alone changes nothing; the rebuild is what hides the
      // object.
      crate->GetComponent<OnlyFor>()->allowed.erase(NetworkServer::localConnection());
      crate->netIdentity()->RebuildObservers(false);
      EXPECT_FALSE(crate->netIdentity()->localVisible);
    });
  }

  d_.ClearLogs();
  In(kClientA, [&] { EXPECT_FALSE(CopyIn(kClientA, netId)->SendRpc("Counter.RpcPing")); });
  EXPECT_EQ(d_.logs().at(0).text, "RPC Function RpcPing called on client.");
}

TEST_P(NetworkLayerTest, AuthorityIsHandedOverAndTakenBack) {
  Counter* crate = SpawnCrate();
  const std::uint32_t netId = In(kServer, [&] { return crate->netId(); });
  ASSERT_TRUE(Pump([&] { return CopyIn(kClientA, netId) && CopyIn(kClientB, netId); }));
  EXPECT_TRUE(In(kServer, [&] { return crate->hasAuthority(); }));
  EXPECT_FALSE(In(kClientA, [&] { return CopyIn(kClientA, netId)->hasAuthority(); }));

  In(kServer, [&] { EXPECT_TRUE(crate->netIdentity()->AssignClientAuthority(serverConn_[kClientA])); });
  ASSERT_TRUE(Pump([&] { return In(kClientA, [&] { return CopyIn(kClientA, netId)->hasAuthority(); }); }));
  EXPECT_EQ(CopyIn(kClientA, netId)->startAuthority, 1);
  EXPECT_FALSE(In(kClientB, [&] { return CopyIn(kClientB, netId)->hasAuthority(); }));
  // Authority moves and is not shared: while a client holds it, the server's own copy reports
  // none.
  EXPECT_FALSE(In(kServer, [&] { return crate->hasAuthority(); }));
  d_.ClearLogs();
  In(kServer, [&] { EXPECT_FALSE(crate->netIdentity()->AssignClientAuthority(serverConn_[kClientB])); });
  EXPECT_EQ(d_.logs().at(0).text,
            "AssignClientAuthority for Crate already has an owner. Use RemoveClientAuthority() first.");

  // The new owner's commands are accepted.
  In(kClientA, [&] {
    Counter* copy = CopyIn(kClientA, netId);
    copy->CallArguments().Write(std::int32_t{2});
    copy->SendCommand("Counter.CmdAdd");
  });
  ASSERT_TRUE(Pump([&] { return In(kServer, [&] { return crate->commands == 1; }); }));

  In(kServer, [&] {
    // Only the present owner can be named, and a refused call leaves the authority where it was.
    EXPECT_FALSE(crate->netIdentity()->RemoveClientAuthority(serverConn_[kClientB]));
    EXPECT_TRUE(crate->netIdentity()->RemoveClientAuthority(serverConn_[kClientA]));
  });
  ASSERT_TRUE(Pump([&] { return In(kClientA, [&] { return !CopyIn(kClientA, netId)->hasAuthority(); }); }));
  EXPECT_EQ(CopyIn(kClientA, netId)->stopAuthority, 1);
  EXPECT_TRUE(In(kServer, [&] { return crate->hasAuthority(); }));
}

TEST_P(NetworkLayerTest, AClientThatLeavesTakesItsPlayerWithIt) {
  const std::uint32_t a = ServerPlayerNetId(kClientA);
  ASSERT_TRUE(Pump([&] { return CopyIn(kClientB, a) != nullptr; }));
  // Read before the client stops, since the connection goes away with it.
  const int leaverId = serverConn_[kClientA]->connectionId;
  const std::size_t listed = In(kServer, [&] { return NetworkServer::connections().size(); });
  In(kClientA, [&] { managers_[kClientA]->StopClient(); });
  ASSERT_TRUE(Pump([&] { return CopyIn(kClientB, a) == nullptr; }));
  EXPECT_EQ(In(kServer, [&] { return NetworkServer::FindLocalObject(a); }), nullptr);
  EXPECT_EQ(In(kServer, [&] { return NetworkServer::FindConnection(leaverId); }), nullptr);
  EXPECT_EQ(In(kServer, [&] { return NetworkServer::connections().size(); }), listed - 1)
      << "a closed connection leaves the list";
  // The connection is closed, so the pointer must not be used again.
  serverConn_[kClientA] = nullptr;
}


// A framed message: u16 payload size, i16 type, payload.
inline std::vector<std::uint8_t> Framed(std::int16_t type, std::vector<std::uint8_t> payload) {
  // The size counts the payload alone, without the 4 header bytes, and both numbers go low byte
  // first: type 12345 with a payload of 3 bytes begins 3, 0, 57, 48.
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(payload.size() & 0xFF),
                                   static_cast<std::uint8_t>(payload.size() >> 8),
                                   static_cast<std::uint8_t>(type & 0xFF),
                                   static_cast<std::uint8_t>((type >> 8) & 0xFF)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

TEST_P(NetworkLayerTest, MalformedMessagesAreRefusedOnceLoggedAndTheServerKeepsServing) {
  const std::uint32_t player = ServerPlayerNetId(kClientA);
  // Written as a single byte, which works only while netIds are small.
  const std::uint8_t p = static_cast<std::uint8_t>(player);
  const std::int32_t add = StringHash("Counter.CmdAdd");
  const std::vector<std::uint8_t> hash = {static_cast<std::uint8_t>(add), static_cast<std::uint8_t>(add >> 8),
                                          static_cast<std::uint8_t>(add >> 16), static_cast<std::uint8_t>(add >> 24)};
  // Completes the packet with the command's hash and the argument 1, so that the head given by the
  // case is its one flaw. If such a packet got through, the command count would show it.
  auto command = [&](std::vector<std::uint8_t> head, bool withHash = true) {
    if (withHash) head.insert(head.end(), hash.begin(), hash.end());
    head.insert(head.end(), {1, 0, 0, 0});
    return Framed(MsgType::Command, head);
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> packet;
  };
  // Each packet breaks a different check. The second, for example, announces 10 bytes of payload
  // and carries 1.
  const std::vector<Case> cases = {
      {"a header cut short", {0x05}},
      {"a size past the packet", {10, 0, 35, 0, 1}},
      {"an unknown message type", Framed(12345, {})},
      {"a reserved type nobody handles", Framed(MsgType::UpdateVars, {p, 0})},
      {"an unknown netId", command({200, 0})},
      {"a netId packed past the end", Framed(MsgType::Command, {249, 1})},
      {"a packed form too wide", Framed(MsgType::Command, {255, 1, 2, 3, 4, 5, 6, 7, 8})},
      {"a component index out of range", command({p, 40})},
      {"an unknown command", command({p, 0, 0xAA, 0xBB, 0xCC, 0xDD}, false)},
      {"a command for an object of another client", {}},  // filled below
      {"a player id out of range", Framed(MsgType::AddPlayer, {99, 0, 0, 0})},
      {"a blob count past the end", Framed(MsgType::AddPlayer, {1, 0, 0xF4, 0x01, 1, 2})},
      {"a remove of a player it does not have", Framed(MsgType::RemovePlayer, {5, 0})},
  };
  const std::uint8_t other = static_cast<std::uint8_t>(ServerPlayerNetId(kClientB));
  for (const auto& c : cases) {
    // A new connection for each case, because a refusal is logged once and bad messages add up.
    // The log is cleared after attaching, so the count starts at zero.
    RawPeer peer = Attach(kClientB);
    d_.ClearLogs();
    const auto packet = c.packet.empty() ? command({other, 0}) : c.packet;
    for (int i = 0; i < 3; ++i) SendRaw(peer, packet);
    ASSERT_TRUE(Pump([&] { return Refusals() >= 1; })) << c.what;
    Settle();
    EXPECT_EQ(Refusals(), 1u) << c.what << ": logged once";
    EXPECT_FALSE(Poll(peer).disconnected) << c.what << ": three are under the limit";
    // Closes the raw connection, which would otherwise stay open on the server through the
    // remaining cases.
    In(kClientB, [&] { NetworkTransport::RemoveHost(peer.host); });
  }
  EXPECT_EQ(ServerObject(ServerPlayerNetId(kClientB))->commands, 0);
  EXPECT_EQ(ServerObject(player)->commands, 0);
  ExpectGoodClientServed();
}

TEST_P(NetworkLayerTest, APeerThatKeepsSendingBadMessagesIsDisconnected) {
  RawPeer peer = Attach(kClientB);
  // The frame itself is correct and only the type is unknown. Eight such messages are over the
  // limit that three stay under, and the log still gets one line.
  for (int i = 0; i < 8; ++i) SendRaw(peer, Framed(12345, {1, 2, 3}));
  ASSERT_TRUE(Pump([&] { return Poll(peer).disconnected; }));
  EXPECT_EQ(Refusals(), 1u);
  ExpectGoodClientServed();
}

TEST_P(NetworkLayerTest, SeededFuzzLeavesTheServerServingAWellBehavedClient) {
  // A fixed seed, so that a failing run can be repeated exactly.
  std::uint64_t state = 20260427;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Takes the high bits, because the low bits of such a generator repeat after short periods.
    return static_cast<std::uint32_t>(state >> 33);
  };
  const std::vector<std::int16_t> types = {MsgType::Command, MsgType::AddPlayer, MsgType::RemovePlayer,
                                           MsgType::Ready, MsgType::NotReady, 0, 47, 48, 999};
  RawPeer peer = Attach(kClientB);
  int sent = 0;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 6; ++i) {
      std::vector<std::uint8_t> payload(next() % 24);
      for (auto& b : payload) b = static_cast<std::uint8_t>(next());
      // About half the payloads begin with the netId of an existing player, so they can get past
      // the object lookup and reach the checks behind it.
      if (!payload.empty() && next() % 2) payload[0] = static_cast<std::uint8_t>(ServerPlayerNetId(kClientA));
      auto packet = Framed(types[next() % types.size()], payload);
      switch (next() % 4) {
        // A packet has at least its 4 header bytes, so the modulo is never by zero and the result
        // is always shorter than before, possibly empty.
        case 0: packet.resize(next() % packet.size()); break;      // truncated
        case 1: packet[0] = static_cast<std::uint8_t>(next()); break;  // a size that lies
        default: break;
      }
      if (packet.empty()) packet.push_back(0xFF);
      SendRaw(peer, packet, static_cast<int>(next() % 2));
      ++sent;
    }
    d_.Step();
    // Once the server has dropped the peer, further bytes would not reach it, so a new connection
    // takes over for the next round.
    if (Poll(peer).disconnected) {
      In(kClientB, [&] { NetworkTransport::RemoveHost(peer.host); });
      peer = Attach(kClientB);
    }
  }
  EXPECT_GT(Refusals(), 0u) << sent << " messages sent";
  EXPECT_TRUE(In(kServer, [] { return NetworkServer::active(); }));
  ExpectGoodClientServed();
}

}  // namespace engine::nettest
