// The demo scene of data/scenes and its templates of data/demo, as the build packs them,
// driven by scripted input at a fixed frame time and read back through transforms, the
// physics and the interface probe.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/content/template_sources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/render_settings.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "ui/legacy/demo/cameras.h"
#include "ui/legacy/demo/install.h"
#include "ui/legacy/demo/projector_pages.h"
#include "ui/legacy/demo/radar.h"
#include "ui/legacy/demo/route_car.h"
#include "ui/legacy/demo/tank.h"
#include "ui/legacy/demo/toys.h"
#include "ui/toolkit/probe.h"

namespace Korvane::Demo {
namespace {

using engine::GameObject;
using engine::Vector3;

// Tests pass this frame time to the driver, so step counts read as seconds: 50 steps are one
// second and 150 are three. Most tests load a document of data/, script the input, step the driver
// and then read transforms, component fields or the log. Expected distances and angles below are
// speeds multiplied by these times.
constexpr double kStep = 0.02;  // one physics step a frame

// Instantiates a document of data/ as the bundle build packs it (placed templates
// expanded); false when it does not read.
bool Load(const std::string& relative) {
  // The types come first, because the documents hold components of the demo that Instantiate has
  // to be able to create. Tests that load two documents run this twice.
  Korvane::ui::legacy::demo::RegisterTypes();
  const engine::ContentDocument document = engine::ReadContentDocument(KORVANE_DATA_DIR, std::string(KORVANE_DATA_DIR) + "/" + relative);
  EXPECT_TRUE(document.ok) << document.error;
  // The failed EXPECT above names the reason; the false lets the caller's ASSERT_TRUE end the test
  // before it looks for objects that are not there.
  if (!document.ok) return false;
  engine::SceneDocument scene;
  if (!scene.Parse(document.text, relative)) return false;
  scene.Instantiate();
  return true;
}

int CountLines(const engine::testing::Driver& d, const std::string& text) {
  int count = 0;
  // Matches the whole text, and each match adds 1. The count covers everything this driver has
  // logged, so a test that wants the lines of one stretch compares a count from before with one
  // from after.
  for (const auto& line : d.logs()) count += line.text == text;
  return count;
}

void ExpectNoErrorOrWarning(const engine::testing::Driver& d) {
  // Looks at the log as it stands now, so it belongs at the end of a test, after the last step.
  for (const auto& line : d.logs()) {
    EXPECT_NE(line.severity, engine::LogSeverity::Error) << line.text;
    EXPECT_NE(line.severity, engine::LogSeverity::Warning) << line.text;
  }
}

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what) {
  // The tolerance holds for each axis by itself, so a failure tells which one is off.
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

GameObject* Object(const std::string& path) {
  // The failure names the missing path, which a bare null pointer at the caller would not.
  GameObject* object = UI::UIProbe::Find(path);
  EXPECT_NE(object, nullptr) << path;
  return object;
}

// ---- the scene

TEST(DemoScene, TheSceneAndEachTemplateLoadFromDataAloneAndRunWithoutAnErrorOrWarning) {
  for (const char* file : {"scenes/DemoScene.scene", "demo/DemoTank.prefab", "demo/DemoRadar.prefab",
                           "demo/DemoRouteCar.prefab", "demo/DemoProjector.prefab", "demo/DemoCameras.prefab",
                           "demo/DemoToys.prefab"}) {
    // Each document gets its own driver and with it its own log, so an error is reported against
    // the file that caused it.
    engine::testing::Driver d;
    ASSERT_TRUE(Load(file)) << file;
    // 2.4 seconds, long enough for work that starts late or repeats once a second to show up in
    // the log.
    d.Steps(120, kStep);
    ExpectNoErrorOrWarning(d);
  }
  engine::testing::Driver d;
  ASSERT_TRUE(Load("scenes/DemoScene.scene"));
  for (const char* name : {"Floor", "Tank", "Radar", "Route", "RouteCar", "Projector", "FreeCamera", "OrbitCamera",
                           "Spinner", "Mover", "GyroPicture"})
    EXPECT_NE(GameObject::Find(name), nullptr) << name;
  // The radar's player and camera are the program's to register: until then it only waits.
  d.Steps(150, kStep);
  EXPECT_FALSE(GameObject::Find("Radar")->GetComponent<BinnacleScript>()->initialized);
  const int waits = CountLines(d, BinnacleScript::kWaitingText);
  // Three seconds at one line a second give three lines, or four when both the first and the last
  // moment fall inside. A line in each frame would give about 150.
  EXPECT_GE(waits, 3);
  EXPECT_LE(waits, 4) << "three seconds of waiting say so once a second, not every frame";
}

// ---- the tank

// The mean rpm of a side: of its grounded rollers, or of all when none touches the ground.
TEST(DemoTank, ASideTurnsByTheMeanRpmOfItsGroundedRollersOrOfAllWhenNoneIsGrounded) {
  engine::testing::Driver d;
  auto* floor = GameObject::Create("Floor");
  floor->transform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<engine::BoxCollider>()->size = {20, 1, 20};
  struct Case {
    std::vector<float> heights;  // of each roller's centre; the floor's top is at 0
    std::vector<float> rpms;
    float mean;
  };
  // Worked through: (100 + 200) ÷ 2 = 150 with the third roller in the air, (100 + 200 + 600) ÷ 3
  // = 300 with none grounded, and -40 alone when one roller touches. An empty side must give 0 and
  // not divide by its zero count.
  const Case cases[] = {
      {{0.2f, 0.2f, 5}, {100, 200, 600}, 150},  // the one in the air is left out
      {{5, 5, 5}, {100, 200, 600}, 300},        // none grounded: all of them
      {{0.2f, 5, 5}, {-40, 200, 600}, -40},
      {{}, {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<RollerData> side;
    for (std::size_t i = 0; i < c.heights.size(); ++i) {
      auto* roller = GameObject::Create("Roller");
      roller->transform()->SetPosition({static_cast<float>(i), c.heights[i], 0});
      auto* wheel = roller->AddComponent<RaycastWheel>();
      // Radius and suspension together reach 0.6 below the centre, so a roller at height 0.2 finds
      // the floor and one at 5 does not.
      wheel->radius = 0.3f;
      wheel->suspensionDistance = 0.3f;
      wheel->rpm = c.rpms[i];
      RollerData data;
      data.RollerTransform = roller->transform();
      data.RollerCollider = wheel;
      side.push_back(data);
    }
    d.Step(kStep);
    // No TankController runs here to do the sensing, so it is done by hand. It must come before
    // CalcRpm, which goes by what each wheel found.
    for (auto& roller : side) roller.RollerCollider->Sense(nullptr);
    EXPECT_FLOAT_EQ(TankController::CalcRpm(side), c.mean) << c.heights.size() << " rollers";
  }
}

struct TankSides {
  std::vector<RollerData>* left;
  std::vector<RollerData>* right;
};

TEST(DemoTank, InTheAirTheRollersSpinUpByTheMeanRpmAndHangAtTheSuspensionsEnd) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("demo/DemoTank.prefab"));
  auto* tank = GameObject::Find("Tank");
  auto* controller = tank->GetComponent<TankController>();
  ASSERT_EQ(controller->LeftTrackRollerData.size(), 3u);
  ASSERT_EQ(controller->RightTrackRollerData.size(), 3u);
  // Held in the air, without ground under any roller.
  tank->GetComponent<engine::Rigidbody>()->isKinematic = true;
  EXPECT_NE(GameObject::Find("Tank/LeftRoller0_Collider"), nullptr) << "each roller gets its wheel";
  d.input().SetAxis("Vertical", 1);
  // Follows the angle a roller should show. An rpm times 6 is degrees a second (360 ÷ 60), so 60
  // rpm turns it by 7.2 degrees in a step of 0.02 seconds. Repeat brings the sum back below 360
  // after a full turn.
  float expected = 0;
  for (int frame = 0; frame < 60; ++frame) {
    // The step turns each roller by the side's mean rpm as the last step left it.
    expected = engine::Mathf::Repeat(expected + static_cast<float>(kStep) * TankController::CalcRpm(controller->LeftTrackRollerData) * 6, 360);
    // The step comes after the sum, because it changes the rpm that the sum has to read as it was
    // before.
    d.Step(kStep);
  }
  // Read from the template and not written as a number, so the check keeps up when the prefab's
  // suspension is tuned.
  const float travel = GameObject::Find("Tank/RollerTemplate")->GetComponent<RaycastWheel>()->suspensionDistance;
  for (const auto& roller : controller->LeftTrackRollerData) {
    EXPECT_FALSE(roller.RollerCollider->isGrounded());
    EXPECT_NEAR(roller.Rotation, expected, 1e-3f);
    EXPECT_NEAR(roller.RollerTransform->localPosition().y, roller.RollerStartPosition.y - travel, 1e-5f)
        << "a roller in the air hangs at the end of its suspension";
    // The bone moves down by the same travel as its roller, each from its own start height, so the
    // track follows the wheels.
    EXPECT_NEAR(roller.BoneTransform->localPosition().y, roller.BoneStartPosition.y - travel, 1e-5f);
  }
  EXPECT_GT(controller->LeftTrackRollerData[0].RollerCollider->rpm, 0) << "the motor spun it forward";
  EXPECT_GT(controller->LeftTrackTextureOffset, 0) << "the track scrolls with it";
  // Compared as the angle between two rotations, since Euler angles can differ while the rotation
  // is the same.
  EXPECT_LT(engine::Quaternion::Angle(GameObject::Find("Tank/LeftUpperRoller0")->transform()->localRotation(),
                                      controller->LeftTrackRollerData[0].RollerTransform->localRotation()),
            0.01f)
      << "the upper roller turns with the first support roller";
}

TEST(DemoTank, OnTheGroundForwardDrivesTheHullAndSteeringAloneTurnsItInPlace) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("scenes/DemoScene.scene"));
  auto* tank = GameObject::Find("Tank");
  auto* controller = tank->GetComponent<TankController>();
  d.Steps(100, kStep);  // settles on its springs
  // The height taken next counts as settled only if the rollers really carry the tank.
  for (const auto& roller : controller->LeftTrackRollerData) EXPECT_TRUE(roller.RollerCollider->isGrounded());
  const Vector3 settled = tank->transform()->position();
  EXPECT_GT(settled.y, 0.5f) << "the springs carry the hull (on its box it would sit at 0.2)";
  d.input().SetAxis("Vertical", 1);
  d.Steps(150, kStep);
  const Vector3 driven = tank->transform()->position();
  EXPECT_GT(driven.z - settled.z, 1.0f) << "forward along its nose";
  // Both sides get the same drive, so three seconds forward should bring little sideways drift.
  EXPECT_LT(std::fabs(driven.x - settled.x), 0.5f);
  EXPECT_GT(controller->LeftTrackRollerData[0].RollerCollider->rpm, 0);
  // Steering alone: the sides turn opposite ways and the hull turns about its middle.
  d.input().SetAxis("Vertical", 0);
  // Two seconds without input let the hull slow down, so the distance checked after the turn does
  // not include coasting from the drive.
  d.Steps(100, kStep);
  const float yaw = tank->transform()->eulerAngles().y;
  const Vector3 before = tank->transform()->position();
  d.input().SetAxis("Horizontal", 1);
  d.Steps(150, kStep);
  // DeltaAngle takes the short way round, so a turn from 355 to 10 degrees counts as 15 and not as
  // 345. Fabs accepts either direction, as the point is that the hull turns.
  EXPECT_GT(std::fabs(engine::Mathf::DeltaAngle(yaw, tank->transform()->eulerAngles().y)), 10.0f);
  EXPECT_LT(Vector3::Distance(before, tank->transform()->position()), 1.5f);
  ExpectNoErrorOrWarning(d);
}

