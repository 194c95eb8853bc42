// The byte examples of WIRE.md, checked against the layer: a bare transport host plays a
// client written from the document alone.
#include <gtest/gtest.h>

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

// The one replicated field starts at 5 and the command adds its argument to it, so a single
// command shows up on the wire twice: 5 in the spawn packet, the sum in the update that follows.
// Both tests rely on this being component 0 of the player.
class Health : public NetworkBehaviour {
  KORVANE_TYPE(Health, NetworkBehaviour, "WireDoc.Health")

 public:
  Replicated<std::int32_t> value{this, 5};
  Health() {
    RegisterCommand("Counter.CmdAdd", [this](NetworkReader& r) { value = value.get() + r.ReadInt32(); });
  }
};

// Server and client share one process: the manager serves over the memory transport, while host_
// is a bare transport endpoint that sends and reads raw bytes. The tests drive d_ only through
// RunUntil, so effects on the server are checked after a Receive.
class WireDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkTransport::SetActive(std::make_shared<MemoryTransport>(MemoryTransport::NewHub()));
    Scene templates = World::Current().CreateScene("templates", {}, -1, false);
    auto* player = GameObject::Create("Player", templates);
    player->AddComponent<NetworkIdentity>()->SetAssetId(0x11223344);
    player->AddComponent<Health>();
    auto* go = GameObject::Create("manager");
    manager_ = go->AddComponent<NetworkManager>();
    manager_->playerPrefab = player;
    ASSERT_TRUE(manager_->StartServer(0, 4));
    host_ = NetworkTransport::AddHost(DefaultHostTopology(1), 0);
    NetworkError error = NetworkError::Ok;
    // The server was started on port 0, so the client asks for the port in use instead of assuming
    // a number.
    connection_ = NetworkTransport::Connect(host_, "127.0.0.1", NetworkServer::listenPort(), error);
    ASSERT_TRUE(d_.RunUntil([&] { return Next().type == NetworkEventType::Connect; }, 10));
  }

  // Takes one event. The buffer is widened again on each call because the last one cut it to the
  // packet's size; that cut lets a test compare whole packets with ==.
  ReceivedEvent Next() {
    buffer_.assign(1024, 0);
    ReceivedEvent event = NetworkTransport::Receive(host_, buffer_);
    buffer_.resize(event.type == NetworkEventType::Data ? static_cast<std::size_t>(event.receivedSize) : 0);
    return event;
  }
  // The next packet the server sends, after at most a few frames.
  Bytes Receive() {
    // Events other than Data are consumed and dropped. If no packet comes in time, the result is
    // empty, which then fails the caller's comparison.
    Bytes got;
    d_.RunUntil([&] {
      if (Next().type != NetworkEventType::Data) return false;
      got = buffer_;
      return true;
    }, 10);
    return got;
  }
  void Send(const Bytes& packet) {
    NetworkError error = NetworkError::Ok;
    ASSERT_TRUE(NetworkTransport::Send(host_, connection_, 0, packet, error));
  }

  engine::testing::Driver d_;
  NetworkManager* manager_ = nullptr;
  int host_ = -1;
  int connection_ = 0;
  Bytes buffer_;
};

