// Teams, their readiness queries, a team entering a match together, and room adverts.

#include <gtest/gtest.h>

#include <optional>

#include "engine/net/network_writer.h"
#include "gameops/results_ops_module.h"
#include "matching_fixture.h"
#include "masterserver/net/serialization_extensions.h"

namespace Korvane::GameOps::Testing {
namespace teams_test {

using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;
namespace Op = MatchingOpCode;

// Drives the matching service through signed-in clients and checks three things: the answers to
// requests, the payloads pushed to the clients, and what the service itself reports. A typical
// test signs clients in, takes references to the lists that collect one kind of push, sends
// requests, and steps the fixture until an awaited push or state is there. Small readers decode
// the pushed payloads and fail the test on leftover bytes, while small builders make the request
// payloads. Order matters throughout: an invitation comes before its acceptance, and a team exists
// before its leader starts a match. GoogleTest builds a new fixture for each test, so no team or
// room carries over.
struct TeamInfo {
  std::uint32_t status = 0;
  std::uint64_t id = 0;
  std::vector<std::string> members, pending;
};

// Status 0 means no team and ends the payload there. Otherwise an id and two counted lists follow,
// members before pending invitees. The tests see 2 for the leader and 1 for an ordinary member.
TeamInfo ReadTeam(const Bytes& bytes) {
  engine::NetworkReader reader(bytes);
  TeamInfo info;
  info.status = reader.ReadPackedUInt32();
  if (info.status != 0) {
    info.id = reader.ReadPackedUInt64();
    // The count is read once, in the loop's initialiser, so the names start right after it.
    // Swapping this loop with the next would put invitees among the members.
    for (std::uint32_t n = reader.ReadPackedUInt32(); n > 0; --n) info.members.push_back(reader.ReadString());
    for (std::uint32_t n = reader.ReadPackedUInt32(); n > 0; --n) info.pending.push_back(reader.ReadString());
  }
  // Both checks are needed: one catches a payload that is too short for the reads above, the other
  // a payload with bytes nobody read.
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(reader.Remaining(), 0u);
  return info;
}

// The tests meet status 0 for a query's start, 1 for an answer in progress and 2 for its end. In
// the entries 1 is ready, 0 is not ready and 2 is no answer yet.
struct Readiness {
  std::uint32_t status = 0;
  std::vector<std::pair<std::string, std::uint32_t>> entries;
};

Readiness ReadReadiness(const Bytes& bytes) {
  engine::NetworkReader reader(bytes);
  Readiness readiness;
  readiness.status = reader.ReadPackedUInt32();
  // Status 3 is read as a bare status with no list behind it, so reading a count there would run
  // past the payload.
  if (readiness.status != 3) {
    for (std::uint32_t n = reader.ReadPackedUInt32(); n > 0; --n) {
      // The name gets a statement of its own because C++ leaves the evaluation order of function
      // arguments open. With both reads inside the call below, the number could be taken before
      // the name.
      std::string name = reader.ReadString();
      readiness.entries.emplace_back(std::move(name), reader.ReadPackedUInt32());
    }
  }
  EXPECT_EQ(reader.Remaining(), 0u);
  return readiness;
}

// Four bytes, highest first, unlike the packed integers of the pushes: Int(1) gives 0, 0, 0, 1.
// The casts keep the low eight bits of each shifted value and allow the braced list, which refuses
// narrowing.
Bytes Int(std::int32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

class TeamsTest : public ::testing::Test {
 protected:
  // Has to stay above the reference below: members are initialised in declaration order, and that
  // reference binds to a part of this object.
  MatchingFixture fx;
  GameOpsFixture& game = fx.game;

  // Ann leads a team of ann and bob.
  void Team(Client& ann, Client& bob) {
    // A failed ASSERT returns from this helper alone, so the calling test carries on without the
    // team. The acceptance that follows needs this invitation to be there already.
    ASSERT_EQ(game.Ask(ann, Op::TeamMemberInvitation, TextBytes(bob.username)).status, ResponseStatus::Success);
    ASSERT_EQ(game.Ask(bob, Op::AcceptTeamMemberInvitation).status, ResponseStatus::Success);
  }
};

TEST_F(TeamsTest, InvitationsMakeATeamWhoseChangesArePushedToEveryone) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("Bob");
  Client& cid = game.SignedIn("cid");
  // Each reference is taken once, before the first invitation, and the list behind it grows as
  // pushes arrive. Later calls of back() therefore see the newest payload.
  auto& annTeam = game.Pushes(ann, Op::ClientRefreshTeamInfo);
  auto& bobTeam = game.Pushes(bob, Op::ClientRefreshTeamInfo);
  auto& bobInvited = game.Pushes(bob, Op::ClientObtainTeamInvitation);

  // An unknown name and the sender's own name get the same code, so the answer does not tell the
  // two cases apart.
  EXPECT_EQ(game.Ask(ann, Op::TeamMemberInvitation, TextBytes("nobody")).Text(), "INO");
  EXPECT_EQ(game.Ask(ann, Op::TeamMemberInvitation, TextBytes("ann")).Text(), "INO");
  // She signed in as "Bob" and is invited as "bob": names are matched without regard to case,
  // while the pending list below shows the signed-in spelling.
  ASSERT_EQ(game.Ask(ann, Op::TeamMemberInvitation, TextBytes("bob")).status, ResponseStatus::Success);
  // Waits for both clients, since the invitation and the team refresh go to different ones and the
  // reads below index into both lists.
  game.master.Pump([&] { return !bobInvited.empty() && !annTeam.empty(); });
  EXPECT_EQ(std::string(bobInvited[0].begin(), bobInvited[0].end()), "ann");
  TeamInfo founded = ReadTeam(annTeam.back());
  EXPECT_EQ(founded.status, 2u);
  EXPECT_EQ(founded.members, std::vector<std::string>{"ann"});
  EXPECT_EQ(founded.pending, std::vector<std::string>{"Bob"});
  // A third spelling of the same name still counts as the invitee already pending, so a repeated
  // invitation is refused and not listed twice.
  EXPECT_EQ(game.Ask(ann, Op::TeamMemberInvitation, TextBytes("BOB")).Text(), "RMTMC");

  ASSERT_EQ(game.Ask(bob, Op::AcceptTeamMemberInvitation).status, ResponseStatus::Success);
  // The first acceptance used the invitation up, so the second finds none to accept.
  EXPECT_EQ(game.Ask(bob, Op::AcceptTeamMemberInvitation).Text(), "FTJT");
  const TeamInfo joined = ReadTeam(bobTeam.back());
  EXPECT_EQ(joined.status, 1u);
  // Both payloads carry the same id, which shows that the team existed from the first invitation
  // and was not made anew on acceptance.
  EXPECT_EQ(joined.id, founded.id);
  EXPECT_EQ(joined.members, (std::vector<std::string>{"ann", "Bob"}));
  EXPECT_TRUE(joined.pending.empty());
  // The invited player is already in a team, which is enough for a refusal even though the sender
  // has no team yet.
  EXPECT_EQ(game.Ask(cid, Op::TeamMemberInvitation, TextBytes("ann")).Text(), "IPIAIT");
  EXPECT_EQ(game.Ask(bob, Op::TeamMemberInvitation, TextBytes("cid")).Text(), "YANTL");

  // The team's chat channel is its members' only.
  const std::string channel = "KRM_TEAM_" + std::to_string(founded.id);
  EXPECT_TRUE(fx.matching->IsChannelMember("bob", channel));
  EXPECT_FALSE(fx.matching->IsChannelMember("cid", channel));
  // Appending a digit makes a different id, as 12 would become 120. A comparison by prefix would
  // wrongly let this through.
  EXPECT_FALSE(fx.matching->IsChannelMember("bob", channel + "0"));
  EXPECT_FALSE(fx.matching->IsChannelMember("bob", "KRM_TEAM_"));
  // Zero is what the service reports for a player who is in no matching room, so it must not pass
  // as a room that such players share.
  EXPECT_FALSE(fx.matching->IsChannelMember("bob", "KRM_ROOM_0"));
  // The hub names the same channel "Team_" and the id.
  EXPECT_TRUE(fx.matching->IsChannelMember("bob", "Team_" + std::to_string(founded.id)));
  EXPECT_FALSE(fx.matching->IsChannelMember("cid", "Team_" + std::to_string(founded.id)));
  EXPECT_FALSE(fx.matching->IsChannelMember("bob", "Team_"));

  // The leader leaves: a team of one dissolves and both are told they are in none.
  ASSERT_EQ(game.Ask(ann, Op::LeaveTeam).status, ResponseStatus::Success);
  EXPECT_EQ(ReadTeam(annTeam.back()).status, 0u);
  // Status 0 packs into a single byte, and neither an id nor empty lists may follow it.
  EXPECT_EQ(annTeam.back().size(), 1u);
  EXPECT_EQ(ReadTeam(bobTeam.back()).status, 0u);
  EXPECT_EQ(fx.matching->TeamOf("bob"), 0u);
}

// A player invited by two teams who joins one is no longer the other's invitee: that team
// hears it, and the place is free for its next invitation.
TEST_F(TeamsTest, JoiningOneTeamWithdrawsTheOtherInvitations) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  Client& cid = game.SignedIn("cid");
  // They only need to be online so that they can be invited at the end; their clients are not used
  // otherwise.
  for (const char* name : {"dan", "eve", "fay"}) game.SignedIn(name);
  auto& annTeam = game.Pushes(ann, Op::ClientRefreshTeamInfo);
  ASSERT_EQ(game.Ask(ann, Op::TeamMemberInvitation, TextBytes("cid")).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(bob, Op::TeamMemberInvitation, TextBytes("cid")).status, ResponseStatus::Success);
  // The request names no team. Of the two open invitations the later one, bob's, is taken, as the
  // next check shows.
  ASSERT_EQ(game.Ask(cid, Op::AcceptTeamMemberInvitation).status, ResponseStatus::Success);
  EXPECT_EQ(fx.matching->TeamOf("cid"), fx.matching->TeamOf("bob"));
  // An earlier refresh still lists cid as pending, so waiting for just any push would not do. The
  // emptiness test comes first because back() needs an element.
  game.master.Pump([&] { return !annTeam.empty() && ReadTeam(annTeam.back()).pending.empty(); });
  EXPECT_TRUE(ReadTeam(annTeam.back()).pending.empty());
  // With ann these three make four names on the team. If cid still held a place there would be
  // five, so the last invitation shows whether the place was really given back.
  for (const char* name : {"dan", "eve", "fay"})
    EXPECT_EQ(game.Ask(ann, Op::TeamMemberInvitation, TextBytes(name)).status, ResponseStatus::Success) << name;
}

TEST_F(TeamsTest, AReadinessQueryEndsOnceWithEveryAnswerOrSilenceAsNo) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  Client& cid = game.SignedIn("cid");
  Team(ann, bob);
  ASSERT_EQ(game.Ask(ann, Op::TeamMemberInvitation, TextBytes("cid")).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(cid, Op::AcceptTeamMemberInvitation).status, ResponseStatus::Success);
  auto& annReady = game.Pushes(ann, Op::TeamReadinessStateRefresh);

