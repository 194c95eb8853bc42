// The computer-driven soldier's controller over the whole stack (motor, animator layer, agent
// animator on the shipped soldier controller): on a dedicated server it always animates at
// the scheduler's last level; on a phone its first frame updates at once, a
// visible soldier a second time earlier in the frame, and its coarse updates are interpolated;
// on respawn the interpolation starts over. A soldier template without its animator or its
// line-of-sight detector is refused with the template named.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_generic_weapon.h"
#include "ai/ai_unit_health.h"
#include "ai/ai_unit_templates.h"
#include "ai/line_of_sight_detector.h"
#include "ai/soldiers/soldier_commander.h"
#include "ai/soldiers/soldier_controller.h"
#include "ai/soldiers/soldier_content.h"
#include "ai/soldiers/soldier_rig.h"
#include "character/animation/animator_events.h"
#include "combat/melee_attack.h"
#include "character/animation/animator_info_bake.h"
#include "character/animation/animator_info_manager.h"
#include "character/equipment/equipment_support.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/items/databases.h"
#include "content/items/weapons.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/content/template_sources.h"
#include "engine/content/bundle_test_support.h"
#include "engine/prefs/files.h"
#include "character/animation/hash.h"
#include "character/equipment/weapon_proxies.h"
#include "character/player/unit_update_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"

namespace soldier_controller_test {

using engine::Vector3;

// The controller with its updates counted.
class CountedSoldier final : public Korvane::AISoldierController {
  KORVANE_TYPE(CountedSoldier, Korvane::AISoldierController, "SoldierControllerTest.CountedSoldier")

 public:
  std::vector<std::pair<float, int>> updates;  // (time step, level)
  std::vector<int> frames;                     // the frame of each update
  void HandleUpdate(float deltaTime, int lod) override {
    updates.emplace_back(deltaTime, lod);
    frames.push_back(engine::Time::frameCount());
    AISoldierController::HandleUpdate(deltaTime, lod);
  }
};

struct ControllerRig {
  engine::testing::Driver d;
  engine::NavMeshDataInstance mesh = navtest::AddTestMesh();
  Korvane::UnitUpdateManager* manager = nullptr;
  engine::GameObject* go = nullptr;
  CountedSoldier* soldier = nullptr;
  engine::Animator* animator = nullptr;
  engine::Transform* visible = nullptr;