TEST(DemoTank, AnAxisThatIsNoNumberLeavesTheTankBrakedAndIsLoggedOnce) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("scenes/DemoScene.scene"));
  auto* tank = GameObject::Find("Tank");
  d.Steps(100, kStep);
  const Vector3 settled = tank->transform()->position();
  for (int frame = 0; frame < 100; ++frame) {
    // Set again before each of the 100 frames, so a warning tied to the frame and not to the first
    // bad value would be counted many times.
    d.input().SetAxis("Vertical", std::nanf(""));
    d.Step(kStep);
  }
  EXPECT_LT(Vector3::Distance(settled, tank->transform()->position()), 0.01f);
  // A NaN that got into the forces would spread into the position and stay there.
  EXPECT_TRUE(std::isfinite(tank->transform()->position().x));
  int warnings = 0;
  for (const auto& line : d.logs()) warnings += line.severity == engine::LogSeverity::Warning;
  EXPECT_EQ(warnings, 1);
}

// ---- the radar

class DemoRadar : public ::testing::Test {
 protected:
  // Creates the player and the camera but leaves them unregistered, so a test can watch the radar
  // wait first. Register does the rest for tests that need a drawing radar.
  void SetUp() override {
    ASSERT_TRUE(Load("demo/DemoRadar.prefab"));
    radar = GameObject::Find("Radar")->GetComponent<BinnacleScript>();
    ASSERT_NE(radar, nullptr);
    player = GameObject::Create("Player");
    auto* eye = GameObject::Create("PlayerCamera");
    camera = eye->AddComponent<engine::Camera>();
  }
  // Call it before changing the radar's settings or adding tracked objects; afterwards one step is
  // enough for a new marker to be placed.
  void Register() {
    d.Step(kStep);  // the radar starts: its default marker image is everyone's
    radar->RegisterRadarPlayer(player->transform());
    radar->RegisterRadarPlayerCamera(camera);
    d.Steps(2, kStep);  // the wait sees both and the radar draws from the next frame
  }
  // The owner's marker, where the radar put it relative to its layer.
  Vector3 MarkerOffset(const GameObject* owner) {
    // Goes through the list shared by all radars and picks the marker by its owner's identity.
    // Subtracting the layer's position makes the offset independent of where the radar sits on the
    // screen.
    for (const auto& marker : BinnacleScript::radarMarkers())
      if (marker.owner.Get() == owner) return marker.icon->transform()->position() - radar->radarLayer->position();
    // The zero vector returned below would pass for a marker in the centre, so the missing marker
    // is recorded as a failure first.
    ADD_FAILURE() << "no marker";
    return {};
  }

