// The touch controls' hiding reasons, the stored layout applied to the HUD's controls, and the
// layout editor's touches, all on the HUD templates of data/ui.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"
#include "hud_test_support.h"
#include "ui/hud/mobile_input.h"
#include "ui/hud/phase_widgets.h"

namespace {

using Korvane::UI::MobileInputHidingReason;
using Korvane::UI::MobileInputHUDConfig;
using Korvane::UI::MobileInputHUDCustomization;
using Korvane::UI::MobileInputManager;
using Korvane::UI::TouchControlView;

// Loads the HUD with a touch rig but no player and runs one frame, so every test begins with the
// PlayerNotSpawned reason set and the controls hidden. Tests about other reasons have to clear
// that one first.
class HidingReasons : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = hudtest::MakeRig();
    ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
    d.Step();
    manager = MobileInputManager::instance();
    ASSERT_NE(manager, nullptr);
  }
  // Runs before the fixture's members are destroyed, so the active-rig pointer is cleared while
  // the rig still exists.
  void TearDown() override { engine::TouchRig::SetActive(nullptr); }

  engine::testing::Driver d;
  std::unique_ptr<engine::TouchRig> rig;
  MobileInputManager* manager = nullptr;
};

TEST_F(HidingReasons, WithNoPlayerTheControlsHideAtOnceWhenTheManagerFirstRuns) {
  EXPECT_TRUE(manager->IsSet(MobileInputHidingReason::PlayerNotSpawned));
  EXPECT_FALSE(rig->shown());
  // The controls were never meant to be seen here, so the first refresh hides them without playing
  // the animation.
  EXPECT_TRUE(manager->lastRefreshSkippedAnim);
}

TEST_F(HidingReasons, TheReasonsAreASetAndTheControlsShowOnlyWhenItIsEmpty) {
  // Removes the reason left by SetUp. While it stayed in the set, no other request could bring the
  // controls back.
  MobileInputManager::RequestShowMobileInput(MobileInputHidingReason::PlayerNotSpawned, false);
  EXPECT_TRUE(rig->shown());

  // Two hides of one reason are undone by one show.
  MobileInputManager::RequestHideMobileInput(MobileInputHidingReason::Pause, false);
  // The reasons are bits and not counters: setting Pause a second time changes nothing, and the
  // one show below empties the set.
  MobileInputManager::RequestHideMobileInput(MobileInputHidingReason::Pause, false);
  EXPECT_FALSE(rig->shown());
  MobileInputManager::RequestShowMobileInput(MobileInputHidingReason::Pause, false);
  EXPECT_TRUE(rig->shown());
  EXPECT_EQ(manager->mobileInputHidingReasons, 0);

  // The end of the match while dead: showing for the death leaves the end's reason.
  MobileInputManager::RequestHideMobileInput(MobileInputHidingReason::PlayerDead, false);
  MobileInputManager::RequestHideMobileInput(MobileInputHidingReason::GameEnd, true);
  MobileInputManager::RequestShowMobileInput(MobileInputHidingReason::PlayerDead, false);
  EXPECT_FALSE(rig->shown());
  // GameEnd is bit 4. PlayerDead has been cleared, so the whole mask is 16 and the controls stay
  // hidden.
  EXPECT_EQ(manager->mobileInputHidingReasons, 1 << 4);

  // A show for a reason not set changes nothing but refreshes.
  MobileInputManager::RequestShowMobileInput(MobileInputHidingReason::Settings, true);
  EXPECT_EQ(manager->mobileInputHidingReasons, 1 << 4);
  // The show before this one passed false, so true here can come only from a refresh made by this
  // call, even though the mask is the same.
  EXPECT_TRUE(manager->lastRefreshSkippedAnim);
}

TEST_F(HidingReasons, APanelWithAHidingHelperHidesTheControlsWhileItIsOpen) {
  MobileInputManager::RequestShowMobileInput(MobileInputHidingReason::PlayerNotSpawned, false);
  auto* pause = hudtest::At<Korvane::UI::PauseMenuUI>("MatchHUD/Widgets/PauseMenu");
  ASSERT_NE(pause, nullptr);
  // Open and Close change the reason during the call itself; no step is run before the checks.
  pause->Open();
  EXPECT_TRUE(manager->IsSet(MobileInputHidingReason::Pause));
  EXPECT_FALSE(rig->shown());
  pause->Close();
  EXPECT_FALSE(manager->IsSet(MobileInputHidingReason::Pause));
  EXPECT_TRUE(rig->shown());
}