  EXPECT_EQ(game.Ask(bob, Op::InitiateTeamReadinessQuery).Text(), "YANTL");
  // Set before the query starts, this flag counts as cid's answer, so the query waits for bob
  // alone.
  ASSERT_EQ(game.Ask(cid, Op::SetReadyFlag).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(ann, Op::InitiateTeamReadinessQuery).status, ResponseStatus::Success);
  const Readiness initiative = ReadReadiness(annReady.at(0));
  EXPECT_EQ(initiative.status, 0u);
  // Ann is ready from the start as the one who asks, cid through the flag, and bob is still open
  // with 2.
  EXPECT_EQ(initiative.entries, (std::vector<std::pair<std::string, std::uint32_t>>{{"ann", 1}, {"bob", 2}, {"cid", 1}}));
  EXPECT_EQ(game.Ask(ann, Op::InitiateTeamReadinessQuery).Text(), "YAHAR");
  // 2 marks an open answer in the pushed list and is not accepted as a reply. The query goes on,
  // and bob can still answer properly.
  EXPECT_EQ(game.Ask(bob, Op::ReplyTeamReadinessQuery, Int(2)).status, ResponseStatus::Invalid);
  ASSERT_EQ(game.Ask(bob, Op::ReplyTeamReadinessQuery, Int(1)).status, ResponseStatus::Success);
  // One push each for the start, bob's answer and the end. The refused requests in between added
  // none.
  ASSERT_EQ(annReady.size(), 3u);
  EXPECT_EQ(ReadReadiness(annReady[1]).status, 1u);
  const Readiness end = ReadReadiness(annReady[2]);
  EXPECT_EQ(end.status, 2u);
  EXPECT_EQ(end.entries, (std::vector<std::pair<std::string, std::uint32_t>>{{"ann", 1}, {"bob", 1}, {"cid", 1}}));
  // A late reply changes nothing.
  ASSERT_EQ(game.Ask(bob, Op::ReplyTeamReadinessQuery, Int(0)).status, ResponseStatus::Success);
  EXPECT_EQ(annReady.size(), 3u);

