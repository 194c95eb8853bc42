// The small scene pieces around checkpoints: blockers that fade a checkpoint object in and
// out, cutscenes on the timeline director with the avoiders they hide, the cutscene figure of
// the player's character type, the arena regions, and (over the in-process transport) the
// event objects the server shows everywhere and the conditions that guide the players.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "character/equipment/character_equipment_handler.h"
#include "content/items/weapons.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_writer.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/testing/driver.h"
#include "match/arena_region.h"
#include "match/check_point.h"
#include "match/check_point_blocker.h"
#include "match/check_point_object.h"
#include "match/check_point_process.h"
#include "match/custom_check_point_process_condition.h"
#include "match/cutscene.h"
#include "match/dungeon_check_points.h"
#include "match/match_worlds.h"
#include "match/pve_game_rule.h"
#include "match/spawn_setups.h"
#include "match/stage_units.h"
#include "content/items/progression.h"

namespace {

using Korvane::CheckPointBlocker;
using Korvane::Cutscene;
using Korvane::CutsceneAvoider;

// Drives the blocker by calling Step directly, so each change of t can be worked out by hand: a
// step moves t by the frame time over transitionDuration, here 0.1 / 0.5 = 0.2, and the driven
// value is the authored one scaled by t.
TEST(CheckPointBlocker, FadesInOverItsDurationAndStaysVisibleUntilAlmostGone) {
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Barrier");
  auto* renderer = go->AddComponent<engine::MeshRenderer>();
  auto material = std::make_shared<engine::Material>();
  material->SetFloat("_Alpha", 0.8f);
  material->SetColor("_Tint", engine::Color{0.2f, 0.4f, 0.6f, 0.5f});
  renderer->SetSharedMaterial(material);
  auto* blocker = go->AddComponent<CheckPointBlocker>();
  blocker->transitionDuration = 0.5f;
  // Both setups drive the same renderer, one through a float and one through a colour. The second
  // leaves its control type at the default, which the tint checks below show to work on a colour's
  // alpha.
  blocker->setups.resize(2);
  blocker->setups[0].renderer = renderer;
  blocker->setups[0].trasparentControlType = Korvane::TrasparentControlType::Float;
  blocker->setups[0].propertyName = "_Alpha";
  blocker->setups[1].renderer = renderer;
  blocker->setups[1].propertyName = "_Tint";
  // Gives the frame time the direct Step calls below count with. It does not move t itself, or
  // four calls would not end at 0.8.
  d.Step(0.1);
  // Four steps of 0.2 bring t to 0.8, so the alpha authored as 0.8 reads 0.8 * 0.8 = 0.64.
  for (int i = 0; i < 4; ++i) blocker->Step(true);
  std::shared_ptr<engine::Material> own = blocker->setups[0].material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, material) << "the renderer's own copy fades, not the shared material";
  EXPECT_NEAR(blocker->t, 0.8f, 1e-5);
  EXPECT_NEAR(own->GetFloat("_Alpha"), 0.64f, 1e-5);
  // The fifth step reaches 1 and the sixth would give 1.2 without the clamp, which would push the
  // alpha beyond its authored value.
  blocker->Step(true);
  blocker->Step(true);  // never past shown
  EXPECT_FLOAT_EQ(blocker->t, 1);
  EXPECT_NEAR(own->GetFloat("_Alpha"), 0.8f, 1e-5);
  // Only the alpha of a colour takes part in the fade: the red stays as authored, and at t = 1 the
  // alpha is back at its own 0.5 rather than at 1.
  const engine::Color tint = own->GetColor("_Tint");
  EXPECT_FLOAT_EQ(tint.r, 0.2f);
  EXPECT_NEAR(tint.a, 0.5f, 1e-5);
  // The shared material keeps its value throughout, so other renderers using it would not fade
  // along.
  EXPECT_FLOAT_EQ(material->GetFloat("_Alpha"), 0.8f);

