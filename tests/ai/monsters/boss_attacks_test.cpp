// The bosses' attacks on their own: impacts and sprays over arena regions, the arena camera
// shake by distance, the spider's laser (its ticks, its receivers, its wall, its keyframe)
// and the laser visual's values.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_damage_dealing_handler.h"
#include "ai/ai_unit.h"
#include "ai/monsters/laser_beam_controller.h"
#include "ai/monsters/regional_attack_handler.h"
#include "ai/monsters/giant_boss_spawner.h"
#include "ai/monsters/spider_boss.h"
#include "ai/soldiers/soldier_content.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/ik.h"
#include "engine/prefs/files.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "foundation/audio_source_pool.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/net/network_writer.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/testing/driver.h"
#include "match/arena_region.h"

namespace boss_attacks_test {

using engine::Vector3;

// A unit that counts the damage it takes.
class Victim final : public Korvane::Unit, public Korvane::IDamageReceiver {
  KORVANE_TYPE(Victim, Korvane::Unit, "BossAttacksTest.Victim")
 public:
  // Team 1 is also the shooter's team. The impact test shows that it differs from the boss's own
  // team, so by default a victim is an enemy of the boss.
  std::int8_t team = 1;
  // Plain shots and regional damage both end up in this counter. Explosion and melee damage are
  // refused below and never counted.
  int hits = 0;
  float taken = 0;
  // The qualified call is needed: a bare networkIdentity() here would call this override again
  // without end.
  engine::NetworkIdentity* networkIdentity() override { return Unit::networkIdentity(); }
  bool IsPlayer() const override { return false; }
  std::int8_t GetTeamID() const override { return team; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  bool IsDead() const override { return false; }
  bool IsInvulnerable() const override { return false; }
  float GetAimablePointOffset(bool) const override { return 1; }
  float GetVisionOffset(bool) const override { return 1; }
  Vector3 GetPosition() const override { return Unit::GetPosition(); }
  using Unit::GetPosition;
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Player; }
  std::uint8_t GetLifeId() const override { return 0; }
  // There is no health behind this, so a victim survives any number of hits and the counters keep
  // growing for as long as a test runs.
  bool TakeDamage(float damage, Korvane::IDamageDealer*) override {
    ++hits;
    taken += damage;
    return true;
  }
  // Drops the extra byte and forwards, so a hit through this overload still counts once.
  bool TakeDamage(float damage, Korvane::IDamageDealer* d, std::uint8_t) override { return TakeDamage(damage, d); }
  bool TakeExplosionDamage(float, Korvane::IDamageDealer*) override { return false; }
  bool TakeMeleeDamage(float, Korvane::DamageLevel, Korvane::IDamageDealer*) override { return false; }
  // Shares the counters with ordinary damage, so the tests read `hits` and `taken` the same way
  // whichever route an attack takes.
  bool TakeRegionalDamage(float damage, Korvane::IDamageDealer* d) override { return TakeDamage(damage, d); }
};

// A hit collider of a victim.
class Part final : public engine::Behaviour, public Korvane::IDamageable {
  KORVANE_TYPE(Part, engine::Behaviour, "BossAttacksTest.Part")
 public:
  // Several parts can name the same victim. An attack that finds two colliders therefore gets the
  // same receiver twice and has to merge them itself.
  engine::Ref<Victim> owner;
  Korvane::IDamageReceiver* GetDamageReceiver() const override { return owner.Get(); }
};

// Whoever shoots the boss.
class Shooter final : public engine::Behaviour, public Korvane::IDamageDealer {
  KORVANE_TYPE(Shooter, engine::Behaviour, "BossAttacksTest.Shooter")
 public:
  engine::NetworkIdentity* networkIdentity() override { return GetComponent<engine::NetworkIdentity>(); }
  bool IsPlayer() const override { return false; }
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Trash; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return "shooter"; }
};

// These are layer indices, used as they stand for SetLayer. A layer mask needs the shifted form,
// as in 1 << 8 = 256 for the players.
constexpr int kPlayerLayer = 8, kWallLayer = 11;  // the body parts of players are on layer 8