  engine::testing::Driver d;
  BinnacleScript* radar = nullptr;
  GameObject* player = nullptr;
  engine::Camera* camera = nullptr;
};

TEST_F(DemoRadar, NothingIsDrawnUntilPlayerAndCameraRegisterAndTheWaitSaysSoOnceASecond) {
  auto* beacon = GameObject::Find("RadarBeacon")->GetComponent<BinnacleTrackedObjectScript>();
  beacon->SetBinnacleTrackedObject("TeamDot");
  // The marker is in the list before any frame has run: tracking an object enters it at once, and
  // the wait holds back just the drawing.
  ASSERT_EQ(BinnacleScript::radarMarkers().size(), 1u);
  EXPECT_EQ(BinnacleScript::radarMarkers()[0].icon->sprite, "TeamDot");
  // Held as a Ref and not as a plain pointer, because the last check asks it whether the icon
  // still exists after its owner is gone.
  engine::Ref<engine::Transform> icon = BinnacleScript::radarMarkers()[0].icon->transform();
  d.Steps(100, kStep);  // two seconds
  EXPECT_EQ(CountLines(d, BinnacleScript::kWaitingText), 2);
  // Being drawn shows in the parent: the radar puts an icon under its layer when it draws it, so
  // any other parent means it has not been drawn.
  EXPECT_NE(icon->parent(), radar->radarLayer.Get()) << "not drawn while waiting";
  radar->RegisterRadarPlayer(player->transform());
  d.Steps(100, kStep);
  EXPECT_FALSE(radar->initialized) << "the camera is missing still";
  EXPECT_NE(icon->parent(), radar->radarLayer.Get());
  radar->RegisterRadarPlayerCamera(camera);
  d.Steps(2, kStep);
  EXPECT_TRUE(radar->initialized);
  EXPECT_EQ(icon->parent(), radar->radarLayer.Get());
  // Taken after the radar has started, so the two seconds that follow must add nothing to it.
  const int waits = CountLines(d, BinnacleScript::kWaitingText);
  d.Steps(100, kStep);
  EXPECT_EQ(CountLines(d, BinnacleScript::kWaitingText), waits) << "no more waiting once both are there";
  // A tracked object that goes takes its marker with it.
  GameObject::Destroy(beacon->gameObject());
  // The list is read after a further step, which gives the destruction time to take effect and the
  // marker time to leave.
  d.Step(kStep);
  EXPECT_TRUE(BinnacleScript::radarMarkers().empty());
  EXPECT_FALSE(icon);
}

// The radar is 200 × 200 with a radius of 20: k = distance ÷ 20 of the half-size (100) along
// the marker's bearing, east to the right and north up; with compassing the player's facing
// is up.
TEST_F(DemoRadar, MarkersSitAtDistanceOverRadiusTimesTheHalfSizeAlongTheirBearing) {
  struct Case {
    Vector3 owner;
    float playerYaw;
    bool compassing;
    float north;
    Vector3 offset;
  };
  // Traced for {-6, 0, -8}: the distance is 10, so k = 10 ÷ 20 = 0.5 and the marker sits 50 out.
  // Its direction is (-0.6, -0.8), which gives (-30, -40). With compassing a yaw of 90 is taken
  // off the bearing of 90, leaving 0, straight up; a north of 90 is added to the bearing of 0,
  // which shows to the right.
  const Case cases[] = {
      {{10, 5, 0}, 0, false, 0, {50, 0, 0}},       // east, half the radius; height does not count
      {{0, 0, 20}, 0, false, 0, {0, 100, 0}},      // north at the radius
      {{-6, 0, -8}, 0, false, 0, {-30, -40, 0}},   // south-west at half the radius
      {{0, 0, 40}, 0, false, 0, {0, 200, 0}},      // twice the radius: not clamped to the edge
      {{10, 0, 0}, 90, true, 0, {0, 50, 0}},       // facing east, east is ahead
      {{10, 0, 0}, 90, false, 0, {50, 0, 0}},      // without compassing the facing does not count
      {{0, 0, 10}, 0, false, 90, {50, 0, 0}},      // north turned a quarter: north shows to the right
  };
  Register();
  for (const Case& c : cases) {
    // A new owner for each case, removed at its end, so markers of earlier cases do not pile up in
    // the shared list.
    auto* owner = GameObject::Create("Tracked");
    owner->transform()->SetPosition(c.owner);
    BinnacleScript::RegisterRadarObject(owner, nullptr);  // the default marker image
    // Yaw, compassing and north are all written in each case, since the same radar runs through
    // the whole table and would keep the values of the case before.
    player->transform()->SetEulerAngles({0, c.playerYaw, 0});
    radar->markerCompassing = c.compassing;
    radar->northModifier = c.north;
    d.Step(kStep);
    ExpectNear(MarkerOffset(owner), c.offset, 1e-3f, "owner at " + std::to_string(c.owner.x) + ", " + std::to_string(c.owner.z));
    BinnacleScript::RemoveRadarObject(owner);
  }
}

