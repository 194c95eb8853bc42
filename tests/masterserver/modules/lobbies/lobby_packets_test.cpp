// The lobby packets byte for byte, and what their readers make of short or hostile data.

#include "masterserver/modules/lobbies/lobby_packets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vessik::MasterServer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Spelled-out bytes: "00 03 'a'" style tables read best as plain vectors.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
Bytes Text(const std::string& s) {
  Bytes b = {static_cast<std::uint8_t>(s.size() >> 8), static_cast<std::uint8_t>(s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}
const Bytes kEmptyDictionary = {0, 0, 0, 4, 0, 0, 0, 0};

struct Case {
  std::string name;
  std::function<Bytes()> write;
  Bytes expected;
};

TEST(LobbyPacketsTest, WriteTheirFieldsInWireOrder) {
  const std::vector<Case> cases = {
      {"chat line",
       [] {
         LobbyChatPacket p;
         p.Sender = "ann";
         p.Message = "hi";
         p.IsError = true;
         return p.ToBytes();
       },
       Cat({Text("ann"), Text("hi"), {1}})},
      {"member: properties, ready, name, team",
       [] {
         LobbyMemberData p;
         p.Username = "bo";
         p.Properties = {{"k", "v"}};
         p.IsReady = true;
         return p.ToBytes();
       },
       Cat({{0, 0, 0, 10, 0, 0, 0, 1}, Text("k"), Text("v"), {1}, Text("bo"), Text("")})},
      {"team",
       [] {
         LobbyTeamData p;
         p.Name = "red";
         p.MinPlayers = 1;
         p.MaxPlayers = 2;
         return p.ToBytes();
       },
       Cat({Text("red"), {0, 0, 0, 1}, {0, 0, 0, 2}, kEmptyDictionary})},
      {"control",
       [] {
         LobbyPropertyData p;
         p.Label = "Gravity";
         p.PropertyKey = "gravity";
         p.Options = {"On", "Off"};
         return p.ToBytes();
       },
       Cat({{0}, Text("Gravity"), Text("gravity"), {0, 0, 0, 2}, Text("On"), Text("Off")})},
      {"control without options",
       [] {
         LobbyPropertyData p;
         p.PropertyKey = "k";
         return p.ToBytes();
       },
       Cat({{0}, Text(""), Text("k"), {0, 0, 0, 0}})},
      {"lobby properties request",
       [] {
         LobbyPropertiesSetPacket p;
         p.LobbyId = 7;
         return p.ToBytes();
       },
       Cat({{0, 0, 0, 7}, kEmptyDictionary})},
      {"team request",
       [] {
         LobbyJoinTeamPacket p;
         p.LobbyId = 7;
         p.TeamName = "red";
         return p.ToBytes();
       },
       Cat({{0, 0, 0, 7}, Text("red")})},
      {"member property change",
       [] {
         LobbyMemberPropChangePacket p;
         p.LobbyId = 258;
         p.Username = "a";
         p.Property = "b";
         p.Value = "c";
         return p.ToBytes();
       },
       Cat({{0, 0, 1, 2}, Text("a"), Text("b"), Text("c")})},
      {"empty lobby: three zero counts and a zero length",
       [] {
         LobbyDataPacket p;
         p.LobbyId = 5;
         p.EnableReadySystem = true;
         return p.ToBytes();
       },
       Cat({{0, 0, 0, 0},
            Text(""),
            Text(""),
            Text(""),
            Text(""),
            {0, 0, 0, 5},
            Text(""),
            kEmptyDictionary,
            {0, 0, 0, 0},
            {0, 0, 0, 0},
            {0, 0, 0, 0},
            {0, 0, 0, 0},
            {0, 0, 0, 0},
            {0, 1, 0}})},
      {"lobby with a member, a team and a control",
       [] {
         LobbyDataPacket p;
         p.LobbyState = LobbyState::FailedToStart;
         p.LobbyType = "t";
         p.StatusText = "s";
         p.GameMaster = "g";
         p.CurrentUserUsername = "u";
         p.LobbyId = 1;
         p.LobbyName = "n";
         p.MaxPlayers = 4;
         p.AdditionalData = {9};
         auto member = std::make_shared<LobbyMemberData>();
         member->Username = "g";
         member->Team = "red";
         p.Players["g"] = member;
         auto team = std::make_shared<LobbyTeamData>();
         team->Name = "red";
         p.Teams["red"] = team;
         LobbyPropertyData control;
         control.PropertyKey = "k";
         p.Controls = {control};
         p.EnableManualStart = true;
         p.EnableTeamSwitching = true;
         return p.ToBytes();
       },
       Cat({{0xFF, 0xFF, 0xFF, 0xFF},
            Text("t"),
            Text("s"),
            Text("g"),
            Text("u"),
            {0, 0, 0, 1},
            Text("n"),
            kEmptyDictionary,
            {0, 0, 0, 4},
            {0, 0, 0, 1, 9},
            {0, 0, 0, 1},
            Text("g"),
            kEmptyDictionary,
            {0},
            Text("g"),
            Text("red"),
            {0, 0, 0, 1},
            Text("red"),
            Text("red"),
            {0, 0, 0, 0},
            {0, 0, 0, 0},
            kEmptyDictionary,
            {0, 0, 0, 1},
            {0},
            Text(""),
            Text("k"),
            {0, 0, 0, 0},
            {1, 0, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.write(), c.expected);
  }
}

TEST(LobbyPacketsTest, ReadBackWhatTheyWrite) {
  LobbyDataPacket lobby;
  lobby.LobbyState = LobbyState::GameOver;
  lobby.LobbyName = "Dock";
  lobby.LobbyProperties = {{"speed", "2x"}};
  auto member = std::make_shared<LobbyMemberData>();
  member->Username = "ann";
  member->IsReady = true;
  lobby.Players["ann"] = member;
  LobbyPropertyData control;
  control.Options = {"1x", "2x"};
  lobby.Controls = {control};
  LobbyDataPacket copy;
  Networking::SerializablePacket::FromBytes(lobby.ToBytes(), copy);
  EXPECT_EQ(copy.ToBytes(), lobby.ToBytes());
  ASSERT_EQ(copy.Players.size(), 1U);
  EXPECT_EQ(copy.Players["ann"]->Team, "") << "no team reads back as the empty name";
  EXPECT_TRUE(copy.Players["ann"]->IsReady);
  EXPECT_EQ(copy.Controls.at(0).Options, (std::vector<std::string>{"1x", "2x"}));

  LobbyDataPacket empty;
  Networking::SerializablePacket::FromBytes(LobbyDataPacket().ToBytes(), empty);
  EXPECT_TRUE(empty.Players.empty());
  EXPECT_TRUE(empty.Teams.empty());
  EXPECT_TRUE(empty.Controls.empty());
  EXPECT_TRUE(empty.AdditionalData.empty());
}

TEST(LobbyPacketsTest, HostileCountsEndAtTheEndOfTheData) {
  // A negative option count reads as no options.
  LobbyPropertyData control;
  const Bytes negative = Cat({{0}, Text(""), Text("k"), {0xFF, 0xFF, 0xFF, 0xFF}});
  Networking::SerializablePacket::FromBytes(negative, control);
  EXPECT_TRUE(control.Options.empty());

  // A lobby claiming a billion members with none there fails instead of allocating.
  Bytes lobby = LobbyDataPacket().ToBytes();
  const std::size_t playersAt = lobby.size() - 3 - 12;
  lobby[playersAt] = 0x3B;
  lobby[playersAt + 1] = 0x9A;
  LobbyDataPacket read;
  EXPECT_THROW(Networking::SerializablePacket::FromBytes(lobby, read), std::out_of_range);
}

}  // namespace
}  // namespace Vessik::MasterServer