// No HUD is loaded, so no manager exists and the static requests have nowhere to go. They must
// leave the rig alone, and two requests give one log line between them.
TEST(HidingRequests, WithoutAManagerTheRequestsAreIgnored) {
  engine::testing::Driver d;
  auto rig = hudtest::MakeRig();
  MobileInputManager::RequestHideMobileInput(MobileInputHidingReason::Pause, false);
  MobileInputManager::RequestShowMobileInput(MobileInputHidingReason::Pause, false);
  EXPECT_TRUE(rig->shown());
  EXPECT_EQ(hudtest::CountLogs(d.logs(), "touch-control requests are ignored"), 1);
  engine::TouchRig::SetActive(nullptr);
  // Without a rig the bit still changes.
  engine::GameObject::Create("Manager")->AddComponent<MobileInputManager>();
  // Now there is a manager and no active rig. The reason is recorded all the same, so the set of
  // reasons does not depend on having controls to hide.
  MobileInputManager::RequestHideMobileInput(MobileInputHidingReason::Pause, false);
  EXPECT_TRUE(MobileInputManager::instance()->IsSet(MobileInputHidingReason::Pause));
}

// ---- the stored layout

class StoredLayout : public ::testing::Test {
 protected:
  void TearDown() override { engine::TouchRig::SetActive(nullptr); }
  // The HUD made with this preference stored (none: no preference).
  void Load(const std::optional<std::string>& stored) {
    // The preference has to be in place before the template is loaded, because the layout is
    // applied while the HUD starts. With no value given, whatever is already stored stays and is
    // read.
    if (stored) engine::PlayerPrefs::SetString("TouchInputHUDConfig", *stored);
    rig = hudtest::MakeRig();
    ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
    d.Step();
    config = hudtest::At<MobileInputHUDConfig>("MatchHUD/TouchControls");
    ASSERT_NE(config, nullptr);
  }
  engine::Vector3 Position(const char* control) {
    return hudtest::At<TouchControlView>(std::string("MatchHUD/TouchControls/") + control)->transform()->localPosition();
  }
  float Scale(const char* control) {
    return hudtest::At<TouchControlView>(std::string("MatchHUD/TouchControls/") + control)->transform()->localScale().x;
  }
  // The lower edge of the shooting zone as a fraction of the parent's height; the walk zone ends
  // at the same fraction.
  float Split() { return config->shootingZone->anchorMin.y; }

  engine::testing::Driver d;
  std::unique_ptr<engine::TouchRig> rig;
  MobileInputHUDConfig* config = nullptr;
};

// The split is kept within 0.5 to 0.9: 0.3 rises to 0.5, 0.95 drops to 0.9 and 0.62 passes
// unchanged. A layout without the field reads as 0, which the lower limit turns into 0.5.
TEST_F(StoredLayout, TheSplitIsClampedAndAMissingOneReadsAsZero) {
  struct Case {
    std::string stored;
    float split;
  };
  const std::vector<Case> cases = {
      {R"({"shootingZoneAspect":0.3,"controlConfigs":[]})", 0.5f},
      {R"({"shootingZoneAspect":0.95,"controlConfigs":[]})", 0.9f},
      {R"({"shootingZoneAspect":0.62,"controlConfigs":[]})", 0.62f},
      {R"({"controlConfigs":[]})", 0.5f},
  };
  for (const Case& c : cases) {
    engine::PlayerPrefs::SetString("TouchInputHUDConfig", c.stored);
    Load(std::nullopt);
    EXPECT_FLOAT_EQ(Split(), c.split) << c.stored;
    EXPECT_FLOAT_EQ(config->walkZone->anchorMax.y, c.split) << "the walk zone's top follows";
    // Destroyed at once and not at the end of a frame, so the next pass looks up the new HUD and
    // not this one under the same path.
    engine::Object::DestroyImmediate(Korvane::UI::UIProbe::Find("MatchHUD"));
  }
}

