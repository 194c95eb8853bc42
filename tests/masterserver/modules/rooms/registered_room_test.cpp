// The master's record of one room, against a scripted game server on an in-process wire.
// Time is the test driver's: tokens lapse when the test moves the clock.

#include "masterserver/modules/rooms/registered_room.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/testing/driver.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/loopback_peer.h"

namespace Vessik::MasterServer {
namespace {

using Networking::IncommingMessagePtr;
using Networking::IPeer;
using Networking::LoopbackPeer;
using Networking::ResponseStatus;

// Both members stay empty until the room's callback runs, so a test can tell an unanswered request
// from a grant or a refusal.
struct Result {
  std::optional<RoomAccessPacket> access;
  std::optional<std::string> error;
};

// The room under test holds one end of wire_, and the handler on the other end plays its game
// server. Request carries a player's call through that pair and back, while the tests steer the
// outcome with holdAnswers and the clock.
class RegisteredRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wire_ = LoopbackPeer::CreatePair();
    wire_.second->MessageReceived().Subscribe([this](const IncommingMessagePtr& message) {
      if (message->OpCode() != Networking::HrxOpCodes::ProvideRoomAccessCheck) return;
      RoomAccessProvideCheckPacket check;
      // Recorded before the hold decision, so held requests count as asked too.
      checks.push_back(message->Deserialize(check));
      if (holdAnswers) {
        held.push_back(message);
      } else {
        Admit(message);
      }
    });
  }

  void MakeRoom(RoomOptions options) { room = std::make_shared<RegisteredRoom>(4, wire_.first, std::move(options)); }
  void MakeRoom(std::int32_t maxPlayers) {
    // The other options keep their defaults, among them the token period that the lapse tests
    // measure. A maximum of 0 means no limit.
    RoomOptions options;
    options.MaxPlayers = maxPlayers;
    MakeRoom(options);
  }

  // What the game servers of this system do: a fresh token per request.
  void Admit(const IncommingMessagePtr& message) {
    RoomAccessPacket access;
    // The counter goes up before use and runs on when a test makes another room: the first token
    // is "token-1", and none repeats within a test.
    access.Token = "token-" + std::to_string(++issued);
    access.RoomId = 4;
    message->Respond(access, ResponseStatus::Success);
  }

  void Flush() {
    // The game server's end is updated before the room's, so that a request is read before its
    // answer is looked for.
    for (int i = 0; i < 2; ++i) {
      wire_.second->Update();
      wire_.first->Update();
    }
  }

  std::shared_ptr<LoopbackPeer> NewPlayer() {
    auto pair = LoopbackPeer::CreatePair();
    // The room is given only one end; keeping the pair here holds the other end alive until the
    // fixture goes.
    players_.push_back(pair);
    return pair.first;
  }

  // Asks for access and lets the game server answer (a held answer leaves the result empty).
  Result Request(const std::shared_ptr<IPeer>& player) {
    // Shared with the callback because a held answer may come after this method has returned. The
    // caller gets a copy, which a late answer no longer changes.
    auto result = std::make_shared<Result>();
    room->GetAccess(player, [result](const RoomAccessPacket* access, const std::optional<std::string>& error) {
      if (access) result->access = *access;
      result->error = error;
    });
    Flush();
    return *result;
  }

  // A refusal is reported but does not stop the test: the caller goes on with an empty token.
  std::string Token(const std::shared_ptr<IPeer>& player) {
    Result result = Request(player);
    EXPECT_TRUE(result.access) << result.error.value_or("");
    return result.access ? result.access->Token : std::string();
  }

  bool Validate(const std::string& token) {
    std::shared_ptr<IPeer> peer;
    return room->ValidateAccess(token, peer);
  }

  // Moving the clock does not stand in for the sweep; tests that want lapsed tokens removed call
  // ClearTimedOutAccesses themselves.
  void PassRealTime(double seconds) {
    driver.AdvanceRealTime(seconds);
    driver.Step();
  }

