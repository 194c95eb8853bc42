// The focus mask over the hub's tutorial interface from data/safezone: presses reach only the
// targets, a press elsewhere flashes the spotlight at most once a second.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "ui/toolkit/focus_mask.h"

namespace KorvaneUI {
namespace {

// Counts the presses that reach its object.
class PressCounter final : public engine::Behaviour, public IPointerEventHandler {
  // Pairs with KORVANE_DEFINE_TYPE at the end of the file; both must name the same class.
  KORVANE_DECLARE_TYPE(PressCounter, engine::Behaviour, "SafeZoneTest.PressCounter")

 public:
  int presses = 0;
  // Takes only Down, so a tap counts once, for its press, and its click is not counted.
  bool HandlesPointerEvent(PointerEventType type) const override { return type == PointerEventType::Down; }
  void OnPointerEvent(PointerEventType, PointerEventData&) override { ++presses; }
};

// A file that cannot be opened gives an empty string and no error here.
std::string ReadTutorialUI() {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/safezone/SafeZoneTutorialUI.prefab");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Loads the tutorial interface afresh for each test and counts the clicks that arrive at two menu
// buttons. The object pointers are looked up in SetUp and belong to the scene, not to the fixture.
class FocusMask : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SceneDocument doc;
    ASSERT_TRUE(doc.Parse(ReadTutorialUI(), "SafeZoneTutorialUI.prefab"));
    doc.Instantiate();
    // One frame runs before the mask and the spotlight are looked up through their instances.
    d_.Step();
    ASSERT_TRUE(UIEventMask::instance() && UIFocus::instance());
    market_ = engine::GameObject::Find("HubCanvas/MenuBar/MarketButton");
    profile_ = engine::GameObject::Find("HubCanvas/MenuBar/ProfileButton");
    banner_ = engine::GameObject::Find("HubCanvas/Banner");
    ASSERT_TRUE(market_ && profile_ && banner_);
    market_->GetComponent<engine::Button>()->onClick.Subscribe([this] { ++marketClicks_; });
    profile_->GetComponent<engine::Button>()->onClick.Subscribe([this] { ++profileClicks_; });
  }
  // The path must name an object with a RectTransform, as neither lookup is checked. Presses go by
  // screen position, so they pass through the same hit test as a finger.
  engine::Vector2 At(const std::string& path) {
    return engine::ScreenCenter(*engine::GameObject::Find(path)->GetComponent<engine::RectTransform>());
  }
  // A tap through the event system; for Down, a press alone (a finger of its own that stays
  // down, so no click follows). Whether something took it.
  bool Press(const std::string& path, PointerEventType type = PointerEventType::Click) {
    if (type == PointerEventType::Click) return engine::EventSystem::Tap(At(path)).clicked != nullptr;
    // Each press alone takes a new finger number, because the earlier ones are still down.
    return engine::EventSystem::PointerDown(nextFinger_++, At(path)).taken();
  }
  bool Showing() { return UIFocus::instance()->showing(); }

