// A cooperative stage against zombies between real processes: the master serving the game's
// operations over data/ with its spawner, and two phones of the game's own client code that
// match the test zombie raid (level 43 of data/gameleveldatabase, data/scenes/ZombieRaid.scene).
// The spawned game server runs the stage's two checkpoints, whose zombie spawners make the
// shipped zombie (data/monsters/zombies) with its skill set; the zombies chase the phones'
// soldiers and bite them through the game server's own damage code.
// - The phones fight: each holds the game's fire button at the nearest living zombie, the
//   shots kill them through the game server's damage, both checkpoints finish, and the master
//   applies each player's stage, awards and missions once. The stage's enemy health bar shows
//   the zombies on both phones.
// - The phones stand still and do not respawn: the zombies bite both to death, the stage fails
//   once nobody has lived for the rule's delay, the failed players hear no award, and the
//   master is asked for no stage, award or lootbox.
// - The phones play the giant boss's level (45, data/scenes/GiantBossDungeon.scene) in the same
//   way: the game server spawns the boss from its checked template, both phones make its copy,
//   the phones' fire kills it, its checkpoint ends the stage and the master applies it once;
//   and a phone's soldier standing in the boss's front region takes each blow once, at its
//   price, judged by its own phone.
// - The phones play the stage with enemy soldiers (46, data/scenes/SoldierRaid.scene): the
//   soldiers shoot them at their share of their rifles' damage, the phones shoot them dead.
// - Ann, whose client makes the match HUD, answers her deaths from the cooperative death panel
//   (on SQLite only): two free retries, then the level's fee, covered while her balance is
//   short; the game server asks the master for it (5901), a refusal leaves her dead with the
//   retry usable, a charge brings her back. Her phone shows one off-screen arrow per zombie.
// - Bob's phone shows Ann's soldier as her phone moves it (on SQLite only): it walks, turns
//   and fires there, and after her respawn it stands where she came back, not where she fell.
// On SQLite and on PostgreSQL. Each step waits for what it expects; the limits only bound a
// road that never gets there.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai_unit_health.h"
#include "ai/monsters/giant_boss_controller.h"
#include "ai/monsters/zombie_controller.h"
#include "ai/soldiers/soldier_controller.h"
#include "content/items/databases.h"
#include "content/items/weapons.h"
#include "character/equipment/player_inventory.h"
#include "character/player/player_input.h"
#include "client/session/mission_counting.h"
#include "combat/character_weapon.h"
#include "combat/health.h"
#include "combat/level_damage.h"
#include "combat/match_hook.h"
#include "combat/player_health.h"
#include "combat/player_soldier.h"
#include "dungeon_wiring.h"
#include "ai/monsters/monster_wiring.h"
#include "engine/input/input.h"
#include "masterserver/docdb/test_backends.h"
#include "match/check_point.h"
#include "match/check_point_manager.h"
#include "road_fixture.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/bundles/load_operations.h"
#include "ui/hud/death_panels.h"
#include "ui/hud/indicators.h"
#include "ui/hud/install.h"
#include "ui/hud/match_hud_loading.h"
#include "ui/hud/offscreen_indicator.h"
#include "ui/hud/phase_widgets.h"
#include "ui/toolkit/probe.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"

