// The master's chat module through real chat clients: channels, notices, lines, private
// lines and the module's own rules (names from the accounts, membership, length, suspension).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chat_fixture.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/net/hrx_op_codes.h"

namespace Vessik::MasterServer::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Networking::HrxOpCodes;
using Networking::ResponseStatus;
using Notice = std::pair<std::string, std::string>;

// Drives a master's chat module through signed-in clients and compares three views: the answer to
// the caller, the pushes each user recorded and the module's own channels. An answer shows only
// that the caller's request was handled; a push to someone else travels on that user's connection,
// so tests pump until it arrives or call Sync. Sync matters most before a check that nothing more
// came, since an early look would pass for the wrong reason. Tests replace hooks on the module,
// such as IsMember and LadderRankOf, to decide membership and rank.
class ChatModuleTest : public ChatFixture {};

TEST_F(ChatModuleTest, JoiningNotifiesTheOtherMembersOnlyAndOnce) {
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");

  ASSERT_TRUE(Join(ann, "KRM_World").ok);
  ASSERT_TRUE(Join(bob, "KRM_World").ok);
  // Joining again changes nothing and tells nobody.
  EXPECT_TRUE(Join(bob, "KRM_World").ok);
  // Both users are synced because the checks are exact: a second notice to ann from the repeated
  // join, or any notice to bob about himself, would be recorded by now.
  Sync(ann);
  Sync(bob);

  EXPECT_THAT(ann.joined, ElementsAre(Notice{"KRM_World", "bob"}));
  EXPECT_THAT(bob.joined, IsEmpty());
  EXPECT_THAT(ListOf([&](auto done) { ann.chat->GetUsersInChannel("KRM_World", done); }), ElementsAre("ann", "bob"));
  EXPECT_THAT(MyChannels(bob), ElementsAre("KRM_World"));
}

TEST_F(ChatModuleTest, LeavingNotifiesTheRestAndTheLastOneOutRemovesTheChannel) {
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");
  ASSERT_TRUE(Join(ann, "lobby").ok);
  ASSERT_TRUE(Call([&](auto done) { bob.chat->SetDefaultChannel("lobby", done); }).ok);  // joins as well
  // Taken before anyone leaves, so that the null expected at the end shows a removal and not a
  // channel that never was.
  ASSERT_NE(module->GetChannel("lobby"), nullptr);

  ASSERT_TRUE(Leave(bob, "lobby").ok);
  Sync(ann);
  EXPECT_THAT(ann.left, ElementsAre(Notice{"lobby", "bob"}));
  EXPECT_THAT(MyChannels(bob), IsEmpty());
  // The default channel went with it.
  EXPECT_FALSE(Call([&](auto done) { bob.chat->SendToDefaultChannel("hi", done); }).ok);

  ASSERT_TRUE(Leave(ann, "lobby").ok);
  EXPECT_EQ(module->GetChannel("lobby"), nullptr);
  // Made anew on the next join.
  EXPECT_TRUE(Join(bob, "lobby").ok);
  EXPECT_THAT(module->GetChannel("lobby")->Users(), ElementsAre("bob"));
}

