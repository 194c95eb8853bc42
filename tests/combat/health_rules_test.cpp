// The server's rules of health and intake, on a host that owns every unit: the
// replicated state and its dirty bits, life identifiers, invulnerability, the damage history
// and its assistant, headshots, rounding, kill kinds and respawns of everyone.
#include <gtest/gtest.h>

#include <memory>

#include "combat_support.h"
#include "character/player/unit.h"
#include "content/items/progression.h"
#include "engine/core/time.h"
#include "engine/net/network_server.h"

namespace Korvane::combattest {
namespace {

// A soldier on the unit base: one team identity serves the unit, the dealer and the receiver.
class UnitSoldier : public Unit, public IDamageDealer, public IDamageReceiver {
  KORVANE_TYPE(UnitSoldier, Unit, "CombatTest.UnitSoldier")

 public:
  std::int8_t team = 0;
  // The qualified call goes straight to the base's version; without "Unit::" it would find this
  // override again and recurse without end. GetPosition below needs its qualifier for the same
  // reason.
  engine::NetworkIdentity* networkIdentity() override { return Unit::networkIdentity(); }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return team; }
  Health* GetHealthComp() override { return GetComponent<Health>(); }
  engine::Vector3 GetPosition() const override { return Unit::GetPosition(); }
  // The component is dereferenced unchecked, here and in GetLifeId, so a Health has to be on the
  // object before anyone asks whether the unit is dead or which life it is in.
  bool IsDead() const override { return GetComponent<Health>()->health() == 0; }
  std::string GetName() const override { return name(); }
  UnitType GetUnitType() const override { return UnitType::Player; }
  engine::Transform* GetTransform() const override { return Unit::transform(); }
  std::uint8_t GetLifeId() const override { return GetComponent<Health>()->lifeId(); }
  CharacterHealth* health() const { return GetComponent<CharacterHealth>(); }
  // The comma operator runs the intake and then yields true: the caller hears that the hit was
  // taken whatever the health made of it, even if it rounded to 0.
  bool TakeDamage(float d, IDamageDealer* dealer) override { return health()->TakeDamage(d, dealer), true; }
  bool TakeDamage(float d, IDamageDealer* dealer, std::uint8_t part) override {
    return health()->TakeDamage(d, dealer, part), true;
  }
  bool TakeExplosionDamage(float d, IDamageDealer* dealer) override { return health()->TakeExplosionDamage(d, dealer), true; }
  bool TakeMeleeDamage(float d, DamageLevel l, IDamageDealer* dealer) override {
    return health()->TakeMeleeDamage(d, l, dealer), true;
  }
  bool TakeRegionalDamage(float d, IDamageDealer* dealer) override { return health()->TakeRegionalDamage(d, dealer), true; }
};

class HealthRules : public ::testing::Test {
 protected:
  // The transport has to be active before StartHost, which runs on it, and a new hub for each test
  // keeps one test's messages from another's. If the host does not start, the ASSERT leaves SetUp
  // before the match is set.
  void SetUp() override {
    engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
    manager_ = engine::GameObject::Create("manager")->AddComponent<engine::NetworkManager>();
    ASSERT_NE(manager_->StartHost(4), nullptr);
    SetCombatMatch(&match_);
  }
  // The match is a member of the fixture, so the global pointer to it is withdrawn before the
  // fixture goes. The last Step runs one frame with the host already stopped.
  void TearDown() override {
    SetCombatMatch(nullptr);
    manager_->StopHost();
    d_.Step();
  }
  // Team and kind are written before the spawn, so that Start, which runs in the Step below,
  // already finds them. The soldier returned is registered and ready to be hit.
  TestSoldier* Spawn(std::int8_t team, bool player = true) {
    auto* go = MakeSoldier(player ? "player" : "bot");
    auto* soldier = go->GetComponent<TestSoldier>();
    soldier->team = team;
    soldier->player = player;
    engine::NetworkServer::Spawn(go);
    d_.Step();  // Start: set-up and registration
    return soldier;
  }
  static TestPlayerHealth* H(TestSoldier* s) { return s->GetComponent<TestPlayerHealth>(); }
  // Advances game time by whole physics steps.
  void Wait(float seconds) {
    // The loop stops 0.1 ms short of the target. Without that margin a float sum landing just
    // under it would cost another step of 0.02 s, enough to upset the assistant test, which asks
    // at exactly 5 s.
    const float until = engine::Time::time() + seconds;
    while (engine::Time::time() < until - 1e-4f) d_.Step(0.02);
  }

