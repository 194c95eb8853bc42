// The unit base: the world's registry and the team lists, the local player's unit, map
// markers for friend and foe, visibility, rendering layers and the content-time collection,
// death and respawn effects, and the ranking of units on the update scheduler.

#include "character/player/unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "character/player/map_marker.h"
#include "character/player/unit_support.h"
#include "character/player/unit_update_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/render/renderer.h"
#include "engine/testing/driver.h"
#include "foundation/material_effects.h"

namespace {

using Korvane::MapMarker;
using Korvane::MapMarkerPrefab;
using Korvane::Unit;
using Korvane::UnitTeamLists;
using Korvane::UnitUpdateManager;
using Korvane::UnitUpdateRequest;
using unit_test::TestUnit;

// Marker template ids of the test's template database.
constexpr int32_t kAlly = 0, kEnemy = 1, kLocalsAlly = 2, kLocalsEnemy = 3;

// Loads the marker templates and offers factories for units. A factory only creates and enables a
// unit; its start runs in the next driver step, so several tests check the state on both sides of
// a step.
class UnitTest : public ::testing::Test {
 protected:
  UnitTest() {
    Korvane::MapMarkerPrefabDatabase database;
    // The order matters: the template constants are positions in this list, so the fourth name has
    // to end up as kLocalsEnemy, 3.
    for (const char* name : {"ally", "enemy", "local's ally", "local's enemy"})
      database.prefabs.push_back(MapMarkerPrefab{.id = -1, .prefabName = name, .mapMarkerConfig = {}});
    // This has to come before SetLoaded, which takes the database by move and leaves nothing here
    // to fix.
    database.FixDatabase();
    Korvane::MapMarkerPrefabDatabase::SetLoaded(std::move(database));
  }
  // The marker and identity are added before the unit, so they are present when the unit is
  // enabled inside AddComponent. The team is assigned after that: the unit is enabled with team 0,
  // and a test that cares about the team at enable must build its unit on an inactive object
  // instead.
  TestUnit* MakeUnit(std::string name, std::int8_t team, bool localPlayer = false, bool marker = true) {
    auto* go = engine::GameObject::Create(std::move(name));
    if (marker) go->AddComponent<MapMarker>();
    if (localPlayer) go->AddComponent<engine::NetworkIdentity>()->SetLocalPlayer(0);
    auto* unit = go->AddComponent<TestUnit>();
    unit->team = team;
    unit->allianceMapMarkerPrefab = kAlly;
    unit->enemyMapMarkerPrefab = kEnemy;
    return unit;
  }
  // A remote copy: networked, without authority.
  TestUnit* MakeRemote(std::string name, std::int8_t team) {
    auto* go = engine::GameObject::Create(std::move(name));
    go->AddComponent<engine::NetworkIdentity>();
    auto* unit = go->AddComponent<TestUnit>();
    unit->team = team;
    return unit;
  }

