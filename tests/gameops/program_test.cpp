// The game's operations in the real program: a master started with the content of data/,
// reached over reliable-UDP loopback by scripted clients.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "playerdata/clan_data.h"
#include "playerdata/clan_packets.h"
#include "playerdata/player_data.h"
#include "engine/testing/free_port.h"
#include "game_ops_fixture.h"
#include "gameops/korvane_op_codes.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/korvane_program.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/modules/rooms/room_player_packets.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/net/chat_message_packet.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/serialization_extensions.h"

namespace Korvane::GameOps::Testing {
namespace {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::HrxOpCodes;
using Vessik::Networking::ResponseStatus;
namespace Op = KorvaneOpCode;

// Gives a test a folder, a settings file and a port of its own, and runs the real master as a
// child process on them. The constructor only prepares; a test calls Start() itself, so it can
// rewrite the settings first or start the program a second time on the same data.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    // The random suffix keeps test runs on one machine from sharing a settings file or a database.
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("korvane-gameops-program-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    // The tests rely on these values: the room test's server connection sends the permission key,
    // and Guest() logs in with the same game version. The stream is a temporary that closes at the
    // end of the statement, so the file is complete before a program reads it.
    std::ofstream(folder_ / "settings.json")
        << R"({"permissionKeys": [{"key": "game-server-key", "level": 100}], "gameVersion": "1.0.0", )"
        << R"("dataFolder": ")" << folder_.string() << R"(", "gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR
        << R"("}})";
    // Chosen once per test, so a master restarted after a kill is asked to listen on the port it
    // had before.
    port_ = engine::testing::FreePort();
  }
  ~ProgramTest() override {
    // Guards the signal: kill() with pid 0 would reach the test's whole process group.
    if (program_.pid > 0) {
      kill(program_.pid, SIGTERM);
      // Waited for before the folder goes, since the running program keeps its database in there.
      program_.Wait();
    }
    // The error_code form reports a failed removal here instead of throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void Start() {
    // A second start needs a fresh run: output kept from the first would already hold the
    // "listening on" line, and the wait below would end before the new process is up.
    program_ = {};
    program_.Start({"-hrxStartMaster", "-hrxSettings", (folder_ / "settings.json").string(), "-hrxMachinePort",
                    std::to_string(port_)});
    // A fatal assertion needs a function that returns void. Start() is one; Guest() returns a
    // reference and so checks with EXPECT instead.
    ASSERT_TRUE(program_.WaitFor("listening on 127.0.0.1:" + std::to_string(port_))) << program_.text;
    // Looked up without waiting, so the content has to be reported as loaded by the time the port
    // is seen open.
    EXPECT_NE(program_.text.find("game content loaded"), std::string::npos) << program_.text;
  }

  // A guest account, registered and signed in on a new connection.
  Client& Guest(ms::Testing::MasterFixture& master, const std::string& username) {
    Client& client = master.Connect();
    ms::HrxSecurity security(client.socket);
    // Both requests carry a string map that is serialized first and then encrypted with this
    // connection's own key.
    const auto encrypted = [&](const Vessik::Networking::StringMap& data) {
      return security.EncryptAES(Vessik::Networking::SerializationExtensions::ToBytes(data), client.aesKey);
    };
    // The first of two steps: a successful registration answers with a login token as its text,
    // and the log-in below sends that token back instead of the username.
    const Answer token = AskOutside(master, client, HrxOpCodes::RegisterAccount,
                                    encrypted({{"signinmethod", "3"}, {"username", username},
                                               {"identifier", "KorvaneMasterServer"}}));
    EXPECT_EQ(token.status, ResponseStatus::Success) << token.Text();
    const Answer signedIn = AskOutside(master, client, HrxOpCodes::LogIn,
                                       encrypted({{"version", "1.0.0"}, {"signinmethod", "3"}, {"logintoken", token.Text()}}));
    EXPECT_EQ(signedIn.status, ResponseStatus::Success) << signedIn.Text();
    // Tests build later requests from this name and use it to look up what the client heard.
    client.username = username;
    return client;
  }

  std::filesystem::path folder_;
  int port_ = 0;
  korvane_program::ProgramRun program_;
};

