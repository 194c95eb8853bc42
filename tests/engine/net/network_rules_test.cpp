// The layer's rules that need no second transport: replicated fields and their delta bytes,
// the observer rules, the handler tables, the misuse lines on the receiving side, scene
// objects and spawn handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_transport.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each field takes the next mask bit in declaration order: a is bit 0, b bit 1, c bit 2.
// Reordering them changes the bytes the first test expects.
class Fields3 : public NetworkBehaviour {
  KORVANE_TYPE(Fields3, NetworkBehaviour, "NetRules.Fields3")

 public:
  Replicated<std::int32_t> a{this, 1};
  Replicated<std::string> b{this, "x"};
  Replicated<bool> c{this, false};
  Fields3() {
    // This body and the remote call's both assign a, which starts at 1, so a call that really ran
    // would show as a changed value.
    RegisterCommand("Fields3.CmdSet", [this](NetworkReader& r) { a = r.ReadInt32(); });
    RegisterRpc("Fields3.RpcSet", [this](NetworkReader& r) { a = r.ReadInt32(); });
  }
};

TEST(ReplicatedFields, MarkOnlyOnChangeAndWriteTheMaskThenTheDirtyFields) {
  engine::testing::Driver d;
  auto* go = GameObject::Create("o");
  go->AddComponent<NetworkIdentity>();
  auto* f = go->AddComponent<Fields3>();
  EXPECT_EQ(f->syncVarDirtyBits(), 0u);
  f->a = 1;  // the same value
  f->b = "x";
  EXPECT_EQ(f->syncVarDirtyBits(), 0u);
  f->c = true;
  f->a = 7;
  // a sets bit 0 and c sets bit 2, which gives 0b101 whatever the order of assignment; b was only
  // given the value it had, so bit 1 stays clear.
  EXPECT_EQ(f->syncVarDirtyBits(), 0b101u);

  NetworkWriter delta;
  EXPECT_TRUE(f->OnSerialize(delta, false));
  // A delta starts with the mask, here the single byte 0x05, and then holds only the dirty fields
  // in bit order: a as four little-endian bytes, c as one. c was assigned first but is still
  // written last.
  EXPECT_EQ(delta.ToArray(), (Bytes{0x05, 7, 0, 0, 0, 0x01}));
  NetworkWriter initial;
  EXPECT_TRUE(f->OnSerialize(initial, true));
  // The initial form has no mask, because every field follows: a, then b as a two-byte length of 1
  // and its character, then c.
  EXPECT_EQ(initial.ToArray(), (Bytes{7, 0, 0, 0, 1, 0, 'x', 0x01}));

  auto* copyObject = GameObject::Create("copy");
  copyObject->AddComponent<NetworkIdentity>();
  auto* copy = copyObject->AddComponent<Fields3>();
  NetworkReader r(delta.AsSpan());
  // The flag must match the one used for writing; with true, the mask byte would be read as the
  // start of a. Bit 1 is clear, so b keeps the value from its own constructor.
  copy->OnDeserialize(r, false);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(copy->a.get(), 7);
  EXPECT_EQ(copy->b.get(), "x");
  EXPECT_TRUE(copy->c.get());

  // A mask naming a field the component does not have is refused.
  const Bytes bad = {0x08};
  // 0x08 is bit 3, while Fields3 uses bits 0 to 2. OnDeserialize returns nothing, so the refusal
  // is reported through the reader.
  NetworkReader badReader(bad);
  copy->OnDeserialize(badReader, false);
  EXPECT_TRUE(badReader.Failed());

  f->ClearAllDirtyBits();
  NetworkWriter clean;
  EXPECT_FALSE(f->OnSerialize(clean, false)) << "nothing dirty: nothing to send";
}

TEST(ReceivedCalls, WithoutTheRightSideActiveAreDroppedWithTheExactLines) {
  engine::testing::Driver d;
  auto* go = GameObject::Create("o");
  go->AddComponent<NetworkIdentity>();
  auto* f = go->AddComponent<Fields3>();
  const Bytes args = {9, 0, 0, 0};
  NetworkReader r1(args);
  // True means that the hash named a registered command, not that its body ran. Neither a server
  // nor a client is started in this world, so the call is dropped and logged, under the handler's
  // name without its class prefix.
  EXPECT_TRUE(f->InvokeCommand(StringHash("Fields3.CmdSet"), r1));
  NetworkReader r2(args);
  EXPECT_TRUE(f->InvokeRpc(StringHash("Fields3.RpcSet"), r2));
  EXPECT_EQ(f->a.get(), 1) << "both dropped";
  const auto logs = d.logs();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].text, "Command CmdSet called on client.");
  EXPECT_EQ(logs[1].text, "RPC RpcSet called on server.");
  NetworkReader r3(args);
  // False is the answer when no handler of the asked kind has the hash, and in that case the body
  // is not looked for among the other kind.
  EXPECT_FALSE(f->InvokeCommand(StringHash("Fields3.Unknown"), r3));
  EXPECT_FALSE(f->InvokeRpc(StringHash("Fields3.CmdSet"), r3)) << "a command is not a remote call";
}

