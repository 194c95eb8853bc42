// Byte layouts of the room packets, and how absent fields read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "masterserver/modules/rooms/game_info_packet.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/modules/rooms/room_player_packets.h"

namespace Vessik::MasterServer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Spaces only group fields for the eye: they are dropped first, then digits are taken in pairs, so
// "0007 55" gives 00 07 55. An odd last digit is silently left out, and a pair that starts with a
// non-hex character makes std::stoi throw.
Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

template <class Packet>
Packet Read(const Bytes& bytes) {
  Packet packet;
  return Networking::SerializablePacket::FromBytes(bytes, packet);
}

// Numbers are big-endian and strings carry a two-byte length: 0007 precedes the seven bytes of
// "Unnamed", ffffffff is port -1, and 41200000 is the IEEE 754 form of 10.0, the access timeout.
const std::string kDefaultOptions = "0007 556e6e616d6564 0000 ffffffff 00 00000000 0000 41200000 01 00000000";

// One row of the layout table: what to write, the bytes expected, and an optional way back. A null
// rewrite skips the round trip for that row.
struct LayoutCase {
  std::string name;
  std::function<Bytes()> write;
  std::string hex;
  // Writes what it read back, byte for byte (false where an absent map reads back as empty).
  std::function<Bytes(const Bytes&)> rewrite;
};

// Comparing bytes instead of packets means the packet types need no equality operator. A field
// lost in reading shows up as a difference in the second write.
template <class Packet>
std::function<Bytes(const Bytes&)> Rewrite() {
  return [](const Bytes& bytes) { return Read<Packet>(bytes).ToBytes(); };
}

TEST(RoomPacketsTest, WireLayouts) {
  const std::vector<LayoutCase> cases = {
      {"provide check, nothing optional set (22 bytes)",
       [] {
         RoomAccessProvideCheckPacket p;
         p.PeerId = 7;
         p.RoomId = 3;
         return p.ToBytes();
       },
       "00000007 00000003 0000 00000000 00000004 00000000", Rewrite<RoomAccessProvideCheckPacket>()},
      {"provide check with data and properties",
       [] {
         // The properties block starts with its own byte length, here 0x0a: four bytes of entry
         // count plus three each for "k" and "v" with their length prefixes. With no properties
         // the length is 4 and the count 0, as in the case above.
         RoomAccessProvideCheckPacket p;
         p.PeerId = 1;
         p.RoomId = 2;
         p.Username = "al";
         p.Data = Bytes{0xAA, 0xBB};
         p.Properties = Networking::StringMap{{"k", "v"}};
         return p.ToBytes();
       },
       "00000001 00000002 0002 616c 00000002 aabb 0000000a 00000001 00016b 000176",
       Rewrite<RoomAccessProvideCheckPacket>()},
      {"provide check with empty data writes the count alone",
       [] {
         // Empty data and absent data give the same four zero bytes, so a reader cannot tell them
         // apart. AbsentFieldsReadBackAsDefaults shows that this form reads back as no value.
         RoomAccessProvideCheckPacket p;
         p.Data = Bytes{};
         return p.ToBytes();
       },
       "00000000 00000000 0000 00000000 00000004 00000000", nullptr},
      {"player left",
       [] {
         PlayerLeftRoomPacket p;
         p.PeerId = 5;
         p.RoomId = 9;
         return p.ToBytes();
       },
       "00000005 00000009", Rewrite<PlayerLeftRoomPacket>()},
      {"user name and peer id",
       [] {
         UsernameAndPeerIdPacket p;
         p.Username = "ann";
         p.PeerId = 4;
         return p.ToBytes();
       },
       "0003 616e6e 00000004", Rewrite<UsernameAndPeerIdPacket>()},
      {"multiple accesses",
       [] {
         // The list has a four-byte count and its strings two-byte lengths. The 0000 ahead of the
         // count is a field left unset here, and it still takes its place on the wire.
         MultipleRoomAccessesRequestPacket p;
         p.RoomId = 1;
         p.Usernames = {"a", "b"};
         return p.ToBytes();
       },
       "00000001 0000 00000002 000161 000162", Rewrite<MultipleRoomAccessesRequestPacket>()},
      {"validate",
       [] {
         // The token comes before the room id here, while the access request below puts the room
         // id first. The orders differ per packet, so one cannot be copied from the other.
         RoomAccessValidatePacket p;
         p.Token = "tk";
         p.RoomId = 2;
         return p.ToBytes();
       },
       "0002 746b 00000002", Rewrite<RoomAccessValidatePacket>()},
      {"access request",
       [] {
         RoomAccessRequestPacket p;
         p.RoomId = 2;
         p.Password = "pw";
         return p.ToBytes();
       },
       "00000002 0002 7077 00000004 00000000", Rewrite<RoomAccessRequestPacket>()},
      {"default room options", [] { return RoomOptions().ToBytes(); }, kDefaultOptions, nullptr},
      {"save room options",
       [] {
         // The options follow the room id directly, without a length of their own, so a change to
         // the options layout changes this packet too.
         SaveRoomOptionsPacket p;
         p.RoomId = 3;
         return p.ToBytes();
       },
       "00000003 " + kDefaultOptions, nullptr},
      {"access",
       [] {
         RoomAccessPacket p;
         p.Token = "t";
         p.RoomIp = "h";
         p.RoomPort = 1500;
         p.RoomId = 2;
         return p.ToBytes();
       },
       "000174 000168 000005dc 00000002 0000 00000004 00000000", Rewrite<RoomAccessPacket>()},
      {"game info",
       [] {
         // Lobby goes out as the number 2, and the maximum (0x0a) precedes the online count (3),
         // the reverse of the "3/10" order in the text form.
         GameInfoPacket p;
         p.Address = "a:1";
         p.Id = 4;
         p.Type = GameInfoType::Lobby;
         p.Name = "n";
         p.IsPasswordProtected = true;
         p.MaxPlayers = 10;
         p.OnlinePlayers = 3;
         return p.ToBytes();
       },
       "0003 613a31 00000004 00000002 00016e 01 0000000a 00000003 00000004 00000000", Rewrite<GameInfoPacket>()},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.write();
    EXPECT_EQ(bytes, Hex(c.hex));
    if (c.rewrite) {
      EXPECT_EQ(c.rewrite(bytes), bytes);
    }
  }
}

