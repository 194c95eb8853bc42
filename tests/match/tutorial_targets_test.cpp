// The training match's targets and the rule's tables: which hits a target counts and when it
// falls, the camera's sight on a look target (reach and blocking walls), the manager's
// groups, the restriction sets of the steps and the shipped rule document.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "character/player/player_camera_controller.h"
#include "combat/body_part.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/prefs/files.h"
#include "engine/render/camera.h"
#include "engine/testing/driver.h"
#include "match/game_rule_asset.h"
#include "character/equipment/equipment_support.h"
#include "match/tutorial_rule.h"
#include "match/tutorial_targets.h"

namespace {

using Korvane::PlayerRestrict;
using Korvane::TutorialAttackTarget;
using Korvane::TutorialDamageTargetBase;

// The ways a hit can reach a target. BodyPartShot goes through the collider's body part, while the
// others call the target directly.
enum class Hit { Shot, BodyPartShot, Explosion, Melee, Regional };
// The first two are one class, TutorialAttackTarget, set up by its flags; the other three are
// classes of their own.
enum class Kind { ShotsOnly, GrenadesOnly, ShootTarget, GrenadeTarget, MeleeTarget };

// A row of hits dealt in order to one target. hits and taken must have the same length, since the
// test walks both with one index.
struct TargetCase {
  const char* name;
  Kind kind;
  std::vector<Hit> hits;
  std::vector<bool> taken;  // each hit's answer
  int fallsAt;              // the hit (1-based) after which the target is down; 0: never
};

// A target of that kind standing up as its step activates it, with a label and a hit collider.
TutorialDamageTargetBase* MakeTarget(Kind kind, engine::GameObject*& label) {
  // The label and the body are children of the target. The body part sits on the child, so a shot
  // at it has to find its receiver further up the hierarchy.
  auto* object = engine::GameObject::Create("Target");
  label = engine::GameObject::Create("Label");
  label->transform()->SetParent(object->transform());
  auto* body = engine::GameObject::Create("Body");
  body->transform()->SetParent(object->transform());
  body->AddComponent<engine::BoxCollider>();
  body->AddComponent<Korvane::CharacterBodyPart>();
  TutorialDamageTargetBase* target = nullptr;
  switch (kind) {
    case Kind::ShotsOnly:
    case Kind::GrenadesOnly: {
      auto* t = object->AddComponent<TutorialAttackTarget>();
      // Exactly one of the two flags is set, which decides whether shots or explosions count.
      t->isShootTarget = kind == Kind::ShotsOnly;
      t->isGrenadeAttackTarget = kind == Kind::GrenadesOnly;
      target = t;
      break;
    }
    case Kind::ShootTarget: target = object->AddComponent<Korvane::TutorialShootTarget>(); break;
    case Kind::GrenadeTarget: target = object->AddComponent<Korvane::TutorialGrenadeAttackTarget>(); break;
    case Kind::MeleeTarget: target = object->AddComponent<Korvane::TutorialMeleeAttackTarget>(); break;
  }
  // Assigned before Activate, because standing the target up also switches its label on.
  target->activeLabel = engine::Ref<engine::GameObject>(label);
  target->Activate(true);
  return target;
}

// Deals one hit and returns the target's own answer, true if it counted. The amounts differ by
// kind of hit, but the tests look at which hits are accepted and how many, not at a sum of damage.
bool Deal(TutorialDamageTargetBase& target, Hit hit) {
  switch (hit) {
    case Hit::Shot: return target.TakeDamage(35, nullptr);
    case Hit::BodyPartShot: {
      // As the gun's trace does: the collider's body part names the receiver.
      auto* part = target.GetComponentInChildren<Korvane::CharacterBodyPart>();
      Korvane::IDamageReceiver* receiver = part ? part->GetDamageReceiver() : nullptr;
      // With no body part or no receiver the hit reads as not taken, so broken wiring shows up as
      // a failed row.
      return receiver && receiver->TakeDamage(35, nullptr, part->GetBodyPart());
    }
    case Hit::Explosion: return target.TakeExplosionDamage(80, nullptr);
    case Hit::Melee: return target.TakeMeleeDamage(50, Korvane::DamageLevel{}, nullptr);
    case Hit::Regional: return target.TakeRegionalDamage(10, nullptr);
  }
  return false;
}

TEST(TutorialTargets, EachKindCountsOnlyItsHitsAndFallsAtItsThreshold) {
  // Refused hits do not move a target towards its fall. The shoot target falls at hit 5 because
  // the explosion before its four shots is not counted. Shots at the body part and at the target
  // itself add to the same count.
  const std::vector<TargetCase> cases = {
      {"the fourth shot fells a shots-only target", Kind::ShotsOnly,
       {Hit::Shot, Hit::BodyPartShot, Hit::Shot, Hit::BodyPartShot}, {true, true, true, true}, 4},
      {"a grenade on a shots-only target is ignored", Kind::ShotsOnly,
       {Hit::Explosion, Hit::Melee, Hit::Regional, Hit::Shot}, {false, false, false, true}, 0},
      {"shots on a grenades-only target are ignored, one explosion fells it", Kind::GrenadesOnly,
       {Hit::Shot, Hit::BodyPartShot, Hit::Explosion}, {false, false, true}, 3},
      {"a shoot target never takes explosions", Kind::ShootTarget,
       {Hit::Explosion, Hit::Shot, Hit::Shot, Hit::Shot, Hit::BodyPartShot}, {false, true, true, true, true}, 5},
      {"a grenade target takes only explosions", Kind::GrenadeTarget, {Hit::Shot, Hit::Melee, Hit::Explosion},
       {false, false, true}, 3},
      {"a melee target takes only strikes", Kind::MeleeTarget, {Hit::Shot, Hit::Explosion, Hit::Melee},
       {false, false, true}, 3},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver d;
    engine::GameObject* label = nullptr;
    TutorialDamageTargetBase* target = MakeTarget(c.kind, label);
    d.Step();
    for (std::size_t i = 0; i < c.hits.size(); ++i) {
      EXPECT_EQ(Deal(*target, c.hits[i]), c.taken[i]) << "hit " << i + 1;
      // From the falling hit onwards the target must stay down; with fallsAt at 0 it has to stand
      // through the whole row.
      const bool down = c.fallsAt != 0 && static_cast<int>(i) + 1 >= c.fallsAt;
      EXPECT_EQ(target->isDamaged, down) << "after hit " << i + 1;
      // Checked after every hit, so a label that goes off too early fails as surely as one that
      // stays on.
      EXPECT_EQ(label->activeSelf(), !down) << "the label goes off as it falls, after hit " << i + 1;
    }
    // Standing it up again starts it afresh.
    target->Activate(true);
    EXPECT_FALSE(target->isDamaged);
    EXPECT_TRUE(label->activeSelf());
    // hitted belongs to TutorialAttackTarget. For a target of another type the cast gives null and
    // the check is skipped.
    if (auto* attack = dynamic_cast<TutorialAttackTarget*>(target)) {
      EXPECT_EQ(attack->hitted, 0);
    }
    // Fixed answers of a receiver that never dies.
    EXPECT_FALSE(target->IsDead());
    EXPECT_FALSE(target->IsPlayer());
    EXPECT_EQ(target->GetTeamID(), 0);
    EXPECT_EQ(target->GetUnitType(), Korvane::UnitType::Trash);
    EXPECT_EQ(target->GetHealthComp(), nullptr);
    // The target is its own receiver, which lets a body part beneath it hand the shot on.
    EXPECT_EQ(target->GetDamageReceiver(), static_cast<Korvane::IDamageReceiver*>(target));
  }
}

// One sight test along the z axis: how far the target stands, whether a wall stands halfway, and
// how far the ray may reach.
struct LookCase {
  const char* name;
  float targetDistance;
  bool wallBetween;
  float checkDistance;
  bool looked;
};

TEST(TutorialTargets, ALookTargetIsLookedAtOnlyWhenTheSightRayReachesItUnblocked) {
  const std::vector<LookCase> cases = {
      {"straight ahead within reach", 10, false, 50, true},
      {"behind a wall", 10, true, 50, false},
      {"beyond the check distance", 60, false, 50, false},
  };
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver d;
    auto* camera = engine::GameObject::Create("Camera");
    camera->AddComponent<engine::Camera>();
    camera->AddComponent<Korvane::PlayerCameraController>();
    auto* object = engine::GameObject::Create("LookTarget");
    object->transform()->SetPosition({0, 0, c.targetDistance});
    // The box is 0.5 deep, so its near face lies 0.25 before its centre. At 60 that is 59.75,
    // still beyond the reach of 50.
    object->AddComponent<engine::BoxCollider>()->size = {4, 4, 0.5f};
    auto* target = object->AddComponent<Korvane::TutorialLookTarget>();
    target->checkDistance = c.checkDistance;
    if (c.wallBetween) {
      auto* wall = engine::GameObject::Create("Wall");
      // Halfway to the target, at 5 for a distance of 10, and wider than the target (6 against 4),
      // so the straight line from the camera must meet the wall first.
      wall->transform()->SetPosition({0, 0, c.targetDistance / 2});
      wall->AddComponent<engine::BoxCollider>()->size = {6, 6, 0.5f};
    }
    target->Activate(true);
    camera->transform()->SetPosition({0, 0, 0});
    // Without rotation the camera looks along +z, where the target and the wall stand.
    camera->transform()->SetRotation(engine::Quaternion::identity);
    // The objects were moved through their transforms and no step has run since. The sync brings
    // the colliders to those places before the ray is cast.
    engine::Physics::SyncTransforms();
    // Called directly, so the result comes from this one look and not from frames run by the
    // driver.
    target->CheckLook();
    EXPECT_EQ(target->isLooked, c.looked);
    EXPECT_EQ(target->isBeingLooking, c.looked);
    // Reactivation starts the test anew.
    target->Activate(true);
    EXPECT_FALSE(target->isLooked);
  }
}

