// Melee attacks: the hit windows' identifiers, the hit test's cone and team rules, one hit per
// unit and window, and the road of a hit to the server's damage.

#include "combat/melee_attack.h"

#include <string>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "road_support.h"

namespace Korvane::combattest {
namespace {

using engine::Vector3;

// A character that strikes and can be struck, without a network: this process's own.
class MeleeUnit : public PlainReceiver, public IDamageDealer {
  KORVANE_TYPE(MeleeUnit, PlainReceiver, "CombatTest.MeleeUnit")

 public:
  std::vector<std::pair<IDamageReceiver*, int>> struck;

  // Only notes the hit and takes no health, so a unit stays alive and can be struck again in a
  // later run.
  void MeleeAttack(IDamageReceiver* receiver, std::uint8_t window) override { struck.emplace_back(receiver, window); }
  engine::NetworkIdentity* networkIdentity() override { return nullptr; }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return team; }
  UnitType GetUnitType() const override { return UnitType::Player; }
  Health* GetHealthComp() override { return nullptr; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return name(); }
};

// Records the multiplier of every hit.
class RecordingMeleeHandler : public MeleeAttackHandler {
  KORVANE_TYPE(RecordingMeleeHandler, MeleeAttackHandler, "CombatTest.RecordingMeleeHandler")

 public:
  std::vector<float> multipliers;
  void OnAttack(float multiplier, DamageLevel level) override {
    // The real handling still runs; the recording is added to it and replaces nothing.
    MeleeAttackHandler::OnAttack(multiplier, level);
    multipliers.push_back(multiplier);
  }
};

// A window open from 0.2 to 0.6 of a cone one metre and a half deep, 45° to each side.
MeleeAttackInfo Window(float start = 0.2f, float end = 0.6f, float multiplier = 1) {
  MeleeAttackInfo info;
  info.timing = {start, end};
  // Only the radius is set here; the cone's angle comes from the defaults of MeleeAttackInfo.
  info.meleeAttackDetection.radius = 1.5f;
  info.damageMultiplier = multiplier;
  // Counts only where allowTeamDamaging is set. It differs from the ordinary multiplier, so a test
  // can tell which of the two was applied.
  info.teamDamageMultiplier = 0.25f;
  return info;
}

struct MeleeScene {
  engine::testing::Driver driver;
  MeleeUnit* attacker = nullptr;
  RecordingMeleeHandler* handler = nullptr;
  MeleeAttackSMB smb;