TEST_F(ChatModuleTest, ChannelLinesReachEveryMemberWithTheSenderAndRankTheMasterKnows) {
  // The rank is asked for by user, so whatever rank a packet claims can be told apart from the one
  // the master looks up.
  module->LadderRankOf = [](IUserExtension& user) {
    return user.Username() == "ann" ? LadderRank::Captain : LadderRank::Private;
  };
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");
  ChatUser& eve = SignIn("eve");
  ASSERT_TRUE(Join(ann, "KRM_World").ok);
  ASSERT_TRUE(Join(bob, "KRM_World").ok);

  // ann sends a packet that claims to be from bob with the rank of General. It must arrive as ann
  // with Captain: sender and rank are taken from the signed-in user, while the text and channel
  // are kept.
  ChatMessagePacket spoofed;
  spoofed.Type = ChatMessageType::ChannelMessage;
  spoofed.Receiver = "KRM_World";
  spoofed.Sender = "bob";
  spoofed.ladderRank = LadderRank::General;
  spoofed.Message = "hello";
  ASSERT_TRUE(Call([&](auto done) { ann.chat->SendMessage(spoofed, done); }).ok);
  ASSERT_TRUE(master.Pump([&] { return ann.lines.size() == 1 && bob.lines.size() == 1; }));
  // The sender is a member as well and gets her own line back, which is why ann is checked beside
  // bob.
  for (const ChatUser* user : {&ann, &bob}) {
    const ChatMessagePacket& line = user->lines[0];
    EXPECT_EQ(line.Type, ChatMessageType::ChannelMessage);
    EXPECT_EQ(line.Receiver, "KRM_World");
    EXPECT_EQ(line.Sender, "ann");
    EXPECT_EQ(line.ladderRank, LadderRank::Captain);
    EXPECT_EQ(line.Message, "hello");
  }

  // To the default channel: the line names the channel it went to.
  ASSERT_TRUE(Call([&](auto done) { bob.chat->SetDefaultChannel("KRM_World", done); }).ok);
  ASSERT_TRUE(Call([&](auto done) { bob.chat->SendToDefaultChannel("hi all", done); }).ok);
  // ann already holds her own "hello", so bob's line is her second, at index 1.
  ASSERT_TRUE(master.Pump([&] { return ann.lines.size() == 2; }));
  EXPECT_EQ(ann.lines[1].Receiver, "KRM_World");
  EXPECT_EQ(ann.lines[1].Sender, "bob");

  // Someone outside the channel cannot speak in it, whether it exists or not.
  for (const char* channel : {"KRM_World", "nowhere"}) {
    // The same "NP" for an existing and an unknown channel means the answer doesn't tell an
    // outsider which channels exist.
    const Outcome outsider = Say(eve, channel, "let me in");
    EXPECT_FALSE(outsider.ok);
    EXPECT_EQ(outsider.error, "NP");
  }
  // eve needs no Sync: her two refused requests were round trips on her own connection, made after
  // the last accepted line was sent.
  Sync(ann);
  EXPECT_EQ(ann.lines.size(), 2u);
  EXPECT_THAT(eve.lines, IsEmpty());
}

TEST_F(ChatModuleTest, PrivateLinesGoToTheSignedInUserOfThatNameOnly) {
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");
  ChatUser& eve = SignIn("eve");
  // ann and eve share a channel that bob is not in, so a private line that leaked to the sender's
  // channel would show up in eve's lines, and bob's copy shows that no shared channel is needed.
  ASSERT_TRUE(Join(ann, "KRM_World").ok);
  ASSERT_TRUE(Join(eve, "KRM_World").ok);

  ASSERT_TRUE(Call([&](auto done) { ann.chat->SendPrivateMessage("bob", "psst", done); }).ok);
  ASSERT_TRUE(master.Pump([&] { return bob.lines.size() == 1; }));
  EXPECT_EQ(bob.lines[0].Type, ChatMessageType::PrivateMessage);
  EXPECT_EQ(bob.lines[0].Receiver, "bob");
  EXPECT_EQ(bob.lines[0].Sender, "ann");
  EXPECT_EQ(bob.lines[0].Message, "psst");

  // Nobody named carl has signed in. The sender is told so, and the line is not echoed to her
  // either.
  const Outcome nobody = Call([&](auto done) { ann.chat->SendPrivateMessage("carl", "hello?", done); });
  EXPECT_FALSE(nobody.ok);
  EXPECT_EQ(nobody.error, "ANF");
  Sync(ann);
  Sync(eve);
  EXPECT_THAT(ann.lines, IsEmpty());
  EXPECT_THAT(eve.lines, IsEmpty());
}

