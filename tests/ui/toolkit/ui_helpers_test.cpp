// The interface helpers and the small widgets.

#include <optional>
#include <string>
#include <vector>

#include "content/localization/localization_table.h"
#include "content/localization/localize.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/event_system.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/sorted_graphic_raycaster.h"
#include "ui/toolkit/ui_helpers.h"

namespace uihelperstest {
namespace {

using namespace Korvane::UI;

// Checks the static text and list helpers, the small widgets, the back button and the pointer
// helpers, each in a scene built under its own driver. Helpers called directly are checked at
// once, while widgets that react to other objects are checked after the driver steps, because they
// pick up a change during an update. Tests that need translations reset the shared localization
// table first. Values that could be reached by accident are changed between checks, so that a
// stale result differs from a fresh one.
TEST(UIHelpers, IsEqualListComparesCountsOfAnyTwoKindsAndLogsOneLineWhenTheyDiffer) {
  engine::testing::Driver d;
  const std::vector<std::string> titles{"Damage", "Range", "Rate"};
  EXPECT_TRUE(UIExtensions::isEqualList(titles, std::vector<float>{1, 2, 3}));
  EXPECT_TRUE(d.logs().empty());
  EXPECT_FALSE(UIExtensions::isEqualList(titles, std::vector<int>{1, 2}));
  ASSERT_EQ(d.logs().size(), 1u);
  EXPECT_EQ(d.logs()[0].severity, engine::LogSeverity::Error);
  EXPECT_EQ(d.logs()[0].text, "two list not Equal || Source3 Compare2");
}

TEST(UIHelpers, TextAlphaActiveChildrenCachedDigitsAndComponents) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Label");
  auto* text = object->AddComponent<engine::Text>();
  text->color = {0.2f, 0.4f, 0.6f, 1};
  // The alpha argument is on a 0 to 255 scale while the colour stores 0 to 1: 128 / 255 is about
  // 0.502. The other channels must keep their values.
  UIExtensions::ChangeTextAlpha(text, 128);
  EXPECT_NEAR(text->color.a, 0.502f, 1e-3f);
  EXPECT_FLOAT_EQ(text->color.g, 0.4f);

  // The answer depends on a child being active, not merely present: false with no children, true
  // with a shown child, false again once it is hidden. A null transform counts as having none.
  EXPECT_FALSE(UIExtensions::hasActiveChild(object->transform()));
  auto* child = engine::GameObject::Create("Child", object->transform());
  EXPECT_TRUE(UIExtensions::hasActiveChild(object->transform()));
  child->SetActive(false);
  EXPECT_FALSE(UIExtensions::hasActiveChild(object->transform()));
  EXPECT_FALSE(UIExtensions::hasActiveChild(nullptr));

  const std::string& seven = UIUtility::GetCachedDigitString(7);
  EXPECT_EQ(&seven, &UIUtility::GetCachedDigitString(7));
  EXPECT_EQ(UIUtility::GetCachedDigitString(-42), "-42");
  // The reference to the string for 7 is held while hundreds of further values enter the cache.
  // Storage that relocated its strings as it grew would leave that reference stale.
  for (int i = 0; i < 500; ++i) UIUtility::GetCachedDigitString(i);
  EXPECT_EQ(&seven, &UIUtility::GetCachedDigitString(7)) << "the strings never move";
  // Starts empty so the first call writes whatever the value. Later calls compare the new value
  // with this one, not with the label, which is why text changed from outside survives a repeated
  // 30 and is replaced by 29.
  std::optional<int32_t> last;
  UIUtility::SetDigitText(text, 30, last);
  EXPECT_EQ(text->text, "30");
  text->text = "changed";
  UIUtility::SetDigitText(text, 30, last);
  EXPECT_EQ(text->text, "changed") << "the same value is not written again";
  UIUtility::SetDigitText(text, 29, last);
  EXPECT_EQ(text->text, "29");