  engine::testing::Driver d_;
  engine::NetworkManager* manager_ = nullptr;
  TestMatch match_;
};

TEST_F(HealthRules, StateTravelsWholeAtSpawnAndAsADeltaOfItsDirtyProperties) {
  TestSoldier* s = Spawn(1);
  Health* h = H(s);
  h->SetHealth(150);
  h->SetHealth(150);  // no change, no mark
  // Equality with the one bit also shows that the spawn left no marks of its own behind.
  EXPECT_EQ(h->dirtyProperties(), static_cast<std::uint32_t>(Health::DirtyProperty::Health));
  h->SetIsInvulnerableInvisible(true);
  engine::NetworkWriter delta;
  // Writing a delta clears the marks it has sent, so the next delta has nothing to write and
  // returns false.
  ASSERT_TRUE(h->OnSerialize(delta, false));
  // mask 2|8, health packed (150: one byte), invisible
  EXPECT_EQ(delta.ToArray(), (std::vector<std::uint8_t>{10, 150, 1}));
  EXPECT_EQ(h->dirtyProperties(), 0u);
  engine::NetworkWriter nothing;
  EXPECT_FALSE(h->OnSerialize(nothing, false));

  engine::NetworkWriter initial;
  ASSERT_TRUE(h->OnSerialize(initial, true));
  // The whole state has no mask in front: its fields stand in a fixed order, life identifier first
  // and health second, and those still at their starting value are written too.
  EXPECT_EQ(initial.ToArray(), (std::vector<std::uint8_t>{0, 150, 0, 1}));

  // A copy reads both forms; a cut-short state changes nothing.
  TestSoldier* copy = MakeSoldier("copy")->GetComponent<TestSoldier>();
  Health* c = H(copy);
  // Two bytes hold the life identifier and the health complete. A reader that applied each field
  // as it came would already show 150; health staying at 200 proves that the state is applied only
  // once all of it has been read.
  engine::NetworkReader cut(std::span<const std::uint8_t>(initial.AsSpan().data(), 2));
  c->OnDeserialize(cut, true);
  EXPECT_FALSE(c->syncInitialized());
  EXPECT_EQ(c->health(), 200u);
  engine::NetworkReader whole(initial.AsSpan());
  c->OnDeserialize(whole, true);
  EXPECT_TRUE(c->syncInitialized());
  EXPECT_EQ(c->health(), 150u);
  EXPECT_TRUE(c->isInvulnerableInvisible());
  // The mask 3 is 1|2, life identifier and health. A health of 256 needs more than one byte, so
  // 0xF1 leads and 0x10 adds its 16 to 240. The value also lies above the starting 200, which
  // shows that reading does not cap it there.
  const std::vector<std::uint8_t> lifeAndHealth{3, 7, 0xF1, 0x10};  // life 7, health 240 + 16 = 256
  engine::NetworkReader d(lifeAndHealth);
  c->OnDeserialize(d, false);
  EXPECT_EQ(c->lifeId(), 7);
  EXPECT_EQ(c->health(), 256u);
}

TEST_F(HealthRules, LifeIdentifierWrapsFrom255To0) {
  TestSoldier* target = Spawn(2);
  // Each pass renews the units that the predicate accepts and adds one to their life identifier.
  // From 0, 255 passes reach 255, and the one after them wraps the byte.
  for (int i = 0; i < 255; ++i) Health::SyncRespawnAll([&](Health& h) { return &h == H(target); });
  EXPECT_EQ(H(target)->lifeId(), 255);
  Health::SyncRespawnAll([&](Health& h) { return &h == H(target); });
  EXPECT_EQ(H(target)->lifeId(), 0);
  EXPECT_TRUE(H(target)->dirtyProperties() & static_cast<std::uint32_t>(Health::DirtyProperty::LifeId));
}

TEST_F(HealthRules, InvulnerabilityKeepsTheLongerTimeAndCountsDownOnTheServer) {
  TestSoldier* s = Spawn(1);
  H(s)->SetInvulnerable(5, true);
  // The shorter request neither cuts the running 5 s down to 3 nor adds to it.
  H(s)->SetInvulnerable(3, false);
  EXPECT_FLOAT_EQ(H(s)->invulnerableTimeLeft(), 5);
  EXPECT_TRUE(H(s)->isInvulnerable());
  EXPECT_FALSE(H(s)->isInvulnerableInvisible());
  // The two waits look 0.1 s before and 0.1 s after the end of the 5 s, so that the size of a
  // physics step does not decide the result.
  Wait(4.9f);
  EXPECT_TRUE(H(s)->isInvulnerable());
  Wait(0.2f);
  EXPECT_FALSE(H(s)->isInvulnerable());
  H(s)->SetInvulnerable(5, false);
  // Cancelling takes effect within the call, with no step in between, and sets the remaining time
  // to zero as well.
  H(s)->CancelInvulnerable();
  EXPECT_FALSE(H(s)->isInvulnerable());
  EXPECT_FLOAT_EQ(H(s)->invulnerableTimeLeft(), 0);
}

TEST_F(HealthRules, AssistantNeedsEnoughRecentDamageAndIsNeverTheKillerOrATeammate) {
  TestSoldier* victim = Spawn(1);
  TestSoldier* killer = Spawn(2);
  TestSoldier* exactly = Spawn(2);
  TestSoldier* more = Spawn(0);
  TestSoldier* teammate = Spawn(1);
  H(victim)->RecordDamageDealing(50, exactly);
  H(victim)->RecordDamageDealing(40, teammate);
  H(victim)->RecordDamageDealing(90, killer);
  H(victim)->RecordDamageDealing(20, victim);
  // Of the four records only those of exactly (50) and killer (90) remain.
  EXPECT_EQ(H(victim)->damageHistoryList().size(), 2u) << "neither a teammate's nor its own damage is recorded";
  Wait(5);
  // 50 exactly, last hit exactly 5 s ago: qualifies; the killer never does.
  EXPECT_EQ(H(victim)->GetAssistant(killer), exactly);
  // With the victim as its own killer nobody is credited, although both recorded dealers have
  // enough recent damage.
  EXPECT_EQ(H(victim)->GetAssistant(victim), nullptr);
  H(victim)->RecordDamageDealing(30, more);
  // Hits of one dealer are summed: 30 + 30 = 60 beats the 50 of exactly, while a single 30 would
  // not.
  H(victim)->RecordDamageDealing(30, more);
  EXPECT_EQ(H(victim)->GetAssistant(killer), more) << "more damage wins";
  // One more step puts the first hits past 5 s, while those of more are only one step old.
  Wait(0.02f);
  EXPECT_EQ(H(victim)->GetAssistant(killer), more) << "exactly is now too old";
  // This is the line that shows the ageing: with more excluded as the killer, exactly and killer
  // would both have enough damage, but their hits are too old, so nobody is left.
  EXPECT_EQ(H(victim)->GetAssistant(more), nullptr);
  // A respawn clears the history.
  Health::SyncRespawnAll();
  EXPECT_TRUE(H(victim)->damageHistoryList().empty());
}

TEST_F(HealthRules, HeadshotsAccumulateRawDamageWithinTheirTime) {
  struct Case {
    std::string what;
    float first, second, gap;
    bool headshot;
  };
  // The head damage has to exceed 50. Two hits of 30 make 60 if they are 0.1 s apart; at 0.3 s the
  // first has lapsed and 30 remains. A gap counts only where there is a second hit.
  const Case cases[] = {
      {"two of 30 within 0.2 s", 30, 30, 0.1f, true},
      {"two of 30 0.3 s apart", 30, 30, 0.3f, false},
      {"a single one of exactly 50", 50, 0, 0, false},
      {"a single one above 50", 51, 0, 0, true},
  };
  for (const auto& c : cases) {
    TestSoldier* victim = Spawn(1);
    TestSoldier* dealer = Spawn(2, false);
    // A bossLike unit cannot die, and the case needs the death to read its headshot flag.
    H(victim)->bossLike = false;
    victim->health()->TakeDamage(c.first, dealer, BodyPart::Head);
    if (c.second > 0) {
      Wait(c.gap);
      victim->health()->TakeDamage(c.second, dealer, BodyPart::Head);
    }
    // A body shot that kills right after counts as a headshot when the head hits qualify.
    victim->health()->TakeDamage(1000, dealer, BodyPart::Chest);
    ASSERT_EQ(H(victim)->deaths.size(), 1u) << c.what;
    EXPECT_EQ(H(victim)->deaths[0].info.headshot, c.headshot) << c.what;
  }
}

TEST_F(HealthRules, IntakeRoundsMultipliesAndKillsAtExactlyTheRemainingHealth) {
  TestSoldier* victim = Spawn(1);
  // A computer's blow on no armour arrives whole, where a player's would be multiplied by 0.7, so
  // the numbers below show the rounding alone.
  TestSoldier* bot = Spawn(2, false);
  victim->health()->TakeDamage(0.4f, bot, BodyPart::Chest);  // rounds to 0
  EXPECT_EQ(H(victim)->health(), 200u);
  ASSERT_EQ(H(victim)->damageHistoryList().size(), 1u) << "the dealer is recorded all the same";
  EXPECT_EQ(H(victim)->heard, (std::vector<std::string>{"shot"}));
  victim->health()->TakeDamage(2.5f, bot);  // halves to even: 2
  EXPECT_EQ(H(victim)->health(), 198u);
  victim->SetArmour(200);  // a computer's blow is halved: 1 - 200 / 400
  // 11 × 0.5 = 5.5 costs 5 points, 198 to 193. Rounding to even, as for the shot above, would give
  // 6 and leave 192: melee cuts the fraction off instead.
  victim->health()->TakeMeleeDamage(11, DamageLevel::High, bot);
  EXPECT_EQ(H(victim)->health(), 193u) << "5.5 truncated";
  // The total counts the whole points taken, 0 + 2 + 5, not the raw damage of the blows.
  EXPECT_FLOAT_EQ(victim->health()->totalDamageReceived(), 7);
  victim->SetArmour(0);
  H(victim)->bossLike = true;
  victim->health()->TakeDamage(193, bot);
  EXPECT_EQ(H(victim)->health(), 193u) << "one that cannot die keeps its health";
  H(victim)->bossLike = false;
  victim->health()->TakeMeleeDamage(193, DamageLevel::Low, bot);
  EXPECT_EQ(H(victim)->health(), 0u);
  ASSERT_EQ(H(victim)->deaths.size(), 1u);
  EXPECT_TRUE(H(victim)->deaths[0].info.meleeKill);
  // A dead unit takes nothing more and hears nothing more.
  const auto heard = H(victim)->heard.size();
  victim->health()->TakeDamage(10, bot);
  EXPECT_EQ(H(victim)->heard.size(), heard);
}

TEST_F(HealthRules, AKillReportsTheItemOfItsKind) {
  GenericWeaponItem gun;
  gun.id = 11;
  MeleeWeaponItem knife;
  knife.id = 12;
  GrenadeItem grenade;
  grenade.id = 13;
  struct Case {
    std::string kind;
    bool carries;
    // The three items have different identifiers, so the number tells which slot the kill was
    // credited to; -1 means that the killer carried none. A regional kill is credited to the gun.
    std::int32_t weapon;
    KillInfo info;
  };
  const Case cases[] = {
      {"explosion", true, 13, {.explosionKill = true}}, {"melee", true, 12, {.meleeKill = true}},
      {"regional", true, 11, {.regionalKill = true}},   {"shot", true, 11, {}},
      {"explosion", false, -1, {.explosionKill = true}}, {"shot", false, -1, {}},
  };
  for (const auto& c : cases) {
    TestSoldier* victim = Spawn(1);
    TestSoldier* killer = Spawn(2, false);
    if (c.carries) {
      killer->weapon = &gun;
      killer->melee = &knife;
      killer->grenade = &grenade;
    }
    // Victims are new in each case but the match is shared, so its list is emptied for the size
    // check to count this kill alone.
    match_.indicated.clear();
    CharacterHealth* h = victim->health();
    if (c.kind == "explosion") h->TakeExplosionDamage(500, killer);
    else if (c.kind == "melee") h->TakeMeleeDamage(500, DamageLevel::Low, killer);
    else if (c.kind == "regional") h->TakeRegionalDamage(500, killer);
    else h->TakeDamage(500, killer);
    ASSERT_EQ(H(victim)->deaths.size(), 1u) << c.kind;
    // The whole record is compared, so a flag of another kind set alongside the right one fails
    // the case too.
    EXPECT_EQ(H(victim)->deaths[0].info, c.info) << c.kind;
    ASSERT_EQ(match_.indicated.size(), 1u) << c.kind;
    EXPECT_EQ(match_.indicated[0].weapon, c.weapon) << c.kind;
  }
}

TEST_F(HealthRules, RespawnOfEveryoneAlsoRenewsTheLiving) {
  TestSoldier* alive = Spawn(1);
  TestSoldier* dead = Spawn(2);
  H(alive)->SetHealth(20);
  // Kills directly, with no dealer and no damage history.
  H(dead)->SyncDie();
  Health::SyncRespawnAll();
  for (TestSoldier* s : {alive, dead}) {
    EXPECT_EQ(H(s)->health(), 200u);
    // Both lives go from 0 to 1: the living unit starts a new life too, not merely a refill of its
    // health.
    EXPECT_EQ(H(s)->lifeId(), 1);
  }
  // A request while alive, or a second while one is pending, does nothing.
  H(alive)->RequestRespawn();
  EXPECT_EQ(H(alive)->lifeId(), 1);
}

TEST_F(HealthRules, PlayerMeleeOnAComputerEnemyFollowsTheLevelsGap) {
  // The gap is the enemy's level less the weapon's 3, and the multiplier moves in a straight line
  // from 1 to its limit. Level 5 is a gap of 2 of 4: 1 - 0.5 × 2/4 = 0.75, so 100 × 0.75 × 0.7 =
  // 52.5, a loss of 52. Level 0 is 3 of 5: 1 + 0.25 × 3/5 = 1.15, so 80.5, a loss of 80.
  GameLevel level;
  level.maxDamageDisadvantageLevel = 4;
  level.damageDisadvantageMultiplier = 0.5f;
  level.maxDamageAdvantageLevel = 5;
  level.damageAdvantageMultiplier = 1.25f;
  struct LevelMatch : TestMatch {
    const GameLevel* level = nullptr;
    const GameLevel* GetGameLevel() const override { return level; }
  } match;
  match.level = &level;
  // This match is a local of the test, so the fixture's own is put back before the end, and
  // TearDown never meets a pointer to a dead object.
  SetCombatMatch(&match);
  MeleeWeaponItem knife;
  knife.damage = 100;
  knife.pveLevel = 3;
  TestSoldier* player = Spawn(1);
  player->melee = &knife;
  struct Case {
    bool enemyIsPlayer;
    std::int32_t enemyLevel;
    std::uint32_t loss;  // the blow, then × 0.7 for a player's blow on no armour
  };
  const Case cases[] = {
      {false, 3, 70},  // no gap
      {false, 5, 52},  // half the widest disadvantage: × 0.75
      {false, 7, 35},  // the widest: × 0.5
      {false, 9, 35},  // no further
      {false, 0, 80},  // an advantage of 3 of 5: × 1.15
      {true, 9, 70},   // players are never scaled by levels
  };
  for (const auto& c : cases) {
    TestSoldier* enemy = Spawn(2, c.enemyIsPlayer);
    enemy->pveLevel = c.enemyLevel;
    // The host is the server, so the damage is dealt within the call and the health can be read
    // without a step.
    player->GetComponent<TestDealingHandler>()->MeleeAttack(enemy, 0);
    EXPECT_EQ(200 - H(enemy)->health(), c.loss) << c.enemyLevel;
  }
  // Without a level the blow is the weapon's damage times the attack's factor.
  SetCombatMatch(&match_);
  TestSoldier* enemy = Spawn(2, false);
  // With the level's rules this enemy would lose only 35, so a loss of 70 proves that no scaling
  // took place.
  enemy->pveLevel = 9;
  player->GetComponent<TestDealingHandler>()->MeleeAttack(enemy, 0);
  EXPECT_EQ(200 - H(enemy)->health(), 70u);
}

TEST_F(HealthRules, AUnitsBodyPartsLeadHitsToItAndItsHealth) {
  auto* go = engine::GameObject::Create("unit soldier");
  go->AddComponent<engine::NetworkIdentity>();
  auto* unit = go->AddComponent<UnitSoldier>();
  unit->team = 2;
  auto* limbs = engine::GameObject::Create("limbs");
  // The head sits two levels below the unit, so the test covers parts that are not direct
  // children.
  limbs->transform()->SetParent(go->transform(), false);
  auto* head = engine::GameObject::Create("head");
  head->transform()->SetParent(limbs->transform(), false);
  auto* part = head->AddComponent<CharacterBodyPart>();
  part->humanBodyPart = BodyPart::Head;
  auto* health = go->AddComponent<TestPlayerHealth>();
  // Set before the spawn, as the part is placed before it, so that the set-up in Start already
  // finds both.
  health->characterLimbRoot = limbs->transform();
  engine::NetworkServer::Spawn(go);
  d_.Step();
  EXPECT_EQ(part->GetDamageReceiver(), unit);
  EXPECT_EQ(part->GetTeamID(), 2);
  EXPECT_EQ(part->networkIdentity(), go->GetComponent<engine::NetworkIdentity>());
  TestSoldier* bot = Spawn(1, false);
  // What a shot's trace does with the collider it struck.
  part->GetDamageReceiver()->TakeDamage(60, bot, part->GetBodyPart());
  // The hit runs from the part to the unit, which passes it to its health: 200 - 60 = 140. The
  // head adds no multiplier of its own.
  EXPECT_EQ(health->health(), 140u);
  EXPECT_FALSE(unit->IsDead());
}

}  // namespace
}  // namespace Korvane::combattest