  // dress: adds to the soldier before it wakes (its set-up runs then).
  explicit ControllerRig(bool dedicatedServer, const std::function<void(ControllerRig&)>& dress = {}) {
    if (dedicatedServer) {
      engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
      auto* network = engine::GameObject::Create("Network")->AddComponent<engine::NetworkManager>();
      network->autoCreatePlayer = false;
      network->StartServer(0, 4);
    }
    auto* m = engine::GameObject::Create("Soldiers");
    m->SetActive(false);
    manager = m->AddComponent<Korvane::UnitUpdateManager>();
    manager->identifier = "soldiers";
    m->SetActive(true);

    go = engine::GameObject::Create("Soldier");
    go->SetActive(false);
    go->transform()->SetPosition({2, 0, 2});
    go->AddComponent<engine::NavAgent>();
    go->AddComponent<Korvane::AIUnitHealth>();
    go->AddComponent<Korvane::LineOfSightDetector>();
    engine::GameObject* model = engine::GameObject::Create("Model");
    model->transform()->SetParent(go->transform(), false);
    animator = model->AddComponent<engine::Animator>();
    model->AddComponent<Korvane::OnAnimatorMoveReceiver>();  // root motion reaches the soldier
    engine::GameObject* body = engine::GameObject::Create("Body");
    body->transform()->SetParent(go->transform(), false);
    visible = body->transform();
    soldier = go->AddComponent<CountedSoldier>();
    soldier->interpolatedTransform = engine::Ref<engine::Transform>(visible);
    soldier_test::FillStateSets(soldier->animator);
    auto load = Korvane::LoadAgentSoldierController(soldier_test::ReadSoldierController(), "Soldier.controller",
                                                    soldier->animator);
    EXPECT_TRUE(load) << load.error;
    animator->SetController(load.asset);
    auto cache = animator->GetBehaviour<Korvane::AnimatorInfoManager>();
    cache->animatorLayerInfos = Korvane::AnimatorInfoManager::Bake(*load.asset);
    cache->Initialize(*animator);
    if (dress) dress(*this);
    go->SetActive(true);
  }
};

TEST(SoldierControllerOnTheServer, AlwaysAnimatesAtTheLastLevelWithCorrectionInBounds) {
  ControllerRig rig(true);
  ASSERT_FALSE(Korvane::Unit::RunsClient());
  const float frame = 1.0f / 30;
  rig.d.Steps(60, frame);
  CountedSoldier& s = *rig.soldier;
  ASSERT_FALSE(s.updates.empty());
  // The first frame: the scheduled update (level 5 asked, clamped to 3), then the late
  // update's immediate one at level -1 with the frame time; afterwards level 3 only.
  ASSERT_GE(s.updates.size(), 3u);
  EXPECT_EQ(s.updates[0].second, 3);
  EXPECT_EQ(s.updates[1], (std::pair<float, int>{frame, -1}));
  EXPECT_EQ(s.frames[0], s.frames[1]);
  for (std::size_t i = 2; i < s.updates.size(); ++i) {
    EXPECT_EQ(s.updates[i].second, 3) << i;
    EXPECT_LE(s.updates[i].first, 16 * 3 * 0.07f);  // within 15 extra time steps
  }
  // A level-3 update covers three time units of at least 2 smoothed frames (0.035 s floor):
  // spaced that far apart.
  EXPECT_NEAR(s.updates[3].first, 3 * 2 * frame, 1e-4f);
  EXPECT_GE(s.frames[3] - s.frames[2], 5);
  EXPECT_LE(s.timeCorrection, 15 * s.updateDeltaTime + 1e-5f);
  EXPECT_EQ(rig.animator->cullingMode, engine::AnimatorCullingMode::AlwaysAnimate);
  EXPECT_TRUE(s.updatedOnce);
  // Nothing interpolated the visible body on the server: it stays on the gameplay body.
  EXPECT_EQ(rig.visible->position(), s.transform()->position());
}

TEST(SoldierControllerOnAPhone, TheFirstFrameUpdatesAtOnceTwiceAndLaterFramesFollowTheTable) {
  ControllerRig rig(false);
  ASSERT_TRUE(Korvane::Unit::RunsClient());
  rig.soldier->visible = true;
  rig.d.Step(0.02);
  Korvane::AISoldierController& s = *rig.soldier;
  // In its first frame a visible soldier is updated at once with time 0, then in the late
  // update with the frame time, both at level -1.
  ASSERT_GE(rig.soldier->updates.size(), 2u);
  EXPECT_EQ(rig.soldier->updates[0], (std::pair<float, int>{0, -1}));
  EXPECT_NEAR(rig.soldier->updates[1].first, 0.02f, 1e-6f);
  EXPECT_EQ(rig.soldier->updates[1].second, -1);
  EXPECT_TRUE(s.updatedOnce);
  // Visible but not in sight (no camera sees it): the low level, level 1 with the default
  // levels, a coarse update interpolated in between.
  rig.soldier->updates.clear();
  rig.d.Steps(10, 0.02);
  ASSERT_FALSE(rig.soldier->updates.empty());
  for (std::size_t i = 0; i < rig.soldier->updates.size(); ++i)
    EXPECT_EQ(rig.soldier->updates[i].second, 1) << i << " frame " << rig.soldier->frames[i] << " dt " << rig.soldier->updates[i].first;
  EXPECT_EQ(rig.animator->cullingMode, engine::AnimatorCullingMode::CullUpdateTransforms);
  EXPECT_TRUE(s.handledUpdateOnce);
  EXPECT_GT(s.interpolationEndTime, s.interpolationStartTime);
}

TEST(SoldierControllerOnAPhone, TheVisibleBodyFollowsTheInterpolationWindow) {
  ControllerRig rig(false);
  rig.d.Steps(3, 0.02);
  Korvane::AISoldierController& s = *rig.soldier;
  // Move the gameplay body as an update would and open a window from (0,0,0) to it.
  s.interpolationStartPosition = {0, 0, 2};
  s.transform()->SetPosition({4, 0, 2});
  const float now = engine::Time::time();
  s.interpolationStartTime = now - 0.1f;
  s.interpolationEndTime = now + 0.1f;
  s.Korvane::AISoldierAnimator<Korvane::AgentSoldierAnimator>::HandleInterpolation(true, true, true, now);
  EXPECT_NEAR(rig.visible->position().x, 2, 1e-3f);
  // Respawn starts the interpolation over: no window until the next update.
  s.OnRespawn();
  EXPECT_FALSE(s.handledUpdateOnce);
  EXPECT_EQ(s.interpolationEndTime, 0);
}

TEST(SoldierTemplates, ASoldierTemplateWithoutItsAnimatorLineOfSightOrASkillsTriggerIsRefusedWithItsName) {
  engine::testing::Driver d;
  const std::string base = R"({"objects": [{"name": "Grunt", "id": 1, "transformId": 2, "components": [
      {"type": "NavAgent", "id": 3}, {"type": "Korvane.AIUnitHealth", "id": 4}, PARTS
      {"type": "Korvane.AISoldierController", "id": 6, "fields": {"aiSkillTriggers": TRIGGERS}}]CHILDREN}]})";
  const auto make = [&](const std::string& parts, const std::string& children, const std::string& triggers = "[]") {
    std::string text = base;
    text.replace(text.find("PARTS"), 5, parts);
    text.replace(text.find("TRIGGERS"), 8, triggers);
    text.replace(text.find("CHILDREN"), 8, children);
    return text;
  };
  const std::string sight = R"({"type": "Korvane.LineOfSightDetector", "id": 5},)";
  const std::string striker =
      sight + R"({"type": "Korvane.AISoldierCommander", "id": 10, "fields": {"meleeAttackSkills": ["Jab", "Kick"]}},)";
  const std::string jab = R"([{"skillIdentifier": "Jab", "skillTriggerParameter": "MeleeAttack"}])";
  const std::string both = R"([{"skillIdentifier": "Jab", "skillTriggerParameter": "MeleeAttack"},
                                {"skillIdentifier": "Kick", "skillTriggerParameter": "MeleeAttack"}])";
  const std::string model = R"(, "children": [{"name": "Model", "id": 7, "transformId": 8,
      "components": [{"type": "Animator", "id": 9}]}])";
  struct Case {
    const char* id;
    std::string text;
    const char* said;
  } cases[] = {
      {"NoAnimator", make(R"({"type": "Korvane.LineOfSightDetector", "id": 5},)", ""),
       "AI unit template \"NoAnimator\" has no animator: refused"},
      {"NoSight", make("", model), "AI unit template \"NoSight\" has no line-of-sight detector: refused"},
      {"NoKick", make(striker, model, jab),
       "AI unit template \"NoKick\" has the skill \"Kick\" (AISoldierCommander.meleeAttackSkills[1]) without its "
       "trigger in the controller's aiSkillTriggers: refused"},
  };
  for (const Case& c : cases) {
    d.ClearLogs();
    EXPECT_FALSE(Korvane::LoadAIUnitTemplate(c.id, c.text, std::string(c.id) + ".prefab"));
    bool said = false;
    for (const engine::LogLine& line : d.logs()) said = said || line.text == c.said;
    EXPECT_TRUE(said) << c.said;
  }
  EXPECT_TRUE(Korvane::LoadAIUnitTemplate("Whole", make(sight, model), "Whole.prefab"));
  EXPECT_TRUE(Korvane::LoadAIUnitTemplate("Striker", make(striker, model, both), "Striker.prefab"));
}

}  // namespace soldier_controller_test