// A victim with a collider on its own object and one on a child, both hit parts.
Victim* MakeVictim(Vector3 at, std::int8_t team = 1) {
  auto* go = engine::GameObject::Create("Victim");
  // The object stays inactive until its components, team and part owners are set, so nothing wakes
  // up half configured. Activation and then the network spawn come last.
  go->SetActive(false);
  go->transform()->SetPosition(at);
  go->SetLayer(kPlayerLayer);
  go->AddComponent<engine::NetworkIdentity>();
  go->AddComponent<engine::SphereCollider>()->radius = 0.4f;
  // Kinematic, so gravity and contacts do not move the victim away from the spot that a test's
  // numbers rely on.
  go->AddComponent<engine::Rigidbody>()->isKinematic = true;
  auto* v = go->AddComponent<Victim>();
  v->team = team;
  go->AddComponent<Part>()->owner = engine::Ref<Victim>(v);
  auto* head = engine::GameObject::Create("Head", go->transform());
  head->SetLayer(kPlayerLayer);
  // With radius 0.3 the head spans 0.3 to 0.9 above the origin and overlaps the body sphere, which
  // reaches 0.4. One attack can thus touch both colliders.
  head->transform()->SetLocalPosition({0, 0.6f, 0});
  head->AddComponent<engine::SphereCollider>()->radius = 0.3f;
  head->AddComponent<Part>()->owner = engine::Ref<Victim>(v);
  go->SetActive(true);
  engine::NetworkServer::Spawn(go);
  return v;
}

// Shared base of the arena tests: a local server, an arena manager and builders for regions, a
// floor and a boss. A test places its regions and victims, builds the boss and steps the driver
// before it measures anything.
class Arena : public ::testing::Test {
 protected:
  Arena() {
    // The server must be listening before MakeVictim() or Boss() spawns a networked object.
    engine::NetworkServer::ListenLocalOnly();
    // A fixed seed makes the random spray choices the same on every run.
    engine::Random::InitState(116);
    manager = engine::GameObject::Create("Arena")->AddComponent<Korvane::ArenaRegionManager>();
  }
  // The destructor body runs before the members are destroyed, so the server shuts down while the
  // driver still exists.
  ~Arena() override { engine::NetworkServer::Shutdown(); }

  Korvane::ArenaRegion* Region(const std::string& id, Vector3 at, Vector3 size) {
    auto* zone = engine::GameObject::Create(id);
    zone->transform()->SetPosition(at);
    auto* box = zone->AddComponent<engine::BoxCollider>();
    // A trigger marks out a volume without pushing the bodies that stand in it.
    box->isTrigger = true;
    box->size = size;
    // The zone is switched off while the region is added and named, so the region is first enabled
    // with its identifier already in place.
    zone->SetActive(false);
    auto* region = zone->AddComponent<Korvane::ArenaRegion>();
    region->regionIdentifier = id;
    zone->SetActive(true);
    return region;
  }
  void Floor() {
    auto* floor = engine::GameObject::Create("Floor");
    // The box is 1 m thick and centred at -0.5, which puts its top face at y = 0, the height the
    // spray test expects.
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {200, 1, 200};
  }
  // The boss: its dealer, its regional attacks and its laser helper with a beam child.
  engine::GameObject* Boss(const std::function<void(engine::GameObject&)>& decorate) {
    // The callback adds the attack components while the boss is still inactive. They are complete
    // when it is activated, and it is spawned only after that.
    auto* go = engine::GameObject::Create("Boss");
    go->SetActive(false);
    go->AddComponent<engine::NetworkIdentity>();
    go->AddComponent<Korvane::AIDamageDealingHandler>()->isBoss = true;
    decorate(*go);
    go->SetActive(true);
    engine::NetworkServer::Spawn(go);
    return go;
  }

  // As a member, the driver is constructed before the fixture's constructor body creates the first
  // game object.
  engine::testing::Driver d;
  Korvane::ArenaRegionManager* manager = nullptr;
};

