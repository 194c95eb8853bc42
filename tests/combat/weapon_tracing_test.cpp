// The local player's shot traced from the camera line: what it passes through and where it
// stops, the body-to-start check, the limit on the direction, and the tracers it draws.
#include <gtest/gtest.h>

#include "combat/local_shot_view.h"
#include "combat/player_generic_weapon_motor.h"
#include "weapon_support.h"

namespace Korvane::combattest {
namespace {

// Fixture that fires one rifle into a small scene. The effects sink and the view source are global
// hooks that reach back into this object, so TearDown clears them before the members they use are
// destroyed.
class ShotTracing : public WeaponBench {
 protected:
  void SetUp() override {
    WeaponBench::SetUp();
    item_ = MakeRifle();
    item_->fakeBulletProjectile.prefabID = "FakeBullet";
    gun_ = Equip(item_.get());
    soldier()->team = 1;
    soldier()->dealHits = false;
    GiveBody(soldier_);
    SetWeaponEffects(&effects_);
    // Fills in view_ as it stands at the moment of the call and names this soldier as the local
    // unit, so a test can edit view_ between two shots.
    SetLocalShotViewSource([this](LocalShotView& v) {
      v = view_;
      v.unit = soldier()->networkIdentity();
      return true;
    });
    // Eyes at 1.5 m looking down +z; the camera over the right shoulder, 2 m behind.
    view_.viewPosition = {0, 1.5f, 0};
    view_.viewForward = {0, 0, 1};
    view_.cameraPosition = {0.5f, 1.7f, -2};
    view_.cameraForward = {0, 0, 1};
    view_.bodyPosition = {0, 1, 0};
    view_.aimTarget = {0, 1.5f, 40};
  }
  void TearDown() override {
    SetWeaponEffects(nullptr);
    SetLocalShotViewSource(nullptr);
  }

  TestSoldier* Place(const char* name, std::int8_t team, engine::Vector3 at) {
    engine::GameObject* go = MakeSoldier(name);
    go->transform()->SetPosition(at);
    GiveBody(go);
    auto* s = go->GetComponent<TestSoldier>();
    s->team = team;
    return s;
  }
  void Fire() { static_cast<PlayerGenericWeaponMotor*>(gun_->genericWeaponMotor())->FireShoot(80, 0, (1 << 8) | 1); }
  // Receivers in the order they were recorded, without the body part. The list grows across the
  // shots of a test, so two hits on one enemy give two entries.
  std::vector<IDamageReceiver*> Traced() const {
    std::vector<IDamageReceiver*> r;
    for (auto& [receiver, part] : soldier()->traced) r.push_back(receiver);
    return r;
  }

