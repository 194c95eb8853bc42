// Region data for computer-driven units: a volume's named data sets with defaults for what
// is missing, and the probe that follows its unit through overlapping volumes (the last one
// entered counts; leaving it leaves none) and goes when its unit goes.

#include <gtest/gtest.h>

#include "ai/environment_data.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/testing/driver.h"

namespace environment_data_test {

using namespace Korvane;
using engine::Vector3;

// Builds trigger volumes that carry named data sets and moves a unit through them to see which one
// its probe reports. A volume's distance is stored as a float and as the lower end of a range, so
// a value read through the probe tells which volume it came from. Volumes are filled while
// inactive, because activation is what turns the lists into lookup tables.
EnvironmentBasedData* Volume(const char* name, float centreX, float distance) {
  auto* go = engine::GameObject::Create(name);
  go->SetActive(false);
  go->transform()->SetPosition({centreX, 0, 0});
  auto* box = go->AddComponent<engine::BoxCollider>();
  box->size = {10, 4, 10};
  box->isTrigger = true;
  auto* data = go->AddComponent<EnvironmentBasedData>();
  EnvDatasetWithIdentifier soldier;
  soldier.identifier = "AISoldier";
  soldier.data.floats = {{"ShootingPosSamplingResolution", distance}};
  soldier.data.ranges = {{"ShootingPosDistanceToTarget", Range(distance, distance + 2)}};
  data->envDatasetWithIdentifiers = {soldier};
  go->SetActive(true);  // Awake builds the tables
  return data;
}

TEST(EnvironmentData, TheProbeFollowsItsUnitAndKeepsTheLastVolumeEntered) {
  engine::testing::Driver d;
  EnvironmentBasedData* a = Volume("A", 5, 1);    // x 0..10
  EnvironmentBasedData* b = Volume("B", 11, 2);   // x 6..16
  auto* unit = engine::GameObject::Create("Unit");
  unit->transform()->SetPosition({-5, 0, 0});
  auto* probeObject = engine::GameObject::Create("Probe");
  probeObject->transform()->SetParent(unit->transform(), false);
  probeObject->transform()->SetLocalPosition({0, 1, 0});
  auto* sphere = probeObject->AddComponent<engine::SphereCollider>();
  sphere->radius = 0.2f;
  sphere->isTrigger = true;
  // The volumes have colliders but no rigid body, so the probe brings the one in each pair.
  probeObject->AddComponent<engine::Rigidbody>()->isKinematic = true;
  auto* probe = probeObject->AddComponent<EnvironmentBasedDataProbe>();
  d.Step(0.02);

  struct Case {
    float x;
    EnvironmentBasedData* volume;
  };
  // At 8 the unit is in both volumes and B, entered last, counts. Going on to 12 leaves A, which
  // must not clear B. At 20 it is in neither, and at 14 it enters B again.
  const Case path[] = {{-5, nullptr}, {3, a}, {8, b}, {12, b}, {20, nullptr}, {14, b}};
  for (const Case& c : path) {
    unit->transform()->SetPosition({c.x, 0, 0});
    // Two steps give the probe time to follow the unit and the trigger events time to arrive.
    d.Step(0.02);
    d.Step(0.02);
    EXPECT_EQ(probe->currentVolume(), c.volume) << c.x;
    EXPECT_NEAR(probeObject->transform()->position().x, c.x, 1e-4);
    EXPECT_NEAR(probeObject->transform()->position().y, 1, 1e-4);
  }
  EnvDataset* set = probe->GetEnvDataset("AISoldier");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetFloat("ShootingPosSamplingResolution", 9), 2);
  EXPECT_EQ(set->GetFloat("Missing", 9), 9);
  // The path ended in B, whose range runs from 2 to 2 + 2 = 4.
  EXPECT_EQ(set->GetRange("ShootingPosDistanceToTarget", Range(0, 1)).max, 4);
  EXPECT_EQ(set->GetRange("Missing", Range(0, 1)).max, 1);
  // A missing value falls back to the caller's default, but an unknown set name gives null, so
  // callers must check the set first.
  EXPECT_EQ(probe->GetEnvDataset("Zombie"), nullptr);

  engine::Object::Destroy(unit);
  d.Step(0.02);
  d.Step(0.02);
  EXPECT_EQ(engine::GameObject::Find("Probe"), nullptr);
}

}  // namespace environment_data_test