TEST_F(Arena, AnImpactHitsEachUnitOfItsRegionsOnceAndSparesTheBossTeam) {
  Region("north", {0, 1, 10}, {10, 4, 10});
  Region("east", {8, 1, 10}, {10, 4, 10});  // overlaps north between x = 3 and 5
  // North covers x from -5 to 5 and east from 3 to 13, both with z from 5 to 15. So x = 4 lies in
  // both, -3 only in north, 10 and 11 only in east, and the last victim in neither.
  Victim* both = MakeVictim({4, 0, 10});
  Victim* northOnly = MakeVictim({-3, 0, 10});
  Victim* wild = MakeVictim({10, 0, 10}, 0);
  Victim* ally = MakeVictim({11, 0, 12}, Korvane::kAITeamID);
  Victim* outside = MakeVictim({40, 0, 0});
  Korvane::RegionalAttackHandler* handler = nullptr;
  engine::GameObject* boss = Boss([&](engine::GameObject& go) {
    handler = go.AddComponent<Korvane::RegionalAttackHandler>();
    // The number is the damage multiplier and the flag says whether teams are ignored. No region
    // called "missing" exists; the impact must still find the units in the other two.
    handler->regionalAttackInfos = {{"Stomp", 2, false, {"north", "east", "missing"}}, {"Quake", 1, true, {"east"}}};
  });
  // Set after the spawn and before the impact; Stomp's multiplier of 2 turns it into 100 per unit.
  boss->GetComponent<Korvane::AIDamageDealingHandler>()->baseRegionDamage = 50;
  // Gives the new colliders and regions a few frames in the running scene before the first query.
  for (int i = 0; i < 3; ++i) d.Step(0.02);

  const auto stomp = handler->ImpactReceivers("Stomp");
  EXPECT_EQ(std::set<Korvane::IDamageReceiver*>(stomp.begin(), stomp.end()),
            (std::set<Korvane::IDamageReceiver*>{both, northOnly, wild}))
      << "team 0 is hit, the boss's own team is not";
  EXPECT_EQ(stomp.size(), 3u) << "a unit in two regions is listed once";
  const auto quake = handler->ImpactReceivers("Quake");
  EXPECT_EQ(std::set<Korvane::IDamageReceiver*>(quake.begin(), quake.end()),
            (std::set<Korvane::IDamageReceiver*>{both, wild, ally}))
      << "neglecting the team hits the boss's own team too";
  // An unknown impact name gives an empty list instead of a failure.
  EXPECT_TRUE(handler->ImpactReceivers("Nothing").empty());

  handler->Impact("Stomp");
  d.Step(0.02);
  // This victim stands in two regions and has two colliders, yet takes a single blow.
  EXPECT_EQ(both->hits, 1);
  EXPECT_EQ(northOnly->hits, 1);
  EXPECT_EQ(ally->hits, 0);
  EXPECT_EQ(outside->hits, 0);
  EXPECT_FLOAT_EQ(both->taken, 100) << "the impact's multiplier prices it: 2 × 50";

  // The argument is the list of region names the arena has; the message names both the impact and
  // the region that could not be matched.
  EXPECT_EQ(handler->CheckRegions({"north", "east"}), "impact \"Stomp\" names the region \"missing\" that the arena lacks");
  // Removes "missing", the last name in Stomp's list, so that each remaining name is in the list
  // passed to the check.
  handler->regionalAttackInfos[0].arenaRegions.pop_back();
  EXPECT_EQ(handler->CheckRegions({"north", "east"}), "");
}