namespace soldier_controller_test {

TEST(SoldierControllerInCover, ASoldierWalksIntoCoverSitsOnItAndLeansOutAtItsEdge) {
  ControllerRig rig(true);
  Korvane::AISoldierController& s = *rig.soldier;
  rig.d.Steps(3, 1.0 / 30);
  Korvane::CoverPointInfo cover;
  cover.coveringPosition = {6, 0, 6};
  cover.coveringForward = {1, 0, 0};
  cover.rightEdgeCovering = true;
  s.SetTargetCoverPoint(&cover);
  s.SetNavigationTarget(cover.coveringPosition);
  Korvane::CharacterAnimatorStateCheck& check = s.animator.animatorStateCheck;
  const auto inCoverIdle = [&] {
    const auto& cache = s.cAnimatorInfoManager();
    return check.Covering() && cache && !cache->IsInTransition(0) &&
           cache->GetCurrentStateSnapshot(0).tagHash == Korvane::Hash::coverIdleTag;
  };
  ASSERT_TRUE(rig.d.RunUntil(inCoverIdle, 900, 1.0 / 30)) << "at " << s.transform()->position().x << ", "
                                                          << s.transform()->position().z;
  rig.d.Steps(3, 1.0 / 30);
  EXPECT_EQ(s.currentCoverPointInfo(), &cover);
  EXPECT_NEAR(Vector3::Distance(s.transform()->position(), cover.coveringPosition), 0, 1e-3f);
  EXPECT_NEAR(Vector3::Distance(s.transform()->forward(), Vector3{-1, 0, 0}), 0, 1e-3f);
  // Leaning out at the right edge toward what it looks at past the wall: the body goes to
  // the edge-aim pose.
  s.faceDirection = Vector3{1, 0, 0.3f}.normalized();
  s.TryCoverEdgeShootAttack(true);
  ASSERT_TRUE(rig.d.RunUntil([&] { return check.CoverEdgeAiming(); }, 300, 1.0 / 30));
  ASSERT_TRUE(rig.d.RunUntil(
      [&] {
        const auto& cache = s.cAnimatorInfoManager();
        return !cache->IsInTransition(0) && cache->GetCurrentStateSnapshot(0).tagHash == Korvane::Hash::coverEdgeAimTag;
      },
      300, 1.0 / 30));
  rig.d.Steps(3, 1.0 / 30);
  EXPECT_NEAR(Vector3::Distance(s.transform()->position(), s.coverEdgeAimingPosition()), 0, 1e-3f);
  EXPECT_GT(Vector3::Distance(s.coverEdgeAimingPosition(), cover.coveringPosition), 0.5f);
}

}  // namespace soldier_controller_test

