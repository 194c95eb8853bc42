// What the server refuses and what it lets pass: an honest owner's messages that were in
// flight when the server took its objects away are dropped quietly, refusals count as a
// rate, only input that does not read raises the error hook, and no handler runs on input
// that did not read whole. In process, with a scripted delay.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes a typed command and a typed remote call; its owner pokes it every frame.
class Pokeable : public NetworkBehaviour {
  KORVANE_TYPE(Pokeable, NetworkBehaviour, "Refusals.Pokeable")

 public:
  Replicated<std::int32_t> a{this, 1};
  Replicated<std::string> b{this, "x"};
  int pokes = 0;
  std::vector<std::int32_t> pinged;
  NetworkIdentity* pointedAt = nullptr;
  bool pointed = false;
  // Sends a remote call from inside its own state's writing.
  bool rpcWhileSerializing = false;

  Pokeable() {
    RegisterCommand<std::int32_t, std::string>("Pokeable.CmdPoke", [this](std::int32_t n, const std::string& s) {
      a = n;
      b = s;
      ++pokes;
    });
    RegisterRpc<std::int32_t, NetworkIdentity*>("Pokeable.RpcPing", [this](std::int32_t n, NetworkIdentity* at) {
      pinged.push_back(n);
      pointedAt = at;
      pointed = true;
    });
  }
  bool OnSerialize(NetworkWriter& w, bool initial) override {
    if (rpcWhileSerializing && isServer()) {
      NetworkWriter& args = CallArguments();
      args.Write(std::int32_t{99});
      args.Write(netIdentity());
      SendRpc("Pokeable.RpcPing");
    }
    return NetworkBehaviour::OnSerialize(w, initial);
  }
};

class CountingManager : public NetworkManager {
  KORVANE_TYPE(CountingManager, NetworkManager, "Refusals.CountingManager")

 public:
  std::vector<int> errors;
  void OnServerError(NetworkConnection*, int code) override { errors.push_back(code); }
};

// A server world and one client world over a hub of their own, reliable messages taking
// `delay` seconds each way.
class RefusalRules : public ::testing::Test {
 protected:
  void Start(double delay) {
    auto hub = MemoryTransport::NewHub();
    for (int i = 0; i < 2; ++i) {
      d_.MakeCurrent(i);
      auto transport = std::make_shared<MemoryTransport>(hub);
      transport->SetConditions(QosType::ReliableSequenced, {delay, 0});
      NetworkTransport::SetActive(transport);
      Scene templates = World::Current().CreateScene("t", {}, -1, false);
      for (const char* name : {"Player", "Crate"}) {
        auto* go = GameObject::Create(name, templates);
        go->AddComponent<NetworkIdentity>();
        go->AddComponent<Pokeable>();
        ClientScene::RegisterPrefab(go);
        (std::string(name) == "Player" ? player_[i] : crate_[i]) = go;
      }
      managers_[i] = GameObject::Create("m")->AddComponent<CountingManager>();
      managers_[i]->playerPrefab = player_[i];
    }
    d_.MakeCurrent(0);
    ASSERT_TRUE(managers_[0]->StartServer(0, 4));
    const int port = NetworkServer::listenPort();
    d_.MakeCurrent(1);
    managers_[1]->StartClient("127.0.0.1", port);
    ASSERT_TRUE(d_.RunUntil([&] { return ClientScene::localPlayers().size() == 1; }, 200));
    d_.MakeCurrent(0);
    conn_ = NetworkServer::FindConnection(1);
    ASSERT_NE(conn_, nullptr);
  }
  void TearDown() override {
    d_.MakeCurrent(1);
    managers_[1]->StopClient();
    d_.MakeCurrent(0);
    managers_[0]->StopServer();
  }
  bool ClientConnected() {
    d_.MakeCurrent(1);
    const bool connected = managers_[1]->client() && managers_[1]->client()->isConnected();
    d_.MakeCurrent(0);
    return connected;
  }
  // The client pokes every object it has authority over.
  void PokeAllOwned() {
    d_.MakeCurrent(1);
    for (const auto& [netId, ref] : ClientScene::objects()) {
      NetworkIdentity* identity = ref.Get();
      if (!identity || !identity->hasAuthority()) continue;
      auto* pokeable = identity->GetComponent<Pokeable>();
      NetworkWriter& args = pokeable->CallArguments();
      args.Write(std::int32_t{7});
      args.Write("poke");
      pokeable->SendCommand("Pokeable.CmdPoke");
    }
    d_.MakeCurrent(0);
  }
  void SendFromClient(std::int16_t type, const Bytes& payload) {
    d_.MakeCurrent(1);
    NetworkWriter w;
    w.StartMessage(type);
    w.WriteBytes(payload);
    w.FinishMessage();
    managers_[1]->client()->connection()->SendBytes(w.AsSpan(), 0);
    d_.MakeCurrent(0);
  }
  std::size_t Refusals() const {
    std::size_t count = 0;
    for (const auto& line : d_.logs()) count += line.text.find("refused a message") != std::string::npos;
    return count;
  }

