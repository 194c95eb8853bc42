// Panel slides on injected frame times: targets, easing and snapping, dropped waiting slides,
// grouped slides, panels without animation, and the toggled panel of data/ui/SlidePanel.prefab.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/panel_motions.h"

namespace panelmotionstest {
namespace {

using Korvane::UI::PanelMode;
using Korvane::UI::UIProbe;
using Utilities::CommonUIMotionManager;
using Utilities::CommonUIPanel;
using Utilities::UIMotionDirection;
using Utilities::UIMotionValue;

// Runs panel slides through the shared motion manager with chosen frame times, so positions can be
// worked out exactly. Opening or closing a panel queues an event; the manager plays events one
// after another as the driver steps, and the tests read the panel's x between frames. A slide
// lasts 0.3 s, which is three frames of 0.1 s or fifteen of 0.02 s. The manager comes from the
// template loaded in the constructor and is looked up afresh at each use.
class PanelMotions : public ::testing::Test {
 protected:
  PanelMotions() { EXPECT_TRUE(toolkittest::LoadTemplate("ui/CommonUIMotionManager.prefab")); }
  CommonUIMotionManager* manager() const { return CommonUIMotionManager::instance(); }
  // A 600 by 400 panel closed at (300, 50).
  CommonUIPanel* Panel(const std::string& name, UIMotionValue side = UIMotionValue::Positive, bool hasAnim = true) {
    auto* object = engine::GameObject::Create(name);
    auto* rect = object->AddComponent<engine::RectTransform>();
    rect->anchoredPosition = {300, 50};
    rect->sizeDelta = {600, 400};
    auto* panel = object->AddComponent<CommonUIPanel>();
    panel->motionValue = side;
    panel->hasAnim = hasAnim;
    // Makes a finished close visible to the tests as an inactive object, even where the position
    // does not change.
    panel->isHiddenWhenClosePanel = true;
    return panel;
  }
  static float X(const CommonUIPanel* panel) { return panel->rectTransform()->anchoredPosition.x; }

