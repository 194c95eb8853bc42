// The aiming feedback on screen: crosshair elements spread by the gun's inaccuracy (rings
// grow), designs switched per scope with one instance each, and the scope overlay's texture
// window, pop-up and kick.

#include <gtest/gtest.h>

#include <memory>

#include "combat/crosshair.h"
#include "combat/weapon_attachments.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

// Builds one crosshair element with its own game object, so it needs a running Driver first. The
// size is 100 by 100 and the displacement factors are 10 and 5, which the expected values below
// rest on.
CrosshairComponent Element(bool ring, float angle = 0) {
  auto* go = engine::GameObject::Create("Element");
  CrosshairComponent c;
  c.crosshairTransform = go->AddComponent<engine::RectTransform>();
  c.crosshairTransform.Get()->sizeDelta = {100, 100};
  c.graphic = go->AddComponent<engine::Image>();
  c.graphic.Get()->material = std::make_shared<engine::Material>();
  c.baseInaccuracyDisplacementFactor = 10;
  c.additionalInaccuracyDisplacementFactor = 5;
  c.isRing = ring;
  c.displacementAngle = angle;
  // Takes no argument, so the angle has to be in its field before this call.
  c.UpdateDisplacementRotation();
  return c;
}

// The displacement an element is expected to get: the base part and the excess over it are
// weighted separately. With base 2, current 3 and the factors of Element, that is 2 * 10 + (3 - 2)
// * 5 = 25.
float Displacement(const CrosshairComponent& c, float base, float current) {
  return base * c.baseInaccuracyDisplacementFactor + (current - base) * c.additionalInaccuracyDisplacementFactor;
}

TEST(Crosshair, ElementsSlideAlongTheirDirectionAndRingsGrowTheirRadius) {
  engine::testing::Driver d;
  struct Case {
    float angle;
    engine::Vector2 position;
  };
  // Angle 0 slides the element up and 180 slides it down by the same 25 units. The tolerance
  // absorbs the rounding of the rotation, which can leave a tiny x.
  for (const Case& c : {Case{0, {0, 25}}, Case{180, {0, -25}}}) {
    CrosshairComponent e = Element(false, c.angle);
    e.SetDisplacement(Displacement(e, 2, 3));  // base inaccuracy 2, current 3: 25 units
    const engine::Vector2 at = e.crosshairTransform.Get()->anchoredPosition;
    EXPECT_NEAR(at.x, c.position.x, 1e-4f) << c.angle;
    EXPECT_NEAR(at.y, c.position.y, 1e-4f) << c.angle;
    // The same value again leaves the element alone.
    e.crosshairTransform.Get()->anchoredPosition = {7, 7};
    // The planted position 7, 7 is one that no displacement here would produce, so any write to
    // the element would show.
    e.SetDisplacement(25);
    EXPECT_EQ(e.crosshairTransform.Get()->anchoredPosition.x, 7);
  }
  CrosshairComponent ring = Element(true);
  // Taken before the first displacement, because the ring swaps in its own material when it writes
  // the radius. Writing to the shared one would resize every ring that uses it.
  const auto shared = ring.graphic.Get()->material;
  ring.SetDisplacement(25);
  EXPECT_NEAR(ring.material->GetFloat("_Radius"), 0.35f, 1e-6f);
  EXPECT_NE(ring.material, shared);  // its own copy
  EXPECT_FALSE(shared->HasProperty("_Radius"));
  // A ring stays centred: its displacement goes into the radius and not into the position.
  EXPECT_EQ(ring.crosshairTransform.Get()->anchoredPosition.y, 0);
}

TEST(Crosshair, OneInstancePerDesignAndNoneHidesTheHolder) {
  engine::testing::Driver d;
  auto* rifleDesign = engine::GameObject::Create("Rifle crosshair");
  auto* sniperDesign = engine::GameObject::Create("Sniper crosshair");
  auto* manager = engine::GameObject::Create("HUD")->AddComponent<CrosshairManager>();
  CrosshairManager::SwitchCrosshair(rifleDesign);
  // The manager shows an instance of the design, never the design object itself, which is why the
  // two pointers must differ.
  engine::GameObject* first = manager->currentCrosshair();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, rifleDesign);
  CrosshairManager::SwitchCrosshair(sniperDesign);
  EXPECT_FALSE(first->activeSelf());
  CrosshairManager::SwitchCrosshair(rifleDesign);
  EXPECT_EQ(manager->currentCrosshair(), first);
  EXPECT_TRUE(first->activeSelf());
  // Three switches over two designs leave two instances: going back to the rifle wakes the hidden
  // one instead of making a third.
  EXPECT_EQ(manager->instanceCount(), 2u);
  CrosshairManager::SwitchCrosshair(nullptr);
  EXPECT_EQ(manager->currentCrosshair(), nullptr);
  EXPECT_FALSE(first->activeSelf());
  // This request comes before the second holder exists. That holder must pick it up when it is
  // added, and parent its instance to itself.
  CrosshairManager::SwitchCrosshair(sniperDesign);
  auto* later = engine::GameObject::Create("Second HUD")->AddComponent<CrosshairManager>();
  ASSERT_NE(later->currentCrosshair(), nullptr);  // starts with the requested design
  EXPECT_EQ(later->currentCrosshair()->transform()->parent(), later->transform());
}

