// The event system: which element is top-most under a point, and how a pointer's press,
// release, click, drag and scroll reach it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/render_settings.h"
#include "engine/ui/canvas_raster.h"
#include "engine/testing/driver.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"

namespace event_system_test {

using engine::EventSystem;
using engine::GameObject;
using engine::PointerEventType;
using engine::Vector2;

// Records the pointer events that reach its object, in order.
class EventRecorder final : public engine::Behaviour, public engine::IPointerEventHandler {
  // The matching KORVANE_DEFINE_TYPE stands at the end of the file, outside the namespace.
  KORVANE_DECLARE_TYPE(EventRecorder, engine::Behaviour, "EngineUITest.EventRecorder")

 public:
  // The event types this object claims. It starts empty, so a recorder claims nothing until the
  // test fills it.
  std::vector<PointerEventType> kinds;
  std::vector<PointerEventType> seen;
  // One entry per Drag, in step with the Drag entries in seen.
  std::vector<Vector2> deltas;
  // Tells the event system whether this object takes an event of this type. A type that is not in
  // kinds passes it by and can bubble up to a parent, which the drag test uses to let a list
  // receive what its row does not claim.
  bool HandlesPointerEvent(PointerEventType type) const override {
    for (PointerEventType k : kinds)
      if (k == type) return true;
    return false;
  }
  void OnPointerEvent(PointerEventType type, engine::PointerEventData& data) override {
    seen.push_back(type);
    if (type == PointerEventType::Drag) deltas.push_back(data.delta);
  }
};

GameObject* MakeCanvas(const char* name, int sortingOrder = 0, engine::RenderMode mode = engine::RenderMode::ScreenSpaceOverlay) {
  auto* go = GameObject::Create(name);
  auto* canvas = go->AddComponent<engine::Canvas>();
  canvas->sortingOrder = sortingOrder;
  canvas->renderMode = mode;
  // Needed for the canvas to be hit at all: without an enabled raycaster its elements take no
  // presses.
  go->AddComponent<engine::GraphicRaycaster>();
  return go;
}

// A rectangle centred at the point: on a canvas, pinned to its lower left corner, so in
// screen pixels; below another rectangle, from that one's centre.
engine::RectTransform* Place(GameObject* go, Vector2 at) {
  auto* rect = go->AddComponent<engine::RectTransform>();
  // Reads the parent, so the object must already be under one when Place is called. With both
  // anchors at (0, 0) the position counts from the canvas's lower left corner; under any other
  // parent the anchors stay at their default.
  if (go->transform()->parent()->gameObject()->GetComponent<engine::Canvas>()) rect->anchorMin = rect->anchorMax = {0, 0};
  rect->anchoredPosition = at;
  return rect;
}

// An image of the given size centred at the point (see Place).
GameObject* MakeImage(const char* name, GameObject* parent, Vector2 at, Vector2 size) {
  // The parent is passed to Create, so it is in place before Place looks at it.
  auto* go = GameObject::Create(name, parent->transform());
  auto* rect = Place(go, at);
  rect->sizeDelta = size;
  go->AddComponent<engine::Image>();
  return go;
}

class EventSystemTest : public ::testing::Test {
 protected:
  engine::testing::Driver d;
};

TEST(EventSystemOrder, CanvasesOrderByRenderModeThenSortingOrderThenHierarchy) {
  // Two canvases made in this order, with image A on the first and B on the second; topMost names
  // the image that must win. Each row builds its own driver, which is why this test does without
  // the fixture.
  struct Case {
    const char* what;
    engine::RenderMode firstMode, secondMode;
    int firstOrder, secondOrder;
    const char* topMost;
  };
  using M = engine::RenderMode;
  for (const Case& c : std::vector<Case>{
           {"equal: the later in hierarchy order", M::ScreenSpaceOverlay, M::ScreenSpaceOverlay, 0, 0, "B"},
           {"the higher sorting order", M::ScreenSpaceOverlay, M::ScreenSpaceOverlay, 5, 0, "A"},
           {"a negative order lies under", M::ScreenSpaceOverlay, M::ScreenSpaceOverlay, 0, -1, "A"},
           {"an overlay over a camera's canvas of any order", M::ScreenSpaceOverlay, M::ScreenSpaceCamera, -10, 10, "A"},
           {"two camera canvases: the sorting order", M::ScreenSpaceCamera, M::WorldSpace, 3, 2, "A"},
           {"two camera canvases alike: hierarchy order", M::ScreenSpaceCamera, M::ScreenSpaceCamera, 0, 0, "B"},
       }) {
    engine::testing::Driver driver;
    auto* a = MakeCanvas("CanvasA", c.firstOrder, c.firstMode);
    auto* b = MakeCanvas("CanvasB", c.secondOrder, c.secondMode);
    // A spans 50 to 150 on both axes and B 70 to 170, so the point (110, 110) is inside both and
    // the order of the canvases alone decides.
    MakeImage("A", a, {100, 100}, {100, 100});
    MakeImage("B", b, {120, 120}, {100, 100});
    GameObject* top = EventSystem::TopMost({110, 110});
    ASSERT_NE(top, nullptr) << c.what;
    EXPECT_EQ(top->name(), c.topMost) << c.what;
    std::vector<GameObject*> all;
    // The covered image is still reported: the full list holds both, whichever lies on top.
    EventSystem::RaycastAll({110, 110}, all);
    EXPECT_EQ(all.size(), 2u) << c.what;
  }
}

TEST_F(EventSystemTest, WithinACanvasChildrenAndLaterSiblingsLieOnTop) {
  auto* canvas = MakeCanvas("Canvas");
  // Back spans 0 to 400 on both axes, Child sits at its centre from 175 to 225, and Front covers
  // 250 to 350. The point (300, 300) is therefore in Front and Back, and (200, 200) in Child and
  // Back.
  auto* back = MakeImage("Back", canvas, {200, 200}, {400, 400});
  auto* child = MakeImage("Child", back, {0, 0}, {50, 50});
  auto* front = MakeImage("Front", canvas, {300, 300}, {100, 100});
  std::vector<GameObject*> hits;
  EventSystem::RaycastAll({300, 300}, hits);
  EXPECT_EQ(hits, (std::vector<GameObject*>{front, back}));
  // The vector is reused, and two entries rather than four show that RaycastAll replaces what it
  // held.
  EventSystem::RaycastAll({200, 200}, hits);
  EXPECT_EQ(hits, (std::vector<GameObject*>{child, back}));
  EXPECT_EQ(EventSystem::TopMost({700, 700}), nullptr) << "nothing drawn there";
  EXPECT_EQ(EventSystem::TopMost({0, 0}), back) << "the rectangle's edge is inside";
}

// What is not drawn, not a raycast target, clipped by a mask, under a canvas group that lets
// presses through, or refused by a filter is never hit.
TEST(EventSystemOrder, OnlyGraphicsThatTakePressesAreHit) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // objects they change as arguments.
    void (*setUp)(GameObject* top, GameObject* parent);
    bool topHit;
  };
  for (const Case& c : std::vector<Case>{
           {"an image", [](GameObject*, GameObject*) {}, true},
           {"raycastTarget off", [](GameObject* t, GameObject*) { t->GetComponent<engine::Image>()->raycastTarget = false; }, false},
           {"the image disabled", [](GameObject* t, GameObject*) { t->GetComponent<engine::Image>()->SetEnabled(false); }, false},
           {"the object inactive", [](GameObject* t, GameObject*) { t->SetActive(false); }, false},
           {"a group above with blocksRaycasts off",
            [](GameObject*, GameObject* p) { p->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false; }, false},
           {"a group above that blocks", [](GameObject*, GameObject* p) { p->AddComponent<engine::CanvasGroup>(); }, true},
           {"a group with alpha 0 still blocks",
            [](GameObject*, GameObject* p) { p->AddComponent<engine::CanvasGroup>()->SetAlpha(0); }, true},
           {"a mask above that leaves the point out", [](GameObject*, GameObject* p) { p->AddComponent<engine::Mask>(); }, false},
           {"a rect mask above that leaves the point out",
            [](GameObject*, GameObject* p) { p->AddComponent<engine::RectMask2D>(); }, false},
           {"a text is a graphic too",
            [](GameObject* t, GameObject*) {
              // The image stops being a target first, so a hit on this object can only come from
              // the text.
              t->GetComponent<engine::Image>()->raycastTarget = false;
              t->AddComponent<engine::Text>();
            },
            true},
       }) {
    engine::testing::Driver driver;
    auto* canvas = MakeCanvas("Canvas");
    // Spans 300 to 700 on both axes and so lies behind the point in each row, catching the press
    // when Top does not.
    auto* under = MakeImage("Under", canvas, {500, 500}, {400, 400});
    // The parent's own rectangle (a mask's window) ends left of the point pressed.
    auto* parent = GameObject::Create("Parent", canvas->transform());
    auto* parentRect = Place(parent, {400, 500});
    parentRect->sizeDelta = {100, 100};
    // The parent spans x 350 to 450. Top is centred 100 to the right of the parent's centre, at
    // (500, 500), and spans x 450 to 550. The point pressed is thus inside Top but outside the
    // parent, and a mask on the parent cuts it off.
    auto* top = MakeImage("Top", parent, {100, 0}, {100, 100});
    // Runs once the objects are complete, because some of the changes look up Top's image.
    c.setUp(top, parent);
    EXPECT_EQ(EventSystem::TopMost({500, 500}), c.topHit ? top : under) << c.what;
  }
}