// Admits only connections whose id is in `allowed`, and fills no set itself.
class Gate : public NetworkBehaviour {
  KORVANE_TYPE(Gate, NetworkBehaviour, "NetRules.Gate")

 public:
  // Empty by default, so a crate whose test does not set it refuses each connection it is asked
  // about.
  std::set<int> allowed;
  bool OnCheckObserver(NetworkConnection* conn) override { return allowed.count(conn->connectionId) != 0; }
};

// Decides the observer set itself when fill is on. Tests set fill and chosen on the spawned
// instance, and the next rebuild, from Spawn or RebuildObservers, reads them.
class Visibility : public NetworkBehaviour {
  KORVANE_TYPE(Visibility, NetworkBehaviour, "NetRules.Visibility")

 public:
  bool fill = false;
  std::set<int> chosen;  // connection ids it fills with
  std::vector<bool> notices;
  bool OnRebuildObservers(std::set<NetworkConnection*>& observers, bool) override {
    // False tells the rebuild that this component did not fill the set, so the layer's default
    // rule applies.
    if (!fill) return false;
    for (auto* conn : NetworkServer::connections())
      if (conn && chosen.count(conn->connectionId)) observers.insert(conn);
    return true;
  }
  void OnSetLocalVisibility(bool visible) override { notices.push_back(visible); }
};

// A server world with three client worlds over one in-process hub.
class ObserverRules : public ::testing::Test {
 protected:
  // Builds the same template and manager in each world, then starts the server and after it the
  // clients. The active transport and ClientScene belong to the current world, so MakeCurrent
  // comes before anything that touches them. World 0 is current at the end, which the tests count
  // on when they call NetworkServer straight away.
  void SetUp() override {
    auto hub = MemoryTransport::NewHub();
    for (int i = 0; i < d_.size(); ++i) {
      d_.MakeCurrent(i);
      NetworkTransport::SetActive(std::make_shared<MemoryTransport>(hub));
      // Templates sit in a scene made without the scene manager, so they get no sceneId and are
      // not spawned as scene objects.
      Scene templates = World::Current().CreateScene("t", {}, -1, false);
      crate_[i] = GameObject::Create("Crate", templates);
      crate_[i]->AddComponent<NetworkIdentity>();
      crate_[i]->AddComponent<Gate>();
      crate_[i]->AddComponent<Visibility>();
      ClientScene::RegisterPrefab(crate_[i]);
      managers_[i] = GameObject::Create("m")->AddComponent<NetworkManager>();
      managers_[i]->autoCreatePlayer = false;
    }
    d_.MakeCurrent(0);
    ASSERT_TRUE(managers_[0]->StartServer(0, 8));
    // StartServer was given port 0, so the port to connect to has to be asked for once the server
    // is listening.
    const int port = NetworkServer::listenPort();
    // Each client is waited for before the next one starts, so connection ids follow world
    // numbers: world 2 gets id 2. Tests use the two interchangeably, as in allowed = {2} together
    // with Sees(2, netId).
    for (int i = 1; i < d_.size(); ++i) {
      d_.MakeCurrent(i);
      managers_[i]->StartClient("127.0.0.1", port);
      ASSERT_TRUE(d_.RunUntil([&] { return Ready(i); }, 50));
    }
    d_.MakeCurrent(0);
  }
  // True once the client world is ready and the server counts exactly that many ready connections:
  // for world 2 that is two, its own and the earlier client's. World 0 is current again on both
  // return paths.
  bool Ready(int world) {
    d_.MakeCurrent(world);
    const bool ready = ClientScene::ready();
    d_.MakeCurrent(0);
    if (!ready) return false;
    int count = 0;
    for (auto* c : NetworkServer::connections()) count += c && c->isReady;
    return count == world;
  }
  // Looks for the object in the given client world and goes back to world 0, so it can be called
  // between server steps.
  bool Sees(int world, std::uint32_t netId) {
    d_.MakeCurrent(world);
    const bool sees = ClientScene::FindLocalObject(netId) != nullptr;
    d_.MakeCurrent(0);
    return sees;
  }

  // World 0 is the server, 1 to 3 are the clients. The two arrays below are indexed by world, so
  // their size has to change along with this number.
  engine::testing::MultiDriver d_{4};
  GameObject* crate_[4] = {};
  NetworkManager* managers_[4] = {};
};