  // Set by hand so that two steps land just above zero: 0.41, 0.21, 0.01. Step answers whether the
  // blocker still shows, and it already says no at 0.01, so a rounding remainder cannot keep an
  // object alive.
  blocker->t = 0.41f;
  EXPECT_TRUE(blocker->Step(false));
  EXPECT_FALSE(blocker->Step(false));  // down to 0.01: gone from sight
  EXPECT_NEAR(blocker->t, 0.01f, 1e-5);
}

// Here the object steps its blocker through the driver. With 0.05 s frames and a 0.2 s transition
// each frame moves the fade by a quarter.
TEST(CheckPointBlocker, ACheckPointObjectGoesOnlyOnceItsBlockersHaveFadedOut) {
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Barrier");
  go->AddComponent<CheckPointBlocker>()->transitionDuration = 0.2f;
  auto* object = go->AddComponent<Korvane::CheckPointObject>();
  object->SetActive(true);
  // Four frames complete the fade in; the fifth is slack, so the fade out starts from fully shown.
  for (int i = 0; i < 5; ++i) d.Step(0.05);
  object->SetActive(false);
  // One frame leaves about 0.75, still visible, so the object has to keep itself active although
  // it was told to go.
  d.Step(0.05);
  EXPECT_TRUE(go->activeSelf());
  // These frames take the rest, 0.5, 0.25 and 0, with one to spare for switching the object off.
  for (int i = 0; i < 4; ++i) d.Step(0.05);
  EXPECT_FALSE(go->activeSelf());
}

// The stage for a cutscene: hidden content carrying the director, and an avoider that has to hide
// the health bars during the play. The cutscene is deliberately left without content and director,
// so a test can try Play before they are wired.
class Cutscenes : public ::testing::Test {
 protected:
  Cutscenes() {
    auto* go = engine::GameObject::Create("Cutscene");
    cutscene = go->AddComponent<Korvane::CheckPointCutscene>();
    content = engine::GameObject::Create("Content");
    // The content starts hidden, so finding it active later can only come from Play.
    content->SetActive(false);
    director = content->AddComponent<engine::PlayableDirector>();
    // One second, which the test outruns with five frames of 0.25 s.
    director->duration = 1;
    hud = engine::GameObject::Create("Health bars");
    auto* avoider = engine::GameObject::Create("HUD")->AddComponent<CutsceneAvoider>();
    avoider->avoidingObjects = {hud};
  }
  // A member rather than a local, so it exists before the constructor body creates objects and
  // lives on through the test body.
  engine::testing::Driver d;
  Korvane::CheckPointCutscene* cutscene = nullptr;
  engine::GameObject* content = nullptr;
  engine::PlayableDirector* director = nullptr;
  engine::GameObject* hud = nullptr;
};