  engine::testing::Driver driver;
};

TEST_F(UnitTest, RegistryKeepsEnableOrderAndReenablingMovesToTheEnd) {
  TestUnit* a = MakeUnit("A", 1);
  TestUnit* b = MakeUnit("B", 2);
  TestUnit* c = MakeUnit("C", 1);
  // No step has run yet, so units enter the registry when they are enabled, not when they start.
  EXPECT_EQ(Unit::units(), (std::vector<Unit*>{a, b, c}));
  a->SetEnabled(false);
  EXPECT_EQ(Unit::units(), (std::vector<Unit*>{b, c}));
  a->SetEnabled(true);
  EXPECT_EQ(Unit::units(), (std::vector<Unit*>{b, c, a}));
  // Deactivating the object and destroying it take a unit out just as disabling the component
  // does, and neither waits for a step.
  b->gameObject()->SetActive(false);
  EXPECT_EQ(Unit::units(), (std::vector<Unit*>{c, a}));
  engine::Object::DestroyImmediate(c->gameObject());
  EXPECT_EQ(Unit::units(), (std::vector<Unit*>{a}));
}

TEST_F(UnitTest, TeamListsHearTheTeamAtEnableAndAtDisable) {
  std::vector<std::pair<std::string, int>> calls;
  // This is a reference to the shared lists, so the hooks set here are the ones units call. They
  // capture the local calls by reference, so the reset further down also keeps them from being
  // used after the test returns.
  UnitTeamLists& teams = UnitTeamLists::Current();
  teams.add = [&](Unit& u, std::int8_t t) { calls.emplace_back("add " + u.gameObject()->name(), t); };
  teams.remove = [&](Unit& u, std::int8_t t) { calls.emplace_back("remove " + u.gameObject()->name(), t); };
  auto* go = engine::GameObject::Create("A");
  // Keeping the object inactive delays the enable until the team is 3; otherwise the add hook
  // would hear the default 0.
  go->SetActive(false);
  TestUnit* a = go->AddComponent<TestUnit>();
  a->team = 3;
  go->SetActive(true);
  a->team = 4;  // switched sides meanwhile: leaves the list of its team at that moment
  a->SetEnabled(false);
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"add A", 3}, {"remove A", 4}}));

  // Without a team manager the registry still works.
  teams = {};
  a->SetEnabled(true);
  // The registry gains the unit although both hooks are now empty, and the log stays at its two
  // earlier entries.
  EXPECT_EQ(Unit::units().size(), 1u);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(UnitTest, MineIsTheLocalPlayersUnitOnceStartedAndNoneOnceDestroyed) {
  MakeUnit("Other", 1);
  TestUnit* local = MakeUnit("Local", 1, true);
  // The local unit is already enabled and registered here, but it becomes mine only in its start,
  // which needs a step.
  EXPECT_EQ(Unit::mine(), nullptr);
  driver.Step();
  EXPECT_EQ(Unit::mine(), local);
  EXPECT_EQ(Unit::localPlayerInstance(), local);
  engine::Object::Destroy(local->gameObject());
  // Destroy is deferred, unlike DestroyImmediate, so the step is needed before the unit is gone
  // and both accessors answer null.
  driver.Step();
  EXPECT_EQ(Unit::mine(), nullptr);
  EXPECT_EQ(Unit::localPlayerInstance(), nullptr);
}

TEST_F(UnitTest, MarkersAreTakenOverFromTheirOwnStart) {
  TestUnit* a = MakeUnit("A", 1);
  driver.Step();
  // Marker and unit have both started by now, so an inactive marker shows that its own start did
  // not switch it on.
  EXPECT_FALSE(a->mapMarker()->activateOnStart);
  EXPECT_FALSE(a->mapMarker()->isActive());
}

// One pair of teams and what the other unit's marker must hold and show. Team 0 means no team and
// never makes an ally: 0 against 0 is expected to load the enemy template.
struct MarkerCase {
  const char* name;
  std::int8_t localTeam;
  std::int8_t otherTeam;
  int32_t loaded;  // what the other's marker holds after the local player starts
  bool shownAfterRefresh;
};

// Each row runs as its own test on a newly built fixture.
class MarkerTable : public UnitTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTable, LocalPlayersStartSetsEveryMarkerUp) {
  const MarkerCase& c = GetParam();
  TestUnit* other = MakeUnit("Other", c.otherTeam);
  // The other unit starts with no local player around, and its marker is then switched on by hand.
  // That gives the refresh at the local player's start a shown state to keep, as all four rows
  // expect.
  driver.Step();
  other->mapMarker()->SetActive(true);
  TestUnit* local = MakeUnit("Local", c.localTeam, true);
  // These ids differ from the 0 and 1 the other unit carries, so the loaded id tells whose
  // templates were used: an ally must hold 2, not 0.
  local->allianceMapMarkerPrefab = kLocalsAlly;
  local->enemyMapMarkerPrefab = kLocalsEnemy;
  driver.Step();
  EXPECT_EQ(other->mapMarker()->loadedPrefab(), c.loaded);
  EXPECT_EQ(other->mapMarker()->isActive(), c.shownAfterRefresh);
  EXPECT_EQ(local->mapMarker()->loadedPrefab(), -1);  // its own is left alone

