// Friends, clans, notices and chat between phones of the game's own code and the real master
// on loopback: every request's answer and every push as the listeners hear them.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "engine/os/process.h"

#include "client/session/chat_room_manager.h"
#include "client/session/korvane_clan_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/matching_room_advertising_manager.h"
#include "gameserver/network/qe_unet_hrx_network_manager.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/net/serialization_extensions.h"
#include "client/session/server_notification.h"
#include "client/session/session_fixture.h"
#include "gameops/game_ops_module.h"
#include "gameops/matching_ops_module.h"
#include "gameops/social_ops_module.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/chat/chat_module.h"
#include "masterserver/net/hrx_chat_client.h"
#include "masterserver/net/system_terms.h"
#include "playerdata/binary_form.h"
#include "playerdata/korvane_op_code.h"

namespace Korvane::Testing {
namespace session_social_test {

namespace ms = Vessik::MasterServer;
using KGM = KorvaneGameManager;
using KCM = KorvaneClanManager;
using nlohmann::json;

// Keeps the latest state as the phone heard it. Each push replaces what was there, so a test
// compares a whole list rather than adding up changes.
struct FriendsHeard : IClientEventListener {
  std::vector<std::string> online, offline, inviters;
  // Runs parallel to online: entry i belongs to the name at index i, so both are cleared and
  // filled together.
  std::vector<bool> onlineInTeam;
  // Counts the pushes of the list. A test needs it where a new push may bring the same names as
  // the old one and the contents alone could not show that it came.
  int lists = 0;
  void OnRefreshFriendsList(const std::vector<PlayerFriendInfo>& on, const std::vector<PlayerFriendInfo>& off) override {
    ++lists;
    online.clear();
    offline.clear();
    onlineInTeam.clear();
    for (const auto& f : on) {
      online.push_back(f.username);
      onlineInTeam.push_back(f.inTeam);
    }
    for (const auto& f : off) offline.push_back(f.username);
  }
  void OnRefreshFriendInvitations(const std::vector<PlayerFriendInfo>& from) override {
    inviters.clear();
    for (const auto& f : from) inviters.push_back(f.username);
  }
};

// Records two things: events holds the kinds of push in the order they came, and the other fields
// hold the last payload of each kind. Heard answers from the first and stays true until a test
// clears events.
struct ClanHeard : IClientClanEventListener {
  std::vector<std::string> events;
  std::optional<PlayerClanInfo> info;
  std::vector<ClanMemberProfile> members;
  std::vector<ClanInviteeProfile> pendings;
  std::vector<std::string> invitees, listed, found;
  std::uint32_t pageTotal = 0;
  // Empty until the first push, so a comparison with true or with false both fail while nothing
  // has been heard.
  std::optional<bool> pending;
  void OnRefreshClanList(const std::vector<PlayerClanInfo>& clans, std::uint32_t total) override {
    events.push_back("list");
    listed.clear();
    for (const auto& c : clans) listed.push_back(c.clanname);
    pageTotal = total;
  }
  void OnRefreshInviteeList(const std::vector<PlayerClanInviteeInfo>& list) override {
    events.push_back("invitees");
    invitees.clear();
    for (const auto& i : list) invitees.push_back(i.username);
  }
  void OnRefreshClanInfo(ClanUserStatus status, const PlayerClanInfo* clan) override {
    events.push_back(status == ClanUserStatus::InClan ? "in clan" : "no clan");
    // The clan pointer is null when there is no clan to tell of. The record is copied, because the
    // listener reads it long after the callback has returned.
    info = clan ? std::optional(*clan) : std::nullopt;
  }
  void OnRefreshOtherClanInfo(const std::vector<PlayerClanInfo>& clans) override {
    events.push_back("found");
    found.clear();
    for (const auto& c : clans) found.push_back(c.clanname);
  }
  void OnRefreshPendingMembers(const std::vector<ClanInviteeProfile>& list) override {
    events.push_back("pendings");
    pendings = list;
  }
  void OnRefreshClanMembers(const std::vector<ClanMemberProfile>& list) override {
    events.push_back("members");
    members = list;
  }
  void OnRefreshLeaveClan() override { events.push_back("left"); }
  void OnRefreshBeKickClan() override { events.push_back("kicked"); }
  void OnRefreshClanPendingStatus(bool value) override {
    events.push_back("pending status");
    pending = value;
  }
  bool Heard(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
  // Gives the position as its number in text, or "-" for a name not in the last member list, so
  // one comparison covers both cases: a manager gives "2", a leader "0", somebody who left "-".
  // The name must match in case.
  std::string Position(const std::string& name) const {
    for (const auto& m : members)
      if (m.username == name) return std::to_string(static_cast<int>(m.clanPosition));
    return "-";
  }
};

// Holds one request's answer. done is kept apart from ok so that a refusal also ends the wait.
struct Outcome {
  bool done = false;
  bool ok = false;
  std::string error;
  // The callback writes through this, so the Outcome must stay where it is until the answer has
  // come.
  SuccessCallback Callback() {
    return [this](bool success, const OptionalText& text) {
      done = true;
      ok = success;
      // A missing text becomes an empty one, so tests can compare error without asking first
      // whether it is there.
      error = text.value_or("");
    };
  }
};

struct Notices : IServerNotice {
  std::vector<std::string> shown;
  // The view is turned into a string of its own, since it need not outlive the call.
  void Show(std::string_view message, float) override { shown.emplace_back(message); }
};

// Sets up a master with the chat module added, and as many signed-in phones as a test asks for.
// Tests send through Ask, which waits for the answer, and then Pump until the pushes have arrived,
// because an answer and the pushes that go with it are separate messages.
class SessionSocialTest : public ::testing::Test {
 protected:
  SessionSocialTest()
      : f([this](engine::GameObject& object) {
          core = object.GetComponent<GameOps::GameOpsModule>();
          // Set for the clan test, where "mybadwordclan" is refused because the word sits inside
          // the name.
          object.GetComponent<ms::AuthModule>()->Config.ForbiddenWordsInUsernames = {"badword"};
          auto* chat = object.AddComponent<ms::ChatModule>();
          // The matching module is looked up at each call rather than once here, so the hook does
          // not depend on it being present already. Without the module nobody counts as a member.
          chat->IsMember = [&object](ms::IUserExtension& user, const std::string& channel) {
            auto* matching = object.GetComponent<GameOps::MatchingOpsModule>();
            return matching && matching->IsChannelMember(user.Username(), channel);
          };
        }) {}

