// The training match's interface on its own, built from the shipped scene's canvas: one
// guide panel at a time with its clip, a name it lacks hides every panel and plays nothing,
// the touch hints and their blocker on real time, the way out of the scene, the content
// check that names what the scene lacks, and the completed-stage record's wire form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "character/equipment/equipment_support.h"
#include "character/player/player_input.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/debug.h"
#include "engine/net/network_writer.h"
#include "engine/prefs/files.h"
#include "engine/scene/scene_document.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"
#include "ui/menus/tutorial_ui.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/ui_sound.h"

namespace tutorial_interface_test {

using Korvane::UI::TutorialTouchControlGuidesManager;
using Korvane::UI::TutorialUI;
using Korvane::UI::UIProbe;

// The shipped scene's interface object, `edit` applied to its JSON first.
void MakeCanvas(const std::function<void(nlohmann::json&)>& edit = {}) {
  // An ASSERT needs a function that returns void, and a failing one leaves only this helper: the
  // test that called it carries on with its next line.
  std::string text;
  ASSERT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/scenes/Tutorial.scene", text));
  nlohmann::json scene = nlohmann::json::parse(text);
  nlohmann::json canvas;
  // The loop doesn't stop at a match, so with two objects of the name the last would win; with
  // none the canvas stays null and the check below reports it.
  for (const auto& object : scene["objects"])
    if (object["name"] == "TutorialCanvas") canvas = object;
  ASSERT_FALSE(canvas.is_null());
  if (edit) edit(canvas);
  engine::SceneDocument document;
  // The document holds this one object, so nothing else of the scene is built and a test that
  // needs more, such as an input receiver, creates it itself.
  ASSERT_TRUE(document.Parse(nlohmann::json{{"objects", {canvas}}}.dump(), "TutorialCanvas"));
  document.Instantiate();
}

// Returns a reference into the canvas, so that edits reach the JSON that is instantiated
// afterwards. A type the canvas lacks throws, which stops a test whose edit would otherwise change
// nothing.
nlohmann::json& Component(nlohmann::json& canvas, const std::string& type) {
  for (auto& component : canvas["components"])
    if (component["type"] == type) return component;
  throw std::runtime_error("no " + type);
}

// Drops the entry of that name from a list field of the component.
void Drop(nlohmann::json& canvas, const std::string& type, const char* list, const std::string& name) {
  // Serves both components, as each names its entries by "guideName". Just the first match goes,
  // and the loop ends there because erasing invalidates the iterator. A name that isn't found
  // leaves the list as it was.
  auto& entries = Component(canvas, type)["fields"][list];
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if ((*it)["guideName"] == name) {
      entries.erase(it);
      return;
    }
}

// Names come in child order. A child whose folder is inactive doesn't count, and a folder that
// isn't found gives the same empty list as one with every child hidden.
std::vector<std::string> ActiveChildren(const char* folder) {
  std::vector<std::string> shown;
  engine::GameObject* parent = UIProbe::Find(std::string("TutorialCanvas/") + folder);
  for (int i = 0; parent && i < parent->transform()->childCount(); ++i) {
    engine::GameObject* child = parent->transform()->GetChild(i)->gameObject();
    if (child->activeInHierarchy()) shown.push_back(child->name());
  }
  return shown;
}

TEST(TutorialInterface, OneGuideAtATimeWithItsClipAndANameItLacksHidesEveryPanel) {
  engine::testing::Driver d;
  MakeCanvas([](nlohmann::json& canvas) {
    // A second panel under the first one's name: only the first shows.
    auto& guides = Component(canvas, "Korvane.UI.TutorialUI")["fields"]["guides"];
    // The added entry borrows the panel of entry 0, while the real Move is entry 1 (it plays clip1
    // below). Using the later entry would therefore show in the panel list as well as in the clip.
    guides.push_back({{"guideName", "Move"}, {"guideObjects", guides[0]["guideObjects"]}});
  });
  d.Step();
  auto* player = Korvane::UI::AudioPlayer::instance();
  ASSERT_NE(player, nullptr);
  // Each clip carries its index in its name, so the clip that plays tells which list entry was
  // used: Shoot plays clip3, so it is entry 3, counted from 0.
  for (int i = 0; i < 22; ++i)
    player->audioItems.push_back({engine::AudioClip::Create("clip" + std::to_string(i), 3)});
  TutorialUI* ui = TutorialUI::instance();
  EXPECT_TRUE(ActiveChildren("Guides").empty()) << "the scene starts with every panel hidden";

  ui->ShowGuide("Shoot");
  EXPECT_EQ(ActiveChildren("Guides"), std::vector<std::string>{"Shoot"});
  EXPECT_EQ(UIProbe::Read("TutorialCanvas/Guides/Shoot/Text").text, "Press the fire button to shoot the targets");
  ASSERT_TRUE(player->source()->clip());
  EXPECT_EQ(player->source()->clip()->name, "clip3") << "the clip of the panel's place in the list";

  // Nothing hides Shoot in between: showing a guide has to close the one before it.
  ui->ShowGuide("Move");
  EXPECT_EQ(ActiveChildren("Guides"), std::vector<std::string>{"Move"});
  EXPECT_EQ(player->source()->clip()->name, "clip1") << "the first guide of the name, not the later one";

  ui->ShowGuide("NoSuchGuide");
  EXPECT_TRUE(ActiveChildren("Guides").empty());
  EXPECT_EQ(player->source()->clip()->name, "clip1") << "nothing else plays";

  // The unknown name has already left no panel open, so one is opened first to give HideAllGuides
  // something to close.
  ui->ShowGuide("Climb");
  ui->HideAllGuides();
  EXPECT_TRUE(ActiveChildren("Guides").empty());
}

TEST(TutorialInterface, ABlockingHintHoldsInputForTwoSecondsOfRealTime) {
  engine::testing::Driver d;
  auto* receiver = engine::GameObject::Create("TouchInput")->AddComponent<Korvane::PlayerInputReceiver>();
  MakeCanvas();
  d.Step();
  // Set by hand before any hint shows, so that a later false can be put down to the blocking hint.
  receiver->allowedToControl = true;
  TutorialTouchControlGuidesManager* hints = TutorialTouchControlGuidesManager::instance();

  hints->ShowTouchControlGuide("Reload", false);
  EXPECT_EQ(ActiveChildren("TouchHints"), std::vector<std::string>{"Reload"});
  EXPECT_FALSE(UIProbe::Read("TutorialCanvas/TouchHintBlocker").active) << "without the blocker";
  EXPECT_TRUE(receiver->allowedToControl);

  hints->ShowTouchControlGuide("Evade", true);
  EXPECT_EQ(ActiveChildren("TouchHints"), std::vector<std::string>{"Evade"});
  EXPECT_TRUE(UIProbe::Read("TutorialCanvas/TouchHintBlocker").active);
  EXPECT_TRUE(UIProbe::Read("TutorialCanvas/TouchHintBackground").active);
  EXPECT_FALSE(receiver->allowedToControl);
  // Both taps go through the button and both are expected to be taken, so what keeps the hint at
  // 1.9 s is the hint's own clock and not a disabled button.
  auto* blocker = UIProbe::Find("TutorialCanvas/TouchHintBlocker")->GetComponent<engine::Button>();
  d.SetTimeScale(0);  // game time stands still: only real time counts
  d.AdvanceRealTime(1.9);
  EXPECT_TRUE(blocker->Click());
  EXPECT_EQ(ActiveChildren("TouchHints"), std::vector<std::string>{"Evade"}) << "a tap at 1.9 s keeps it";
  EXPECT_FALSE(receiver->allowedToControl);
  // 1.9 + 0.2 = 2.1 s since the hint opened, just past the limit. The early tap must not restart
  // the wait, or this second one would come only 0.2 s into it.
  d.AdvanceRealTime(0.2);
  EXPECT_TRUE(blocker->Click());
  EXPECT_TRUE(ActiveChildren("TouchHints").empty());
  EXPECT_FALSE(UIProbe::Read("TutorialCanvas/TouchHintBlocker").active);
  EXPECT_FALSE(UIProbe::Read("TutorialCanvas/TouchHintBackground").active);
  EXPECT_TRUE(receiver->allowedToControl);

  // By code the hint goes at any time.
  hints->ShowTouchControlGuide("Sprint", true);
  // No time has passed since this blocking hint opened, so the two seconds bind the tap alone.
  // Hiding by code gives input back as well.
  hints->HideTouchControlGuides();
  EXPECT_TRUE(ActiveChildren("TouchHints").empty());
  EXPECT_TRUE(receiver->allowedToControl);
  hints->ShowTouchControlGuide("NoSuchHint", false);
  EXPECT_TRUE(ActiveChildren("TouchHints").empty());
}

TEST(TutorialInterface, TheWayOutIsTheHubWhenSignedInElseTheMainMenu) {
  for (const bool signedIn : {true, false}) {
    SCOPED_TRACE(signedIn ? "signed in" : "signed out");
    engine::testing::Driver d;
    // Both ways out are registered as empty scenes, so a wrong choice would load too and show up
    // by name in the check.
    for (const char* name : {"SafeZoneConnectingScene", "MainMenu"}) engine::SceneRegistry::Register(name, [] {});
    MakeCanvas();
    d.Step();
    TutorialUI::instance()->EnterGame(signedIn);
    // The active scene is read after two frames, not straight after the request.
    d.Steps(2);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), signedIn ? "SafeZoneConnectingScene" : "MainMenu");
  }
  engine::testing::Driver d;
  for (const char* name : {"SafeZoneConnectingScene", "MainMenu"}) engine::SceneRegistry::Register(name, [] {});
  MakeCanvas();
  d.Step();
  // Without an argument the method finds out for itself whether someone is signed in.
  TutorialUI::instance()->EnterGame();
  d.Steps(2);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "MainMenu") << "nobody has signed in here";
}

