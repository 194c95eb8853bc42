// Fill-ins on the unit core: the player-against-player rule fills a room that lacks humans
// from the unit template data/ai/TestFakePlayer.prefab; each has a player record on every
// phone's board, fights as its record's player with its loadout's weapon, comes back 5 to 8 s
// after death (invulnerable for the rule's player duration), stays dead with auto-respawn off
// or once the match is over, and the newest leaves when a human joins.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/ai_test_unit.h"
#include "ai/ai_unit_templates.h"
#include "ai/fake_player.h"
#include "playerdata/player_inventory_data_list.h"
#include "content/items/weapons.h"
#include "engine/core/time.h"
#include "engine/prefs/files.h"
#include "match/match_worlds.h"
#include "match/pvp_game_rule.h"
#include "engine/nav/nav_test_support.h"

namespace fill_in_test {

using match_test::kServer;
using match_test::MatchWorlds;
constexpr double kFrame = 0.05;

class FillInsOnTheUnitCore : public ::testing::Test {
 protected:
  FillInsOnTheUnitCore()
      : m(2, nullptr, [](int world, engine::GameObject&) {
          std::string text;
          EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/ai/TestFakePlayer.prefab", text));
          EXPECT_TRUE(Korvane::LoadAIUnitTemplate("TestFakePlayer", text, "TestFakePlayer.prefab"));
          if (world == kServer) navtest::AddTestMesh();
        }) {
    auto rule = std::make_shared<Korvane::PvpGameRule>();
    rule->enableSpawningFakePlayer = true;
    rule->desiredPlayerCount = 3;
    rule->minPlayerCountToStart = 1;
    rule->gameStartDelay = 0.1f;
    rule->nameList = {"Nomad"};
    rule->fakePlayerTemplateID = "TestFakePlayer";
    rule->fakeFemalePlayerTemplateID = "TestFakePlayer";
    Korvane::FakePlayerInventoryData loadout;
    loadout.primaryWeapon.weapon = m.Item<Korvane::GenericWeaponItem>(kServer, 101);
    loadout.grenade = m.Item<Korvane::GrenadeItem>(kServer, 55);
    auto list = std::make_shared<Korvane::PlayerInventoryDataList>();
    list->randomizeInventoryProbability = 0;
    list->fakePlayerInventoryDatas.push_back(loadout);
    rule->playerInventoryDataList = list;
    m.StartServer(rule);
  }

  Korvane::PvpGameRule& Rule() { return *static_cast<Korvane::PvpGameRule*>(m.Manager(kServer)->gameRule()); }
  std::vector<ai_test::Walker*> Live() {
    std::vector<ai_test::Walker*> live;
    for (const auto& f : Rule().fakePlayers())
      if (f.Get()) live.push_back(f.Get()->gameObject()->GetComponent<ai_test::Walker>());
    return live;
  }
  float Now() { return m.In(kServer, [] { return engine::Time::time(); }); }
  void Kill(ai_test::Walker* unit) {
    m.In(kServer, [&] { unit->health()->SyncDie(); });
  }
  bool Dead(ai_test::Walker* unit) {
    return m.In(kServer, [&] { return unit->isDead; });
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) m.d.Step(kFrame);
  }

  MatchWorlds m;
};

TEST_F(FillInsOnTheUnitCore, TheRuleFillsTheRoomWithUnitsThatPoseAsPlayersAndComeBackAfterDeath) {
  m.Join(1, "alpha");
  std::vector<float> arrivals;
  ASSERT_TRUE(m.d.RunUntil(
      [&] {
        if (Live().size() > arrivals.size()) arrivals.push_back(Now());
        return arrivals.size() == 2;
      },
      1000, kFrame));
  EXPECT_GE(arrivals[1] - arrivals[0], 5.0f - kFrame);
  EXPECT_LE(arrivals[1] - arrivals[0], 15.0f + 2 * kFrame);
  Run(1);
  const std::vector<ai_test::Walker*> fills = Live();
  ASSERT_EQ(fills.size(), 2u);
  m.In(kServer, [&] {
    for (ai_test::Walker* unit : fills) {
      Korvane::PlayerProperties* record = unit->playerRecord();
      ASSERT_NE(record, nullptr);
      EXPECT_TRUE(record->isFake());
      EXPECT_NE(dynamic_cast<Korvane::FakePlayerProperties*>(record), nullptr);
      EXPECT_TRUE(unit->IsPlayer());
      EXPECT_EQ(unit->GetUnitType(), Korvane::UnitType::Player);
      EXPECT_EQ(unit->GetTeamID(), static_cast<std::int8_t>(record->teamID()));
      EXPECT_EQ(unit->GetName(), "Nomad");
      ASSERT_NE(unit->GetCurrentWeaponItem(), nullptr);
      EXPECT_EQ(unit->GetCurrentWeaponItem()->GetID(), 101u);
      EXPECT_EQ(unit->GetCurrentGrenadeItem()->GetID(), 55u);
      EXPECT_FALSE(unit->destroyAfterDie);
    }
  });
  // On the phone's board like players, carrying the loadout.
  m.In(1, [&] {
    int fakes = 0;
    for (Korvane::PlayerProperties* props : Korvane::PlayerProperties::playerPropertiesList()) {
      if (props->playerName() != "Nomad") continue;
      ++fakes;
      ASSERT_NE(props->playerInventoryData(), nullptr);
      EXPECT_EQ(props->playerInventoryData()->primaryWeapon.weapon->GetID(), 101u);
    }
    EXPECT_EQ(fakes, 2);
  });

  // Death, then back 5 to 8 s later, protected for the rule's 3 s.
  Kill(fills[0]);
  ASSERT_TRUE(Dead(fills[0]));
  const float died = Now();
  ASSERT_TRUE(m.d.RunUntil([&] { return !Dead(fills[0]); }, 400, kFrame));
  EXPECT_GE(Now() - died, 5.0f - kFrame);
  EXPECT_LE(Now() - died, 8.0f + 3 * kFrame);
  m.In(kServer, [&] {
    EXPECT_TRUE(fills[0]->health()->isInvulnerable());
    EXPECT_EQ(fills[0]->health()->health(), fills[0]->health()->GetMaxHealth());
  });
  Run(3.3);
  EXPECT_FALSE(m.In(kServer, [&] { return fills[0]->health()->isInvulnerable(); }));

  // With auto-respawn off it stays dead.
  m.In(kServer, [&] { static_cast<Korvane::FakePlayerHealth*>(fills[1]->health())->autoRespawn = false; });
  Kill(fills[1]);
  Run(10);
  EXPECT_TRUE(Dead(fills[1]));

  // A human joins: the newest fill-in leaves.
  m.Join(2, "bravo");
  ASSERT_TRUE(m.d.RunUntil([&] { return Live().size() == 1; }, 100, kFrame));
  EXPECT_EQ(Live()[0], fills[0]);

  // Killed once the match is over, it does not come back.
  m.In(kServer, [&] { Rule().SetFailFlag(true); });
  Run(1);
  Kill(fills[0]);
  Run(10);
  EXPECT_TRUE(Dead(fills[0]));
}

}  // namespace fill_in_test