TEST_F(ChatModuleTest, LinesThatAreNotUtf8AreRefusedAndReachNobody) {
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");
  ASSERT_TRUE(Join(ann, "KRM_World").ok);
  ASSERT_TRUE(Join(bob, "KRM_World").ok);
  struct Case {
    const char* what;
    ChatMessageType type;
    std::string receiver, text;
  };
  // The case of 129 stray bytes breaks the length rule too, yet it must be answered with Invalid
  // and "IR", not with Failed and "Message too long": the encoding is judged before the length.
  // The last case has a good text and a bad receiver, so both fields are checked.
  const std::vector<Case> cases = {
      {"stray byte", ChatMessageType::ChannelMessage, "KRM_World", "hi \xFF"},
      {"overlong", ChatMessageType::ChannelMessage, "KRM_World", "\xC0\xBCscript"},
      {"encoded surrogate", ChatMessageType::ChannelMessage, "KRM_World", "\xED\xA0\x80"},
      {"cut off", ChatMessageType::PrivateMessage, "bob", "hi \xE2\x82"},
      {"129 stray bytes", ChatMessageType::ChannelMessage, "KRM_World", std::string(129, '\x80')},
      {"receiver", ChatMessageType::PrivateMessage, "bo\xFF", "hi"},
  };
  for (const Case& c : cases) {
    ChatMessagePacket packet;
    packet.Type = c.type;
    packet.Receiver = c.receiver;
    packet.Message = c.text;
    // Sent as raw bytes through Ask, past the chat client, so it is the master's own check that
    // answers.
    const Answer answer = master.Ask(*ann.client, HrxOpCodes::ChatMessage, packet.ToBytes());
    EXPECT_EQ(answer.status, ResponseStatus::Invalid) << c.what;
    EXPECT_EQ(answer.Text(), "IR") << c.what;
  }
  ASSERT_TRUE(Say(ann, "KRM_World", "caf\xC3\xA9").ok);
  ASSERT_TRUE(master.Pump([&] { return bob.lines.size() == 1; }));
  // The pump stops at the first line; the round trip after it lets any further one arrive before
  // the exact count.
  Sync(bob);
  ASSERT_EQ(bob.lines.size(), 1u);
  EXPECT_EQ(bob.lines[0].Message, "caf\xC3\xA9");
}

TEST_F(ChatModuleTest, NamesAreOneUserInAnyLetterCase) {
  ChatUser& ann = SignIn("Ann");
  ChatUser& bob = SignIn("Bob");
  ASSERT_TRUE(Join(ann, "KRM_World").ok);
  ASSERT_TRUE(Join(bob, "KRM_World").ok);
  EXPECT_THAT(module->GetChannel("KRM_World")->Users(), ElementsAre("Ann", "Bob"));
  // The name is typed in a third spelling. It must find the same user, and the delivered packet
  // must carry the account's spelling "Ann" and not the "aNN" that was typed.
  ASSERT_TRUE(Call([&](auto done) { bob.chat->SendPrivateMessage("aNN", "psst", done); }).ok);
  ASSERT_TRUE(master.Pump([&] { return ann.lines.size() == 1; }));
  EXPECT_EQ(ann.lines[0].Receiver, "Ann");
  EXPECT_EQ(ann.lines[0].Sender, "Bob");
}

TEST_F(ChatModuleTest, ADisconnectLeavesEveryChannelOnceAndDropsTheEmptyOnes) {
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");
  // ann shares two of her three channels with bob. The shared ones must survive with bob alone in
  // them, and the third must vanish with its only member.
  for (const char* channel : {"KRM_World", "KRM_DefaultRegion", "ann-only"}) ASSERT_TRUE(Join(ann, channel).ok);
  for (const char* channel : {"KRM_World", "KRM_DefaultRegion"}) ASSERT_TRUE(Join(bob, channel).ok);

  ann.client->socket->Disconnect();
  // The master learns of the disconnect only as frames run. The pump stops at two notices, and the
  // Sync after it would bring in a third if a channel were left twice.
  ASSERT_TRUE(master.Pump([&] { return bob.left.size() >= 2; }));
  Sync(bob);
  // The order in which the channels are left is not part of the rule, so it is not compared.
  EXPECT_THAT(bob.left, UnorderedElementsAre(Notice{"KRM_World", "ann"}, Notice{"KRM_DefaultRegion", "ann"}));
  EXPECT_EQ(module->GetChannel("ann-only"), nullptr);
  EXPECT_THAT(module->GetChannel("KRM_World")->Users(), ElementsAre("bob"));
}