// A press lands on the rectangle the canvas lays out, anchors included, scaled from the
// reference resolution to the screen: where a picture of the screen draws it.
TEST_F(EventSystemTest, PressesLandWhereTheLaidOutRectangleIsOnTheScreen) {
  // Twice the reference resolution set below, so one canvas unit covers two screen pixels.
  engine::Screen::SetResolution(3840, 2160);
  auto* canvas = MakeCanvas("Canvas");
  auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
  scaler->uiScaleMode = engine::CanvasScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  auto* corner = GameObject::Create("Corner", canvas->transform());
  auto* rect = corner->AddComponent<engine::RectTransform>();
  rect->anchorMin = rect->anchorMax = {1, 1};  // 100 units in from the upper right corner
  rect->anchoredPosition = {-100, -100};
  rect->sizeDelta = {100, 100};  // units 1770..1870 across, 930..1030 up
  corner->AddComponent<engine::Image>();
  // The image is centred at unit (1920 - 100, 1080 - 100), which is (1820, 980), and so at pixel
  // (3640, 1960). Unit x 1760 is 10 units left of its edge at 1770. Pixel (1820, 980) taken
  // without scaling is unit (910, 490), far from the image.
  EXPECT_EQ(EventSystem::TopMost({2 * 1820, 2 * 980}), corner);
  EXPECT_EQ(EventSystem::TopMost({2 * 1760, 2 * 980}), nullptr);
  EXPECT_EQ(EventSystem::TopMost({1820, 980}), nullptr) << "not at the reference resolution's pixels";
  const engine::Picture picture = engine::CanvasRasterizer::Draw();
  ASSERT_EQ(picture.width, 1920);
  // The picture has the reference size and its rows count from the top, so unit y 980 is row 1079
  // - 980 = 99. The same two points that hit and missed above must differ in colour.
  EXPECT_NE(picture.At(1820, 1079 - 980), picture.At(1760, 1079 - 980));
}