TEST_F(WireDocumentTest, AClientFollowingTheDocumentGetsItsPlayerCommandsItAndLeaves) {
  // Each packet opens with two little-endian 16-bit numbers, the payload length and the message
  // type; the length leaves out these four bytes, so Ready has length 0.
  Send({0x00, 0x00, 0x23, 0x00});                          // Ready
  Send({0x04, 0x00, 0x25, 0x00, 0x00, 0x00, 0x00, 0x00});  // AddPlayer 0, no extra bytes
  // The 40 bytes add up as 1 + 4 + 12 + 16 + 1 + 2 + 4.
  const Bytes spawn = {0x28, 0x00, 0x03, 0x00,              // 40 bytes, ObjectSpawn
                       0x01,                                // netId 1
                       0x44, 0x33, 0x22, 0x11,              // asset id 0x11223344
                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // position 0, 0, 0
                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F,  // rotation 0, 0, 0, 1
                       0x01,                                // component mask: component 0
                       0x04, 0x00, 0x05, 0x00, 0x00, 0x00};  // its state: 4 bytes, int 5
  EXPECT_EQ(Receive(), spawn);
  EXPECT_EQ(Receive(), (Bytes{0x03, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00}));  // Owner: netId 1, player 0

  Send({0x0A, 0x00, 0x05, 0x00,     // 10 bytes, Command
        0x01, 0x00,                 // netId 1, component 0
        0x34, 0x9D, 0x8E, 0x3E,     // StringHash("Counter.CmdAdd")
        0x07, 0x00, 0x00, 0x00});   // argument: int 7
  // 5 + 7 = 12. Unlike the spawn state, the component's block here starts with a dirty mask, hence
  // 5 bytes and not 4.
  EXPECT_EQ(Receive(), (Bytes{0x09, 0x00, 0x08, 0x00,  // 9 bytes, UpdateVars
                              0x01,                    // netId 1
                              0x01,                    // component mask
                              0x05, 0x00,              // 5 bytes of component 0
                              0x01, 0x0C, 0x00, 0x00, 0x00}));  // dirty mask 1, int 12

  // A program's own messages: a token string (3000), and the leave request and answer.
  std::string token;
  NetworkServer::RegisterHandler(3000, [&](NetworkMessage& m) { token = m.reader->ReadString(); });
  NetworkServer::RegisterHandler(30000, [](NetworkMessage& m) { m.conn->Send(30001, EmptyMessage{}); });
  // The token packet gets no answer, so token is compared only after the reply to the leave
  // request has arrived.
  Send({0x05, 0x00, 0xB8, 0x0B, 0x03, 0x00, 'a', 'b', 'c'});
  Send({0x00, 0x00, 0x30, 0x75});
  EXPECT_EQ(Receive(), (Bytes{0x00, 0x00, 0x31, 0x75}));
  EXPECT_EQ(token, "abc");
}

TEST_F(WireDocumentTest, ObjectMessagesOfTheDocument) {
  Send({0x00, 0x00, 0x23, 0x00});
  Send({0x04, 0x00, 0x25, 0x00, 0x00, 0x00, 0x00, 0x00});
  // Spawn and Owner are read and dropped, or they would be taken for the packets expected below.
  Receive();
  Receive();
  NetworkIdentity* player = NetworkServer::FindLocalObject(1);
  ASSERT_NE(player, nullptr);
  NetworkConnection* conn = NetworkServer::FindConnection(1);
  ASSERT_NE(conn, nullptr);

  Health* health = player->GetComponent<Health>();
  // Arguments are written first and SendRpc then sends them; -1 gives the four 0xFF bytes at the
  // end.
  health->CallArguments().Write(std::int32_t{-1});
  health->SendRpc("Counter.RpcPing");
  EXPECT_EQ(Receive(), (Bytes{0x0A, 0x00, 0x02, 0x00, 0x01, 0x00, 0x72, 0xB9, 0xEB, 0xDE, 0xFF, 0xFF, 0xFF, 0xFF}));

  // The copy of the player carries its own NetworkIdentity, and it must be spawned before
  // authority over it can be announced by netId.
  auto* crate = Object::Instantiate(player->gameObject());
  NetworkServer::Spawn(crate);
  Receive();  // its spawn, netId 2
  EXPECT_TRUE(crate->GetComponent<NetworkIdentity>()->AssignClientAuthority(conn));
  EXPECT_EQ(Receive(), (Bytes{0x02, 0x00, 0x0F, 0x00, 0x02, 0x01}));  // ClientAuthority netId 2, true
  NetworkServer::Destroy(crate);
  EXPECT_EQ(Receive(), (Bytes{0x01, 0x00, 0x01, 0x00, 0x02}));  // ObjectDestroy netId 2
  NetworkServer::SetClientNotReady(conn);
  EXPECT_EQ(Receive(), (Bytes{0x00, 0x00, 0x24, 0x00}));  // NotReady
}

}  // namespace
}  // namespace engine