TEST_F(Arena, ASprayOverTwoRegionsLandsOnTheUnitsOfOneAndTheFloorOfTheEmptyOne) {
  Floor();
  Region("A", {0, 2, 10}, {6, 4, 6});
  Region("B", {20, 2, 10}, {6, 4, 6});
  // Both victims stand inside A, which covers x from -3 to 3 and z from 7 to 13. B covers x from
  // 17 to 23 and stays empty.
  Victim* first = MakeVictim({1, 0, 10});
  Victim* second = MakeVictim({-1, 0, 11});
  Korvane::RegionalAttackHandler* handler = nullptr;
  Boss([&](engine::GameObject& go) {
    handler = go.AddComponent<Korvane::RegionalAttackHandler>();
    Korvane::RegionalSprayAttackInfo spray;
    spray.identifier = "Spit";
    spray.arenaRegions = {"A", "B"};
    spray.floorLayer = 1;  // the default layer
    handler->regionalSprayAttackInfos = {spray};
  });
  for (int i = 0; i < 3; ++i) d.Step(0.02);
  std::map<std::string, int> perRegion;
  // Where a spray lands is random, so one call proves little. Twenty rounds of four landings give
  // 80 samples.
  for (int round = 0; round < 20; ++round) {
    const auto landings = handler->SprayLandings(*handler->GetRegionalSprayAttackInfo("Spit"));
    ASSERT_EQ(landings.size(), 4u);
    for (const Korvane::SprayLanding& l : landings) {
      ++perRegion[l.region];
      EXPECT_NEAR(l.point.y, 0, 1e-3f) << "on the floor";
      // In an occupied region the landing takes x and z from one of its units but keeps the
      // floor's height, not the unit's.
      if (l.region == "A") {
        ASSERT_TRUE(l.unit == first || l.unit == second);
        EXPECT_NEAR(l.point.x, l.unit->GetPosition().x, 1e-3f);
        EXPECT_NEAR(l.point.z, l.unit->GetPosition().z, 1e-3f);
      } else {
        // With nobody to aim at, the landing has no unit and may be anywhere within half the
        // region's size, 3 m, of its centre.
        EXPECT_EQ(l.unit, nullptr);
        EXPECT_LE(std::fabs(l.point.x - 20), 3.0f) << "a spot of B's floor";
        EXPECT_LE(std::fabs(l.point.z - 10), 3.0f);
      }
    }
  }
  // Only asks that each region was hit at least once in the 80 landings, since the exact split is
  // left to chance.
  EXPECT_GT(perRegion["A"], 0);
  EXPECT_GT(perRegion["B"], 0);
}

TEST(ArenaCameraShakeTest, FullUpToTenMetresHalfAtTwentyNoneFromThirty) {
  Korvane::ArenaCameraShake shake;
  struct Case {
    float d;
    std::optional<float> magnitude;
  };
  // Between 10 and 30 m the values follow (30 - d) / 20: 20 m gives 10 / 20 = 0.5 and 29.9 m gives
  // 0.1 / 20 = 0.005. From 30 m on there is no shake at all, which is a missing value and not a
  // zero.
  const Case cases[] = {{0, 1}, {10, 1}, {20, 0.5f}, {29.9f, 0.005f}, {30, std::nullopt}, {45, std::nullopt}};
  for (const Case& c : cases) {
    const auto m = shake.MagnitudeAt(c.d);
    // Must stop the test on a mismatch, because the comparison below reads the expected value
    // whenever the actual one is present.
    ASSERT_EQ(m.has_value(), c.magnitude.has_value()) << c.d;
    if (m) {
      EXPECT_NEAR(*m, *c.magnitude, 1e-4f) << c.d;
    }
  }
}

// The spider's laser: a helper on the boss, the beam 2 m up looking along +z.
class Laser : public Arena {
 protected:
  Korvane::SpiderBossSkillHelper* helper = nullptr;
  Korvane::LaserBeamController* beam = nullptr;
  // Fills in both pointers above, which are null until then, so a test has to call it before it
  // uses them.
  void Make() {
    Boss([&](engine::GameObject& go) {
      helper = go.AddComponent<Korvane::SpiderBossSkillHelper>();
      auto* b = engine::GameObject::Create("Beam", go.transform());
      b->transform()->SetLocalPosition({0, 1, 0});
      beam = b->AddComponent<Korvane::LaserBeamController>();
      helper->laserBeamController = engine::Ref<Korvane::LaserBeamController>(beam);
      // The beam looks for receivers and for obstacles with separate masks, so a wall can stop it
      // without counting as a target.
      helper->laserBeamTargetLayer = 1 << kPlayerLayer;
      helper->laserBeamEnvLayer = 1 << kWallLayer;
      helper->laserBeamTargetClampWeight = 0;
    });
  }
};