TEST_F(ChatModuleTest, TheMasterHoldsLinesTo128Characters) {
  ChatUser& ann = SignIn("ann");
  ASSERT_TRUE(Join(ann, "KRM_World").ok);
  std::string twoBytes;
  for (int i = 0; i < 128; ++i) twoBytes += "\xC3\xA9";  // 128 characters in 256 bytes
  struct Case {
    std::string text;
    bool accepted;
  };
  // The limit counts characters, not bytes: the third text is 256 bytes but 128 characters and
  // passes, while one more "a" makes 257 bytes and 129 characters and fails.
  const std::vector<Case> cases = {
      {std::string(128, 'a'), true},
      {std::string(129, 'a'), false},
      {twoBytes, true},
      {twoBytes + "a", false},
  };
  for (const Case& c : cases) {
    // Sent raw: a client of its own need not check.
    ChatMessagePacket packet;
    packet.Type = ChatMessageType::ChannelMessage;
    packet.Receiver = "KRM_World";
    packet.Message = c.text;
    const Answer answer = master.Ask(*ann.client, HrxOpCodes::ChatMessage, packet.ToBytes());
    // The byte size printed on failure names the case, as the four texts have 128, 129, 256 and
    // 257 bytes.
    EXPECT_EQ(answer.status, c.accepted ? ResponseStatus::Success : ResponseStatus::Failed) << c.text.size();
    if (!c.accepted) {
      EXPECT_EQ(answer.Text(), "Message too long");
    }
  }
}

TEST_F(ChatModuleTest, TeamRoomAndRegionChannelsAreOpenToTheirMembersOnly) {
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");
  const std::vector<std::string> restricted = {"KRM_TEAM_7", "KRM_ROOM_3", "KRM_Region_12"};
  // IsMember is not set yet, so there is nothing to vouch for anyone: restricted channels are then
  // closed to all, not open.
  for (const auto& channel : restricted) {
    const Outcome refused = Join(ann, channel);
    EXPECT_FALSE(refused.ok) << channel;
    EXPECT_EQ(refused.error, "NP") << channel;
  }
  for (const char* open : {"KRM_World", "KRM_DefaultRegion", "Clan of Ann"}) EXPECT_TRUE(Join(bob, open).ok) << open;

  std::vector<std::pair<std::string, std::string>> asked;
  // Records each question as well as answering it, so the test can check that the hook is given
  // the account name and the full channel name.
  module->IsMember = [&](IUserExtension& user, const std::string& channel) {
    asked.emplace_back(user.Username(), channel);
    return user.Username() == "ann";
  };
  // Each way in is tried for bob: joining, choosing a default channel, which would also join him,
  // and listing the users, which would reveal who is there.
  for (const auto& channel : restricted) {
    EXPECT_TRUE(Join(ann, channel).ok) << channel;
    EXPECT_EQ(Join(bob, channel).error, "NP") << channel;
    EXPECT_EQ(Call([&](auto done) { bob.chat->SetDefaultChannel(channel, done); }).error, "NP") << channel;
    // An empty list alone could also mean an empty channel, so the error is what shows the
    // refusal.
    std::string error;
    EXPECT_THAT(ListOf([&](auto done) { bob.chat->GetUsersInChannel(channel, done); }, &error), IsEmpty());
    EXPECT_EQ(error, "NP");
  }
  EXPECT_EQ(asked.front(), (std::pair<std::string, std::string>{"ann", "KRM_TEAM_7"}));
  // Channels are listed by name in byte order, not in the order joined: ann joined KRM_TEAM_7
  // first, and "KRM_ROOM_3" precedes "KRM_Region_12" because a capital O sorts before a small e.
  EXPECT_THAT(MyChannels(ann), ElementsAre("KRM_ROOM_3", "KRM_Region_12", "KRM_TEAM_7"));
  // Only the open channels are left, so none of bob's refused attempts made him a member.
  EXPECT_THAT(MyChannels(bob), ElementsAre("Clan of Ann", "KRM_DefaultRegion", "KRM_World"));
}

TEST_F(ChatModuleTest, ChannelNamesAreOneTo64BytesOfUtf8WithoutControlCharacters) {
  ChatUser& ann = SignIn("ann");
  struct Case {
    std::string name;
    bool valid;
  };
  // The name with a NUL needs its length of 5 given: built from the bare literal it would end at
  // the NUL and become the valid name "nul". The two cases of 64 and 65 bytes sit on either side
  // of the limit.
  const std::vector<Case> cases = {
      {"", false},
      {std::string(64, 'c'), true},
      {std::string(65, 'c'), false},
      {"tab\there", false},
      {std::string("nul\0x", 5), false},
      {"del\x7F", false},
      {"caf\xC3\xA9 talk", true},
      {"caf\xE9 talk", false},
      {"overlong \xC0\xAF", false},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Join(ann, c.name);
    EXPECT_EQ(outcome.ok, c.valid) << c.name;
    if (!c.valid) {
      EXPECT_EQ(outcome.error, "IR") << c.name;
    }
  }
}

