// The phone's matchmaking: the packets it sends (golden bytes), the matching state the
// pushes move, teams and readiness as the pushes tell them, and a matching against the real
// master's game operations.

#include <gtest/gtest.h>

#include "playerdata/korvane_op_code.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/matching_room_advertising_manager.h"
#include "client/session/room_connectors.h"
#include "engine/core/game_object.h"
#include "client/session/session_fixture.h"
#include "gameops/matching_ops_module.h"
#include "masterserver/modules/testing/wire_ints.h"

namespace Korvane::Testing {
namespace {

using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;
using KGM = KorvaneGameManager;
using Bytes = std::vector<std::uint8_t>;

// Length as two bytes, high byte first, then the raw text with no terminator: "PVP" gives 0, 3,
// 'P', 'V', 'P'. The text must be shorter than 65536 bytes to keep its length.
Bytes Text16(const std::string& text) {
  Bytes bytes{static_cast<std::uint8_t>(text.size() >> 8), static_cast<std::uint8_t>(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// Since each part is a Bytes, a bare {0} or {1} in a call stands for that single byte.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Keeps the callbacks in order as short texts that tests compare or count. `last` is replaced by a
// start or a refresh and left alone by a stop, so it still shows the final room after matching
// ends.
struct MatchingRecorder : IClientMatchingEventListener {
  std::vector<std::string> events;
  MatchingRoomInfo last;
  void OnTryMatching() override { events.push_back("try"); }
  void OnTryMatchingFailed() override { events.push_back("failed"); }
  void OnStartMatching(const MatchingRoomInfo& info) override {
    events.push_back("start");
    last = info;
  }
  void OnRefreshMatchingRoomData(const MatchingRoomInfo& info) override {
    // The status goes in as its number, so a room in MatchingRoomStatus::Starting is recorded as
    // "refresh 1".
    events.push_back("refresh " + std::to_string(info.status));
    last = info;
  }
  void OnStopMatching(bool success) override { events.push_back(success ? "stop ok" : "stop failed"); }
};

// The team counterpart of MatchingRecorder: event texts carry the status number, and the fields
// hold the latest payload.
struct TeamRecorder : IClientEventListener {
  std::vector<std::string> events;
  // Starts at a number no push here uses, so a delivered id of 0 can be told from no delivery at
  // all.
  std::uint64_t teamId = 99;
  std::vector<PlayerTeamMemberInfo> members, pending;
  bool readinessNull = false;
  std::vector<PlayerTeamReadinessInfo> readiness;
  void OnRefreshTeamInfo(TeamStatus status, std::uint64_t id, const std::vector<PlayerTeamMemberInfo>& m,
                         const std::vector<PlayerTeamMemberInfo>& p) override {
    events.push_back("team " + std::to_string(static_cast<int>(status)));
    teamId = id;
    members = m;
    pending = p;
  }
  void OnObtainTeamInvitation(const PlayerTeamMemberInfo& inviter) override { events.push_back("invited by " + inviter.username); }
  void OnRefreshTeamReadinessState(const std::vector<PlayerTeamReadinessInfo>* infos,
                                   RefreshTeamReadinessQueryStatus status) override {
    events.push_back("readiness " + std::to_string(static_cast<int>(status)));
    // A null list means the push carried no list, which differs from an empty one. In that case
    // `readiness` keeps its earlier contents.
    readinessNull = infos == nullptr;
    if (infos) readiness = *infos;
  }
};

class SessionMatchingTest : public ::testing::Test {
 protected:
  SessionMatchingTest()
      : f([this](engine::GameObject& object) {
          // Two players fill a PvP room, and the short spawn retry period lets a room without a
          // spawner give up well within Pump's default limit of 20 seconds.
          matching = object.GetComponent<GameOps::MatchingOpsModule>();
          matching->Settings.pvpTargetPlayers = 2;
          matching->Settings.spawnRetrySeconds = 0.5F;
          matching->Settings.spawnRetryForSeconds = 1;
          matching->Settings.startIntervalSeconds = 0;
        }) {}

  // Connects, registers and signs in, each step waiting for its answer because the next depends on
  // it. The inner RegisterGuest call finishes before GuestLogin starts. A failed step is recorded
  // but the client is still returned, so the test goes on.
  ClientWorld& SignedIn(const std::string& name) {
    ClientWorld& client = f.NewClient();
    EXPECT_TRUE(f.Connect(client));
    EXPECT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, name)).hadAccount);
    return client;
  }

  // What the master got for `opCode`, with `reply` as its answer.
  Bytes* Capture(std::int16_t opCode, ResponseStatus status = ResponseStatus::Success, Bytes reply = {}) {
    // Held by pointer so that the address given to the handler survives later captures growing the
    // vector.
    captured_.push_back(std::make_unique<Bytes>());
    Bytes* into = captured_.back().get();
    f.ReplaceHandler(opCode, [into, status, reply](const IncommingMessagePtr& m) {
      // Assigning replaces the earlier content, so a second message for the same code leaves only
      // its own bytes.
      into->assign(m->AsBytes().begin(), m->AsBytes().end());
      into->push_back(0xEE);  // marks "received", also for an empty body
      m->Respond(reply, status);
    });
    return into;
  }

  // Must stay declared before `f`. The lambda passed to f's constructor stores into this pointer,
  // and with the order reversed the nullptr initialiser would run afterwards and wipe it.
  GameOps::MatchingOpsModule* matching = nullptr;
  SessionFixture f;

 private:
  std::vector<std::unique_ptr<Bytes>> captured_;
};

// Each case starts a matching against a handler that records the body and refuses. The refusal
// returns the client to idle, which is what allows the next case to start on the same client.
TEST_F(SessionMatchingTest, StartPacketsHaveTheirGoldenBytes) {
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  const std::size_t modes = GameContent().gameSettings.gameModeSettings.size();
  ASSERT_GT(modes, 0u);
  // The expected index follows the content: with five modes, a request for mode 200 must send "4".
  const std::string last = std::to_string(modes - 1);
  // Writes a dictionary as the client does: a byte count, a pair count, then key and value texts.
  // The byte count covers the pair count too, so {"gameLevelId", "30"} gives 4 + 13 + 4 = 21 bytes
  // and one pair. Pairs must be listed in the order the client writes them, since bodies are
  // compared byte for byte.
  const auto dict = [](std::initializer_list<std::pair<std::string, std::string>> pairs) {
    Bytes inner = Vessik::MasterServer::Testing::Int32Bytes(static_cast<std::int32_t>(pairs.size()));
    for (const auto& [key, value] : pairs) inner = Cat({inner, Text16(key), Text16(value)});
    return Cat({Vessik::MasterServer::Testing::Int32Bytes(static_cast<std::int32_t>(inner.size())), inner});
  };
  // `start` runs inside the client's world, and `body` is what the master should receive without
  // the marker byte of Capture.
  struct Case {
    const char* name;
    std::function<bool()> start;
    std::int16_t opCode;
    Bytes body;
  };
  // A true first argument selects StartMatchingWithTeam in the third case, yet the tutorial case
  // passes true as well and still goes out as StartMatching. The byte after the type text is 1
  // only in the case without auto matching. Empty custom texts are left out of the dictionary
  // rather than sent as empty values.
  const std::vector<Case> cases = {
      {"a mode beyond the table sends the last", [] { return KGM::StartPVPMatching(false, 200); }, KorvaneOpCode::StartMatching,
       Cat({Text16("PVP"), {0}, dict({{"gameModeIndex", last}})})},
      {"a tutorial goes alone", [] { return KGM::StartPVEMatching(true, 30, true, true); }, KorvaneOpCode::StartMatching,
       Cat({Text16("PVE"), {0}, dict({{"gameLevelId", "30"}, {"isTutorial", "true"}})})},
      {"no auto matching", [] { return KGM::StartPVEMatching(true, 10, false, false); },
       KorvaneOpCode::StartMatchingWithTeam, Cat({Text16("PVE"), {1}, dict({{"gameLevelId", "10"}})})},
      {"custom without texts", [] { return KGM::StartCustomPVPMatching(false, 1, 2, 8, "", ""); },
       KorvaneOpCode::StartMatching,
       Cat({Text16("CustomPVP"), {0}, dict({{"gameModeIndex", "1"}, {"mapIndex", "2"}, {"maxPlayers", "8"}})})},
      {"ranked, no properties", [] { return KGM::StartRankedPVPMatching(false); }, KorvaneOpCode::StartMatching,
       Cat({Text16("RankedPVP"), {0}, dict({})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes* sent = Capture(c.opCode, ResponseStatus::Failed, {'I', 'R'});
    // A fresh recorder for each case lets the wait count from zero: "try" from the call itself,
    // then "failed" from the refusal.
    MatchingRecorder recorder;
    client.Do([&] {
      KGM::RegisterMatchingEventListener(&recorder);
      EXPECT_TRUE(c.start());
    });
    ASSERT_TRUE(f.Pump([&] { return recorder.events.size() == 2; }));
    // The marker makes even an empty body count as received; it is taken off before the
    // comparison.
    ASSERT_FALSE(sent->empty());
    sent->pop_back();
    EXPECT_EQ(*sent, c.body);
    // A refused start ends in OnTryMatchingFailed and leaves the state idle.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"try", "failed"}));
    // The recorder dies at the end of this round while the client lives on, so it must not stay
    // registered.
    client.Do([&] { KGM::UnregisterMatchingEventListener(&recorder); });
  }

  // Readiness replies and the flags: the bare int and no body.
  Bytes* reply = Capture(KorvaneOpCode::ReplyTeamReadinessQuery);
  // All three handlers are in place before the calls below, which are made without waiting for one
  // another.
  Bytes* ready = Capture(KorvaneOpCode::SetReadyFlag);
  Bytes* unready = Capture(KorvaneOpCode::UnsetReadyFlag);
  client.Do([] {
    KGM::ReplyTeamReadinessQuery(true, nullptr);
    KGM::SetReadyFrag(true, nullptr);
    KGM::SetReadyFrag(false, nullptr);
  });
  ASSERT_TRUE(f.Pump([&] { return !reply->empty() && !ready->empty() && !unready->empty(); }));
  // True travels as the four-byte integer 1, high byte first, followed by the marker. The two flag
  // messages have no body, so the marker stands alone.
  EXPECT_EQ(*reply, (Bytes{0, 0, 0, 1, 0xEE}));
  EXPECT_EQ(*ready, Bytes{0xEE});
  EXPECT_EQ(*unready, Bytes{0xEE});

  // A member without properties is written with an empty dictionary: byte count 4, count 0.
  MatchingRoomMember member;
  member.username = "a";
  Bytes bytes;
  Vessik::Networking::EndianBinaryWriter writer(Vessik::Networking::EndianBitConverter::Big, bytes);
  member.Write(writer);
  // Three bytes for the name, two zero bytes for the fields between, then the eight bytes of the
  // empty dictionary.
  EXPECT_EQ(bytes, (Bytes{0, 1, 'a', 0, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
}

// Room 7 becomes the current one, and pushes about room 8 are mixed in. They must change neither
// the recorded events nor the matching state.
TEST_F(SessionMatchingTest, PushesMoveTheMatchingStateOnlyForTheCurrentRoom) {
  ClientWorld& client = SignedIn("Ann");
  MatchingRecorder recorder;
  client.Do([&] { KGM::RegisterMatchingEventListener(&recorder); });
  // Builds the body of a start or refresh push. Members keep the order given, which matters
  // because the first one is taken as the leader.
  const auto room = [](std::int32_t id, MatchingRoomStatus status, std::vector<std::string> names) {
    MatchingRoomDataPacket packet;
    packet.matchingRoomID = id;
    packet.matchingType = "PVP";
    packet.maxMembersCount = 2;
    for (const auto& name : names) packet.members.push_back({name, 1, 0, {}});
    packet.status = status;
    return packet.ToBytes();
  };
  const auto ended = [](std::int32_t id, bool success) {
    MatchingEndedPacket packet;
    packet.matchingRoomID = id;
    packet.endedSuccessfully = success;
    return packet.ToBytes();
  };
  // All four pushes go out before any pumping. The one that counts is last, so once "refresh 1" is
  // heard both pushes for room 8 have been dealt with, given that pushes arrive in the order sent.
  // Had room 8 been accepted, its refresh or its end would appear in the list.
  f.PushTo("Ann", KorvaneOpCode::ClientMatchingStarted, room(7, MatchingRoomStatus::Matching, {"Ann"}));
  f.PushTo("Ann", KorvaneOpCode::ClientRefreshMatchingRoomData, room(8, MatchingRoomStatus::Starting, {"Bob"}));
  f.PushTo("Ann", KorvaneOpCode::ClientMatchingEnded, ended(8, true));
  f.PushTo("Ann", KorvaneOpCode::ClientRefreshMatchingRoomData, room(7, MatchingRoomStatus::Starting, {"Bob", "Ann"}));
  ASSERT_TRUE(f.Pump([&] { return recorder.events.size() == 2; }));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "refresh 1"}));
  // Leadership follows the member order of the latest push: Ann was first at the start, but the
  // refresh puts Bob ahead of her.
  EXPECT_FALSE(recorder.last.isLeader);
  EXPECT_EQ(recorder.last.leader().username, "Bob");
  // A room that is starting still counts as matching; only an end for room 7 clears the flag.
  EXPECT_TRUE(client.Get([] { return KGM::state().isCurrentlyMatching; }));
  // A second start is refused while matching.
  EXPECT_FALSE(client.Get([] { return KGM::StartPVPMatching(false, 0); }));
  // Now the end names the current room, so it is accepted, and both the state and the matching
  // info are cleared.
  f.PushTo("Ann", KorvaneOpCode::ClientMatchingEnded, ended(7, false));
  ASSERT_TRUE(f.Pump([&] { return recorder.events.size() == 3; }));
  EXPECT_EQ(recorder.events.back(), "stop failed");
  EXPECT_FALSE(client.Get([] { return KGM::state().isCurrentlyMatching; }));
  EXPECT_TRUE(client.Get([] { return KGM::currentMatchingInfo().empty(); }));
  // An empty room has no leader.
  f.PushTo("Ann", KorvaneOpCode::ClientMatchingStarted, room(9, MatchingRoomStatus::Matching, {}));
  ASSERT_TRUE(f.Pump([&] { return recorder.events.size() == 4; }));
  EXPECT_FALSE(recorder.last.isLeader);
  // Asking for the leader of an empty room yields a member with an empty name instead of failing.
  EXPECT_EQ(recorder.last.leader().username, "");
  client.Do([&] { KGM::UnregisterMatchingEventListener(&recorder); });
}

// Covers the one-byte and bare-text bodies first, then full ones built with a NetworkWriter, and
// finally the ready action that an End push sets off.
TEST_F(SessionMatchingTest, TeamAndReadinessPushesReachTheListenersInTheirShortForms) {
  ClientWorld& client = SignedIn("Ann");
  TeamRecorder recorder;
  client.Do([&] { KGM::RegisterEventListener(&recorder); });
  // A lone status byte is a complete body here. The team push then delivers id 0 and no members,
  // the readiness push a null list, and the invitation is the bare name without a length.
  f.PushTo("Ann", KorvaneOpCode::ClientRefreshTeamInfo, {0});
  f.PushTo("Ann", KorvaneOpCode::TeamReadinessStateRefresh, {3});
  f.PushTo("Ann", KorvaneOpCode::ClientObtainTeamInvitation, {'B', 'o', 'b'});
  ASSERT_TRUE(f.Pump([&] { return recorder.events.size() == 3; }));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"team 0", "readiness 3", "invited by Bob"}));
  EXPECT_EQ(recorder.teamId, 0u);
  EXPECT_TRUE(recorder.members.empty());
  EXPECT_TRUE(recorder.readinessNull);

  // Ann leads: an End with everyone ready runs the stored ready action, each time.
  engine::NetworkWriter team;
  // Body order: status 2, team id 300, member count 2, the two names, then a count of 0 pending
  // members. No leader flag is written; the first name, Ann, is taken as the leader.
  team.WritePackedUInt32(2);
  team.WritePackedUInt64(300);
  team.WritePackedUInt32(2);
  team.Write("Ann");
  team.Write("Bob");
  team.WritePackedUInt32(0);
  f.PushTo("Ann", KorvaneOpCode::ClientRefreshTeamInfo, team.ToArray());
  ASSERT_TRUE(f.Pump([&] { return recorder.events.size() == 4; }));
  EXPECT_EQ(recorder.members, (std::vector<PlayerTeamMemberInfo>{{"Ann", true}, {"Bob", false}}));
  int readyRuns = 0;
  // Stays empty until the query is answered, which separates "no answer yet" from a refusal.
  std::optional<bool> asked;
  client.Do([&] { KGM::InitiateTeamReadinessQuery([&](bool ok, const OptionalText&) { asked = ok; }, [&] { ++readyRuns; }); });
  ASSERT_TRUE(f.Pump([&] { return asked.has_value(); }));
  // The real master refuses a team it does not know; a stand-in accepts it.
  EXPECT_FALSE(*asked);
  f.ReplaceHandler(KorvaneOpCode::InitiateTeamReadinessQuery,
                   [](const IncommingMessagePtr& m) { m->Respond(ResponseStatus::Success); });
  // Without this the wait below would end at once on the earlier refusal.
  asked.reset();
  client.Do([&] { KGM::InitiateTeamReadinessQuery([&](bool ok, const OptionalText&) { asked = ok; }, [&] { ++readyRuns; }); });
  ASSERT_TRUE(f.Pump([&] { return asked.has_value(); }));
  EXPECT_TRUE(*asked);
  engine::NetworkWriter end;
  // Body order: status 2, entry count 2, then each name followed by 1 for ready.
  end.WritePackedUInt32(2);
  end.WritePackedUInt32(2);
  end.Write("Ann");
  end.WritePackedUInt32(1);
  end.Write("Bob");
  end.WritePackedUInt32(1);
  f.PushTo("Ann", KorvaneOpCode::TeamReadinessStateRefresh, end.ToArray());
  // The second End must run the action again, so the stored action is not used up by the first.
  // One accepted query and two pushes make two runs.
  f.PushTo("Ann", KorvaneOpCode::TeamReadinessStateRefresh, end.ToArray());
  ASSERT_TRUE(f.Pump([&] { return readyRuns == 2; }));
  EXPECT_EQ(recorder.readiness.size(), 2u);
  client.Do([&] { KGM::UnregisterEventListener(&recorder); });
}

// Plays a whole matching through the master's own handlers, then a doubled start, then the two
// ways a session without spawners opens the hub.
TEST_F(SessionMatchingTest, TwoPhonesMatchPvpAgainstTheRealMaster) {
  ClientWorld& ann = SignedIn("Ann");
  ClientWorld& bob = SignedIn("Bob");
  MatchingRecorder annHeard, bobHeard;
  ann.Do([&] { KGM::RegisterMatchingEventListener(&annHeard); });
  bob.Do([&] { KGM::RegisterMatchingEventListener(&bobHeard); });
  ASSERT_TRUE(ann.Get([] { return KGM::StartPVPMatching(false, 0); }));
  // Ann has "try" and "start" before Bob asks, so her room already exists and he can fill it to
  // its target of two.
  ASSERT_TRUE(f.Pump([&] { return annHeard.events.size() == 2; }));
  ASSERT_TRUE(bob.Get([] { return KGM::StartPVPMatching(false, 0); }));
  // No spawner here: the room starts, is busy, and gives up with a failed end for both.
  ASSERT_TRUE(f.Pump([&] { return annHeard.events.back() == "stop failed" && bobHeard.events.back() == "stop failed"; }));
  EXPECT_EQ(annHeard.events[0], "try");
  EXPECT_EQ(annHeard.events[1], "start");
  // Searched for rather than indexed, because the number of refreshes before this one is not
  // fixed.
  EXPECT_NE(std::find(annHeard.events.begin(), annHeard.events.end(), "refresh 3"), annHeard.events.end());
  EXPECT_EQ(bobHeard.events[1], "start");
  EXPECT_FALSE(bob.Get([] { return KGM::state().isCurrentlyMatching; }));

  // A second start while the first is only requested goes out, and the master refuses it.
  ann.Do([] {
    // Both calls sit in one Do with no pumping between them, so no answer can arrive in the
    // middle. The client is not matching yet when the second is made, so the refusal has to come
    // from the master.
    KGM::StartPVPMatching(false, 0);
    KGM::StartPVPMatching(false, 0);
  });
  ASSERT_TRUE(f.Pump([&] {
    // These counts cover the whole test: the two starts are the first matching and the new one,
    // and the single "failed" is the refused second request.
    return std::count(annHeard.events.begin(), annHeard.events.end(), "failed") == 1 &&
           std::count(annHeard.events.begin(), annHeard.events.end(), "start") == 2;
  }));

  // The hub without spawners is the phone's own.
  std::optional<std::string> hub;
  bob.Do([&] {
    // The second handler receives the user name for the hub; the first is not needed here.
    KGM::SetLocalGameHandlers(nullptr, [&](const std::string& username) { hub = username; });
    EXPECT_TRUE(KGM::StartSafeZoneMatching());
  });
  // Bob's last event before this was "stop failed", so an older entry cannot satisfy the wait.
  ASSERT_TRUE(f.Pump([&] { return hub.has_value() && bobHeard.events.back() == "stop ok"; }));
  EXPECT_EQ(*hub, "Bob");
  // Without a handler of its own the session hands the hub to the scene's connector.
  bob.Do([&] {
    KGM::SetLocalGameHandlers(nullptr, nullptr);
    // Created inside Bob's Do so that the connector belongs to his world, the one his session
    // hands the hub to.
    engine::GameObject::Create("Connector")->AddComponent<KorvaneRoomConnector>();
    EXPECT_TRUE(KGM::StartSafeZoneMatching());
  });
  ASSERT_TRUE(f.Pump([&] {
    // The access is read through Get because waiting() has to be asked with Bob's world current.
    return bob.Get([] { return KorvaneRoomConnector::waiting().singleSafeZoneGameAccess.has_value(); });
  }));
  EXPECT_EQ(bob.Get([] { return KorvaneRoomConnector::waiting().singleSafeZoneGameAccess->username; }), "Bob");
  ann.Do([&] { KGM::UnregisterMatchingEventListener(&annHeard); });
  bob.Do([&] { KGM::UnregisterMatchingEventListener(&bobHeard); });
}

// Follows the channel membership through a refused join, a second try and a disable, and checks
// which adverts reach the subscriber along the way.
TEST_F(SessionMatchingTest, TheAdvertChannelIsJoinedOnceAndBadAdvertsAreDropped) {
  ClientWorld& client = SignedIn("Ann");
  int joins = 0;
  f.ReplaceHandler(KorvaneOpCode::JoinMatchingRoomAdvertisingChannel, [&](const IncommingMessagePtr& m) {
    // Counts requests as the master sees them, so a duplicate join would show even if the client
    // hid it. The first is refused and later ones accepted.
    ++joins;
    m->Respond(joins == 1 ? ResponseStatus::Failed : ResponseStatus::Success);
  });
  MatchingRoomAdvertisingManager* manager = nullptr;
  // Adding the component is enough to send the first join; nothing calls JoinChannel for it.
  client.Do([&] { manager = engine::GameObject::Create("Adverts")->AddComponent<MatchingRoomAdvertisingManager>(); });
  // The count rises when the master gets the request, before the client has the answer. The
  // cleared joining flag shows that the refusal has arrived as well.
  ASSERT_TRUE(f.Pump([&] { return joins == 1 && client.Get([&] { return !manager->joiningChannel(); }); }));
  // A failed join leaves both flags clear, so enabling again asks again; twice asks once.
  EXPECT_FALSE(client.Get([&] { return manager->joinedChannel(); }));
  client.Do([&] {
    manager->SetEnabled(false);
    manager->SetEnabled(true);
    // Enabling has already sent a request, so this extra call while it is pending must send
    // nothing. That leaves two joins in total: the refused one and this one.
    manager->JoinChannel();
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([&] { return manager->joinedChannel(); }); }));
  EXPECT_EQ(joins, 2);