TEST_F(EventSystemTest, AControlWithoutAGraphicIsHitByItsRectangleAndAFilterCanRefuse) {
  auto* canvas = MakeCanvas("Canvas");
  auto* button = GameObject::Create("Button", canvas->transform());
  Place(button, {100, 100});
  // With no graphic on the object, the button's own rectangle is what gets hit.
  button->AddComponent<engine::Button>();
  EXPECT_EQ(EventSystem::TopMost({100, 100}), button);
  // A control whose graphic is off is not hit through its rectangle.
  auto* image = button->AddComponent<engine::Image>();
  image->raycastTarget = false;
  EXPECT_EQ(EventSystem::TopMost({100, 100}), nullptr);
  image->raycastTarget = true;
  EXPECT_EQ(EventSystem::TopMost({100, 100}), button);
  canvas->GetComponent<engine::GraphicRaycaster>()->SetEnabled(false);
  EXPECT_EQ(EventSystem::TopMost({100, 100}), nullptr) << "a canvas without an enabled raycaster takes nothing";
}

TEST_F(EventSystemTest, ATapClicksTheButtonUnderItAndBubblesFromItsLabel) {
  auto* canvas = MakeCanvas("Canvas");
  auto* button = MakeImage("Button", canvas, {300, 300}, {200, 80});
  int clicks = 0;
  button->AddComponent<engine::Button>()->onClick.Subscribe([&] { ++clicks; });
  // Lies over the button's centre without a handler of its own, so it is the element hit while the
  // press and the click go up to the button.
  auto* label = MakeImage("Label", button, {0, 0}, {150, 40});
  // The result keeps these steps apart: hit is the element under the point, pressed and clicked
  // are the objects that took the events. Reached asks about the button although the label was the
  // one hit.
  engine::TapResult tap = EventSystem::Tap(label);
  EXPECT_TRUE(tap.placed);
  EXPECT_EQ(tap.hit, label);
  EXPECT_EQ(tap.pressed, button);
  EXPECT_EQ(tap.clicked, button);
  EXPECT_TRUE(tap.Reached(button));
  EXPECT_EQ(clicks, 1);

  // Not interactable, or in a group that is not: the button takes the tap and does nothing.
  button->GetComponent<engine::Button>()->interactable = false;
  EXPECT_EQ(EventSystem::Tap(button).clicked, button);
  button->GetComponent<engine::Button>()->interactable = true;
  canvas->AddComponent<engine::CanvasGroup>()->interactable = false;
  EventSystem::Tap(button);
  // Still the one click of the first tap. A button that is not interactable is reported as
  // clicked, yet its onClick does not fire.
  EXPECT_EQ(clicks, 1);

  EXPECT_FALSE(EventSystem::Tap(GameObject::Create("NoRect")).placed) << "nothing to aim at";
  EXPECT_EQ(EventSystem::Tap(Vector2{1e9f, 0}).hit, nullptr);
}