TEST_F(ProgramTest, ANewGuestCompletesTheSignInChain) {
  Start();
  // The external port points the fixture's clients at the child process started above, so Start()
  // has to come first.
  ms::Testing::MasterFixture master({.externalPort = port_});
  Client& guest = Guest(master, "guest_ann");
  // Each request is answered before the next goes, as the client's chain does.
  const std::pair<std::int16_t, Bytes> chain[] = {
      {Op::GetPlayerData, TextBytes("guest_ann")},
      {Op::GetPlayerMissionStates, TextBytes("guest_ann")},
      {Op::GetPlayerBattlePassSeasonData, TextBytes("guest_ann")},
      {Op::GetAvailableStages, {}},
      {Op::GetRankedBattleSeasonData, {}},
  };
  // An answer that is not a success is printed with its op code, which tells the steps of the
  // chain apart.
  for (const auto& [code, body] : chain) {
    const Answer answer = AskOutside(master, guest, code, body);
    EXPECT_EQ(answer.status, ResponseStatus::Success) << code << ": " << answer.Text();
    // The player data is the one answer that is decoded. It must carry the guest's own name and,
    // for an account made a moment ago, no character type yet.
    if (code == Op::GetPlayerData) {
      PlayerData record;
      ASSERT_TRUE(record.Deserialize(answer.data));
      EXPECT_EQ(record.Username, "guest_ann");
      EXPECT_EQ(record.CharacterType, CharacterType::None);
    }
  }
  // Nothing the client sends is logged with its content.
  EXPECT_EQ(program_.text.find("guest_ann"), std::string::npos) << program_.text;
}