namespace Vessik::MasterServer {
namespace zombie_raid_road_test {

using docdb_test::Backend;
using Korvane::CheckPointStatus;
using Korvane::GameState;
using Korvane::Testing::RoadPlayer;
using Korvane::UI::UIProbe;

constexpr std::uint32_t kZombieRaid = 43;
constexpr std::uint32_t kGiantBoss = 45;
constexpr std::uint32_t kSoldierRaid = 46;
// Where a fighting soldier stands from the zombie it shoots at: past the bite's reach; and
// from the boss, outside its arena's regions, where it names no target.
constexpr float kRange = 8;
// The body hitboxes, above the feet.
constexpr float kBodyHeight = 0.9f;
constexpr float kBossBodyHeight = 9;

class ZombieRaidRoadTest : public Testing::PhoneRoadTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Postgres) {
      auto& server = docdb_test::PostgresServer::Get();
      ASSERT_TRUE(server.Running()) << server.Problem();
      database = server.NewDatabase();
    }
    PhoneRoadTest::SetUp();
  }

  // The master with its spawner; Ann and Bob signed in as guests, the dungeon's counting and
  // services, the zombies' skills and the bosses' templates in their processes as the client
  // role installs them, both matching the level.
  void BothInTheRaid(std::uint32_t levelId = kZombieRaid) {
    const int port = StartMasterAndSpawner();
    ann = &NewPlayer();
    bob = &NewPlayer();
    for (RoadPlayer* phone : {ann, bob})
      phone->In([] {
        Korvane::InstallMissionCounting();
        korvane::InstallDungeonServices();
        Korvane::InstallPhoneZombieSkills();
        Korvane::InstallPhoneBossTemplates();
      });
    SignInAsGuest(*ann, "Ann", port);
    SignInAsGuest(*bob, "Bob", port);
    if (HasFatalFailure()) return;
    for (RoadPlayer* phone : {ann, bob})
      ASSERT_TRUE(phone->In([&] { return Korvane::KorvaneGameManager::StartPVEMatching(false, levelId, true, false); }));
    ASSERT_TRUE(Pump([&] { return ann->Player("Ann") && ann->Player("Bob") && bob->Player("Ann") && bob->Player("Bob"); }))
        << program.text;
    EXPECT_TRUE(Logged("\"-gameLevelId\" \"" + std::to_string(levelId) + "\"")) << program.text;
    EXPECT_EQ(Testing::ChildrenOf(program.pid).size(), 1u) << "one game server for both";
    ASSERT_TRUE(Pump([&] { return Logged("Dungeon Mode Started"); })) << program.text;
  }

  std::optional<CheckPointStatus> Status(RoadPlayer& phone, size_t index) {
    return phone.In([&]() -> std::optional<CheckPointStatus> {
      auto* manager = Korvane::CheckPointManager::instance();
      if (!manager || manager->checkPoints.size() <= index) return std::nullopt;
      return manager->checkPoints[index]->status();
    });
  }

  // The zombies a phone sees, living or not.
  static std::vector<Korvane::ZombieController*> Zombies() {
    std::vector<Korvane::ZombieController*> zombies;
    for (Korvane::Unit* unit : Korvane::Unit::units())
      if (auto* zombie = dynamic_cast<Korvane::ZombieController*>(unit)) zombies.push_back(zombie);
    return zombies;
  }
  std::size_t ZombiesSeen(RoadPlayer& phone) { return phone.In([] { return Zombies().size(); }); }
  // The stage's enemy soldiers a phone sees, living or not (the fill-ins of a match are none).
  static std::vector<Korvane::AISoldierController*> Soldiers() {
    std::vector<Korvane::AISoldierController*> soldiers;
    for (Korvane::Unit* unit : Korvane::Unit::units())
      if (auto* soldier = dynamic_cast<Korvane::AISoldierController*>(unit); soldier && !soldier->IsPlayer())
        soldiers.push_back(soldier);
    return soldiers;
  }
  static Korvane::GiantBossController* Boss() {
    for (Korvane::Unit* unit : Korvane::Unit::units())
      if (auto* boss = dynamic_cast<Korvane::GiantBossController*>(unit)) return boss;
    return nullptr;
  }

  // The phone's own soldier, in its world.
  static Korvane::PlayerSoldier* Own() {
    for (const auto* props : Korvane::PlayerProperties::playerPropertiesList())
      if (auto* soldier = props->GetComponent<Korvane::PlayerSoldier>(); soldier && soldier->hasAuthority()) return soldier;
    return nullptr;
  }
  // Whether the stage's shared enemy health bar shows an enemy on the phone: the game server
  // points it at each unit its spawners make.
  static bool BarShown(RoadPlayer& phone) {
    return phone.In([] {
      const auto* bar = engine::GameObject::FindObjectOfType<Korvane::EnemyHealthBar>(true);
      return bar && bar->isShowing();
    });
  }
  // The health of the phone's own soldier as the phone sees it (the server's, replicated).
  std::uint32_t OwnHealth(RoadPlayer& phone) {
    return phone.In([]() -> std::uint32_t {
      Korvane::PlayerSoldier* own = Own();
      return own && own->playerHealth() ? own->playerHealth()->health() : 0;
    });
  }
  // Until the phones' soldiers have lost health `count` times in all (or all died), `frame`
  // running each frame before the look: each loss that left its soldier alive, in order.
  std::vector<std::uint32_t> Losses(const std::vector<RoadPlayer*>& phones, std::size_t count,
                                    const std::function<void()>& frame = {}) {
    std::vector<std::uint32_t> losses;
    std::map<RoadPlayer*, std::uint32_t> last;
    for (RoadPlayer* phone : phones) last[phone] = OwnHealth(*phone);
    const bool done = Pump(
        [&] {
          if (frame) frame();
          for (RoadPlayer* phone : phones) {
            const std::uint32_t now = OwnHealth(*phone);
            if (now < last[phone] && now > 0) losses.push_back(last[phone] - now);  // a lethal one takes only what is left
            last[phone] = now;
          }
          return losses.size() >= count ||
                 std::all_of(phones.begin(), phones.end(), [&](RoadPlayer* phone) { return last[phone] == 0; });
        },
        std::chrono::minutes(3));
    EXPECT_TRUE(done) << Situation() << program.text;
    return losses;
  }
  bool Dead(RoadPlayer& phone) {
    return phone.In([] {
      const Korvane::PlayerSoldier* own = Own();
      return own && own->isDead;
    });
  }

  // The phone's scripted touch input, and the match's receiver of it (the match scene
  // replaced the menu's objects); in the phone's world.
  engine::ScriptedInputSource* Thumbs(RoadPlayer& phone) {
    auto& input = inputs[&phone];
    if (!input) {
      input = std::make_shared<engine::ScriptedInputSource>();
      engine::Input::SetSource(input);
    }
    if (!Korvane::PlayerInputReceiver::instance() && Korvane::GameManager::instance())
      engine::GameObject::Create("TouchInput")->AddComponent<Korvane::PlayerInputReceiver>();
    return input.get();
  }

  // One frame of a phone's fighting: back into the match after a death, then, with the game
  // playing, the soldier stands kRange south of the nearest living zombie (or the boss), aims at its body
  // and holds the fire button while the magazine holds a round. An empty magazine reloads
  // (the test soldier has no animator, whose event would refill it) from a reserve kept
  // at one magazine, as a pack would give it.
  void Fight(RoadPlayer& phone) {
    phone.In([&] {
      engine::ScriptedInputSource* input = Thumbs(phone);
      Korvane::PlayerSoldier* own = Own();
      Korvane::CharacterWeapon* gun = own && !own->isDead ? Korvane::CurrentWeaponOf(*own) : nullptr;
      if (own && own->isDead) own->RequestRespawn();
      Korvane::Unit* nearest = nullptr;
      float best = 0;
      std::vector<Korvane::Unit*> enemies;
      for (Korvane::ZombieController* zombie : Zombies()) enemies.push_back(zombie);
      for (Korvane::AISoldierController* soldier : Soldiers()) enemies.push_back(soldier);
      for (Korvane::Unit* enemy : enemies) {
        if (!own || enemy->IsDead()) continue;
        const float distance = (enemy->GetPosition() - own->GetPosition()).magnitude();
        if (!nearest || distance < best) nearest = enemy, best = distance;
      }
      Korvane::GiantBossController* boss = Boss();
      if (own && !nearest && boss && !boss->IsDead()) nearest = boss;
      const float height = nearest == boss ? kBossBodyHeight : kBodyHeight;
      const auto* manager = Korvane::GameManager::instance();
      bool fire = false;
      if (gun && nearest && manager && manager->gameState() == GameState::Playing) {
        const engine::Vector3 at = nearest->GetPosition();
        own->transform()->SetPosition(at - engine::Vector3{0, 0, kRange});
        own->faceDirection = {0, 0, 1};
        own->aimTarget = at + engine::Vector3{0, height, 0};
        fire = gun->GetCurrentClipCapacity() > 0;
      }
      bool& firing = firings[&phone];
      if (fire != firing) {
        fire ? input->PressButton("Shoot") : input->ReleaseButton("Shoot");
        firing = fire;
      }
      if (gun && !firing && gun->GetCurrentClipCapacity() == 0) {
        auto* inventory = own->GetComponent<Korvane::PlayerInventory>();
        const auto* rifle = dynamic_cast<const Korvane::GenericWeaponItem*>(
            inventory->GetWeaponWithAttachments(Korvane::WeaponType::PrimaryWeapon).weapon);
        const Korvane::AmmoItem* ammo = rifle ? rifle->ammo.get() : nullptr;
        if (ammo && inventory->GetAmmoAmount(ammo) == 0) inventory->AmmoAmountChange(ammo, gun->GetMaxClipCapacity());
        if (gun->CanReload()) gun->Reload();
      }
    });
  }
  void StopFighting() {
    for (RoadPlayer* phone : {ann, bob})
      phone->In([&] {
        if (inputs[phone]) inputs[phone]->ReleaseButton("Shoot");
        engine::Input::SetSource(nullptr);
      });
  }

  // Until the master applied a report of that code for the player; the store is opened for
  // each look, so not every frame.
  bool Reported(std::int16_t code, const std::string& name) {
    auto checked = std::chrono::steady_clock::time_point{};
    return Pump([&] {
      if (std::chrono::steady_clock::now() - checked < std::chrono::milliseconds(200)) return false;
      checked = std::chrono::steady_clock::now();
      return AppliedReports(code, name) > 0;
    });
  }

  // The master applies each player's stage (5602) and results (5024) once, after hearing of
  // each of `reported`; both phones hear their award once, and the game server ends.
  void PaidOnce(std::initializer_list<std::int16_t> reported) {
    for (const char* name : {"Ann", "Bob"})
      for (std::int16_t code : reported) EXPECT_TRUE(Reported(code, name)) << name << " " << code;
    ASSERT_TRUE(Pump([&] { return ann->rewardEvents > 0 && bob->rewardEvents > 0; })) << program.text;
    ASSERT_TRUE(Pump([&] { return Testing::ChildrenOf(program.pid).empty(); }, std::chrono::minutes(2))) << program.text;
    for (const char* name : {"Ann", "Bob"})
      for (std::int16_t code : {5602, 5024}) EXPECT_EQ(AppliedReports(code, name), 1u) << name << " " << code;
    EXPECT_EQ(ann->rewardEvents, 1);
    EXPECT_EQ(bob->rewardEvents, 1);
  }

  std::string Situation() {
    std::ostringstream text;
    for (size_t index : {0u, 1u}) {
      const auto status = Status(*ann, index);
      text << "checkpoint " << index << ": " << (status ? static_cast<int>(*status) : -1) << "\n";
    }
    ann->In([&] {
      for (Korvane::ZombieController* zombie : Zombies()) {
        const engine::Vector3 at = zombie->GetPosition();
        text << "zombie at " << at.x << " " << at.y << " " << at.z << (zombie->IsDead() ? ", dead" : "") << "\n";
      }
    });
    for (const char* name : {"Ann", "Bob"}) {
      text << name << ": " << ann->BoardOf(name).kills << " kills, " << ann->BoardOf(name).deaths << " deaths";
      if (const Korvane::PlayerProperties* props = ann->Player(name)) {
        const engine::Vector3 at = ann->In([&] { return props->transform()->position(); });
        text << ", at " << at.x << " " << at.y << " " << at.z;
      }
      text << "\n";
    }
    return text.str();
  }

  RoadPlayer* ann = nullptr;
  RoadPlayer* bob = nullptr;
  std::map<RoadPlayer*, std::shared_ptr<engine::ScriptedInputSource>> inputs;
  std::map<RoadPlayer*, bool> firings;
};