// The control's scaled half size counts in the clamp. Fire at scale 2 is 240 wide, so its centre
// stops 120 short of the edge: x 5000 becomes 840 and y -5000 becomes -420. Aim lies well inside
// and keeps its place. The entry whose name matches no control is passed over without harming the
// others.
TEST_F(StoredLayout, PositionsAreClampedIntoTheParentAndScalesApplyUnchanged) {
  Load(R"({"shootingZoneAspect":0.7,"controlConfigs":[
      {"name":"Fire","localPosition":{"x":5000,"y":-5000,"z":0},"localScale":{"x":2,"y":2,"z":2}},
      {"name":"Aim","localPosition":{"x":100,"y":50,"z":0},"localScale":{"x":0.5,"y":0.5,"z":0.5}},
      {"name":"ShootingZone","localPosition":{"x":0,"y":0,"z":0},"localScale":{"x":3,"y":3,"z":3}},
      {"name":"NoSuchControl","localPosition":{"x":1,"y":1,"z":0},"localScale":{"x":1,"y":1,"z":1}}]})");
  // Fire is 120 wide at scale 2 in a 1920 x 1080 parent.
  EXPECT_FLOAT_EQ(Position("Fire").x, 960 - 120);
  EXPECT_FLOAT_EQ(Position("Fire").y, -540 + 120);
  EXPECT_FLOAT_EQ(Scale("Fire"), 2);
  EXPECT_FLOAT_EQ(Position("Aim").x, 100);
  EXPECT_FLOAT_EQ(Scale("Aim"), 0.5f);
  // The shooting zone's entry changes neither its place nor its size.
  EXPECT_FLOAT_EQ(Position("ShootingZone").x, 480);
  // The stored scale of 3 is not applied: the zone's extent comes from the split, not from its
  // entry.
  EXPECT_FLOAT_EQ(Scale("ShootingZone"), 1);
  // The rig's control follows its rectangle (screen pixels: the canvas sits at the centre).
  EXPECT_FLOAT_EQ(rig->Find("Fire")->center.x, 960 + 840);
  // Half the width, 60, times the scale of 2. The rig's hit area grows with the drawn button.
  EXPECT_FLOAT_EQ(rig->Find("Fire")->radius, 120);
}

// Each bad field falls back on its own. The text "left" and the number 1e300, too large for a
// float, leave Fire at its scene position of 700, -300 and scale 1. The entry with a numeric name
// is skipped, and Aim after it is still applied, though it has no scale.
TEST_F(StoredLayout, UnusableValuesAreIgnoredFieldByFieldAndUnreadableTextKeepsTheLayout) {
  Load(R"({"shootingZoneAspect":"high","controlConfigs":[
      {"name":"Fire","localPosition":{"x":"left","y":1e300,"z":0},"localScale":{"x":1e300}},
      {"name":42},
      {"name":"Aim","localPosition":{"x":100,"y":50,"z":0}}]})");
  // A split of the wrong type is not treated like a missing one: it keeps the scene's 0.7, where a
  // missing one would end at 0.5.
  EXPECT_FLOAT_EQ(Split(), 0.7f) << "the scene's split stays";
  EXPECT_FLOAT_EQ(Position("Fire").x, 700);
  EXPECT_FLOAT_EQ(Position("Fire").y, -300);
  EXPECT_FLOAT_EQ(Scale("Fire"), 1);
  EXPECT_FLOAT_EQ(Position("Aim").x, 100);
  EXPECT_FLOAT_EQ(Position("Aim").y, 50);

  // Cleared so that the empty log below speaks for the unreadable text alone and not for the
  // loading before it.
  d.ClearLogs();
  engine::PlayerPrefs::SetString("TouchInputHUDConfig", "{not json");
  config->LoadConfigs();
  EXPECT_FLOAT_EQ(Position("Aim").x, 100) << "what was applied stays";
  EXPECT_TRUE(d.logs().empty()) << "an unreadable layout is ignored silently";
}

TEST_F(StoredLayout, TheStoredFormHasTheFieldsInTheirOrderAndReadsBack) {
  Load(std::nullopt);
  // Both numbers are exact in binary, so the trip through text and back can be compared without
  // rounding concerns.
  config->SetTouchControlPosition(hudtest::At<TouchControlView>("MatchHUD/TouchControls/Fire"), {123.5f, -77.25f, 0});
  config->SaveConfigs();
  // The plain json type of this library sorts keys by name; the ordered one keeps them as written,
  // which the order checks below need.
  const auto json = nlohmann::ordered_json::parse(engine::PlayerPrefs::GetString("TouchInputHUDConfig"));
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"shootingZoneAspect", "controlConfigs"}));
  ASSERT_FALSE(json["controlConfigs"].empty());
  std::vector<std::string> entryKeys;
  for (const auto& [key, value] : json["controlConfigs"][0].items()) entryKeys.push_back(key);
  EXPECT_EQ(entryKeys, (std::vector<std::string>{"name", "localPosition", "localScale"}));
  EXPECT_EQ(json["controlConfigs"].size(), 6u) << "one entry per control, the walk zone's region not among them";

  // Moves the button away in the scene without saving, so the values read afterwards must have
  // come from the stored text.
  config->SetTouchControlPosition(hudtest::At<TouchControlView>("MatchHUD/TouchControls/Fire"), {0, 0, 0});
  config->LoadConfigs();
  EXPECT_FLOAT_EQ(Position("Fire").x, 123.5f);
  EXPECT_FLOAT_EQ(Position("Fire").y, -77.25f);
}

