// The client's battle-pass cache: the master's part pushes change one part each and raise
// only their events; an unknown pass changes nothing.

#include <gtest/gtest.h>

#include "client/playerdata/operations/battle_pass_manager.h"
#include "playerdata/korvane_op_code.h"
#include "client/session/session_fixture.h"

namespace Korvane::Testing {
namespace {

using Vessik::Networking::IncommingMessage;
using Vessik::Networking::IncommingMessagePtr;

// Like the battle-data helper, this takes the size before moving the bytes. The code is a
// parameter because the season and the single pass have different pushes.
IncommingMessagePtr PushOf(std::int16_t code, std::vector<std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  return std::make_shared<IncommingMessage>(code, std::weak_ptr<Vessik::Networking::IPeer>{}, std::move(bytes), 0, size);
}

// "ab", level 3, experience 4, pass "p" bought with levels 1 and 2 claimed.
const std::vector<std::uint8_t> kRecord = {2, 0, 'a', 'b', 3, 4, 1, 1, 0, 'p', 1, 2, 1, 2};

TEST(BattlePassManagerTest, TheRecordsFormAndPartPushes) {
  ClientWorld client;
  client.Do([&] {
    PlayerBattlePassSeasonData record;
    // Reading and writing back must give the same bytes, which fixes the field order and the
    // two-byte string length, low byte first. This whole form has no flags byte, unlike the pushes
    // below.
    engine::NetworkReader reader(kRecord);
    record.Deserialize(reader);
    ASSERT_FALSE(reader.Failed());
    EXPECT_EQ(record.Serialize(), kRecord);

    auto& cache = PlayerBattlePassManager::instance();
    std::vector<std::string> heard;
    cache.onLevelingDataUpdated.Subscribe([&] { heard.push_back("level"); });
    cache.onExpDataUpdated.Subscribe([&] { heard.push_back("exp"); });
    cache.onPuchasedInfoUpdated.Subscribe([&](const std::string& id) { heard.push_back("bought " + id); });
    cache.onRewardedLevelsUpdated.Subscribe([&](const std::string& id) { heard.push_back("claimed " + id); });
    cache.SetPlayerBattlePassSeasonData(record);
    // The level arrives as 3, yet "level" is not heard: storing a whole record reports the
    // experience, then the purchase and the claims of its pass.
    EXPECT_EQ(heard, (std::vector<std::string>{"exp", "bought p", "claimed p"}));

    struct Case {
      const char* what;
      std::int16_t code;
      std::vector<std::uint8_t> body;
      std::vector<std::string> events;
    };
    // The season rows start at level 3 from the record: {1, 3, 9} keeps it and raises only "exp",
    // while {1, 4, 0} raises both. A pass body opens with the identifier, then a flags byte: 1 for
    // the bought flag, 2 for the claimed levels. So {1, 0, 'p', 2, 1, 7} is pass "p", claims only,
    // one level, 7.
    const Case cases[] = {
        {"season push without flags", KorvaneOpCode::ClientRefreshPlayerBattlePassSeasonData, {0}, {}},
        {"season push of the same level", KorvaneOpCode::ClientRefreshPlayerBattlePassSeasonData, {1, 3, 9}, {"exp"}},
        {"season push of a higher level", KorvaneOpCode::ClientRefreshPlayerBattlePassSeasonData, {1, 4, 0}, {"level", "exp"}},
        {"both parts of an unknown pass", KorvaneOpCode::ClientRefreshPlayerBattlePassData, {1, 0, 'P', 3, 0, 1, 5}, {}},
        {"the bought flag", KorvaneOpCode::ClientRefreshPlayerBattlePassData, {1, 0, 'p', 1, 0}, {"bought p"}},
        {"the claimed levels", KorvaneOpCode::ClientRefreshPlayerBattlePassData, {1, 0, 'p', 2, 1, 7}, {"claimed p"}},
    };
    for (const Case& c : cases) {
      heard.clear();
      // The handlers are called directly, so the test itself must match each code to the handler
      // that reads its body form.
      if (c.code == KorvaneOpCode::ClientRefreshPlayerBattlePassSeasonData) {
        cache.OnRefreshSeasonData(PushOf(c.code, c.body));
      } else {
        cache.OnRefreshPassData(PushOf(c.code, c.body));
      }
      EXPECT_EQ(heard, c.events) << c.what;
    }
    EXPECT_EQ(cache.GetLevelingData().level, 4U);
    // The push carried a bought flag of 0, so "bought p" announces that the flag was refreshed and
    // not that the pass is owned.
    EXPECT_FALSE(cache.IsEpicPassOwned("p"));
    // The pushed list replaces the record's {1, 2}; it is not merged into it.
    EXPECT_EQ(cache.GetRewardedLevels("p"), std::vector<std::uint32_t>{7});
    EXPECT_FALSE(cache.IsEpicPassOwned("P")) << "identifiers differing in case are different passes";
    EXPECT_TRUE(cache.GetRewardedLevels("P").empty());
  });
}

}  // namespace
}  // namespace Korvane::Testing
