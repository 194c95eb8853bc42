// The road of one shot across a server and two clients: A holds the trigger of a rifle from
// the game's content while aiming at B through a teammate; A's client traces the bullets,
// the server computes each hit's damage with its own copy of the gun, and B dies.
#include <gtest/gtest.h>

#include <cmath>

#include "combat/local_shot_view.h"
#include "content/settings/content_set.h"
#include "engine/math/mathf.h"
#include "road_support.h"
#include "weapon_support.h"

namespace Korvane::combattest {
namespace {

constexpr std::uint32_t kAutomaticRifle = 200;  // an automatic rifle of data/
constexpr float kDistance = 40;                 // from A to B, inside the fall-off

const ContentSet& GameContent() {
  static const std::shared_ptr<const ContentSet> content = [] {
    ContentLoadResult r = LoadContentSetFromFolder(KORVANE_DATA_DIR);
    EXPECT_TRUE(r.ok()) << r.ErrorText();
    return r.content;
  }();
  return *content;
}

class WeaponRoad : public CombatRoad {
 protected:
  void SetUp() override {
    CombatRoad::SetUp();
    if (HasFatalFailure()) return;
    rifle_ = dynamic_cast<const GenericWeaponItem*>(GameContent().itemDatabase.GetItemByID(kAutomaticRifle));
    ASSERT_NE(rifle_, nullptr);
    ASSERT_EQ(rifle_->weaponInfo.fireMode, FireMode::Auto);
    mate_ = SpawnBot(1);
    mateId_ = In(kServer, [&] { return mate_->networkIdentity()->netId(); });
    for (int w : {kServer, kClientA, kClientB}) {
      In(w, [&] {
        engine::Time::SetFixedDeltaTime(kStep);
        SetWeaponEffects(&effects_[w]);
        // The same scene everywhere: A at the origin looking down +z, the teammate 10 m
        // ahead, B 40 m ahead. Bodies are wide enough that the gun's scatter never misses.
        Ready(On(w, NetId(kClientA)).soldier, 1, {0, 0, 0}, {1, 2, 1});
        Ready(On(w, mateId_).soldier, 1, {0.3f, 0, 10}, {3, 3, 1});
        Ready(On(w, NetId(kClientB)).soldier, 2, {0.3f, 0, kDistance}, {8, 8, 1});
      });
    }
    In(kClientA, [&] {
      engine::NetworkIdentity* a = Own(kClientA)->networkIdentity();
      ViewDownZ(a, kDistance);
    });
  }
  void TearDown() override {
    for (int w : {kServer, kClientA, kClientB})
      In(w, [&] {
        SetWeaponEffects(nullptr);
        SetLocalShotViewSource(nullptr);
      });
    CombatRoad::TearDown();
  }

  void Ready(TestSoldier* s, std::int8_t team, engine::Vector3 at, engine::Vector3 body) {
    ASSERT_NE(s, nullptr);
    s->team = team;
    s->transform()->SetPosition(at);
    s->aimTarget = {0.3f, 1.5f, kDistance};
    s->GetComponent<TestDealingHandler>()->useWeapon = true;
    GiveBody(s->gameObject(), BodyPart::Chest, body);
    Arm(s->gameObject(), rifle_);
  }
  // A's trigger as each process sees it: pressed on A's client, the replicated flag elsewhere.
  void HoldA(bool held) {
    for (int w : {kServer, kClientA, kClientB})
      In(w, [&] { On(w, NetId(kClientA))->GetComponent<TestTrigger>()->held = held; });
  }
  CharacterWeapon* GunOfA(int w) { return On(w, NetId(kClientA))->gun.Get(); }
  // What a chest hit from A deals B on the server: the rifle's fall-off, the chest factor,
  // rounded by the intake, then a player's shot against no armour (× 0.7, truncated).
  std::uint32_t ExpectedLoss(float distance) const {
    const GenericWeaponInfo& i = rifle_->weaponInfo;
    const float base = engine::Mathf::Lerp(i.maxDamage, i.minDamage,
                                           engine::Mathf::InverseLerp(i.damageDropOffStart, i.damageDropOffEnd, distance));
    const float dealt = std::nearbyint(base * rifle_->damageMultiplier.upperTorso);
    return static_cast<std::uint32_t>(dealt * 0.7f);
  }