// ---- the layout editor

class LayoutEditor : public ::testing::Test {
 protected:
  // The editor is opened and given one frame, in which it finishes its setup; the selection tests
  // rely on that. The two controls used are the editor's own copies under its content, not those
  // of the match HUD.
  void SetUp() override {
    rig = hudtest::MakeRig();
    ASSERT_TRUE(hudtest::LoadTemplate("ui/TouchLayoutEditor.prefab"));
    editor = MobileInputHUDCustomization::instance();
    ASSERT_NE(editor, nullptr);
    editor->Show();
    d.Step();
    ASSERT_TRUE(editor->customizationInitialized);
    fire = hudtest::At<TouchControlView>("TouchLayoutEditor/Content/TouchControls/Fire");
    aim = hudtest::At<TouchControlView>("TouchLayoutEditor/Content/TouchControls/Aim");
  }
  void TearDown() override { engine::TouchRig::SetActive(nullptr); }
  // The canvas uses screen pixels as world units, so a control's world position can serve directly
  // as a touch position.
  engine::Vector2 ScreenOf(TouchControlView* view) {
    const engine::Vector3 p = view->transform()->position();
    return {p.x, p.y};
  }
  // Down, move and up each get their own frame, so the editor sees every phase of the touch. The
  // distance moved decides whether it counts as a tap or a drag.
  void Tap(TouchControlView* view, float moveBy) {
    const engine::Vector2 at = ScreenOf(view);
    d.input().TouchDown(1, at);
    d.Step();
    d.input().TouchMove(1, {at.x + moveBy, at.y});
    d.Step();
    d.input().TouchUp(1);
    d.Step();
  }
  // The fingers stay level and symmetric around the fire button, so their distance changes while
  // their midpoint does not. Both go down in one frame; from 100 to 200 each moves 50 pixels
  // outwards.
  void Pinch(float startDistance, float endDistance) {
    const engine::Vector2 c = ScreenOf(fire);
    d.input().TouchDown(1, {c.x - startDistance / 2, c.y});
    d.input().TouchDown(2, {c.x + startDistance / 2, c.y});
    d.Step();
    d.input().TouchMove(1, {c.x - endDistance / 2, c.y});
    d.input().TouchMove(2, {c.x + endDistance / 2, c.y});
    d.Step();
    d.input().TouchUp(1);
    d.input().TouchUp(2);
    d.Step();
    d.Step();
  }

  engine::testing::Driver d;
  std::unique_ptr<engine::TouchRig> rig;
  MobileInputHUDCustomization* editor = nullptr;
  TouchControlView* fire = nullptr;
  TouchControlView* aim = nullptr;
};

TEST_F(LayoutEditor, ATouchUnderTheThresholdSelectsAndOneBeyondItDragsTheSelection) {
  // 0.15 cm at 160 dots an inch is about 9.4 pixels.
  Tap(fire, 5);
  EXPECT_EQ(editor->currentTouchControl.Get(), fire);
  const float fireX = fire->transform()->localPosition().x;

  // The drag starts on Aim while Fire is selected, to show that the starting point does not choose
  // what moves.
  const engine::Vector2 at = ScreenOf(aim);
  d.input().TouchDown(1, at);
  d.Step();
  d.input().TouchMove(1, {at.x - 20, at.y});  // becomes a drag; this frame moves nothing
  d.Step();
  d.input().TouchMove(1, {at.x - 50, at.y});
  d.Step();
  d.input().TouchUp(1);
  d.Step();
  EXPECT_EQ(editor->currentTouchControl.Get(), fire) << "a drag keeps the selection";
  // The 20 pixels that turn the touch into a drag are not applied. Only the next move, from -20 to
  // -50, counts, giving 30.
  EXPECT_FLOAT_EQ(fire->transform()->localPosition().x, fireX - 30) << "the selected control follows the drag";
}