// The master's chat as the program wires it: the hub's clan, team and region channels are
// their members' only, the clan's members found in the store.
TEST_F(ProgramTest, TheHubsClanTeamAndRegionChannelsAreTheirMembersOnly) {
  Start();
  ms::Testing::MasterFixture master({.externalPort = port_});
  Client& ann = Guest(master, "guest_ann");
  Client& bob = Guest(master, "guest_bob");
  // Both ask for their player data before any clan request, as the sign-in chain does, so that
  // each has a stored record for the clan work to find.
  for (Client* client : {&ann, &bob})
    ASSERT_EQ(AskOutside(master, *client, Op::GetPlayerData, TextBytes(client->username)).status,
              ResponseStatus::Success);
  Vessik::MasterServer::ClanDetailPacket detail;
  detail.clanName = "Wolves";
  detail.clanStatus = static_cast<std::uint32_t>(ClanStatus::Open);
  ASSERT_EQ(AskOutside(master, ann, Op::CreateClan, detail.ToBytes()).status, ResponseStatus::Success);

  // The founder is a member as soon as the creation is answered; no separate join request is
  // needed.
  EXPECT_EQ(AskOutside(master, ann, HrxOpCodes::JoinChannel, TextBytes("Clan_Wolves")).status,
            ResponseStatus::Success);
  // Bob belongs to none of these four. Each is tried with joining and with listing its users,
  // eight requests in all, because an outsider may neither enter a channel nor learn who is in it.
  // The refusal reads the same whichever kind of channel it is.
  for (const char* channel : {"Clan_Wolves", "Team_1", "Region_1", "KRM_TEAM_1"}) {
    for (const std::int16_t code : {HrxOpCodes::JoinChannel, HrxOpCodes::GetUsersInChannel}) {
      const Answer refused = AskOutside(master, bob, code, TextBytes(channel));
      EXPECT_EQ(refused.status, ResponseStatus::Unauthorized) << channel << " " << code;
      EXPECT_EQ(refused.Text(), "NP") << channel << " " << code;
    }
  }
  // The counterpart to the refusals: bob may use the chat, so what kept him out above was the
  // channel and not his account.
  EXPECT_EQ(AskOutside(master, bob, HrxOpCodes::JoinChannel, TextBytes("World")).status, ResponseStatus::Success);

  // A player admitted to a room is in its region channel; the other is not.
  Client& server = master.Connect();
  // This connection plays the game server. It never signs in as a user; the key from the settings
  // file gives it its permission level before it registers a room.
  ASSERT_EQ(AskOutside(master, server, HrxOpCodes::RequestPermissionLevel, TextBytes("game-server-key")).status,
            ResponseStatus::Success);
  // Set before ann asks for access, because the master passes her request on to the room's server
  // and needs this answer. The token is built from the name, so guest_ann gets "token-guest_ann",
  // the text validated further down.
  server.socket->SetHandler(HrxOpCodes::ProvideRoomAccessCheck, [](const Vessik::Networking::IncommingMessagePtr& m) {
    ms::RoomAccessProvideCheckPacket check;
    m->Deserialize(check);
    ms::RoomAccessPacket access;
    access.Token = "token-" + check.Username;
    access.RoomId = check.RoomId;
    m->Respond(access, ResponseStatus::Success);
  });
  const Answer registered = AskOutside(master, server, HrxOpCodes::RegisterRoom, ms::RoomOptions{}.ToBytes());
  ASSERT_EQ(registered.status, ResponseStatus::Success) << registered.Text();
  // The registration answers with the new room's id as a bare integer. The access request, the
  // validation, the channel name and the leave notice below all use it.
  const std::int32_t roomId = ms::Testing::Int32Of(registered.data);
  ms::RoomAccessRequestPacket request;
  request.RoomId = roomId;
  ASSERT_EQ(AskOutside(master, ann, HrxOpCodes::GetRoomAccess, request.ToBytes()).status, ResponseStatus::Success);
  ms::RoomAccessValidatePacket validate;
  validate.RoomId = roomId;
  validate.Token = "token-guest_ann";
  // The server hands in the token as it would when the player arrives, and this is what puts ann
  // in the room. The answer is kept because the peer id in it is needed for the leave notice.
  const Answer validated = AskOutside(master, server, HrxOpCodes::ValidateRoomAccess, validate.ToBytes());
  ASSERT_EQ(validated.status, ResponseStatus::Success);
  // The channel's name follows from the room id: room 3 has "Region_3".
  const std::string region = "Region_" + std::to_string(roomId);
  EXPECT_EQ(AskOutside(master, ann, HrxOpCodes::JoinChannel, TextBytes(region)).status, ResponseStatus::Success);
  EXPECT_EQ(AskOutside(master, bob, HrxOpCodes::JoinChannel, TextBytes(region)).Text(), "NP");

  // Once gone from the room, the player is out of its channel too.
  ms::UsernameAndPeerIdPacket admitted;
  // Leaving is reported by room and peer id, not by username, so the peer id is read back from the
  // validation's answer.
  Vessik::Networking::SerializablePacket::FromBytes(validated.data, admitted);
  ms::PlayerLeftRoomPacket left;
  left.RoomId = roomId;
  left.PeerId = admitted.PeerId;
  ASSERT_EQ(AskOutside(master, server, HrxOpCodes::PlayerLeftRoom, left.ToBytes()).status, ResponseStatus::Success);
  // Asks the master anew on each call, so the wait below sees the list change.
  const auto channels = [&] {
    const Answer answer = AskOutside(master, ann, HrxOpCodes::GetCurrentChannels);
    std::vector<std::string> names;
    Vessik::Networking::SerializationExtensions::FromBytes(names, answer.data);
    return names;
  };
  // The exact list is compared: the region channel must be gone while the clan channel ann joined
  // earlier stays. "World" is not expected, as only bob joined it in this test.
  ASSERT_TRUE(master.AwaitOutside([&] { return channels() == std::vector<std::string>{"Clan_Wolves"}; }));
}