TEST_F(EventSystemTest, ATapFlipsAToggleButOneOnInAGroupStaysOn) {
  auto* canvas = MakeCanvas("Canvas");
  auto* group = canvas->AddComponent<engine::ToggleGroup>();
  auto* first = MakeImage("First", canvas, {100, 100}, {80, 80})->AddComponent<engine::Toggle>();
  auto* loose = MakeImage("Loose", canvas, {300, 100}, {80, 80})->AddComponent<engine::Toggle>();
  // Only the first toggle joins the group. The loose one can therefore be turned off by a second
  // tap, while the first stays on.
  first->SetGroup(group);
  EventSystem::Tap(first->gameObject());
  EXPECT_TRUE(first->isOn());
  EventSystem::Tap(first->gameObject());
  EXPECT_TRUE(first->isOn()) << "its group keeps one on";
  EventSystem::Tap(loose->gameObject());
  EventSystem::Tap(loose->gameObject());
  EXPECT_FALSE(loose->isOn()) << "on, then off again";
  loose->interactable = false;
  EventSystem::Tap(loose->gameObject());
  EXPECT_FALSE(loose->isOn());
}

TEST_F(EventSystemTest, ACoveredButtonIsNotPressed) {
  auto* canvas = MakeCanvas("Canvas");
  auto* button = MakeImage("Button", canvas, {300, 300}, {200, 80});
  int clicks = 0;
  button->AddComponent<engine::Button>()->onClick.Subscribe([&] { ++clicks; });
  // On a canvas of order 1, above the button's canvas of order 0, and spanning -200 to 800, so it
  // hides the whole button. It handles no events, and the press still ends there: it does not fall
  // through to the canvas below.
  auto* cover = MakeImage("Cover", MakeCanvas("Over", 1), {300, 300}, {1000, 1000});
  const engine::TapResult tap = EventSystem::Tap(button);
  EXPECT_EQ(tap.hit, cover);
  EXPECT_EQ(tap.clicked, nullptr);
  EXPECT_FALSE(tap.Reached(button));
  EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, AClickNeedsThePressAndReleaseOnOneTarget) {
  auto* canvas = MakeCanvas("Canvas");
  int aClicks = 0, bClicks = 0;
  auto* a = MakeImage("A", canvas, {100, 100}, {100, 100});
  a->AddComponent<engine::Button>()->onClick.Subscribe([&] { ++aClicks; });
  auto* b = MakeImage("B", canvas, {300, 100}, {100, 100});
  b->AddComponent<engine::Button>()->onClick.Subscribe([&] { ++bClicks; });
  // The first argument identifies the pointer and ties its down, moves and up together. A spans x
  // 50 to 150 and B x 250 to 350, so the release at x 300 is on the other button.
  EXPECT_EQ(EventSystem::PointerDown(1, {100, 100}).receiver, a);
  EventSystem::PointerMove(1, {300, 100});
  EventSystem::PointerUp(1, {300, 100});
  EXPECT_EQ(aClicks + bClicks, 0) << "pressed on one, released on the other";
  EventSystem::PointerDown(1, {100, 100});
  // Slips by 4 pixels and stays on A, so press and release have the same target.
  EventSystem::PointerMove(1, {104, 100});
  EXPECT_EQ(EventSystem::PointerUp(1, {104, 100}).receiver, a);
  EXPECT_EQ(aClicks, 1) << "a small slip still clicks";
  EXPECT_FALSE(EventSystem::IsPointerDown(1));
  // The up before has already ended pointer 1, so there is no press left to release and nothing
  // takes the event.
  EXPECT_FALSE(EventSystem::PointerUp(1, {100, 100}).taken()) << "an up of a pointer that is not down";
}