TEST_F(Cutscenes, APlayShowsTheFirstFrameAtOnceAndTheEndStopsItAFrameLaterRestoringTheAvoided) {
  // With nothing to show, Play must not raise the shared avoiding state either: no end would
  // follow to lower it, and the HUD would stay hidden.
  cutscene->Play();  // no content yet: nothing
  EXPECT_FALSE(cutscene->isPlaying());
  EXPECT_FALSE(CutsceneAvoider::isAvoiding());
  cutscene->content = content;
  cutscene->director = director;
  cutscene->Play();
  EXPECT_TRUE(cutscene->isPlaying());
  EXPECT_TRUE(content->activeSelf());
  EXPECT_FALSE(hud->activeSelf());
  // No frame has been stepped since Play, so this one evaluation was made inside it. Without it
  // the content would appear for a frame in whatever pose it was left.
  EXPECT_EQ(director->evaluations(), 1);
  using C = engine::PlayableDirector::Call;
  // Guards the indexing below. The order counts: the time is set before the evaluation, so the
  // pose evaluated is that of the start.
  ASSERT_GE(director->record().size(), 3u);
  EXPECT_EQ(director->record()[0].call, C::SetTime);
  EXPECT_EQ(director->record()[1].call, C::Play);
  EXPECT_EQ(director->record()[2].call, C::Evaluate);

  // An avoider enabled while it plays hides its objects at once.
  auto* late = engine::GameObject::Create("Late");
  auto* lateAvoider = engine::GameObject::Create("Late HUD")->AddComponent<CutsceneAvoider>();
  lateAvoider->avoidingObjects = {late};
  // The list was filled only after the component had been added, so it is switched off and on to
  // run its enabling again with the list in place.
  lateAvoider->SetEnabled(false);
  lateAvoider->SetEnabled(true);
  EXPECT_FALSE(late->activeSelf());

  // Four frames add up to the 1 s duration; the fifth lets the cutscene notice that its director
  // has stopped and close down.
  for (int i = 0; i < 5; ++i) d.Step(0.25);  // the timeline has run out
  EXPECT_FALSE(director->isPlaying());
  EXPECT_FALSE(cutscene->isPlaying());
  EXPECT_FALSE(content->activeSelf());
  // Both avoiders give back what they hid, the one that joined in the middle of the play included.
  EXPECT_TRUE(hud->activeSelf());
  EXPECT_TRUE(late->activeSelf());
  EXPECT_FALSE(CutsceneAvoider::isAvoiding());
}

// A figure's equipment handler that notes what it is asked to wear.
class NotingEquipment final : public Korvane::CharacterEquipmentHandler {
  KORVANE_TYPE(NotingEquipment, Korvane::CharacterEquipmentHandler, "MatchTest.NotingEquipment")

 public:
  // Replaces the base's work completely: nothing is dressed and the callback is never invoked, so
  // the test needs no renderers or loaded assets.
  void UpdateEquipment(Korvane::CharacterType characterType, Korvane::EquippedPiece helmet, Korvane::EquippedPiece vest,
                       Korvane::EquippedPiece bag, Korvane::EquippedPiece skin, Korvane::EquippedPiece fullSkin,
                       int equipmentLayer, engine::Transform* probeAnchor, bool async, std::function<void()>) override {
    // Fills Worn by position, so the order here must follow its members. The last value folds two
    // conditions into one: no probe anchor was passed and the call was not asynchronous.
    worn.push_back({static_cast<int>(characterType), helmet.item, helmet.itemLevel, vest.item, bag.item, skin.item,
                    fullSkin.item, equipmentLayer, probeAnchor == nullptr && !async});
  }
  struct Worn {
    int type;
    const Korvane::EquipmentItem* helmet;
    std::uint32_t helmetLevel;
    const Korvane::EquipmentItem *vest, *bag, *skin, *fullSkin;
    int layer;
    bool atOnceWithoutAnchor;
  };
  std::vector<Worn> worn;
};