// The cover targets are stood up twice: first shots count, then only grenades.
TEST(TutorialTargets, TheCoverGroupCountsShotsThenGrenadesAndAnEmptyGroupPassesAtOnce) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Course");
  // Kept inactive while the manager is added and its list filled. The manager lays its targets
  // down as it wakes, so a target added later would miss that.
  object->SetActive(false);
  auto* manager = object->AddComponent<Korvane::TutorialManager>();
  engine::GameObject* label = nullptr;
  // Both kinds built from TutorialAttackTarget pass this cast; the other kinds are not meant for
  // the cover group.
  auto* cover = dynamic_cast<TutorialAttackTarget*>(MakeTarget(Kind::GrenadesOnly, label));
  manager->coverAttackTargets = {engine::Ref<TutorialAttackTarget>(cover)};
  object->SetActive(true);
  EXPECT_TRUE(manager->AreAllShootTargetsDamaged()) << "an empty group";
  EXPECT_TRUE(manager->AreAllLookTargetsLooked());
  EXPECT_FALSE(label->activeSelf()) << "the manager lays every target down as it wakes";

  // Stage 1 turns the target from grenades, as it was built, to shots, so the flags come from the
  // stage and not from the target's set-up.
  manager->ActivateTutorialCoverShootTargets(1);
  EXPECT_TRUE(cover->isShootTarget);
  EXPECT_FALSE(cover->isGrenadeAttackTarget);
  EXPECT_FALSE(cover->TakeExplosionDamage(100, nullptr));
  // Four shots of damage 1 are enough: the fall depends on the number of hits, not on the damage.
  for (int i = 0; i < 4; ++i) cover->TakeDamage(1, nullptr);
  EXPECT_TRUE(manager->AreAllCoverTargetsDamaged());

  // Laying down and being done are separate states. A step can clear its targets away and still
  // find its goal met; the flag goes back when a target is stood up again.
  manager->DeactivateAllTutorialTargets();
  EXPECT_TRUE(manager->AreAllCoverTargetsDamaged()) << "laying down keeps the done flag";
  manager->ActivateTutorialCoverShootTargets(2);
  EXPECT_FALSE(manager->AreAllCoverTargetsDamaged()) << "standing up again clears it";
  EXPECT_EQ(cover->hitted, 0);
  // Stage 2 reverses the roles on the same target: the shot that counted before is refused, and
  // one explosion completes the group.
  EXPECT_FALSE(cover->TakeDamage(1, nullptr));
  EXPECT_TRUE(cover->TakeExplosionDamage(100, nullptr));
  EXPECT_TRUE(manager->AreAllCoverTargetsDamaged());
  EXPECT_FALSE(manager->IsMoved()) << "no local player, no start position";
}