TEST_F(DemoRadar, TheMinimapCameraHangsAboveThePlayerAndTheCompassesTurnWithIt) {
  Register();
  player->transform()->SetPosition({5, 2, -3});
  player->transform()->SetEulerAngles({0, 30, 0});
  // The 20 degrees expected below are the player's yaw of 30 less this 10. The compass turns by
  // them about forward and its ring about back, so the two turn opposite ways.
  radar->northModifier = 10;
  d.Steps(2, kStep);
  auto* minimap = GameObject::Find("MiniMapCamera");
  ExpectNear(minimap->transform()->position(), {5, 10, -3}, 1e-4f, "minimap camera");
  EXPECT_EQ(minimap->transform()->parent(), player->transform());
  // The same 20 as the radar's radius, so the camera's half-height covers what the markers cover.
  EXPECT_FLOAT_EQ(minimap->GetComponent<engine::Camera>()->orthographicSize, 20);
  // The world rotation is compared because the camera is a child of the player, whose yaw would
  // otherwise be part of the result. The 90 points it straight down.
  EXPECT_LT(engine::Quaternion::Angle(minimap->transform()->rotation(), engine::Quaternion::Euler(90, 20, 0)), 0.01f);
  const auto compass = engine::Quaternion::AngleAxis(20, Vector3::forward);
  EXPECT_LT(engine::Quaternion::Angle(Object("Radar/Compass")->transform()->rotation(), compass), 0.01f);
  EXPECT_LT(engine::Quaternion::Angle(Object("Radar/CompassRing")->transform()->rotation(),
                                      engine::Quaternion::AngleAxis(20, Vector3::back)),
            0.01f);
}

TEST_F(DemoRadar, ARadiusOfZeroDrawsNothingAndSaysSoOnce) {
  // Registered first, so that the zero radius and not the wait for the player keeps the marker off
  // the layer. Marker offsets divide by the radius, which is why zero needs a case of its own.
  Register();
  radar->radarRadius = 0;
  auto* owner = GameObject::Create("Tracked");
  BinnacleScript::RegisterRadarObject(owner, nullptr);
  d.Steps(30, kStep);
  int warnings = 0;
  for (const auto& line : d.logs()) warnings += line.severity == engine::LogSeverity::Warning;
  EXPECT_EQ(warnings, 1);
  EXPECT_NE(BinnacleScript::radarMarkers()[0].icon->transform()->parent(), radar->radarLayer.Get());
}

// ---- the route car

// The route point indices the car heads for, in order, over `frames` steps.
std::vector<int> Targets(CCVehicle* car, int frames, engine::testing::Driver& d) {
  std::vector<int> seen;
  for (int i = 0; i < frames; ++i) {
    d.Step(kStep);
    // The index counts once the car has found its route, and repeats are folded: frames that read
    // 0, 0, 1, 1, 1, 2 give 0, 1, 2. A point that comes up again later is listed again.
    if (car->found && (seen.empty() || seen.back() != car->k)) seen.push_back(car->k);
  }
  return seen;
}

TEST(DemoRouteCar, WithoutLoopTheCarTurnsBackAtBothEndsAndWithLoopRunsOneWay) {
  for (bool loop : {false, true}) {
    engine::testing::Driver d;
    ASSERT_TRUE(Load("demo/DemoRouteCar.prefab"));
    auto* car = GameObject::Find("RouteCar")->GetComponent<CCVehicle>();
    car->IsLoop = loop;
    // 6000 steps are two minutes, meant to cover nine targets. Nine show both turns without a
    // loop, at 3 and again at 0, and with a loop they show the jump from 3 to 0 twice.
    const std::vector<int> seen = Targets(car, 6000, d);
    // Must hold before the copy below, which takes nine entries from the start of the list.
    ASSERT_GE(seen.size(), 9u) << (loop ? "loop" : "no loop");
    const std::vector<int> first(seen.begin(), seen.begin() + 9);
    if (loop) EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
    else EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1, 2}));
    ExpectNoErrorOrWarning(d);
  }
}

TEST(DemoRouteCar, TheFollowerChasesTheCarAndStopsForGoodOnceClose) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("demo/DemoRouteCar.prefab"));
  auto* follower = GameObject::Find("RouteFollower")->GetComponent<CCFollower>();
  auto* car = GameObject::Find("RouteCar");
  // With the car standing still, the gap can close just by the follower's own movement.
  car->GetComponent<CCVehicle>()->SetEnabled(false);  // a car that stays put
  const float start = Vector3::Distance(follower->transform()->position(), car->transform()->position());
  ASSERT_TRUE(d.RunUntil([&] { return follower->DontMove; }, 2000, kStep));
  EXPECT_LT(Vector3::Distance(follower->transform()->position(), car->transform()->position()), follower->StopDistance);
  // The follower began outside its stopping distance, so it cannot have stopped without a chase.
  EXPECT_GT(start, follower->StopDistance);
  // Far from where the follower stopped. If the stop were judged anew in each frame, it would set
  // off again, so its position is compared exactly.
  car->transform()->SetPosition({30, 0, 30});
  const Vector3 stopped = follower->transform()->position();
  d.Steps(50, kStep);
  EXPECT_EQ(follower->transform()->position(), stopped) << "once stopped it keeps still";
}

TEST(DemoRouteCar, ARouteWithoutPointsSaysSoAndTheCarWaitsWithOneLine) {
  engine::testing::Driver d;
  Korvane::ui::legacy::demo::RegisterTypes();
  auto* route = GameObject::Create("EmptyRoute")->AddComponent<CCRoute>();
  auto* carObject = GameObject::Create("Car");
  // Inactive until the route is assigned, so that the car starts with its route in place.
  carObject->SetActive(false);
  auto* car = carObject->AddComponent<CCVehicle>();
  car->Route = route;
  carObject->SetActive(true);
  d.Steps(200, kStep);
  EXPECT_EQ(CountLines(d, " <color=yellow> no route points! </color>"), 1);
  // The route's own line is counted above by its text; this counts the car's single warning over
  // four seconds of waiting.
  int warnings = 0;
  for (const auto& line : d.logs()) warnings += line.severity == engine::LogSeverity::Warning;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(carObject->transform()->position(), Vector3::zero);
}