  // Nobody answers: after the query's time one end, with the silent as not ready.
  ASSERT_EQ(game.Ask(cid, Op::UnsetReadyFlag).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(ann, Op::InitiateTeamReadinessQuery).status, ResponseStatus::Success);
  // The three earlier pushes plus a start at index 3 and an end at index 4 make five.
  fx.Until([&] { return annReady.size() == 5; });
  const Readiness timedOut = ReadReadiness(annReady[4]);
  EXPECT_EQ(timedOut.status, 2u);
  EXPECT_EQ(timedOut.entries, (std::vector<std::pair<std::string, std::uint32_t>>{{"ann", 1}, {"bob", 0}, {"cid", 0}}));
  // Keeps running past the end, so that a second end for the same query would have time to show
  // up.
  fx.Wait(std::chrono::milliseconds(300));
  EXPECT_EQ(annReady.size(), 5u);
}

TEST_F(TeamsTest, ATeamEntersTogetherAndAMemberMatchingAloneBlocksIt) {
  fx.AddSpawner();
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  Team(ann, bob);
  auto& annAccess = game.Pushes(ann, Op::ClientObtainRoomAccessWithTeam);
  auto& bobAccess = game.Pushes(bob, Op::ClientObtainRoomAccessWithTeam);
  auto& bobEnded = game.Pushes(bob, Op::ClientMatchingEnded);

  EXPECT_EQ(game.Ask(bob, Op::StartMatchingWithTeam, MatchingFixture::Matching("PVP")).Text(), "YANTL");
  ASSERT_EQ(game.Ask(ann, Op::StartMatchingWithTeam, MatchingFixture::Matching("PVP")).status, ResponseStatus::Success);
  // Only bob's end is awaited, yet both accesses are checked right after it: they have to be
  // delivered before the matching is reported as over.
  fx.Until([&] { return !bobEnded.empty(); });
  EXPECT_TRUE(MatchingFixture::EndedOf(bobEnded[0]).endedSuccessfully);
  EXPECT_EQ(annAccess.size(), 1u);
  EXPECT_EQ(bobAccess.size(), 1u);

  // Bob matches alone (the team is still there): the leader's team start meets a busy member.
  fx.matching->Settings.pvpTargetPlayers = 4;
  ASSERT_EQ(game.Ask(bob, Op::StartMatching, MatchingFixture::Matching("PVP")).status, ResponseStatus::Success);
  // A successful answer does not yet put bob in a room. The refusal below depends on his being in
  // one, hence the wait.
  fx.Until([&] { return fx.matching->MatchingRoomOf("bob") != 0; });
  EXPECT_EQ(game.Ask(ann, Op::StartMatchingWithTeam, MatchingFixture::Matching("PVP")).Text(), "IPIB");
}