// Visibility does not fill by default and Gate's allowed set is empty, so the count would be 0 and
// not 3 if Gate were asked.
TEST_F(ObserverRules, WithoutAFillingComponentTheInitialRebuildAdmitsEveryReadyConnection) {
  auto* go = Object::Instantiate(crate_[0]);
  NetworkServer::Spawn(go);
  auto* identity = go->GetComponent<NetworkIdentity>();
  EXPECT_EQ(identity->observers().size(), 3u) << "Gate's veto is not asked by the initial rebuild";
  // A later rebuild without a filling component changes nothing.
  identity->RemoveObserver(NetworkServer::FindConnection(1));
  // Connection 1 was taken out by hand and is not brought back, although it is still ready: 3 - 1
  // = 2.
  identity->RebuildObservers(false);
  EXPECT_EQ(identity->observers().size(), 2u);
}

TEST_F(ObserverRules, AdmissionOfANewlyReadyConnectionNeedsEveryComponentToAgree) {
  // Nobody may be ready at the spawn. The initial rebuild would otherwise admit all three without
  // asking Gate, and the rule under test would not be reached.
  for (int i = 1; i <= 3; ++i) NetworkServer::SetClientNotReady(NetworkServer::FindConnection(i));
  auto* go = Object::Instantiate(crate_[0]);
  go->GetComponent<Gate>()->allowed = {2};
  NetworkServer::Spawn(go);
  const std::uint32_t netId = go->GetComponent<NetworkIdentity>()->netId();
  EXPECT_TRUE(go->GetComponent<NetworkIdentity>()->observers().empty()) << "nobody is ready";
  // Becoming ready is what makes the server ask the components through OnCheckObserver. Gate
  // agrees for id 2 alone; Visibility keeps the inherited answer, which does not stand in the way.
  for (int i = 1; i <= 3; ++i) NetworkServer::SetClientReady(NetworkServer::FindConnection(i));
  // A fixed number of steps, because two of the checks are that something did not arrive, and that
  // cannot be waited for.
  for (int i = 0; i < 5; ++i) d_.Step();
  EXPECT_FALSE(Sees(1, netId));
  EXPECT_TRUE(Sees(2, netId));
  EXPECT_FALSE(Sees(3, netId));
}

TEST_F(ObserverRules, ARebuildThatFillsShowsAndHidesTheDifference) {
  auto* go = Object::Instantiate(crate_[0]);
  auto* visibility = go->GetComponent<Visibility>();
  // Has to be set before Spawn, which runs the initial rebuild. Gate's allowed set stays empty,
  // yet client 1 gets the object: a set filled by a component is not put to Gate.
  visibility->fill = true;
  visibility->chosen = {1};
  NetworkServer::Spawn(go);
  auto* identity = go->GetComponent<NetworkIdentity>();
  const std::uint32_t netId = identity->netId();
  for (int i = 0; i < 5; ++i) d_.Step();
  EXPECT_TRUE(Sees(1, netId));
  EXPECT_FALSE(Sees(2, netId));

  visibility->chosen = {2, 3};
  // The old set {1} gives way to {2, 3}: client 1 loses the object, 2 and 3 receive it, and two
  // observers remain.
  identity->RebuildObservers(false);
  for (int i = 0; i < 5; ++i) d_.Step();
  EXPECT_FALSE(Sees(1, netId)) << "hidden from the one left out";
  EXPECT_TRUE(Sees(2, netId));
  EXPECT_TRUE(Sees(3, netId));
  EXPECT_EQ(identity->observers().size(), 2u);
}

using SpawnRules = ObserverRules;

TEST_F(SpawnRules, SceneObjectsAreMatchedBySceneIdAndWokenOnTheClient) {
  GameObject* placed[2] = {};
  for (int i : {0, 1}) {
    d_.MakeCurrent(i);
    placed[i] = GameObject::Create("Door");
    // The equal sceneId is what pairs the two doors, which are otherwise separate objects in
    // separate worlds.
    placed[i]->AddComponent<NetworkIdentity>()->SetSceneId(77);
    // Both start inactive, so the later activeSelf checks hold only if spawning switched them on:
    // SpawnObjects on the server, the arriving spawn on the client.
    placed[i]->SetActive(false);
  }
  d_.MakeCurrent(0);
  ASSERT_TRUE(NetworkServer::SpawnObjects());
  const std::uint32_t netId = placed[0]->GetComponent<NetworkIdentity>()->netId();
  EXPECT_NE(netId, 0u);
  EXPECT_TRUE(placed[0]->activeSelf());
  ASSERT_TRUE(d_.RunUntil([&] { return Sees(1, netId); }, 20));
  // FindLocalObject looks in the current world, and Sees has left world 0 current.
  d_.MakeCurrent(1);
  EXPECT_EQ(ClientScene::FindLocalObject(netId)->gameObject(), placed[1]) << "the scene's own object, not a copy";
  EXPECT_TRUE(placed[1]->activeSelf());
  d_.MakeCurrent(0);
  NetworkServer::Destroy(placed[0]);
  ASSERT_TRUE(d_.RunUntil([&] { return !Sees(1, netId); }, 20));
  EXPECT_FALSE(placed[1]->activeSelf()) << "a scene object is put away, not destroyed";
}