  // The two listeners are registered by address, so a Phone must not move once it has been signed
  // in.
  struct Phone {
    ClientWorld* world = nullptr;
    FriendsHeard friends;
    ClanHeard clan;
  };

  // Builds a phone and returns once it is signed in. The listeners are registered before the
  // connection, so pushes sent during the sign-in are recorded as well. Whatever must be in place
  // before the connection goes into before, as the notice test does with its notice sink.
  Phone& SignedIn(const std::string& name, const std::function<void()>& before = {}) {
    // Each phone sits in its own allocation, so references handed out earlier stay good when the
    // vector grows.
    auto& phone = *phones_.emplace_back(std::make_unique<Phone>());
    phone.world = &f.NewClient();
    phone.world->Do([&] {
      if (before) before();
      ms::HrxChatClient::Install();
      KGM::RegisterEventListener(&phone.friends);
      KCM::RegisterEventListener(&phone.clan);
    });
    EXPECT_TRUE(f.Connect(*phone.world));
    // RegisterGuest is an argument of GuestLogin, so it runs first and its token is what signs the
    // phone in.
    EXPECT_TRUE(f.GuestLogin(*phone.world, f.RegisterGuest(*phone.world, name)).hadAccount);
    return phone;
  }

  // Runs a request of the phone and waits for its answer.
  Outcome Ask(Phone& phone, const std::function<void(SuccessCallback)>& request) {
    // The callback points at this local, which is why the function waits for the answer before
    // returning.
    Outcome outcome;
    phone.world->Do([&] { request(outcome.Callback()); });
    EXPECT_TRUE(f.Pump([&] { return outcome.done; }));
    return outcome;
  }
  // Translates in the phone's own world, giving the text that this phone would show for a code.
  std::string Term(Phone& phone, const std::string& code) {
    return phone.world->Get([&] { return Vessik::Networking::SystemTerms::Translate(code); });
  }
  // Reads the first text of the first language source directly, without a phone. It serves for
  // refusals the master sends as finished sentences. An unknown code comes back unchanged.
  std::string English(const std::string& code) {
    for (const auto& term : GameContent().languageSettings.languageSources.front().terms)
      if (term.term == code) return term.texts.front();
    return code;
  }
  // Opens the master's own store, so a test can plant records or check what was really written.
  Vessik::MasterServer::DocDb::Collection Collection(const char* name) { return core->Database->GetCollection(name); }

  // Must stay declared before the fixture below. Members are initialised in the order of
  // declaration, and the callback given to the fixture sets core; the other way round, the nullptr
  // here would be written later and could wipe it.
  GameOps::GameOpsModule* core = nullptr;
  SessionFixture f;

