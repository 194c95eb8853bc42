// The shipped zombie's leap on a headless server: waiting out its delay, the ballistic flight
// to the touch-down point and the landing at the flight's end, the landing point cut back at a
// mesh edge seen from the target, the skill condition that launches it, and the refusals (no
// target, out of reach, one under way).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/monsters/zombie_commander_stage.h"
#include "engine/anim/string_hash.h"
#include "engine/core/time.h"
#include "engine/nav/nav_agent.h"
#include "foundation/math_helper.h"

namespace zombie_jump_test {

using engine::Vector3;
using zombie_stage::ZombieStage;

class ZombieLeap : public ZombieStage {
 protected:
  Korvane::JumpAttackDefinition& Pounce() {
    auto found = zombie->jumpAttackDefinitionsDict.find(engine::StringHash("Pounce"));
    EXPECT_NE(found, zombie->jumpAttackDefinitionsDict.end());
    return found->second;
  }
  bool Jump() { return zombie->JumpAttack(engine::StringHash("Pounce")); }
  void Frame() {
    d.Step(1.0 / 60);
    zombie->HandleJumpAttack(1.0f / 60);
  }
};

TEST_F(ZombieLeap, TakesOffAfterItsDelayFliesItsArcAndLandsAtTheFlightsEnd) {
  ASSERT_TRUE(Spawn({2, 0, 5}));
  d.Step();
  // Flat ground, 4.8 m to the touch-down point: at 7.21 m/s under 10 m/s² the flatter arc
  // takes 0.8 s.
  Korvane::JumpAttackDefinition& jump = Pounce();
  jump.distanceOffset = {1.5f, 1.5f};
  jump.angleSpread = 0;
  jump.jumpDelay = 0.5f;
  jump.jumpVelocity = std::sqrt(52.0f);
  jump.gravity = 10;
  jump.jumpEndPointOffset = {};
  EXPECT_FALSE(Jump()) << "no target";
  detector->SetCurrentTarget(Target(zombie->GetPosition() + Vector3{6.3f, 0, 0}));
  const Vector3 start = zombie->GetPosition();
  const float asked = engine::Time::time();
  ASSERT_TRUE(Jump());
  EXPECT_FALSE(Jump()) << "one leap at a time";
  const Vector3 e = zombie->currentJumpEndPoint;
  float angle = 0, flight = 0;
  ASSERT_TRUE(Korvane::MathHelper::GetThrowingAngle(start, e, jump.jumpVelocity, 10, angle, flight));
  ASSERT_NEAR(flight, 0.8f, 0.02f);
  EXPECT_NEAR(zombie->currentJumpEndTime - asked, 0.5f + flight, 1e-4f);
  float highest = start.y;
  bool landed = false;
  for (int i = 0; i < 120 && !landed; ++i) {
    Frame();
    const float since = engine::Time::time() - asked;
    const Vector3 at = zombie->transform()->position();
    if (since < 0.5f - 1e-4f) {
      EXPECT_LT((at - start).magnitude(), 1e-3f) << since << ": waiting for take-off";
    } else if (since > 0.5f + 1e-4f && since < 0.5f + flight - 1e-4f) {
      EXPECT_FALSE(zombie->agent()->enabled()) << since;
      EXPECT_GT(at.x, start.x) << since << ": flying";
      highest = std::max(highest, at.y);
    } else if (since >= 0.5f + flight + 1e-4f) {
      EXPECT_LT((at - e).magnitude(), 0.25f) << since << ": touched down";
      landed = zombie->currentJumpAttackDef == nullptr;
    }
  }
  EXPECT_TRUE(landed);
  EXPECT_GT(highest - start.y, 0.7f) << "the arc's top: 4 m/s up over 0.4 s";
  EXPECT_TRUE(zombie->agent()->enabled());
  EXPECT_LT((zombie->transform()->position() - zombie->currentJumpAttackPoint).magnitude(), 1e-3f);
  EXPECT_TRUE(zombie->jumpAttacking) << "stays set until the next leap";
}

TEST_F(ZombieLeap, ALandingPastAWallIsCutBackWhereTheRayFromTheTargetStopsAndAFarOneIsRefused) {
  // Room B (floor y 2), its wall at x 18.8..19.2 for z below 6; the zombie behind it.
  ASSERT_TRUE(Spawn({21.5f, 2, 3}));
  d.Step();
  Korvane::JumpAttackDefinition& jump = Pounce();
  jump.distanceOffset = {2.5f, 2.5f};
  jump.angleSpread = 0;
  detector->SetCurrentTarget(Target({18, 2, 3}));
  jump.jumpVelocity = 1;  // nowhere near enough
  EXPECT_FALSE(Jump());
  EXPECT_EQ(zombie->currentJumpAttackDef, nullptr) << "refused without a change";
  jump.jumpVelocity = 8;
  // The skill condition asks for the leap, which launches it, and says how that went.
  Korvane::ZombieJumpAttackCondition condition;
  condition.identifier = "Pounce";
  ASSERT_TRUE(condition.IsFulfilled(*zombie, false, 0));
  EXPECT_FALSE(condition.IsFulfilled(*zombie, false, 0)) << "one under way";
  const auto logs = d.logs();
  EXPECT_NE(std::find_if(logs.begin(), logs.end(),
                         [](const auto& l) { return l.text == "Zombie jump attack \"Pounce\": false"; }),
            logs.end());
  EXPECT_LT(zombie->currentJumpAttackPoint.x, 18.8f) << "not at x 20.5 behind the wall";
  EXPECT_GT(zombie->currentJumpAttackPoint.x, 18);
}

}  // namespace zombie_jump_test