TEST_P(ZombieRaidRoadTest, TwoPhonesShootTheZombiesOfBothCheckpointsAndTheMasterAppliesEachPlayersResultsOnce) {
  BothInTheRaid();
  if (HasFatalFailure()) return;
  std::map<RoadPlayer*, bool> sawBar;
  const bool ended = Pump(
      [&] {
        Fight(*ann);
        Fight(*bob);
        for (RoadPlayer* phone : {ann, bob}) sawBar[phone] = sawBar[phone] || BarShown(*phone);
        return ann->State() == GameState::GameEnded && bob->State() == GameState::GameEnded;
      },
      std::chrono::minutes(5));
  StopFighting();
  ASSERT_TRUE(ended) << Situation() << program.text;
  // The stage's enemy health bar showed the zombies on both phones.
  EXPECT_TRUE(sawBar[ann]);
  EXPECT_TRUE(sawBar[bob]);
  // Both checkpoints' zombies came to the phones and died there as on the game server.
  for (size_t index : {0u, 1u}) EXPECT_EQ(Status(*ann, index), CheckPointStatus::Finished) << index;
  EXPECT_EQ(ann->BoardOf("Ann").kills + ann->BoardOf("Bob").kills, 4u) << Situation();
  EXPECT_FALSE(Logged("CheckForDeadFail")) << program.text;
  EXPECT_FALSE(Logged("refused a message")) << program.text;
  // The game server's zombies and the phones' copies alike found their skill set.
  EXPECT_FALSE(Logged("no skill set named")) << program.text;
  EXPECT_EQ(logs.Count(engine::LogSeverity::Warning, "no skill set named"), 0u);

  PaidOnce({5602, 5024, 7100});
  if (HasFatalFailure()) return;
  EXPECT_GT(ann->awardedExperience, 0u);
}