TEST(TutorialInterface, TheContentCheckNamesEveryGuideAndHintTheSceneLacks) {
  {
    // The complete scene has a scope of its own, so its driver and log capture are gone before the
    // second pair is made.
    engine::testing::Driver d;
    engine::LogCapture log;
    MakeCanvas();
    d.Step();
    EXPECT_TRUE(Korvane::UI::CheckTutorialInterface().empty()) << "the shipped scene has them all";
    EXPECT_EQ(log.Count(engine::LogSeverity::Error, "Tutorial interface lacks"), 0u);
  }
  engine::testing::Driver d;
  engine::LogCapture log;
  MakeCanvas([](nlohmann::json& canvas) {
    Drop(canvas, "Korvane.UI.TutorialUI", "guides", "Vault");
    Drop(canvas, "Korvane.UI.TutorialUI", "guides", "ShootFromCrouchCover");
    // Four steps use this hint; it is named once.
    Drop(canvas, "Korvane.UI.TutorialTouchControlGuidesManager", "touchControlGuides", "ExitCover");
  });
  d.Step();
  // The names follow the order in which the course reaches them, guides and hints mixed, and not
  // the order of the drops above: Vault, then leaving cover, then shooting from crouched cover.
  EXPECT_EQ(Korvane::UI::CheckTutorialInterface(),
            (std::vector<std::string>{"guide Vault", "touch hint ExitCover", "guide ShootFromCrouchCover"}));
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "Tutorial interface lacks guide Vault"));
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "Tutorial interface lacks touch hint ExitCover"));
  // What a scene lacks shows nothing when a step asks for it.
  TutorialUI::instance()->ShowGuide("Climb");
  // Climb is open at this point, so the missing Vault has a panel to hide; without it the empty
  // list would prove nothing.
  TutorialUI::instance()->ShowGuide("Vault");
  EXPECT_TRUE(ActiveChildren("Guides").empty());
}

