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

  // What one chest hit from A computes on the server before the intake.
  float RawHit(float distance) const {
    const GenericWeaponInfo& i = rifle_->weaponInfo;
    return engine::Mathf::Lerp(i.maxDamage, i.minDamage,
                               engine::Mathf::InverseLerp(i.damageDropOffStart, i.damageDropOffEnd, distance)) *
           rifle_->damageMultiplier.upperTorso;
  }
  // A's client sends the server a shot at B's chest straight as a command.
  void SendShot(std::uint32_t receiver, std::uint32_t lifeId = 0, std::uint32_t part = BodyPart::Chest) {
    In(kClientA, [&] {
      TestDealingHandler* h = Own(kClientA).handler();
      engine::NetworkWriter& args = h->CallArguments();
      args.WritePackedUInt32(receiver);
      args.WritePackedUInt32(lifeId);
      args.WritePackedUInt32(part);
      args.Write(true);
      h->SendCommand("DamageDealingHandler.CmdShoot");
    });
  }
  float DealtByA() { return In(kServer, [&] { return ServerSoldier(kClientA).handler()->totalDamageDealed(); }); }
  void Frames(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i) d_.Step();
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
    SendShot(receiver, lifeId, part);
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

// The server's budget of shots from its copy of A's rifle: a full magazine at the gun's rate,
// each shot late by up to 200 ms (in order, as the reliable channel keeps them), lands in
// full; sixty shots in one frame, after a pause, land no more than a second of fire does.
TEST_P(WeaponRoad, AJitteredMagazineAtTheFireRateLandsInFullWhileAFrameOfSixtyShotsIsHeldToTheRate) {
  const std::uint32_t b = NetId(kClientB);
  In(kServer, [&] { ServerSoldier(kClientB).health()->bossLike = true; });
  const std::int32_t magazine = rifle_->weaponInfo.maxClipCapacity;
  const float interval = 60 / rifle_->weaponInfo.fireRate;
  const float perHit = RawHit(kDistance);

  // Late by 0 to 200 ms, drawn from a fixed sequence; a shot never overtakes the one before.
  std::vector<float> due;
  std::uint32_t seed = 12345;
  for (int i = 0; i < magazine; ++i) {
    seed = seed * 1103515245u + 12345u;
    const float late = i % 5 == 0 ? 0.2f : static_cast<float>((seed >> 16) % 201) / 1000;
    due.push_back(std::max(due.empty() ? 0 : due.back(), i * interval + late));
  }
  const float start = In(kClientA, [] { return engine::Time::time(); });
  std::size_t sent = 0;
  while (sent < due.size()) {
    const float now = In(kClientA, [] { return engine::Time::time(); }) - start;
    while (sent < due.size() && due[sent] <= now + 1e-4f) {
      SendShot(b);
      ++sent;
    }
    d_.Step();
  }
  Settle(30);
  EXPECT_NEAR(DealtByA(), magazine * perHit, 0.01f * magazine);
  EXPECT_EQ(BadMessages(kClientA), 0);

  // A pause fills the budget again; then sixty shots in one frame.
  In(kServer, [&] {
    ServerSoldier(kClientB).health()->bossLike = false;
    ServerSoldier(kClientB).health()->SetHealth(200);
  });
  ASSERT_TRUE(ClientsAgree(kClientB));
  Frames(2);
  const float before = DealtByA();
  for (int i = 0; i < 60; ++i) SendShot(b);
  Settle(30);
  const float landed = (DealtByA() - before) / perHit;
  EXPECT_GE(landed, 1.0f - 1e-3f);
  EXPECT_LE(landed, rifle_->weaponInfo.fireRate / 60 + 1e-3f) << "at most a second of fire";
  // The refused shots took nothing: B lost only what the landed ones dealt, on every process.
  EXPECT_EQ(ServerHealth(kClientB), 200u - static_cast<std::uint32_t>(std::lround(landed)) * ExpectedLoss(kDistance));
  EXPECT_TRUE(ClientsAgree(kClientB));
  for (int w : {kServer, kClientB}) EXPECT_EQ(In(w, [&] { return GunOfA(w)->GetCurrentClipCapacity(); }), magazine) << w;
  // So many refusals at once are past the margin: they count, though not yet to the limit.
  EXPECT_GT(BadMessages(kClientA), 0);
  EXPECT_LT(BadMessages(kClientA), badMessageLimit_);
}

// Range is measured between the two soldiers where the server has them, whatever A's client
// claims: a shot a little past the rifle's range is let through for latency, one far past is
// refused quietly (an honest client never sends one, but a single one is no attack).
TEST_P(WeaponRoad, AShotFarBeyondTheGunsRangeOnTheServersPositionsIsRefused) {
  const std::uint32_t b = NetId(kClientB);
  const float range = rifle_->weaponInfo.fireRange;
  In(kClientA, [&] { On(kClientA, b)->transform()->SetPosition({0, 0, 5}); });
  struct Case {
    const char* what;
    float distance;
    bool lands;
  };
  const Case cases[] = {{"inside the range", range - 1, true},
                        {"just past it, within the latency margin", range + 5, true},
                        {"200 m away", 200, false}};
  for (const Case& c : cases) {
    In(kServer, [&] {
      ServerSoldier(kClientB)->transform()->SetPosition({0.3f, 0, c.distance});
      ServerSoldier(kClientB).health()->SetHealth(200);
    });
    Frames(1);  // the budget is full again
    const float before = DealtByA();
    SendShot(b);
    Settle();
    EXPECT_NEAR(DealtByA() - before, c.lands ? RawHit(c.distance) : 0, 1e-3f) << c.what;
    EXPECT_EQ(ServerHealth(kClientB) < 200, c.lands) << c.what;
  }
  EXPECT_EQ(BadMessages(kClientA), 0);
}

INSTANTIATE_TEST_SUITE_P(Memory, WeaponRoad, ::testing::Values(RoadCase{"Memory", false, false}), RoadName);

}  // namespace
}  // namespace Korvane::combattest