// A server that starts in its match scene spawns the scene's objects; a template scene
// (not loaded through the scene manager) gives its objects no sceneId.
TEST(SceneStart, AServerStartedInItsSceneSpawnsItsSceneObjects) {
  engine::testing::Driver d;
  NetworkTransport::SetActive(std::make_shared<MemoryTransport>(MemoryTransport::NewHub()));
  GameObject* door = nullptr;
  // The builder captures door by reference and fills it when the scene is built, which the null
  // check after the step confirms. The manager is made in there as well, so it is looked up by
  // type later.
  SceneRegistry::Register("Match", [&] {
    door = GameObject::Create("Door");
    door->AddComponent<NetworkIdentity>();
    GameObject::Create("manager")->AddComponent<NetworkManager>();
  });
  SceneManager::LoadScene("Match");
  d.Step();
  Scene templates = World::Current().CreateScene("templates", {}, -1, false);
  auto* crate = GameObject::Create("Crate", templates);
  crate->AddComponent<NetworkIdentity>();
  ASSERT_NE(door, nullptr);
  auto* manager = GameObject::FindObjectOfType<NetworkManager>();
  ASSERT_TRUE(manager->StartServer(0, 4));
  EXPECT_NE(door->GetComponent<NetworkIdentity>()->netId(), 0u);
  // Both objects have an identity when the server starts, but only the door came through a scene
  // load. The crate's zeros mean that it was neither spawned nor taken for a scene object.
  EXPECT_EQ(crate->GetComponent<NetworkIdentity>()->netId(), 0u);
  EXPECT_EQ(crate->GetComponent<NetworkIdentity>()->sceneId(), 0u);
  manager->StopServer();
}

TEST_F(SpawnRules, SpawnHandlersTakeThePlaceOfTheTemplate) {
  // Read from the server's crate and used in world 1, which works because the templates of both
  // worlds have the same asset id.
  const std::uint32_t assetId = crate_[0]->GetComponent<NetworkIdentity>()->assetId();
  GameObject* pooled = nullptr;
  int unspawned = 0;
  d_.MakeCurrent(1);
  pooled = GameObject::Create("Pooled");
  pooled->AddComponent<NetworkIdentity>();
  pooled->AddComponent<Gate>();
  pooled->AddComponent<Visibility>();
  // Registered in world 1 alone, where SetUp has already registered the crate as prefab for this
  // asset id; the handler goes before it. The second function is called in place of a destroy, and
  // here it only counts.
  ClientScene::RegisterSpawnHandler(
      assetId, [&](const Vector3&, std::uint32_t) { return pooled; }, [&](GameObject*) { ++unspawned; });
  d_.MakeCurrent(0);
  auto* go = Object::Instantiate(crate_[0]);
  NetworkServer::Spawn(go);
  const std::uint32_t netId = go->GetComponent<NetworkIdentity>()->netId();
  ASSERT_TRUE(d_.RunUntil([&] { return Sees(1, netId); }, 20));
  d_.MakeCurrent(1);
  EXPECT_EQ(ClientScene::FindLocalObject(netId)->gameObject(), pooled);
  d_.MakeCurrent(0);
  NetworkServer::Destroy(go);
  ASSERT_TRUE(d_.RunUntil([&] { return unspawned == 1; }, 20));
  d_.MakeCurrent(1);
  EXPECT_NE(Ref<GameObject>(pooled).Get(), nullptr) << "the pool keeps its object";
  d_.MakeCurrent(0);
}

// Every world on one hub of their own; world 0 listens, and is current after.
void ListenOnHubOfTheirOwn(engine::testing::MultiDriver& d) {
  // A new hub for each call keeps one test from meeting another's listener; sharing it between the
  // worlds is what lets them connect.
  auto hub = MemoryTransport::NewHub();
  for (int i = 0; i < d.size(); ++i) {
    d.MakeCurrent(i);
    NetworkTransport::SetActive(std::make_shared<MemoryTransport>(hub));
  }
  d.MakeCurrent(0);
  // The result is not passed on, so each caller asserts NetworkServer::active() right afterwards.
  NetworkServer::Listen(0);
}