TEST(Crosshair, TheKitElementGetsTheRecoilOfTheInaccuracy) {
  engine::testing::Driver d;
  CrosshairAssemblerSetup setup;
  setup.target = engine::GameObject::Create("Kit")->AddComponent<ProceduralCrosshair>();
  setup.baseRecoilFactor = 2;
  setup.additionalInaccuracyRecoilFactor = 3;
  setup.UpdateRecoil(1, 4);
  // Only the inaccuracy above the base takes the second factor: 2 * 1 + 3 * (4 - 1) = 11.
  EXPECT_FLOAT_EQ(setup.target.Get()->recoil, 2 * 1 + 3 * 3);
}

struct ScopeOverlay {
  ScopeOverlay() {
    item.canUseScope = true;
    item.scopeTexture.assetName = "ScopeRing";
    auto* gun = engine::GameObject::Create("Scope");
    scope = gun->AddComponent<WeaponScope>();
    // The scope holds a pointer to the item, so a test can change the item's fields later and the
    // next update sees them.
    scope->identity = &item;
    scope->EnableScope(true);
    auto* overlay = engine::GameObject::Create("Overlay");
    rect = overlay->AddComponent<engine::RectTransform>();
    rect->sizeDelta = {200, 100};
    image = engine::GameObject::Create("Image")->AddComponent<engine::RawImage>();
    // Starts off, so that finding it enabled later proves the update switched it on.
    image->SetEnabled(false);
    canvas = overlay->AddComponent<PlayerWeaponScopeCanvas>();
    canvas->scopeImage = image;
    canvas->SetupScope(scope);
  }
  // Members are built before the constructor body runs, so the world is there when the body
  // creates its objects.
  engine::testing::Driver d;
  WeaponScopeItem item;
  WeaponScope* scope;
  engine::RectTransform* rect;
  engine::RawImage* image;
  PlayerWeaponScopeCanvas* canvas;
};

TEST(ScopeOverlay, TheWindowKeepsTheSquareTextureSquareAndFollowsTheOffsets) {
  ScopeOverlay s;
  struct Case {
    engine::Vector2 size;
    float scale;
    engine::Rect window;
  };
  // The longer side shows more than the whole texture, centred: 200 by 100 gives width 200 / 100 =
  // 2 and x = (1 - 2) / 2 = -0.5. A scale offset of 1 halves the window, 1 / (1 + 1) = 0.5, and
  // centring puts its corner at (1 - 0.5) / 2 = 0.25.
  for (const Case& c : {Case{{200, 100}, 0, {-0.5f, 0, 2, 1}}, Case{{100, 200}, 0, {0, -0.5f, 1, 2}},
                        Case{{100, 100}, 1, {0.25f, 0.25f, 0.5f, 0.5f}}}) {
    s.rect->sizeDelta = c.size;
    s.item.scaleOffset = c.scale;
    s.canvas->UpdateWeaponScope({0, 0}, 0, 0);
    EXPECT_TRUE(s.image->enabled());
    EXPECT_EQ(s.image->texture, "ScopeRing");
    EXPECT_NEAR(s.image->uvRect.x, c.window.x, 1e-6f);
    EXPECT_NEAR(s.image->uvRect.y, c.window.y, 1e-6f);
    EXPECT_NEAR(s.image->uvRect.width, c.window.width, 1e-6f);
    EXPECT_NEAR(s.image->uvRect.height, c.window.height, 1e-6f);
  }
  // A square overlay without scaling has its window corner at 0, 0, so x and y now read as the
  // plain sum of the offsets: 0.1 + 0.05 = 0.15 and -0.2 + 0.
  s.rect->sizeDelta = {100, 100};
  s.item.scaleOffset = 0;
  s.item.posOffset = {0.1f, -0.2f};
  s.canvas->UpdateWeaponScope({0.05f, 0}, 0, 0);
  EXPECT_NEAR(s.image->uvRect.x, 0.15f, 1e-6f);
  EXPECT_NEAR(s.image->uvRect.y, -0.2f, 1e-6f);

  s.scope->EnableScope(false);
  s.canvas->UpdateWeaponScope({0, 0}, 0, 0);
  EXPECT_FALSE(s.image->enabled());
}