  EXPECT_TRUE(HasComponent<engine::Text>(object));
  EXPECT_FALSE(HasComponent<engine::Button>(object));
  // Immediate destruction is needed because the next line looks for the component without stepping
  // a frame.
  engine::Object::DestroyImmediate(text);
  EXPECT_FALSE(HasComponent<engine::Text>(object));
}

TEST(Widgets, AMarqueeLoopsItsObjectsLikeAConveyor) {
  engine::testing::Driver d;
  auto* strip = engine::GameObject::Create("Strip");
  // The strip stays inactive until its items are listed, since the loop's limits are worked out
  // from them when it is activated.
  strip->SetActive(false);
  auto* marquee = strip->AddComponent<UIMarquee>();
  for (float x : {0.0f, 200.0f, 400.0f}) {
    auto* rect = engine::GameObject::Create("Item", strip->transform())->AddComponent<engine::RectTransform>();
    rect->anchoredPosition = {x, 0};
    rect->sizeDelta = {200, 50};
    marquee->marqueeObjects.emplace_back(rect);
  }
  strip->SetActive(true);
  // The limits follow from the items: the leftmost position minus its width, 0 - 200 = -200, and
  // the position of the last item, 400.
  EXPECT_FLOAT_EQ(marquee->minPos, -200);
  EXPECT_FLOAT_EQ(marquee->maxPos, 400);
  auto* first = marquee->marqueeObjects[0].Get();
  d.Steps(66, 0.1);  // 6.6 s: 198 units
  EXPECT_NEAR(first->anchoredPosition.x, -198, 0.5f);
  // At 30 units a second one more step of 0.1 s moves 3 units, from -198 to -201, which passes the
  // limit. The item lands on 400 itself; carrying the extra unit over would give 399 and miss the
  // tolerance.
  d.Steps(1, 0.1);
  EXPECT_NEAR(first->anchoredPosition.x, 400, 0.5f) << "reached -200 and jumped to the end";
}

TEST(Widgets, ColorAlphaFollowingShowsWithItsTargetAtAShareOfItsOpacity) {
  engine::testing::Driver d;
  auto* target = engine::GameObject::Create("Target")->AddComponent<engine::Image>();
  auto* object = engine::GameObject::Create("Shadow");
  auto* own = object->AddComponent<engine::Image>();
  // Set before the follower is added, so that 0.8 is in place as the opacity to be scaled.
  own->color.a = 0.8f;
  auto* follow = object->AddComponent<ColorAlphaFollowing>();
  follow->targetUI = engine::Ref<engine::Image>(target);
  EXPECT_FALSE(own->enabled());
  d.Step();
  EXPECT_TRUE(own->enabled());
  target->color.a = 0.5f;
  d.Step();
  // The result is the product of the image's own starting opacity and the target's: 0.8 * 0.5 =
  // 0.4.
  EXPECT_NEAR(own->color.a, 0.4f, 1e-6f);
  target->SetEnabled(false);
  d.Step();
  EXPECT_FALSE(own->enabled());
}

TEST(Widgets, AntiEnableHidesItsTargetWhileAnyOtherIsShown) {
  engine::testing::Driver d;
  auto* target = engine::GameObject::Create("Hint");
  auto* a = engine::GameObject::Create("PanelA");
  auto* b = engine::GameObject::Create("PanelB");
  a->SetActive(false);
  b->SetActive(false);
  // The widget sits on an object of its own, so hiding the target does not stop the updates that
  // have to show it again.
  auto* anti = engine::GameObject::Create("Anti")->AddComponent<AntiEnable>();
  anti->target = engine::Ref<engine::GameObject>(target);
  anti->antiTargets = {engine::Ref<engine::GameObject>(a), engine::Ref<engine::GameObject>(b)};
  d.Step();
  EXPECT_TRUE(target->activeSelf());
  // One shown panel out of two is enough to hide the target, and it returns only when both are
  // hidden.
  b->SetActive(true);
  d.Step();
  EXPECT_FALSE(target->activeSelf());
  b->SetActive(false);
  d.Step();
  EXPECT_TRUE(target->activeSelf());
}

TEST(Widgets, AutoSymbolDisplayerCyclesItsSymbolsAfterTheTranslatedMessage) {
  engine::testing::Driver d;
  auto& table = Korvane::LocalizationTable::instance();
  table.Reset({"English"});
  table.SetTerm("Connecting", {"Connecting to server"});
  auto* object = engine::GameObject::Create("Status");
  // Kept inactive until the text and message are assigned, because activation already touches the
  // label: it clears "old" before any symbol step is shown.
  object->SetActive(false);
  auto* text = object->AddComponent<engine::Text>();
  text->text = "old";
  auto* dots = object->AddComponent<AutoSymbolDisplayer>();
  dots->text = engine::Ref<engine::Text>(text);
  dots->message = "Connecting";
  object->SetActive(true);
  EXPECT_EQ(text->text, "");
  std::vector<std::string> shown;
  // Samples are taken only on steps where the timer has just returned to zero, so the test does
  // not depend on the exact interval. The cap of 40 steps, or 4 simulated seconds, ends the loop
  // if the display never advances.
  for (int i = 0; i < 40 && shown.size() < 4; ++i) {
    d.Step(0.1);
    if (dots->countTime == 0) shown.push_back(text->text);  // it just showed the next step
  }
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown[0], "Connecting to server");
  EXPECT_EQ(shown[1], "Connecting to server.");
  EXPECT_EQ(shown[2], "Connecting to server..");
  // The fourth sample equals the first, so the cycle has three stages: no symbol, one, two.
  EXPECT_EQ(shown[3], "Connecting to server");
  object->SetActive(false);
  EXPECT_EQ(text->text, "");
}