  engine::testing::Driver d_;
  engine::GameObject *market_ = nullptr, *profile_ = nullptr, *banner_ = nullptr;
  int marketClicks_ = 0, profileClicks_ = 0;
  int nextFinger_ = 1;
};

TEST_F(FocusMask, WithoutTargetsEveryPressGoesThrough) {
  EXPECT_TRUE(Press("HubCanvas/MenuBar/ProfileButton"));
  EXPECT_TRUE(Press("HubCanvas/MenuBar/MarketButton/Icon")) << "the icon's press bubbles up to its button";
  EXPECT_EQ(profileClicks_, 1);
  EXPECT_EQ(marketClicks_, 1);
  EXPECT_FALSE(Showing());
}

TEST_F(FocusMask, APressOnATargetsChildReachesTheTargetOnlyAndOthersAreSwallowed) {
  // Counters on both the child and the button show which of the two objects the mask hands the
  // press to.
  auto* icon = engine::GameObject::Find("HubCanvas/MenuBar/MarketButton/Icon")->AddComponent<PressCounter>();
  auto* button = market_->AddComponent<PressCounter>();
  UIEventMask::instance()->SetTarget(market_);
  UIEventMask::instance()->SetTarget(nullptr);  // keeps the target
  ASSERT_EQ(UIEventMask::instance()->targets().size(), 1u);

  Press("HubCanvas/MenuBar/MarketButton/Icon");
  Press("HubCanvas/MenuBar/MarketButton/Icon", PointerEventType::Down);
  EXPECT_EQ(marketClicks_, 1) << "the target's own click";
  // The tap brings one Down and the press alone another, which makes two. The click count stays at
  // 1 because the second finger never lifts.
  EXPECT_EQ(button->presses, 2) << "the target's own press handler: the tap's press, then the press alone";
  EXPECT_EQ(icon->presses, 0) << "never the child's";
  EXPECT_FALSE(Showing());

  Press("HubCanvas/MenuBar/ProfileButton");
  EXPECT_EQ(profileClicks_, 0) << "swallowed";
  EXPECT_TRUE(Showing()) << "and the spotlight flashes over the target";
  // The spotlight points at the target, not at the button that was pressed.
  EXPECT_EQ(UIFocus::instance()->focusTransform.Get(), market_->GetComponent<engine::RectTransform>());

  UIEventMask::instance()->ClearTargets();
  Press("HubCanvas/MenuBar/ProfileButton");
  EXPECT_EQ(profileClicks_, 1) << "cleared: everything goes through again";
}

TEST_F(FocusMask, APressOnATargetWithoutThatHandlerIsSwallowedWithoutAFlash) {
  // The banner is itself a target here, so a press on it counts as inside and brings no flash. In
  // the next test, where only the market button is a target, the same press does flash.
  UIEventMask::instance()->SetTargets({banner_}, market_);
  Press("HubCanvas/Banner");
  EXPECT_FALSE(Showing());
}

TEST_F(FocusMask, TheSpotlightFlashesAtMostOnceASecond) {
  UIEventMask::instance()->SetTarget(market_);
  UIFocus* spot = UIFocus::instance();
  // Read before the press, because the cooldown is counted from the moment of the press.
  const double start = engine::Time::realtimeSinceStartupAsDouble();
  Press("HubCanvas/Banner");
  ASSERT_TRUE(Showing());
  // The timer holds the moment at which the cooldown ends, not the time left.
  const double until = spot->cooldownTimer;
  EXPECT_DOUBLE_EQ(until, start + 1);
  Press("HubCanvas/Banner");
  EXPECT_EQ(spot->cooldownTimer, until) << "a showing flash is not restarted";
  float peak = 0;
  // The flash already showing counts as the first, and wasShowing starts true so that it is not
  // counted again. After that only a change from hidden to showing adds one.
  int flashes = 1;
  bool wasShowing = true;
  // Rapid presses outside the target for 3 s of frames.
  for (int frame = 0; frame < 180; ++frame) {
    Press("HubCanvas/MenuBar/ProfileButton");
    d_.Step();
    // Sampled once a frame, so the brightest moment can fall between two samples; hence the small
    // tolerance in the check against maxAlpha.
    peak = std::max(peak, spot->focusImage.Get()->color.a);
    if (Showing() && !wasShowing) ++flashes;
    wasShowing = Showing();
  }
  EXPECT_EQ(profileClicks_, 0);
  // Flashes can start at about 0, 1 and 2 s, which makes three. The lower bound of two proves that
  // the spotlight does come back after its cooldown.
  EXPECT_LE(flashes, 3) << "at most once a second over 3 s";
  EXPECT_GE(flashes, 2);
  EXPECT_NEAR(peak, spot->maxAlpha, 0.011f);
}

}  // namespace
}  // namespace KorvaneUI

// Stands outside the namespaces and so uses the qualified name. The class sits in an unnamed
// namespace, which can be reached only from this same source file.
KORVANE_DEFINE_TYPE(KorvaneUI::PressCounter)