namespace soldier_controller_test {

// The shipped soldier template (data/ai/AISoldier.prefab) with its controller from the
// "character/animators" bundle, baked and served from a folder as the content build packs it.
class ShippedSoldier : public ::testing::Test {
 protected:
  void Start(bool dedicatedServer, const std::string& extraFields = "", const std::string& file = "ai/AISoldier.prefab") {
    if (dedicatedServer) {
      engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
      auto* network = engine::GameObject::Create("Network")->AddComponent<engine::NetworkManager>();
      network->autoCreatePlayer = false;
      network->StartServer(0, 4);
    }
    const auto site = soldier_test::PackSoldierAnimators("korvane-ai-soldier");
    ASSERT_FALSE(site.empty());
    site_ = site.parent_path().parent_path();  // the folder PackSoldierAnimators made
    soldier_test::PointBundlesAt(site);
    auto init = AssetBundles::AssetBundleManager::Initialize();
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    auto open = AssetBundles::AssetBundleManager::LoadAssetBundle("character/animators");
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
    ASSERT_FALSE(open->isError());
    auto* m = engine::GameObject::Create("Soldiers");
    m->SetActive(false);
    m->AddComponent<Korvane::UnitUpdateManager>()->identifier = "soldiers";
    m->SetActive(true);
    std::string text;
    const engine::ContentDocument document =
        engine::ReadContentDocument(KORVANE_DATA_DIR, std::filesystem::path(KORVANE_DATA_DIR) / file);
    ASSERT_TRUE(document.ok) << document.error;
    text = document.text;
    if (!extraFields.empty()) {
      const std::string at = "\"animatorController\": {";
      text.replace(text.find(at), 0, extraFields + ", ");
    }
    const std::string name = std::filesystem::path(file).filename().string();
    const std::string id = std::filesystem::path(file).stem().string();
    ASSERT_TRUE(Korvane::LoadAIUnitTemplate(id, text, name));
    d.ClearLogs();
    engine::GameObject* go = engine::Object::Instantiate(Korvane::SpawnablePrefabManager::GetSpawnablePrefab(id),
                                                         Vector3{2, 0, 2}, engine::Quaternion::identity);
    if (dedicatedServer) engine::NetworkServer::Spawn(go);
    soldier = go->GetComponent<Korvane::AISoldierController>();
    ASSERT_NE(soldier, nullptr);
    animator = soldier->cAnimator();
    ASSERT_NE(animator, nullptr);
  }
  ~ShippedSoldier() override {
    std::error_code ignored;
    std::filesystem::remove_all(site_, ignored);
  }

