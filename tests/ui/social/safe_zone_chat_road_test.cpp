// The hub chat between two phones and the real master on loopback: what each side files for
// world, private and refused lines, the team channel following the team, and the clan
// channel following the clan pushes.

#include <gtest/gtest.h>

#include "client/session/chat_room_manager.h"
#include "client/session/korvane_clan_manager.h"
#include "engine/net/network_writer.h"
#include "masterserver/net/hrx.h"
#include "playerdata/korvane_op_code.h"
#include "social_test_support.h"

namespace safezonechatroadtest {
namespace {

using Korvane::UI::SafeZoneChatmode;
using Korvane::UI::SafeZoneGameChatDataCenter;
using Korvane::UI::SafeZoneGameChatManager;
using Korvane::UI::SafeZoneChatRoomManager;
using KGM = Korvane::KorvaneGameManager;
using Strings = std::vector<std::string>;

class SafeZoneChatRoad : public socialtest::ChatRoad {};

TEST_F(SafeZoneChatRoad, WorldAndPrivateLinesAreFiledOnBothSidesAndARefusedLineTellsItsSender) {
  auto& ann = SignedIn("Ann");
  auto& bob = SignedIn("Bob");
  HubChat(ann);
  HubChat(bob);
  ASSERT_TRUE(f.Pump([&] { return Members("World").size() == 2; }));

  ann.Do([] { SafeZoneGameChatManager::SendMessageToTargetChannel("World", "hi"); });
  ASSERT_TRUE(f.Pump([&] { return Filed(bob, SafeZoneChatmode::World).size() == 1 && Filed(ann, SafeZoneChatmode::World).size() == 1; }));
  EXPECT_EQ(Filed(bob, SafeZoneChatmode::World), Strings{"World|Ann|World|theirs|hi"});
  EXPECT_EQ(Filed(ann, SafeZoneChatmode::World), Strings{"World|Ann|World|mine|hi"});

  bob.Do([] { SafeZoneGameChatManager::SendMessageToTargetUser("Ann", "psst"); });
  ASSERT_TRUE(f.Pump([&] { return Filed(ann, SafeZoneChatmode::Private).size() == 1 && Filed(bob, SafeZoneChatmode::Private).size() == 1; }));
  for (int i = 0; i < 5; ++i) f.Pump([] { return true; });
  EXPECT_EQ(Filed(bob, SafeZoneChatmode::Private), Strings{"Private|Bob|Ann|mine|psst"}) << "once, to the addressee";
  EXPECT_EQ(Filed(ann, SafeZoneChatmode::Private), Strings{"Private|Bob|Ann|theirs|psst"});

  // 129 characters reach nobody; the sender hears why, once, as a system line.
  socialtest::Outcome refused;
  ann.Do([&] { SafeZoneGameChatManager::SendMessageToTargetChannel("World", std::string(129, 'x'), refused.Callback()); });
  ASSERT_TRUE(f.Pump([&] { return refused.done; }));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "Message too long");
  for (int i = 0; i < 5; ++i) f.Pump([] { return true; });
  EXPECT_EQ(Filed(ann, SafeZoneChatmode::System), Strings{"System|Ann|System|theirs|Message too long"});
  EXPECT_EQ(Filed(bob, SafeZoneChatmode::World), Strings{"World|Ann|World|theirs|hi"});
  EXPECT_TRUE(Filed(bob, SafeZoneChatmode::System).empty());
}

TEST_F(SafeZoneChatRoad, ATeamHasItsChannelUntilItsMemberLeaves) {
  auto& ann = SignedIn("Ann");
  auto& bob = SignedIn("Bob");
  HubChat(ann);
  HubChat(bob);
  const auto teamChannel = [](Korvane::Testing::ClientWorld& c) {
    return c.Get([] { return SafeZoneGameChatDataCenter::instance()->joinRoomName(); });
  };

  // No team yet: a push of no team says nothing.
  ann.Do([] {
    auto* rooms = engine::GameObject::FindObjectOfType<SafeZoneChatRoomManager>();
    rooms->OnRefreshTeamInfo(Korvane::TeamStatus::NotInTeam, 0, {}, {});
  });
  EXPECT_TRUE(Filed(ann, SafeZoneChatmode::System).empty());

  ASSERT_TRUE(Ask(ann, [](Korvane::SuccessCallback c) { KGM::SendTeamMemberInvitation("Bob", std::move(c)); }).ok);
  // One acceptance: the invitation is on the master once its answer came, and a second one
  // would be refused as already in the team.
  socialtest::Outcome accepted;
  bob.Do([&] { KGM::AcceptTeamMemberInvitation(accepted.Callback()); });
  ASSERT_TRUE(f.Pump([&] { return accepted.done; }));
  ASSERT_TRUE(accepted.ok) << accepted.error;
  ASSERT_TRUE(f.Pump([&] { return !teamChannel(ann).empty() && teamChannel(ann) == teamChannel(bob); }));
  const std::string channel = teamChannel(ann);
  EXPECT_EQ(channel.rfind("Team_", 0), 0U);
  ASSERT_TRUE(f.Pump([&] { return Members(channel).size() == 2; }));
  EXPECT_TRUE(ann.Get([] { return SafeZoneGameChatDataCenter::instance()->isJoinedChatRoom(); }));

  bob.Do([&] { SafeZoneGameChatManager::SendMessageToTargetChannel(channel, "go"); });
  ASSERT_TRUE(f.Pump([&] { return Filed(ann, SafeZoneChatmode::Team) == Strings{"Team|Bob|Team|theirs|go"}; }));

  ann.Do([] { SafeZoneGameChatDataCenter::instance()->SetGameChatInputMode(SafeZoneChatmode::Team); });
  ASSERT_TRUE(Ask(ann, [](Korvane::SuccessCallback c) { KGM::LeaveTeam(std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return Members(channel).empty(); })) << "both left by the same name";
  ASSERT_TRUE(f.Pump([&] { return !Filed(ann, SafeZoneChatmode::System).empty(); }));
  EXPECT_EQ(Filed(ann, SafeZoneChatmode::System), Strings{"System|Ann|System|theirs|You have left the team"});
  EXPECT_EQ(ann.Get([] { return SafeZoneGameChatDataCenter::instance()->currentInputMode; }), SafeZoneChatmode::World);
  EXPECT_FALSE(ann.Get([] { return SafeZoneGameChatDataCenter::instance()->isJoinedChatRoom(); }));
}

TEST_F(SafeZoneChatRoad, MembersWhoLeftAreNamedAndTheLeaderChangeNeverNamesThePlayer) {
  auto& ann = SignedIn("Ann");
  HubChat(ann);
  ann.Do([] {
    auto* rooms = engine::GameObject::FindObjectOfType<SafeZoneChatRoomManager>();
    rooms->OnRefreshTeamInfo(Korvane::TeamStatus::InTeam, 9, {{"Cid", true}, {"Ann", false}, {"Eve", false}}, {});
    // Cid left and Ann leads now: Cid is named, Ann is not.
    rooms->OnRefreshTeamInfo(Korvane::TeamStatus::TeamLeader, 9, {{"Ann", true}, {"Eve", false}}, {});
    // Eve leads, Ann left... as seen by Eve; same count with a swap names nobody.
    rooms->OnRefreshTeamInfo(Korvane::TeamStatus::TeamLeader, 9, {{"Ann", true}, {"Fay", false}}, {});
  });
  EXPECT_EQ(Filed(ann, SafeZoneChatmode::System), Strings{"System|Ann|System|theirs|Cid has left the team"});
  ann.Do([] {
    auto* rooms = engine::GameObject::FindObjectOfType<SafeZoneChatRoomManager>();
    rooms->OnRefreshTeamInfo(Korvane::TeamStatus::InTeam, 9, {{"Fay", true}, {"Ann", false}, {"Gus", false}}, {});
  });
  // The previous leader (Ann, the player) is never named; Fay, whose flag changed, is.
  EXPECT_EQ(Filed(ann, SafeZoneChatmode::System).back(), "System|Ann|System|theirs|Fay has left the team");
}

TEST_F(SafeZoneChatRoad, ModesOfChannelNames) {
  auto& ann = SignedIn("Ann");
  HubChat(ann);
  ann.Do([] {
    auto* clan = SafeZoneClanChatRoomManager::instance();
    ASSERT_NE(clan, nullptr);
    clan->clanChatRoomName = SafeZoneClanChatRoomManager::ChannelOf("World");
    struct Case {
      std::string name;
      std::optional<SafeZoneChatmode> mode;
    };
    const std::vector<Case> cases = {
        {"World", SafeZoneChatmode::World},     {"team_7", SafeZoneChatmode::Team},
        {"Team_42", SafeZoneChatmode::Team},    {"System", SafeZoneChatmode::System},
        {"Clan_World", SafeZoneChatmode::Clan}, {"KRM_World", std::nullopt},
        {"", std::nullopt},                     {"Worlds", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeZoneGameChatDataCenter::GetChatRoomMode(c.name), c.mode) << c.name;
    // A clan called "Team_42" has a channel of its own.
    EXPECT_EQ(SafeZoneClanChatRoomManager::ChannelOf("Team_42"), "Clan_Team_42");
    // A line of a channel of no mode is filed nowhere.
    auto* center = SafeZoneGameChatDataCenter::instance();
    center->SetGameChatMessageData("Cid", Vessik::MasterServer::LadderRank::Undetermined, "KRM_World", "elsewhere", false);
    EXPECT_EQ(center->GetTargetChannelMessageList(SafeZoneChatmode::ALL)->size(), 0U);
    // A view of a mode without lines is none even with system lines; ALL holds them.
    SafeZoneGameChatManager::SendSystemMessageToUser("TEAM_MEMBER_HAS_LEFT", "Cid");
    EXPECT_FALSE(center->GetTargetChannelMessageList(SafeZoneChatmode::World).has_value());
    EXPECT_EQ(center->GetTargetChannelMessageList(SafeZoneChatmode::ALL)->size(), 1U);
    // One colour per mode: the second is refused.
    center->SetGameChatColorData(SafeZoneChatmode::World, {1, 0, 0, 1});
    center->SetGameChatColorData(SafeZoneChatmode::World, {0, 1, 0, 1});
    EXPECT_EQ(center->GetGameChatColor(SafeZoneChatmode::World).r, 1);
    EXPECT_EQ(center->GetGameChatColor(SafeZoneChatmode::Team).a, 1);
  });
}

// The clan push (6008) as the master sends it, scripted to reach the cases the clan family
// does not make on demand: the same clan again and a push of no clan.
std::vector<std::uint8_t> ClanInfoPush(const std::optional<std::string>& clanname) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(clanname ? 1 : 0);
  if (clanname) {
    Korvane::PlayerClanInfo info;
    info.clanname = *clanname;
    info.Serialize(writer);
  }
  return writer.ToArray();
}

TEST_F(SafeZoneChatRoad, TheClanRoomFollowsTheClanPushes) {
  // The clan pushes are scripted and the store holds no clan of Ann's: the master is told
  // she is in each clan they name, as she would be.
  chat->IsMemberAsync = [](Vessik::MasterServer::IUserExtension& user, const std::string&,
                           Vessik::MasterServer::ChatModule::MembershipAnswer answer) {
    answer(user.Username() == "Ann");
  };
  auto& ann = SignedIn("Ann");
  HubChat(ann);
  ann.Do([] {
    auto* object = engine::GameObject::Create("ChatRooms");
    object->AddComponent<Korvane::ChatRoomManager>();
  });
  const auto room = [&] { return ann.Get([] { return SafeZoneClanChatRoomManager::instance()->clanChatRoomName; }); };
  const auto clanAlias = [&] {
    return ann.Get([] { return Korvane::ChatRoomManager::instance()->GetChannel(Korvane::ChannelAlias::Clan); });
  };

  // The local player's properties arrive carrying the clan.
  ann.Do([] {
    auto* player = engine::GameObject::Create("Player")->AddComponent<Korvane::PlayerProperties>();
    // Without clan data nothing is joined.
    Korvane::PlayerProperties::onObtainAuthoritativePlayerProperties()(*player);
    EXPECT_EQ(SafeZoneClanChatRoomManager::instance()->clanChatRoomName, "");
    // The record as the safe-zone server replicates it, carrying the clan.
    engine::NetworkWriter state;
    state.Write(std::string("Ann"));
    state.Write(std::uint8_t{0});
    state.WritePackedUInt32(1);
    state.Write(std::uint8_t{0});
    state.Write(std::uint8_t{0});
    state.WritePackedUInt32(1);
    Korvane::PlayerClanData clan;
    clan.Clanname = "World";
    clan.Serialize(state);
    state.WritePackedUInt32(0);
    state.WritePackedUInt32(0);
    const auto bytes = state.ToArray();
    engine::NetworkReader reader(bytes);
    player->OnDeserialize(reader, true);
    ASSERT_NE(player->playerClanData(), nullptr);
    Korvane::PlayerProperties::onObtainAuthoritativePlayerProperties()(*player);
  });
  EXPECT_EQ(room(), "Clan_World");
  ASSERT_TRUE(f.Pump([&] { return Members("Clan_World") == Strings{"Ann"}; }));
  EXPECT_EQ(clanAlias(), "Clan_World");
  EXPECT_TRUE(Members("World").size() == 1) << "the mode channel is another";

  // The same clan again neither leaves nor joins.
  f.PushTo("Ann", Korvane::KorvaneOpCode::ClientRefreshClanInfo, ClanInfoPush("World"));
  for (int i = 0; i < 10; ++i) f.Pump([] { return true; });
  EXPECT_EQ(Members("Clan_World"), Strings{"Ann"});
  EXPECT_EQ(room(), "Clan_World");

  // A push of no clan changes nothing; resigning leaves and empties the name, alias too.
  f.PushTo("Ann", Korvane::KorvaneOpCode::ClientRefreshClanInfo, ClanInfoPush(std::nullopt));
  for (int i = 0; i < 10; ++i) f.Pump([] { return true; });
  EXPECT_EQ(room(), "Clan_World");
  ann.Do([] { Korvane::KorvaneClanManager::PopulateEvent([](auto& l) { l.OnRefreshLeaveClan(); }); });
  EXPECT_EQ(room(), "");
  ASSERT_TRUE(f.Pump([&] { return Members("Clan_World").empty() && clanAlias().empty(); }));

  // Joining the same clan again joins its channel again.
  f.PushTo("Ann", Korvane::KorvaneOpCode::ClientRefreshClanInfo, ClanInfoPush("World"));
  ASSERT_TRUE(f.Pump([&] { return Members("Clan_World") == Strings{"Ann"}; }));
  EXPECT_EQ(clanAlias(), "Clan_World");
  // Another clan: the old channel is left, the new one joined.
  f.PushTo("Ann", Korvane::KorvaneOpCode::ClientRefreshClanInfo, ClanInfoPush("Team_42"));
  ASSERT_TRUE(f.Pump([&] { return Members("Clan_World").empty() && Members("Clan_Team_42") == Strings{"Ann"}; }));
  EXPECT_TRUE(Members("Team_42").empty());
}


TEST_F(SafeZoneChatRoad, FoundingAClanInTheHubJoinsItsChannelAndResigningLeavesIt) {
  auto& ann = SignedIn("Ann");
  HubChat(ann);
  ann.Do([] { engine::GameObject::Create("ChatRooms")->AddComponent<Korvane::ChatRoomManager>(); });
  ASSERT_TRUE(Ask(ann, [](Korvane::SuccessCallback c) {
                Korvane::KorvaneClanManager::SendCreateClanRequest("Team_42", "", 0, 0, 0, Korvane::ClanStatus::Open,
                                                                   std::move(c));
              }).ok);
  ASSERT_TRUE(f.Pump([&] { return Members("Clan_Team_42") == Strings{"Ann"}; }));
  EXPECT_TRUE(Members("Team_42").empty()) << "a clan's name stands for no team";
  EXPECT_TRUE(ann.Get([] { return SafeZoneGameChatDataCenter::isJoinedClan(); }));

  // A clan line is filed under Clan.
  ann.Do([] { SafeZoneGameChatManager::SendMessageToTargetChannel(SafeZoneGameChatDataCenter::clanChatRoomName(), "hey"); });
  ASSERT_TRUE(f.Pump([&] { return Filed(ann, SafeZoneChatmode::Clan) == Strings{"Clan|Ann|Clan|mine|hey"}; }));

  ASSERT_TRUE(Ask(ann, [](Korvane::SuccessCallback c) {
                Korvane::KorvaneClanManager::SendResignClanRequest("Team_42", std::move(c));
              }).ok);
  ASSERT_TRUE(f.Pump([&] { return Members("Clan_Team_42").empty(); }));
  EXPECT_FALSE(ann.Get([] { return SafeZoneGameChatDataCenter::isJoinedClan(); }));
}

TEST_F(SafeZoneChatRoad, ATeamChannelThatCouldNotBeJoinedIsTriedAgainOnTheNextPush) {
  // The team push is scripted: the master is told Ann is in team 9, as she would be.
  chat->IsMember = [](Vessik::MasterServer::IUserExtension& user, const std::string& channel) {
    return user.Username() == "Ann" && channel == "Team_9";
  };
  auto& ann = f.NewClient();
  ann.Do([] {
    Vessik::MasterServer::HrxChatClient::Install();
    Korvane::NetworkEventListener::Initialize();
  });
  HubChat(ann);
  const auto push = [&] {
    ann.Do([] {
      engine::GameObject::FindObjectOfType<SafeZoneChatRoomManager>()->OnRefreshTeamInfo(Korvane::TeamStatus::InTeam, 9,
                                                                                        {{"Ann", true}}, {});
    });
  };
  push();  // not connected: refused at once
  ASSERT_TRUE(f.Connect(ann));
  ASSERT_TRUE(f.GuestLogin(ann, f.RegisterGuest(ann, "Ann")).hadAccount);
  for (int i = 0; i < 5; ++i) f.Pump([] { return true; });
  EXPECT_TRUE(Members("Team_9").empty());
  push();
  ASSERT_TRUE(f.Pump([&] { return Members("Team_9") == Strings{"Ann"}; }));
}

// What a signed-in player's own chat client gets from the master, bypassing the hub's services.
socialtest::Outcome ChatAsk(Korvane::Testing::ClientWorld& client, Korvane::Testing::SessionFixture& f,
                            const std::function<void(Vessik::MasterServer::HrxChatClient&,
                                                     Vessik::MasterServer::HrxChatClient::SuccessCallback)>& request) {
  socialtest::Outcome outcome;
  client.Do([&] {
    auto chat = Vessik::MasterServer::Hrx::Client().Get<Vessik::MasterServer::HrxChatClient>();
    ASSERT_TRUE(chat);
    request(*chat, [&outcome](bool ok, const std::optional<std::string>& error) {
      outcome.done = true;
      outcome.ok = ok;
      outcome.error = error.value_or("");
    });
  });
  EXPECT_TRUE(f.Pump([&] { return outcome.done; }));
  return outcome;
}

TEST_F(SafeZoneChatRoad, AStrangerIsRefusedTheTeamRegionAndClanChannelsItsMembersJoin) {
  auto& ann = SignedIn("Ann");
  auto& bob = SignedIn("Bob");
  auto& eve = SignedIn("Eve");
  HubChat(ann);
  HubChat(bob);
  ann.Do([] { engine::GameObject::Create("ChatRooms")->AddComponent<Korvane::ChatRoomManager>(); });

  // Ann and Bob make a team, whose channel both join; Ann founds a clan and joins its channel.
  ASSERT_TRUE(Ask(ann, [](Korvane::SuccessCallback c) { KGM::SendTeamMemberInvitation("Bob", std::move(c)); }).ok);
  // One acceptance: the invitation is on the master once its answer came, and a second one
  // would be refused as already in the team.
  socialtest::Outcome accepted;
  bob.Do([&] { KGM::AcceptTeamMemberInvitation(accepted.Callback()); });
  ASSERT_TRUE(f.Pump([&] { return accepted.done; }));
  ASSERT_TRUE(accepted.ok) << accepted.error;
  std::string team;
  ASSERT_TRUE(f.Pump([&] {
    team = ann.Get([] { return SafeZoneGameChatDataCenter::instance()->joinRoomName(); });
    return !team.empty() && Members(team).size() == 2;
  }));
  ASSERT_EQ(team.rfind("Team_", 0), 0U);
  ASSERT_TRUE(Ask(ann, [](Korvane::SuccessCallback c) {
                Korvane::KorvaneClanManager::SendCreateClanRequest("Wolves", "", 0, 0, 0, Korvane::ClanStatus::Open,
                                                                   std::move(c));
              }).ok);
  ASSERT_TRUE(f.Pump([&] { return Members("Clan_Wolves") == Strings{"Ann"}; }));

  // Eve, in neither, asks for them by name; so does Bob for the clan he is not in.
  using Chat = Vessik::MasterServer::HrxChatClient;
  const std::vector<std::pair<Korvane::Testing::ClientWorld*, std::string>> refused = {
      {&eve, team}, {&eve, "Clan_Wolves"}, {&eve, "Region_1"}, {&bob, "Clan_Wolves"}};
  for (const auto& [client, channel] : refused) {
    const auto join = ChatAsk(*client, f, [&](Chat& chat, Chat::SuccessCallback c) { chat.JoinChannel(channel, c); });
    EXPECT_FALSE(join.ok) << channel;
    EXPECT_EQ(join.error, "NP") << channel;
    EXPECT_EQ(ChatAsk(*client, f, [&](Chat& chat, Chat::SuccessCallback c) { chat.SetDefaultChannel(channel, c); }).error,
              "NP")
        << channel;
    bool listed = false;
    std::string error;
    std::vector<std::string> users;
    client->Do([&] {
      Vessik::MasterServer::Hrx::Client().Get<Chat>()->GetUsersInChannel(
          channel, [&](const std::vector<std::string>& list, const std::optional<std::string>& e) {
            listed = true;
            users = list;
            error = e.value_or("");
          });
    });
    ASSERT_TRUE(f.Pump([&] { return listed; }));
    EXPECT_TRUE(users.empty()) << channel;
    EXPECT_EQ(error, "NP") << channel;
  }
  EXPECT_EQ(Members(team).size(), 2U);
  EXPECT_EQ(Members("Clan_Wolves"), Strings{"Ann"});
  EXPECT_TRUE(Members("Region_1").empty());
  // The open channels stay open to her.
  EXPECT_TRUE(ChatAsk(eve, f, [](Chat& chat, Chat::SuccessCallback c) { chat.JoinChannel("World", c); }).ok);
}

}  // namespace
}  // namespace safezonechatroadtest
