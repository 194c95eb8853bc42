// The unit core on a process of its own (it has authority over a unit without a network
// identity): the off-screen indicator over the unit, handed back at death and made again at
// respawn; a second death changes nothing; the zero face direction keeps the last one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_test_unit.h"
#include "ai/ai_unit.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "match/check_point.h"

namespace unit_core_test {

class Canvas final : public Korvane::ICheckPointIndicatorCanvas {
 public:
  struct Made {
    std::string templateId;
    engine::Transform* target = nullptr;
  };
  std::vector<Made> made;
  std::vector<std::uint32_t> destroyed;
  std::uint32_t InstantiateIndicator(const std::string& templateId, engine::Transform* target) override {
    made.push_back({templateId, target});
    return static_cast<std::uint32_t>(made.size());
  }
  void SetTrackedTarget(std::uint32_t, engine::Transform*) override {}
  void DestroyIndicator(std::uint32_t indicator) override { destroyed.push_back(indicator); }
};

class UnitCore : public ::testing::Test {
 protected:
  UnitCore() {
    Korvane::AIUnit::SetIndicatorCanvas(&canvas);
    auto* go = engine::GameObject::Create("Unit");
    go->transform()->SetPosition({1, 0, 2});
    unit = go->AddComponent<ai_test::Walker>();
    d.Step();
  }
  Canvas canvas;  // outlives the world
  engine::testing::Driver d;
  ai_test::Walker* unit = nullptr;
};

TEST_F(UnitCore, TheIndicatorTracksAPointAboveTheUnitGoesAtDeathAndComesBackAtRespawn) {
  ASSERT_EQ(canvas.made.size(), 1u);
  EXPECT_EQ(canvas.made[0].templateId, "OffScreenEnemyIndicator");
  engine::Transform* tracked = canvas.made[0].target;
  ASSERT_NE(tracked, nullptr);
  EXPECT_EQ(tracked->gameObject()->name(), "TrackedTransform");
  EXPECT_EQ(tracked->parent(), unit->transform());
  EXPECT_EQ(tracked->position(), (engine::Vector3{1, 1.5f, 2}));
  int deaths = 0;
  unit->onDie.Subscribe([&](Korvane::IDamageDealer*) { ++deaths; });
  unit->Die();
  unit->Die();
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(canvas.destroyed, std::vector<std::uint32_t>{1});
  unit->ResponseRespawn({4, 0, 4}, engine::Quaternion::identity);
  d.Step();
  EXPECT_FALSE(unit->isDead);
  EXPECT_EQ(unit->transform()->position(), (engine::Vector3{4, 0, 4}));
  ASSERT_EQ(canvas.made.size(), 2u);
  EXPECT_EQ(canvas.made[1].target, tracked);
}

TEST_F(UnitCore, TheZeroFaceDirectionKeepsTheLastOne) {
  unit->UpdateFaceDirection({1, 0, 0}, 0.1f);
  unit->UpdateFaceDirection({0, 0, 0}, 0.1f);
  EXPECT_EQ(unit->faceDirection, (engine::Vector3{1, 0, 0}));
  EXPECT_FLOAT_EQ(unit->GetAngleToForward(), 90.0f);
}

}  // namespace unit_core_test