// ---- the projector

void Tap(engine::testing::Driver& d, const std::string& path) {
  // The place to touch comes from the button's current rectangle, so the tap goes through the real
  // hit test and a disabled or covered button does not answer.
  const engine::Vector2 centre = Object(path)->GetComponent<engine::RectTransform>()->screenRect().center();
  d.input().TouchDown(7, centre);
  // Press and release each get a frame of their own, so the button sees one after the other.
  d.Step();
  d.input().TouchUp(7);
  d.Step();
}

TEST(DemoProjector, TappingThroughThePagesShowsOneAtATimeCountedFromOneAndStopsAtBothEnds) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("demo/DemoProjector.prefab"));
  auto* pages = GameObject::Find("Projector")->GetComponent<ProjectorSliceManager>();
  std::vector<int> raised;
  pages->onChanageProjectorPage.Subscribe([&](int page) { raised.push_back(page); });
  d.Step();
  // Checks the whole state at once: the label, both buttons, and that of the three pages exactly
  // the wanted one is active.
  const auto expect = [&](const char* label, bool previous, bool next, int shown) {
    EXPECT_EQ(UI::UIProbe::Read("Projector/PageText").text, label);
    EXPECT_EQ(UI::UIProbe::Read("Projector/PreviousButton").interactable, previous) << label;
    EXPECT_EQ(UI::UIProbe::Read("Projector/NextButton").interactable, next) << label;
    for (int page = 1; page <= 3; ++page)
      EXPECT_EQ(UI::UIProbe::Read("Projector/Page" + std::to_string(page)).active, page == shown) << label;
  };
  expect("1", false, true, 1);
  Tap(d, "Projector/NextButton");
  expect("2", true, true, 2);
  Tap(d, "Projector/NextButton");
  expect("3", true, false, 3);
  Tap(d, "Projector/NextButton");  // disabled: the tap does nothing
  expect("3", true, false, 3);
  // SetIndex takes a step and not a page: index 2 plus 5 is 7, which is cut back to the last
  // index, 2.
  pages->SetIndex(+5);  // clamped to the last page
  expect("3", true, false, 3);
  Tap(d, "Projector/PreviousButton");
  expect("2", true, true, 2);
  // The event carries the index from 0 while the label counts from 1. The two taps raise 1 and 2,
  // the tap on the disabled button raises nothing, the clamped step raises 2 again although the
  // page stays, and the last tap raises 1.
  EXPECT_EQ(raised, (std::vector<int>{1, 2, 2, 1}));
  // Shown again, it starts over on the first page.
  pages->gameObject()->SetActive(false);
  pages->gameObject()->SetActive(true);
  d.Step();
  expect("1", false, true, 1);
  ExpectNoErrorOrWarning(d);
}

TEST(DemoProjector, NoPagesCountAsOneEmptyPageAndSaySoOnce) {
  engine::testing::Driver d;
  Korvane::ui::legacy::demo::RegisterTypes();
  auto* object = GameObject::Create("EmptyProjector");
  // Kept inactive while the button and the label are wired up, so the component finds them when it
  // starts. No previous button is set, so it has to manage without one.
  object->SetActive(false);
  auto* pages = object->AddComponent<ProjectorSliceManager>();
  auto* next = GameObject::Create("Next", object->transform())->AddComponent<engine::Button>();
  auto* label = GameObject::Create("Label", object->transform())->AddComponent<engine::Text>();
  pages->nextBtn = next;
  pages->pageText = label;
  object->SetActive(true);
  // With a last index of 0 both steps clamp back to 0. The label therefore reads 1 throughout, and
  // the warning must not come again with each step.
  pages->SetIndex(+1);
  pages->SetIndex(-1);
  EXPECT_EQ(pages->maxPageIndex(), 0);
  EXPECT_FALSE(next->interactable);
  EXPECT_EQ(label->text, "1");
  int warnings = 0;
  for (const auto& line : d.logs()) warnings += line.severity == engine::LogSeverity::Warning;
  EXPECT_EQ(warnings, 1);
}

// ---- toys and cameras

TEST(DemoToys, MoveOverThreePointsVisitsThemInOrderAndStartsAgain) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("demo/DemoToys.prefab"));
  auto* mover = GameObject::Find("Mover")->GetComponent<Move>();
  ASSERT_EQ(mover->points.size(), 3u);
  std::vector<int> visits;
  // Ends at the fifth change of target, or after 80 seconds if the mover is stuck. That fifth
  // change is the turn from point 1 towards 2, so the mover is still near point 1 when its
  // position is checked below.
  for (int frame = 0; frame < 4000 && visits.size() < 5; ++frame) {
    d.Step(kStep);
    if (visits.empty() || visits.back() != mover->indexp) visits.push_back(mover->indexp);
  }
  // It starts on point 0, so the first frame already heads for 1.
  EXPECT_EQ(visits, (std::vector<int>{1, 2, 0, 1, 2}));
  EXPECT_EQ(mover->indexo, mover->indexp);
  EXPECT_LT(Vector3::Distance(mover->transform()->position(), mover->points[1]), 0.15f) << "it turned at point 1";
}