  engine::testing::Driver d;
};

TEST_F(PanelMotions, AnOpeningEasesToItsSideAndSnapsWithinAUnit) {
  CommonUIPanel* positive = Panel("Left");
  CommonUIPanel* negative = Panel("Right", UIMotionValue::Negative);
  EXPECT_FLOAT_EQ(positive->openMainMenuPos(), -300);
  EXPECT_FLOAT_EQ(negative->openMainMenuPos(), 900);
  ASSERT_NE(manager(), nullptr);
  manager()->OpenPanel(positive, UIMotionDirection::horizontal);
  std::vector<float> xs;
  for (int frame = 0; frame < 4; ++frame) {
    d.Step(0.1);
    xs.push_back(X(positive));
  }
  // s = 3t² − 2t³ at t = 1/3, 2/3, 1; then it rests.
  ASSERT_EQ(xs.size(), 4u);
  // Eased, the first third covers 7/27 of the 600 units and the second brings it to 20/27, so x is
  // about 144.4 and then -144.4.
  EXPECT_NEAR(xs[0], 300 - 600 * (7.0f / 27), 1e-3);
  EXPECT_NEAR(xs[1], 300 - 600 * (20.0f / 27), 1e-3);
  EXPECT_FLOAT_EQ(xs[2], -300);
  EXPECT_FLOAT_EQ(xs[3], -300);
  EXPECT_FLOAT_EQ(positive->rectTransform()->anchoredPosition.y, 50);
  EXPECT_EQ(manager()->currentPanelEvent(), nullptr);

  // At 50 frames a second the last frames come within a unit before t reaches 1 only by
  // snapping: the slide ends on its fifteenth frame exactly on target.
  manager()->ClosePanel(positive, UIMotionDirection::horizontal);
  int frames = 0;
  // An event may be playing or still waiting, so both are checked before the manager counts as
  // idle. The assertion stops the loop if a slide never ends.
  while (manager()->currentPanelEvent() || manager()->queuedEventCount() > 0) {
    d.Step(0.02);
    ASSERT_LT(++frames, 100);
  }
  EXPECT_EQ(frames, 15);
  EXPECT_FLOAT_EQ(X(positive), 300);
  EXPECT_FALSE(positive->gameObject()->activeSelf()) << "hidden when its close ends";
}

// The close takes the panel's waiting slide out of the open event but leaves that event in the
// queue, so two are counted. The empty one uses up a frame without moving the panel; the close
// then ends in its first frame, since the panel already stands at 300, and hides it.
TEST_F(PanelMotions, ANewSlideOfAPanelDropsItsWaitingOneAndTheEmptiedEventEndsAtOnce) {
  CommonUIPanel* panel = Panel("Drawer");
  manager()->OpenPanel(panel, UIMotionDirection::horizontal);
  manager()->ClosePanel(panel, UIMotionDirection::horizontal);
  EXPECT_EQ(manager()->queuedEventCount(), 2u);
  d.Step(0.1);  // the emptied open finishes at its first update
  EXPECT_EQ(manager()->currentPanelEvent(), nullptr);
  EXPECT_EQ(manager()->queuedEventCount(), 1u);
  EXPECT_FLOAT_EQ(X(panel), 300);
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  d.Step(0.1);  // the close: already where it closes to
  EXPECT_FLOAT_EQ(X(panel), 300);
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_EQ(manager()->queuedEventCount(), 0u);
}

TEST_F(PanelMotions, GroupedSlidesRunTogetherAndTheNextWaitsForBoth) {
  CommonUIPanel* a = Panel("A");
  CommonUIPanel* b = Panel("B", UIMotionValue::Negative);
  CommonUIPanel* c = Panel("C");
  {
    // The returned object must be kept in a variable: slides asked for while it lives are
    // collected, and its end at the closing brace queues them as one event.
    auto scope = manager()->CreateSimulatenousEvents();
    auto inner = manager()->CreateSimulatenousEvents();  // inside another: does nothing
    manager()->OpenPanel(a, UIMotionDirection::horizontal);
    // Ending the inner scope must not close the group early. Panel B is opened after this and
    // still joins A, so the queue stays empty.
    inner.reset();
    manager()->OpenPanel(b, UIMotionDirection::horizontal);
    EXPECT_EQ(manager()->queuedEventCount(), 0u);
  }
  manager()->OpenPanel(c, UIMotionDirection::horizontal);
  // One event for A and B together and one for C.
  EXPECT_EQ(manager()->queuedEventCount(), 2u);
  d.Step(0.1);
  EXPECT_LT(X(a), 300);
  EXPECT_GT(X(b), 300);
  EXPECT_FLOAT_EQ(X(c), 300);
  // With the frame before, these make 0.3 s. The group ends exactly here and C has not moved yet;
  // it starts in the following frame.
  d.Steps(2, 0.1);
  EXPECT_FLOAT_EQ(X(a), -300);
  EXPECT_FLOAT_EQ(X(b), 900);
  EXPECT_FLOAT_EQ(X(c), 300);
  d.Step(0.1);
  EXPECT_LT(X(c), 300);
}

// Without animation opening only activates the object: x stays at 300 and does not go to -300.
// Closing deactivates it in a single frame. The panel starts inactive so that the activation can
// be seen.
TEST_F(PanelMotions, APanelWithoutAnimationOpensAndClosesInTheFrameItsEventStarts) {
  CommonUIPanel* panel = Panel("Instant", UIMotionValue::Positive, false);
  panel->gameObject()->SetActive(false);
  manager()->OpenPanel(panel, UIMotionDirection::horizontal);
  d.Step(0.1);
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(X(panel), 300);
  manager()->ClosePanel(panel, UIMotionDirection::horizontal);
  d.Step(0.1);
  EXPECT_FALSE(panel->gameObject()->activeSelf());
}

TEST_F(PanelMotions, TheSlidePanelTemplateTogglesWithItsButtonsAndTellsItsModeAtOnce) {
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/SlidePanel.prefab"));
  auto* drawer = engine::GameObject::Find("SlidePanel/Drawer")->GetComponent<CommonUIMotionController>();
  ASSERT_NE(drawer, nullptr);
  std::vector<PanelMode> heard;
  drawer->OnChangePanelMotion.Subscribe([&](PanelMode mode) { heard.push_back(mode); });
  d.Step(0.02);  // it starts closed and binds its buttons
  // The mode is announced and the two buttons swap during the click itself, before the slide has
  // moved; no frame is stepped before the checks.
  ASSERT_TRUE(drawer->contentBtn.Get()->Click());
  EXPECT_EQ(heard, std::vector<PanelMode>{PanelMode::OpenMode});
  EXPECT_FALSE(UIProbe::Read("SlidePanel/OpenButton").active);
  EXPECT_TRUE(UIProbe::Read("SlidePanel/CloseButton").active);
  d.Steps(15, 0.02);
  EXPECT_FLOAT_EQ(drawer->rectTransform()->anchoredPosition.x, -300);

  bool called = false;
  drawer->WaitFunctionEndPanel(PanelMode::OpenMode, [&] { called = true; });
  EXPECT_TRUE(called) << "already open: at once";
  called = false;
  // Asking to wait for the mode the panel is not in also starts the change: the mode is CloseMode
  // at once, while the function waits for the slide's 0.3 s, here the third frame of 0.1 s.
  drawer->WaitFunctionEndPanel(PanelMode::CloseMode, [&] { called = true; });
  EXPECT_EQ(drawer->currentPanelMode(), PanelMode::CloseMode);
  d.Steps(2, 0.1);
  EXPECT_FALSE(called);
  d.Step(0.1);
  EXPECT_TRUE(called) << "0.3 s after the close was queued";
  EXPECT_FLOAT_EQ(drawer->rectTransform()->anchoredPosition.x, 300);

  drawer->CloseThenOpenPanel();  // closed: opens at once
  EXPECT_EQ(drawer->currentPanelMode(), PanelMode::OpenMode);
  // No frame has passed since the open was asked for, so this shows that mode and buttons follow
  // the latest request and do not wait for a slide.
  ASSERT_TRUE(drawer->contentCloseBtn.Get()->Click());
  EXPECT_EQ(heard.back(), PanelMode::CloseMode);
  EXPECT_TRUE(UIProbe::Read("SlidePanel/OpenButton").active);
  EXPECT_FALSE(UIProbe::Read("SlidePanel/CloseButton").active);
}

}  // namespace
}  // namespace panelmotionstest