TEST(Widgets, TheBackButtonHandlerClicksItsButtonWhileEnabledAndDialogsComeFirst) {
  engine::testing::Driver d;
  engine::GameObject::Create("Detector")->AddComponent<AndriodBackButtonDetector>();
  auto* object = engine::GameObject::Create("CloseShop");
  int clicks = 0, panelBacks = 0;
  auto* button = object->AddComponent<engine::Button>();
  button->onClick.Subscribe([&] { ++clicks; });
  auto* handler = object->AddComponent<Utilities::AndriodBackButtonHandler>();
  ASSERT_EQ(handler->button(), button);
  auto token = AndriodBackButtonDetector::OnAndriodPanelBackAction().Subscribe([&] { ++panelBacks; });
  // The release gets a step of its own so the key is seen as up before the next press; otherwise a
  // second call could look like one long hold.
  auto back = [&] {
    d.input().PressBack();
    d.Step();
    d.input().ReleaseKey(engine::KeyCode::Escape);
    d.Step();
  };
  back();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(panelBacks, 0);
  // With the handler disabled the same press no longer reaches the button and goes to the panel
  // action instead. While enabled, the handler kept that action from being raised.
  handler->SetEnabled(false);
  back();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(panelBacks, 1);
  // The action is reached through a static accessor and the callback holds a reference to a local
  // counter, so a subscription left behind would refer to a variable that no longer exists.
  AndriodBackButtonDetector::OnAndriodPanelBackAction().Unsubscribe(token);
  auto* disabler = object->AddComponent<KorvaneUI::Disabler>();
  disabler->Disable();
  EXPECT_FALSE(object->activeSelf());
}

TEST(UIHelpers, LocalizedTextsGoThroughTheirBindingOnlyWhenTheTermHasATranslation) {
  engine::testing::Driver d;
  auto& table = Korvane::LocalizationTable::instance();
  table.Reset({"English", "German"});
  table.SetTerm("Buy", {"Buy", "Kaufen"});
  auto* bound = engine::GameObject::Create("Bound")->AddComponent<engine::Text>();
  auto* localize = bound->gameObject()->AddComponent<Korvane::Localize>();
  auto* plain = engine::GameObject::Create("Plain")->AddComponent<engine::Text>();
  // Only this label has a binding. For it the helper sets the binding's term, while the plain
  // label receives the translated text once and does not follow later language changes.
  UIExtensions::SetLocalizeText(bound, "Buy");
  UIExtensions::SetLocalizeText(plain, "Buy");
  EXPECT_EQ(UIProbe::Read("Bound").text, "Buy");
  EXPECT_EQ(localize->term(), "Buy");
  table.SetCurrentLanguage("German");
  EXPECT_EQ(UIProbe::Read("Bound").text, "Kaufen") << "the binding follows the language";
  EXPECT_EQ(UIProbe::Read("Plain").text, "Buy");
  UIExtensions::SetLocalizeText(bound, "Sell");  // no translation: plain text, even with a binding
  EXPECT_EQ(UIProbe::Read("Bound").text, "Sell");
  // The untranslated "Sell" was written straight to the label, so the binding still carries its
  // earlier term.
  EXPECT_EQ(localize->term(), "Buy");

  auto* field = engine::GameObject::Create("Password")->AddComponent<engine::InputField>();
  EXPECT_TRUE(UIExtensions::isTextEmpty(field));
  // A single space counts as content, so the check does not trim. A null field counts as empty.
  field->text = " ";
  EXPECT_FALSE(UIExtensions::isTextEmpty(field));
  EXPECT_TRUE(UIExtensions::isTextEmpty(nullptr));
}