  engine::testing::Driver d;
  engine::NavMeshDataInstance mesh = navtest::AddTestMesh();
  std::filesystem::path site_;
  Korvane::AISoldierController* soldier = nullptr;
  engine::Animator* animator = nullptr;
};

TEST_F(ShippedSoldier, OnTheServerItAnimatesAtTheLastLevelAndWalksIntoCover) {
  Start(true);
  d.Steps(10, 1.0 / 30);
  for (const engine::LogLine& line : d.logs()) EXPECT_NE(line.severity, engine::LogSeverity::Error) << line.text;
  EXPECT_NE(animator->runtimeAnimatorController(), nullptr);
  EXPECT_EQ(animator->cullingMode, engine::AnimatorCullingMode::AlwaysAnimate);
  EXPECT_EQ(soldier->updateLod, 3);
  Korvane::CoverPointInfo cover;
  cover.coveringPosition = {6, 0, 6};
  cover.coveringForward = {1, 0, 0};
  soldier->SetTargetCoverPoint(&cover);
  soldier->SetNavigationTarget(cover.coveringPosition);
  ASSERT_TRUE(d.RunUntil([&] { return soldier->animator.animatorStateCheck.Covering(); }, 900, 1.0 / 30));
  d.Steps(60, 1.0 / 30);
  EXPECT_NEAR(Vector3::Distance(soldier->transform()->position(), cover.coveringPosition), 0, 1e-3f);
  EXPECT_NEAR(Vector3::Distance(soldier->transform()->forward(), Vector3{-1, 0, 0}), 0, 1e-3f);
}

TEST_F(ShippedSoldier, ASkillNamingATriggerTheControllerLacksIsRefusedAtLoad) {
  Start(false, R"("aiSkillTriggers": [{"skillIdentifier": "Taunt", "skillTriggerParameter": "Reload"},
                                       {"skillIdentifier": "Roar", "skillTriggerParameter": "NoSuchTrigger"}])");
  bool said = false;
  for (const engine::LogLine& line : d.logs())
    said = said || (line.severity == engine::LogSeverity::Error && line.text.find("AISoldier") != std::string::npos &&
                    line.text.find("aiSkillTriggers[1] \"Roar\": the controller has no trigger \"NoSuchTrigger\"") !=
                        std::string::npos);
  EXPECT_TRUE(said);
  EXPECT_EQ(animator->runtimeAnimatorController(), nullptr);
}

TEST_F(ShippedSoldier, ASkillIsTakenAsItsTriggerUnderTheHashOfItsIdentifier) {
  Start(true, R"("aiSkillTriggers": [{"skillIdentifier": "Taunt", "skillTriggerParameter": "ThrowGrenade"}])");
  d.Steps(10, 1.0 / 30);
  ASSERT_NE(animator->runtimeAnimatorController(), nullptr);
  EXPECT_TRUE(soldier->actionManager()->IsActionRegistered(engine::StringHash("Taunt")));
  EXPECT_FALSE(soldier->TryUsingSkill("Shout"));  // no such action
  EXPECT_TRUE(soldier->TryUsingSkill("Taunt"));
  EXPECT_TRUE(animator->GetBool("ThrowGrenade"));
  EXPECT_TRUE(soldier->agent()->isStopped);
  EXPECT_FALSE(soldier->TryUsingSkill("Taunt"));  // one action at a time
}