TEST_P(ZombieRaidRoadTest, ThePhonesThatDoNotFightAreBittenToDeathAndTheStageFailsWithoutResults) {
  BothInTheRaid();
  if (HasFatalFailure()) return;
  // The gate's zombies reach the phones' copies; the soldiers stand where they spawned, and
  // nobody taps the death panel.
  ASSERT_TRUE(Pump([&] { return ZombiesSeen(*ann) == 2 && ZombiesSeen(*bob) == 2; })) << Situation() << program.text;
  ASSERT_TRUE(Pump([&] { return Dead(*ann) && Dead(*bob); }, std::chrono::minutes(3))) << Situation() << program.text;
  // Bob's death reaches Ann's board by its own message, which may come a frame after it.
  Pump([&] { return ann->BoardOf("Ann").deaths >= 1 && ann->BoardOf("Bob").deaths >= 1; });
  EXPECT_GE(ann->BoardOf("Ann").deaths, 1u);
  EXPECT_GE(ann->BoardOf("Bob").deaths, 1u);
  ASSERT_TRUE(Pump([&] { return ann->State() == GameState::GameFailed && bob->State() == GameState::GameFailed; },
                   std::chrono::minutes(2)))
      << Situation() << program.text;
  EXPECT_TRUE(Logged("CheckForDeadFail")) << program.text;
  EXPECT_NE(Status(*ann, 1), CheckPointStatus::Finished);

  ASSERT_TRUE(Pump([&] { return Testing::ChildrenOf(program.pid).empty(); }, std::chrono::minutes(2))) << program.text;
  EXPECT_TRUE(Logged("its process ended with code 0; telling the master")) << program.text;
  // Both stayed dead past the rule's delay: failed players hear no award.
  EXPECT_EQ(ann->rewardEvents, 0);
  EXPECT_EQ(bob->rewardEvents, 0);
  for (const char* name : {"Ann", "Bob"})
    for (std::int16_t code : {5602, 5024, 7100}) EXPECT_EQ(AppliedReports(code, name), 0u) << name << " " << code;
}

TEST_P(ZombieRaidRoadTest, TwoPhonesSeeTheGiantBossOfItsLevelShootItDownAndTheMasterAppliesEachPlayersResultsOnce) {
  BothInTheRaid(kGiantBoss);
  if (HasFatalFailure()) return;
  // The game server took the boss's template through the boss checks; both phones make the
  // copy of the boss it spawns.
  EXPECT_FALSE(Logged("boss template")) << program.text;
  ASSERT_TRUE(Pump([&] { return ann->In([&] { return Boss() != nullptr; }) && bob->In([&] { return Boss() != nullptr; }); }))
      << Situation() << program.text;
  EXPECT_FALSE(ann->In([&] { return Boss()->hasAuthority(); }));
  EXPECT_TRUE(Pump([&] { return BarShown(*ann) && BarShown(*bob); })) << "the boss's health bar";
  const bool ended = Pump(
      [&] {
        Fight(*ann);
        Fight(*bob);
        return ann->State() == GameState::GameEnded && bob->State() == GameState::GameEnded;
      },
      std::chrono::minutes(3));
  StopFighting();
  ASSERT_TRUE(ended) << Situation() << program.text;
  for (RoadPlayer* phone : {ann, bob}) {
    EXPECT_EQ(Status(*phone, 0), CheckPointStatus::Finished);
    EXPECT_TRUE(Pump([&] { return phone->In([&] { return Boss()->IsDead(); }); })) << "the phone sees the boss dead";
  }
  // The boss fell to one of the players' shots.
  EXPECT_EQ(ann->BoardOf("Ann").kills + ann->BoardOf("Bob").kills, 1u) << Situation();
  EXPECT_FALSE(Logged("CheckForDeadFail")) << program.text;
  EXPECT_FALSE(Logged("refused a message")) << program.text;

  PaidOnce({5602, 5024, 7100});
}