TEST(DemoToys, SpinnerFanAndOrbiterTurnByTheirSpeedTimesTheirTimeStep) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("demo/DemoToys.prefab"));
  const Vector3 orbitStart = GameObject::Find("Orbiter")->transform()->position();
  d.Steps(50, kStep);  // one second
  EXPECT_NEAR(GameObject::Find("Spinner")->transform()->eulerAngles().y, 45, 0.05f);
  // A fan that stands still would pass this too. The half second that follows settles it: 360
  // degrees a second for 0.5 seconds is 180.
  EXPECT_NEAR(engine::Quaternion::Angle(GameObject::Find("Fan")->transform()->rotation(), engine::Quaternion::identity), 0, 0.1f)
      << "a full turn a second comes back round";
  d.Steps(25, kStep);
  EXPECT_NEAR(GameObject::Find("Fan")->transform()->eulerAngles().z, 180, 0.1f);
  // 20 degrees a second about the centre, the distance to it kept.
  const Vector3 centre = GameObject::Find("OrbitCentre")->transform()->position();
  const Vector3 orbit = GameObject::Find("Orbiter")->transform()->position();
  EXPECT_NEAR(Vector3::Distance(orbit, centre), Vector3::Distance(orbitStart, centre), 1e-3f);
  const Vector3 a = orbitStart - centre, b = orbit - centre;
  // 75 steps are 1.5 seconds, and 20 degrees a second make 30. The height is left out so that the
  // angle is measured in the horizontal plane of the orbit.
  EXPECT_NEAR(Vector3::Angle({a.x, 0, a.z}, {b.x, 0, b.z}), 30, 0.1f);
}

TEST(DemoCameras, TheGyroscopeSlidesThePictureByGravityAndTheOrbitFollowsTheMouseAxes) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("demo/DemoCameras.prefab"));
  ASSERT_TRUE(Load("demo/DemoToys.prefab"));
  auto* picture = GameObject::Find("GyroPicture");
  d.Step(kStep);
  // No gravity has been fed to the input so far, which counts as a device without a gyroscope. The
  // first SetGravity below makes it appear while the scene runs.
  EXPECT_FALSE(picture->GetComponent<TextureGyro>()->gyroBool) << "no gyroscope on this device yet";
  d.input().SetGravity({0.25f, -0.9f, 0});
  d.Steps(2, kStep);
  EXPECT_TRUE(picture->GetComponent<TextureGyro>()->gyroBool);
  EXPECT_TRUE(engine::Input::gyroscopeEnabled());
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kNeverSleep);
  // A gravity x of 0.25 gives 50, so direction × speed comes to 200 here. The y part of the
  // gravity does not move the picture.
  ExpectNear(picture->transform()->localPosition(), {50, 0, 0}, 1e-4f, "gravity x × direction × speed");

  // The orbit: the mouse's x turns it about the target, the distance is kept.
  auto* orbit = GameObject::Find("OrbitCamera")->GetComponent<cameraRotateAroundTarget>();
  const Vector3 target = GameObject::Find("Camera Target")->transform()->position();
  d.input().SetAxis("Mouse X", 1);
  d.Steps(10, kStep);
  // Remembered while the mouse axis is still at 1, so the angle would keep growing below if the
  // held button did not stop it.
  const float yaw = orbit->x;
  EXPECT_NEAR(Vector3::Distance(orbit->transform()->position(), target), 10, 1e-3f);
  d.input().PressKey(engine::KeyCode::Mouse0);
  d.Steps(10, kStep);
  EXPECT_FLOAT_EQ(orbit->x, yaw) << "held primary button: the orbit stays";
  d.input().ReleaseKey(engine::KeyCode::Mouse0);
  d.input().SetAxis("Mouse X", 0);
  // The sign is turned round: a negative mouse y raises the angle. It must end exactly on the
  // limit and not merely near it.
  d.input().SetAxis("Mouse Y", -100);  // far past the upper limit
  d.Steps(5, kStep);
  EXPECT_FLOAT_EQ(orbit->y, orbit->yMaxLimit);

  // The free camera flies along its facing, faster with shift.
  auto* mount = GameObject::Find("CameraMount");
  ASSERT_NE(mount, nullptr);
  // The keys move the mount two levels above the camera, so the distances below are read from the
  // mount.
  EXPECT_EQ(GameObject::Find("FreeCamera")->transform()->parent()->parent(), mount->transform());
  const Vector3 start = mount->transform()->position();
  // With the mouse at rest the facing stays the same, so each step is one straight move.
  d.input().SetAxis("Mouse Y", 0);
  d.input().PressKey(engine::KeyCode::W);
  d.Step(kStep);
  const float walk = Vector3::Distance(start, mount->transform()->position());
  // 10 × 0.02 × 60 is 12 units in one frame, and with shift three times that, 36.
  EXPECT_NEAR(walk, 10 * kStep * 60, 1e-3f);
  d.input().PressKey(engine::KeyCode::LeftShift);
  const Vector3 before = mount->transform()->position();
  d.Step(kStep);
  EXPECT_NEAR(Vector3::Distance(before, mount->transform()->position()), 3 * walk, 1e-3f);
  ExpectNoErrorOrWarning(d);
}


TEST(DemoToys, HoldingTheTurnButtonTurnsItsTableTenDegreesAFrameUntilReleased) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("demo/DemoToys.prefab"));
  auto* table = GameObject::Find("TurnTable")->transform();
  const engine::Vector2 centre = Object("ToyControls/TurnButton")->GetComponent<engine::RectTransform>()->screenRect().center();
  d.input().TouchDown(3, centre);
  // The finger goes down once and is then just held, so the turning has to come from the held
  // state and not from the press event.
  d.Steps(3, kStep);
  const float held = table->eulerAngles().y;
  EXPECT_NEAR(held, 30, 0.01f) << "val 2 × 5 degrees in each frame from the press on";
  d.input().TouchUp(3);
  d.Steps(3, kStep);
  EXPECT_NEAR(table->eulerAngles().y, held, 0.01f) << "from the release on it stays";
}

TEST(DemoCameras, ZoomStepsTowardTheLimitsAndSnapsOntoThem) {
  struct Case {
    float z;
    float scroll;
    Vector3 after;
  };
  // From -10 a scroll of 1 adds 0.3 to z and takes 0.15 from the height of 2, giving -9.7 and
  // 1.85. The range of z runs from -30 to -2. On or past a limit the height stays at 2 as well, so
  // the camera does not creep up or down there.
  const Case cases[] = {
      {-10, 1, {0, 1.85f, -9.7f}},    // in: a sensitivity's step forward and half of it down
      {-10, -1, {0, 2.15f, -10.3f}},  // out
      {-2, 1, {0, 2, -2}},            // at the near limit: held on it
      {-1, 1, {0, 2, -2}},            // past it: snapped back onto it
      {-30, -1, {0, 2, -30}},         // at the far limit
      {-10, 0, {0, 2, -10}},          // no scroll, no move
  };
  for (const Case& c : cases) {
    // A new driver and a freshly loaded rig for each case, so no scroll or position carries over
    // from the one before.
    engine::testing::Driver d;
    ASSERT_TRUE(Load("demo/DemoCameras.prefab"));
    engine::Transform* zoom = GameObject::Find("ZoomRig/ZoomCamera")->transform();
    zoom->SetLocalPosition({0, 2, c.z});
    d.input().SetAxis("Mouse ScrollWheel", c.scroll);
    d.Step(kStep);
    ExpectNear(zoom->localPosition(), c.after, 1e-4f, "from z " + std::to_string(c.z) + " scroll " + std::to_string(c.scroll));
  }
}

