// Fill-in players: they arrive one per cooldown until the match holds the desired count,
// leave newest first when humans join, borrow a profile from the master when it gives one,
// and vanish when a human plays under the same name.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "masterserver/net/endian_bit_converter.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/pvp_game_rule.h"
#include "match/scripted_master.h"

namespace {

using Korvane::GameManager;
using Korvane::PvpGameRule;
using match_test::MatchWorlds;

using match_test::kServer;
// Runs a server and up to five clients in steps of 0.05 s, so 20 steps make a second and a limit
// of 2000 covers 100 s of match time. Tests start from FillingRule, join humans, and step until
// the rule's list of fill-ins or the scripted master's request log shows what they wait for. That
// list keeps an entry after its player is gone, so entries and living fill-ins are counted
// separately. Time is read from the server's clock, and checks on it allow for the length of a
// frame.
constexpr double kFillInFrame = 0.05;

// Six desired players leave room for four fill-ins beside two humans, or one beside five. The
// single name makes an invented profile easy to recognise.
std::shared_ptr<PvpGameRule> FillingRule() {
  auto rule = std::make_shared<PvpGameRule>();
  rule->enableSpawningFakePlayer = true;
  rule->desiredPlayerCount = 6;
  rule->minPlayerCountToStart = 99;  // fill-ins come while the match waits too
  rule->nameList = {"Nomad"};
  return rule;
}

class FillIns : public ::testing::Test {
 protected:
  // The static_cast relies on the server having been started with a PvpGameRule, as FillingRule
  // provides.
  PvpGameRule& Rule() { return *static_cast<PvpGameRule*>(m.Manager(kServer)->gameRule()); }
  int Fakes() { return static_cast<int>(Rule().fakePlayers().size()); }
  // Get() gives null once the player object is gone, while the entry stays in the list that
  // Fakes() counts.
  int LiveFakes() {
    int n = 0;
    for (const auto& f : Rule().fakePlayers())
      if (f.Get()) ++n;
    return n;
  }
  float Now() { return m.In(kServer, [] { return engine::Time::time(); }); }

  MatchWorlds m{5};
};

TEST_F(FillIns, OneArrivesPerCooldownUntilTheMatchIsFullAndTheNewestLeaveWhenHumansJoin) {
  m.StartServer(FillingRule());
  m.Join(1, "alpha");
  m.Join(2, "bravo");
  const float created = Now();
  std::vector<float> arrivals;
  ASSERT_TRUE(m.d.RunUntil(
      [&] {
        // Records at most one arrival per frame. If two came together, the second would be noted
        // one frame later, and its gap of 0.05 s would fail the lower bound below.
        if (Fakes() > static_cast<int>(arrivals.size())) arrivals.push_back(Now());
        return arrivals.size() == 4;
      },
      2000, kFillInFrame));
  EXPECT_GE(arrivals[0] - created, 5.0f - kFillInFrame);
  // The cooldown lies between 5 and 15 s; with the frame slack, gaps from 4.95 to 15.1 s pass.
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    EXPECT_GE(arrivals[i] - arrivals[i - 1], 5.0f - kFillInFrame) << i;
    EXPECT_LE(arrivals[i] - arrivals[i - 1], 15.0f + 2 * kFillInFrame) << i;
  }
  // 400 steps are 20 s, longer than the longest cooldown, so a fifth fill-in would have had time
  // to appear.
  for (int i = 0; i < 20 * 20; ++i) m.d.Step(kFillInFrame);
  EXPECT_EQ(Fakes(), 4) << "6 desired: 2 humans and 4 fill-ins";
  EXPECT_EQ(m.In(1, [] { return Korvane::PlayerProperties::playerPropertiesList().size(); }), 6u)
      << "clients see the fill-ins as players";
  auto* newest = Rule().fakePlayers().back().Get();
  EXPECT_TRUE(newest->isFake());
  EXPECT_TRUE(newest->isFakeData()) << "no master: an invented profile";
  EXPECT_EQ(newest->playerName(), "Nomad");
  EXPECT_GE(newest->level(), 1u);
  EXPECT_LE(newest->level(), 4u);