TEST_F(ChatModuleTest, AUserJoinsAtMost32ChannelsAndMayRejoinOneHeIsIn) {
  ChatUser& ann = SignIn("ann");
  // Fills the allowance exactly, with names from "ch0" up, so the next new name is the first one
  // over it.
  for (std::size_t i = 0; i < ChatModule::MaxChannelsPerUser; ++i) {
    ASSERT_TRUE(Join(ann, "ch" + std::to_string(i)).ok) << i;
  }
  const Outcome oneMore = Join(ann, "one-more");
  EXPECT_FALSE(oneMore.ok);
  EXPECT_EQ(oneMore.error, "IR");
  // A refused join must not leave an empty channel behind, since there would be no last member
  // whose leaving removes it.
  EXPECT_EQ(module->GetChannel("one-more"), nullptr);
  // Allowed at the limit because it adds no membership; a check that counted before looking for an
  // existing membership would refuse it.
  EXPECT_TRUE(Join(ann, "ch0").ok);
}

TEST_F(ChatModuleTest, OnlySignedInUsersChatUnderTheirAccountNames) {
  // Connected but not signed in, so the master has no account name to chat under.
  ChatUser& stranger = Chatter(master.Connect());
  const Outcome join = Join(stranger, "KRM_World");
  EXPECT_FALSE(join.ok);
  EXPECT_EQ(join.error, "YMSF");
  EXPECT_EQ(ListOf([&](auto done) { stranger.chat->GetMyChannels(done); }).size(), 0u);

  ChatUser& ann = SignIn("ann");
  // Even a signed-in user may not pick a name: it comes from the account, and another one would
  // let her speak as somebody else.
  const Outcome pick = Call([&](auto done) { ann.chat->PickUsername("queen", done); });
  EXPECT_FALSE(pick.ok);
  EXPECT_EQ(pick.error, "IR");
}

TEST_F(ChatModuleTest, AChatSuspendedAccountListensButCannotSend) {
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");
  ASSERT_TRUE(Join(ann, "KRM_World").ok);
  ASSERT_TRUE(Join(bob, "KRM_World").ok);
  // Set while bob is signed in and already a member, so the suspension has to be read at each send
  // and not just at sign-in or on joining.
  master.Auth().GetLoggedInUser("bob")->AccountData()->SetIsChatSuspended(true);

  // Both sends have finished before the loop body starts, since the list is built first.
  for (const Outcome& refused : {Say(bob, "KRM_World", "spam"),
                                 Call([&](auto done) { bob.chat->SendPrivateMessage("ann", "spam", done); })}) {
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "NP");
  }
  ASSERT_TRUE(Say(ann, "KRM_World", "quiet please").ok);
  // bob still receives, so the suspension stops his sending without ending his membership.
  ASSERT_TRUE(master.Pump([&] { return bob.lines.size() == 1; }));
  Sync(ann);
  // The one line is ann's own, echoed to her as a member; either of bob's lines would have made it
  // two.
  EXPECT_EQ(ann.lines.size(), 1u);
}

// The host's own families of members-only names, and members only a slow look-up knows.
class ChatHostChannelsTest : public ChatFixture {
 protected:
  // One question to the slow look-up, with the means to answer it whenever the test chooses.
  struct Asked {
    std::string user;
    std::string channel;
    ChatModule::MembershipAnswer answer;
  };

  // The base constructor has already made the master and set `module`, so the hooks can be put in
  // place here, before any user signs in.
  ChatHostChannelsTest() {
    module->RestrictedPrefixes = {"Team_", "Region_", "Clan_"};
    // ann belongs to everything but the "Clan_" names. rfind from position 0 tests only the start:
    // "Clan_Ann" gives 0 and is denied, while "Team_7" gives npos and is admitted. That leaves the
    // clans for the slow look-up to decide.
    module->IsMember = [](IUserExtension& user, const std::string& channel) {
      return user.Username() == "ann" && channel.rfind("Clan_", 0) != 0;
    };
  }
  // Called only by the tests that want a slow look-up; it keeps the answer function instead of
  // running it, so the request stays open.
  void Slow() {
    module->IsMemberAsync = [this](IUserExtension& user, const std::string& channel,
                                   ChatModule::MembershipAnswer answer) {
      asked.push_back({user.Username(), channel, std::move(answer)});
    };
  }