// Leaving a clan takes its members out of the clan's channel: the kicked, the resigned, and the
// last leader whose leaving ends the clan; a new clan of that name is heard by its own only.
TEST_F(ProgramTest, ThoseWhoLeaveAClanNoLongerHearItsChannelAlsoWhenItsNameIsTakenAgain) {
  Start();
  ms::Testing::MasterFixture master({.externalPort = port_});
  // Clan lines are kept under the player's name and "World" lines under "world " plus the name, so
  // the marker line sent at the end never mixes with the clan lines being checked.
  std::map<std::string, std::vector<std::string>> heard;
  std::vector<Client*> players;
  for (const char* name : {"guest_ann", "guest_bob", "guest_cid", "guest_dan"}) {
    Client& client = Guest(master, name);
    ASSERT_EQ(AskOutside(master, client, Op::GetPlayerData, TextBytes(client.username)).status, ResponseStatus::Success);
    // Installed before the client joins a channel, so no line can arrive unheard. The name is
    // captured as a pointer to a string literal, which stays valid after the loop.
    client.socket->SetHandler(HrxOpCodes::ChatMessage, [&heard, name](const Vessik::Networking::IncommingMessagePtr& m) {
      ms::ChatMessagePacket line;
      m->Deserialize(line);
      if (line.Receiver == "Clan_Wolves") heard[name].push_back(line.Message);
      if (line.Receiver == "World") heard[std::string("world ") + name].push_back(line.Message);
    });
    // Everybody is in "World" too: a line there, heard by all, comes after every earlier one.
    EXPECT_EQ(AskOutside(master, client, HrxOpCodes::JoinChannel, TextBytes("World")).status, ResponseStatus::Success);
    players.push_back(&client);
  }
  Client& ann = *players[0];
  Client& bob = *players[1];
  Client& cid = *players[2];
  Client& dan = *players[3];
  // Gives back the status alone, so a caller can check a refused line as easily as a delivered
  // one.
  const auto say = [&](Client& from, const std::string& text, const char* channel = "Clan_Wolves") {
    ms::ChatMessagePacket line;
    line.Type = ms::ChatMessageType::ChannelMessage;
    line.Receiver = channel;
    line.Message = text;
    return AskOutside(master, from, HrxOpCodes::ChatMessage, line.ToBytes()).status;
  };
  // A refused request gives an empty list. The waits below look for sizes 2 and 1, so a refusal
  // can't be mistaken for a member having left.
  const auto members = [&](Client& asking) {
    const Answer answer = AskOutside(master, asking, HrxOpCodes::GetUsersInChannel, TextBytes("Clan_Wolves"));
    std::vector<std::string> names;
    if (answer.status == ResponseStatus::Success)
      Vessik::Networking::SerializationExtensions::FromBytes(names, answer.data);
    return names;
  };
  ms::ClanDetailPacket detail;
  detail.clanName = "Wolves";
  detail.clanStatus = static_cast<std::uint32_t>(ClanStatus::Open);
  ASSERT_EQ(AskOutside(master, ann, Op::CreateClan, detail.ToBytes()).status, ResponseStatus::Success);
  // Asked for in lower case although the clan was created as "Wolves": the clan is found whatever
  // the case. Its open status lets both in without the leader's approval.
  for (Client* joiner : {&bob, &cid})
    ASSERT_EQ(AskOutside(master, *joiner, Op::JoinClanRequest, TextBytes("wolves")).status, ResponseStatus::Success);
  for (Client* member : {&ann, &bob, &cid})
    ASSERT_EQ(AskOutside(master, *member, HrxOpCodes::JoinChannel, TextBytes("Clan_Wolves")).status,
              ResponseStatus::Success);
  EXPECT_EQ(members(ann), (std::vector<std::string>{"guest_ann", "guest_bob", "guest_cid"}));

  // Cid is kicked, then bob resigns: each is out of the channel as soon as it is answered.
  ASSERT_EQ(AskOutside(master, ann, Op::ClientKickMemberRequest, TextBytes("guest_cid")).status, ResponseStatus::Success);
  // Ann does the asking because she is still a member. Three were in the channel, so two are left
  // after the kick and one after bob resigns.
  ASSERT_TRUE(master.AwaitOutside([&] { return members(ann).size() == 2; }));
  ASSERT_EQ(AskOutside(master, bob, Op::ClientResignClanRequest, TextBytes("Wolves")).status, ResponseStatus::Success);
  ASSERT_TRUE(master.AwaitOutside([&] { return members(ann).size() == 1; }));
  EXPECT_EQ(say(ann, "only for ann"), ResponseStatus::Success);
  // Cid never left the channel himself; losing the membership must also take away his right to
  // speak there.
  EXPECT_EQ(say(cid, "from the kicked"), ResponseStatus::Unauthorized);

  // The last one out ends the clan; another takes its name and its channel.
  ASSERT_EQ(AskOutside(master, ann, Op::ClientResignClanRequest, TextBytes("Wolves")).status, ResponseStatus::Success);
  // The same packet as ann's, so the name is exactly the same. It succeeds only if the old clan
  // ended when its last member resigned.
  ASSERT_EQ(AskOutside(master, dan, Op::CreateClan, detail.ToBytes()).status, ResponseStatus::Success);
  ASSERT_EQ(AskOutside(master, dan, HrxOpCodes::JoinChannel, TextBytes("Clan_Wolves")).status, ResponseStatus::Success);
  // Ann resigned from the clan but sent no request to leave the channel. If the channel had kept
  // its users, she would be listed here beside dan.
  EXPECT_EQ(members(dan), std::vector<std::string>{"guest_dan"});
  ASSERT_EQ(say(dan, "the new wolves"), ResponseStatus::Success);
  // Sent after the clan line on purpose. Once a player has this line, a clan line meant for them
  // would have arrived too, which makes the empty lists below proof and not a matter of timing.
  ASSERT_EQ(say(dan, "after", "World"), ResponseStatus::Success);
  ASSERT_TRUE(master.AwaitOutside([&] {
    return std::all_of(players.begin(), players.end(),
                       [&](Client* p) { return !heard["world " + p->username].empty(); });
  }));
  EXPECT_EQ(heard["guest_dan"], std::vector<std::string>{"the new wolves"});
  // Ann keeps the line from her own time in the clan, and neither cid's refused line nor dan's new
  // one has been added.
  EXPECT_EQ(heard["guest_ann"], std::vector<std::string>{"only for ann"});
  // Looking up a name that heard nothing creates an empty list, so this holds for a missing entry
  // as well.
  EXPECT_TRUE(heard["guest_bob"].empty());
  EXPECT_TRUE(heard["guest_cid"].empty());
}