TEST(HandlerTables, TheServersLastRegistrationWinsAndAClientsHandlerCanBeReplaced) {
  engine::testing::MultiDriver d(2);
  ListenOnHubOfTheirOwn(d);
  ASSERT_TRUE(NetworkServer::active());
  std::vector<std::string> calls;
  NetworkServer::RegisterHandler(100, [&](NetworkMessage&) { calls.push_back("first"); });
  // Replaces the handler above, so "first" must not turn up in calls. The reply goes back on the
  // connection the message came from and sets off the client's handler.
  NetworkServer::RegisterHandler(100, [&](NetworkMessage& m) {
    calls.push_back("second");
    m.conn->Send(101, EmptyMessage{});
  });
  // Emptied so that entry 0 is the refusal caused by the next line. The tests' own types, 100, 101
  // and 120, lie above the reserved 47.
  d.ClearLogs();
  NetworkServer::RegisterHandler(MsgType::Highest, [](NetworkMessage&) {});
  EXPECT_EQ(d.logs().at(0).text, "RegisterHandler: message type 47 is reserved by the layer");
  const int port = NetworkServer::listenPort();

  d.MakeCurrent(1);
  NetworkClient client;
  // Registered before Connect and carried over to the connection it makes. The replacement below
  // goes to that connection directly, so it has to wait until there is one.
  client.RegisterHandler(101, [&](NetworkMessage&) { calls.push_back("client old"); });
  client.Connect("127.0.0.1", port);
  ASSERT_TRUE(d.RunUntil([&] { return client.isConnected(); }, 20));
  client.connection()->RegisterHandler(101, [&](NetworkMessage&) { calls.push_back("client new"); });
  // Moves the clock well past the traffic of connecting, so a lastMessageTime of 100 or more can
  // only come from the messages that follow.
  d.AdvanceRealTime(100);
  client.Send(100, EmptyMessage{});
  ASSERT_TRUE(d.RunUntil([&] { return calls.size() == 2; }, 20));
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "client new"}));
  // Both ends note the real time of what they last received.
  EXPECT_GE(client.connection()->lastMessageTime, 100.0);
  d.MakeCurrent(0);
  EXPECT_GE(NetworkServer::FindConnection(1)->lastMessageTime, 100.0);
  EXPECT_LT(NetworkServer::FindConnection(1)->lastMessageTime, 101.0);
  // Each side is shut down with its own world current, as NetworkServer acts on the current world.
  d.MakeCurrent(1);
  client.Shutdown();
  d.MakeCurrent(0);
  NetworkServer::Shutdown();
}

// A handler the client removed stays removed, on this connection and on the next one.
TEST(HandlerTables, AClientsRemovedHandlerStaysRemovedAcrossReconnects) {
  engine::testing::MultiDriver d(2);
  ListenOnHubOfTheirOwn(d);
  ASSERT_TRUE(NetworkServer::active());
  NetworkServer::RegisterHandler(100, [](NetworkMessage& m) { m.conn->Send(101, EmptyMessage{}); });
  const int port = NetworkServer::listenPort();
  d.MakeCurrent(1);
  NetworkClient client;
  int heard = 0;
  client.RegisterHandler(101, [&](NetworkMessage&) { ++heard; });
  // The same client object goes through both rounds and removes the handler in round 0 only. If
  // the second Connect brought back the original registration, heard would no longer be 0.
  for (int round = 0; round < 2; ++round) {
    client.Connect("127.0.0.1", port);
    ASSERT_TRUE(d.RunUntil([&] { return client.isConnected(); }, 20));
    if (round == 0) client.UnregisterHandler(101);
    // Without this, round 1 would be satisfied at once by the line left over from round 0.
    d.ClearLogs();
    client.Send(100, EmptyMessage{});
    // Waits for the log line and not for silence: it shows that the reply did arrive and found no
    // handler, which a count of 0 alone would not.
    ASSERT_TRUE(d.RunUntil(
        [&] {
          for (const auto& line : d.logs())
            if (line.text.find("unknown message type 101") != std::string::npos) return true;
          return false;
        },
        20));
  }
  EXPECT_EQ(heard, 0);
  client.Shutdown();
  d.MakeCurrent(0);
  NetworkServer::Shutdown();
}

// Notes each hook as it runs, with the state the layer shows at that moment, so a test can check
// order and bookkeeping together. The server's hooks fill seen in world 0, the client's hook fills
// it in world 1.
class RecordingManager : public NetworkManager {
  KORVANE_TYPE(RecordingManager, NetworkManager, "NetRules.RecordingManager")

 public:
  std::vector<std::string> seen;
  void OnServerConnect(NetworkConnection* conn) override {
    const bool listed = NetworkServer::FindConnection(conn->connectionId) == conn;
    seen.push_back(std::string("server connect, listed ") + (listed ? "yes" : "no"));
  }
  void OnServerReady(NetworkConnection* conn) override {
    seen.push_back(std::string("server ready, marked ") + (conn->isReady ? "yes" : "no"));
  }
  void OnServerAddPlayer(NetworkConnection* conn, std::int16_t id, NetworkReader* extra) override {
    // Reads the one int32 that Extra writes, so it relies on the client sending that message. The
    // reader is already past it when the base class gets it.
    seen.push_back("server add player " + std::to_string(id) + " extra " + std::to_string(extra->ReadInt32()));
    NetworkManager::OnServerAddPlayer(conn, id, extra);
  }
  void OnServerError(NetworkConnection*, int code) override { seen.push_back("server error " + std::to_string(code)); }
  void OnServerDisconnect(NetworkConnection* conn) override {
    seen.push_back("server disconnect");
    NetworkManager::OnServerDisconnect(conn);
  }
  void OnClientConnect(NetworkConnection* conn) override {
    // Noted before Ready is called, so it shows the state on entry. The base hook is not called;
    // this one makes the client ready and asks for player 3 itself, in the order the server then
    // records.
    seen.push_back(std::string("client connect, ready ") + (ClientScene::ready() ? "yes" : "no"));
    ClientScene::Ready(conn);
    // Extra is declared further down, which compiles because a member function's body sees the
    // complete class.
    Extra extra;
    ClientScene::AddPlayer(conn, 3, &extra);
  }
  struct Extra final : MessageBase {
    void Serialize(NetworkWriter& w) const override { w.Write(std::int32_t{42}); }
  };
};