TEST(ScopeOverlay, APopUpMirrorsForALeftHandedHoldAndRestartsEachTimeTheScopeComesUp) {
  ScopeOverlay s;
  s.rect->sizeDelta = {100, 100};
  s.item.animatedPopUp = true;
  s.item.xCurve = engine::AnimationCurve({{0, 0.3f}, {1, 0}});
  // Hold 0 keeps the curve's sign and hold 1 flips it. No frame is stepped in the loop, so the
  // curve is read at its first key, 0.3.
  for (float hold : {0.0f, 1.0f}) {
    s.scope->EnableScope(false);
    s.canvas->UpdateWeaponScope({0, 0}, 0, hold);
    s.scope->EnableScope(true);
    s.canvas->UpdateWeaponScope({0, 0}, 0, hold);  // comes up: the pop-up starts at 0
    EXPECT_NEAR(s.image->uvRect.x, hold == 0 ? 0.3f : -0.3f, 1e-5f);
  }
}

TEST(ScopeOverlay, ASecondShotDuringAKickRestartsItFromTheStartOfTheCurve) {
  ScopeOverlay s;
  s.rect->sizeDelta = {100, 100};
  s.item.kickCurve = engine::AnimationCurve({{0, 0}, {0.1f, 1, 0, 0}, {0.2f, 0}});
  s.item.kickAmount = 2;
  // Without a crossfade the kick is just the curve times the amount, which the expectations
  // compute directly.
  s.item.kickCrossfadeDuration = 0;
  s.d.Step(0.02);
  s.canvas->Kick();
  const float firstKick = engine::Time::time();
  s.d.Step(0.05);
  s.canvas->UpdateWeaponScope({0, 0}, 0, 0);
  EXPECT_NEAR(s.canvas->kickAmount(), s.item.kickCurve.Evaluate(engine::Time::time() - firstKick) * 2, 1e-5f);
  // The first kick is about 0.05 s into its curve here. Had it carried on, the next reading would
  // fall near 0.07 s instead of 0.02 s.
  s.canvas->Kick();
  const float secondKick = engine::Time::time();
  s.d.Step(0.02);
  s.canvas->UpdateWeaponScope({0, 0}, 0, 0);
  EXPECT_NEAR(s.canvas->kickAmount(), s.item.kickCurve.Evaluate(engine::Time::time() - secondKick) * 2, 1e-5f);
  // The kick zooms like a scale offset: a kick of 1 would halve the window.
  EXPECT_NEAR(s.image->uvRect.width, 1 / (1 + s.canvas->kickAmount()), 1e-5f);
  // 15 steps of 0.02 s are 0.3 s, past the curve's last key at 0.2 s, so the kick has died out.
  s.d.Steps(15, 0.02);
  s.canvas->UpdateWeaponScope({0, 0}, 0, 0);
  EXPECT_EQ(s.canvas->kickAmount(), 0);

  s.scope->EnableScope(false);  // no kick without the scope in use
  s.canvas->Kick();
  s.scope->EnableScope(true);
  s.canvas->UpdateWeaponScope({0, 0}, 0, 0);
  EXPECT_EQ(s.canvas->kickAmount(), 0);
}

}  // namespace
}  // namespace Korvane

namespace Korvane {
namespace {

TEST(Crosshair, WithoutALocalPlayerTheDesignHidesItself) {
  engine::testing::Driver d;
  auto* design = engine::GameObject::Create("Design");
  auto* controller = design->AddComponent<CrosshairController>();
  controller->crosshairComponents.push_back(Element(false));
  // The list holds a copy of the element, but its reference still leads to the same transform, so
  // this parents the real object under the design.
  controller->crosshairComponents.back().crosshairTransform.Get()->transform()->SetParent(design->transform(), false);
  controller->SetCrosshairActive(true);
  d.Step(0.02);
  EXPECT_FALSE(controller->crosshairActive);
  // activeSelf is the object's own flag, so the element itself was switched off and not merely
  // hidden through its parent.
  EXPECT_FALSE(controller->crosshairComponents[0].crosshairTransform.Get()->gameObject()->activeSelf());
}

}  // namespace
}  // namespace Korvane

namespace Korvane {
namespace {

TEST(Crosshair, AScopeShowsItsOwnDesignElseTheOneItsItemNames) {
  engine::testing::Driver d;
  auto* dot = engine::GameObject::Create("Dot design");
  auto* ring = engine::GameObject::Create("Ring design");
  CrosshairDesigns::Register("Dot", dot);
  WeaponScopeItem item;
  item.crosshair = "Dot";
  auto* scope = engine::GameObject::Create("Scope")->AddComponent<WeaponScope>();
  scope->identity = &item;
  EXPECT_EQ(scope->GetCrosshair(), dot);
  scope->crosshair = ring;
  EXPECT_EQ(scope->GetCrosshair(), ring);
  // The scope's own design wins over the name, so it must be cleared before the lookup by name is
  // reached again. A name that was never registered gives null.
  scope->crosshair = nullptr;
  item.crosshair = "Unknown";
  EXPECT_EQ(scope->GetCrosshair(), nullptr);
}

}  // namespace
}  // namespace Korvane