  // Starts the operation, and once the look-up is asked (the request waiting meanwhile)
  // answers it with `member`.
  Outcome Answered(const std::function<void(HrxChatClient::SuccessCallback)>& operation, bool member) {
    // Declared before the operation starts, because the callback writes to it during the pumps
    // below.
    std::optional<Outcome> got;
    const std::size_t before = asked.size();
    operation([&](bool ok, const std::optional<std::string>& error) { got = Outcome{ok, error.value_or("")}; });
    EXPECT_TRUE(master.Pump([&] { return asked.size() > before; }));
    // Without a new question, back() would be an older one, or nothing at all if the list is
    // empty.
    if (asked.size() == before) return Outcome{false, "not asked"};
    // An answer that came this early could not have depended on the look-up.
    EXPECT_FALSE(got.has_value()) << "answered before the look-up";
    asked.back().answer(member);
    master.Pump([&] { return got.has_value(); });
    return got.value_or(Outcome{false, "no answer"});
  }
  // The same steps as Answered for a request that returns a list. `error` is written without a
  // check and so must not be null.
  std::vector<std::string> AnsweredList(ChatUser& user, const std::string& channel, bool member, std::string* error) {
    std::optional<std::vector<std::string>> got;
    const std::size_t before = asked.size();
    user.chat->GetUsersInChannel(channel, [&](const std::vector<std::string>& list, const std::optional<std::string>& e) {
      got = list;
      *error = e.value_or("");
    });
    EXPECT_TRUE(master.Pump([&] { return asked.size() > before; }));
    if (asked.size() == before) return {};
    asked.back().answer(member);
    master.Pump([&] { return got.has_value(); });
    return got.value_or(std::vector<std::string>{});
  }

  // Entries stay after they are answered, so the size counts every question asked so far; the
  // helpers compare sizes to notice a new one.
  std::vector<Asked> asked;
};

// Prefixes match exactly, with letter case and underscore: "Team_7" is restricted, while "Teams"
// and "team_7" are open to anyone.
TEST_F(ChatHostChannelsTest, TheHostsPrefixesAreMembersOnlyAsTheBuiltInOnes) {
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");
  // The last name has a built-in prefix that is not in the host's list, so setting
  // RestrictedPrefixes adds to the built-in ones and doesn't replace them.
  for (const char* channel : {"Team_7", "Region_12", "KRM_TEAM_7"}) {
    EXPECT_TRUE(Join(ann, channel).ok) << channel;
    EXPECT_EQ(Join(bob, channel).error, "NP") << channel;
    EXPECT_EQ(Call([&](auto done) { bob.chat->SetDefaultChannel(channel, done); }).error, "NP") << channel;
    std::string error;
    EXPECT_THAT(ListOf([&](auto done) { bob.chat->GetUsersInChannel(channel, done); }, &error), IsEmpty());
    EXPECT_EQ(error, "NP") << channel;
  }
  // Without a slow look-up, IsMember alone decides.
  EXPECT_EQ(Join(ann, "Clan_Ann").error, "NP");
  // Only the prefixes: names that merely look alike stay open.
  for (const char* open : {"World", "Clan of Ann", "Teams", "team_7"}) EXPECT_TRUE(Join(bob, open).ok) << open;
  EXPECT_THAT(MyChannels(ann), ElementsAre("KRM_TEAM_7", "Region_12", "Team_7"));
}