// The figures are checked from the enabling of their parent to its disabling: one is shown and
// dressed exactly once, the other stays hidden and undressed.
TEST(CutsceneCharacter, TheFigureFollowsTheCharacterTypeAndWearsThePlayersLoadoutUntilDisabled) {
  Korvane::HelmetItem helmet;
  Korvane::VestItem vest;
  Korvane::BagItem bag;
  Korvane::SkinItem skin;
  Korvane::FullSkinItem fullSkin;
  // Types 1 and 3 take the male figure, 2 and 4 the female one. Type 0 belongs to neither pair and
  // falls to the female figure.
  struct Case {
    std::uint8_t type;
    bool male;
  } cases[] = {{1, true}, {3, true}, {2, false}, {4, false}, {0, false}};
  for (const Case& c : cases) {
    engine::testing::Driver d;
    // The source is static while the lambda refers to locals of this test, which is why each round
    // ends by clearing it.
    Korvane::CutsceneCharacterHandler::SetLookSource([&] {
      Korvane::CutsceneCharacterHandler::LocalPlayerLook look;
      look.characterType = c.type;
      // Level 3 on the helmet alone, so a level that is lost or taken from another piece shows up.
      look.loadout.helmet = {&helmet, 3};
      look.loadout.vest = {&vest, 0};
      look.loadout.bag = {&bag, 0};
      look.loadout.skin = {&skin, 0};
      look.loadout.fullSkin = {&fullSkin, 0};
      return std::optional(look);
    });
    auto* go = engine::GameObject::Create("Figures");
    // Inactive while it is being wired: the handler does its work on enabling, and by then both
    // figures and their equipment handlers must be in place.
    go->SetActive(false);
    auto* handler = go->AddComponent<Korvane::CutsceneCharacterHandler>();
    handler->maleCharcater = engine::GameObject::Create("Male");
    handler->femmaleCharcater = engine::GameObject::Create("Female");
    auto* maleWears = handler->maleCharcater->AddComponent<NotingEquipment>();
    auto* femaleWears = handler->femmaleCharcater->AddComponent<NotingEquipment>();
    go->SetActive(true);
    EXPECT_EQ(handler->maleCharcater->activeSelf(), c.male) << int(c.type);
    EXPECT_EQ(handler->femmaleCharcater->activeSelf(), !c.male) << int(c.type);
    NotingEquipment* used = c.male ? maleWears : femaleWears;
    NotingEquipment* other = c.male ? femaleWears : maleWears;
    // Exactly one dressing, and a guard for the index below: an empty list ends the test here
    // instead of reading past its end.
    ASSERT_EQ(used->worn.size(), 1u) << int(c.type);
    EXPECT_TRUE(other->worn.empty());
    const auto& worn = used->worn[0];
    EXPECT_EQ(worn.type, c.type);
    EXPECT_EQ(worn.helmet, &helmet);
    EXPECT_EQ(worn.helmetLevel, 3u);
    EXPECT_EQ(worn.vest, &vest);
    EXPECT_EQ(worn.bag, &bag);
    EXPECT_EQ(worn.skin, &skin);
    EXPECT_EQ(worn.fullSkin, &fullSkin);
    EXPECT_EQ(worn.layer, -1);
    EXPECT_TRUE(worn.atOnceWithoutAnchor);
    // Disabling hides both figures, whichever was in use, so none is left standing after the
    // cutscene.
    go->SetActive(false);
    EXPECT_FALSE(handler->maleCharcater->activeSelf());
    EXPECT_FALSE(handler->femmaleCharcater->activeSelf());
    Korvane::CutsceneCharacterHandler::SetLookSource({});
  }
}

// A level's own condition on a checkpoint's processes: the hooks are there to override, the
// answer is its own, and nothing of it goes on the wire.
class DoorsOpen final : public Korvane::CustomCheckPointProcessCondition {
  KORVANE_TYPE(DoorsOpen, Korvane::CustomCheckPointProcessCondition, "MatchTest.DoorsOpen")

 public:
  bool open = false;
  int started = 0, updated = 0, ended = 0;
  // Answers from the flag alone; the counters of the hooks have no part in it.
  bool IsConditionFulfilled() override { return open; }
  void OnCheckPointProcessStart(Korvane::CheckPoint&, Korvane::CheckPointProcess&) override { ++started; }
  void OnCheckPointProcessUpdate(Korvane::CheckPoint&, Korvane::CheckPointProcess&) override { ++updated; }
  void OnCheckPointProcessEnd(Korvane::CheckPoint&, Korvane::CheckPointProcess&) override { ++ended; }
};