// Serialises the request as a client would send it. An empty password is how the tests ask without
// one.
Bytes RoomAccessRequest(std::int32_t roomId, const std::string& password) {
  Vessik::MasterServer::RoomAccessRequestPacket request;
  request.RoomId = roomId;
  request.Password = password;
  return request.ToBytes();
}

// 5023: the leader asks for a room by its id and gets the access; each teammate gets its own
// pushed, every check naming the team. Refusals leave the room's places as they were.
TEST_F(TeamsTest, ATeamAccessToARoomByItsIdLetsTheLeaderAndPushesEachMateTheirs) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  Client& cid = game.SignedIn("cid");
  Team(ann, bob);
  const std::int32_t room = fx.OutsideRoom({{"mapType", "0"}}, 4, "secret");
  // One place is too few for the team of two, but is later enough for cid, who comes alone.
  const std::int32_t single = fx.OutsideRoom({{"mapType", "0"}}, 1);
  auto& bobAccess = game.Pushes(bob, Op::ClientObtainRoomAccessWithTeam);

  struct Refusal {
    const char* name;
    Client* sender;
    std::int32_t roomId;
    const char* password;
    const char* code;
  };
  // Each row differs from the request that later succeeds in a single respect, except the last,
  // which uses the smaller room. The sum of both ids plus 100 exceeds either id as long as they
  // are positive: 1 and 2 give 103.
  const Refusal refusals[] = {
      {"a member who does not lead", &bob, room, "secret", "YANTL"},
      {"a room that does not exist", &ann, room + single + 100, "secret", "IR"},
      {"a wrong password", &ann, room, "guess", "IP"},
      {"no password", &ann, room, "", "IP"},
      {"a room without places for the team", &ann, single, "", "RIAF"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    const Answer answer = game.Ask(*r.sender, Op::GetRoomAccessesWithTeam, RoomAccessRequest(r.roomId, r.password));
    EXPECT_EQ(answer.status, ResponseStatus::Failed);
    EXPECT_EQ(answer.Text(), r.code);
  }
  // The refusals are decided before any room is asked to check a player, so none of them leaves a
  // check behind.
  EXPECT_TRUE(fx.accessChecks.empty());

  const Answer granted = game.Ask(ann, Op::GetRoomAccessesWithTeam, RoomAccessRequest(room, "secret"));
  ASSERT_EQ(granted.status, ResponseStatus::Success) << granted.Text();
  Vessik::MasterServer::RoomAccessPacket access;
  Vessik::Networking::SerializablePacket::FromBytes(granted.data, access);
  EXPECT_EQ(access.RoomId, room);
  EXPECT_EQ(access.Token, "token-ann");
  fx.Until([&] { return !bobAccess.empty(); });
  // The same packet object is filled a second time, so ann's values must have been checked before
  // this.
  Vessik::Networking::SerializablePacket::FromBytes(bobAccess[0], access);
  EXPECT_EQ(access.RoomId, room);
  EXPECT_EQ(access.Token, "token-bob");
  ASSERT_EQ(fx.accessChecks.size(), 2U);
  const std::string team = std::to_string(fx.matching->TeamOf("ann"));
  // The checks may come in either order, so the loop tests what they share and does not tie an
  // index to a player.
  for (const auto& check : fx.accessChecks) {
    EXPECT_EQ(check.RoomId, room);
    // Asserted before the optional is read, because going on without a value would be undefined
    // behaviour.
    ASSERT_TRUE(check.Properties.has_value()) << check.Username;
    EXPECT_EQ(check.Properties->at("Team"), team) << check.Username;
  }

  // A player without a team gets in alone, the check naming no team.
  fx.accessChecks.clear();
  const Answer alone = game.Ask(cid, Op::GetRoomAccessesWithTeam, RoomAccessRequest(single, ""));
  ASSERT_EQ(alone.status, ResponseStatus::Success) << alone.Text();
  ASSERT_EQ(fx.accessChecks.size(), 1U);
  EXPECT_EQ(fx.accessChecks[0].Username, "cid");
  // A check may carry no properties at all or properties without a team. The empty map makes both
  // pass.
  EXPECT_FALSE(fx.accessChecks[0].Properties.value_or(StringMap{}).contains("Team"));
}