TEST(TutorialInterface, ACompletedStageTravelsAsItsPackedIdentifier) {
  engine::testing::Driver d;
  // GetTutorialStage below looks the identifier up in the installed content.
  equipment_test::DataContent().Install();
  // 1 and 2 are tutorial stages and the others are not. 300000 is above 65535, so an identifier
  // cut to 16 bits on the way would come back changed.
  for (const std::uint32_t id : {1u, 2u, 10u, 999u, 300000u}) {
    SCOPED_TRACE(id);
    engine::NetworkWriter writer;
    Korvane::UI::TutorialStageCompleteInfo{id}.Serialize(writer);
    engine::NetworkWriter packed;
    packed.WritePackedUInt32(id);
    // Comparing whole arrays also rules out extra bytes, such as a length or a type in front of
    // the identifier.
    EXPECT_EQ(writer.ToArray(), packed.ToArray()) << "nothing but the packed identifier";
    const std::vector<std::uint8_t> bytes = writer.ToArray();
    engine::NetworkReader reader(bytes);
    Korvane::UI::TutorialStageCompleteInfo read;
    read.Deserialize(reader);
    EXPECT_EQ(read.id, id);
    // The identifier survives the trip whether or not it names a stage; the lookup is what gives
    // null for the rest.
    EXPECT_EQ(read.GetTutorialStage() != nullptr, id == 1 || id == 2) << "tutorial stages only";
  }
}

}  // namespace tutorial_interface_test