// The cooperative stage with enemy soldiers (level 46, data/scenes/SoldierRaid.scene): 45 s
// after the stage starts, its checkpoint's soldier spawner makes three of the shipped soldier
// (data/ai/AISoldier.prefab) with their own rifles. While the phones stand, the
// soldiers shoot them through the game server's damage: each hit costs at most the level's
// factor (1.5) × the soldiers' share
// (0.2) of a full head hit of the rifle. Then the phones fight, shoot all three dead, the
// checkpoint ends the stage, and the master applies each player's stage and awards once.
TEST_P(ZombieRaidRoadTest, ThePhonesAreShotByTheStagesSoldiersAtTheirShareShootThemDeadAndArePaidOnce) {
  BothInTheRaid(kSoldierRaid);
  if (HasFatalFailure()) return;
  // Some time after the stage starts, its checkpoint spawns its three soldiers.
  ASSERT_TRUE(Pump([&] {
    return ann->In([&] { return Soldiers().size(); }) == 3 && bob->In([&] { return Soldiers().size(); }) == 3;
  })) << Situation() << program.text;
  EXPECT_FALSE(ann->In([&] { return Soldiers().front()->hasAuthority(); }));
  // The most one hit may cost: a head hit of the rifle at full damage, at the soldiers' share.
  const float most = ann->In([&] {
    const auto* items = Korvane::ItemDatabase::instance();
    const auto* rifle = items ? dynamic_cast<const Korvane::GenericWeaponItem*>(items->GetItemByID(200)) : nullptr;
    return rifle ? 1.5f * 0.2f * rifle->weaponInfo.maxDamage * rifle->damageMultiplier.head : 0.0f;
  });
  ASSERT_GT(most, 0);
  // Whichever phone the soldiers pick; a phone's soldier they kill stays dead for now.
  const std::vector<std::uint32_t> hits = Losses({ann, bob}, 3);
  ASSERT_FALSE(HasFailure());
  for (std::uint32_t hit : hits) EXPECT_LE(static_cast<float>(hit), std::ceil(most)) << "a hit beyond the soldiers' share";

  const bool ended = Pump(
      [&] {
        Fight(*ann);
        Fight(*bob);
        return ann->State() == GameState::GameEnded && bob->State() == GameState::GameEnded;
      },
      std::chrono::minutes(4));
  StopFighting();
  ASSERT_TRUE(ended) << Situation() << program.text;
  for (RoadPlayer* phone : {ann, bob}) {
    EXPECT_EQ(Status(*phone, 0), CheckPointStatus::Finished);
    EXPECT_TRUE(Pump([&] {
      return phone->In([&] {
        const auto soldiers = Soldiers();
        return std::all_of(soldiers.begin(), soldiers.end(), [](auto* s) { return s->IsDead(); });
      });
    })) << "the phone sees every soldier dead";
  }
  EXPECT_EQ(ann->BoardOf("Ann").kills + ann->BoardOf("Bob").kills, 3u) << Situation();
  EXPECT_FALSE(Logged("refused a message")) << program.text;
  PaidOnce({5602, 5024});
}

// The boss's blow on a real player: Ann's soldier stands in the boss's front region, Bob's far
// outside every region. The boss strikes the region; Ann's own phone, replaying the boss's
// animator, judges each blow on her soldier, and the game server takes it in the boss's name.
// Each blow costs her the priced amount once: the impact's multiplier (Swipe 1, Stomp 1.5) ×
// the boss's base regional damage 60 × the level's boss factor, adjusted for the PvE levels
// and her armour, as her phone prices it. Bob is never hurt.
TEST_P(ZombieRaidRoadTest, ThePhoneOfASoldierInTheBossesFrontRegionTakesEachBlowOnceAtItsPrice) {
  BothInTheRaid(kGiantBoss);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Pump([&] { return ann->In([&] { return Boss() != nullptr; }) && bob->In([&] { return Boss() != nullptr; }); }))
      << Situation() << program.text;
  // The two prices of a blow on Ann, worked out as her phone and the server do (a phone that
  // knows no level prices at its factors of 1).
  ASSERT_TRUE(Pump([&] { return ann->In([&] { return Own() != nullptr; }); })) << program.text;
  const auto prices = ann->In([&] {
    std::set<std::uint32_t> prices;
    Korvane::PlayerSoldier* own = Own();
    const Korvane::GameLevel* level = Korvane::CombatMatch().GetGameLevel();
    const float factor = level ? level->bossDamageFactor : 1;
    const float defence =
        level ? Korvane::DefenceDamageFactor(*level, level->bossPveLevel, own->GetDamageReceivingPveLevel()) : 1;
    for (float multiplier : {1.0f, 1.5f}) {
      const float sent = factor * multiplier * 60 * defence;
      const float taken = own->playerHealth()->GetDamageTakingMultiplier(Boss()) * std::nearbyint(sent);
      prices.insert(static_cast<std::uint32_t>(taken));
    }
    return prices;
  });
  ASSERT_EQ(prices.size(), 2u);
  const auto stand = [&](RoadPlayer& phone, engine::Vector3 at) {
    phone.In([&] {
      if (Korvane::PlayerSoldier* own = Own(); own && !own->isDead) own->transform()->SetPosition(at);
    });
  };
  const auto place = [&] {
    stand(*ann, {0, 0, 12});
    stand(*bob, {30, 0, 30});
  };
  // Bob's health counts from when Ann's phone sees him out there, through the game server: a
  // blow that caught him where he spawned has come back to his phone by then.
  ASSERT_TRUE(Pump([&] {
    place();
    const Korvane::PlayerProperties* seen = ann->Player("Bob");
    const engine::Vector3 at = seen ? ann->In([&] { return seen->transform()->position(); }) : engine::Vector3{};
    return seen && std::abs(at.x - 30) < 1 && std::abs(at.z - 30) < 1;
  })) << Situation() << program.text;
  // Two blows, each seen as one drop of Ann's health.
  const std::uint32_t bobsHealth = OwnHealth(*bob);
  const std::vector<std::uint32_t> drops = Losses({ann}, 2, place);
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(drops.empty()) << "the first blow killed her";
  for (std::uint32_t drop : drops)
    EXPECT_TRUE(prices.count(drop)) << "a drop of " << drop << ", not a blow's price " << *prices.begin() << " or "
                                    << *prices.rbegin();
  EXPECT_EQ(OwnHealth(*bob), bobsHealth) << "outside every region";
  EXPECT_FALSE(Logged("refused a message")) << program.text;
  EXPECT_FALSE(Logged("which has no regional attacks")) << program.text;
}