  engine::testing::MultiDriver d_{2};
  GameObject* player_[2] = {};
  GameObject* crate_[2] = {};
  CountingManager* managers_[2] = {};
  NetworkConnection* conn_ = nullptr;
};

// The done-when of the layer: 100 rounds of destroy, replace and hand back at 150 ms each
// way, with the owner commanding all it holds every frame.
TEST_F(RefusalRules, AnHonestOwnerStaysConnectedThroughHundredsOfHandOversUnderDelay) {
  Start(0.15);
  GameObject* handed = nullptr;
  int pokesBefore = 0;
  for (int round = 0; round < 100; ++round) {
    // A crate comes under the client's authority, last round's goes back and is destroyed,
    // and the player is replaced by a new one.
    GameObject* crate = Object::Instantiate(crate_[0]);
    ASSERT_TRUE(NetworkServer::SpawnWithClientAuthority(crate, conn_));
    if (handed) {
      auto* identity = handed->GetComponent<NetworkIdentity>();
      pokesBefore += handed->GetComponent<Pokeable>()->pokes;
      ASSERT_TRUE(identity->RemoveClientAuthority(conn_));
      NetworkServer::Destroy(handed);
    }
    handed = crate;
    PlayerController old;
    ASSERT_TRUE(conn_->GetPlayerController(0, old));
    ASSERT_TRUE(NetworkServer::ReplacePlayerForConnection(conn_, Object::Instantiate(player_[0]), 0));
    NetworkServer::Destroy(old.gameObject.Get());
    for (int frame = 0; frame < 30; ++frame) {
      PokeAllOwned();
      d_.Step();
    }
    ASSERT_TRUE(ClientConnected()) << "round " << round;
  }
  EXPECT_GT(pokesBefore, 100) << "the owner's commands did run while it owned the crates";
  EXPECT_EQ(Refusals(), 0u);
  EXPECT_TRUE(managers_[0]->errors.empty());

  // A client that sends what does not read is still dropped at the limit.
  PlayerController player;
  ASSERT_TRUE(conn_->GetPlayerController(0, player));
  const auto netId = static_cast<std::uint8_t>(player.unetView->netId());
  for (int i = 0; i < 8; ++i) SendFromClient(MsgType::Command, {netId, 0});  // no hash
  ASSERT_TRUE(d_.RunUntil([&] { return !ClientConnected(); }, 100));
  EXPECT_EQ(managers_[0]->errors, std::vector<int>(8, 5));
  EXPECT_EQ(NetworkErrorName(5), "BadMessage");
}

// Refusals count within a window: a few now and then never add up to a disconnect, while a
// burst does; a command for someone else's object is refused without the error hook.
TEST_F(RefusalRules, RefusalsAreARateAndOnlyInputThatDoesNotReadRaisesTheError) {
  Start(0);
  GameObject* other = Object::Instantiate(crate_[0]);
  NetworkServer::Spawn(other);
  const auto otherId = static_cast<std::uint8_t>(other->GetComponent<NetworkIdentity>()->netId());
  const std::int32_t hash = StringHash("Pokeable.CmdPoke");
  Bytes notOwned = {otherId, 0};
  for (int shift = 0; shift < 32; shift += 8) notOwned.push_back(static_cast<std::uint8_t>(hash >> shift));
  notOwned.insert(notOwned.end(), {7, 0, 0, 0, 0, 0});
  for (int burst = 0; burst < 3; ++burst) {
    for (int i = 0; i < 7; ++i) SendFromClient(MsgType::Command, notOwned);
    for (int i = 0; i < 5; ++i) d_.Step();
    d_.AdvanceRealTime(NetworkServerConfig{}.badMessageWindowSeconds);
  }
  EXPECT_TRUE(ClientConnected());
  EXPECT_EQ(other->GetComponent<Pokeable>()->pokes, 0);
  EXPECT_TRUE(managers_[0]->errors.empty()) << "not owning is no malformed input";
  for (int i = 0; i < 8; ++i) SendFromClient(MsgType::Command, notOwned);
  EXPECT_TRUE(d_.RunUntil([&] { return !ClientConnected(); }, 100));
}