TEST_F(ProgramTest, AMissingContentFolderStopsTheStartWithAClearLine) {
  // Replaces the constructor's settings with ones naming a content folder that is never created.
  // Start() is not used, since it would wait for a port that must not open.
  std::ofstream(folder_ / "settings.json")
      << R"({"dataFolder": ")" << folder_.string() << R"(", "gameOps": {"contentFolder": ")"
      << (folder_ / "nowhere").string() << R"("}})";
  program_.Start({"-hrxStartMaster", "-hrxSettings", (folder_ / "settings.json").string(), "-hrxMachinePort",
                  std::to_string(port_)});
  // Waiting for the exit first means the text checked below is the whole output. The missing
  // "listening on" shows the program gave up before it took connections.
  EXPECT_NE(program_.Wait(), 0);
  EXPECT_NE(program_.text.find("the game content in"), std::string::npos) << program_.text;
  EXPECT_EQ(program_.text.find("listening on"), std::string::npos) << program_.text;
}

// Killed in the middle of a run of first sign-ins, the master keeps every record it
// answered for, and a restart makes no second record for anybody.
TEST_F(ProgramTest, AKillDuringFirstSignInsLosesNoAnsweredRecordAndMakesNoSecond) {
  Start();
  std::map<std::string, std::int32_t> answered;  // name -> user id that 5002 answered
  // Holds copies, because the clients themselves go with the fixture at the end of the block while
  // their accounts are needed again after the restart.
  std::vector<Client> accounts;
  {
    ms::Testing::MasterFixture master({.externalPort = port_});
    constexpr int kPlayers = 24;
    for (int i = 0; i < kPlayers; ++i) {
      const std::string name = "burst" + std::to_string(i);
      // Each sign-in is waited for, and the answers to earlier record requests can come in during
      // that time.
      Client& client = master.SignedIn(name);
      accounts.push_back(client);
      // Not waited for: the record requests pile up behind the sign-ins.
      client.socket->SendMessage(Op::GetPlayerData, TextBytes(name),
                                 [&answered, name](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr& m) {
                                   PlayerData record;
                                   // Requests cut off by the kill may end without a message or
                                   // without success; they are left out, as nothing was promised
                                   // for them.
                                   if (status == ResponseStatus::Success && m && record.Deserialize(m->AsBytes()))
                                     answered[name] = record.UserId;
                                 });
      // With 24 players this is i == 16: the kill comes right after the seventeenth player's
      // request is sent, and burst17 to burst23 never sign in.
      if (i == kPlayers * 2 / 3) {
        program_.Kill();
        break;
      }
    }
  }
  // With nothing answered, the checks below would pass without having tested anything.
  ASSERT_FALSE(answered.empty()) << "no record was answered before the kill";

  {
    // Opened once the program is dead, and closed at the end of this block so the restarted master
    // has the file to itself.
    auto database = ms::DocDb::OpenSqliteDatabase(folder_ / "masterserver.sqlite3");
    auto players = database->GetCollection("playerData");
    std::set<std::int32_t> ids;
    std::set<std::string> names;
    for (int i = 0; i < 24; ++i) {
      const std::string name = "burst" + std::to_string(i);
      const auto records = players.Find({{"UsernameKey", name}});
      // None is allowed here: the player may never have signed in, or the kill came before the
      // record was written. Two would mean a second record for one name.
      EXPECT_LE(records.size(), 1U) << name;
      // The set spans all the players, so an id given to two different names fails here.
      for (const auto& record : records) EXPECT_TRUE(ids.insert(record["UserId"].get<std::int32_t>()).second);
      // An answered record is held to more: it must be there exactly once, with the very id the
      // client was told.
      if (const auto found = answered.find(name); found != answered.end()) {
        ASSERT_EQ(records.size(), 1U) << name << " was answered but is gone";
        EXPECT_EQ(records[0]["UserId"], found->second) << name;
      }
    }
  }

  // After a restart the answered accounts sign in to the records they had.
  Start();
  ms::Testing::MasterFixture master({.externalPort = port_});
  for (const auto& [name, userId] : answered) {
    // Always found: an account is stored before its record request goes out, so an answered name
    // has its copy.
    const auto earlier =
        std::find_if(accounts.begin(), accounts.end(), [&](const Client& c) { return c.username == name; });
    ASSERT_NE(earlier, accounts.end());
    Client& again = master.SignedInAgain(*earlier);
    const Answer answer = AskOutside(master, again, Op::GetPlayerData, TextBytes(name));
    PlayerData record;
    ASSERT_TRUE(record.Deserialize(answer.data)) << name << ": " << answer.Text();
    // The same id shows that the old record was found. A record made anew would have been given
    // the next number from the counter.
    EXPECT_EQ(record.UserId, userId) << name;
  }
}

}  // namespace
}  // namespace Korvane::GameOps::Testing
