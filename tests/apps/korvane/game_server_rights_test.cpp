// What a spawned game server may do on the real master, request by request: the master
// program as deployed (its modules wired as the master role wires them), a spawner on the
// wire that hands the test each spawn's code, and a connection that registers with one code
// as the process of that spawn. It gets no permission level, only rights over its own spawn,
// its own rooms, the players who ask to join them and the players admitted to them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "masterserver/modules/profiles/profile_change_set.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/hrx_op_codes.h"
#include "program_master.h"

namespace Vessik::MasterServer {
namespace {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;
using Networking::StringMap;
using Bytes = std::vector<std::uint8_t>;
using Client = Testing::MasterFixture::Client;

// Writes the value as four bytes, highest first, so 258 becomes 00 00 01 02. Going through an
// unsigned type keeps the sign out of the shifts: -1 becomes FF FF FF FF.
Bytes Int(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u)};
}

// The reverse of Int. Data of any length but four gives -1, which the test below takes as "no
// room", so an empty answer never passes for a room id.
std::int32_t AsInt(const Bytes& data) {
  if (data.size() != 4) return -1;
  // Each byte is widened to 32 unsigned bits before its shift; a plain byte would be promoted to a
  // signed int, and a first byte of 0x80 or more would then run into the sign bit.
  return static_cast<std::int32_t>(std::uint32_t{data[0]} << 24 | std::uint32_t{data[1]} << 16 |
                                   std::uint32_t{data[2]} << 8 | std::uint32_t{data[3]});
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

using GameServerRightsTest = Testing::ProgramMasterTest;

// A connection's handler for the master's admission requests (32072) that admits everyone
// with a token named after the player, and notes the players' peer ids on the master.
void AdmitEveryone(Client& gameServer, std::map<std::string, std::int32_t>& peerIds) {
  // The handler holds the map by reference, so the map has to outlive every check that can still
  // reach this connection.
  gameServer.socket->SetHandler(HrxOpCodes::ProvideRoomAccessCheck, [&peerIds](const IncommingMessagePtr& message) {
    RoomAccessProvideCheckPacket check;
    message->Deserialize(check);
    // A later check for the same name overwrites the earlier id. Both game servers of the test
    // write to one map, but for different players: ann asks for the key holder's room, carol for
    // the process's own.
    peerIds[check.Username] = check.PeerId;
    RoomAccessPacket access;
    // Since the token follows from the name, a case can write "token-of-carol" without reading the
    // answer the player got.
    access.Token = "token-of-" + check.Username;
    access.RoomId = check.RoomId;
    message->Respond(access, ResponseStatus::Success);
  });
}

// Two spawns are requested and one connection registers as the first of them. That connection then
// sends the whole table of requests, so what one case achieves is still in force for the next. The
// kill that reaches the spawner at the end shows which process the destroyed room took with it.
TEST_F(GameServerRightsTest, ASpawnedProcessActsOnlyForItsOwnSpawnRoomsAndPlayers) {
  const int port = StartMaster({}, "korvane: master server listening on");
  Testing::MasterFixture master({.externalPort = port});

  // The spawner keeps the spawn requests, which carry the codes.
  Client& spawner = master.GameServer();
  std::vector<SpawnRequestPacket> requests;
  std::vector<std::int32_t> kills;
  // Both handlers are set before the spawner registers, so no spawn or kill request can arrive
  // without one.
  spawner.socket->SetHandler(HrxOpCodes::SpawnRequest, [&](const IncommingMessagePtr& message) {
    SpawnRequestPacket request;
    requests.push_back(message->Deserialize(request));
    message->Respond(SpawnResultPacket{}, ResponseStatus::Success);
  });
  spawner.socket->SetHandler(HrxOpCodes::KillSpawnedProcess, [&](const IncommingMessagePtr& message) {
    KillSpawnedProcessPacket kill;
    kills.push_back(message->Deserialize(kill).SpawnId);
    message->Respond(ResponseStatus::Success);
  });
  ASSERT_EQ(master.Ask(spawner, HrxOpCodes::RegisterSpawner, SpawnerOptions{}.ToBytes()).status,
            ResponseStatus::Success);
  Client& ann = master.SignedIn("ann");
  Client& bob = master.SignedIn("bob");
  Client& carol = master.SignedIn("carol");
  // Which player's request reaches the spawner first does not matter: the cases use only the ids
  // and codes of the two spawns. Carol asks for none.
  for (Client* requester : {&ann, &bob}) {
    ClientsSpawnRequestPacket request;
    request.Options = {{"hrx.roomName", requester->username}};
    ASSERT_EQ(master.Ask(*requester, HrxOpCodes::ClientsSpawnRequest, request.ToBytes()).status,
              ResponseStatus::Success);
  }
  // A player's answer does not show that the spawner has its request yet, so the test waits for
  // both before indexing the list.
  ASSERT_TRUE(master.Pump([&] { return requests.size() == 2; }));
  // Copied rather than referenced, as another request added to the vector could move its elements.
  const SpawnRequestPacket own = requests[0];
  const SpawnRequestPacket others = requests[1];

  std::map<std::string, std::int32_t> peerIds;
  Client& process = master.Connect();
  AdmitEveryone(process, peerIds);
  // The code is passed apart from the spawn so that a case can pair the other spawn's id with this
  // process's own code.
  const auto registration = [](const SpawnRequestPacket& spawn, const std::string& code) {
    RegisterSpawnedProcessPacket packet;
    packet.SpawnId = spawn.SpawnId;
    packet.SpawnCode = code;
    return packet.ToBytes();
  };
  ASSERT_EQ(master.Ask(process, HrxOpCodes::RegisterSpawnedProcess, registration(own, own.SpawnCode)).status,
            ResponseStatus::Success);

  // A room of a game server that holds the deployment's key.
  Client& keyHolder = master.GameServer();
  AdmitEveryone(keyHolder, peerIds);
  const std::int32_t othersRoom = AsInt(master.Ask(keyHolder, HrxOpCodes::RegisterRoom, RoomOptions{}.ToBytes()).data);
  ASSERT_GE(othersRoom, 0);
  // Carol's profile is loaded once her own request for it is answered.
  ASSERT_EQ(master.Ask(carol, HrxOpCodes::ClientProfileRequest, Int(0)).status, ResponseStatus::Success);

  const auto room = [](std::optional<std::int32_t> spawnId) {
    RoomOptions options;
    options.Properties = StringMap{{"hrx.spawnerId", "0"}};
    // Properties has to be set before this line, which writes into the map it holds. Without a
    // spawn id the entry is left out altogether, not sent empty.
    if (spawnId) (*options.Properties)["hrx.spawnId"] = std::to_string(*spawnId);
    return options.ToBytes();
  };
  const auto finalization = [](const SpawnRequestPacket& spawn, std::int32_t roomId) {
    SpawnFinalizationPacket packet;
    packet.SpawnId = spawn.SpawnId;
    packet.FinalizationData = {{"hrx.roomId", std::to_string(roomId)}};
    return packet.ToBytes();
  };
  const auto validation = [](std::int32_t roomId, const std::string& token) {
    RoomAccessValidatePacket packet;
    packet.RoomId = roomId;
    packet.Token = token;
    return packet.ToBytes();
  };
  // The room's game server notes the player's peer id when the master checks with it, which is how
  // the later payloads come to know it. A failed assertion here leaves only this lambda; the case
  // that called it still goes on.
  const auto askAccess = [&](Client& player, std::int32_t roomId) {
    RoomAccessRequestPacket request;
    request.RoomId = roomId;
    ASSERT_EQ(master.Ask(player, HrxOpCodes::GetRoomAccess, request.ToBytes()).status, ResponseStatus::Success);
  };
  // An update of no properties: the right to change a profile, apart from what changes.
  const auto unchanged = [](const std::string& username) { return ProfileChangeSet::ToBytes({{username, Int(0)}}); };

  // Stays -1 until the process registers its room. The payloads capture it by reference and so see
  // the value of the moment they run.
  std::int32_t ownRoom = -1;
  struct Case {
    std::string name;
    std::int16_t opCode;
    // A function rather than ready bytes, because room and peer ids are not known yet when the
    // table is built.
    std::function<Bytes()> payload;
    ResponseStatus status;
    std::string text;  // the answer's text; not compared when empty
    std::function<void()> before = {};
  };
  // The order matters. The room must be registered before it can be finalized, joined or
  // destroyed, and is destroyed last. Carol's profile is refused twice, before she asks to join
  // and again before her token is validated, and is open only afterwards.
  const std::vector<Case> cases = {
      {"register as a spawner", HrxOpCodes::RegisterSpawner, [] { return SpawnerOptions{}.ToBytes(); },
       ResponseStatus::Unauthorized, "NP"},
      {"register a room linked to no spawn", HrxOpCodes::RegisterRoom, [&] { return room(std::nullopt); },
       ResponseStatus::Unauthorized, "NP"},
      {"register a room linked to another spawn", HrxOpCodes::RegisterRoom, [&] { return room(others.SpawnId); },
       ResponseStatus::Unauthorized, "NP"},
      {"register a room linked to its own spawn", HrxOpCodes::RegisterRoom, [&] { return room(own.SpawnId); },
       ResponseStatus::Success, ""},
      {"register for another spawn with its own code", HrxOpCodes::RegisterSpawnedProcess,
       [&] { return registration(others, own.SpawnCode); }, ResponseStatus::Unauthorized, "ICP"},
      {"register for its own spawn again", HrxOpCodes::RegisterSpawnedProcess,
       [&] { return registration(own, own.SpawnCode); }, ResponseStatus::Unauthorized, "NP"},
      {"finalize another spawn", HrxOpCodes::CompleteSpawnProcess, [&] { return finalization(others, ownRoom); },
       ResponseStatus::Unauthorized, "ISE"},
      {"finalize its own spawn", HrxOpCodes::CompleteSpawnProcess, [&] { return finalization(own, ownRoom); },
       ResponseStatus::Success, ""},
      {"finalize its own spawn again, with another room", HrxOpCodes::CompleteSpawnProcess,
       [&] { return finalization(own, othersRoom); }, ResponseStatus::Failed, "IST"},
      {"destroy another's room", HrxOpCodes::DestroyRoom, [&] { return Int(othersRoom); },
       ResponseStatus::Unauthorized, "YANCR"},
      {"ask who a player is who asked to join another's room", HrxOpCodes::GetPeerAccountInfo,
       [&] { return Int(peerIds.at("ann")); }, ResponseStatus::Unauthorized, "Unauthorized",
       [&] { askAccess(ann, othersRoom); }},
      {"validate that player's token in another's room", HrxOpCodes::ValidateRoomAccess,
       [&] { return validation(othersRoom, "token-of-ann"); }, ResponseStatus::Unauthorized, "YANCR"},
      {"read the profile of a player it does not host", HrxOpCodes::ServerProfileRequest,
       [] { return Text("carol"); }, ResponseStatus::Unauthorized, "IPL"},
      {"change the profile of a player it does not host", HrxOpCodes::UpdateServerProfile,
       [&] { return unchanged("carol"); }, ResponseStatus::Unauthorized, "NP"},
      {"ask who a player is who asked to join its room", HrxOpCodes::GetPeerAccountInfo,
       [&] { return Int(peerIds.at("carol")); }, ResponseStatus::Success, "", [&] { askAccess(carol, ownRoom); }},
      {"read that player's profile before admitting her", HrxOpCodes::ServerProfileRequest,
       [] { return Text("carol"); }, ResponseStatus::Unauthorized, "IPL"},
      {"validate that player's token in its room", HrxOpCodes::ValidateRoomAccess,
       [&] { return validation(ownRoom, "token-of-carol"); }, ResponseStatus::Success, ""},
      {"read the profile of the admitted player", HrxOpCodes::ServerProfileRequest, [] { return Text("carol"); },
       ResponseStatus::Success, ""},
      {"change the profile of the admitted player", HrxOpCodes::UpdateServerProfile,
       [&] { return unchanged("carol"); }, ResponseStatus::Success, ""},
      {"destroy its own room", HrxOpCodes::DestroyRoom, [&] { return Int(ownRoom); }, ResponseStatus::Success, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs before the payload is built: the payloads that look up a peer id throw if the player's
    // request has not put it in the map.
    if (c.before) c.before();
    const Testing::Answer answer = master.Ask(process, c.opCode, c.payload());
    // An expectation, not an assertion, so one wrong answer does not hide the results of the cases
    // after it.
    EXPECT_EQ(answer.status, c.status) << answer.Text();
    if (!c.text.empty()) {
      EXPECT_EQ(answer.Text(), c.text);
    }
    // Of the three room registrations only the one for its own spawn should succeed; the data of a
    // refused one is not a room id and must not replace ownRoom.
    if (c.opCode == HrxOpCodes::RegisterRoom && answer.status == ResponseStatus::Success) ownRoom = AsInt(answer.data);
  }
  // Its room took its own process along, and only that one.
  ASSERT_TRUE(master.Pump([&] { return !kills.empty(); }));
  // One more round trip on the spawner's connection gives a second, unwanted kill the chance to
  // arrive before the list is compared. The answer itself is not looked at.
  master.Ask(spawner, HrxOpCodes::PeerGuidRequest);
  // Compares the whole list, so a repeated kill fails the test just as the other spawn's id would.
  EXPECT_EQ(kills, std::vector<std::int32_t>{own.SpawnId});
}

}  // namespace
}  // namespace Vessik::MasterServer