  std::vector<std::pair<std::string, std::int32_t>> heard;
  client.Do([&] {
    manager->onReceiveMatchingRoomAdvertising().Subscribe(
        [&](const std::string& user, LadderRank, std::int32_t room, const StringMap&) { heard.emplace_back(user, room); });
  });
  const auto advert = [](StringMap map) { return Vessik::Networking::SerializationExtensions::ToBytes(map); };
  // Three bad adverts go first: one without a rank, one whose room id is not a number, and one
  // whose two bytes are not a dictionary. The good one is last, so when it is heard the others
  // have been handled, and the exact comparison shows they added nothing.
  f.PushTo("Ann", KorvaneOpCode::ClientReceiveMatchingRoomAdvertising, advert({{"username", "Bob"}, {"roomid", "4"}}));
  f.PushTo("Ann", KorvaneOpCode::ClientReceiveMatchingRoomAdvertising,
           advert({{"username", "Bob"}, {"roomid", "x"}, {"rank", "1"}}));
  f.PushTo("Ann", KorvaneOpCode::ClientReceiveMatchingRoomAdvertising, {1, 2});
  f.PushTo("Ann", KorvaneOpCode::ClientReceiveMatchingRoomAdvertising,
           advert({{"username", "Bob"}, {"roomid", "4"}, {"rank", "2"}, {"mapType", "1"}}));
  ASSERT_TRUE(f.Pump([&] { return !heard.empty(); }));
  EXPECT_EQ(heard, (std::vector<std::pair<std::string, std::int32_t>>{{"Bob", 4}}));
  // Disabled: the handler is gone, so later adverts reach nobody.
  client.Do([&] { manager->SetEnabled(false); });
  f.PushTo("Ann", KorvaneOpCode::ClientReceiveMatchingRoomAdvertising,
           advert({{"username", "Cid"}, {"roomid", "5"}, {"rank", "2"}}));
  f.PushTo("Ann", KorvaneOpCode::ClientRefreshTeamInfo, {0});
  TeamRecorder team;
  client.Do([&] { KGM::RegisterEventListener(&team); });
  // Sent after Cid's advert, so hearing a team event means the advert has already been delivered
  // and had its chance to be heard. Waiting on `heard` itself could not prove an absence.
  f.PushTo("Ann", KorvaneOpCode::ClientRefreshTeamInfo, {0});
  ASSERT_TRUE(f.Pump([&] { return !team.events.empty(); }));
  EXPECT_EQ(heard.size(), 1u);
  client.Do([&] { KGM::UnregisterEventListener(&team); });
}

}  // namespace
}  // namespace Korvane::Testing