TEST_F(Laser, TicksFourTimesASecondCountingAReceiverOncePerTick) {
  // At this height the body spans y from 0.2 to 1.0 and the head from 0.9 to 1.5, so both
  // colliders reach the beam at y = 1.
  Victim* v = MakeVictim({0, 0.6f, 8});
  Make();
  d.Steps(60, 1.0 / 60);  // the clock is well past the first interval
  // The target is as high as the beam's origin, so the beam runs level along +z and passes through
  // the victim at z = 8.
  helper->laserBeamTargetPoint = {0, 1, 20};
  helper->StartLaserBeam();
  const auto receivers = helper->CollectLaserBeamReceivers();
  EXPECT_EQ(receivers.size(), 1u) << "two colliders in the capsule, one receiver";
  // One second at one tick per 0.25 s gives the four hits.
  d.Steps(60, 1.0 / 60);
  EXPECT_EQ(v->hits, 4);
  EXPECT_FLOAT_EQ(v->taken, 40) << "4 ticks of 10 before scaling";
  helper->StopLaserBeam();
  // Half a second is room for two more ticks, so a beam that kept running would show up in the
  // count.
  d.Steps(30, 1.0 / 60);
  EXPECT_EQ(v->hits, 4) << "no tick once the beam is off";
}

TEST_F(Laser, TheBeamEndsItsRadiusBeforeAWallAndSparesWhoStandsBehind) {
  auto* wall = engine::GameObject::Create("Wall");
  wall->SetLayer(kWallLayer);
  // The wall spans x from -2 to 2 and y from -1 to 3, so the level beam cannot pass beside or
  // above it.
  wall->transform()->SetPosition({0, 1, 6.5f});
  wall->AddComponent<engine::BoxCollider>()->size = {4, 4, 1};  // near face on z = 6
  Victim* behind = MakeVictim({0, 0.6f, 9});
  Make();
  d.Steps(60, 1.0 / 60);
  helper->laserBeamTargetPoint = {0, 1, 20};
  d.Step(1.0 / 60);  // the late update turns the beam toward its point
  const Vector3 end = helper->LaserBeamEnd();

  // Stopping one radius short keeps the capsule's rounded end from reaching through the wall. The
  // end is then 6 minus the radius.
  EXPECT_NEAR(end.z, 6 - helper->laserBeamRadius, 1e-3f);
  helper->StartLaserBeam();
  d.Steps(60, 1.0 / 60);
  // In this second an unblocked beam would have ticked four times on a victim at z = 9.
  EXPECT_EQ(behind->hits, 0);
}

// The first byte holds the flags, aiming in bit 0 and emitting in bit 1. The target point follows
// only while aiming, as three 4-byte floats: 1 + 12 = 13 bytes.
TEST(SpiderBossKeyframeWire, OneByteWithoutAimThirteenWithIt) {
  Korvane::SpiderBossSkillHelperKeyframe k;
  k.emittingLaserBeam = true;
  {
    engine::NetworkWriter w;
    k.Serialize(w);
    EXPECT_EQ(w.ToArray(), (std::vector<std::uint8_t>{0x02}));
  }
  k.aimingForLaserBeam = true;
  k.laserBeamTargetPoint = {1, 2, 3};
  engine::NetworkWriter w;
  k.Serialize(w);
  const auto bytes = w.ToArray();
  ASSERT_EQ(bytes.size(), 13u);
  // Both flags together: 0x01 | 0x02 = 0x03.
  EXPECT_EQ(bytes[0], 0x03);
  engine::NetworkReader r(bytes);
  Korvane::SpiderBossSkillHelperKeyframe got;
  got.Deserialize(r);
  ASSERT_FALSE(r.Failed());
  EXPECT_TRUE(got.aimingForLaserBeam && got.emittingLaserBeam);
  EXPECT_EQ(got.laserBeamTargetPoint, Vector3(1, 2, 3));
  // Cut short, or stray flag bits: refused whole.
  for (std::vector<std::uint8_t> bad : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1),
                                        std::vector<std::uint8_t>{0x04}}) {
    // The three bad inputs are an empty message, one whose point lacks its last byte, and one with
    // a flag bit that has no meaning.
    engine::NetworkReader br(bad);
    Korvane::SpiderBossSkillHelperKeyframe kept;
    kept.Deserialize(br);
    EXPECT_TRUE(br.Failed()) << bad.size();
    // A refused message must leave the flags at their defaults, so a caller never sees half a
    // keyframe.
    EXPECT_FALSE(kept.aimingForLaserBeam || kept.emittingLaserBeam);
  }
}