  explicit MeleeScene(std::vector<MeleeAttackInfo> windows) {
    auto* go = engine::GameObject::Create("attacker");
    go->AddComponent<engine::CapsuleCollider>();
    attacker = go->AddComponent<MeleeUnit>();
    attacker->team = 1;
    handler = go->AddComponent<RecordingMeleeHandler>();
    auto* sensor = engine::GameObject::Create("sensor", go->transform());
    handler->detector = engine::Ref<Detector>(sensor->AddComponent<Detector>());
    // The attacker's own collider is in the detector as well, so a hit test that failed to leave
    // out the attacker would show up as an extra entry in struck.
    handler->detector->OnTriggerEnter(go->GetComponent<engine::Collider>());
    smb.meleeAttackInfos = std::move(windows);
    // The windows are filled in first, because their identifiers are given out here. The handler
    // receives the address of smb, so the scene has to stay where it was built.
    handler->InitializeSMBs({&smb});
  }
  MeleeUnit* Unit(Vector3 position, std::int8_t team) {
    auto* go = engine::GameObject::Create("unit");
    go->transform()->SetPosition(position);
    auto* capsule = go->AddComponent<engine::CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.8f;
    auto* unit = go->AddComponent<MeleeUnit>();
    unit->team = team;
    // Entered by hand, without physics and wherever the unit stands. Units behind or out of reach
    // are therefore candidates too, and the hit test itself has to reject them.
    handler->detector->OnTriggerEnter(capsule);
    return unit;
  }
  // Plays one swing: Enter starts it with no hits remembered, each time is one frame's position in
  // the swing, and Exit ends it.
  void Run(const std::vector<float>& times) {
    smb.Enter();
    for (float t : times) smb.Update(t, true);
    smb.Exit(true);
  }
};

TEST(MeleeHitTest, AUnitInTheConeIsHitOncePerWindowEvenWhenFramesJumpOverIt) {
  struct Case {
    const char* name;
    std::vector<MeleeAttackInfo> windows;
    std::vector<float> times;
    // Identifiers in order of their hits. In the first case four frames fall inside 0.2 to 0.6,
    // yet there is one hit. In the second no frame falls inside 0.3 to 0.31, but the step from 0.2
    // to 0.5 spans it. In the third window 0 hits at 0.3 and window 1, open from 0.4, at 0.5.
    std::vector<int> struckWindows;
  } cases[] = {
      {"through a whole window", {Window()}, {0.1f, 0.25f, 0.3f, 0.45f, 0.55f, 0.7f}, {0}},
      {"a window shorter than a frame", {Window(0.3f, 0.31f)}, {0.2f, 0.5f, 0.8f}, {0}},
      {"two overlapping windows, once each", {Window(), Window(0.4f, 0.8f)}, {0.3f, 0.5f, 0.7f}, {0, 1}},
      {"before the window only", {Window()}, {0.05f, 0.15f}, {}},
  };
  for (const Case& c : cases) {
    MeleeScene scene(c.windows);
    MeleeUnit* enemy = scene.Unit({0, 0, 1}, 2);
    scene.Run(c.times);
    std::vector<int> windows;
    for (auto& [receiver, window] : scene.attacker->struck) {
      EXPECT_EQ(receiver, enemy) << c.name;
      windows.push_back(window);
    }
    EXPECT_EQ(windows, c.struckWindows) << c.name;
  }
}

TEST(MeleeHitTest, TheConeReachAndTeamsDecideWhoIsHit) {
  struct Case {
    const char* name;
    Vector3 position;
    std::int8_t team;
    bool allowTeamDamaging;
    bool dead;
    // The rejected positions fail for different reasons. At 2 m even the near side of the 0.3 m
    // capsule is 1.7 m away, beyond the reach of 1.5. The one at the side is only about 1.26 m
    // away but some 72° off the front, outside the 45°.
    float multiplier;  // 0: not hit
  } cases[] = {
      {"an enemy in front", {0, 0, 1}, 2, false, false, 1},
      {"an enemy behind", {0, 0, -1}, 2, false, false, 0},
      {"an enemy beyond the reach", {0, 0, 2}, 2, false, false, 0},
      {"an enemy far to the side", {1.2f, 0, 0.4f}, 2, false, false, 0},
      {"an enemy high above", {0, 3, 0.6f}, 2, false, false, 0},
      {"a dead enemy", {0, 0, 1}, 2, false, true, 0},
      {"a teammate", {0, 0, 1}, 1, false, false, 0},
      {"a teammate where the window allows it", {0, 0, 1}, 1, true, false, 0.25f},
  };
  for (const Case& c : cases) {
    MeleeAttackInfo window = Window(0.2f, 0.6f, 1);
    window.allowTeamDamaging = c.allowTeamDamaging;
    MeleeScene scene({window});
    MeleeUnit* unit = scene.Unit(c.position, c.team);
    unit->dead = c.dead;
    // A single frame inside the window is enough for a hit, so an empty list comes from the unit's
    // place, team or death and not from the timing.
    scene.Run({0.3f});
    if (c.multiplier == 0) {
      EXPECT_TRUE(scene.attacker->struck.empty()) << c.name;
    } else {
      ASSERT_EQ(scene.attacker->struck.size(), 1u) << c.name;
      EXPECT_EQ(scene.handler->multipliers.at(0), c.multiplier) << c.name;
    }
  }
}

TEST(MeleeHitTest, EveryUnitWithoutATeamIsAnEnemyAndANewRunHitsAgain) {
  MeleeScene scene({Window()});
  // With team 0 on both sides equal teams no longer mean teammates.
  scene.attacker->team = 0;
  scene.Unit({0, 0, 1}, 0);
  scene.Unit({0.3f, 0, 1}, 0);
  scene.Run({0.3f, 0.4f});
  // Two units, one hit each over two frames. The attacker is teamless too and in its own detector,
  // yet it is not counted.
  EXPECT_EQ(scene.attacker->struck.size(), 2u);
  scene.Run({0.3f, 0.4f});
  // The second swing's Enter has forgotten the earlier hits, so both units are struck once more.
  EXPECT_EQ(scene.attacker->struck.size(), 4u);
}

// Two states with two and three windows. Fields left out keep their defaults, a damage multiplier
// of 1 and a level of 0, and the values that are given make the order of the windows recognisable.
constexpr const char* kMeleeController = R"({
  "name": "Melee",
  "clips": [{"name": "swing", "length": 1}],
  "layers": [{"name": "Base", "stateMachine": {"name": "Base", "defaultState": "First", "states": [
    {"name": "First", "motion": "swing", "behaviours": [{"type": "Korvane.MeleeAttackSMB", "meleeAttackInfos": [
        {"timing": {"start": 0.1, "end": 0.2}}, {"timing": {"start": 0.3, "end": 0.4}, "damageMultiplier": 2}]}]},
    {"name": "Second", "motion": "swing", "behaviours": [{"type": "Korvane.MeleeAttackSMB", "meleeAttackInfos": [
        {"damageLevel": 1}, {"damageLevel": 2}, {"damageMultiplier": 3}]}]}]}}]
})";