INSTANTIATE_TEST_SUITE_P(Backends, ZombieRaidRoadTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         docdb_test::BackendName);

// Ann in the zombie raid, with the match HUD her client makes in a stage's scene (alone, or
// with Bob, whose phone has no HUD): the zombies bite her to death again and again, and she
// answers from the cooperative death panel.
class PaidRespawnRoadTest : public ZombieRaidRoadTest {
 protected:
  void InTheRaid(bool withBob) {
    const int port = StartMasterAndSpawner();
    ann = &NewPlayer();
    if (withBob) {
      bob = &NewPlayer();
      bob->In([] {
        Korvane::InstallMissionCounting();
        korvane::InstallDungeonServices();
        Korvane::InstallPhoneZombieSkills();
      });
      SignInAsGuest(*bob, "Bob", port);
      if (HasFatalFailure()) return;
    }
    auto interface = ann->In([] {
      Korvane::InstallMissionCounting();
      korvane::InstallDungeonServices();
      Korvane::InstallPhoneZombieSkills();
      Korvane::ui::hud::RegisterTypes();
      return AssetBundles::AssetBundleManager::LoadAssetBundle(Korvane::UI::MatchHudLoading::kBundle);
    });
    ASSERT_TRUE(Pump([&] { return ann->In([&] { return interface->isDone(); }); }));
    ann->In([] { Korvane::UI::MatchHudLoading::Install(); });
    SignInAsGuest(*ann, "Ann", port);
    if (HasFatalFailure()) return;
    for (RoadPlayer* phone : {ann, bob}) {
      if (!phone) continue;
      ASSERT_TRUE(phone->In([] { return Korvane::KorvaneGameManager::StartPVEMatching(false, kZombieRaid, true, false); }));
    }
    ASSERT_TRUE(Pump([&] { return ann->Player("Ann") && Own(*ann) && (!bob || (ann->Player("Bob") && Own(*bob))); }))
        << program.text;
    ASSERT_TRUE(Pump([&] { return Logged("Dungeon Mode Started"); })) << program.text;
    ASSERT_TRUE(Pump([&] { return ann->In([] { return Korvane::UI::DeadInfoPanelPvE::instance() != nullptr; }); }));
  }
  Korvane::PlayerSoldier* Own(RoadPlayer& phone) { return phone.In([] { return ZombieRaidRoadTest::Own(); }); }
  bool Shown(const std::string& path) {
    return ann->In([&] { return UIProbe::Read("MatchHUD/DeadInfoPanelPvE/Main" + path).active; });
  }
  std::string Text(const std::string& path) {
    return ann->In([&] { return UIProbe::Read("MatchHUD/DeadInfoPanelPvE/Main" + path).text; });
  }
  void Tap(const std::string& path) {
    ASSERT_TRUE(ann->In([&] {
      engine::GameObject* found = UIProbe::Find("MatchHUD/DeadInfoPanelPvE/Main" + path);
      return found && found->GetComponent<engine::Button>()->Click();
    })) << path;
  }
  // Until the zombies have bitten Ann to death once more: her death count then.
  std::uint32_t BittenToDeath() {
    EXPECT_TRUE(Pump([&] { return Dead(*ann) && Shown(""); }, std::chrono::minutes(3))) << Situation() << program.text;
    return ann->In([] { return Korvane::UI::DeadInfoPanelPvE::instance()->playerDeathCount; });
  }
  // A few of the phone's frames, the game server's answers arriving meanwhile.
  void Frames(int count) {
    int done = 0;
    Pump([&] { return ++done > count; });
  }
  bool Requesting() {
    return ann->In([] {
      Korvane::PlayerSoldier* own = ZombieRaidRoadTest::Own();
      return own && own->playerHealth()->requestingRespawn();
    });
  }
};