TEST(CustomProcessCondition, ALevelsConditionAnswersForItselfAndWritesNothing) {
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Doors");
  auto* condition = go->AddComponent<DoorsOpen>();
  // Calls go through the base type, as they would from code that knows nothing of DoorsOpen, so
  // the overrides are reached by virtual dispatch.
  Korvane::CustomCheckPointProcessCondition& hook = *condition;
  EXPECT_FALSE(hook.IsConditionFulfilled());
  condition->open = true;
  EXPECT_TRUE(hook.IsConditionFulfilled());
  // The checkpoint and the process only serve as arguments; the overrides ignore them.
  auto* checkPoint = go->AddComponent<Korvane::CheckPoint>();
  auto* process = go->AddComponent<Korvane::CheckPointProcess>();
  hook.OnCheckPointProcessStart(*checkPoint, *process);
  hook.OnCheckPointProcessUpdate(*checkPoint, *process);
  hook.OnCheckPointProcessEnd(*checkPoint, *process);
  EXPECT_EQ(condition->started + condition->updated + condition->ended, 3);
  engine::NetworkWriter writer;
  // False together with an empty buffer: the condition neither reports data nor leaves bytes that
  // a reader would have to account for.
  EXPECT_FALSE(hook.OnSerialize(writer, true));
  EXPECT_TRUE(writer.ToArray().empty());
}

// A unit of a chosen team that a region can see.
class RegionUnit final : public Korvane::Unit {
  KORVANE_TYPE(RegionUnit, Korvane::Unit, "MatchTest.RegionUnit")

 public:
  std::int8_t team = 2;
  bool dead = false;
  bool invulnerable = false;
  std::int8_t GetTeamID() const override { return team; }
  // There is no health component, so a region has to take death from IsDead, which the test sets
  // by flag.
  Korvane::Health* GetHealthComp() override { return nullptr; }
  bool IsDead() const override { return dead; }
  bool IsInvulnerable() const override { return invulnerable; }
};

// Five units stand inside the zone and one far outside; three of the five qualify. The counts then
// follow from the teams alone.
TEST(ArenaRegions, ListTheLivingVulnerableUnitsInsideOnceAndCountTeamZeroAsEveryonesEnemy) {
  engine::testing::Driver d;
  auto* manager = engine::GameObject::Create("Arena")->AddComponent<Korvane::ArenaRegionManager>();
  auto* zone = engine::GameObject::Create("North");
  auto* box = zone->AddComponent<engine::BoxCollider>();
  box->isTrigger = true;
  // Centred on the origin, the box reaches 5 m each way in x and z. The units at 1 and 2 m are
  // inside, the one at 40 m is not.
  box->size = {10, 4, 10};
  // Inactive until the identifier is set, because the region enters itself with the manager under
  // that name when it is enabled.
  zone->SetActive(false);
  auto* region = zone->AddComponent<Korvane::ArenaRegion>();
  region->regionIdentifier = "north";
  zone->SetActive(true);
  auto unitAt = [](engine::Vector3 at, std::int8_t team) {
    auto* go = engine::GameObject::Create("Unit");
    go->transform()->SetPosition(at);
    go->AddComponent<engine::SphereCollider>();
    // Two colliders can report the same unit twice, which is what the "once" in the count of three
    // rests on.
    go->AddComponent<engine::BoxCollider>();  // a second collider of the same unit
    // Trigger contacts need a rigidbody on one side, and the zone has none. Kinematic keeps the
    // unit where it was put.
    go->AddComponent<engine::Rigidbody>()->isKinematic = true;
    auto* unit = go->AddComponent<RegionUnit>();
    unit->team = team;
    return unit;
  };
  RegionUnit* enemy = unitAt({1, 0, 1}, 2);
  RegionUnit* ally = unitAt({-1, 0, 1}, 1);
  RegionUnit* wild = unitAt({1, 0, -1}, 0);
  RegionUnit* shielded = unitAt({-1, 0, -1}, 2);
  shielded->invulnerable = true;
  RegionUnit* fallen = unitAt({2, 0, 2}, 2);
  fallen->dead = true;
  unitAt({40, 0, 0}, 2);  // outside
  for (int i = 0; i < 3; ++i) d.Step(0.02);
  EXPECT_EQ(manager->GetArenaRegion("north"), region);
  EXPECT_EQ(manager->GetArenaRegion("south"), nullptr);
  // The enemy, the ally and the wild unit. The shielded and the fallen one are inside as well but
  // are left out.
  EXPECT_EQ(region->units().size(), 3u);
  EXPECT_EQ(region->GetEnemiesCount(1), 2);  // the enemy and the unit of team 0
  EXPECT_EQ(region->GetEnemiesCount(0), 3);  // team 0 is everyone's enemy, its own too
  std::vector<Korvane::Unit*> enemies;
  region->GetEnemies(2, enemies);
  // For team 2 the team 2 unit drops out, leaving teams 1 and 0. Compared as sets, since the order
  // of the list is no part of the contract.
  EXPECT_EQ(std::set<Korvane::Unit*>(enemies.begin(), enemies.end()), (std::set<Korvane::Unit*>{ally, wild}));
  // The unit dies without leaving the box, so the region has to look at its units again each step
  // and not only on entry and exit.
  enemy->dead = true;
  d.Step(0.02);
  EXPECT_EQ(region->units().size(), 2u);

  // A later region of the same name replaces it; disabling either removes the entry.
  auto* second = engine::GameObject::Create("North again")->AddComponent<Korvane::ArenaRegion>();
  second->regionIdentifier = "north";
  // Off and on again, so that the region registers under the name it has only just been given.
  second->SetEnabled(false);
  second->SetEnabled(true);
  EXPECT_EQ(manager->GetArenaRegion("north"), second);
  region->SetEnabled(false);
  EXPECT_EQ(manager->GetArenaRegion("north"), nullptr);
}

}  // namespace