TEST(ManagerHooks, RunAfterTheLayersBookkeepingOnBothSides) {
  engine::testing::MultiDriver d(2);
  auto hub = MemoryTransport::NewHub();
  RecordingManager* managers[2] = {};
  GameObject* players[2] = {};
  for (int i = 0; i < 2; ++i) {
    d.MakeCurrent(i);
    NetworkTransport::SetActive(std::make_shared<MemoryTransport>(hub));
    Scene templates = World::Current().CreateScene("t", {}, -1, false);
    players[i] = GameObject::Create("Player", templates);
    players[i]->AddComponent<NetworkIdentity>();
    managers[i] = GameObject::Create("m")->AddComponent<RecordingManager>();
    managers[i]->playerPrefab = players[i];
  }
  d.MakeCurrent(0);
  ASSERT_TRUE(managers[0]->StartServer(0, 4));
  const int port = NetworkServer::listenPort();
  d.MakeCurrent(1);
  managers[1]->StartClient("127.0.0.1", port);
  // The list is indexed by player id, so id 3 makes it four long although only one player was
  // asked for.
  ASSERT_TRUE(d.RunUntil([&] { return ClientScene::localPlayers().size() == 4; }, 30)) << "player 3";
  EXPECT_TRUE(ClientScene::localPlayers()[3].IsValid());
  EXPECT_EQ(managers[1]->seen, std::vector<std::string>{"client connect, ready no"});

  // A bad message, then the client leaves.
  NetworkConnection* conn = managers[1]->client()->connection();
  // Goes out as raw bytes, past the message writer, and the server answers it with OnServerError.
  // The step before StopClient lets it arrive ahead of the disconnect, so the error is fourth in
  // the server's list and the disconnect fifth.
  conn->SendBytes(std::vector<std::uint8_t>{0, 0, 0x39, 0x30}, 0);
  d.Step();
  managers[1]->StopClient();
  d.MakeCurrent(0);
  ASSERT_TRUE(d.RunUntil([&] { return managers[0]->seen.size() == 5; }, 30));
  EXPECT_EQ(managers[0]->seen, (std::vector<std::string>{"server connect, listed yes", "server ready, marked yes",
                                                         "server add player 3 extra 42", "server error 5",
                                                         "server disconnect"}));
  EXPECT_TRUE(NetworkServer::objects().empty()) << "the default disconnect took the player away";
  managers[0]->StopServer();
}

TEST(ManagerHooks, AnOwnerMessageBeforeItsSpawnWaitsForIt) {
  engine::testing::MultiDriver d(2);
  auto hub = MemoryTransport::NewHub();
  NetworkManager* managers[2] = {};
  for (int i = 0; i < 2; ++i) {
    d.MakeCurrent(i);
    NetworkTransport::SetActive(std::make_shared<MemoryTransport>(hub));
    Scene templates = World::Current().CreateScene("t", {}, -1, false);
    auto* player = GameObject::Create("Player", templates);
    player->AddComponent<NetworkIdentity>();
    ClientScene::RegisterPrefab(player);
    managers[i] = GameObject::Create("m")->AddComponent<NetworkManager>();
    managers[i]->playerPrefab = player;
    managers[i]->autoCreatePlayer = false;
  }
  d.MakeCurrent(0);
  ASSERT_TRUE(managers[0]->StartServer(0, 4));
  const int port = NetworkServer::listenPort();
  d.MakeCurrent(1);
  managers[1]->StartClient("127.0.0.1", port);
  ASSERT_TRUE(d.RunUntil([&] { return ClientScene::ready(); }, 30));
  d.MakeCurrent(0);
  ASSERT_TRUE(d.RunUntil([&] { return NetworkServer::FindConnection(1) != nullptr; }, 30));
  NetworkConnection* conn = NetworkServer::FindConnection(1);
  // The client's ready message has to be in before SetClientNotReady, or it could arrive
  // afterwards and undo it.
  ASSERT_TRUE(d.RunUntil([&] { return conn->isReady; }, 30));
  NetworkServer::SetClientNotReady(conn);
  // Not ready: the ownership goes out now, the spawn only once the client is ready again.
  auto* player = Object::Instantiate(managers[0]->playerPrefab.Get());
  ASSERT_TRUE(NetworkServer::AddPlayerForConnection(conn, player, 0));
  // Gives the owner message time to arrive. The client has no such object yet, so localPlayers
  // stays empty; the message is kept, as the end of the test shows.
  for (int i = 0; i < 5; ++i) d.Step();
  d.MakeCurrent(1);
  EXPECT_TRUE(ClientScene::localPlayers().empty());
  d.MakeCurrent(0);
  // Being ready again brings the spawn to the client, which can then apply the kept ownership: one
  // player, at id 0, local and with authority.
  NetworkServer::SetClientReady(conn);
  d.MakeCurrent(1);
  ASSERT_TRUE(d.RunUntil([&] { return ClientScene::localPlayers().size() == 1; }, 30));
  EXPECT_TRUE(ClientScene::localPlayers()[0].unetView->isLocalPlayer());
  EXPECT_TRUE(ClientScene::localPlayers()[0].unetView->hasAuthority());
  managers[1]->StopClient();
  d.MakeCurrent(0);
  managers[0]->StopServer();
}