TEST_F(ChatHostChannelsTest, ASlowLookUpAnswersJoinsListsAndDefaultsWhenItComesBack) {
  Slow();
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");
  // IsMember denies ann every "Clan_" name, so only the look-up's yes can have let her in.
  ASSERT_TRUE(Answered([&](auto done) { ann.chat->JoinChannel("Clan_Ann", done); }, true).ok);
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].user, "ann");
  EXPECT_EQ(asked[0].channel, "Clan_Ann");
  EXPECT_THAT(module->GetChannel("Clan_Ann")->Users(), ElementsAre("ann"));

  const Outcome refused = Answered([&](auto done) { bob.chat->JoinChannel("Clan_Ann", done); }, false);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "NP");
  EXPECT_EQ(Answered([&](auto done) { bob.chat->SetDefaultChannel("Clan_Ann", done); }, false).error, "NP");
  std::string error;
  EXPECT_THAT(AnsweredList(bob, "Clan_Ann", false, &error), IsEmpty());
  EXPECT_EQ(error, "NP");
  EXPECT_TRUE(ann.joined.empty()) << "bob never joined";
  // Uses Say and not Answered: a line is judged by whether the sender is in the channel. Had it
  // opened a look-up, nobody would have answered and the error would be "no answer".
  EXPECT_EQ(Say(bob, "Clan_Ann", "hi").error, "NP");

  // ann is already in the channel, and still her request waits for a look-up: being inside doesn't
  // replace the membership check for lists or defaults.
  EXPECT_THAT(AnsweredList(ann, "Clan_Ann", true, &error), ElementsAre("ann"));
  EXPECT_EQ(error, "");
  ASSERT_TRUE(Answered([&](auto done) { ann.chat->SetDefaultChannel("Clan_Ann", done); }, true).ok);
  ASSERT_TRUE(Say(ann, "", "to my clan").ok);
  Sync(ann);
  ASSERT_EQ(ann.lines.size(), 1U);
  EXPECT_EQ(ann.lines[0].Receiver, "Clan_Ann");

  // Members IsMember admits are not looked up; names that are not restricted neither.
  const std::size_t before = asked.size();
  // Two ways past the look-up: ann is admitted to "Team_7" by IsMember, and "World" has no
  // restricted prefix, so bob needs no membership.
  EXPECT_TRUE(Join(ann, "Team_7").ok);
  EXPECT_TRUE(Join(bob, "World").ok);
  EXPECT_EQ(asked.size(), before);
}

TEST_F(ChatHostChannelsTest, APeerGoneBeforeTheAnswerIsDroppedQuietly) {
  Slow();
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");
  ASSERT_TRUE(Join(ann, "World").ok);
  ASSERT_TRUE(Join(bob, "World").ok);
  // The callback ignores its arguments, as the connection is closed before the look-up is
  // answered.
  ann.chat->JoinChannel("Clan_Ann", [](bool, const std::optional<std::string>&) {});
  ASSERT_TRUE(master.Pump([&] { return asked.size() == 1; }));
  ann.client->socket->Disconnect();
  // bob's notice shows that the master has dealt with the disconnect, so the answer that follows
  // surely comes too late.
  ASSERT_TRUE(master.Pump([&] { return !bob.left.empty(); }));
  // A yes for a user who has gone must neither create the channel nor put her back among the
  // members.
  asked[0].answer(true);
  EXPECT_EQ(module->GetChannel("Clan_Ann"), nullptr);
  EXPECT_THAT(module->GetChannel("World")->Users(), ElementsAre("bob"));
}

TEST_F(ChatHostChannelsTest, AUserHasAtMostFourLookUpsUnderWay) {
  Slow();
  ChatUser& bob = SignIn("bob");
  // One request more than the limit. The callbacks write into this vector by index, so its size
  // must not change while they can still run.
  std::vector<std::optional<Outcome>> got(ChatModule::MaxPendingChecksPerUser + 1);
  for (std::size_t i = 0; i < got.size(); ++i) {
    bob.chat->JoinChannel("Clan_" + std::to_string(i), [&got, i](bool ok, const std::optional<std::string>& error) {
      got[i] = Outcome{ok, error.value_or("")};
    });
  }
  // Only the last request is answered so far; the earlier ones are waiting for their look-ups.
  ASSERT_TRUE(master.Pump([&] { return got.back().has_value(); }));
  EXPECT_EQ(got.back()->error, "IR");
  // The refused request never reached the look-up, so the limit also caps the questions put to the
  // host.
  ASSERT_EQ(asked.size(), ChatModule::MaxPendingChecksPerUser);
  // Answering must not start a new look-up, as that would add to the vector this loop is walking.
  for (Asked& look : asked) look.answer(true);
  ASSERT_TRUE(master.Pump([&] { return std::all_of(got.begin(), got.end(), [](auto& o) { return o.has_value(); }); }));
  // Stops before the last entry, which is the one refused.
  for (std::size_t i = 0; i + 1 < got.size(); ++i) EXPECT_TRUE(got[i]->ok) << i;
  // Answered, they no longer count.
  EXPECT_TRUE(Answered([&](auto done) { bob.chat->JoinChannel("Clan_more", done); }, true).ok);
}

}  // namespace
}  // namespace Vessik::MasterServer::Testing