namespace {

using match_test::MatchWorlds;
// World numbers double as indices into doors_, where the server's door is entry 0 and the client's
// entry 1.
constexpr int kServerWorld = MatchWorlds::kServer;

// Records what the conditions ask of the HUD's indicators.
class RecordingCanvas final : public Korvane::ICheckPointIndicatorCanvas {
 public:
  // The id is the count after adding: the first indicator gets 1, and 0 is never handed out.
  std::uint32_t InstantiateIndicator(const std::string& templateId, engine::Transform*) override {
    created.push_back(templateId);
    return static_cast<std::uint32_t>(created.size());
  }
  void SetTrackedTarget(std::uint32_t, engine::Transform*) override { ++retargets; }
  void DestroyIndicator(std::uint32_t indicator) override { destroyed.push_back(indicator); }
  std::vector<std::string> created;
  std::vector<std::uint32_t> destroyed;
  int retargets = 0;
};

class SceneOnPeers : public ::testing::Test {
 protected:
  // The lambda builds the scene of each world: a door in both, the start trigger with its marker
  // in the client's only. The body then brings the match to Playing with one client.
  SceneOnPeers()
      : m(1, nullptr, [this](int world, engine::GameObject&) {
          auto* go = engine::GameObject::Create("Door");
          // The same scene id in both worlds lets the server's door and the client's be recognised
          // as one object.
          go->AddComponent<engine::NetworkIdentity>()->SetSceneId(4);
          auto* shown = engine::GameObject::Create("Open door");
          shown->transform()->SetParent(go->transform(), false);
          // Inactive until content is set, so the event object does not wake up without the thing
          // it has to show or hide.
          go->SetActive(false);
          auto* door = go->AddComponent<Korvane::CheckPointEventObject>();
          door->content = shown;
          go->SetActive(true);
          doors_.push_back(door);
          if (world == 1) {
            auto* zone = engine::GameObject::Create("Entry");
            trigger = zone->AddComponent<Korvane::DungeonCheckPointStartTrigger>();
            marker = engine::GameObject::Create("Marker");
            trigger->displayObjects = {marker};
            trigger->locationIndicatorTemplate = "Arrow";
            Korvane::CheckPointCondition::SetIndicatorCanvas(&canvas);
          }
        }) {
    auto rule = std::make_shared<Korvane::PveGameRule>();
    rule->minPlayerCountToStart = 0;
    rule->gameStartDelay = 0.1f;
    m.StartServer(rule);
    m.Join(1, "alpha");
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(m.d.RunUntil([&] { return m.State(1) == Korvane::GameState::Playing; }, 300));
  }
  bool DoorOpen(int world) {
    return m.In(world, [&] { return doors_[static_cast<size_t>(world)]->content->activeSelf(); });
  }