namespace Korvane::Testing {
namespace {

// Checks two orders of events around a readiness query: an End that arrives before the query's own
// answer, and an End that arrives after a later query was refused.
TEST_F(SessionMatchingTest, AReadinessEndThatOutrunsTheQuerysAnswerStillRunsTheReadyAction) {
  ClientWorld& client = SignedIn("Ann");
  engine::NetworkWriter team;
  team.WritePackedUInt32(2);
  team.WritePackedUInt64(300);
  team.WritePackedUInt32(2);
  team.Write(std::string("Ann"));
  team.Write(std::string("Bob"));
  team.WritePackedUInt32(0);
  // Pushed before the recorder is registered, which is fine because the client does not step until
  // the Pump below.
  f.PushTo("Ann", KorvaneOpCode::ClientRefreshTeamInfo, team.ToArray());
  TeamRecorder recorder;
  client.Do([&] { KGM::RegisterEventListener(&recorder); });
  ASSERT_TRUE(f.Pump([&] { return !recorder.events.empty(); }));
  // The master pushes the end (everybody ready) before it answers the query.
  engine::NetworkWriter end;
  end.WritePackedUInt32(2);
  end.WritePackedUInt32(2);
  end.Write(std::string("Ann"));
  end.WritePackedUInt32(1);
  end.Write(std::string("Bob"));
  end.WritePackedUInt32(1);
  const auto endBytes = end.ToArray();
  f.ReplaceHandler(KorvaneOpCode::InitiateTeamReadinessQuery, [this, endBytes](const IncommingMessagePtr& m) {
    // Pushing before responding is what puts the End ahead of the answer. The ready action must
    // therefore be found although the client does not yet know whether its query was accepted.
    f.PushTo("Ann", KorvaneOpCode::TeamReadinessStateRefresh, endBytes);
    m->Respond(ResponseStatus::Success);
  });
  int readyRuns = 0;
  std::optional<bool> asked;
  client.Do([&] { KGM::InitiateTeamReadinessQuery([&](bool ok, const OptionalText&) { asked = ok; }, [&] { ++readyRuns; }); });
  // Needs both the answer and the run, in whichever order they come, before going on.
  ASSERT_TRUE(f.Pump([&] { return asked.has_value() && readyRuns == 1; }));
  EXPECT_TRUE(*asked);

  // A refused query gives the one before it its action back.
  f.ReplaceHandler(KorvaneOpCode::InitiateTeamReadinessQuery,
                   [](const IncommingMessagePtr& m) { m->Respond(std::string("YAHAR"), ResponseStatus::Failed); });
  // A separate counter shows whose action runs, that of the accepted query or that of the refused
  // one.
  int refusedRuns = 0;
  asked.reset();
  client.Do([&] { KGM::InitiateTeamReadinessQuery([&](bool ok, const OptionalText&) { asked = ok; }, [&] { ++refusedRuns; }); });
  ASSERT_TRUE(f.Pump([&] { return asked.has_value(); }));
  EXPECT_FALSE(*asked);
  // The refused query must not leave its own action in place nor clear the earlier one: this End
  // takes readyRuns from 1 to 2 and leaves refusedRuns at 0.
  f.PushTo("Ann", KorvaneOpCode::TeamReadinessStateRefresh, endBytes);
  ASSERT_TRUE(f.Pump([&] { return readyRuns == 2; }));
  EXPECT_EQ(refusedRuns, 0);
  client.Do([&] { KGM::UnregisterEventListener(&recorder); });
}

}  // namespace
}  // namespace Korvane::Testing