// A room the master spawned for a matching party, once its spawn is finished: before the
// party has asked for its accesses a team asking for it by id would take the party's places,
// so it is refused as full; afterwards its free places are the team's to take.
TEST_F(TeamsTest, ATeamAccessToASpawnedRoomWaitsForTheRoomsOwnParty) {
  fx.AddSpawner();
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  Client& cid = game.SignedIn("cid");
  Client& dan = game.SignedIn("dan");
  Team(cid, dan);
  // Room for the party of two and one team of two more.
  fx.gameRoomPlaces = 4;
  auto& annEnded = game.Pushes(ann, Op::ClientMatchingEnded);
  auto& bobEnded = game.Pushes(bob, Op::ClientMatchingEnded);
  // Stays empty if the hook never runs, which the test can then tell apart from a request that was
  // refused.
  std::optional<Answer> early;
  // The request is sent from inside the hook, at the one moment when the room exists but its party
  // has no accesses yet. The answer is kept and judged after the matching has ended.
  fx.beforeFinalization = [&] {
    early = game.Ask(cid, Op::GetRoomAccessesWithTeam, RoomAccessRequest(fx.gameRooms.back(), ""));
  };
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("PVP")).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(bob, Op::StartMatching, fx.Matching("PVP")).status, ResponseStatus::Success);
  fx.Until([&] { return !annEnded.empty() && !bobEnded.empty(); });
  EXPECT_TRUE(MatchingFixture::EndedOf(annEnded.back()).endedSuccessfully);
  EXPECT_TRUE(MatchingFixture::EndedOf(bobEnded.back()).endedSuccessfully);
  ASSERT_TRUE(early.has_value());
  EXPECT_EQ(early->status, ResponseStatus::Failed);
  EXPECT_EQ(early->Text(), "RIAF");
  // A single spawn and a single room show that the early request caused no second one, so index 0
  // below is the room the hook asked for.
  ASSERT_EQ(fx.spawns.size(), 1U);
  ASSERT_EQ(fx.gameRooms.size(), 1U);

  auto& danAccess = game.Pushes(dan, Op::ClientObtainRoomAccessWithTeam);
  const std::int32_t room = fx.gameRooms[0];
  // Ann and bob hold two of the four places, leaving exactly the two that cid and dan need.
  const Answer late = game.Ask(cid, Op::GetRoomAccessesWithTeam, RoomAccessRequest(room, ""));
  ASSERT_EQ(late.status, ResponseStatus::Success) << late.Text();
  fx.Until([&] { return !danAccess.empty(); });
  Vessik::MasterServer::RoomAccessPacket access;
  Vessik::Networking::SerializablePacket::FromBytes(danAccess[0], access);
  EXPECT_EQ(access.RoomId, room);
  EXPECT_EQ(access.Token, "token-dan");
}