TEST(LaserBeamVisual, FadesAfterEmissionAndFlashesAtItsStart) {
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Beam");
  auto* line = engine::GameObject::Create("Line", go->transform())->AddComponent<Korvane::LaserBeamLine>();
  auto* light = engine::GameObject::Create("Light", go->transform())->AddComponent<Korvane::LaserLightLine>();
  auto* end = engine::GameObject::Create("End", go->transform())->AddComponent<Korvane::LaserPointEffect>();
  auto* c = go->AddComponent<Korvane::LaserBeamController>();
  c->always = false;
  c->endPointEffect = engine::Ref<Korvane::LaserPointEffect>(end);
  c->ChangeColor({1, 0, 0, 1});
  // The driver runs the start-up frame. After it the test steps the controller by hand in quarter
  // seconds, so each expected value is an exact fraction.
  d.Step(0.25);
  EXPECT_FLOAT_EQ(line->globalProgress, 1) << "faded out from start-up";
  EXPECT_EQ(line->maxLength, 32);
  c->SetEmit(true);
  c->Step(0.25);
  // Progress counts towards vanishing: 0 is fully drawn and 1 is gone.
  EXPECT_FLOAT_EQ(line->globalProgress, 0) << "drawn while emitting";
  EXPECT_FLOAT_EQ(line->globalImpactProgress, 0) << "the flash starts";
  EXPECT_TRUE(end->emit);
  c->Step(0.25);
  // The flash starts at 0 on the first emitting step and has advanced by the 0.25 s of this second
  // one.
  EXPECT_FLOAT_EQ(light->globalImpactProgress, 0.25f);
  EXPECT_EQ(light->finalColor.r, 1);
  EXPECT_FLOAT_EQ(end->globalImpactProgress, 0) << "the effects see the previous frame's values";
  c->SetEmit(false);
  c->Step(0.25);
  EXPECT_FALSE(end->emit);
  // Fading starts from 0 when emission stops and grows with time: 0.25 after this step and 0.5
  // after the next.
  EXPECT_FLOAT_EQ(line->globalProgress, 0.25f) << "fading over one second";
  c->Step(0.25);
  EXPECT_FLOAT_EQ(line->globalProgress, 0.5f);
}


TEST(LaserBeamVisual, KeepsItsLoopSoundGoingWhileItEmits) {
  engine::testing::Driver d;
  // The pool manager is created first, so that it is there when the beam's sound effect starts to
  // play.
  engine::GameObject::Create("AudioPool")->AddComponent<AudioSourcePooling::AudioSourcePoolManager>();
  auto* go = engine::GameObject::Create("Beam");
  auto* sound = go->AddComponent<Korvane::LoopSoundFireEffect>();
  // The clip names are what the audio log reports, so they tell the three phases apart. The short
  // start clip is over well within the frames listened to below.
  sound->startAudio = engine::AudioClip::Create("laser start", 0.1f);
  sound->durableAudio = engine::AudioClip::Create("laser loop", 1);
  sound->durableAudioOptions.isLoop = true;
  sound->endAudio = engine::AudioClip::Create("laser end", 0.1f);
  auto* c = go->AddComponent<Korvane::LaserBeamController>();
  c->soundEffect = engine::Ref<Korvane::LoopSoundFireEffect>(sound);
  d.Step(0.02);
  std::vector<std::string> played;
  std::string lastClip;
  // Steps the driver and reads only the audio events added by each step. A Play event carries no
  // clip name here, so the name is taken from the latest "clip" Set event, which is remembered
  // across calls.
  auto listen = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      const std::size_t seen = d.audio().events().size();
      d.Step(0.02);
      for (std::size_t k = seen; k < d.audio().events().size(); ++k) {
        const auto& e = d.audio().events()[k];
        if (e.kind == engine::AudioEventKind::Set && e.property == "clip") lastClip = e.text;
        if (e.kind == engine::AudioEventKind::Play) played.push_back(lastClip);
      }
    }
  };
  listen(10);
  EXPECT_TRUE(played.empty()) << "silent until it emits";
  c->SetEmit(true);
  // 60 frames of 0.02 s are 1.2 s, enough for the 0.1 s start clip to end and the loop to take
  // over.
  listen(60);
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played.back(), "laser loop") << "the loop plays while the beam emits";
  c->SetEmit(false);
  listen(60);
  EXPECT_EQ(played.back(), "laser end") << "and its tail once it stops";
}