TEST_F(EventSystemTest, ADragPastTheThresholdBeginsMovesAndEndsAndCancelsTheClick) {
  auto* canvas = MakeCanvas("Canvas");
  auto* list = MakeImage("List", canvas, {500, 500}, {600, 600});
  auto* recorder = list->AddComponent<EventRecorder>();
  // The list claims the drag and scroll events, while the row inside it takes clicks through its
  // button.
  recorder->kinds = {PointerEventType::InitializePotentialDrag, PointerEventType::BeginDrag, PointerEventType::Drag,
                     PointerEventType::EndDrag, PointerEventType::Scroll};
  auto* row = MakeImage("Row", list, {0, 0}, {500, 80});
  int clicks = 0;
  row->AddComponent<engine::Button>()->onClick.Subscribe([&] { ++clicks; });
  auto* rowEvents = row->AddComponent<EventRecorder>();
  // The row claims Up alone, so drags and scrolls that start on it go past it to the list.
  rowEvents->kinds = {PointerEventType::Up};

  EventSystem::PointerDown(3, {500, 500});
  EventSystem::PointerMove(3, {500, 505});  // within the threshold
  EXPECT_EQ(recorder->seen, (std::vector<PointerEventType>{PointerEventType::InitializePotentialDrag}));
  // Now 30 pixels from the press and past the threshold. This one move sends the pressed row its
  // Up and gives the list both BeginDrag and the first Drag.
  EventSystem::PointerMove(3, {500, 530});
  EXPECT_EQ(rowEvents->seen, (std::vector<PointerEventType>{PointerEventType::Up})) << "the press is let go";
  EventSystem::PointerMove(3, {500, 540});
  EventSystem::PointerUp(3, {500, 540});
  EXPECT_EQ(recorder->seen, (std::vector<PointerEventType>{PointerEventType::InitializePotentialDrag, PointerEventType::BeginDrag,
                                                           PointerEventType::Drag, PointerEventType::Drag,
                                                           PointerEventType::EndDrag}));
  // The first delta counts from the previous move, not from the press: 530 - 505 = 25. The second
  // is 540 - 530 = 10.
  EXPECT_EQ(recorder->deltas, (std::vector<Vector2>{{0, 25}, {0, 10}}));
  EXPECT_EQ(clicks, 0);
  // The row got its Up when the drag began, so the real release must not send another, and no
  // click follows it.
  EXPECT_EQ(rowEvents->seen.size(), 1u) << "no second up";

  const engine::PointerDelivery scroll = EventSystem::Scroll({500, 500}, {0, -1});
  EXPECT_EQ(scroll.hit, row);
  EXPECT_EQ(scroll.receiver, list) << "the scroll bubbles up to its handler";
  // A scroll amount that is not a number is refused, although the list at this point would take a
  // valid one.
  EXPECT_FALSE(EventSystem::Scroll({500, 500}, {0, NAN}).taken());
}