TEST_P(PaidRespawnRoadTest, PastTheFreeRespawnsTheRetryCostsTheLevelsFeeWhichTheGameServerHasTheMasterCharge) {
  InTheRaid(false);
  if (HasFatalFailure()) return;
  SeedDiamonds("Ann", 5);
  RefetchBalance(*ann);
  ASSERT_EQ(ann->Currency().diamond, 5u);

  // One arrow of the HUD's template for each zombie the phone sees.
  ASSERT_TRUE(Pump([&] { return ZombiesSeen(*ann) == 2; })) << Situation() << program.text;
  EXPECT_TRUE(Pump([&] {
    return ann->In([] {
      std::size_t arrows = 0;
      for (const auto& made : Korvane::UI::IndicatorCanvas::instance()->indicators()) {
        auto* arrow = dynamic_cast<Korvane::UI::OffScreenEnemyIndicator*>(made.Get());
        if (!arrow || !arrow->trackedTarget()) continue;
        for (Korvane::ZombieController* zombie : Zombies())
          if (arrow->trackedTarget()->IsChildOf(zombie->transform())) ++arrows;
      }
      return arrows == Zombies().size();
    });
  })) << "one off-screen arrow per zombie";

  // The two free respawns: the retry shows no price and brings Ann back at once.
  for (std::uint32_t death = 1; death <= 2; ++death) {
    ASSERT_EQ(BittenToDeath(), death);
    EXPECT_FALSE(Shown("/Retry/Off")) << death;
    EXPECT_FALSE(Shown("/Retry/Cost")) << death;
    Tap("/Retry");
    EXPECT_FALSE(Shown("/Confirmation")) << death;
    ASSERT_TRUE(Pump([&] { return !Dead(*ann); })) << death << "\n" << program.text;
    EXPECT_FALSE(Shown("")) << death;
  }

  // The third costs the level's fee, which five diamonds do not cover: the retry is covered
  // and a tap on it opens nothing and asks nothing.
  ASSERT_EQ(BittenToDeath(), 3u);
  // The death reaches the phone before the game server's count of it.
  ASSERT_TRUE(Pump([&] { return Shown("/Retry/Cost") && Shown("/Retry/Off"); })) << program.text;
  EXPECT_EQ(Text("/Retry/Cost"), "10");
  EXPECT_EQ(Text("/Confirmation/Cost"), "10");
  Tap("/Retry");
  Frames(30);
  EXPECT_FALSE(Shown("/Confirmation"));
  EXPECT_FALSE(Requesting());
  EXPECT_TRUE(Dead(*ann));

  // The phone believes in fifteen that the master no longer holds: the confirmation asks, the
  // master refuses the game server's charge, and Ann stays dead with the retry usable again.
  SeedDiamonds("Ann", 15);
  RefetchBalance(*ann);
  SeedDiamonds("Ann", 5);
  EXPECT_TRUE(Pump([&] { return !Shown("/Retry/Off"); })) << "the cover follows the balance";
  Tap("/Retry");
  EXPECT_TRUE(Shown("/Confirmation"));
  Tap("/Confirmation/Confirm");
  EXPECT_FALSE(Shown("/Confirmation"));
  EXPECT_TRUE(Requesting());
  ASSERT_TRUE(Pump([&] { return !Requesting(); })) << program.text;
  EXPECT_TRUE(Dead(*ann)) << "a charge the master refused grants nothing";
  EXPECT_TRUE(Shown(""));
  EXPECT_EQ(StoredDiamonds("Ann"), 5u);
  EXPECT_EQ(ann->Currency().diamond, 15u) << "the balance changes only by the master's word";

  // With the fifteen stored, the same taps bring her back and the master takes one fee.
  SeedDiamonds("Ann", 15);
  Tap("/Retry");
  Tap("/Confirmation/Confirm");
  ASSERT_TRUE(Pump([&] { return !Dead(*ann); })) << program.text;
  EXPECT_FALSE(Shown(""));
  EXPECT_EQ(StoredDiamonds("Ann"), 5u);
  EXPECT_TRUE(Pump([&] { return ann->Currency().diamond == 5u; })) << ann->Currency().diamond;
}

TEST_P(PaidRespawnRoadTest, InATeamTheDeadPlayersViewFollowsALivingTeammateOnceSixSecondsHavePassed) {
  InTheRaid(true);
  if (HasFatalFailure()) return;
  using Korvane::UI::DeadInfoPanelPvE;
  // Bob takes himself back after every free death; Ann waits on her panel.
  const auto bobBack = [&] {
    bob->In([] {
      Korvane::PlayerSoldier* own = ZombieRaidRoadTest::Own();
      if (own && own->isDead) own->RequestRespawn();
    });
  };
  float diedAt = 0;
  ASSERT_TRUE(Pump(
      [&] {
        bobBack();
        if (!Dead(*ann) || !Shown("")) return false;
        diedAt = ann->In([] { return engine::Time::time(); });
        return true;
      },
      std::chrono::minutes(3)))
      << Situation() << program.text;
  EXPECT_FALSE(ann->In([] { return DeadInfoPanelPvE::instance()->isCamFollowTeammate; }));
  float followedAt = 0;
  ASSERT_TRUE(Pump([&] {
    bobBack();
    return ann->In([&] {
      DeadInfoPanelPvE* panel = DeadInfoPanelPvE::instance();
      if (!panel->isCamFollowTeammate || !panel->currentAliveTeammate) return false;
      followedAt = engine::Time::time();
      return true;
    });
  })) << Situation() << "Bob " << (Dead(*bob) ? "dead" : "alive") << ", at " << ann->In([] { return engine::Time::time(); }) - diedAt
     << " s from Ann's death\n"
     << program.text;
  EXPECT_GE(followedAt - diedAt, 6.0f) << "the view stays on the killer for the team's focus";
  // The followed unit is Bob's soldier as Ann's phone holds it.
  const Korvane::PlayerProperties* bobsRecord = ann->Player("Bob");
  ASSERT_NE(bobsRecord, nullptr);
  EXPECT_EQ(ann->In([&] { return DeadInfoPanelPvE::instance()->currentAliveTeammate.Get(); }),
            ann->In([&] { return static_cast<Korvane::Unit*>(bobsRecord->GetComponent<Korvane::PlayerSoldier>()); }));
  EXPECT_TRUE(Dead(*ann));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, PaidRespawnRoadTest, ::testing::Values(Backend::Sqlite), docdb_test::BackendName);