  // Remembered before the joins, to prove that the oldest fill-in is the one that stays.
  const auto first = Rule().fakePlayers()[0].Get();
  m.Join(3, "charlie");
  m.Join(4, "delta");
  m.Join(5, "echo");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.In(kServer, [] { return GameManager::instance()->GetPlayerCount(); }) == 5; },
                           200, kFillInFrame));
  // The wait above ends when the fifth human is counted; this step lets the rule respond. With 6
  // desired and 5 humans, one fill-in remains.
  m.d.Step(kFillInFrame);
  EXPECT_EQ(Fakes(), 1) << "the three newest leave in one frame";
  EXPECT_EQ(Rule().fakePlayers()[0].Get(), first);
}

TEST_F(FillIns, ABorrowedProfileComesFromTheMasterAndAHumanOfTheSameNameMakesItVanish) {
  auto master = std::make_shared<match_test::ScriptedMaster>();
  Korvane::PlayerData borrowed;
  borrowed.Username = "delta";
  borrowed.CharacterType = Korvane::CharacterType::Female;
  borrowed.Country = static_cast<Korvane::Country>(7);
  borrowed.LevelingData->level = 11;
  // Each pair is an item id and its level. The levels 4 and 1 are not 0, so the check on the
  // helmet shows that the account's level is not carried over.
  borrowed.InventoryData->items = {{101, 4}, {42, 1}};  // an automatic rifle and a helmet
  master->randomPlayer = borrowed;
  auto rule = FillingRule();
  auto presets = std::make_shared<Korvane::PlayerInventoryDataList>();
  presets->fakePlayerInventoryDatas.resize(1);
  // The account does not own this vest, so finding it on the fill-in proves that the preset
  // contributed.
  presets->fakePlayerInventoryDatas[0].vest = {m.Item<Korvane::VestItem>(kServer, 31), 0};
  presets->randomizeInventoryProbability = 0;
  rule->playerInventoryDataList = presets;
  m.StartServer(rule);
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return Fakes() == 1; }, 2000, kFillInFrame));

  // Valid until the human delta joins below and this player vanishes, so its checks all come
  // first.
  auto* fake = Rule().fakePlayers()[0].Get();
  EXPECT_EQ(fake->playerName(), "delta");
  EXPECT_FALSE(fake->isFakeData());
  EXPECT_EQ(fake->level(), 11u);
  EXPECT_EQ(fake->country(), 7);
  EXPECT_EQ(fake->characterType(), 2);
  // Dressed from the account's own items, with the preset's pieces added to them.
  const auto& worn = *fake->playerInventoryData();
  EXPECT_EQ(worn.vest.item, m.Item<Korvane::VestItem>(kServer, 31));
  EXPECT_EQ(worn.helmet.item, m.Item<Korvane::HelmetItem>(kServer, 42));
  EXPECT_EQ(worn.helmet.itemLevel, 0u) << "every borrowed piece at level 0";
  EXPECT_EQ(worn.primaryWeapon.weapon, m.Item<Korvane::GenericWeaponItem>(kServer, 101));
  EXPECT_EQ(worn.bag.item, nullptr) << "the account owns no bag";
  const auto asked = master->Of(Korvane::MasterOperationCodes::GetRandomPlayerData);
  ASSERT_EQ(asked.size(), 1u);
  // The size is checked before ToInt32 reads four bytes from the body.
  ASSERT_EQ(asked[0].body.size(), 4u) << "a bare big-endian int";
  const std::int32_t minLevel = Vessik::Networking::EndianBitConverter::Big.ToInt32(asked[0].body, 0);
  EXPECT_GE(minLevel, 5);
  EXPECT_LE(minLevel, 9);
  EXPECT_EQ(master->Of(Korvane::MasterOperationCodes::GetPlayerClanData).size(), 1u)
      << "a borrowed profile asks for its clan before it spawns";

  m.Join(2, "delta");
  ASSERT_TRUE(m.d.RunUntil([&] { return LiveFakes() == 0; }, 100, kFillInFrame));
  EXPECT_EQ(Fakes(), 1) << "the entry stays and keeps counting";
  // The vanished player's entry still counts, so the next arrival makes two and sits at index 1.
  ASSERT_TRUE(m.d.RunUntil([&] { return Fakes() == 2; }, 2000, kFillInFrame));
  EXPECT_TRUE(Rule().fakePlayers()[1].Get()->isFakeData())
      << "the master's account is in the match already: an invented profile";
}