 private:
  std::vector<std::unique_ptr<Phone>> phones_;
};

TEST_F(SessionSocialTest, FriendsInviteAnswerAndSeeEachOtherComeAndGo) {
  Phone& ann = SignedIn("Ann");
  Phone& bob = SignedIn("Bob");
  Phone& cid = SignedIn("Cid");
  // The number is read in Cid's world so that the invitation by id can be tried next to the one by
  // name.
  const std::int32_t cidId = static_cast<std::int32_t>(cid.world->Get([] { return KGM::state().userId; }));

  struct Refusal {
    const char* what;
    std::function<void(SuccessCallback)> request;
    std::string code;
  };
  // The name is given in lower case and still finds Bob; the acceptance and the removal below vary
  // the case in the same way.
  ASSERT_TRUE(Ask(ann, [](SuccessCallback c) { KGM::SendFriendInvitation("bob", std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return bob.friends.inviters == std::vector<std::string>{"Ann"}; }));
  ASSERT_TRUE(Ask(ann, [cidId](SuccessCallback c) { KGM::SendFriendInvitation(cidId, std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return cid.friends.inviters == std::vector<std::string>{"Ann"}; }));
  // These cases lean on the state made above. "twice" needs Ann's invitation to Bob still open,
  // and "no friend" needs Cid not yet a friend, so the table has to run before anybody answers.
  const std::vector<Refusal> refusals = {
      {"nobody", [](SuccessCallback c) { KGM::SendFriendInvitation("Nobody", std::move(c)); }, "PlayerNF"},
      {"unknown id", [](SuccessCallback c) { KGM::SendFriendInvitation(987654, std::move(c)); }, "PlayerNF"},
      {"twice", [](SuccessCallback c) { KGM::SendFriendInvitation("Bob", std::move(c)); }, "MSG_AI"},
      {"oneself", [](SuccessCallback c) { KGM::SendFriendInvitation("ann", std::move(c)); }, "IR"},
      {"no invitation", [](SuccessCallback c) { KGM::AcceptFriendInvitation("Cid", std::move(c)); }, "IR"},
      {"no friend", [](SuccessCallback c) { KGM::RemoveFriend("Cid", std::move(c)); }, "IR"},
  };
  for (const auto& r : refusals) {
    const Outcome got = Ask(ann, r.request);
    EXPECT_FALSE(got.ok) << r.what;
    EXPECT_EQ(got.error, Term(ann, r.code)) << r.what;
  }

  // One acceptance makes both friends: each sees the other online.
  ASSERT_TRUE(Ask(bob, [](SuccessCallback c) { KGM::AcceptFriendInvitation("ann", std::move(c)); }).ok);
  // Both phones are waited for together, since the pushes to Ann and to Bob travel separately.
  ASSERT_TRUE(f.Pump([&] {
    return ann.friends.online == std::vector<std::string>{"Bob"} && bob.friends.online == std::vector<std::string>{"Ann"} &&
           bob.friends.inviters.empty();
  }));
  // One flag for the one friend online: Bob is in no team.
  EXPECT_EQ(ann.friends.onlineInTeam, std::vector<bool>{false});
  ASSERT_TRUE(Ask(cid, [](SuccessCallback c) { KGM::DeclineFriendInvitation("Ann", std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return cid.friends.inviters.empty(); }));
  EXPECT_EQ(cid.friends.online, std::vector<std::string>{}) << "a declined invitation makes no friend";

  // Bob goes: Ann sees him offline; he comes back: online again, and he hears his own list.
  bob.world->Do([] { KGM::Disconnect(); });
  ASSERT_TRUE(f.Pump([&] { return ann.friends.offline == std::vector<std::string>{"Bob"} && ann.friends.online.empty(); }));
  // Bob's record of his list may still show Ann from before the drop, so equal names would prove
  // nothing. Only a count above this one shows that a new list came after he signed in again.
  const int bobLists = bob.friends.lists;
  ASSERT_TRUE(f.Connect(*bob.world));
  // The token outlives the disconnect, so Bob returns as the same guest and keeps his friendship
  // with Ann.
  const std::string token = bob.world->Get([] { return KGM::state().guestLoginToken.value_or(""); });
  ASSERT_TRUE(f.GuestLogin(*bob.world, token).hadAccount);
  ASSERT_TRUE(f.Pump([&] {
    return ann.friends.online == std::vector<std::string>{"Bob"} && bob.friends.lists > bobLists &&
           bob.friends.online == std::vector<std::string>{"Ann"};
  }));

  // One removal ends the friendship on both sides, just as one acceptance made it.
  ASSERT_TRUE(Ask(ann, [](SuccessCallback c) { KGM::RemoveFriend("BOB", std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return ann.friends.online.empty() && bob.friends.online.empty(); }));
}

// The limits are reached by writing records straight into the store; sending a hundred real
// invitations would need as many phones. Each limit is tried alone, first the inviter's friends
// and then the invitee's waiting invitations.
TEST_F(SessionSocialTest, FriendsAreCappedAtAHundredAndFiftyWaitingInvitations) {
  Phone& ann = SignedIn("Ann");
  // Bob has to exist, or the refusal would be for an unknown player and not for the limit.
  SignedIn("Bob");
  json full = json::array(), waiting = json::array();
  for (int i = 0; i < 100; ++i) full.push_back("f" + std::to_string(i));
  for (int i = 0; i < 50; ++i) waiting.push_back({{"Inviter", "w" + std::to_string(i)}});
  // The record is found by UsernameKey, which is the name in lower case, while Username keeps the
  // spelling for display.
  Collection("friends").Insert({{"UsernameKey", "ann"}, {"Username", "Ann"}, {"Friends", full},
                                {"FriendInvitations", json::array()}, {"Version", 0}});
  const Outcome capped = Ask(ann, [](SuccessCallback c) { KGM::SendFriendInvitation("Bob", std::move(c)); });
  EXPECT_FALSE(capped.ok);
  EXPECT_EQ(capped.error, Term(ann, "IO"));
  // Ann's full record has to go first. Otherwise her own limit would refuse the next invitation
  // too, and Bob's would stay untested.
  Collection("friends").RemoveMany({{"UsernameKey", "ann"}});
  Collection("friends").Insert({{"UsernameKey", "bob"}, {"Username", "Bob"}, {"Friends", json::array()},
                                {"FriendInvitations", waiting}, {"Version", 0}});
  EXPECT_FALSE(Ask(ann, [](SuccessCallback c) { KGM::SendFriendInvitation("Bob", std::move(c)); }).ok);
  // Read back from the store: still 50 and not 51, so the refused invitation was not written
  // either.
  EXPECT_EQ(Collection("friends").FindOne({{"UsernameKey", "bob"}}).value()["FriendInvitations"].size(), 50U);
}

// One long life of two clans, where each step builds on the membership left by the one before.
// Wolf_Pack is open and Moon% private; their names carry _ and % on purpose, for the searches
// further down.
TEST_F(SessionSocialTest, AClanLivesFromItsMakingToItsEnd) {
  Phone& ann = SignedIn("Ann");
  Phone& bob = SignedIn("Bob");
  Phone& cid = SignedIn("Cid");
  Phone& dan = SignedIn("Dan");
  // Makes a request ready for Ask. Name, frame and status are captured by value, because the
  // request runs after create has returned and its parameters are gone.
  const auto create = [](std::string name, std::int32_t frame, ClanStatus status) {
    return [name, frame, status](SuccessCallback c) {
      KCM::SendCreateClanRequest(name, "We hunt at night", frame, 1, 2, status, std::move(c));
    };
  };

  ASSERT_TRUE(Ask(ann, create("Wolf_Pack", 0, ClanStatus::Open)).ok);
  // The answer only says that the clan was made; its record comes in a push of its own.
  ASSERT_TRUE(f.Pump([&] { return ann.clan.info.has_value(); }));
  EXPECT_EQ(ann.clan.info->clanname, "Wolf_Pack");
  ASSERT_EQ(ann.clan.info->clanMembers.size(), 1U);
  EXPECT_EQ(ann.clan.info->clanMembers[0].clanPosition, ClanPosition::Leader);
  ASSERT_TRUE(Ask(dan, create("Moon%", 0, ClanStatus::Private)).ok);

  // Making a clan is refused in plain words, which the phone passes on as they stand.
  struct Refusal {
    Phone* phone;
    std::function<void(SuccessCallback)> request;
    std::string text;
  };
  // The limits are tried one step outside: "X" has 1 character, "SeventeenLetters!" has 17 where
  // 16 are allowed, and the description has 141 bytes where 140 are. "WOLF_pack" is refused
  // because names are compared without regard to case, and Ann because she already has a clan.
  const std::vector<Refusal> refusals = {
      {&ann, create("Other", 0, ClanStatus::Open), English("MSG_AJC")},
      {&bob, create("WOLF_pack", 0, ClanStatus::Open), English("CNAE")},
      {&bob, create("mybadwordclan", 0, ClanStatus::Open), English("FWUIU")},
      {&bob, create("Emblems", 99, ClanStatus::Open), "The clan emblem is not one of the choices."},
      {&bob, create("Status", 0, ClanStatus::All), "A clan is open or private."},
      {&bob, create("X", 0, ClanStatus::Open), "A clan name has 2 to 16 characters."},
      {&bob, create("SeventeenLetters!", 0, ClanStatus::Open), "A clan name has 2 to 16 characters."},
      {&bob, [](SuccessCallback c) { KCM::SendCreateClanRequest("Long", std::string(141, 'd'), 0, 0, 0, ClanStatus::Open, std::move(c)); },
       "A clan description has at most 140 bytes."},
      {&bob, [](SuccessCallback c) { KCM::SendModifyClanDetailRequest("Wolf_Pack", "mine now", 0, 0, 0, ClanStatus::Open, std::move(c)); },
       English("MSG_NP")},
  };
  for (const auto& r : refusals) {
    const Outcome got = Ask(*r.phone, r.request);
    EXPECT_FALSE(got.ok) << r.text;
    EXPECT_EQ(got.error, r.text);
  }
  EXPECT_EQ(Collection("clans").CountWhere({}, "Order", -1), 2U) << "no refusal made a clan";

  // An open clan takes Bob and Cid at once; every member hears the new list.
  ASSERT_TRUE(Ask(bob, [](SuccessCallback c) { KCM::SendJoinClanRequest("wolf_pack", std::move(c)); }).ok);
  ASSERT_TRUE(Ask(cid, [](SuccessCallback c) { KCM::SendJoinClanRequest("Wolf_Pack", std::move(c)); }).ok);
  // The wait asks for three members on Ann's and Bob's phones and a clan record on Cid's, so the
  // checks that follow do not run between the two joins.
  ASSERT_TRUE(f.Pump([&] { return ann.clan.members.size() == 3 && bob.clan.members.size() == 3 && cid.clan.info; }));
  EXPECT_EQ(bob.clan.info->clanname, "Wolf_Pack");
  // Bob is in Wolf_Pack already, so a second clan is refused whatever its status.
  const Outcome twice = Ask(bob, [](SuccessCallback c) { KCM::SendJoinClanRequest("Moon%", std::move(c)); });
  EXPECT_EQ(twice.error, Term(bob, "PAJC"));

  // Positions: the leader alone sets them.
  struct PositionCase {
    Phone* phone;
    std::string target;
    std::uint32_t position;
    std::string code;
  };
  // In turn: the leader changes her own position, a number outside the positions, a plain member
  // tries to set one, and a target who is in another clan.
  const std::vector<PositionCase> positions = {
      {&ann, "Ann", 2, "MSG_CCOP"}, {&ann, "Bob", 5, "MSG_CPOO"}, {&bob, "Cid", 2, "MSG_NP"}, {&ann, "Dan", 2, "IR"},
  };
  for (const auto& p : positions) {
    const Outcome got = Ask(*p.phone, [&p](SuccessCallback c) {
      // The number is cast so that the 5 of the second case can be sent at all; the refusal has to
      // come from the master.
      KCM::SendModifyClanPositionRequest("Wolf_Pack", p.target, static_cast<ClanPosition>(p.position), std::move(c));
    });
    EXPECT_EQ(got.error, Term(*p.phone, p.code)) << p.target;
  }
  ASSERT_TRUE(Ask(ann, [](SuccessCallback c) { KCM::SendModifyClanPositionRequest("Wolf_Pack", "bob", ClanPosition::Manager, std::move(c)); }).ok);
  // Watched on Cid's phone, who is neither the one who set the position nor the one who got it, to
  // show that the news reaches the other members.
  ASSERT_TRUE(f.Pump([&] { return cid.clan.Position("Bob") == "2"; }));

  // A manager sends members away, never the leader.
  EXPECT_EQ(Ask(bob, [](SuccessCallback c) { KCM::SendKickMemberRequest("Ann", std::move(c)); }).error, Term(bob, "MSG_NP"));
  // Allowed only because Bob was made manager a few lines above; the refused attempt on Ann shows
  // where that right ends.
  ASSERT_TRUE(Ask(bob, [](SuccessCallback c) { KCM::SendKickMemberRequest("Cid", std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return cid.clan.Heard("kicked") && ann.clan.members.size() == 2; }));

  // A private clan keeps a request until its leader answers; the asker hears each turn.
  ASSERT_TRUE(Ask(cid, [](SuccessCallback c) { KCM::SendJoinClanRequest("MOON%", std::move(c)); }).ok);
  // The leader's phone hears of the request twice, once as a pending member and once in the
  // invitee list, and both must have come.
  ASSERT_TRUE(f.Pump([&] { return cid.clan.pending == true && dan.clan.pendings.size() == 1 && dan.clan.invitees.size() == 1; }));
  // A waiting request bars Cid from other clans as well, even from an open one that would take him
  // at once.
  EXPECT_EQ(Ask(cid, [](SuccessCallback c) { KCM::SendJoinClanRequest("Wolf_Pack", std::move(c)); }).error, Term(cid, "YAAC"));
  std::optional<PlayerClanPendingData> request;
  std::optional<std::string> none;
  // An answer without data is stored as an empty record, so the wait below still ends and the name
  // checks fail, rather than the Pump running out.
  cid.world->Do([&] { ClanDataOperations::GetClanPendingData([&](const auto& data, const OptionalText&) { request = data.value_or(PlayerClanPendingData{}); }); });
  // The opposite case: Bob has asked no clan for anything, so his answer must be an error.
  bob.world->Do([&] { ClanDataOperations::GetClanPendingData([&](const auto&, const OptionalText& error) { none = error.value_or(""); }); });
  ASSERT_TRUE(f.Pump([&] { return request && none; }));
  EXPECT_EQ(request->username, "Cid");
  EXPECT_EQ(request->clanname, "Moon%");
  EXPECT_EQ(*none, Term(bob, "Not in data"));
  EXPECT_EQ(Ask(bob, [](SuccessCallback c) { KCM::SendAcceptJoinClanRequest("Moon%", "Cid", std::move(c)); }).error,
            Term(bob, "MSG_NP"));
  // From here the request goes through its three ends: refused by the leader, withdrawn by the
  // asker, accepted by the leader. Each of the first two must clear both phones, or the next
  // request would be refused as already waiting.
  ASSERT_TRUE(Ask(dan, [](SuccessCallback c) { KCM::SendRejectJoinClanRequest("Moon%", "Cid", std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return cid.clan.pending == false && dan.clan.pendings.empty(); }));
  ASSERT_TRUE(Ask(cid, [](SuccessCallback c) { KCM::SendJoinClanRequest("Moon%", std::move(c)); }).ok);
  ASSERT_TRUE(Ask(cid, [](SuccessCallback c) { KCM::SendUserRemovePendingRequest(std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return cid.clan.pending == false && dan.clan.pendings.empty(); }));
  ASSERT_TRUE(Ask(cid, [](SuccessCallback c) { KCM::SendJoinClanRequest("Moon%", std::move(c)); }).ok);
  ASSERT_TRUE(Ask(dan, [](SuccessCallback c) { KCM::SendAcceptJoinClanRequest("Moon%", "cid", std::move(c)); }).ok);
  // The clan's name is compared as well, because Cid's phone was told of Wolf_Pack earlier and a
  // record alone would not show which clan it speaks of.
  ASSERT_TRUE(f.Pump([&] { return cid.clan.info && cid.clan.info->clanname == "Moon%" && dan.clan.members.size() == 2; }));

  // The record a game server (or anybody) reads of a member.
  std::optional<PlayerClanData> record;
  // Ann asks about Cid although they are in different clans, and gives his name in lower case.
  ann.world->Do([&] { ClanDataOperations::GetPlayerClanData("cid", [&](const auto& data, const OptionalText&) { record = data.value_or(PlayerClanData{}); }); });
  ASSERT_TRUE(f.Pump([&] { return record.has_value(); }));
  EXPECT_EQ(record->Clanname, "Moon%");
  EXPECT_EQ(record->ClanPosition, ClanPosition::Member);

  // Lists and searches: a % or _ matches only itself.
  ASSERT_TRUE(Ask(ann, [](SuccessCallback c) { KCM::SendClanListRequest(0, std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return ann.clan.Heard("list"); }));
  // The page puts Wolf_Pack first, while the search for "O" below returns Moon% first: the two
  // requests do not share an order.
  EXPECT_EQ(ann.clan.listed, (std::vector<std::string>{"Wolf_Pack", "Moon%"}));
  // Two clans are listed and the total is 1, so this number does not count clans.
  EXPECT_EQ(ann.clan.pageTotal, 1U);
  struct Search {
    std::string text;
    // True asks for the whole name, false for a part of it; neither regards case.
    bool whole;
    ClanStatus status;
    std::vector<std::string> found;
  };
  // "w_lf" would find Wolf_Pack if _ stood for any character, and "%" would find both clans if it
  // stood for any text. "moon" finds nothing as a whole name because the clan is called Moon%.
  // With the status Open the private clan drops out, even on an exact match.
  const std::vector<Search> searches = {
      {"%", false, ClanStatus::All, {"Moon%"}},     {"_", false, ClanStatus::All, {"Wolf_Pack"}},
      {"O", false, ClanStatus::All, {"Moon%", "Wolf_Pack"}}, {"o", false, ClanStatus::Open, {"Wolf_Pack"}},
      {"n%", false, ClanStatus::All, {"Moon%"}},    {"w_lf", false, ClanStatus::All, {}},
      {"moon%", true, ClanStatus::All, {"Moon%"}},  {"moon", true, ClanStatus::All, {}},
      {"moon%", true, ClanStatus::Open, {}},
  };
  for (const auto& s : searches) {
    // A mark that no search can return. Some searches rightly find nothing, and without it an
    // empty list could not be told from an answer still under way.
    ann.clan.found = {"unanswered"};
    ASSERT_TRUE(Ask(ann, [&s](SuccessCallback c) { KCM::SendTargetClanInfoRequest(s.text, s.whole, std::move(c), s.status); }).ok);
    ASSERT_TRUE(f.Pump([&] { return ann.clan.found != std::vector<std::string>{"unanswered"}; }));
    EXPECT_EQ(ann.clan.found, s.found) << s.text;
  }

  // A full clan takes nobody.
  json members = Collection("clans").FindOne({{"ClanNameLower", "moon%"}}).value();
  while (members["clanMembers"].size() < 30) members["clanMembers"].push_back({{"username", "x" + std::to_string(members["clanMembers"].size())}, {"clanPosition", 1}});
  // The record, filled up to 30 members, replaces the stored one only if its version is still the
  // one just read. Had the master changed the clan in between, this would fail and not overwrite
  // the change.
  ASSERT_TRUE(Collection("clans").ReplaceIfVersion(members["_id"], members["Version"], members));
  // Bob is still in Wolf_Pack, so he hears about that before the full clan matters. Only after he
  // resigns does the same request show CAF.
  EXPECT_EQ(Ask(bob, [](SuccessCallback c) { KCM::SendJoinClanRequest("Moon%", std::move(c)); }).error, Term(bob, "PAJC"));
  ASSERT_TRUE(Ask(bob, [](SuccessCallback c) { KCM::SendResignClanRequest("Wolf_Pack", std::move(c)); }).ok);
  EXPECT_EQ(Ask(bob, [](SuccessCallback c) { KCM::SendJoinClanRequest("Moon%", std::move(c)); }).error, Term(bob, "CAF"));

  // The leader resigns: Bob's gone, so the clan is Ann's alone and goes with her.
  ASSERT_TRUE(Ask(ann, [](SuccessCallback c) { KCM::SendResignClanRequest("Wolf_Pack", std::move(c)); }).ok);
  // No Pump is needed here: the listeners hear of a resign before its caller gets the answer.
  EXPECT_TRUE(ann.clan.Heard("left"));
  ASSERT_TRUE(f.Pump([&] { return !ann.clan.info.has_value(); }));
  // The last member took the clan with her, and the check after this one makes sure that her own
  // membership record went too.
  EXPECT_FALSE(Collection("clans").FindOne({{"ClanNameLower", "wolf_pack"}}).has_value());
  EXPECT_FALSE(Collection("playerClans").FindOne({{"UsernameKey", "ann"}}).has_value());
}

// Three leaders in a row, all watched from Bob's phone, since he is in the clan from his joining
// to the end and so hears every change.
TEST_F(SessionSocialTest, ALeaderHandsOverToTheLongestServingManagerElseMember) {
  Phone& ann = SignedIn("Ann");
  Phone& bob = SignedIn("Bob");
  Phone& cid = SignedIn("Cid");
  ASSERT_TRUE(Ask(ann, [](SuccessCallback c) { KCM::SendCreateClanRequest("Hawks", "", 0, 0, 0, ClanStatus::Open, std::move(c)); }).ok);
  ASSERT_TRUE(Ask(bob, [](SuccessCallback c) { KCM::SendJoinClanRequest("Hawks", std::move(c)); }).ok);
  ASSERT_TRUE(Ask(cid, [](SuccessCallback c) { KCM::SendJoinClanRequest("Hawks", std::move(c)); }).ok);
  // Cid joined after Bob, so if the time of joining alone decided, Bob would lead next. The
  // promotion is what tells the two rules apart.
  ASSERT_TRUE(Ask(ann, [](SuccessCallback c) { KCM::SendModifyClanPositionRequest("Hawks", "Cid", ClanPosition::Manager, std::move(c)); }).ok);
  // Cid is the only manager: he leads, though Bob joined first.
  ASSERT_TRUE(Ask(ann, [](SuccessCallback c) { KCM::SendResignClanRequest("Hawks", std::move(c)); }).ok);
  // Both halves are needed: "0" shows Cid as the leader and "-" shows Ann gone from the list.
  ASSERT_TRUE(f.Pump([&] { return bob.clan.Position("Cid") == "0" && bob.clan.Position("Ann") == "-"; }));
  // Without a manager the member left leads.
  ASSERT_TRUE(Ask(cid, [](SuccessCallback c) { KCM::SendResignClanRequest("Hawks", std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return bob.clan.Position("Bob") == "0" && bob.clan.members.size() == 1; }));
  // A new leader makes the old one a manager.
  ASSERT_TRUE(Ask(cid, [](SuccessCallback c) { KCM::SendJoinClanRequest("Hawks", std::move(c)); }).ok);
  // One request changes two positions, so the clan is left with one leader and not with two.
  ASSERT_TRUE(Ask(bob, [](SuccessCallback c) { KCM::SendModifyClanPositionRequest("Hawks", "Cid", ClanPosition::Leader, std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return bob.clan.Position("Cid") == "0" && bob.clan.Position("Bob") == "2"; }));
}

TEST_F(SessionSocialTest, ANoticeReachesEverySignedInPhoneOnceAndEachLaterSignIn) {
  // One sink for each phone, so a notice shown twice on one cannot pass for one shown on another.
  Notices annSaw, bobSaw, cidSaw;
  Phone& ann = SignedIn("Ann");
  Phone& bob = SignedIn("Bob");
  ann.world->Do([&] { ServerNotification::SetNotice(&annSaw); });
  bob.world->Do([&] { ServerNotification::SetNotice(&bobSaw); });
  // The operator's command, another process on the same store.
  const auto post = [&](std::vector<std::string> extra) {
    // The command opens the same store file as the running master, which then has to find the
    // notice there by itself; nothing is sent to it directly.
    std::vector<std::string> args = {"-batchmode", "-nographics", "-hrxDbConnectionString",
                                     "sqlite:" + f.GameStoreFile().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string error;
    const auto command = engine::ChildProcess::Start(KORVANE_BINARY, args, error);
    EXPECT_TRUE(command) << error;
    // A process that did not start gives -1, which matches neither the 0 nor the 1 expected below.
    return command ? command->Wait() : -1;
  };
  EXPECT_EQ(post({"-postServerNotice", "Maintenance at midnight", "-noticeHours", "1"}), 0);
  // 1440 minutes are a full day, so this notice is stored but not yet due. The counts of exactly
  // one below would show it if it went out early.
  EXPECT_EQ(post({"-postServerNotice", "Tomorrow's news", "-noticeStartsInMinutes", "1440"}), 0);
  EXPECT_EQ(post({"-postServerNotice", "", "-noticeHours", "1"}), 1) << "an empty notice is refused";
  // Hours that are not a number are refused like an empty text, with exit code 1.
  EXPECT_EQ(post({"-postServerNotice", "x", "-noticeHours", "soon"}), 1);
  ASSERT_TRUE(f.Pump([&] { return annSaw.shown.size() == 1 && bobSaw.shown.size() == 1; }));
  EXPECT_EQ(annSaw.shown[0], "Maintenance at midnight");
  // Signing in while it runs brings it too; the master's next looks send nobody a second one.
  SignedIn("Cid", [&] { ServerNotification::SetNotice(&cidSaw); });
  ASSERT_TRUE(f.Pump([&] { return cidSaw.shown.size() == 1; }));
  EXPECT_EQ(cidSaw.shown[0], "Maintenance at midnight");
  const auto waitFrom = std::chrono::steady_clock::now();
  // One and a half intervals, so that at least one more look of the master falls within the wait.
  const auto waited = std::chrono::duration<double>(GameOps::NoticesOpsModule::kCheckIntervalSeconds * 1.5);
  // Pump serves as a clock here: it keeps master and phones running until the time has passed. The
  // limit of 60 seconds has to stay above the time waited for.
  ASSERT_TRUE(f.Pump([&] { return std::chrono::steady_clock::now() - waitFrom > waited; }, std::chrono::seconds(60)));
  EXPECT_EQ(annSaw.shown.size(), 1U);
  EXPECT_EQ(bobSaw.shown.size(), 1U);
  EXPECT_EQ(cidSaw.shown.size(), 1U);
}


// The chat of one phone: the automatic channels, lines from the master, the log and adverts.
TEST_F(SessionSocialTest, ChatJoinsTheAutomaticChannelsAndKeepsItsLog) {
  Phone& ann = SignedIn("Ann");
  Phone& bob = SignedIn("Bob");
  // The chat objects are created in the phone's own world, after the sign-in, so the automatic
  // channels are joined by a phone that is already signed in.
  const auto chatOf = [](Phone& phone) {
    phone.world->Do([] {
      auto* object = engine::GameObject::Create("Chat");
      object->AddComponent<MatchingRoomAdvertisingManager>();
      object->AddComponent<ChatRoomManager>();
      object->AddComponent<ChatRoomChannelJoinHandler>();
    });
  };
  chatOf(ann);
  chatOf(bob);
  // Each phone has its own chat manager, so instance() has to be asked for inside that phone's
  // world.
  const auto in = [](Phone& phone, const std::string& channel) {
    return phone.world->Get([&] { return ChatRoomManager::instance()->IsInChannel(channel, false); });
  };
  ASSERT_TRUE(f.Pump([&] {
    return in(ann, "KRM_World") && in(ann, "KRM_DefaultRegion") && in(bob, "KRM_World") && in(bob, "KRM_DefaultRegion");
  }));
  EXPECT_EQ(ann.world->Get([] { return ChatRoomManager::instance()->GetAvailableChannelFilter(); }), 69);
  // Gives the log of the chosen kinds as "sender: message", with "-" where a line has no sender,
  // as the system lines do.
  const auto lines = [](Phone& phone, std::int32_t filter) {
    return phone.world->Get([&] {
      std::vector<ReceivedMessage> found;
      ChatRoomManager::instance()->RetriveReceivedMessagesRecord(filter, found, 100);
      std::vector<std::string> texts;
      for (const auto& line : found) texts.push_back(line.sender.value_or("-") + ": " + line.message);
      return texts;
    });
  };

  // A world line and a private one, from Ann to Bob.
  ann.world->Do([] {
    auto* chat = ChatRoomManager::instance();
    // The two refusals are tried before there is a target or a team, when each message has nowhere
    // to go.
    EXPECT_FALSE(chat->SendPrivateMessage("nobody to send to"));
    EXPECT_FALSE(chat->SendChannelMessage(ChannelAlias::Team, "no team yet"));
    EXPECT_TRUE(chat->SendChannelMessage(ChannelAlias::World, "hello all"));
    chat->SetPrivateMessageTarget("Bob");
    EXPECT_TRUE(chat->SendPrivateMessage("psst"));
  });
  // The private line was sent after the world line on the same connection, so once Bob has it the
  // world line has arrived as well and can be checked without another wait.
  ASSERT_TRUE(f.Pump([&] { return lines(bob, ChannelFilter::PRIVATE).size() == 1 && lines(ann, ChannelFilter::PRIVATE).size() == 1; }));
  EXPECT_EQ(lines(bob, ChannelFilter::WORLD), std::vector<std::string>{"Ann: hello all"});
  EXPECT_EQ(lines(bob, ChannelFilter::PRIVATE), std::vector<std::string>{"Ann: psst"});
  EXPECT_EQ(lines(ann, ChannelFilter::PRIVATE), std::vector<std::string>{"Ann: psst"}) << "the sender's own echo";

  // A team joins its channel; a member leaving writes a line on both sides.
  ASSERT_TRUE(Ask(ann, [](SuccessCallback c) { KGM::SendTeamMemberInvitation("Bob", std::move(c)); }).ok);
  ASSERT_TRUE(f.Pump([&] { return bob.world->Get([] { return true; }); }));
  // One acceptance: the invitation is on the master once its answer came, and a second one
  // would be refused as already in the team.
  Outcome accepted;
  bob.world->Do([&] { KGM::AcceptTeamMemberInvitation(accepted.Callback()); });
  ASSERT_TRUE(f.Pump([&] { return accepted.done; }));
  ASSERT_TRUE(accepted.ok) << accepted.error;
  const auto teamChannel = [](Phone& phone) { return phone.world->Get([] { return ChatRoomManager::instance()->GetChannel(ChannelAlias::Team); }); };
  ASSERT_TRUE(f.Pump([&] { return !teamChannel(ann).empty() && !teamChannel(bob).empty(); }));
  // rfind with position 0 finds the text only at the very start, so this asks whether the
  // channel's name begins with that prefix.
  EXPECT_EQ(teamChannel(ann).rfind("KRM_TEAM_", 0), 0U);
  EXPECT_EQ(teamChannel(ann), teamChannel(bob));
  ann.world->Do([] { EXPECT_TRUE(ChatRoomManager::instance()->SendChannelMessage(ChannelAlias::Team, "go")); });
  ASSERT_TRUE(f.Pump([&] { return lines(bob, ChannelFilter::TEAM) == std::vector<std::string>{"Ann: go"}; }));
  ASSERT_TRUE(Ask(bob, [](SuccessCallback c) { KGM::LeaveTeam(std::move(c)); }).ok);
  // Two things are waited for, because Bob's leaving shows on his own phone as a lost channel and
  // on Ann's as a line in her log.
  ASSERT_TRUE(f.Pump([&] { return teamChannel(bob).empty() && !lines(ann, ChannelFilter::SYSTEM).empty(); }));
  EXPECT_EQ(lines(bob, ChannelFilter::SYSTEM), std::vector<std::string>{"-: You have left the team"});
  // A team of one is none: Ann is out of it as well.
  EXPECT_EQ(lines(ann, ChannelFilter::SYSTEM), std::vector<std::string>{"-: You have left the team"});
  // Members who left a team that stays are each named, in the old list's order.
  ann.world->Do([] {
    // The handler is called directly with two team lists in a row. It writes a line for each name
    // in the first that the second lacks, here Eve and then Fay, so no further phones are needed.
    auto* handler = engine::GameObject::FindObjectOfType<ChatRoomChannelJoinHandler>();
    handler->OnRefreshTeamInfo(TeamStatus::TeamLeader, 9, {{"Ann", true}, {"Eve", false}, {"Fay", false}}, {});
    handler->OnRefreshTeamInfo(TeamStatus::TeamLeader, 9, {{"Ann", true}}, {});
  });
  // The log is not emptied between the steps, so the line from the real team above still comes
  // first.
  EXPECT_EQ(lines(ann, ChannelFilter::SYSTEM),
            (std::vector<std::string>{"-: You have left the team", "-: Eve has left the team", "-: Fay has left the team"}));

  // An advert the master pushes becomes an invitation line.
  const auto advert = Vessik::Networking::SerializationExtensions::ToBytes(Vessik::Networking::StringMap{
      {"username", "Cid"}, {"roomid", "31"}, {"rank", "0"}, {"mapType", "1"}, {"gameLevelId", "10"}});
  f.PushTo("Bob", KorvaneOpCode::ClientReceiveMatchingRoomAdvertising, advert);
  // The advert carries only numbers for the map; the phone turns type 1 and level 10 into the name
  // shown, and the user who advertised becomes the sender.
  ASSERT_TRUE(f.Pump([&] { return lines(bob, ChannelFilter::INVITE) == std::vector<std::string>{"Cid: Metro Station"}; }));

  // The region channel of a held room access is that room's.
  ann.world->Do([] {
    EXPECT_EQ(ChatRoomChannelJoinHandler::RegionChannel(), "KRM_DefaultRegion");
    Vessik::MasterServer::RoomAccessPacket access;
    access.RoomId = 42;
    // The held access is what switches the region channel: without one it is the default region,
    // with room 42 it is KRM_Region_42.
    QeHrx::QeUnetHrxNetworkManager::RememberRoomAccess(access);
    EXPECT_EQ(ChatRoomChannelJoinHandler::RegionChannel(), "KRM_Region_42");
    // The access is shared state of the phone's world, so it is taken back before the steps that
    // follow.
    QeHrx::QeUnetHrxNetworkManager::Class().roomAccessPacket.reset();
  });

  ann.world->Do([] {
    auto* chat = ChatRoomManager::instance();
    // Taken before the calls that must be dropped, so one comparison after them covers them all.
    const std::size_t before = chat->receivedMessages().size();
    // Dropped without a line: a channel without alias, a packet of unknown type, adverts that
    // are not of a known cooperative level.
    ms::ChatMessagePacket stray;
    stray.Type = ms::ChatMessageType::ChannelMessage;
    stray.Receiver = "SomeOtherChannel";
    chat->MessageReceived(stray);
    stray.Type = ms::ChatMessageType::Unknown;
    chat->MessageReceived(stray);
    // Each of these three adverts misses one condition: the wrong map type, a level that is not
    // known, and no level at all.
    chat->OnReceiveMatchingRoomAdvertising("Cid", LadderRank::Undetermined, 5, {{"mapType", "0"}, {"gameLevelId", "10"}});
    chat->OnReceiveMatchingRoomAdvertising("Cid", LadderRank::Undetermined, 5, {{"mapType", "1"}, {"gameLevelId", "999"}});
    chat->OnReceiveMatchingRoomAdvertising("Cid", LadderRank::Undetermined, 5, {{"mapType", "1"}});
    EXPECT_EQ(chat->receivedMessages().size(), before);
    // The same call with both values right must add exactly one line, which shows that the three
    // before were dropped for their contents.
    chat->OnReceiveMatchingRoomAdvertising("Cid", LadderRank::Undetermined, 5, {{"mapType", "1"}, {"gameLevelId", "10"}});
    // This is an ASSERT because the line read next must be the new invitation and not an older
    // one.
    ASSERT_EQ(chat->receivedMessages().size(), before + 1);
    const ReceivedMessage& invite = chat->receivedMessages().back();
    EXPECT_EQ(invite.filter, ChannelFilter::INVITE);
    EXPECT_EQ(invite.message, "Metro Station");
    EXPECT_EQ(invite.matchingRoomID, 5);

    // The log keeps the newest 512 lines; a query gives the newest of its kinds, oldest first.
    for (int i = 0; i < 600; ++i) chat->InvokeSystemMessage("line " + std::to_string(i), false);
    chat->InvokeLocalPrivateMessage("Cid", "Ann", LadderRank::Undetermined, "late");
    EXPECT_EQ(chat->receivedMessages().size(), ChatRoomManager::maxReceivedMessageRecordCount);
    EXPECT_EQ(chat->receivedMessages().front().message, "line 89");
    std::vector<ReceivedMessage> found;
    chat->RetriveReceivedMessagesRecord(ChannelFilter::SYSTEM | ChannelFilter::PRIVATE, found, 3);
    ASSERT_EQ(found.size(), 3U);
    EXPECT_EQ(found[0].message, "line 598");
    EXPECT_EQ(found[2].message, "late");
  });

  // A cooperative matching outside a team joins the room's channel, and its end leaves it.
  ann.world->Do([] {
    auto* handler = engine::GameObject::FindObjectOfType<ChatRoomChannelJoinHandler>();
    MatchingRoomInfo room;
    room.matchingRoomID = 77;
    room.matchingType = "PVE";
    handler->OnStartMatching(room);
    EXPECT_TRUE(ChatRoomManager::instance()->IsInChannel("KRM_ROOM_77", true));
    // The room's channel must not pass for a team channel: Ann is in no team, so that alias stays
    // empty.
    EXPECT_EQ(ChatRoomManager::instance()->GetChannel(ChannelAlias::Team), "");
  });
}


TEST_F(SessionSocialTest, ClanPushesReachTheListenersReadWholeAndInOrder) {
  Phone& ann = SignedIn("Ann");
  // Held by a pointer so that the test can destroy it halfway, while its phone runs on.
  auto second = std::make_unique<ClanHeard>();
  ann.world->Do([&] {
    KCM::RegisterEventListener(second.get());
    KCM::RegisterEventListener(second.get());
    // The two are this listener and the phone's own, which SignedIn registered.
    EXPECT_EQ(KCM::ListenerCount(), 2U) << "a listener registered twice is there once";
  });
  // The body holds no clans and a total of 7, so the listeners must get the total even though the
  // list is empty.
  f.PushTo("Ann", KorvaneOpCode::ClientRefreshClanList, {0, 7});
  ASSERT_TRUE(f.Pump([&] { return second->Heard("list"); }));
  EXPECT_TRUE(ann.clan.Heard("list"));
  EXPECT_TRUE(second->listed.empty());
  EXPECT_EQ(second->pageTotal, 7U) << "an empty page still carries the total";

  // A push that ends early reaches nobody; a destroyed listener is dropped at the next push.
  f.PushTo("Ann", KorvaneOpCode::ClientRefreshClanMembers, {5, 1, 0, 'B'});
  // Destroyed without being unregistered, which is the case the count at the end looks at.
  second.reset();
  // Sent after the push that ends early. Pushes are handled in order, so once this one is heard
  // the broken one has been dealt with, and the missing "members" event means it was dropped and
  // not merely late.
  f.PushTo("Ann", KorvaneOpCode::ClientRefreshClanPendingStatus, {1});
  ASSERT_TRUE(f.Pump([&] { return ann.clan.pending.has_value(); }));
  EXPECT_FALSE(ann.clan.Heard("members"));
  EXPECT_EQ(ann.world->Get([] { return KCM::ListenerCount(); }), 1U);

  // A resign's success tells the listeners before the caller.
  ASSERT_TRUE(Ask(ann, [](SuccessCallback c) { KCM::SendCreateClanRequest("Owls", "", 0, 0, 0, ClanStatus::Open, std::move(c)); }).ok);
  Outcome resigned;
  bool leftFirst = false;
  ann.world->Do([&] {
    KCM::SendResignClanRequest("Owls", [&](bool ok, const OptionalText& error) {
      // Looks at the events at the moment the caller is told. Checking only after the wait could
      // not show which of the two came first.
      leftFirst = ann.clan.Heard("left");
      resigned.Callback()(ok, error);
    });
  });
  ASSERT_TRUE(f.Pump([&] { return resigned.done; }));
  EXPECT_TRUE(resigned.ok);
  EXPECT_TRUE(leftFirst);
  // A refused resign tells nobody, and the code comes translated.
  ann.clan.events.clear();
  // Ann's clan ended with her resign, so a second one has nothing to leave. The events were
  // cleared because the "left" of the first resign would otherwise still be found.
  const Outcome refused = Ask(ann, [](SuccessCallback c) { KCM::SendResignClanRequest("Owls", std::move(c)); });
  EXPECT_EQ(refused.error, Term(ann, "IR"));
  EXPECT_FALSE(ann.clan.Heard("left"));
  std::optional<std::string> notInClan;
  // An error is what this waits for: Ann has no clan any more, so asking for her record must bring
  // the translated refusal.
  ann.world->Do([&] { ClanDataOperations::GetPlayerClanData("Ann", [&](const auto&, const OptionalText& e) { notInClan = e.value_or(""); }); });
  ASSERT_TRUE(f.Pump([&] { return notInClan.has_value(); }));
  EXPECT_EQ(*notInClan, Term(ann, "Not in clan"));
}

}  // namespace session_social_test
}  // namespace Korvane::Testing