// The match's fill-ins carry the whole skill set: grenade throws and evades on the commander's
// own settings, a melee skill the controller turns into its melee trigger, and footsteps.
// Without a loadout a fill-in has no grenade: it says so once and fights on.
class ShippedFillIn : public ShippedSoldier, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedFillIn, ThrowsEvadesStrikesAndStepsAndWithoutAGrenadeSaysSoOnce) {
  Start(true, "", GetParam());
  d.Steps(40, 1.0 / 30);
  for (const engine::LogLine& line : d.logs()) EXPECT_NE(line.severity, engine::LogSeverity::Error) << line.text;
  auto* commander = soldier->GetComponent<Korvane::AISoldierCommander>();
  ASSERT_NE(commander, nullptr);
  EXPECT_TRUE(commander->enableThrowGrenade);
  EXPECT_TRUE(commander->enableEvade);
  EXPECT_FLOAT_EQ(commander->throwingGrenadeProbaility, 0.1f);
  EXPECT_FLOAT_EQ(commander->tryEvadeProbability, 0.05f);
  ASSERT_FALSE(commander->meleeAttackSkills.empty());
  for (const std::string& skill : commander->meleeAttackSkills)
    EXPECT_TRUE(soldier->actionManager()->IsActionRegistered(engine::StringHash(skill))) << skill;
  EXPECT_EQ(soldier->footstepTriggers.size(), 2u);
  for (const auto& trigger : soldier->footstepTriggers) EXPECT_NE(trigger.Get(), nullptr);
  for (int i = 0; i < 3; ++i) commander->DecisionStep();
  int said = 0;
  for (const engine::LogLine& line : d.logs()) said += line.text.find("has no grenade item; it throws none") != std::string::npos;
  EXPECT_EQ(said, 1);
}

INSTANTIATE_TEST_SUITE_P(Match, ShippedFillIn,
                         ::testing::Values("match/PvpFakePlayer.prefab", "match/PvpFakeFemalePlayer.prefab"));

TEST_F(ShippedSoldier, OnAPhoneAnUnseenSoldierRunsCoarseAndItsVisibleBodyIsInterpolated) {
  Start(false);
  d.Steps(20, 0.02);
  for (const engine::LogLine& line : d.logs()) EXPECT_NE(line.severity, engine::LogSeverity::Error) << line.text;
  EXPECT_EQ(soldier->updateLod, 1);
  EXPECT_EQ(animator->cullingMode, engine::AnimatorCullingMode::CullUpdateTransforms);
  EXPECT_TRUE(soldier->handledUpdateOnce);
  // One frame before the update to its time step after it: level 1 covers one time unit,
  // twice the smoothed frame time (above the 0.035 s floor).
  EXPECT_NEAR(soldier->interpolationEndTime - soldier->interpolationStartTime, 0.02f + 0.04f, 0.005f);
}

}  // namespace soldier_controller_test