TEST_F(EventSystemTest, TouchesBecomePointersAndATouchControlCoveredByTheInterfaceIsNotReached) {
  engine::TouchRig rig;
  engine::TouchControl fire;
  fire.name = "Fire";
  fire.center = {1700, 300};
  fire.radius = 60;
  fire.button = "Fire";
  // The test changes the control's view through this reference later on.
  engine::TouchControl& control = rig.Add(fire);
  // The engine is given a pointer to a local object, so it has to be reset before the rig goes out
  // of scope, as the last line of the test does.
  engine::TouchRig::SetActive(&rig);

  auto* hud = MakeCanvas("HUD");
  auto* view = MakeImage("Fire", hud, {1700, 300}, {120, 120});
  // Ties the control to the HUD image at the same place: a press on that image counts as a press
  // on the control, not as one that is covered.
  control.view = view;
  // Order 1 puts the menu above the HUD. Its panel spans x 1500 to 1900 and y 100 to 500, which
  // covers the control's circle of radius 60 completely.
  auto* menu = MakeCanvas("Menu", 1);
  auto* panel = MakeImage("Panel", menu, {1700, 300}, {400, 400});
  auto* events = panel->AddComponent<EventRecorder>();
  events->kinds = {PointerEventType::Down, PointerEventType::Up};

  d.input().TouchDown(7, {1700, 300});
  // The touch turns into a pointer event during a frame, so each down or up is followed by a step
  // before anything is checked.
  d.Step();
  EXPECT_FALSE(rig.GetButton("Fire")) << "the menu's panel covers the control";
  EXPECT_EQ(events->seen, (std::vector<PointerEventType>{PointerEventType::Down})) << "the panel took the press";
  d.input().TouchUp(7);
  d.Step();
  EXPECT_EQ(events->seen, (std::vector<PointerEventType>{PointerEventType::Down, PointerEventType::Up}));

  // With the menu gone the control's own view is the top-most element, so the next touch gets
  // through.
  menu->SetActive(false);
  d.input().TouchDown(8, {1700, 300});
  d.Step();
  EXPECT_TRUE(rig.GetButton("Fire")) << "through its own view";
  d.input().TouchUp(8);
  d.Step();

  // A control that no element shows lies under the whole interface.
  control.view = nullptr;
  // The HUD image is still drawn here but no longer belongs to the control, so it now covers the
  // control like any other element.
  d.input().TouchDown(9, {1700, 300});
  d.Step();
  EXPECT_FALSE(rig.GetButton("Fire"));
  d.input().TouchUp(9);
  d.Step();
  // Removes the last element at this point, so a control without a view can be reached.
  view->SetActive(false);
  d.input().TouchDown(10, {1700, 300});
  d.Step();
  EXPECT_TRUE(rig.GetButton("Fire")) << "nothing of the interface there";
  engine::TouchRig::SetActive(nullptr);
}

}  // namespace event_system_test

// Stands outside the namespace and therefore names the class in full.
KORVANE_DEFINE_TYPE(event_system_test::EventRecorder)