// The abilities each set leaves free, by flag order: move look shoot aim evade enterCover
// enterCrouchCover coverPeek exitCover vault climb sprint meleeAttack throwGrenade
// throwGrenadeFromCover switchWeapon reload ('1' free, '0' blocked).
TEST(TutorialRule, TheRestrictionSetsOfTheSteps) {
  // The sets are not a steady loosening, so one cannot be derived from the one before. Set 13
  // blocks exitCover, which set 12 left free, and set 18 blocks several abilities again after set
  // 17 freed them all.
  const std::vector<std::pair<int, std::string>> sets = {
      {1, "01000000100000000"},  {2, "11000000100000000"},  {3, "11110000100000000"},
      {4, "11010000100000001"},  {5, "11110000100000011"},  {6, "11110000100010011"},
      {7, "11110000100011011"},  {8, "11111000100011011"},  {9, "11111000100111011"},
      {10, "11111000110111011"}, {11, "11111000111111011"}, {12, "11111100111111011"},
      {13, "11111100011111011"}, {14, "11111101011111011"}, {15, "11111101011111111"},
      {16, "11111101111111111"}, {17, "11111111111111111"}, {18, "11111110000111011"},
      {19, "11111111000111011"}, {20, "11111111000111111"}, {21, "11111111100111111"},
  };
  for (const auto& [set, expected] : sets) {
    const PlayerRestrict& r = Korvane::TutorialRestriction(set);
    // The order must match the digits of the strings above, since a flag is known by its position
    // alone. In set 1 the digits 2 and 9 are '1', so look and exitCover are free.
    const bool flags[] = {r.move,     r.look,          r.shoot,       r.aim,          r.evade,  r.enterCover,
                          r.enterCrouchCover, r.coverPeek, r.exitCover, r.vault, r.climb, r.sprint,
                          r.meleeAttack, r.throwGrenade, r.throwGrenadeFromCover, r.switchWeapon, r.reload};
    std::string free;
    // The rule stores what is blocked and the table shows what is free, so each flag is inverted
    // here.
    for (bool blocked : flags) free += blocked ? '0' : '1';
    EXPECT_EQ(free, expected) << "R" << set;
  }
}