TEST(DemoCameras, TheShakeStaysWithinItsAmplitudesAndTheDollyWatchesTheTurretAndTurnsAtItsEnds) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("demo/DemoCameras.prefab"));
  ASSERT_TRUE(Load("demo/DemoTank.prefab"));
  auto* shake = GameObject::Find("ShakyRig")->GetComponent<ShakyCam>();
  engine::Transform* camera = GameObject::Find("ShakyRig/ShakyCamera")->transform();
  engine::Transform* dolly = GameObject::Find("DollyCamera")->transform();
  engine::Transform* turret = GameObject::Find("Tank/Turret")->transform();
  GameObject::Find("Tank")->GetComponent<engine::Rigidbody>()->isKinematic = true;  // no floor here
  // The bounds in the loop would also hold for a camera that does not shake at all, so the widest
  // swing and any vertical movement are kept and checked at the end.
  float widest = 0;
  bool moved = false;
  float lowest = dolly->position().z;
  // Twenty seconds: at 10 units a second the dolly has time to reach its far end and come well
  // back.
  for (int frame = 0; frame < 1000; ++frame) {
    d.Step(kStep);
    const Vector3 at = camera->localPosition();
    EXPECT_LE(std::fabs(at.x), shake->amplitudeX + 1e-4f);
    EXPECT_LE(std::fabs(at.y), shake->amplitudeY + 1e-4f);
    // The shake offsets x and y alone, so z can be compared exactly.
    EXPECT_EQ(at.z, 0);
    widest = std::max(widest, std::fabs(at.x));
    moved = moved || at.y != 0;
    lowest = std::min(lowest, dolly->position().z);
  }
  // 50 ÷ 3 is 16.67, and the fraction is dropped.
  EXPECT_EQ(shake->octaves, 16) << "50 ÷ frequency 3";
  EXPECT_GT(widest, 0.05f);
  EXPECT_TRUE(moved);
  // Speed 10 negated at start: it backs along z to -100 and comes back.
  EXPECT_NEAR(lowest, -100, 0.5f);
  // The dolly moves 0.2 in a step and may turn slightly past its end, hence the half unit of
  // tolerance above. This check shows that it really came back and did not stop there.
  EXPECT_GT(dolly->position().z, lowest + 10);
  const Vector3 look = (turret->position() - dolly->position()).normalized();
  // A dot product of 0.999 between unit vectors allows an angle of about 2.6 degrees.
  EXPECT_GT(Vector3::Dot(dolly->forward(), look), 0.999f) << "it faces the turret";
}

TEST(DemoRouteCar, NeonFlashesAlternateCycleOrFollowTheirCount) {
  engine::testing::Driver d;
  Korvane::ui::legacy::demo::RegisterTypes();
  const engine::Color bright{1, 0.5f, 0, 1};
  const engine::Color half = bright * 0.5f;
  const engine::Color black = engine::Color::black;
  struct Case {
    int mode;
    std::vector<engine::Color> first;
  };
  // Mode 0 swaps between full and black; mode 1 runs through half, full and black, and the fourth
  // switch shows that it starts over.
  const Case cases[] = {
      {0, {bright, black, bright, black}},
      {1, {half, bright, black, half}},
  };
  const auto sign = [&](int mode) {
    auto* object = GameObject::Create("Sign");
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    // Two materials, because the flash writes its colour to the second one, the one read back
    // below.
    renderer->SetSharedMaterials({std::make_shared<engine::Material>(), std::make_shared<engine::Material>()});
    auto* neon = object->AddComponent<CCNeonFlash>();
    neon->MaxBright = bright;
    neon->mode = mode;
    return std::pair{neon, renderer};
  };
  for (const Case& c : cases) {
    auto [neon, renderer] = sign(c.mode);
    for (std::size_t i = 0; i < c.first.size(); ++i) {
      neon->ColorSwitch();
      EXPECT_EQ(renderer->materials()[1]->GetColor("_EmissionColor"), c.first[i]) << "mode " << c.mode << " switch " << i;
    }
  }
  // Another mode: the cycle for counts up to 9, half for 10 to 19, full for 20 to 50, again after 50.
  auto [neon, renderer] = sign(2);
  std::vector<engine::Color> seen;
  // Up to 50, seen[i] is the colour chosen for count i: seen[2] is the third of half, full and
  // black. After count 50 the counter goes back to 0, so switches 51 and 52 use counts 0 and 1,
  // which leaves 2 after all 53.
  for (int i = 0; i < 53; ++i) {
    neon->ColorSwitch();
    seen.push_back(renderer->materials()[1]->GetColor("_EmissionColor"));
  }
  EXPECT_EQ(seen[2], black);
  EXPECT_EQ(seen[12], half);
  EXPECT_EQ(seen[14], half);
  EXPECT_EQ(seen[25], bright);
  EXPECT_EQ(seen[50], bright);
  EXPECT_EQ(neon->count, 2) << "past 50 it starts again";
  EXPECT_EQ(seen[51], half) << "count 0 again: back to the cycle, whose place went on";
}