TEST(RoomPacketsTest, AbsentFieldsReadBackAsDefaults) {
  // The two zero counts read back differently: Data becomes an optional without a value,
  // Properties a map that is present but empty. Code that reads the packet has to expect both.
  const auto check = Read<RoomAccessProvideCheckPacket>(Hex("00000007 00000003 0000 00000000 00000004 00000000"));
  EXPECT_EQ(check.PeerId, 7);
  EXPECT_FALSE(check.Data.has_value());
  ASSERT_TRUE(check.Properties.has_value());
  EXPECT_TRUE(check.Properties->empty());

  // Options written without properties read back with an empty map, never absent.
  const auto options = Read<RoomOptions>(Hex(kDefaultOptions));
  ASSERT_TRUE(options.Properties.has_value());
  EXPECT_TRUE(options.Properties->empty());

  // These values all differ from the defaults in the payload, so a reader that skipped a field
  // would leave a visible trace.
  SaveRoomOptionsPacket changed;
  changed.Options.Name = "Other";
  changed.Options.RoomPort = 7;
  changed.Options.AccessTimeoutPeriod = 1;
  // Reading replaces every field, including those the sender left at their defaults.
  Networking::SerializablePacket::FromBytes(Hex("00000003 " + kDefaultOptions), changed);
  EXPECT_EQ(changed.RoomId, 3);
  EXPECT_EQ(changed.Options.Name, "Unnamed");
  EXPECT_EQ(changed.Options.RoomPort, -1);
  EXPECT_EQ(changed.Options.AccessTimeoutPeriod, 10.0F);

  const auto group = Read<MultipleRoomAccessesRequestPacket>(Hex("00000001 0000 00000000"));
  EXPECT_TRUE(group.Usernames.empty());
}

TEST(RoomPacketsTest, TextForms) {
  // The token is set but does not appear in the expected text, so printing an access does not
  // reveal what admits its holder.
  RoomAccessPacket access;
  access.Token = "0f8fad5b-d9cb-469f-a165-70867728950e";
  access.RoomIp = "10.0.0.2";
  access.RoomPort = 1500;
  access.RoomId = 4;
  access.Properties = {{"map", "dock"}};
  EXPECT_EQ(access.ToString(), "[RoomAccessPacket| PublicAddress: 10.0.0.2:1500, RoomId: 4, Properties: [map : dock]]");

  UsernameAndPeerIdPacket player;
  player.Username = "ann";
  player.PeerId = 3;
  EXPECT_EQ(player.ToString(), "[Username: ann, Peer ID: 3]");

  GameInfoPacket game;
  game.Id = 4;
  game.Address = "10.0.0.2:1500";
  game.OnlinePlayers = 3;
  game.MaxPlayers = 10;
  game.Type = GameInfoType::Room;
  EXPECT_EQ(game.ToString(), "[GameInfo: id: 4, address: 10.0.0.2:1500, players: 3/10, type: Room]");
}

}  // namespace
}  // namespace Vessik::MasterServer