  std::vector<Korvane::CheckPointEventObject*> doors_;
  Korvane::DungeonCheckPointStartTrigger* trigger = nullptr;
  engine::GameObject* marker = nullptr;
  RecordingCanvas canvas;
  // Declared last: the lambda given to its constructor fills the members above, which must exist
  // by then, and the worlds are torn down before the canvas they point to.
  MatchWorlds m;
};

TEST_F(SceneOnPeers, TheServerShowsAnEventObjectOnEveryPeerAndAClientCannot) {
  EXPECT_FALSE(DoorOpen(kServerWorld));
  EXPECT_FALSE(DoorOpen(1));
  // The steps that follow leave time for a wrongly sent message to take effect before the door is
  // looked at.
  m.In(1, [&] { doors_[1]->Activate(); });  // a client's call does nothing
  m.Steps(5);
  EXPECT_FALSE(DoorOpen(1));
  m.In(kServerWorld, [&] { doors_[0]->Activate(); });
  EXPECT_TRUE(DoorOpen(kServerWorld));  // a dedicated server shows it at once
  // The client learns of it over the transport, so it gets up to ten steps, whereas the server was
  // checked with none.
  ASSERT_TRUE(m.d.RunUntil([&] { return DoorOpen(1); }, 10));
  m.In(kServerWorld, [&] { doors_[0]->Deactivate(); });
  ASSERT_TRUE(m.d.RunUntil([&] { return !DoorOpen(1); }, 10));
  EXPECT_FALSE(DoorOpen(kServerWorld));
}

TEST_F(SceneOnPeers, AWaitingConditionShowsItsMarkerAndIndicatorUntilItIsFulfilled) {
  m.Steps(3);
  auto markerShown = [&] { return m.In(1, [&] { return marker->activeSelf(); }); };
  EXPECT_TRUE(markerShown());
  // One indicator after several steps: the condition creates it once and afterwards only retargets
  // it.
  EXPECT_EQ(canvas.created, (std::vector<std::string>{"Arrow"}));
  EXPECT_GT(canvas.retargets, 0);
  // Without a level the condition applies whatever its difficulty.
  Korvane::GameDifficulty hard;
  m.In(1, [&] { trigger->gameDifficulty = &hard; });
  m.Steps(2);
  EXPECT_TRUE(markerShown());
  // A previous checkpoint still to finish: nothing to guide the players to yet.
  m.In(1, [&] {
    // The new checkpoint has not finished, so setting it is enough to turn the waiting condition
    // into one that does not apply yet.
    trigger->previousCheckPoint = engine::GameObject::Create("Gate")->AddComponent<Korvane::DungeonCheckPoint>();
  });
  m.Steps(2);
  EXPECT_FALSE(markerShown());
  // The id is the 1 that the canvas returned for "Arrow", and it is destroyed once, not on each
  // step that follows.
  EXPECT_EQ(canvas.destroyed, (std::vector<std::uint32_t>{1}));
  // The setter is static and the canvas belongs to this fixture, so the pointer is withdrawn
  // before the fixture goes.
  m.In(1, [&] { Korvane::CheckPointCondition::SetIndicatorCanvas(nullptr); });
}

}  // namespace
