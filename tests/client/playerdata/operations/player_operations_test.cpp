// The client's player-data and stage operations: their exact request bodies, what each
// reports when the connection is down or the master refuses, and the stage list's updates.

#include <gtest/gtest.h>

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/player_operations.h"
#include "client/session/session_fixture.h"
#include "content/items/databases.h"

namespace Korvane::Testing {
namespace {

using Vessik::Networking::IncommingMessage;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;

// Both handlers are swapped for ones that keep the raw request bytes and then refuse, so one round
// trip shows what the client sent and how each operation passes a refusal on.
TEST(PlayerOperationsTest, RequestsCarryTheirExactBodies) {
  SessionFixture f;
  std::map<std::int16_t, std::vector<std::uint8_t>> sent;
  for (const std::int16_t code : {KorvaneOpCode::SetCharacterInfo, KorvaneOpCode::GetRandomPlayerData}) {
    // The op code is captured by value because the handler runs long after the loop variable is
    // gone; the map is captured by reference so the test can read what arrived.
    f.ReplaceHandler(code, [&sent, code](const IncommingMessagePtr& message) {
      sent[code].assign(message->AsBytes().begin(), message->AsBytes().end());
      // The refusal carries no body, which is what makes the client fall back to the text "Unknown
      // error" expected below.
      message->Respond(ResponseStatus::Failed);
    });
  }
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  int answered = 0;
  std::optional<std::string> reportError;
  client.Do([&] {
    // A callback adds to the count only when it hears a failure, so reaching 2 proves that both
    // operations were refused and not merely answered.
    PlayerDataOperations::SetCharacterInfo(2, 17, [&](bool ok, const OptionalText&) { answered += ok ? 0 : 1; });
    PlayerDataOperations::GetRandomPlayerData(10, [&](const PlayerData* record, const OptionalText& error) {
      answered += record ? 0 : 1;
      EXPECT_EQ(error, "Unknown error") << "a refusal without text";
    });
  });
  ASSERT_TRUE(f.Pump([&] { return answered == 2; }));
  // Each integer takes four bytes, high byte first: 2 becomes 0, 0, 0, 2 and 17 becomes 0, 0, 0,
  // 0x11.
  EXPECT_EQ(sent[KorvaneOpCode::SetCharacterInfo], (std::vector<std::uint8_t>{0, 0, 0, 2, 0, 0, 0, 0x11}));
  EXPECT_EQ(sent[KorvaneOpCode::GetRandomPlayerData], (std::vector<std::uint8_t>{0, 0, 0, 0x0A}));
}

// Nothing is pumped here: the callbacks have to run inside the calls themselves, so the results
// can be compared in the same block.
TEST(PlayerOperationsTest, WithoutAConnectionEachOperationCallsBackAtOnceWithItsOwnAnswer) {
  ClientWorld client;
  client.Do([&] {
    std::vector<std::pair<bool, OptionalText>> heard;
    const auto record = [&](bool ok, const OptionalText& error) { heard.emplace_back(ok, error); };
    PlayerDataOperations::SetCharacterInfo(1, 1, record);
    PlayerDataOperations::ReduceStamina("Ann", 5, record);
    PlayerDataOperations::SendReport("bug", "a@example.com", "t", "c", record);
    PlayerDataOperations::ChargeForFee("Ann", CurrencyAmount{}, record);
    // The pairs stand in call order. SetCharacterInfo reports a failure without text, while the
    // other three report "IO", so a caller cannot rely on a text being there.
    const std::vector<std::pair<bool, OptionalText>> expected = {
        {false, std::nullopt}, {false, "IO"}, {false, "IO"}, {false, "IO"}};
    EXPECT_EQ(heard, expected);

    // The flag is needed because expectations inside a callback that does not run would pass
    // unnoticed.
    bool called = false;
    PlayerDataOperations::GetPlayerData("Ann", [&](const PlayerData* data, const OptionalText& error) {
      called = true;
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(error, std::nullopt);
    });
    EXPECT_TRUE(called);
  });
}

// Builds a push as the master would send it, with an empty peer since nobody is to be answered.
// The size is taken first because the vector is given away in the call that also needs its length.
IncommingMessagePtr Stages(std::vector<std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  return std::make_shared<IncommingMessage>(KorvaneOpCode::ClientRefreshAvailableStages,
                                            std::weak_ptr<Vessik::Networking::IPeer>{}, std::move(bytes), 0, size);
}

TEST(ClientStageManagerTest, PushesReplaceTheListAndABrokenOneKeepsIt) {
  ClientWorld client;
  client.Do([&] {
    ClientStageManager& stages = ClientStageManager::instance();
    int updates = 0;
    stages.onStageInfosUpdate.Subscribe([&] { ++updates; });
    // The first byte is the number of stages and the ids follow, so 2, 7, 9 means two stages, 7
    // and 9.
    stages.OnRefreshAvailableStages(Stages({2, 7, 9}));
    EXPECT_EQ(stages.availableStageIDs, (std::vector<std::uint32_t>{7, 9}));
    // Three ids are announced but one follows. The 1 that could still be read must not reach the
    // list.
    stages.OnRefreshAvailableStages(Stages({3, 1}));
    EXPECT_EQ(stages.availableStageIDs, (std::vector<std::uint32_t>{7, 9})) << "a truncated push changes nothing";
    // A count of zero is a valid push and empties the list, unlike the truncated one before it.
    stages.OnRefreshAvailableStages(Stages({0}));
    EXPECT_TRUE(stages.availableStageIDs.empty());
    // Three pushes came in but two were applied; the broken one raises no event.
    EXPECT_EQ(updates, 2);
    EXPECT_FALSE(stages.IsStageAvailable(nullptr));
  });
}

TEST(ClientStageManagerTest, AFailedRefreshKeepsTheListAndASuccessfulOneMatchesTheMaster) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Hal")).hadAccount);
  client.Do([&] {
    auto& stages = ClientStageManager::instance();
    // No refresh was asked for here: the list is already filled once the guest login is done.
    ASSERT_FALSE(stages.availableStageIDs.empty());
    // The cast gives null if the id is unknown or belongs to another kind of item, and a null
    // stage counts as not available, so the check below fails in that case too.
    const BaseStage* first =
        dynamic_cast<const BaseStage*>(StageDatabase::instance()->GetItemByID(stages.availableStageIDs[0]));
    EXPECT_TRUE(stages.IsStageAvailable(first));
  });
  // The lambda returns a copy, so the list kept here does not change along with the manager's.
  const auto before = client.Get([] { return ClientStageManager::instance().availableStageIDs; });
  // Replaced after the login, so that the list to be kept came from the master's own handler.
  f.ReplaceHandler(KorvaneOpCode::GetAvailableStages,
                   [](const IncommingMessagePtr& message) { message->Respond("ISE", ResponseStatus::Error); });
  // The optional tells "not answered yet" from "answered with false", which a plain bool could
  // not.
  std::optional<bool> refreshed;
  client.Do([&] { ClientStageManager::instance().RefreshAvailableStages([&](bool ok) { refreshed = ok; }); });
  ASSERT_TRUE(f.Pump([&] { return refreshed.has_value(); }));
  EXPECT_FALSE(*refreshed);
  EXPECT_EQ(client.Get([] { return ClientStageManager::instance().availableStageIDs; }), before);
}

}  // namespace
}  // namespace Korvane::Testing