  engine::testing::Driver driver;
  std::shared_ptr<RegisteredRoom> room;
  // Grows through the whole test, so tests compare its size before and after a call to see whether
  // the game server was asked.
  std::vector<RoomAccessProvideCheckPacket> checks;
  std::vector<IncommingMessagePtr> held;
  bool holdAnswers = false;
  int issued = 0;

 private:
  LoopbackPeer::Pair wire_;
  std::vector<LoopbackPeer::Pair> players_;
};

TEST_F(RegisteredRoomTest, CapacityCountsWaitingHoldingAndAdmittedPlayers) {
  struct Case {
    std::int32_t maxPlayers;
    int admitted, holding, waiting;
    bool full;
  };
  // With a maximum of 2, one admitted and one holding player make 1 + 1 = 2, which is full. With 3
  // the same two leave a place, and with 1 a single unanswered request already takes the only one.
  const std::vector<Case> cases = {
      {2, 1, 1, 0, true}, {0, 1, 1, 0, false}, {2, 1, 0, 0, false},
      {2, 0, 2, 0, true}, {1, 0, 0, 1, true},  {3, 1, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("max " + std::to_string(c.maxPlayers) + ", admitted " + std::to_string(c.admitted) + ", holding " +
                 std::to_string(c.holding) + ", waiting " + std::to_string(c.waiting));
    MakeRoom(c.maxPlayers);
    // Confirming the token turns its holder into an admitted player; the next loop skips that step
    // and so leaves players merely holding one.
    for (int i = 0; i < c.admitted; ++i) EXPECT_TRUE(Validate(Token(NewPlayer())));
    for (int i = 0; i < c.holding; ++i) Token(NewPlayer());
    holdAnswers = c.waiting > 0;
    for (int i = 0; i < c.waiting; ++i) Request(NewPlayer());
    // Released before the last request, which would otherwise stay unanswered and fail the cases
    // that have room left.
    holdAnswers = false;

    EXPECT_EQ(room->CanAccommodate(1), !c.full);
    const std::size_t asked = checks.size();
    Result last = Request(NewPlayer());
    if (c.full) {
      EXPECT_EQ(last.error, RegisteredRoom::RoomIsFull);
      EXPECT_EQ(checks.size(), asked) << "a full room must not ask its game server";
    } else {
      EXPECT_TRUE(last.access);
    }
  }
}

TEST_F(RegisteredRoomTest, RepeatedRequestsWaitOrGetTheSameTokenRenewed) {
  MakeRoom(0);
  auto ann = NewPlayer();

  holdAnswers = true;
  Result first = Request(ann);
  EXPECT_FALSE(first.access || first.error) << "answered before the game server did";
  // The second request is refused at once and does not join the first, which stays open until the
  // game server answers.
  EXPECT_EQ(Request(ann).error, RegisteredRoom::AlreadyRequested);
  holdAnswers = false;
  Admit(held.front());
  Flush();
  EXPECT_EQ(room->RequestsInProgressCount(), 0U);

  const std::string token = "token-1";
  PassRealTime(8);
  const std::size_t asked = checks.size();
  Result again = Request(ann);
  ASSERT_TRUE(again.access);
  EXPECT_EQ(again.access->Token, token);
  EXPECT_EQ(checks.size(), asked) << "a held token is given again without asking the game server";

  // 16 s after the first grant, 8 s after the renewal: still good.
  PassRealTime(8);
  // Counted from the first grant, 16 s would be past the period and this sweep would remove the
  // token. It survives because the repeated request started the period anew.
  room->ClearTimedOutAccesses();
  EXPECT_TRUE(Validate(token));
  EXPECT_EQ(Request(ann).error, RegisteredRoom::AlreadyInRoom);
}

TEST_F(RegisteredRoomTest, TokensAreGoodOnceAndLapse) {
  MakeRoom(0);
  auto ann = NewPlayer();
  auto bob = NewPlayer();
  const std::string annToken = Token(ann);
  const std::string bobToken = Token(bob);
  EXPECT_NE(annToken, bobToken);

  std::shared_ptr<IPeer> admitted;
  ASSERT_TRUE(room->ValidateAccess(annToken, admitted));
  EXPECT_EQ(admitted, ann);
  EXPECT_FALSE(Validate(annToken)) << "a token is good once";
  EXPECT_EQ(room->OnlineCount(), 1);

  // Ann's token is used up, so the count of 1 is Bob's alone. It is kept at 9.5 s and gone at 9.5
  // + 1 = 10.5 s.
  PassRealTime(9.5);
  room->ClearTimedOutAccesses();
  EXPECT_EQ(room->UnconfirmedCount(), 1U) << "lapsed early";
  PassRealTime(1);
  room->ClearTimedOutAccesses();
  EXPECT_FALSE(Validate(bobToken));

  // A lapsed token is refused even before the next sweep removes it.
  auto cal = NewPlayer();
  const std::string calToken = Token(cal);
  PassRealTime(10.5);
  EXPECT_FALSE(Validate(calToken));
}

TEST_F(RegisteredRoomTest, ATokenOfAPlayerWhoLeftTheMasterIsRefusedAndGone) {
  MakeRoom(0);
  auto ann = NewPlayer();
  const std::string token = Token(ann);
  ann->Disconnect("gone");
  // The peer is checked when the token is presented: the refusal also drops the token, so neither
  // count keeps a trace of the player.
  EXPECT_FALSE(Validate(token));
  EXPECT_EQ(room->UnconfirmedCount(), 0U);
  EXPECT_EQ(room->OnlineCount(), 0);
}

TEST_F(RegisteredRoomTest, PlayersJoinAndLeave) {
  MakeRoom(0);
  std::vector<IPeer*> joined, left;
  room->PlayerJoined().Subscribe([&](IPeer& p) { joined.push_back(&p); });
  room->PlayerLeft().Subscribe([&](IPeer& p) { left.push_back(&p); });
  auto ann = NewPlayer();
  ASSERT_TRUE(Validate(Token(ann)));
  EXPECT_EQ(joined, std::vector<IPeer*>{ann.get()});

  room->OnPlayerLeft(ann->Id() + 100);
  EXPECT_TRUE(left.empty()) << "nobody of that id was in the room";
  EXPECT_EQ(room->OnlineCount(), 1);

  room->OnPlayerLeft(ann->Id());
  EXPECT_EQ(left, std::vector<IPeer*>{ann.get()});
  EXPECT_EQ(room->OnlineCount(), 0);
  // The same request would be refused with AlreadyInRoom had the leaving not been recorded.
  EXPECT_TRUE(Request(ann).access) << "a player who left may come back";
}

TEST_F(RegisteredRoomTest, RefusalsOfTheGameServerReachThePlayer) {
  MakeRoom(0);
  auto ann = NewPlayer();
  holdAnswers = true;
  struct Case {
    std::vector<std::uint8_t> text;
    std::string expected;
  };
  // An empty refusal text is replaced with UnknownError, so the player gets a message either way.
  const std::vector<Case> cases = {{{'B', 'a', 'n'}, "Ban"}, {{}, RegisteredRoom::UnknownError}};
  for (const Case& c : cases) {
    Result result;
    room->GetAccess(ann, [&](const RoomAccessPacket* access, const std::optional<std::string>& error) {
      EXPECT_EQ(access, nullptr);
      result.error = error;
    });
    Flush();
    // The newest held message belongs to this case, as earlier ones stay in the list. Both cases
    // use the same player, so the second gets this far only if the first refusal freed her.
    held.back()->Respond(c.text, ResponseStatus::Failed);
    Flush();
    EXPECT_EQ(result.error, c.expected);
    EXPECT_EQ(room->RequestsInProgressCount(), 0U) << "a refusal must free the player for a new request";
  }
}

TEST_F(RegisteredRoomTest, GroupAccess) {
  MakeRoom(3);
  auto ann = NewPlayer();
  auto bob = NewPlayer();
  auto cid = NewPlayer();
  const std::string annToken = Token(ann);

  int called = 0;
  std::vector<std::shared_ptr<IPeer>> tooMany = {ann, bob, cid};
  // The whole group counts against the capacity, even a member who already holds a token: 1 held +
  // 3 asked is over 3, while the pair below makes 1 + 2 = 3 and fits. A refused group gets no
  // callbacks and its list is left alone.
  EXPECT_FALSE(room->GetMultipleAccesses(tooMany, {}, [&](auto&&...) { ++called; }));
  EXPECT_EQ(called, 0);
  EXPECT_EQ(tooMany.size(), 3U);

  std::vector<std::shared_ptr<IPeer>> group = {ann, bob};
  std::vector<std::pair<IPeer*, std::string>> answers;
  EXPECT_TRUE(room->GetMultipleAccesses(
      group, {0x01, 0x02},
      [&](const std::shared_ptr<IPeer>& peer, const RoomAccessPacket* access, const std::optional<std::string>& error) {
        answers.emplace_back(peer.get(), access ? access->Token : *error);
      }));
  ASSERT_EQ(answers.size(), 1U) << "the held token is answered at once";
  EXPECT_EQ(answers[0], std::make_pair(static_cast<IPeer*>(ann.get()), annToken));
  // The caller's list is changed: players answered from a held token are taken out, leaving those
  // the game server was asked about.
  EXPECT_EQ(group, std::vector<std::shared_ptr<IPeer>>{bob});
  Flush();
  ASSERT_EQ(answers.size(), 2U);
  EXPECT_EQ(answers[1].first, bob.get());
  EXPECT_EQ(checks.back().Data, (std::vector<std::uint8_t>{0x01, 0x02}));
}

TEST_F(RegisteredRoomTest, DestroyForgetsTokensAndSubscribers) {
  MakeRoom(0);
  auto ann = NewPlayer();
  const std::string token = Token(ann);
  holdAnswers = true;
  Result late;
  room->GetAccess(NewPlayer(), [&](const RoomAccessPacket* access, const std::optional<std::string>& error) {
    if (access) late.access = *access;
    late.error = error;
  });
  Flush();

  int destroyed = 0;
  room->Destroyed().Subscribe([&](RegisteredRoom& r) {
    EXPECT_EQ(&r, room.get());
    ++destroyed;
  });
  room->Destroy();
  // Destroying twice is allowed, and subscribers hear of it once.
  room->Destroy();
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(Validate(token));

  // The game server answers after its room is gone: the player gets no token of a dead room.
  room.reset();
  Admit(held.front());
  Flush();
  EXPECT_FALSE(late.access);
  EXPECT_EQ(late.error, std::string(SystemMsg::RoomDoesNotExist));
}

TEST_F(RegisteredRoomTest, ThePrivacyPropertyDecidesWhetherTheRoomIsListed) {
  struct Case {
    std::optional<std::string> value;
    bool optionsSay;
    bool listed;
  };
  // Only "true", in any case and with spaces around it, lists the room. Any other text, even "1"
  // or an empty one, hides it over IsPublic in the options, which decides only when the property
  // is absent.
  const std::vector<Case> cases = {
      {"True", false, true},  {"true", false, true},      {" TRUE ", false, true},
      {"false", true, false}, {"yes", true, false},       {"1", true, false},
      {"", true, false},      {std::nullopt, true, true}, {std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(absent)"));
    RoomOptions options;
    options.IsPublic = c.optionsSay;
    // Properties is optional and has to hold a map before the next line writes into it.
    options.Properties = Networking::StringMap{};
    if (c.value) (*options.Properties)[std::string(Networking::HrxDictKeys::IsPublic)] = *c.value;
    MakeRoom(options);
    EXPECT_EQ(room->Options().IsPublic, c.listed);
  }
}

}  // namespace
}  // namespace Vessik::MasterServer
