// The master's once-a-second token sweep: ClearTimedOutAccesses over every registered room.
// 1,000 rooms, each holding a few unconfirmed tokens that are not yet due (the usual case:
// a token lives 10 s, so most sweeps find nothing to drop). The time per iteration is the
// master's CPU per second spent on the sweep.
//
// Rooms and tokens are made before the clock starts, through the real request path against
// a scripted game server on an in-process wire.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/testing/driver.h"
#include "masterserver/modules/rooms/registered_room.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/loopback_peer.h"

namespace {

using namespace Vessik;
using MasterServer::RegisteredRoom;
using MasterServer::RoomAccessPacket;
using Networking::IncommingMessagePtr;
using Networking::LoopbackPeer;

void BM_SweepRooms(benchmark::State& state) {
  const auto roomCount = static_cast<std::int32_t>(state.range(0));
  const auto tokensPerRoom = static_cast<int>(state.range(1));

  engine::testing::Driver driver;
  auto wire = LoopbackPeer::CreatePair();
  int issued = 0;
  wire.second->MessageReceived().Subscribe([&](const IncommingMessagePtr& message) {
    RoomAccessPacket access;
    access.Token = "0f8fad5b-d9cb-469f-a165-" + std::to_string(100000000000 + ++issued);
    access.RoomIp = "10.0.0.2";
    access.RoomPort = 1500;
    message->Respond(access, Networking::ResponseStatus::Success);
  });

  std::vector<LoopbackPeer::Pair> players;
  for (int i = 0; i < tokensPerRoom; ++i) players.push_back(LoopbackPeer::CreatePair());

  std::map<std::int32_t, std::shared_ptr<RegisteredRoom>> rooms;
  for (std::int32_t id = 0; id < roomCount; ++id) {
    auto room = std::make_shared<RegisteredRoom>(id, wire.first, MasterServer::RoomOptions());
    for (auto& player : players) room->GetAccess(player.first, [](const RoomAccessPacket*, const auto&) {});
    rooms.emplace(id, std::move(room));
  }
  wire.second->Update();
  wire.first->Update();
  std::size_t held = 0;
  for (const auto& [id, room] : rooms) held += room->UnconfirmedCount();
  if (held != static_cast<std::size_t>(roomCount * tokensPerRoom)) {
    state.SkipWithError("the tokens were not issued");
    return;
  }

  for (auto _ : state) {
    for (const auto& [id, room] : rooms) room->ClearTimedOutAccesses();
    benchmark::ClobberMemory();
  }
  state.counters["rooms"] = roomCount;
  state.counters["tokens"] = static_cast<double>(held);
}
BENCHMARK(BM_SweepRooms)->Args({1000, 3})->Args({1000, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