TEST(TutorialRule, TheShippedRuleDocumentReadsWithItsLoadout) {
  engine::testing::Driver d;
  // The document names its equipment by id, so the content has to be installed before the rule is
  // loaded.
  equipment_test::DataContent().Install();
  std::string text;
  ASSERT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/match/TutorialRule.json", text));
  std::string error;
  // The cast also checks the type: a document that loads as some other rule gives null and stops
  // the test here.
  auto rule = std::dynamic_pointer_cast<Korvane::TutorialRule>(Korvane::LoadGameRuleAsset(text, "TutorialRule", &error));
  ASSERT_TRUE(rule) << error;
  // Fatal checks, because the lines below read through both pointers.
  ASSERT_TRUE(rule->inventoryData);
  ASSERT_TRUE(rule->inventoryData->primaryWeapon.weapon);
  EXPECT_EQ(rule->inventoryData->primaryWeapon.weapon->GetID(), 200u);
  EXPECT_EQ(rule->inventoryData->grenade->GetID(), 310u);
  // The rule can start with no player present and does not report an end by itself. A null
  // connection still gets team 1.
  EXPECT_TRUE(rule->CanStartGame());
  EXPECT_FALSE(rule->IsGameEnded());
  EXPECT_EQ(rule->GetNextPlayerTeamID(nullptr), 1);
  // Three faults at different depths: a number where an object belongs, a field that is not
  // accepted, and a weapon id refused for the primary slot.
  for (const char* bad : {R"({"inventoryData": 3})", R"({"inventoryData": {"chance": 1}})",
                          R"({"inventoryData": {"primaryWeapon": {"weapon": 210}}})"}) {
    // Each fragment is wrapped in an otherwise valid document of the right type, so the refusal
    // can come from inventoryData alone.
    const std::string document = std::string(R"({"type": "Korvane.TutorialRule", "fields": )") + bad + "}";
    EXPECT_EQ(Korvane::LoadGameRuleAsset(document, "Bad", &error), nullptr) << bad;
    // The message must carry the path of the field, so that whoever edits the document can find
    // the faulty part.
    EXPECT_NE(error.find("fields.inventoryData"), std::string::npos) << error;
  }
}

}  // namespace
