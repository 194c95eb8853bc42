// Keyframes and binder records between a server world and client worlds in lockstep over the
// in-process transport, with scripted delay: both modes, forwarding to the other observers
// only, forged and malformed owner messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"
#include "engine/core/transform.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/network_writer_reader_extensions.h"
#include "gameserver/replication/synchronization_binder.h"
#include "gameserver/replication/test_parts.h"

namespace {

using engine::GameObject;
using engine::NetworkIdentity;
using QeSynchronization::KeyframeSynchronizationHandler;
using QeSynchronization::SynchronizationBinder;
using replication_test::CounterPart;
using replication_test::PlaybackController;
using replication_test::PosePart;

constexpr int kServer = 0;
constexpr int kOwnerA = 1;
constexpr int kOwnerB = 2;
constexpr int kSpectator = 3;  // connected and ready, owns nothing

class ReplicationManager final : public engine::NetworkManager {
  KORVANE_TYPE(ReplicationManager, engine::NetworkManager, "ReplicationTestManager")

 public:
  void OnClientConnect(engine::NetworkConnection* conn) override {
    KeyframeSynchronizationHandler::RegisterHandler(conn);
    SynchronizationBinder::RegisterHandler(conn);
    NetworkManager::OnClientConnect(conn);
  }
};

struct BodyOptions {
  bool useLocalSync = false;
  // World 0 runs a host (a server with its own client) instead of a dedicated server.
  bool host = false;
};

// The networked body of these tests: a pose part under a keyframe handler, and a counter
// part under a binder, in both modes alike.
GameObject* MakeBody(const BodyOptions& options) {
  auto* go = GameObject::Create("Body");
  auto* identity = go->AddComponent<NetworkIdentity>();
  identity->SetAssetId(engine::StringHash("Body"));
  identity->localPlayerAuthority = options.useLocalSync;
  go->AddComponent<PosePart>();
  go->AddComponent<CounterPart>();
  auto* handler = go->AddComponent<KeyframeSynchronizationHandler>();
  handler->useLocalSync = options.useLocalSync;
  auto* binder = go->AddComponent<SynchronizationBinder>();
  binder->useLocalSync = options.useLocalSync;
  go->AddComponent<PlaybackController>();
  return go;
}

class ReplicationMatch : public ::testing::Test {
 protected:
  // Owner-driven bodies are the clients' player objects; server-driven ones are spawned by
  // the test. serverDelay: seconds the server's sends take to arrive.
  void Start(const BodyOptions& options, double serverDelay = 0) {
    auto hub = engine::MemoryTransport::NewHub();
    for (int i = 0; i < d.size(); ++i) {
      d.MakeCurrent(i);
      auto transport = std::make_shared<engine::MemoryTransport>(hub);
      if (i == kServer && serverDelay > 0) {
        transport->SetConditions(engine::QosType::ReliableSequenced, {serverDelay, 0});
      }
      engine::NetworkTransport::SetActive(transport);
      templates[i] = MakeBody(options);
      auto* go = GameObject::Create("Manager");
      managers[i] = go->AddComponent<ReplicationManager>();
      managers[i]->autoCreatePlayer = i != kSpectator && options.useLocalSync;
      if (i == kServer) {
        managers[i]->playerPrefab = templates[i];
        if (options.host) {
          managers[i]->networkPort = 0;
          ASSERT_NE(managers[i]->StartHost(8), nullptr);
        } else {
          ASSERT_TRUE(managers[i]->StartServer(0, 8));
        }
        port = engine::NetworkServer::listenPort();
      } else {
        engine::ClientScene::RegisterPrefab(templates[i]);
        managers[i]->StartClient("localhost", port);
      }
    }
    d.MakeCurrent(kServer);
    const std::size_t readyClients = options.host ? 4 : 3;
    ASSERT_TRUE(d.RunUntil([&] {
      std::size_t ready = 0;
      for (auto* conn : engine::NetworkServer::connections())
        if (conn && conn->isReady) ++ready;
      return ready == readyClients;
    }));
  }