TEST(DemoToys, TheMuzzleFiresNowAndThenAndItsFlashesBlinkInTurnOnlyWhileTheSoundPlays) {
  engine::testing::Driver d;
  Korvane::ui::legacy::demo::RegisterTypes();
  // The component finds its flashes by these names, as the check of Flash1 at the end shows, so
  // they exist before the muzzle is activated.
  auto* flash1 = GameObject::Create("Fire1");
  auto* flash2 = GameObject::Create("Fire2");
  auto* muzzle = GameObject::Create("Muzzle");
  // Inactive until the clip is set, so the component does not start on a source without a sound.
  muzzle->SetActive(false);
  auto* source = muzzle->AddComponent<engine::AudioSource>();
  source->SetClip(engine::AudioClip::Create("Shot", 0.5f));
  auto* fire = muzzle->AddComponent<Fire>();
  muzzle->SetActive(true);
  int shots = 0, blinks = 0;
  bool wasPlaying = false;
  for (int frame = 0; frame < 2000; ++frame) {
    // Read before the step, so that a change made during it can be told afterwards.
    const bool before = flash1->activeSelf();
    d.Step(kStep);
    const bool playing = source->isPlaying();
    // Counts a shot where silence turns to sound, so the frames in which the same shot goes on add
    // nothing.
    shots += playing && !wasPlaying;
    wasPlaying = playing;
    if (playing) {
      EXPECT_FALSE(flash1->activeSelf() && flash2->activeSelf()) << "one flash at a time";
      // Counts the changes of the first flash, on and off alike. The one that comes with the end
      // of the sound falls into the other branch and is not counted.
      blinks += flash1->activeSelf() != before;
    } else {
      EXPECT_FALSE(flash1->activeSelf());
      EXPECT_FALSE(flash2->activeSelf());
    }
  }
  // A silent spell averages about 20 steps, 0.4 seconds, and a shot lasts 0.5, so 40 seconds hold
  // some 40 shots. The bound lies far below that, so an unlucky run of chance does not fail the
  // test.
  EXPECT_GT(shots, 3) << "about one step in twenty starts a silent muzzle";
  // 0.5 ÷ 0.1 gives about five changes a shot; asking for more than three leaves room for those
  // lost at its edges.
  EXPECT_GT(blinks, shots * 3) << "a half-second shot blinks every 0.1 s";
  EXPECT_EQ(fire->Flash1.Get(), flash1);
  ExpectNoErrorOrWarning(d);
}


TEST(DemoToys, TheRayProbeReportsWhatLiesAheadAndTheSmallHelpersDoTheirOneThing) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("demo/DemoToys.prefab"));
  auto* probe = GameObject::Find("RayProbe")->GetComponent<RMRaycast>();
  d.Step(kStep);
  // Checked with nothing ahead first, so the hit below is known to come from the wall.
  EXPECT_FALSE(probe->hit);
  auto* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition(probe->transform()->position() + Vector3(0, 0, 5));
  wall->AddComponent<engine::BoxCollider>()->size = {4, 4, 1};
  d.Steps(2, kStep);
  ASSERT_TRUE(probe->hit);
  // The wall's centre is 5 ahead and it is 1 thick, so its near face is at 4.5.
  EXPECT_NEAR(probe->GetHitInfo().distance, 4.5f, 1e-3f);
  EXPECT_EQ(probe->GetHitInfo().transform(), wall->transform());

  QuadData quad;
  quad.v[2] = {1, 1, 0};
  quad.OffsetQuad({0, 0, 2});
  EXPECT_EQ(quad.v[0], Vector3(0, 0, 2));
  EXPECT_EQ(quad.v[2], Vector3(1, 1, 2));
  // Moving the quad touches its corners and leaves the six indices as they were.
  EXPECT_EQ(quad.t, (std::array<int, 6>{}));

  auto* shown = GameObject::Create("Shown");
  auto* hidden = GameObject::Create("Hidden");
  hidden->SetActive(false);
  exchangeGameObject::ExchangeGameObjectActive(shown, hidden);
  EXPECT_FALSE(shown->activeSelf());
  EXPECT_TRUE(hidden->activeSelf());
  auto* button = GameObject::Create("Button")->AddComponent<engine::Button>();
  // The text is a child of the button, which is where the new name has to find it.
  auto* label = GameObject::Create("Label", button->transform())->AddComponent<engine::Text>();
  label->text = "Old";
  std::vector<int> calls;
  // Would put a 0 into the list if it were still subscribed after the exchange.
  button->onClick.Subscribe([&] { calls.push_back(0); });
  exchangeGameObject::ExchangeButtonDetail(button, "New", {[&] { calls.push_back(1); }, [&] { calls.push_back(2); }});
  button->Click();
  EXPECT_EQ(label->text, "New");
  EXPECT_EQ(calls, (std::vector<int>{1, 2})) << "the old handler replaced, the new ones in order";
  exchangeGameObject::ExchangeButtonDetail(button, "", {});
  EXPECT_EQ(label->text, "New") << "no name keeps the text";
}

TEST(DemoToys, TheOrbitButtonsChangeItsSpeedOnReleaseAndTheLightsButtonTogglesOnPress) {
  engine::testing::Driver d;
  ASSERT_TRUE(Load("demo/DemoToys.prefab"));
  auto* orbit = GameObject::Find("Orbiter")->GetComponent<Rotate1>();
  const auto centre = [](const char* path) {
    return Object(path)->GetComponent<engine::RectTransform>()->screenRect().center();
  };
  d.input().TouchDown(4, centre("ToyControls/FasterButton"));
  d.Step(kStep);
  EXPECT_FLOAT_EQ(orbit->RotationFactor, 20) << "not on the press";
  d.input().TouchUp(4);
  d.Step(kStep);
  EXPECT_FLOAT_EQ(orbit->RotationFactor, 30) << "on the release over it";
  // Two taps, 30 to 20 to 10, so the speed also goes below the 20 it started with.
  for (int i = 0; i < 2; ++i) {
    d.input().TouchDown(4, centre("ToyControls/SlowerButton"));
    d.Step(kStep);
    d.input().TouchUp(4);
    d.Step(kStep);
  }
  EXPECT_FLOAT_EQ(orbit->RotationFactor, 10);
  // Looked up once while the lamps are on; the same pointer then tells their state whether they
  // are on or off.
  auto* lamps = GameObject::Find("LampGroup");
  d.input().TouchDown(4, centre("ToyControls/LightsButton"));
  d.Step(kStep);
  EXPECT_FALSE(lamps->activeSelf()) << "on the press";
  d.input().TouchUp(4);
  d.Step(kStep);
  // The release must not toggle a second time, or one tap would put the lamps straight back on.
  EXPECT_FALSE(lamps->activeSelf());
  d.input().TouchDown(4, centre("ToyControls/LightsButton"));
  d.Step(kStep);
  EXPECT_TRUE(lamps->activeSelf());
}

}  // namespace
}  // namespace Korvane::Demo