std::string Read(const std::string& path) {
  std::string text;
  // A non-fatal check, because the fatal kind can only be used in functions that return void. If
  // the read fails, the test is marked failed and goes on with whatever text there is.
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + path, text)) << path;
  return text;
}

// The spider of data/ with the boss animator of data/ from its bundle, on a server, over an arena of four
// regions with a player in front of it.
TEST_F(Arena, TheSpiderOfDataStompsOncePerEntryAndFiresItsLaserInItsAttackState) {
  Region("Front", {0, 2, 12}, {16, 4, 10});
  Region("Left", {-14, 2, 0}, {10, 4, 16});
  Region("Right", {14, 2, 0}, {10, 4, 16});
  Region("Back", {0, 2, -14}, {16, 4, 10});
  // Only Front, with x from -8 to 8 and z from 7 to 17, contains this spot, so a stomp can reach
  // the player through one region at most.
  Victim* player = MakeVictim({0, 0.6f, 12});
  // Its controller comes from the monsters' animators bundle, baked as the content build does.
  const auto site = soldier_test::PackAnimators("korvane-spider-boss", "monsters/animators");
  ASSERT_FALSE(site.empty());
  // Removes the packed bundle folder when the test ends, also when a failed ASSERT returns early.
  // The error_code overload keeps a failed removal from throwing inside the destructor.
  struct Remove {
    std::filesystem::path root;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove_all(root, ignored);
    }
  } remove{site.parent_path().parent_path()};
  // The order matters: the bundle location is set before the manager initialises, and the bundle
  // is open before the template that takes its controller from it is loaded.
  soldier_test::PointBundlesAt(site);
  auto init = AssetBundles::AssetBundleManager::Initialize();
  ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
  auto open = AssetBundles::AssetBundleManager::LoadAssetBundle("monsters/animators");
  ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
  ASSERT_FALSE(open->isError());
  ASSERT_TRUE(Korvane::LoadGiantBossTemplate("SpiderBoss", Read("monsters/bosses/SpiderBoss.prefab"), "SpiderBoss.prefab"));
  engine::GameObject* go = engine::Object::Instantiate(Korvane::SpawnablePrefabManager::GetSpawnablePrefab("SpiderBoss"),
                                                       Vector3(0, 0, 0), engine::Quaternion::identity);
  auto* spider = go->GetComponent<Korvane::SpiderBossController>();
  ASSERT_TRUE(spider);
  ASSERT_TRUE(spider->animator()->runtimeAnimatorController()) << "the template carries its controller";
  engine::NetworkServer::Spawn(go);
  go->GetComponent<Korvane::AIDamageDealingHandler>()->baseRegionDamage = 10;
  // Keep the commander from starting attacks of its own.
  spider->commander()->leastAttackCooldown.SetCooldown(1000);
  // With turning off, the commander does not rotate the boss away from the player in front of it.
  spider->commander()->enableTurn = false;
  // 150 frames at 60 per second are 2.5 s.
  d.Steps(150, 1.0 / 60);  // out of the spawn animation
  ASSERT_TRUE(spider->CanAttack());
  EXPECT_TRUE(spider->CanDie(nullptr)) << "Idle is a can-die state";

  ASSERT_TRUE(spider->TakeAction(spider->commander()->heavyAttackSkills[0].actionID));  // Stomp
  // A third of a second lets the animator enter the attack state. Without it the wait for
  // CanAttack() could succeed at once, before the attack has begun.
  d.Steps(20, 1.0 / 60);
  EXPECT_FALSE(spider->CanDie(nullptr)) << "an attack state is no can-die state";
  ASSERT_TRUE(d.RunUntil([&] { return spider->CanAttack(); }, 400));
  EXPECT_EQ(player->hits, 1) << "one blow per entry";
  EXPECT_FLOAT_EQ(player->taken, 15) << "1.5 × 10";
  // The second entry shows that the once-per-entry limit is reset when the state is left.
  ASSERT_TRUE(spider->TakeAction(spider->commander()->heavyAttackSkills[0].actionID));
  d.Steps(20, 1.0 / 60);
  ASSERT_TRUE(d.RunUntil([&] { return spider->CanAttack(); }, 400));
  EXPECT_EQ(player->hits, 2) << "re-entering strikes again";

  // The laser: aimed at its target during the wind-up, on from 0.3 to 0.8 of its 4 s.
  auto* helper = go->GetComponent<Korvane::SpiderBossSkillHelper>();
  // The laser skill aims at the command's target, so it has to be set before the action starts.
  spider->command.target = engine::Ref<Korvane::Unit>(player);
  ASSERT_TRUE(spider->TakeAction(spider->commander()->heavyAttackSkills[1].actionID));
  ASSERT_TRUE(d.RunUntil([&] { return helper->aimingForLaserBeam; }, 60));
  EXPECT_FALSE(helper->emittingLaserBeam);
  ASSERT_TRUE(d.RunUntil([&] { return helper->emittingLaserBeam; }, 120));
  EXPECT_TRUE(helper->laserBeamController->isEmitting);
  // One more frame lets the pose follow the beam before the IK target is read.
  d.Step();
  engine::AimIK* ik = spider->poseHandler()->aimIK.Get();
  EXPECT_FLOAT_EQ(spider->state.aimState.aimWeight, 1) << "the laser state aims fully";
  EXPECT_LT(Vector3::Distance(ik->IKPosition, helper->laserBeamTargetPoint), 0.5f) << "the upper body follows the beam";
  EXPECT_GT(Vector3::Distance(spider->aimTarget, helper->laserBeamTargetPoint), 1.0f) << "not the commander's aim";
  ASSERT_TRUE(d.RunUntil([&] { return !helper->emittingLaserBeam; }, 200));
  EXPECT_FALSE(helper->aimingForLaserBeam);
  // Takes off the two stomps counted above.
  const int laserHits = player->hits - 2;
  // The beam is on for (0.8 - 0.3) × 4 s = 2 s, which makes 8 ticks. One either way is allowed
  // because the tick clock need not line up with the start of the beam.
  EXPECT_GE(laserHits, 7) << "about 2 s of beam at four ticks a second";
  EXPECT_LE(laserHits, 9);

  // A lethal shot counts only in a can-die state.
  auto* shooter = engine::GameObject::Create("Shooter")->AddComponent<Shooter>();
  Korvane::GiantBossHealth* health = spider->health();
  const std::uint32_t full = health->health();
  ASSERT_TRUE(spider->TakeAction(spider->commander()->heavyAttackSkills[0].actionID));
  d.Steps(20, 1.0 / 60);
  ASSERT_FALSE(spider->CanDie(nullptr));
  // The call reports the shot as taken even though health stays untouched, so the return value
  // alone does not tell whether damage was applied.
  EXPECT_TRUE(spider->TakeDamage(1e6f, shooter));
  EXPECT_EQ(health->health(), full) << "a fatal shot in an attack state does nothing";
  EXPECT_FALSE(spider->IsDead());
  // Waits until the boss has left the attack state; the same damage from the same shooter then
  // goes through.
  ASSERT_TRUE(d.RunUntil([&] { return spider->CanAttack(); }, 400));
  spider->TakeDamage(1e6f, shooter);
  EXPECT_EQ(health->health(), 0u);
  EXPECT_TRUE(spider->IsDead()) << "the same shot in Idle kills it";
  // Death must reach the animator as well as the health value, since the animator picks its states
  // from its own parameters.
  EXPECT_TRUE(spider->animator()->GetBool("IsDead"));
}

}  // namespace boss_attacks_test