  // Objects of world `world` other than its template, by the netId they share.
  template <class T>
  T* On(int world, std::uint32_t netId) {
    d.MakeCurrent(world);
    NetworkIdentity* identity = world == kServer ? engine::NetworkServer::FindLocalObject(netId)
                                                 : engine::ClientScene::FindLocalObject(netId);
    T* found = identity ? identity->GetComponent<T>() : nullptr;
    d.MakeCurrent(kServer);
    return found;
  }

  // The netId of the player object that the client of `world` owns.
  std::uint32_t PlayerOf(int world) {
    d.MakeCurrent(world);
    std::uint32_t netId = 0;
    for (const auto& player : engine::ClientScene::localPlayers())
      if (player.IsValid()) netId = player.unetView.Get()->netId();
    d.MakeCurrent(kServer);
    return netId;
  }

  // Whether the client of `world` has lost its server (and stopped).
  bool ClientStopped(int world) {
    d.MakeCurrent(world);
    const bool stopped = !managers[world]->isNetworkActive();
    d.MakeCurrent(kServer);
    return stopped;
  }

  // A framed owner message as a client would write it: netId, [byte], blob.
  static std::vector<std::uint8_t> OwnerMessage(std::int16_t type, std::uint32_t netId,
                                                std::optional<std::uint8_t> interpolationByte,
                                                const std::vector<std::uint8_t>& blob) {
    engine::NetworkWriter w;
    w.StartMessage(type);
    w.WritePackedUInt32(netId);
    if (interpolationByte) w.Write(*interpolationByte);
    w.WriteBytesAndSize(blob);
    w.FinishMessage();
    return w.ToArray();
  }
  static std::vector<std::uint8_t> FloatBytes(float x) {
    engine::NetworkWriter w;
    w.Write(x);
    return w.ToArray();
  }
  void SendFrom(int world, std::span<const std::uint8_t> bytes) {
    d.MakeCurrent(world);
    managers[world]->client()->connection()->SendBytes(bytes, 0);
    d.MakeCurrent(kServer);
  }

  void Steps(int frames, double dt = engine::testing::kDefaultFrame) {
    for (int i = 0; i < frames; ++i) d.Step(dt);
  }