TEST(MeleeIdentifiers, NumberTheWindowsInTheAnimatorsOrderAndResolveNothingElse) {
  engine::testing::Driver driver;
  auto load = engine::AnimatorController::Load(kMeleeController, "melee.json");
  ASSERT_TRUE(load) << load.error;
  auto* go = engine::GameObject::Create("attacker");
  // The animator sits on a child, as a character's model does, so the handler has to find it below
  // its own object.
  auto* model = engine::GameObject::Create("model", go->transform());
  auto* animator = model->AddComponent<engine::Animator>();
  animator->SetController(load.asset);
  auto* handler = go->AddComponent<MeleeAttackHandler>();
  // Without a list the behaviours come from the animator's controller, which therefore has to be
  // set beforehand. First gets the identifiers 0 and 1, Second 2 to 4.
  handler->InitializeSMBs();

  std::vector<float> multipliers;
  std::vector<int> levels;
  for (int id = 0; id < 5; ++id) {
    const MeleeAttackInfo* info = handler->GetMeleeAttackInfoByID(static_cast<std::uint8_t>(id));
    ASSERT_NE(info, nullptr) << id;
    // The way back goes by the window's address, so each window has to give its own number even
    // where its values equal another's.
    EXPECT_EQ(handler->GetMeleeAttackInfoID(info), id);
    multipliers.push_back(info->damageMultiplier);
    levels.push_back(static_cast<int>(info->damageLevel));
  }
  EXPECT_EQ(multipliers, (std::vector<float>{1, 2, 1, 1, 3}));
  EXPECT_EQ(levels, (std::vector<int>{0, 0, 1, 2, 0}));
  // The first number past the end gives null and is not clamped to the last window, so an
  // identifier that names no window cannot deal that window's damage.
  EXPECT_EQ(handler->GetMeleeAttackInfoByID(5), nullptr);
}

// Two windows of one swing over the network: client A strikes B, the server resolves each
// window's identifier against A's own table and deals that window's damage, once each.
class MeleeRoad : public CombatRoad {
 protected:
  MeleeRoad() {
    // Set in the constructor, so that it is in place when the base's SetUp runs.
    dressSoldier_ = [](engine::GameObject* go) {
      // Removed at once and not at the end of the frame, so that the test's own component is gone
      // before the real handler is added.
      engine::Object::DestroyImmediate(go->GetComponent<TestMeleeInfos>());
      go->AddComponent<engine::CapsuleCollider>()->radius = 0.3f;
      go->AddComponent<MeleeAttackHandler>();
    };
  }
  void SetUp() override {
    CombatRoad::SetUp();
    // A failed ASSERT in the base's SetUp returns from that function only; without this check the
    // loop would go on with worlds that may not have been built.
    if (HasFatalFailure()) return;
    // Each world holds its own copy of both soldiers, and each copy needs its table. The same
    // windows in the same order make an identifier sent by a client mean the same window on the
    // server.
    for (int world : {kServer, kClientA, kClientB}) {
      In(world, [&] {
        for (int client : {kClientA, kClientB}) {
          Soldier s = On(world, NetId(client));
          smbs_[world][client].meleeAttackInfos = {Window(0.2f, 0.4f, 1), Window(0.5f, 0.7f, 2)};
          s->GetComponent<MeleeAttackHandler>()->InitializeSMBs({&smbs_[world][client]});
          s->melee = &knife_;
        }
      });
    }
  }
  // By world, then by the client whose soldier it is. The handlers are given the addresses of
  // these entries, so they live in the fixture and not in SetUp.
  MeleeAttackSMB smbs_[3][3];
  MeleeWeaponItem knife_ = [] {
    MeleeWeaponItem knife;
    knife.damage = 50;
    return knife;
  }();
};

TEST_P(MeleeRoad, EachWindowHitsOnceWithItsOwnMultiplierOnTheServer) {
  In(kClientA, [&] {
    Soldier a = Own(kClientA);
    Soldier b = On(kClientA, NetId(kClientB));
    a->transform()->SetPositionAndRotation({0, 1, 0}, engine::Quaternion::identity);
    b->transform()->SetPosition({0, 1, 1});
    auto* handler = a->GetComponent<MeleeAttackHandler>();
    auto* sensor = engine::GameObject::Create("sensor", a->transform());
    handler->detector = engine::Ref<Detector>(sensor->AddComponent<Detector>());
    handler->detector->OnTriggerEnter(b->GetComponent<engine::Collider>());
    MeleeAttackSMB& swing = smbs_[kClientA][kClientA];
    swing.Enter();
    // Three frames fall in each window, 0.25 to 0.35 and 0.55 to 0.65, so a hit repeated in every
    // frame would give six entries instead of two.
    for (float t : {0.1f, 0.25f, 0.3f, 0.35f, 0.55f, 0.6f, 0.65f, 0.8f}) swing.Update(t, true);
    swing.Exit(true);
    ASSERT_EQ(a->struck.size(), 2u);
    EXPECT_EQ(a->struck[0].second, 0);
    EXPECT_EQ(a->struck[1].second, 1);
  });
  const std::uint32_t before = ServerHealth(kClientB);
  // 50 × 1 and 50 × 2, each at the armour-free multiplier against a player (0.7).
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientB) == before - 35 - 70; }));
  // The expected loss has been reached, but a repeated hit could still be on its way; it is given
  // time to arrive so that the last check would see it.
  Settle();
  EXPECT_EQ(ServerHealth(kClientB), before - 105);
}

INSTANTIATE_TEST_SUITE_P(Memory, MeleeRoad,
                         ::testing::Values(RoadCase{"Memory", false, false}, RoadCase{"Memory", false, true}), RoadName);

}  // namespace
}  // namespace Korvane::combattest
