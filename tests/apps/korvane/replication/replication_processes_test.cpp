// Two real processes of the replication test program (program/), a server and a client of its
// scene,
// over the game's UDP transport on loopback: the client sees the server's objects spawned
// and plays the server's keyframes, and the server plays the keyframes of the client's own
// body.

#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/testing/free_port.h"
#include "masterserver/modules/korvane_program.h"

namespace {

TEST(ReplicationProcesses, ServerAndClientExchangeSpawnedObjectsAndKeyframes) {
  const std::string port = std::to_string(engine::testing::FreePort());
  korvane_program::ProgramRun server;
  server.Start({"-batchmode", "-korvaneReplicationServer", port});
  ASSERT_TRUE(server.WaitFor("replication-test: listening on " + port)) << server.text;

  korvane_program::ProgramRun client;
  client.Start({"-batchmode", "-korvaneReplicationClient", port});
  // The beacon and the client's own body are spawned on the client, the beacon's keyframes
  // are played there, and the body's keyframes are played on the server.
  EXPECT_TRUE(client.WaitFor("replication-test: client spawned 1")) << client.text;
  EXPECT_TRUE(client.WaitFor("replication-test: client spawned 2")) << client.text;
  EXPECT_TRUE(client.WaitFor("replication-test: client received keyframes of 1")) << client.text;
  EXPECT_TRUE(server.WaitFor("replication-test: server received keyframes of 2")) << server.text;

  for (auto* run : {&client, &server}) {
    kill(run->pid, SIGTERM);
    EXPECT_EQ(run->Wait(), 0) << run->text;
  }
}

}  // namespace