  const GenericWeaponItem* rifle_ = nullptr;
  Soldier mate_;
  std::uint32_t mateId_ = 0;
  TestEffects effects_[3];
};

TEST_P(WeaponRoad, HoldingTheTriggerOneSecondKillsBThroughTheTeammate) {
  In(kServer, [&] { ServerSoldier(kClientB).health()->SetHealth(100); });
  ASSERT_TRUE(ClientsAgree(kClientB));
  const std::int32_t magazine = rifle_->weaponInfo.maxClipCapacity;
  const int expectedShots = static_cast<int>(rifle_->weaponInfo.fireRate / 60);  // one second of fire

  // One second of physics steps; the server's health of B is read after every frame.
  std::vector<std::uint32_t> losses;
  std::uint32_t last = 100;
  HoldA(true);
  const float start = In(kClientA, [] { return engine::Time::fixedTime(); });
  while (In(kClientA, [] { return engine::Time::fixedTime(); }) - start < 1.0f - kStep / 2) {
    d_.Step();
    const std::uint32_t now = ServerHealth(kClientB);
    if (now != last) losses.push_back(last - now);
    last = now;
  }
  HoldA(false);
  Settle(30);
  const std::uint32_t now = ServerHealth(kClientB);
  if (now != last) losses.push_back(last - now);

  // The shots follow the rate; only A's own copy used rounds.
  EXPECT_EQ(In(kClientA, [&] { return Own(kClientA)->shotsFired; }), expectedShots);
  EXPECT_EQ(In(kClientA, [&] { return GunOfA(kClientA)->GetCurrentClipCapacity(); }), magazine - expectedShots);
  for (int w : {kServer, kClientB}) {
    EXPECT_EQ(In(w, [&] { return On(w, NetId(kClientA))->shotsFired; }), expectedShots) << w;
    EXPECT_EQ(In(w, [&] { return GunOfA(w)->GetCurrentClipCapacity(); }), magazine) << w;
  }
  // B's client drew a tracer for each of A's shots; the dedicated server drew none.
  EXPECT_EQ(effects_[kClientB].tracers.size(), static_cast<std::size_t>(expectedShots));
  EXPECT_TRUE(effects_[kServer].tracers.empty());

  // Every traced hit was B's; B died after the expected hits, each dealing the fall-off damage.
  const auto traced = In(kClientA, [&] { return Own(kClientA)->traced; });
  const IDamageReceiver* bOnA = On(kClientA, NetId(kClientB)).soldier;
  for (const auto& [receiver, part] : traced) EXPECT_EQ(receiver, bOnA);
  const std::uint32_t perHit = ExpectedLoss(kDistance);
  EXPECT_EQ(perHit, 15u);  // 24 at 40 m, × 0.9 on the chest = 21.6, rounded to 22, × 0.7
  ASSERT_GT(perHit, 0u);
  const std::size_t hitsToDie = (100 + perHit - 1) / perHit;
  ASSERT_LE(hitsToDie, static_cast<std::size_t>(expectedShots));
  EXPECT_GE(traced.size(), hitsToDie);
  ASSERT_EQ(losses.size(), hitsToDie);
  for (std::size_t i = 0; i + 1 < losses.size(); ++i) EXPECT_EQ(losses[i], perHit) << i;
  EXPECT_EQ(ServerHealth(kClientB), 0u);
  ASSERT_EQ(match_[kServer].kills.size(), 1u);
  EXPECT_EQ(match_[kServer].kills[0].killer, In(kServer, [&] { return ServerSoldier(kClientA)->networkIdentity(); }));

  // The teammate in the line of fire was passed through.
  EXPECT_EQ(In(kServer, [&] { return On(kServer, mateId_).health()->health(); }), 200u);
  EXPECT_EQ(BadMessages(kClientA), 0);
}

// Shots sent straight as commands: what the server refuses, and that the damage is its own.
TEST_P(WeaponRoad, TheServerRefusesImpossibleShotsAndComputesTheDamageItself) {
  const std::uint32_t b = NetId(kClientB);
  auto send = [&](std::uint32_t receiver, std::uint32_t lifeId, std::uint32_t part) {
    In(kClientA, [&] {
      TestDealingHandler* h = Own(kClientA).handler();
      engine::NetworkWriter& args = h->CallArguments();
      args.WritePackedUInt32(receiver);
      args.WritePackedUInt32(lifeId);
      args.WritePackedUInt32(part);
      args.Write(true);
      h->SendCommand("DamageDealingHandler.CmdShoot");
    });
    Settle();
  };
  // A's client sees B 5 m away, where the rifle deals full damage; the server's B stands at
  // 40 m, and the server's figure is what counts.
  In(kClientA, [&] { On(kClientA, b)->transform()->SetPosition({0, 0, 5}); });
  struct Case {
    const char* what;
    std::uint32_t receiver, lifeId, part;
    bool bad;
    std::uint32_t loss;
  };
  const Case cases[] = {
      {"unknown receiver", 4242, 0, BodyPart::Chest, true, 0},
      {"unknown body part", b, 0, 77, true, 0},
      {"stale life", b, 3, BodyPart::Chest, false, 0},
      {"honest", b, 0, BodyPart::Chest, false, ExpectedLoss(kDistance)},
  };
  int bad = 0;
  for (const Case& c : cases) {
    In(kServer, [&] { ServerSoldier(kClientB).health()->SetHealth(200); });
    send(c.receiver, c.lifeId, c.part);
    bad += c.bad;
    EXPECT_EQ(BadMessages(kClientA), bad) << c.what;
    EXPECT_EQ(ServerHealth(kClientB), 200 - c.loss) << c.what;
  }
  // For a dead unit, or by one: nothing changes, and neither is the shooter's fault.
  In(kServer, [&] { ServerSoldier(kClientB).health()->SetHealth(0); });
  send(b, 0, BodyPart::Chest);
  EXPECT_EQ(ServerHealth(kClientB), 0u);
  In(kServer, [&] {
    ServerSoldier(kClientB).health()->SetHealth(200);
    ServerSoldier(kClientA).health()->SetHealth(0);
  });
  send(b, 0, BodyPart::Chest);
  EXPECT_EQ(ServerHealth(kClientB), 200u);
  EXPECT_EQ(BadMessages(kClientA), bad);
}

INSTANTIATE_TEST_SUITE_P(Memory, WeaponRoad, ::testing::Values(RoadCase{"Memory", false, false}), RoadName);

}  // namespace
}  // namespace Korvane::combattest