  std::unique_ptr<GenericWeaponItem> item_;
  PlayerGenericWeapon* gun_ = nullptr;
  TestEffects effects_;
  LocalShotView view_;
};

// Along z the line meets the teammate at 5, the dead soldier at 8, the trigger box from 9.5 to
// 10.5 and then the enemy at 15. The body's near side is about 0.5 m before its centre, hence a
// tracer end near 14.5.
TEST_F(ShotTracing, TeammatesTheDeadAndTriggersArePassedTheFirstLivingEnemyIsHit) {
  Place("Mate", 1, {0.3f, 0, 5});
  TestSoldier* dead = Place("Dead", 2, {0.3f, 0, 8});
  dead->health()->SetHealth(0);
  auto* trigger = engine::GameObject::Create("Zone")->AddComponent<engine::BoxCollider>();
  trigger->isTrigger = true;
  trigger->size = {5, 5, 1};
  trigger->transform()->SetPosition({0, 1.5f, 10});
  TestSoldier* enemy = Place("Enemy", 2, {0.3f, 0, 15});
  Place("Behind", 2, {0.3f, 0, 20});
  Fire();
  EXPECT_EQ(Traced(), std::vector<IDamageReceiver*>{enemy});
  EXPECT_EQ(soldier()->traced[0].second, BodyPart::Chest);
  EXPECT_EQ(effects_.hitMarkers, 1);
  ASSERT_EQ(effects_.tracers.size(), 1u);  // from the muzzle to the hit
  EXPECT_NEAR(effects_.tracers[0].second.z, 14.5f, 0.05f);
}

TEST_F(ShotTracing, SoldiersWithoutATeamHitEachOther) {
  // Team 0 means no team, so two equal zeros do not make teammates the way two ones do.
  soldier()->team = 0;
  TestSoldier* other = Place("Other", 0, {0.3f, 0, 5});
  Place("Enemy", 2, {0.3f, 0, 15});
  Fire();
  EXPECT_EQ(Traced(), std::vector<IDamageReceiver*>{other});
}

TEST_F(ShotTracing, AWallBetweenTheBodyAndTheStartPointTakesTheShotWithoutATracer) {
  // SetUp has already equipped the gun, so the attachment setup has to follow this edit of
  // weaponInfo, here with an empty attachment list.
  item_->weaponInfo.camShootOriginOffset = 1;
  std::vector<const WeaponAttachmentItem*> none;
  gun_->SetupWeaponAttachment(0, none, nullptr);
  auto* wall = engine::GameObject::Create("Wall")->AddComponent<engine::BoxCollider>();
  wall->size = {2, 4, 0.1f};
  // The box covers x 0.2 to 2.2 and z 0.45 to 0.55, so it leaves the body at x 0 free but lies
  // across the way to the shifted start point.
  wall->transform()->SetPosition({1.2f, 1.5f, 0.5f});
  Place("Enemy", 2, {0.3f, 0, 15});
  Fire();
  EXPECT_TRUE(Traced().empty());
  EXPECT_TRUE(effects_.tracers.empty());
  ASSERT_EQ(effects_.impacts.size(), 1u);
  EXPECT_EQ(effects_.impacts[0], wall);
}

TEST_F(ShotTracing, AShotFarOffTheAimTargetGoesTowardsTheAimTarget) {
  Place("Ahead", 2, {0.3f, 0, 15});
  TestSoldier* aside = Place("Aside", 2, {15, 0, 0.5f});
  // Seen from the eyes this point is 15 m across and 0.5 m ahead, about 88 degrees off the view
  // direction, which is far more than the limit lets the camera line differ.
  view_.aimTarget = {15, 1.5f, 0.5f};
  Fire();
  EXPECT_EQ(Traced(), std::vector<IDamageReceiver*>{aside});
}

TEST_F(ShotTracing, OneHitTracerPerFrameButEveryMissDrawsOne) {
  Place("Enemy", 2, {0.3f, 0, 15});
  Fire();
  Fire();
  EXPECT_EQ(Traced().size(), 2u);
  EXPECT_EQ(effects_.tracers.size(), 1u);
  d_.Step(kStep);
  Fire();
  EXPECT_EQ(effects_.tracers.size(), 2u);

  view_.aimTarget = {0, 1.5f, -40};  // nothing that way; turned round, the shot follows the aim
  view_.cameraForward = {0, 0, -1};
  view_.viewForward = {0, 0, -1};
  Fire();
  Fire();
  EXPECT_EQ(effects_.tracers.size(), 4u);
  // A miss ends the full fire range away from the start.
  EXPECT_NEAR(effects_.tracers.back().second.z, -80, 0.5f);
}

TEST_F(ShotTracing, APeerThatDidNotFireDrawsATracerAndTracesNothing) {
  SetLocalShotViewSource([](LocalShotView& v) {
    v.unit = nullptr;  // someone else's soldier is the local player here
    return true;
  });
  Place("Enemy", 2, {0, 0, 15});
  soldier()->aimTarget = {0, 1, 15};
  Fire();
  EXPECT_TRUE(Traced().empty());
  ASSERT_EQ(effects_.tracers.size(), 1u);
  // The aim point is at z 15 but the tracer ends at 14.5, on the near side of the body, so its
  // path is still cut short by what it meets.
  EXPECT_NEAR(effects_.tracers[0].second.z, 14.5f, 0.05f);

  item_->fakeBulletProjectile.prefabID.clear();  // a gun without a tracer object shows none
  Fire();
  EXPECT_EQ(effects_.tracers.size(), 1u);
}

TEST_F(ShotTracing, TheAimAssistQueryFindsTheTargetOnTheLineThenInWideningSweeps) {
  item_->weaponInfo.aimDetectRadius = 2;
  item_->weaponInfo.aimDetectStep = 0.5f;
  std::vector<const WeaponAttachmentItem*> none;
  gun_->SetupWeaponAttachment(0, none, nullptr);
  TestSoldier* enemy = Place("Enemy", 2, {0, 0, 15});
  int level = 0;
  engine::Vector3 point;
  EXPECT_TRUE(gun_->GetAimAssistPoint({0, 1.5f, 0}, {0, 0, 1}, level, point));
  EXPECT_EQ(level, 0);
  EXPECT_NEAR(point.z, 14.5f, 0.01f);
  enemy->transform()->SetPosition({1.4f, 0, 15});  // its edge 0.9 m off the line: the 1 m sweep
  EXPECT_TRUE(gun_->GetAimAssistPoint({0, 1.5f, 0}, {0, 0, 1}, level, point));
  EXPECT_EQ(level, 3);
  // The near edge is now 5 - 0.5 = 4.5 m off the line, outside the 2 m detection radius, so the
  // query fails and sets the level to -1.
  enemy->transform()->SetPosition({5, 0, 15});
  EXPECT_FALSE(gun_->GetAimAssistPoint({0, 1.5f, 0}, {0, 0, 1}, level, point));
  EXPECT_EQ(level, -1);
}

}  // namespace
}  // namespace Korvane::combattest