  // Enemies show for the marker duration after each successful shot; allies are left alone.
  other->UpdateMapMarker();
  // Equal teams are not enough, they must also be nonzero: 2 and 2 are allies, 0 and 0 are not.
  const bool ally = c.localTeam != 0 && c.localTeam == c.otherTeam;
  // No shot has been reported yet, so an enemy's marker goes off at the first update while an
  // ally's stays on.
  EXPECT_EQ(other->mapMarker()->isActive(), ally);
  other->ActivateEnemyMapMarker();
  EXPECT_FLOAT_EQ(other->activeEnemyMapMarkerTimer(), engine::Time::time() + 3.0f);
  // The step counts must fall on either side of the 3 seconds. With steps of 1/60 s, for example,
  // 60 make 1 s and the marker still shows; the further 125 make about 3.08 s in total and an
  // enemy's marker expires.
  driver.Steps(60);
  other->UpdateMapMarker();
  EXPECT_TRUE(other->mapMarker()->isActive());
  driver.Steps(125);
  other->UpdateMapMarker();
  EXPECT_EQ(other->mapMarker()->isActive(), ally);
}

INSTANTIATE_TEST_SUITE_P(
    Teams, MarkerTable,
    ::testing::Values(MarkerCase{"Ally", 2, 2, kLocalsAlly, true},
                      MarkerCase{"Enemy", 2, 3, kLocalsEnemy, true},  // shown state left as it was
                      MarkerCase{"NoTeams", 0, 0, kLocalsEnemy, true},
                      MarkerCase{"OtherWithoutTeam", 2, 0, kLocalsEnemy, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnitTest, WithoutALocalPlayerARefreshHidesEveryMarkerOnAClientOnly) {
  TestUnit* a = MakeUnit("A", 1);
  TestUnit* b = MakeUnit("B", 2);
  driver.Step();
  a->mapMarker()->SetActive(true);
  b->mapMarker()->SetActive(true);
  // Called on a alone, the refresh also reaches b, because it goes over all units and not just its
  // own.
  a->RefreshMapMarkers();
  EXPECT_FALSE(a->mapMarker()->isActive());
  EXPECT_FALSE(b->mapMarker()->isActive());

  // A dedicated server leaves markers alone.
  ASSERT_TRUE(engine::NetworkServer::Listen(0));
  ASSERT_FALSE(Unit::RunsClient());
  b->mapMarker()->SetActive(true);
  // On the server both calls must do nothing: b's marker stays shown, and a's timer stays at 0
  // instead of moving to the current time plus 3.
  a->RefreshMapMarkers();
  a->ActivateEnemyMapMarker();
  EXPECT_TRUE(b->mapMarker()->isActive());
  EXPECT_EQ(a->activeEnemyMapMarkerTimer(), 0.0f);
  // Whether a client runs depends on this static server state, so listening is ended before the
  // test is left.
  engine::NetworkServer::Shutdown();
}

TEST_F(UnitTest, RemoteUnitsSwitchOnChangeAndUnitsUnderAuthorityOnEveryUpdate) {
  TestUnit* remote = MakeRemote("Remote", 1);
  auto* model = engine::GameObject::Create("Model");
  model->SetActive(false);
  // The second entry is an empty reference, which the visibility switch has to pass over.
  remote->visibleObject = {engine::Ref<engine::GameObject>(model), engine::Ref<engine::GameObject>()};
  remote->UpdateVisibility();
  remote->UpdateVisibility();
  // Only the first of the two calls found a change. When the rule turns false, the next update
  // brings the count to 2 and switches the model off.
  EXPECT_EQ(remote->visibilitySets, 1);
  EXPECT_TRUE(remote->IsVisible());
  EXPECT_TRUE(model->activeSelf());
  remote->shouldBeVisible = false;
  remote->UpdateVisibility();
  EXPECT_EQ(remote->visibilitySets, 2);
  EXPECT_FALSE(model->activeSelf());

  TestUnit* own = MakeUnit("Own", 1);  // no identity: this process's own
  own->shouldBeVisible = false;
  // Under authority there is no test for a change, and the rule's false is not followed: two calls
  // give two sets, and the unit stays visible.
  own->UpdateVisibility();
  own->UpdateVisibility();
  EXPECT_EQ(own->visibilitySets, 2);
  EXPECT_TRUE(own->IsVisible());
}

TEST_F(UnitTest, ContentCollectsRenderersHandlersAndTheFirstActiveChest) {
  TestUnit* unit = MakeUnit("Soldier", 1);
  auto* hidden = engine::GameObject::Create("Hidden", unit->transform());
  hidden->AddComponent<engine::MeshRenderer>();
  hidden->AddComponent<Korvane::MaterialEffectHandler>();
  // This chest is found first and is active itself, but its parent is about to be switched off.
  // The anchor search must judge activity through the parents, or it would stop here.
  auto* inactiveChest = engine::GameObject::Create("UpperCHEST", hidden->transform());
  hidden->SetActive(false);
  auto* body = engine::GameObject::Create("Body", unit->transform());
  body->AddComponent<engine::MeshRenderer>();
  // The name only contains the word, so an exact match would miss it. It also comes before
  // "Chest2", which must not replace it.
  auto* chest = engine::GameObject::Create("Bip Spine Chest", body->transform());
  engine::GameObject::Create("Chest2", body->transform());
  unit->OnBeforeSerialize();
  // The two are the inactive object's renderer and the body's. Unlike the anchor search, the
  // collection includes inactive objects, and so does the single handler found.
  EXPECT_EQ(unit->unitRenderers.size(), 2u);
  EXPECT_EQ(unit->materialEffectHandlers.size(), 1u);
  EXPECT_EQ(unit->probeAnchor.Get(), chest->transform());
  (void)inactiveChest;

  // A set anchor is kept; with autoFindProbeAnchor off none is looked for.
  TestUnit* plain = MakeUnit("Plain", 1);
  engine::GameObject::Create("chest", plain->transform());
  plain->autoFindProbeAnchor = false;
  plain->OnBeforeSerialize();
  EXPECT_EQ(plain->probeAnchor.Get(), nullptr);
}

TEST_F(UnitTest, RenderersGoToTheLocalPlayersLayerOrTheOthers) {
  TestUnit* other = MakeUnit("Other", 1);
  TestUnit* local = MakeUnit("Local", 1, true);
  for (TestUnit* unit : {other, local}) {
    auto* body = engine::GameObject::Create("Body", unit->transform());
    body->AddComponent<engine::MeshRenderer>();
    engine::GameObject::Create("Chest", body->transform());
    // Called by hand to fill the renderer list and the probe anchor. It has to happen before the
    // step, since the start applies the layers to what was collected.
    unit->OnBeforeSerialize();
  }
  driver.Step();  // Start refreshes the layers on a client
  auto* otherRenderer = other->unitRenderers[0].Get();
  auto* localRenderer = local->unitRenderers[0].Get();
  EXPECT_EQ(otherRenderer->gameObject()->layer(), 8);
  EXPECT_EQ(localRenderer->gameObject()->layer(), 15);
  EXPECT_EQ(localRenderer->probeAnchor(), local->probeAnchor.Get());

  // Attachments picked up later follow the unit's layer.
  auto* weapon = engine::GameObject::Create("Weapon");
  auto* weaponRenderer = weapon->AddComponent<engine::MeshRenderer>();
  // The weapon is inactive and not a child of the unit, so it is reached only if the refresh
  // searches the transform it is given, inactive objects included.
  weapon->SetActive(false);
  local->RefreshRenderersLayer(weapon->transform());
  EXPECT_EQ(weapon->layer(), 15);
  EXPECT_EQ(weaponRenderer->probeAnchor(), local->probeAnchor.Get());
}

TEST_F(UnitTest, DeathRaisesOnDieAndDissolvesOnlyActiveHandlersRespawnResetsAll) {
  TestUnit* unit = MakeUnit("Soldier", 1);
  std::vector<Korvane::MaterialEffectHandler*> handlers;
  for (const char* name : {"Active", "Disabled", "Inactive"}) {
    auto* go = engine::GameObject::Create(name, unit->transform());
    go->AddComponent<engine::MeshRenderer>();
    auto* handler = go->AddComponent<Korvane::MaterialEffectHandler>();
    handler->materialEffects.resize(1);
    // Each handler gets an effect under the name the death looks for, so a handler left without a
    // current effect was skipped and not merely lacking one.
    handler->materialEffects[0].identifier = "Die";
    handlers.push_back(handler);
  }
  // The two ways of being off are tested apart: here the component is disabled on an active
  // object, on the next line the component is enabled but its object is inactive.
  handlers[1]->SetEnabled(false);
  handlers[2]->gameObject()->SetActive(false);
  // The handlers were added after the unit, so they are collected here before the death has to
  // reach them.
  unit->OnBeforeSerialize();

  std::vector<Korvane::IDamageDealer*> killers;
  auto token = unit->onDie.Subscribe([&](Korvane::IDamageDealer* killer) { killers.push_back(killer); });
  auto* killer = reinterpret_cast<Korvane::IDamageDealer*>(unit);  // only its identity is looked at
  unit->InvokeOnDie(killer);
  EXPECT_EQ(killers, std::vector<Korvane::IDamageDealer*>{killer});
  EXPECT_NE(handlers[0]->currentMaterialEffect(), nullptr);
  EXPECT_EQ(handlers[1]->currentMaterialEffect(), nullptr);
  EXPECT_EQ(handlers[2]->currentMaterialEffect(), nullptr);
  unit->InvokeOnRespawn();
  EXPECT_EQ(handlers[0]->currentMaterialEffect(), nullptr);
  // The callback holds killers by reference, so it is removed while that vector still exists.
  unit->onDie.Unsubscribe(token);
}

TEST_F(UnitTest, BaseAnswersOfAUnit) {
  TestUnit* unit = MakeUnit("Soldier", 5);
  unit->transform()->SetPosition({1, 2, 3});
  EXPECT_EQ(unit->GetObstaclePosition(), engine::Vector3(1, 2, 3));
  // The position passed in is ignored: the answer is the unit's own (1, 2, 3), not (9, 9, 9).
  EXPECT_EQ(unit->GetPosition(nullptr, engine::Vector3(9, 9, 9)), engine::Vector3(1, 2, 3));
  EXPECT_EQ(unit->GetRelationship(), Korvane::Relationship::Neutral);
  EXPECT_EQ(unit->GetEnvironmentDataset("cover"), nullptr);
  EXPECT_EQ(unit->GetName(), "");
  EXPECT_FALSE(unit->IsPlayer());
  EXPECT_TRUE(unit->IsObserved());
  EXPECT_EQ(static_cast<Korvane::IUnitObstacle*>(unit)->transform(), unit->gameObject()->transform());
}

// ---- scheduling

class UnitSchedulingTest : public UnitTest {
 protected:
  // The object stays inactive until the identifier and level sizes are set, so the manager wakes
  // up with its final name and is registered under it.
  UnitUpdateManager* MakeManager(std::string identifier, std::vector<int> lods = {1, 1}) {
    auto* go = engine::GameObject::Create("Manager");
    go->SetActive(false);
    auto* manager = go->AddComponent<UnitUpdateManager>();
    manager->identifier = std::move(identifier);
    manager->lods = std::move(lods);
    go->SetActive(true);
    return manager;
  }
};

TEST_F(UnitSchedulingTest, ManagersAreFoundByIdentifierElseTheLastCreated) {
  UnitUpdateManager* soldiers = MakeManager("soldiers");
  UnitUpdateManager* zombies = MakeManager("zombies");
  UnitUpdateManager* unnamed = MakeManager("");
  EXPECT_EQ(UnitUpdateManager::GetManager("soldiers"), soldiers);
  EXPECT_EQ(UnitUpdateManager::GetManager("zombies"), zombies);
  // An unknown name does not give null: it falls back to the manager created last, here the
  // unnamed one.
  EXPECT_EQ(UnitUpdateManager::GetManager("unknown"), unnamed);
  EXPECT_EQ(UnitUpdateManager::GetManager(""), unnamed);

  // A later manager of the same name takes it over; destroying the first drops the name.
  UnitUpdateManager* soldiers2 = MakeManager("soldiers");
  EXPECT_EQ(UnitUpdateManager::GetManager("soldiers"), soldiers2);
  engine::Object::DestroyImmediate(soldiers->gameObject());
  EXPECT_EQ(UnitUpdateManager::GetManager("soldiers"), soldiers2);  // the last created
  engine::Object::DestroyImmediate(soldiers2->gameObject());
  // Null, although the zombies and unnamed managers still exist: once the last created manager is
  // gone, the fallback does not return to an older one.
  EXPECT_EQ(UnitUpdateManager::GetManager("soldiers"), nullptr);
  (void)zombies;
}

TEST_F(UnitSchedulingTest, ClientRanksByCameraDistanceNearestGetsTheFastestLevel) {
  UnitUpdateManager* manager = MakeManager("");
  auto* camera = engine::GameObject::Create("Camera");
  UnitUpdateRequest::SetCamera(camera->transform());
  TestUnit* far = MakeUnit("Far", 1);
  far->transform()->SetPosition({0, 0, 30});
  TestUnit* near = MakeUnit("Near", 1);
  near->transform()->SetPosition({0, 3, 4});
  TestUnit* mid = MakeUnit("Mid", 1);
  mid->transform()->SetPosition({10, 0, 0});
  driver.Step();
  // The sizes {1, 1} leave one place in level 0 and one in level 1, and the rest go to level 2.
  // Registering the farthest first means that registration order cannot produce the expected
  // ranking.
  for (TestUnit* u : {far, near, mid}) manager->RegisterUnitUpdate(u, false, 0);
  driver.Step();
  EXPECT_EQ(near->updateLods, std::vector<int>{0});
  EXPECT_EQ(mid->updateLods, std::vector<int>{1});
  EXPECT_EQ(far->updateLods, std::vector<int>{2});

  UnitUpdateRequest request;
  request.Setup(near);
  // The priority is the squared distance to the camera at the origin: 0 + 9 + 16 = 25, where the
  // plain distance would be 5. Squaring keeps the order, with mid at 100 and far at 900.
  EXPECT_FLOAT_EQ(request.priority, 25.0f);
  UnitUpdateRequest::SetCamera(nullptr);
  request.Setup(near);
  // Without a camera the unit gets 0 and no distance is measured.
  EXPECT_EQ(request.priority, 0.0f);
}

TEST_F(UnitSchedulingTest, ServerRanksByDistanceToTargetAndUnitsWithoutOneComeLast) {
  ASSERT_TRUE(engine::NetworkServer::Listen(0));
  TestUnit* target = MakeUnit("Target", 2);
  TestUnit* hunter = MakeUnit("Hunter", 1);
  hunter->transform()->SetPosition({2, 0, 0});
  hunter->target = target;
  TestUnit* idle = MakeUnit("Idle", 1);
  UnitUpdateRequest a, b;
  // With the server listening and no client, the distance is measured to the unit's target and not
  // to a camera: from (2, 0, 0) to the origin, squared, is 4.
  a.Setup(hunter);
  b.Setup(idle);
  EXPECT_FLOAT_EQ(a.priority, 4.0f);
  // Infinity compares greater than any finite distance, which is what puts a unit without a target
  // at the end.
  EXPECT_EQ(b.priority, std::numeric_limits<float>::infinity());
  EXPECT_LT(a.CompareTo(b), 0);
  engine::NetworkServer::Shutdown();
}

TEST_F(UnitSchedulingTest, CompareToOrdersAscendingWithNotANumberFirst) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float a, b;
    int expected;
  };
  // With NaN both < and > are false, so a comparison built on them alone would call it equal to
  // everything and give no consistent order. The rows require it to come before even negative
  // infinity and to equal only itself: {nan, -inf} gives -1 and {nan, nan} gives 0.
  for (const Case& c : {Case{1, 2, -1}, Case{2, 1, 1}, Case{3, 3, 0}, Case{nan, 0, -1}, Case{0, nan, 1},
                        Case{nan, nan, 0}, Case{inf, 1e30f, 1}, Case{nan, -inf, -1}}) {
    UnitUpdateRequest x, y;
    x.priority = c.a;
    y.priority = c.b;
    EXPECT_EQ(x.CompareTo(y), c.expected) << c.a << " vs " << c.b;
  }
}

}  // namespace