// Ann and Bob in the zombie raid: Bob's phone shows Ann's soldier from the keyframes her phone
// streams through the game server.
class TeammateViewRoadTest : public ZombieRaidRoadTest {
 protected:
  // Bob's copy of a standing soldier settles this close to where its owner put it.
  static constexpr float kNear = 0.25f;

  // A soldier as one phone holds it.
  struct Seen {
    engine::Vector3 at;
    engine::Vector3 face;
    bool dead = true;
    bool shooting = false;
  };
  static Seen Of(const Korvane::PlayerSoldier* soldier) {
    if (!soldier) return {};
    return {soldier->GetPosition(), soldier->faceDirection, soldier->isDead, soldier->shooting};
  }
  // Ann's soldier on her own phone, and on Bob's.
  Seen Hers() { return ann->In([] { return Of(Own()); }); }
  Seen OnBobs() {
    const Korvane::PlayerProperties* record = bob->Player("Ann");
    return bob->In([&] { return Of(record ? record->GetComponent<Korvane::PlayerSoldier>() : nullptr); });
  }
  static float Apart(engine::Vector3 a, engine::Vector3 b) { return engine::Vector2(a.x - b.x, a.z - b.z).magnitude(); }

  // One frame of Ann's thumbs: her soldier faces `face`, walks forward with the move stick
  // while `walk`, and holds fire while `fire`, aimed high over the zombies. Bob takes himself
  // back after each death, so that the stage never fails for want of the living.
  void Steer(engine::Vector3 face, bool walk, bool fire) {
    ann->In([&] {
      engine::ScriptedInputSource* input = Thumbs(*ann);
      if (Korvane::PlayerSoldier* own = Own(); own && !own->isDead) {
        own->faceDirection = face;
        own->aimTarget = own->GetPosition() + face * 10 + engine::Vector3{0, 6, 0};
      }
      input->SetAxis("Vertical", walk ? 1.0f : 0.0f);
      bool& firing = firings[ann];
      if (fire != firing) {
        fire ? input->PressButton("Shoot") : input->ReleaseButton("Shoot");
        firing = fire;
      }
    });
    bob->In([] {
      Korvane::PlayerSoldier* own = Own();
      if (own && own->isDead) own->RequestRespawn();
    });
  }
  std::string Both() {
    const Seen hers = Hers(), seen = OnBobs();
    std::ostringstream text;
    text << "Ann at " << hers.at.x << " " << hers.at.z << " facing " << hers.face.x << " " << hers.face.z
         << (hers.dead ? ", dead" : "") << "; on Bob's phone at " << seen.at.x << " " << seen.at.z << " facing "
         << seen.face.x << " " << seen.face.z << (seen.dead ? ", dead" : "") << "\n";
    return text.str();
  }
};

TEST_P(TeammateViewRoadTest, BobsPhoneShowsAnnsSoldierWalkTurnFireAndStandWhereSheRespawns) {
  BothInTheRaid();
  if (HasFatalFailure()) return;
  const engine::Vector3 south{0, 0, -1}, east{1, 0, 0};
  ASSERT_TRUE(Pump([&] { return ann->State() == GameState::Playing && !Hers().dead && !OnBobs().dead; }))
      << Both() << program.text;
  const engine::Vector3 start = Hers().at;

  // She walks south, away from the zombies' gate, until 3 m from where she stood, and stops:
  // Bob's copy of her comes to where she stands, facing her way.
  ASSERT_TRUE(Pump([&] {
    Steer(south, true, false);
    return Apart(Hers().at, start) > 3;
  })) << Both();
  EXPECT_TRUE(Pump([&] {
    Steer(south, false, false);
    const Seen hers = Hers(), seen = OnBobs();
    return Apart(seen.at, hers.at) < kNear && engine::Vector3::Dot(seen.face, south) > 0.95f;
  })) << Both();

  // She turns east where she stands.
  EXPECT_TRUE(Pump([&] {
    Steer(east, false, false);
    return engine::Vector3::Dot(OnBobs().face, east) > 0.95f;
  })) << Both();

  // She fires: Bob's copy of her fires too.
  EXPECT_FALSE(OnBobs().shooting);
  EXPECT_TRUE(Pump([&] {
    Steer(east, false, true);
    return OnBobs().shooting;
  })) << Both();

  // She stands until the zombies have bitten her to death, and asks at once to come back:
  // she comes back at the stage's spawn, and Bob's copy of her stands alive where she does.
  engine::Vector3 fell{};
  ASSERT_TRUE(Pump(
      [&] {
        Steer(east, false, false);
        const Seen hers = Hers();
        fell = hers.at;
        return hers.dead;
      },
      std::chrono::minutes(3)))
      << Both() << Situation();
  ann->In([] { Own()->RequestRespawn(); });
  ASSERT_TRUE(Pump([&] {
    Steer(east, false, false);
    return !Hers().dead;
  })) << Both() << program.text;
  EXPECT_GT(Apart(Hers().at, fell), 2.0f) << "a respawn at the stage's spawn, away from where she fell\n" << Both();
  EXPECT_TRUE(Pump([&] {
    Steer(east, false, false);
    const Seen hers = Hers(), seen = OnBobs();
    return !hers.dead && !seen.dead && Apart(seen.at, hers.at) < kNear;
  })) << Both();
  StopFighting();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, TeammateViewRoadTest, ::testing::Values(Backend::Sqlite), docdb_test::BackendName);

}  // namespace zombie_raid_road_test
}  // namespace Vessik::MasterServer