TEST_F(TeamsTest, StoppingATeamMatchingEndsItForTheWholeTeam) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  Team(ann, bob);
  // Two players out of four keep the room waiting, so there is still a matching to stop.
  fx.matching->Settings.pvpTargetPlayers = 4;
  auto& annEnded = game.Pushes(ann, Op::ClientMatchingEnded);
  auto& bobEnded = game.Pushes(bob, Op::ClientMatchingEnded);
  ASSERT_EQ(game.Ask(ann, Op::StartMatchingWithTeam, MatchingFixture::Matching("PVP")).status, ResponseStatus::Success);
  fx.Until([&] { return fx.matching->MatchingRoomOf("bob") != 0; });
  const std::string channel = "KRM_ROOM_" + std::to_string(fx.matching->MatchingRoomOf("bob"));
  EXPECT_TRUE(fx.matching->IsChannelMember("ann", channel));
  EXPECT_FALSE(fx.matching->IsChannelMember("nobody", channel));
  // Bob does not lead either, yet he gets the code for a player already in a team: that check
  // comes before the one for leadership.
  EXPECT_EQ(game.Ask(bob, Op::TeamMemberInvitation, TextBytes("ann")).Text(), "IPIAIT");
  // Starting takes the leader, but stopping does not: bob's request ends the matching for ann as
  // well.
  ASSERT_EQ(game.Ask(bob, Op::StopMatchingWithTeam).status, ResponseStatus::Success);
  // Nothing is pumped in between, so both ends have to be in by the time bob has his answer.
  ASSERT_EQ(annEnded.size(), 1u);
  ASSERT_EQ(bobEnded.size(), 1u);
  EXPECT_FALSE(MatchingFixture::EndedOf(annEnded[0]).endedSuccessfully);
  EXPECT_EQ(fx.matching->MatchingRoomOf("ann"), 0);
  // The team's stop has already taken ann out, so there is nothing left for her own stop to end.
  EXPECT_EQ(game.Ask(ann, Op::StopMatching).Text(), "IO");
}