// Its state on the unreliable channel, every frame.
class Fast : public NetworkBehaviour {
  KORVANE_TYPE(Fast, NetworkBehaviour, "NetRules.Fast")

 public:
  Replicated<std::int32_t> value{this, 0};
  std::vector<char> received;
  float GetNetworkSendInterval() const override { return 0.01f; }
  int GetNetworkChannel() const override { return 1; }
  void OnDeserialize(NetworkReader& r, bool initial) override {
    // One letter for each state received, noted before the base class reads it: i for the full
    // state, d for a delta. The first letter tells whether the spawn was applied before any delta.
    received.push_back(initial ? 'i' : 'd');
    NetworkBehaviour::OnDeserialize(r, initial);
  }
};

TEST(ScriptedNetwork, ASlowSpawnStillComesBeforeTheFirstDeltaAndLostDeltasAreJustMissing) {
  engine::testing::MultiDriver d(2);
  auto hub = MemoryTransport::NewHub();
  std::shared_ptr<MemoryTransport> transports[2];
  GameObject* templates[2] = {};
  for (int i = 0; i < 2; ++i) {
    d.MakeCurrent(i);
    transports[i] = std::make_shared<MemoryTransport>(hub);
    NetworkTransport::SetActive(transports[i]);
    Scene scene = World::Current().CreateScene("t", {}, -1, false);
    templates[i] = GameObject::Create("Fast", scene);
    templates[i]->AddComponent<NetworkIdentity>();
    templates[i]->AddComponent<Fast>();
    ClientScene::RegisterPrefab(templates[i]);
  }
  // The server's reliable channel is slow; its unreliable one is fast and loses half.
  transports[0]->SetConditions(QosType::ReliableSequenced, {0.3, 0});
  // Each pair is the delay, then the share lost. Only the server's transport is changed, and its
  // deltas can overtake the spawn because they do not wait on the slow channel.
  transports[0]->SetConditions(QosType::Unreliable, {0, 0.5});
  d.MakeCurrent(0);
  ASSERT_TRUE(NetworkServer::Listen(0));
  const int port = NetworkServer::listenPort();
  d.MakeCurrent(1);
  NetworkClient client;
  client.Connect("127.0.0.1", port);
  ASSERT_TRUE(d.RunUntil([&] { return client.isConnected(); }, 100));
  ClientScene::Ready(client.connection());
  d.MakeCurrent(0);
  ASSERT_TRUE(d.RunUntil([&] { return NetworkServer::FindConnection(1) && NetworkServer::FindConnection(1)->isReady; }, 100));
  auto* go = Object::Instantiate(templates[0]);
  Fast* fast = go->GetComponent<Fast>();
  fast->value = 1;
  NetworkServer::Spawn(go);
  const std::uint32_t netId = go->GetComponent<NetworkIdentity>()->netId();
  // Frames 2 to 121 make 120 changes. Each has to be a new value, since assigning an equal one
  // marks nothing dirty and sends nothing.
  for (int frame = 2; frame < 122; ++frame) {
    d.MakeCurrent(0);
    fast->value = frame;
    d.Step();
  }
  d.MakeCurrent(1);
  NetworkIdentity* copy = ClientScene::FindLocalObject(netId);
  ASSERT_NE(copy, nullptr);
  const auto& received = copy->GetComponent<Fast>()->received;
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front(), 'i') << "deltas that overtook the spawn were set aside";
  // 120 changes at a loss of one half leave roughly 60 deltas; the limits of 20 and 100 leave room
  // for chance and for those that came too early.
  const auto deltas = std::count(received.begin(), received.end(), 'd');
  EXPECT_GT(deltas, 20);
  EXPECT_LT(deltas, 100) << "about half of the deltas after the spawn were lost";
  EXPECT_TRUE(d.logs().empty() || std::none_of(d.logs().begin(), d.logs().end(), [](const LogLine& l) {
    return l.severity == LogSeverity::Error;
  })) << "early and lost updates are no error";
  client.Shutdown();
  d.MakeCurrent(0);
  NetworkServer::Shutdown();
}