TEST(UIHelpers, TheOutlineTakesItsColourFromWhetherItsControlTakesInput) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("BuyButton");
  auto* button = object->AddComponent<engine::Button>();
  auto* outline = object->AddComponent<engine::Outline>();
  auto* nicer = object->AddComponent<KorvaneUI::NicerOutlineColor>();
  nicer->target = engine::Ref<engine::Selectable>(button);
  nicer->interactableColor = engine::Color::green;
  nicer->notInteractableColor = engine::Color::grey;
  d.Step(0.02);
  EXPECT_EQ(outline->effectColor, engine::Color::green);
  button->interactable = false;
  d.Step(0.02);
  EXPECT_EQ(outline->effectColor, engine::Color::grey);
  // The outline is written when the control's interactable state changes, not on every update, so
  // a colour set from outside stays while that state is the same.
  outline->effectColor = engine::Color::red;  // unchanged state: left alone
  d.Step(0.02);
  EXPECT_EQ(outline->effectColor, engine::Color::red);
}

TEST(UIHelpers, RemoveAlphaCopiesTheCamerasImageThroughItsMaterial) {
  engine::testing::Driver d;
  auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
  auto* effect = camera->gameObject()->AddComponent<RemoveAlpha>();
  effect->material = std::make_shared<engine::Material>();
  effect->material->shader = "Hidden/RemoveAlpha";
  // The render record is shared, so it is cleared to make sure the single blit counted below comes
  // from this render.
  engine::RenderRecord::current().Clear();
  camera->Render();
  const auto& blits = engine::RenderRecord::current().blits();
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].shader, "Hidden/RemoveAlpha");
  EXPECT_EQ(blits[0].destination.texture, nullptr) << "the last effect writes the screen";
}

// ---- the event system's helpers

// A canvas with one full-screen-sized image under the given raycaster.
template <class R>
R* LayerWithImage(const char* name, int canvasOrder) {
  auto* object = engine::GameObject::Create(name);
  object->AddComponent<engine::Canvas>()->sortingOrder = canvasOrder;
  auto* raycaster = object->AddComponent<R>();
  auto* image = engine::GameObject::Create(std::string(name) + "Image", object->transform());
  auto* rect = image->AddComponent<engine::RectTransform>();
  // Equal minimum and maximum anchors make the rectangle a fixed size instead of stretching with
  // its parent, so the position and size below are plain screen coordinates under this canvas.
  rect->anchorMin = rect->anchorMax = {0, 0};  // from the screen's lower left
  rect->anchoredPosition = {500, 500};
  rect->sizeDelta = {400, 400};
  image->AddComponent<engine::Image>();
  return raycaster;
}

// The raycasters' priority decides before their canvases' sorting orders and hierarchy order.
TEST(SortedRaycaster, TheHigherSortOrderTakesThePointerWhateverTheCanvases) {
  engine::testing::Driver d;
  // The canvas orders are set against the expected result: by canvas alone Low, at 5, would beat
  // High, at -5. Only the raycaster's own order of 1 against the default 0 puts High first.
  auto* high = LayerWithImage<Korvane::SortedGraphicRaycaster>("High", -5);
  auto* low = LayerWithImage<Korvane::SortedGraphicRaycaster>("Low", 5);
  high->sortOrder = 1;
  EXPECT_EQ(high->sortOrderPriority(), 1);
  EXPECT_EQ(low->sortOrderPriority(), 0);
  std::vector<engine::GameObject*> hits;
  engine::EventSystem::RaycastAll({500, 500}, hits);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]->name(), "HighImage");
  // A changed order takes effect on the very next raycast, with no step in between.
  low->sortOrder = 2;
  EXPECT_EQ(engine::EventSystem::TopMost({500, 500})->name(), "LowImage");
  // A plain raycaster of an overlay canvas stands at its canvas's sorting order.
  LayerWithImage<engine::GraphicRaycaster>("Plain", 3);
  // Both kinds of priority share one scale: the canvas order of 3 beats the sort order of 2 on
  // Low.
  EXPECT_EQ(engine::EventSystem::TopMost({500, 500})->name(), "PlainImage");
}

TEST(SortedRaycaster, AClickDetectorIsHeldExactlyWhileAPointerIsDownOnIt) {
  engine::testing::Driver d;
  auto* raycaster = LayerWithImage<engine::GraphicRaycaster>("Layer", 0);
  auto* detector = engine::GameObject::Find("Layer/LayerImage")->AddComponent<Korvane::UI::ClickEventDetector>();
  (void)raycaster;
  engine::EventSystem::PointerDown(1, {450, 450});
  EXPECT_TRUE(detector->clickDownState());
  // The release carries the same pointer id as the press, and that links it to the detector
  // although (900, 900) is away from the image.
  engine::EventSystem::PointerUp(1, {900, 900});
  EXPECT_FALSE(detector->clickDownState()) << "released elsewhere";
}

}  // namespace
}  // namespace uihelperstest