TEST_F(TeamsTest, AdvertsReachTheChannelAtMostOncePerIntervalAndCarryOnlyTheMastersFacts) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  auto& heard = game.Pushes(bob, Op::ClientReceiveMatchingRoomAdvertising);
  ASSERT_EQ(game.Ask(bob, Op::JoinMatchingRoomAdvertisingChannel).status, ResponseStatus::Success);
  // Outside a cooperative room an advert is dropped.
  ann.socket->SendMessage(Op::AdvertiseCurrentMatchingRoom, Bytes{});
  // The advert itself gets no answer. This request follows it on the same connection, so its
  // answer shows that the advert has been dealt with and the empty list means something.
  game.Ask(ann, Op::JoinMatchingRoomAdvertisingChannel);
  EXPECT_TRUE(heard.empty());

  // Ann waits in a listed cooperative room she opened (past the tutorial, with stamina).
  const ContentSet& content = game.core->GameContent();
  for (const auto* stage : content.stageDatabase.GetItemsOfType<TutorialStage>()) game.core->Store().CompleteStage("ann", stage->id);
  // The description is sent along on purpose: the advert compared below must not contain it, while
  // the level id must come through.
  ASSERT_EQ(game.Ask(ann, Op::StartMatching,
                     MatchingFixture::Matching("PVE", {{"gameLevelId", "10"}, {"description", "\"quoted\" -x"}}, true))
                .status,
            ResponseStatus::Success);
  fx.Until([&] { return fx.matching->MatchingRoomOf("ann") != 0; });
  // Ann's ranked record in the current run: her place gives the rank while the run runs.
  const RankedBattleSeason* season = content.battleSettings.currentRankedBattleSeason.get();
  const auto run = RankedSeasonOpsModule::CurrentRun(content, std::chrono::system_clock::now());
  // Stops here if there is no run, since its identifier is needed to record the result.
  ASSERT_TRUE(run);
  PlayerRankedBattleResult ranked;
  ranked.playerName = "ann";
  ranked.meritsChanged = 30;
  game.core->GetComponent<ResultsOpsModule>()->Rankings()->RecordRankedResult(run->info.seasonIdentifier, ranked);
  // The expected rank depends on the moment the test runs: outside the season's running time the
  // advert carries "0" even though ann has a record.
  const bool running = season->IsSeasonRunning(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  const std::string rank = running ? std::to_string(static_cast<int>(season->GetLadderRank(1, 1))) : "0";
  // Three in quick succession fall into one interval, so the first goes out and the others are
  // dropped.
  for (int i = 0; i < 3; ++i) ann.socket->SendMessage(Op::AdvertiseCurrentMatchingRoom, Bytes{});
  fx.Until([&] { return !heard.empty(); });
  // Waits until all three are handled. Without it a second advert could still be on its way when
  // the list is counted.
  game.Ask(ann, Op::JoinMatchingRoomAdvertisingChannel);
  ASSERT_EQ(heard.size(), 1u);
  StringMap advert;
  Vessik::Networking::SerializationExtensions::FromBytes(advert, heard[0]);
  // The whole map is compared, so an extra key fails the test just as a wrong value does.
  EXPECT_EQ(advert, (StringMap{{"username", "ann"},
                               {"roomid", std::to_string(fx.matching->MatchingRoomOf("ann"))},
                               {"rank", rank},
                               {"mapType", "1"},
                               {"gameLevelId", "10"}}));
  // A member who has left hears nothing more.
  fx.Wait(std::chrono::milliseconds(100));
  ASSERT_EQ(game.Ask(bob, Op::LeaveMatchingRoomAdvertisingChannel).status, ResponseStatus::Success);
  ann.socket->SendMessage(Op::AdvertiseCurrentMatchingRoom, Bytes{});
  game.Ask(ann, Op::JoinMatchingRoomAdvertisingChannel);
  EXPECT_EQ(heard.size(), 1u);
}