namespace soldier_controller_test {

// The enemy's own gun and grenade: the gun shoots for its soldier from set-up on (its shots'
// dealer and after-shot callback are the soldier's), and the template's grenade identifier
// names the grenade it throws.
TEST(SoldierSetup, TheEnemysGunIsBoundToItsSoldierAndTheTemplatesGrenadeIsItsOwn) {
  Korvane::ItemDatabase items;
  auto grenade = std::make_unique<Korvane::GrenadeItem>();
  grenade->Setup("Grenade_Frag", 310);
  const Korvane::GrenadeItem* frag = grenade.get();
  items.items.push_back(std::move(grenade));
  Korvane::AIGenericWeapon* gun = nullptr;
  ControllerRig rig(true, [&](ControllerRig& r) {
    Korvane::ItemDatabase::SetInstance(&items);
    engine::GameObject* held = engine::GameObject::Create("Gun");
    held->transform()->SetParent(r.go->transform(), false);
    gun = held->AddComponent<Korvane::AIGenericWeapon>();
    r.soldier->characterWeapon = engine::Ref<Korvane::AIGenericWeapon>(gun);
    r.soldier->grenadeItemID = 310;
  });
  rig.d.Steps(2, 1.0f / 30);
  CountedSoldier& s = *rig.soldier;
  EXPECT_EQ(gun->soldier(), static_cast<Korvane::IAIGunner*>(&s));
  EXPECT_EQ(gun->damageDealer(), static_cast<Korvane::IDamageDealer*>(&s));
  EXPECT_EQ(gun->ammoInventory(), nullptr);
  EXPECT_TRUE(gun->initialized());
  EXPECT_EQ(s.currentWeapon(), gun);
  s.shouldSyncShoot = false;
  gun->AfterSuccessfulShooting();
  EXPECT_TRUE(s.shouldSyncShoot);
  EXPECT_EQ(s.grenadeItem, frag);
  EXPECT_TRUE(s.Korvane::AISoldierMotor::CanThrowGrenade());
  Korvane::ItemDatabase::SetInstance(nullptr);
}

TEST(SoldierSetup, AGrenadeIdentifierThatNamesNoGrenadeIsReportedAndTheSoldierThrowsNone) {
  Korvane::ItemDatabase items;
  ControllerRig rig(true, [&](ControllerRig& r) {
    Korvane::ItemDatabase::SetInstance(&items);
    r.soldier->grenadeItemID = 999;
  });
  bool said = false;
  for (const engine::LogLine& line : rig.d.logs())
    said = said || line.text == "Soldier: SoldierControllerTest.CountedSoldier: grenadeItem: 999 names no grenade "
                                "(the soldier throws none)";
  EXPECT_TRUE(said);
  EXPECT_EQ(rig.soldier->grenadeItem, nullptr);
  EXPECT_FALSE(rig.soldier->Korvane::AISoldierMotor::CanThrowGrenade());
  Korvane::ItemDatabase::SetInstance(nullptr);
}

// What an event behaviour keeps for each animator, by the animator's instance.
struct KeptEvents : Korvane::CharacterAnimatorEventSMB {
  static bool Keeps(Korvane::CharacterAnimatorEventSMB& smb, int animator) {
    return (smb.*&KeptEvents::lastNormalizedTimeDictionary).contains(animator);
  }
};

// The animator's event behaviours keep times per animator; a soldier that goes takes its
// animator's out of them.
TEST(SoldierSetup, TheAnimatorsEventBehavioursLetGoOfItWhenTheSoldierGoes) {
  ControllerRig rig(false);
  rig.d.Steps(3, 1.0f / 30);
  auto events = rig.animator->GetBehaviours<Korvane::CharacterAnimatorEventSMB>();
  ASSERT_FALSE(events.empty());
  const int id = rig.animator->GetInstanceID();
  events.front()->clientOnly = false;  // no client runs here
  rig.soldier->TakeAction(9);          // the reload state carries an event behaviour
  for (int i = 0; i < 30 && !KeptEvents::Keeps(*events.front(), id); ++i) rig.d.Step(1.0f / 30);
  ASSERT_TRUE(KeptEvents::Keeps(*events.front(), id));
  engine::Object::DestroyImmediate(rig.go);
  EXPECT_FALSE(KeptEvents::Keeps(*events.front(), id));
}

// The soldier's melee states attack for it and its melee handler numbers their hit windows.
TEST(SoldierSetup, TheMeleeStatesAreBoundToTheSoldierAndNumberedByItsHandler) {
  std::string text = soldier_test::ReadSoldierController();
  const std::string reload = R"("tag": "Reload",)";
  const std::size_t at = text.find("\"behaviours\": [", text.find(reload));
  ASSERT_NE(at, std::string::npos);
  text.insert(at + std::string("\"behaviours\": [").size(),
              R"({"type": "Korvane.MeleeAttackSMB", "meleeAttackInfos": [{}, {}]}, )");
  Korvane::MeleeAttackHandler* handler = nullptr;
  ControllerRig rig(true, [&](ControllerRig& r) {
    auto load = Korvane::LoadAgentSoldierController(text, "Soldier.controller", r.soldier->animator);
    ASSERT_TRUE(load) << load.error;
    r.animator->SetController(load.asset);
    auto cache = r.animator->GetBehaviour<Korvane::AnimatorInfoManager>();
    cache->animatorLayerInfos = Korvane::AnimatorInfoManager::Bake(*load.asset);
    cache->Initialize(*r.animator);
    handler = r.go->AddComponent<Korvane::MeleeAttackHandler>();
  });
  rig.d.Steps(2, 1.0f / 30);
  auto melee = rig.animator->GetBehaviours<Korvane::MeleeAttackSMB>();
  ASSERT_EQ(melee.size(), 1u);
  EXPECT_EQ(melee[0]->meleeAttackBehaviour(), static_cast<Korvane::IMeleeAttackBehaviour*>(rig.soldier));
  EXPECT_EQ(handler->animator(), rig.animator);
  EXPECT_EQ(melee[0]->meleeAttackHandler(), handler);
  EXPECT_EQ(rig.soldier->meleeAttackHandler(), handler);
  ASSERT_EQ(melee[0]->meleeAttackInfos.size(), 2u);
  EXPECT_EQ(handler->GetMeleeAttackInfoByID(0), &melee[0]->meleeAttackInfos[0]);
  EXPECT_EQ(handler->GetMeleeAttackInfoByID(1), &melee[0]->meleeAttackInfos[1]);
}

}  // namespace soldier_controller_test
