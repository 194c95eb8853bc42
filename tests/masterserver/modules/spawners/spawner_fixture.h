/*
 * Gives spawner tests a running master whose module they can call directly, and game-server
 * connections that play the spawner's side of the protocol. AddSpawner installs the handlers on
 * such a connection and then registers it with the master; from there the master's messages land
 * in the FakeSpawner's vectors, which a test polls while it pumps the master. Nothing reports a
 * process by itself: a task moves on when the test calls ReportStarted or ReportKilled. The static
 * helpers build raw payloads for requests sent without the client-side API.
 */
#pragma once
// A master with the game's spawners module, and a stand-in spawner connection that records
// what the master asks of it and answers as the test says.

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/modules/spawners/korvane_spawners_module.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"

namespace Vessik::MasterServer::Testing {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

// GoogleTest constructs a new fixture for each TEST_F, so no spawner or task carries over, and
// tests can expect ids to start at 0.
class SpawnerMasterTest : public ::testing::Test {
 protected:
  struct FakeSpawner {
    MasterFixture::Client* client = nullptr;
    // Stays -1 when the registration answer is not four bytes long; real ids start at 0, so the
    // two cannot be confused.
    std::int32_t spawnerId = -1;
    // How spawn requests are answered; none: not at all.
    std::optional<ResponseStatus> answer = ResponseStatus::Success;
    std::vector<SpawnRequestPacket> requests;
    std::vector<std::int32_t> kills;
    std::vector<std::int32_t> completions;

    // No process is started here: 4242 is a made-up process id, and only the spawn id ties the
    // report to a task.
    void ReportStarted(std::int32_t spawnId) {
      SpawnedProcessStartedPacket packet;
      packet.SpawnId = spawnId;
      packet.ProcessId = 4242;
      packet.CmdArgs = " -hrxSpawnId " + std::to_string(spawnId);
      client->socket->SendMessage(HrxOpCodes::ProcessStarted, packet);
    }
    void ReportKilled(std::int32_t spawnId) { client->socket->SendMessage(HrxOpCodes::ProcessKilled, spawnId); }
  };

  SpawnerMasterTest()
      : master({.addModules = [this](engine::GameObject& object) {
          module = object.AddComponent<KorvaneSpawnersModule>();
          module->CreateSpawnerPermissionLevel = 100;
        }}) {}

  // Registers a game-server connection as a spawner with room for `maxProcesses`.
  FakeSpawner& AddSpawner(std::int32_t maxProcesses = 10) {
    // Each FakeSpawner is allocated on its own because the handlers below keep its address; stored
    // by value, it would move when a second AddSpawner grows the vector.
    auto& spawner = *spawners_.emplace_back(std::make_unique<FakeSpawner>());
    spawner.client = &master.GameServer();
    FakeSpawner* self = &spawner;
    spawner.client->socket->SetHandler(HrxOpCodes::SpawnRequest, [self](const IncommingMessagePtr& message) {
      SpawnRequestPacket packet;
      message->Deserialize(packet);
      self->requests.push_back(packet);
      // The request is recorded before this return, so a test can wait for its arrival even when
      // it is to stay unanswered.
      if (!self->answer) return;
      if (*self->answer == ResponseStatus::Success) {
        SpawnResultPacket result;
        result.Properties = {{"started", "yes"}};
        message->Respond(result, ResponseStatus::Success);
      } else {
        message->Respond("cannot", *self->answer);
      }
    });
    spawner.client->socket->SetHandler(HrxOpCodes::KillSpawnedProcess, [self](const IncommingMessagePtr& message) {
      KillSpawnedProcessPacket packet;
      message->Deserialize(packet);
      self->kills.push_back(packet.SpawnId);
      message->Respond(ResponseStatus::Success);
    });
    spawner.client->socket->SetHandler(HrxOpCodes::CompleteSpawnProcess, [self](const IncommingMessagePtr& message) {
      self->completions.push_back(message->AsInt());
    });
    SpawnerOptions options;
    options.MaxProcesses = maxProcesses;
    const Answer answer = master.Ask(*spawner.client, HrxOpCodes::RegisterSpawner, options.ToBytes());
    EXPECT_EQ(answer.status, ResponseStatus::Success) << answer.Text();
    if (answer.data.size() == 4) spawner.spawnerId = Testing::Int32Of(answer.data);
    return spawner;
  }

  static std::vector<std::uint8_t> Int(std::int32_t value) {
    return Testing::Int32Bytes(value);
  }
  static std::vector<std::uint8_t> Request(const Networking::StringMap& options, const std::string& region = "") {
    ClientsSpawnRequestPacket packet;
    packet.Region = region;
    packet.Options = options;
    return packet.ToBytes();
  }
  static std::vector<std::uint8_t> Registration(std::int32_t spawnId, const std::string& code) {
    RegisterSpawnedProcessPacket packet;
    packet.SpawnId = spawnId;
    packet.SpawnCode = code;
    return packet.ToBytes();
  }

  // Both outlive the master's connections; the master's construction sets `module`.
  std::vector<std::unique_ptr<FakeSpawner>> spawners_;
  // Must be declared before `master`: members are initialized in this order, so placed after it
  // the nullptr would overwrite the pointer that addModules has just stored.
  KorvaneSpawnersModule* module = nullptr;
  MasterFixture master;
};

}  // namespace Vessik::MasterServer::Testing