// Team ids name chat channels, so a restart gives none of the earlier run's again: the
// counter starts at the start time. Whoever leaves a team is told to the chat.
TEST_F(TeamsTest, TeamIdsStartAtTheStartTimeAndLeaversAreReported) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  std::vector<std::string> left;
  // Installed before the team exists, so that no departure is missed. The names are kept in the
  // order they are reported.
  fx.matching->LeftTeam = [&left](const std::string& username) { left.push_back(username); };
  Team(ann, bob);
  const std::uint64_t id = fx.matching->TeamOf("ann");
  // Ids are compared as microseconds since the epoch. An hour of slack allows for the time between
  // the service's start and this line, while a counter starting from a small number would still
  // fail.
  const auto hourAgo = std::chrono::duration_cast<std::chrono::microseconds>(
                           (std::chrono::system_clock::now() - std::chrono::hours(1)).time_since_epoch())
                           .count();
  EXPECT_GT(id, static_cast<std::uint64_t>(hourAgo));
  const std::string channel = "Team_" + std::to_string(id);
  // The same question is asked before and after the departure: current members must not be
  // reported as having left.
  EXPECT_FALSE(fx.matching->IsTeamChannelLeft("bob", channel));
  ASSERT_EQ(game.Ask(bob, Op::LeaveTeam).status, ResponseStatus::Success);
  // A team of one dissolves: both are out.
  EXPECT_EQ(left, (std::vector<std::string>{"bob", "ann"}));
  EXPECT_TRUE(fx.matching->IsTeamChannelLeft("bob", channel));
  // The other spelling of the channel leads to the same team, and ann counts as having left though
  // she never asked to.
  EXPECT_TRUE(fx.matching->IsTeamChannelLeft("ann", "KRM_TEAM_" + std::to_string(id)));
  // The id alone is not enough: with a prefix that is not a team's, the same number must not
  // match.
  EXPECT_FALSE(fx.matching->IsTeamChannelLeft("ann", "Clan_" + std::to_string(id)));
}

}  // namespace teams_test
}  // namespace Korvane::GameOps::Testing