// The change is added, not multiplied: new scale = start + 2 x (factor - 1), kept within 0.75 to
// 3. From 1 at factor 2 that is 3; from 1.5 it is 3.5, cut to 3; from 2 at a half it is 1; from 1
// at a half it is 0, raised to 0.75.
TEST_F(LayoutEditor, APinchScalesBy2TimesTheRelativeChangeWithinItsLimits) {
  struct Case {
    float startScale, factor, expected;
  };
  for (const Case& c : std::vector<Case>{{1, 2, 3}, {1.5f, 2, 3}, {2, 0.5f, 1}, {1, 0.5f, 0.75f}}) {
    Tap(fire, 0);
    ASSERT_EQ(editor->currentTouchControl.Get(), fire);
    // Set anew in each pass, since the pinch of the pass before has left its own scale on the
    // button.
    editor->config->SetTouchControlScale(fire, c.startScale);
    Pinch(100, 100 * c.factor);
    EXPECT_FLOAT_EQ(fire->transform()->localScale().x, c.expected) << c.startScale << " x" << c.factor;
  }
}

TEST_F(LayoutEditor, ResetToDefaultReturnsToTheSceneLayoutAndSaveTellsTheLayouts) {
  // Stores a position unlike the default of 700, so the two layouts can be told apart below.
  editor->config->SetTouchControlPosition(fire, {0, 0, 0});
  editor->Save();
  EXPECT_FALSE(editor->content->activeSelf());
  EXPECT_TRUE(engine::PlayerPrefs::HasKey("TouchInputHUDConfig"));

  editor->Show();
  d.Step();
  editor->ResetToDefault();
  EXPECT_FLOAT_EQ(fire->transform()->localPosition().x, 700) << "the default layout, not yet stored";
  // Showing the editor's object again reloads the stored layout.
  editor->gameObject()->SetActive(false);
  editor->gameObject()->SetActive(true);
  d.Step();
  // The stored 0 comes back, which shows that resetting moved the controls without writing the
  // preference.
  EXPECT_FLOAT_EQ(fire->transform()->localPosition().x, 0);
}

// ---- touches through the HUD's canvas

// The HUD's controls overlap (the fire button lies on the shooting zone): a touch reaches the
// control drawn on top, not the one the rig lists first, and none under a covering element.
TEST(HudTouches, ATouchReachesTheTopMostControl) {
  // Touches go through the driver's input and one frame of the event system, so the drawing order
  // decides who gets them.
  engine::testing::Driver d;
  auto rig = hudtest::MakeRig();
  ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
  d.Step();
  // The controls take their places from their views, as the layout sets them up.
  hudtest::At<MobileInputHUDConfig>("MatchHUD/TouchControls")->ForceInit();
  rig->Show(true);  // no soldier in this test: shown by hand
  const auto touch = [&](int finger, engine::Vector2 at) {
    d.input().TouchDown(finger, at);
    d.Step();
  };
  const auto lift = [&](int finger) {
    d.input().TouchUp(finger);
    d.Step();
  };
  const engine::Vector3 fire = hudtest::At<TouchControlView>("MatchHUD/TouchControls/Fire")->transform()->position();
  touch(1, {fire.x, fire.y});
  EXPECT_TRUE(rig->Find("Fire")->pressed());
  EXPECT_FALSE(rig->Find("ShootingZone")->pressed()) << "listed first, but drawn under the button";
  lift(1);
  // The button reaches about 60 pixels from its centre, so 200 above it is clear of the button and
  // still on the shooting zone.
  touch(2, {fire.x, fire.y + 200});
  EXPECT_TRUE(rig->Find("ShootingZone")->pressed()) << "the bare shooting zone";
  lift(2);

  // An element drawn over the HUD (a canvas of a higher order) covers the button.
  auto* over = engine::GameObject::Create("Over");
  over->AddComponent<engine::Canvas>()->sortingOrder = 5;
  // Without a raycaster on this canvas its graphics would take no touches, and the button below
  // would still be pressed.
  over->AddComponent<engine::GraphicRaycaster>();
  auto* panel = engine::GameObject::Create("Panel", over->transform());
  auto* rect = panel->AddComponent<engine::RectTransform>();
  // With both anchors in the corner the anchored position is counted from there, so the button's
  // screen position can be used as it is.
  rect->anchorMin = rect->anchorMax = {0, 0};  // from the screen's lower left
  rect->anchoredPosition = {fire.x, fire.y};
  rect->sizeDelta = {300, 300};
  // The image is the graphic that the touch hits; the rectangle alone would block nothing.
  panel->AddComponent<engine::Image>();
  touch(3, {fire.x, fire.y});
  EXPECT_FALSE(rig->Find("Fire")->pressed());
  EXPECT_FALSE(rig->Find("ShootingZone")->pressed());
  lift(3);
  engine::TouchRig::SetActive(nullptr);
}

}  // namespace
