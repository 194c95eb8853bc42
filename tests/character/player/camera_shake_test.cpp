// Camera shakes: how the decay scales each shake cycle by cycle, when a shake ends, how
// overlapping shakes combine, and the rest pose after the last; requests come through the
// camera controller.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "character/player/camera_shake.h"
#include "character/player/player_camera_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace camera_shake_test {

// A cycle at the default speed lasts about 0.126 s, so this frame gives some thirteen samples per
// cycle and the end of a cycle is seen at most one frame late.
constexpr double kShakeFrame = 0.01;

// The constructor body runs after the members are initialised, so the driver already exists when
// the objects are created, although it is declared below. The shake sits on a child of the camera,
// so its local pose is the displacement from the camera alone.
struct ShakeRig {
  ShakeRig() {
    auto* cameraObject = engine::GameObject::Create("Camera");
    camera = cameraObject->AddComponent<PlayerCameraController>();
    auto* shakeObject = engine::GameObject::Create("Shake");
    shakeObject->transform()->SetParent(cameraObject->transform(), false);
    shake = shakeObject->AddComponent<CameraShake>();
  }
  engine::testing::Driver d;
  PlayerCameraController* camera;
  CameraShake* shake;
};

// The position must be exactly zero, while the rotation only has to be within a small angle of
// identity.
bool AtRest(const CameraShake* s) {
  return s->transform()->localPosition() == engine::Vector3::zero &&
         engine::Quaternion::Angle(s->transform()->localRotation(), engine::Quaternion::identity) < 1e-4f;
}

TEST(CameraShake, EachCycleKeepsWhatTheDecayLeavesUntilTheCyclesRunOut) {
  ShakeRig rig;
  rig.d.Step(kShakeFrame);
  struct Case {
    float decay;
    int cycles;
    // The position scale after 0, 1, ... full cycles (magnitude 1, distance 0.015) until the
    // shake ends.
    std::vector<float> scales;
  };
  // With decay 0.2 each cycle keeps 0.8 of the scale: 0.015, 0.012, 0.0096, 0.00768. The fourth
  // value shows that the shake is still listed for a step after its third cycle. Decay 1 leaves
  // nothing after one cycle, so the other two are never played, and zero cycles must not count as
  // shaking even before the first step.
  for (const Case& c : {Case{0.2f, 3, {0.015f, 0.012f, 0.0096f, 0.00768f}}, Case{1, 3, {0.015f, 0}},
                        Case{0.2f, 0, {}}}) {
    ShakeOptions options;
    options.decay = c.decay;
    options.numberOfShakes = c.cycles;
    rig.camera->ShakeCamera(1, options);
    std::vector<float> seen;
    int frames = 0;
    // The frame cap keeps a shake that never ends from hanging the test; three cycles need about
    // 40 frames.
    while (rig.shake->IsShaking() && frames++ < 200) {
      const float scale = rig.shake->states().front()->positionScale;
      // The scale is constant within a cycle, so only a changed value is recorded, giving one
      // entry per cycle.
      if (seen.empty() || std::fabs(seen.back() - scale) > 1e-7f) seen.push_back(scale);
      rig.d.Step(kShakeFrame);
    }
    ASSERT_EQ(seen.size(), c.scales.size()) << c.decay << " " << c.cycles;
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.scales[i], 1e-6f) << i;
    EXPECT_EQ(rig.shake->shakeCount(), 0);
    EXPECT_TRUE(AtRest(rig.shake));
  }
}

TEST(CameraShake, ACycleLastsTwoPiOverTheSpeedAndFullDecayEndsAtTheNextStep) {
  ShakeRig rig;
  rig.d.Step(kShakeFrame);
  ShakeOptions options;
  options.decay = 1;
  const float start = engine::Time::time();
  rig.shake->Shake(1, options);
  float cycleEnded = -1;
  while (rig.shake->IsShaking()) {
    rig.d.Step(kShakeFrame);
    // Exact comparison works because full decay multiplies the scale by zero.
    if (cycleEnded < 0 && rig.shake->IsShaking() && rig.shake->states().front()->positionScale == 0)
      cycleEnded = engine::Time::time() - start;
    // This holds only in the pass that set cycleEnded. A shake still alive after another step
    // would be 0.01 s past it and fail.
    if (cycleEnded >= 0 && rig.shake->IsShaking()) {
      EXPECT_NEAR(engine::Time::time() - start, cycleEnded, 1e-6f);  // gone one step later
    }
  }
  EXPECT_GT(cycleEnded, 2 * engine::Mathf::PI / 50);
  EXPECT_LT(cycleEnded, 2 * engine::Mathf::PI / 50 + 0.011f);
}

TEST(CameraShake, OverlappingShakesShowTheNegatedMeanThenTheSecondAloneThenRest) {
  ShakeRig rig;
  rig.d.Step(kShakeFrame);
  ShakeOptions shortOne;
  shortOne.numberOfShakes = 1;
  ShakeOptions longOne;
  longOne.numberOfShakes = 3;
  longOne.distance = 0.03f;
  rig.shake->Shake(1, shortOne);
  rig.d.Step(kShakeFrame);
  rig.shake->Shake(1, longOne);
  ASSERT_EQ(rig.shake->shakeCount(), 2);
  bool sawBoth = false, sawSecondAlone = false;
  for (int frame = 0; frame < 200 && rig.shake->IsShaking(); ++frame) {
    const auto& states = rig.shake->states();
    engine::Vector3 mean{0, 0, 0};
    // The expected pose is rebuilt from the live states: their positions are averaged, not summed,
    // and the sign is flipped.
    for (const auto& s : states) mean += s->_shakePosition;
    mean = -mean / static_cast<float>(states.size());
    EXPECT_NEAR((rig.shake->transform()->localPosition() - mean).magnitude(), 0, 1e-6f);
    if (states.size() == 2) sawBoth = true;
    if (states.size() == 1 && sawBoth) sawSecondAlone = true;
    rig.d.Step(kShakeFrame);
  }
  EXPECT_TRUE(sawBoth);
  EXPECT_TRUE(sawSecondAlone);
  EXPECT_FALSE(rig.shake->IsShaking());
  EXPECT_TRUE(AtRest(rig.shake));
}

// The steps still run, but scaled time stands still, so the shake stays at its starting phase,
// where the displacement is zero, and keeps its undiminished scale.
TEST(CameraShake, AtTimeScaleZeroAShakeDoesNotMoveNorCountDown) {
  ShakeRig rig;
  rig.d.Step(kShakeFrame);
  rig.d.SetTimeScale(0);
  rig.shake->Shake(1, ShakeOptions{});
  for (int i = 0; i < 50; ++i) {
    rig.d.Step(kShakeFrame);
    EXPECT_NEAR(rig.shake->transform()->localPosition().magnitude(), 0, 1e-7f);
  }
  EXPECT_TRUE(rig.shake->IsShaking());
  EXPECT_NEAR(rig.shake->states().front()->positionScale, 0.015f, 1e-7f);
}

}  // namespace camera_shake_test
}  // namespace Korvane