// A client handler that disconnects its own client: the connection it runs on stays alive
// until the handler and the rest of its packet are done (ASan catches a use after free).
TEST(HandlerTables, AClientHandlerMayDisconnectItsOwnClient) {
  engine::testing::MultiDriver d(2);
  ListenOnHubOfTheirOwn(d);
  ASSERT_TRUE(NetworkServer::active());
  const int port = NetworkServer::listenPort();
  d.MakeCurrent(1);
  NetworkClient client;
  int calls = 0;
  client.RegisterHandler(120, [&](NetworkMessage&) {
    ++calls;
    client.Disconnect();
  });
  client.Connect("127.0.0.1", port);
  ASSERT_TRUE(d.RunUntil([&] { return client.isConnected(); }, 20));
  d.MakeCurrent(0);
  ASSERT_EQ(NetworkServer::connections().size(), 1u);
  // Both messages are sent before the step, so the second is already on its way when the first is
  // handled and disconnects the client. It must go unread, which leaves calls at 1 and not 2.
  NetworkServer::FindConnection(1)->Send(120, EmptyMessage{});
  NetworkServer::FindConnection(1)->Send(120, EmptyMessage{});
  d.Step();
  d.MakeCurrent(1);
  ASSERT_TRUE(d.RunUntil([&] { return calls > 0; }, 20));
  // More steps after the first call, so that a second one would have had time to show.
  for (int i = 0; i < 3; ++i) d.Step();
  EXPECT_EQ(calls, 1) << "nothing is read for a client that has gone";
  EXPECT_FALSE(client.isConnected());
  client.Shutdown();
  d.MakeCurrent(0);
  NetworkServer::Shutdown();
}

// Starts its client again whenever the server drops it, from inside the disconnect hook.
class Reconnecting : public NetworkManager {
  KORVANE_TYPE(Reconnecting, NetworkManager, "NetRules.Reconnecting")

 public:
  int port = 0;
  int reconnects = 0;
  // The base call has to come first: after StartClient it would stop the new client and not the
  // old one.
  void OnClientDisconnect(NetworkConnection* conn) override {
    NetworkManager::OnClientDisconnect(conn);  // stops the client whose drain is running
    // The count goes up on each disconnect, with or without a restart: the first two see 0 and 1
    // and restart, the third sees 2 and does not, which leaves reconnects at 3.
    if (reconnects++ < 2) StartClient("127.0.0.1", port);
  }
};

TEST(ManagerHooks, AClientStoppedAndRestartedFromItsOwnDisconnectHookCarriesOn) {
  engine::testing::MultiDriver d(2);
  auto hub = MemoryTransport::NewHub();
  NetworkManager* server = nullptr;
  Reconnecting* client = nullptr;
  for (int i = 0; i < 2; ++i) {
    d.MakeCurrent(i);
    NetworkTransport::SetActive(std::make_shared<MemoryTransport>(hub));
  }
  d.MakeCurrent(0);
  server = GameObject::Create("m")->AddComponent<NetworkManager>();
  server->autoCreatePlayer = false;
  ASSERT_TRUE(server->StartServer(0, 4));
  const int port = NetworkServer::listenPort();
  d.MakeCurrent(1);
  client = GameObject::Create("m")->AddComponent<Reconnecting>();
  client->autoCreatePlayer = false;
  client->port = port;
  client->StartClient("127.0.0.1", port);
  // Three rounds are the first connection and the two restarts. Each waits until both ends are up
  // before the server drops the connection.
  for (int round = 0; round < 3; ++round) {
    d.MakeCurrent(1);
    ASSERT_TRUE(d.RunUntil([&] { return client->client() && client->client()->isConnected(); }, 50)) << round;
    d.MakeCurrent(0);
    ASSERT_TRUE(d.RunUntil([&] {
      for (auto* c : NetworkServer::connections())
        if (c && c->isReady) return true;
      return false;
    }, 50));
    for (auto* c : NetworkServer::connections())
      if (c) c->Disconnect();
    // The steps carry the drop to the client and let its hook run, so the next round waits for the
    // new client and is not satisfied by the old one.
    d.Step();
    d.Step();
  }
  d.MakeCurrent(1);
  // After the third drop the hook stops the client and starts no other, so client() stays null.
  ASSERT_TRUE(d.RunUntil([&] { return client->reconnects == 3 && !client->client(); }, 50));
  d.MakeCurrent(0);
  server->StopServer();
}

}  // namespace
}  // namespace engine