  engine::testing::MultiDriver d{4};
  GameObject* templates[4] = {};
  ReplicationManager* managers[4] = {};
  int port = 0;
};

TEST_F(ReplicationMatch, ServerDrivenKeyframesArriveEveryIntervalAndPlayBehindBySomeLatency) {
  Start({}, 0.05);
  GameObject* body = MakeBody({});
  engine::NetworkServer::Spawn(body);
  const std::uint32_t netId = body->GetComponent<NetworkIdentity>()->netId();

  ASSERT_TRUE(d.RunUntil([&] { return On<PosePart>(kOwnerA, netId) && On<PosePart>(kOwnerB, netId); }));
  auto* copy = On<PosePart>(kOwnerA, netId);
  auto* handler = On<KeyframeSynchronizationHandler>(kOwnerA, netId);
  ASSERT_FALSE(copy->applied.empty()) << "the spawn carries the first keyframe";
  EXPECT_FLOAT_EQ(handler->keyframeLists().front()->interpolationTime, 0.075f);

  Steps(120);  // 2 s
  const std::size_t corrections = copy->corrections.size();
  EXPECT_GE(corrections, 17u);
  EXPECT_LE(corrections, 21u) << "one state per 0.1 s";
  // Each keyframe is the server's time when it was written. The copy plays them back behind
  // the server by the transport's delay and up to the target latency (less the drift that
  // playback has not absorbed yet), never ahead of what it has heard.
  float least = 1e9f, most = -1e9f;
  for (int i = 0; i < 24; ++i) {
    Steps(1);
    const auto& e = copy->applied.back();
    const float lag = engine::Time::time() - (e.x + e.playbackTime);
    least = std::min(least, lag);
    most = std::max(most, lag);
  }
  const float frame = static_cast<float>(engine::testing::kDefaultFrame);
  EXPECT_GT(least, 0.05f - frame);
  EXPECT_LT(most, 0.05f + 0.075f + frame);
  d.MakeCurrent(kOwnerA);
  EXPECT_GT(handler->lastSyncTime(), 0.0f);
  d.MakeCurrent(kServer);

  // The server stops sending: playback runs on past the newest keyframe, up to twice its
  // interval.
  body->GetComponent<KeyframeSynchronizationHandler>()->syncInterval = 0;
  Steps(60);
  d.MakeCurrent(kOwnerA);
  ASSERT_EQ(handler->keyframeLists().size(), 1u);
  const float interval = handler->keyframeLists().front()->interpolationTime;
  EXPECT_FLOAT_EQ(copy->applied.back().playbackTime, interval * 2);
  d.MakeCurrent(kServer);
}

// The reference kinds of the value encoder travel as the packed netId and resolve to each
// side's own copy.
TEST_F(ReplicationMatch, ObjectReferencesResolveToEachSidesCopy) {
  using Ext = NetworkWriterReaderExtensions;
  Start({});
  GameObject* body = MakeBody({});
  engine::NetworkServer::Spawn(body);
  auto* identity = body->GetComponent<NetworkIdentity>();
  ASSERT_TRUE(d.RunUntil([&] { return On<NetworkIdentity>(kOwnerA, identity->netId()) != nullptr; }));
  NetworkIdentity* copy = On<NetworkIdentity>(kOwnerA, identity->netId());

  const std::vector<std::any> refs = {body, identity, body->transform(),
                                      Ext::NetworkInstanceId{identity->netId()}};
  for (const std::any& ref : refs) {
    engine::NetworkWriter w;
    ASSERT_TRUE(Ext::WriteObject(w, ref));
    EXPECT_EQ(w.ToArray(), std::vector<std::uint8_t>{static_cast<std::uint8_t>(identity->netId())});

    engine::NetworkReader onServer(w.AsSpan());
    const std::any serverSide = Ext::ReadObject(onServer, ref.type());
    d.MakeCurrent(kOwnerA);
    engine::NetworkReader onClient(w.AsSpan());
    const std::any clientSide = Ext::ReadObject(onClient, ref.type());
    d.MakeCurrent(kServer);
    if (ref.type() == typeid(GameObject*)) {
      EXPECT_EQ(std::any_cast<GameObject*>(serverSide), body);
      EXPECT_EQ(std::any_cast<GameObject*>(clientSide), copy->gameObject());
    } else if (ref.type() == typeid(NetworkIdentity*)) {
      EXPECT_EQ(std::any_cast<NetworkIdentity*>(serverSide), identity);
      EXPECT_EQ(std::any_cast<NetworkIdentity*>(clientSide), copy);
    } else if (ref.type() == typeid(engine::Transform*)) {
      EXPECT_EQ(std::any_cast<engine::Transform*>(serverSide), body->transform());
      EXPECT_EQ(std::any_cast<engine::Transform*>(clientSide), copy->transform());
    } else {
      EXPECT_EQ(std::any_cast<Ext::NetworkInstanceId>(clientSide).value, identity->netId());
    }
  }
}

TEST_F(ReplicationMatch, AnOwnersKeyframesReachTheServerAndTheOtherObserversOnly) {
  Start({.useLocalSync = true});
  ASSERT_TRUE(d.RunUntil([&] { return PlayerOf(kOwnerA) != 0 && PlayerOf(kOwnerB) != 0; }));
  const std::uint32_t a = PlayerOf(kOwnerA);
  const std::uint32_t b = PlayerOf(kOwnerB);

  // An 830 for its own object that reached the owner would change nothing there (its copy
  // holds only the spawn's keyframe, read before it was told it owns the object).
  const std::size_t ownBuffered = On<KeyframeSynchronizationHandler>(kOwnerA, a)->keyframeLists().size();
  const std::size_t ownApplied = On<PosePart>(kOwnerA, a)->applied.size();
  d.MakeCurrent(kOwnerA);
  {
    const auto own = OwnerMessage(KeyframeSynchronizationHandler::LocalSyncForwardMsg, a, 8, FloatBytes(99));
    engine::NetworkReader payload(std::span<const std::uint8_t>(own).subspan(4));
    managers[kOwnerA]->client()->connection()->InvokeHandler(KeyframeSynchronizationHandler::LocalSyncForwardMsg,
                                                            payload, 0);
  }
  d.MakeCurrent(kServer);
  EXPECT_EQ(On<KeyframeSynchronizationHandler>(kOwnerA, a)->keyframeLists().size(), ownBuffered);
  EXPECT_EQ(On<PosePart>(kOwnerA, a)->applied.size(), ownApplied);

  // What client A receives as 830, by netId (its own handler is swapped for a recorder).
  std::vector<std::uint32_t> reachedA;
  d.MakeCurrent(kOwnerA);
  managers[kOwnerA]->client()->connection()->RegisterHandler(
      KeyframeSynchronizationHandler::LocalSyncForwardMsg,
      [&](engine::NetworkMessage& msg) { reachedA.push_back(msg.reader->ReadPackedUInt32()); });
  d.MakeCurrent(kServer);

  ASSERT_TRUE(d.RunUntil([&] { return !On<PosePart>(kOwnerB, a)->corrections.empty(); }));
  // The first forward carries the byte 0: B already held the spawn's keyframe, so the new
  // entry has the interval 0.
  EXPECT_EQ(On<KeyframeSynchronizationHandler>(kOwnerB, a)->keyframeLists().back()->interpolationTime, 0.0f);

  Steps(60);
  EXPECT_GE(On<PosePart>(kServer, a)->corrections.size(), 10u) << "the server plays them back itself";
  EXPECT_GE(On<PosePart>(kOwnerB, a)->corrections.size(), 10u);
  EXPECT_GE(On<PosePart>(kSpectator, a)->corrections.size(), 10u);
  EXPECT_TRUE(On<PosePart>(kOwnerA, a)->corrections.empty()) << "the owner plays nothing of its own";
  EXPECT_TRUE(std::find(reachedA.begin(), reachedA.end(), b) != reachedA.end());
  EXPECT_TRUE(std::find(reachedA.begin(), reachedA.end(), a) == reachedA.end())
      << "nothing of its own object comes back to the owner";
  const auto& later = On<KeyframeSynchronizationHandler>(kOwnerB, a)->keyframeLists().back()->interpolationTime;
  EXPECT_NEAR(later, 0.08f, 0.021f) << "later forwards carry the owner's interval";
}

TEST_F(ReplicationMatch, OnAHostTheForwardSkipsTheServersOwnClient) {
  Start({.useLocalSync = true, .host = true});
  ASSERT_TRUE(d.RunUntil([&] { return PlayerOf(kOwnerA) != 0 && PlayerOf(kOwnerB) != 0; }));
  const std::uint32_t a = PlayerOf(kOwnerA);
  int reachedHostClient = 0;
  managers[kServer]->client()->connection()->RegisterHandler(
      KeyframeSynchronizationHandler::LocalSyncForwardMsg, [&](engine::NetworkMessage&) { ++reachedHostClient; });
  Steps(60);
  EXPECT_GE(On<PosePart>(kServer, a)->corrections.size(), 10u) << "the host plays them back as the server";
  EXPECT_GE(On<PosePart>(kOwnerB, a)->corrections.size(), 10u);
  EXPECT_EQ(reachedHostClient, 0) << "the host's own client shares the server's objects";
}

TEST_F(ReplicationMatch, AForgedOwnerMessageIsRefusedAndNeverForwarded) {
  Start({.useLocalSync = true});
  ASSERT_TRUE(d.RunUntil([&] { return PlayerOf(kOwnerA) != 0 && PlayerOf(kOwnerB) != 0; }));
  const std::uint32_t a = PlayerOf(kOwnerA);
  Steps(10);
  for (int w : {kServer, kOwnerB}) On<PosePart>(w, a)->followTime = false;
  auto saw = [&](int world, float marker) {
    const auto& applied = On<PosePart>(world, a)->applied;
    return std::any_of(applied.begin(), applied.end(), [&](const auto& e) { return e.x == marker; });
  };

  engine::LogCapture logs;
  const float marker = -1234.5f;
  SendFrom(kOwnerB, OwnerMessage(KeyframeSynchronizationHandler::LocalSyncMsg, a, 8, FloatBytes(marker)));
  SendFrom(kSpectator, OwnerMessage(KeyframeSynchronizationHandler::LocalSyncMsg, a, 8, FloatBytes(marker)));
  SendFrom(kOwnerB, OwnerMessage(SynchronizationBinder::LocalSyncMsg, a, std::nullopt, {1, 2, 3, 4}));
  Steps(10);
  EXPECT_FALSE(saw(kServer, marker));
  EXPECT_FALSE(saw(kOwnerB, marker));
  EXPECT_FALSE(saw(kSpectator, marker));
  const std::string notOwned = std::to_string(a) + " Is Not Owned By connection ";
  EXPECT_EQ(logs.Count(engine::LogSeverity::Error, notOwned), 2u) << "once per row of refusals, per peer";
  EXPECT_TRUE(std::none_of(On<CounterPart>(kServer, a)->received.begin(), On<CounterPart>(kServer, a)->received.end(),
                           [](std::int32_t v) { return v == 0x04030201; }));

  // The same bytes from the owner are taken.
  SendFrom(kOwnerA, OwnerMessage(KeyframeSynchronizationHandler::LocalSyncMsg, a, 8, FloatBytes(marker)));
  ASSERT_TRUE(d.RunUntil([&] { return saw(kOwnerB, marker); }, 30));
  EXPECT_TRUE(saw(kServer, marker));

  // More of them are dropped without a word and never counted against the sender (an
  // honest owner's keyframes in flight across a hand-over look the same); the others are
  // still served.
  for (int i = 0; i < 8; ++i)
    SendFrom(kSpectator, OwnerMessage(KeyframeSynchronizationHandler::LocalSyncMsg, a, 8, FloatBytes(marker)));
  const std::size_t before = On<PosePart>(kOwnerB, a)->corrections.size();
  Steps(20);
  EXPECT_FALSE(ClientStopped(kSpectator));
  EXPECT_EQ(logs.Count(engine::LogSeverity::Error, notOwned), 2u);
  EXPECT_EQ(logs.Count(engine::LogSeverity::Error, "Server Error"), 0u);
  EXPECT_GT(On<PosePart>(kOwnerB, a)->corrections.size(), before);
  EXPECT_FALSE(ClientStopped(kOwnerB));
}

TEST_F(ReplicationMatch, MalformedOwnerMessagesChangeNothingAndTheServerKeepsServing) {
  Start({.useLocalSync = true});
  ASSERT_TRUE(d.RunUntil([&] { return PlayerOf(kOwnerA) != 0 && PlayerOf(kOwnerB) != 0; }));
  const std::uint32_t a = PlayerOf(kOwnerA);
  Steps(10);
  auto* serverHandler = On<KeyframeSynchronizationHandler>(kServer, a);
  const std::uint64_t received = serverHandler->currentLocalKeyframeID();

  engine::LogCapture logs;
  // A blob larger than the shared buffer, a truncated keyframe, an unknown netId.
  SendFrom(kOwnerA, OwnerMessage(KeyframeSynchronizationHandler::LocalSyncMsg, a, 8,
                                 std::vector<std::uint8_t>(2000, 7)));
  SendFrom(kOwnerA, OwnerMessage(KeyframeSynchronizationHandler::LocalSyncMsg, a, 8, {1, 2}));
  SendFrom(kOwnerA, OwnerMessage(SynchronizationBinder::LocalSyncMsg, a, std::nullopt, {1}));
  SendFrom(kOwnerA, OwnerMessage(KeyframeSynchronizationHandler::LocalSyncMsg, 999999, 8, FloatBytes(1)));
  Steps(30);
  EXPECT_GT(serverHandler->currentLocalKeyframeID(), received) << "the owner's own keyframes still arrive";
  EXPECT_EQ(logs.Count(engine::LogSeverity::Warning, "2000 bytes do not fit a buffer of 1024"), 1u);

  // The connection is still served.
  d.MakeCurrent(kServer);
  bool stillConnected = false;
  for (auto* conn : engine::NetworkServer::connections())
    if (conn && conn->clientOwnedObjects().count(a)) stillConnected = conn->isConnected();
  EXPECT_TRUE(stillConnected);
}

// The owner's state for an object the server just destroyed was on its way: dropped
// without a word, however much of it comes.
TEST_F(ReplicationMatch, OwnerStateInFlightForADestroyedObjectIsDroppedQuietly) {
  Start({.useLocalSync = true});
  ASSERT_TRUE(d.RunUntil([&] { return PlayerOf(kOwnerA) != 0; }));
  const std::uint32_t a = PlayerOf(kOwnerA);
  Steps(5);
  d.MakeCurrent(kServer);
  engine::NetworkServer::Destroy(engine::NetworkServer::FindLocalObject(a)->gameObject());
  engine::LogCapture logs;
  for (int i = 0; i < 20; ++i) {
    SendFrom(kOwnerA, OwnerMessage(KeyframeSynchronizationHandler::LocalSyncMsg, a, 8, FloatBytes(1)));
    SendFrom(kOwnerA, OwnerMessage(SynchronizationBinder::LocalSyncMsg, a, std::nullopt, {1, 2, 3, 4}));
  }
  Steps(20);
  EXPECT_EQ(logs.Count(engine::LogSeverity::Error, "Is Not Owned By"), 0u);
  EXPECT_FALSE(ClientStopped(kOwnerA));
}

TEST_F(ReplicationMatch, TheBinderForwardsAtMostTwicePerLocalInterval) {
  Start({.useLocalSync = true});
  ASSERT_TRUE(d.RunUntil([&] { return PlayerOf(kOwnerA) != 0 && PlayerOf(kOwnerB) != 0; }));
  const std::uint32_t a = PlayerOf(kOwnerA);
  // Only the test sends A's records.
  auto* ownerBinder = On<SynchronizationBinder>(kOwnerA, a);
  auto* ownerPart = On<CounterPart>(kOwnerA, a);
  ownerBinder->syncInterval = 0;
  Steps(10);
  auto* onServer = On<CounterPart>(kServer, a);
  auto* onB = On<CounterPart>(kOwnerB, a);
  auto* onSpectator = On<CounterPart>(kSpectator, a);
  for (auto* part : {onServer, onB, onSpectator, ownerPart}) part->received.clear();  // the spawn's record

  auto send = [&](std::int32_t value) {
    d.MakeCurrent(kOwnerA);
    ownerPart->value = value;
    ownerBinder->SendLocalSync();
    d.MakeCurrent(kServer);
  };
  send(1);
  Steps(2, 0.015);  // 0.03 s later
  send(2);
  Steps(6, 0.015);
  EXPECT_EQ(onServer->received, (std::vector<std::int32_t>{1, 2})) << "both applied on the server";
  EXPECT_EQ(onB->received, (std::vector<std::int32_t>{1})) << "only the first forwarded";

  send(3);  // well past half the interval
  Steps(4, 0.015);
  EXPECT_EQ(onB->received, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(onSpectator->received, (std::vector<std::int32_t>{1, 3}));
  EXPECT_TRUE(ownerPart->received.empty());
}

TEST_F(ReplicationMatch, ServerDrivenRecordsReachEveryObserverAndTheOwnerOnlyClearsItsReader) {
  Start({});
  GameObject* body = MakeBody({});
  auto* serverPart = body->GetComponent<CounterPart>();
  serverPart->value = 42;
  engine::NetworkServer::Spawn(body);
  const std::uint32_t netId = body->GetComponent<NetworkIdentity>()->netId();
  ASSERT_TRUE(d.RunUntil([&] { return On<CounterPart>(kOwnerB, netId) != nullptr; }));
  Steps(30);
  const auto& received = On<CounterPart>(kOwnerB, netId)->received;
  ASSERT_GE(received.size(), 4u);
  EXPECT_EQ(received.front(), 42);

  // Where this side has authority, a record is consumed and not applied.
  auto* binder = body->GetComponent<SynchronizationBinder>();
  ASSERT_TRUE(binder->hasAuthority());
  engine::NetworkWriter w;
  w.Write(std::int32_t{7});
  w.Write(std::uint8_t{99});
  engine::NetworkReader r(w.AsSpan());
  binder->OnDeserialize(r, true);
  EXPECT_EQ(serverPart->cleared, 1);
  EXPECT_TRUE(serverPart->received.empty());
  EXPECT_EQ(r.Remaining(), 1);

  // The same for keyframes: read and dropped, nothing buffered.
  auto* handler = body->GetComponent<KeyframeSynchronizationHandler>();
  engine::NetworkWriter k;
  k.Write(std::uint8_t{10});
  k.Write(5.0f);
  engine::NetworkReader kr(k.AsSpan());
  handler->OnDeserialize(kr, true);
  EXPECT_TRUE(handler->keyframeLists().empty());
  EXPECT_EQ(kr.Remaining(), 0);
}

}  // namespace

namespace {

// A record that reads for the first part and not for the second applies to neither.
TEST(BinderRecords, ARecordCutShortAppliesToNoPart) {
  engine::testing::Driver d;
  auto* go = GameObject::Create("Body");
  go->AddComponent<NetworkIdentity>();
  auto* first = go->AddComponent<CounterPart>();
  auto* second = go->AddComponent<CounterPart>();
  auto* binder = go->AddComponent<SynchronizationBinder>();
  const std::uint8_t cut[] = {1, 0, 0, 0, 2, 0};  // one int32, then half of the next
  engine::NetworkReader reader(cut);
  binder->OnDeserialize(reader, true);
  EXPECT_TRUE(reader.Failed());
  EXPECT_TRUE(first->received.empty());
  EXPECT_TRUE(second->received.empty());
  const std::uint8_t whole[] = {1, 0, 0, 0, 2, 0, 0, 0};
  engine::NetworkReader good(whole);
  binder->OnDeserialize(good, true);
  EXPECT_EQ(first->received, std::vector<std::int32_t>{1});
  EXPECT_EQ(second->received, std::vector<std::int32_t>{2});
}

// A client dropped mid-match for malformed messages takes its soldier with it; when it
// joins again its new soldier reaches the other player, and so do its keyframes.
TEST_F(ReplicationMatch, AClientDroppedMidMatchRejoinsAndTheOtherPlayerSeesItsNewSoldier) {
  Start({.useLocalSync = true});
  ASSERT_TRUE(d.RunUntil([&] { return PlayerOf(kOwnerA) != 0 && PlayerOf(kOwnerB) != 0; }));
  const std::uint32_t first = PlayerOf(kOwnerA);
  Steps(10);
  for (int i = 0; i < 8; ++i)
    SendFrom(kOwnerA, OwnerMessage(KeyframeSynchronizationHandler::LocalSyncMsg, first, 8, {1, 2}));
  ASSERT_TRUE(d.RunUntil([&] { return ClientStopped(kOwnerA); }, 60));
  ASSERT_TRUE(d.RunUntil([&] { return On<PosePart>(kOwnerB, first) == nullptr; }, 60)) << "its soldier goes";
  EXPECT_EQ(engine::NetworkServer::FindLocalObject(first), nullptr);

  d.MakeCurrent(kOwnerA);
  managers[kOwnerA]->StartClient("localhost", port);
  d.MakeCurrent(kServer);
  ASSERT_TRUE(d.RunUntil([&] { return PlayerOf(kOwnerA) != 0; }, 60));
  const std::uint32_t second = PlayerOf(kOwnerA);
  EXPECT_NE(second, first);
  ASSERT_TRUE(d.RunUntil([&] { return On<PosePart>(kOwnerB, second) != nullptr; }, 60)) << "shown to the other";
  const std::size_t before = On<PosePart>(kOwnerB, second)->corrections.size();
  Steps(60);
  EXPECT_GE(On<PosePart>(kOwnerB, second)->corrections.size(), before + 5) << "and its keyframes forwarded";
  std::size_t players = 0;
  for (auto* conn : engine::NetworkServer::connections()) players += conn->playerControllers().size();
  EXPECT_EQ(players, 2u) << "the dropped one counts no more";
}

}  // namespace