// A typed call whose arguments are cut short never runs; a state cut short changes no field.
TEST_F(RefusalRules, NoHandlerRunsOnInputThatDidNotReadWhole) {
  Start(0);
  PlayerController player;
  ASSERT_TRUE(conn_->GetPlayerController(0, player));
  auto* pokeable = player.gameObject->GetComponent<Pokeable>();
  const auto netId = static_cast<std::uint8_t>(player.unetView->netId());
  const std::int32_t hash = StringHash("Pokeable.CmdPoke");
  Bytes command = {netId, 0};
  for (int shift = 0; shift < 32; shift += 8) command.push_back(static_cast<std::uint8_t>(hash >> shift));
  struct Case {
    const char* name;
    Bytes arguments;
    int pokes;
  };
  for (const Case& c : std::vector<Case>{
           {"the int cut short", {7, 0}, 0},
           {"the string's count past its bytes", {7, 0, 0, 0, 5, 0, 'a'}, 0},
           {"whole", {9, 0, 0, 0, 2, 0, 'o', 'k'}, 1},
       }) {
    SCOPED_TRACE(c.name);
    Bytes message = command;
    message.insert(message.end(), c.arguments.begin(), c.arguments.end());
    SendFromClient(MsgType::Command, message);
    for (int i = 0; i < 3; ++i) d_.Step();
    EXPECT_EQ(pokeable->pokes, c.pokes);
  }
  EXPECT_EQ(pokeable->a.get(), 9);
  EXPECT_EQ(pokeable->b.get(), "ok");

  // A delta naming both fields whose string is cut short: neither field changes.
  NetworkWriter delta;
  delta.WritePackedUInt32(0b11);
  delta.Write(std::int32_t{5});
  delta.Write(std::uint16_t{10});
  delta.Write(std::uint8_t{'z'});
  NetworkReader reader(delta.AsSpan());
  pokeable->OnDeserialize(reader, false);
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(pokeable->a.get(), 9);
  EXPECT_EQ(pokeable->b.get(), "ok");
}

// A component that sends while its state is written leaves that state message whole, and
// an object reference travels as its netId.
TEST_F(RefusalRules, ASendFromInsideOnSerializeLeavesTheStateMessageWhole) {
  Start(0);
  GameObject* crate = Object::Instantiate(crate_[0]);
  auto* pokeable = crate->GetComponent<Pokeable>();
  pokeable->rpcWhileSerializing = true;
  NetworkServer::Spawn(crate);
  const std::uint32_t netId = crate->GetComponent<NetworkIdentity>()->netId();
  pokeable->a = 41;
  pokeable->b = "changed";
  Pokeable* copy = nullptr;
  ASSERT_TRUE(d_.RunUntil(
      [&] {
        d_.MakeCurrent(1);
        NetworkIdentity* identity = ClientScene::FindLocalObject(netId);
        copy = identity ? identity->GetComponent<Pokeable>() : nullptr;
        const bool done = copy && copy->b.get() == "changed" && !copy->pinged.empty();
        d_.MakeCurrent(0);
        return done;
      },
      100));
  EXPECT_EQ(copy->a.get(), 41);
  EXPECT_EQ(copy->pinged.front(), 99);
  EXPECT_TRUE(copy->pointed);
  d_.MakeCurrent(1);
  EXPECT_EQ(copy->pointedAt, copy->netIdentity());
  d_.MakeCurrent(0);
  EXPECT_TRUE(ClientConnected());
}

}  // namespace
}  // namespace engine