// The master keeps offering the same profile. The first attempt fails for want of a loadout; the
// second asks again, is offered delta once more and falls back to an invented player.
TEST_F(FillIns, AProfileThatCannotBeDressedWaitsItsCooldownAndTheNextFillInIsInvented) {
  auto master = std::make_shared<match_test::ScriptedMaster>();
  Korvane::PlayerData borrowed;
  borrowed.Username = "delta";
  borrowed.InventoryData->items = {{101, 0}};
  master->randomPlayer = borrowed;
  // No preset loadouts: a borrowed profile cannot be dressed.
  m.StartServer(FillingRule());
  m.Join(1, "alpha");
  const auto asked = [&] { return master->Of(Korvane::MasterOperationCodes::GetRandomPlayerData).size(); };
  ASSERT_TRUE(m.d.RunUntil([&] { return asked() == 1; }, 2000, kFillInFrame));
  const float failed = Now();
  ASSERT_TRUE(m.d.RunUntil([&] { return Fakes() == 1; }, 2000, kFillInFrame));
  EXPECT_GE(Now() - failed, 5.0f - kFillInFrame) << "the failed attempt waits a full cooldown";
  EXPECT_EQ(asked(), 2u) << "one request per attempt, none in between";
  auto* fake = Rule().fakePlayers()[0].Get();
  EXPECT_TRUE(fake->isFakeData()) << "the profile that could not be dressed is not borrowed again";
  EXPECT_EQ(fake->playerName(), "Nomad");
  // Twenty more seconds: at most a few attempts, never one per frame.
  const std::size_t before = asked();
  for (int i = 0; i < 20 * 20; ++i) m.d.Step(kFillInFrame);
  // With at least 5 s between attempts, 20 s hold no more than four; asking in each frame would
  // make 400 requests.
  EXPECT_LE(asked() - before, 4u);
}

TEST_F(FillIns, InventedFillInsTakeNamesNobodyInTheMatchPlaysUnder) {
  auto rule = FillingRule();
  // One of the five names belongs to the human alpha, which leaves exactly four for the four
  // fill-ins. A repeated name would shrink the set below and fail the comparison.
  rule->nameList = {"Nomad", "Viper", "alpha", "Raven", "Falcon"};
  m.StartServer(rule);
  m.Join(1, "alpha");
  m.Join(2, "bravo");
  ASSERT_TRUE(m.d.RunUntil([&] { return Fakes() == 4; }, 4000, kFillInFrame));
  std::set<std::string> names;
  for (const auto& fake : Rule().fakePlayers()) names.insert(fake.Get()->playerName());
  EXPECT_EQ(names, (std::set<std::string>{"Nomad", "Viper", "Raven", "Falcon"}));
}

TEST_F(FillIns, AnAnswerThatComesAfterTheMatchIsGoneIsDropped) {
  auto master = std::make_shared<match_test::ScriptedMaster>();
  master->randomPlayer = Korvane::PlayerData::GuestData();
  m.StartServer(FillingRule());
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return !master->Of(Korvane::MasterOperationCodes::GetRandomPlayerData).empty(); },
                           2000, kFillInFrame));
  // Destroys the match as soon as the request is seen, while the answer is still outstanding; the
  // steps after it give that answer time to arrive.
  m.In(kServer, [] { engine::Object::DestroyImmediate(GameManager::instance()); });
  m.Steps(10);
  // The one player left in the list is alpha.
  EXPECT_EQ(m.In(kServer, [] { return Korvane::PlayerProperties::playerPropertiesList().size(); }), 1u)
      << "no fill-in spawns for a match that has ended";
}

}  // namespace
