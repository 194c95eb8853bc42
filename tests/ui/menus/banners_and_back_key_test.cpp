// The start screen's message, the master's notice banner, and the back key's two ways.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/session/network_event_listener.h"
#include "client/session/server_notification.h"
#include "content/localization/localization_message_center.h"
#include "engine/input/input.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "ui/menus/back_key_escape.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/entrance_test_support.h"
#include "ui/menus/startup_message.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/multi_message_dialog.h"
#include "ui/toolkit/probe.h"
#include "ui/menus/install.h"

namespace entrancetest {
namespace {

using Korvane::UI::EscapeManager;
using Korvane::UI::GenericEscapeHandler;

// One press of the back key (the escape key): down in one frame, up in the next.
void PressBackOnce(engine::testing::Driver& d) {
  d.input().PressBack();
  d.Step();
  // The key has to come up again and be seen up for a frame, or a second call would look like one
  // long press.
  d.input().ReleaseBack();
  d.Step();
}

// The session, the server list, the preferred name and the types are all in place before the first
// template loads, because its components may read them as they come up. The preferred name matches
// the only server in the list.
void LoadEntranceTemplateOnly() {
  InstallSession();
  Korvane::KorvaneGameManager::LoadMasterServerListContent(R"({"masterServerInfos":[{"serverNameKey":"A"}]})");
  engine::PlayerPrefs::SetString("PreferredServerName", "A");
  Korvane::ui::menus::RegisterTypes();
  ASSERT_TRUE(LoadTemplate("ui/Dialogs.prefab"));
  ASSERT_TRUE(LoadTemplate("ui/EntranceScreen.prefab"));
  ASSERT_TRUE(LoadTemplate("ui/ServerNotification.prefab"));
}

TEST(StartupMessage, StaysOpaqueFiveSecondsAndFadesHalfASecondOfRealTime) {
  engine::testing::Driver d;
  LoadEntranceTemplateOnly();
  d.SetTimeScale(0);  // a paused game does not hold the message
  const std::string path = "Entrance/StartupMessageHolder/StartupMessage";
  d.Step();
  EXPECT_TRUE(Read(path).active);
  EXPECT_FLOAT_EQ(Read(path + "/Text").alpha, 1);
  // 4.9 s is just inside the five opaque seconds. Step(0) then runs a frame without adding time of
  // its own, so the clock moves only by AdvanceRealTime.
  d.AdvanceRealTime(4.9);
  d.Step(0);
  EXPECT_FLOAT_EQ(Read(path + "/Text").alpha, 1);
  d.AdvanceRealTime(0.35);  // 0.25 s into the fade (the frame adds nothing at time scale 0)
  d.Step(0);
  EXPECT_TRUE(Read(path).active);
  // The clock stands at 4.9 + 0.35 = 5.25 s, halfway through the half-second fade, so half of the
  // opacity is left.
  EXPECT_NEAR(Read(path + "/Text").alpha, 0.5f, 0.05f);
  // This brings the clock to 5.55 s, past the fade's end at 5.5 s, where the message is switched
  // off and not just left invisible.
  d.AdvanceRealTime(0.3);
  d.Step(0);
  EXPECT_FALSE(Read(path).active);
}

TEST(StartupMessage, AClientThatLostTheMasterShowsTheDisconnectionInstead) {
  engine::testing::Driver d;
  Korvane::NetworkEventListener::Initialize();
  // The session saw a drop the player did not ask for.
  Korvane::NetworkEventListener::instance().OnDisconnected();
  ASSERT_TRUE(Korvane::NetworkEventListener::nonManuallyDisconnected());
  // The screen loads after the drop is recorded, since it chooses between the message and the
  // disconnection when it comes up.
  LoadEntranceTemplateOnly();
  d.Step();
  EXPECT_FALSE(Read("Entrance/StartupMessageHolder/StartupMessage").active);
  EXPECT_TRUE(ErrorShown());
  EXPECT_EQ(ErrorText(), "Disconnected From Server");
}

TEST(ServerNotificationBanner, ShowsAPushForItsTimeAndASecondRenewsIt) {
  engine::testing::Driver d;
  LoadEntranceTemplateOnly();
  d.Step();
  const std::string content = "ServerNotification/Content";
  // What the session hands the banner for a 6000 push.
  Korvane::ServerNotification::ShowNotification("", 15);
  Korvane::ServerNotification::ShowNotification("Maintenance at noon", 0);
  d.Step();
  // Both pushes above were refused, the first for its empty text in spite of its 15 s, the second
  // for its zero time in spite of its text.
  EXPECT_FALSE(KorvaneUI::ServerNotification::IsShowing()) << "an empty text or no time changes nothing";
  EXPECT_FALSE(Read(content).active);

  Korvane::ServerNotification::ShowNotification("Maintenance at <b>noon</b>", 15);
  d.Steps(10, 0.1);  // past the 0.3 s fade-in
  EXPECT_TRUE(Read(content).active);
  EXPECT_FLOAT_EQ(Read("ServerNotification").alpha, 1);
  EXPECT_EQ(Read(content + "/Text").text.find("<b>"), std::string::npos) << "shown as plain text";
  d.Steps(40, 0.1);  // 5 s in
  Korvane::ServerNotification::ShowNotification("Maintenance at one", 15);
  // The clock is now 14.5 s after the second push but 19.5 s after the first. Had the second push
  // only changed the text, the banner would have gone at 15 s.
  d.Steps(145, 0.1);  // 14.5 s after the second
  EXPECT_TRUE(KorvaneUI::ServerNotification::IsShowing());
  EXPECT_FLOAT_EQ(Read("ServerNotification").alpha, 1);
  EXPECT_EQ(Read(content + "/Text").text, "Maintenance at one");
  // One more second makes 15.5 s since the second push, which covers the 15 s shown and the 0.3 s
  // fade.
  d.Steps(10, 0.1);  // past 15 s: fading out over 0.3 s
  EXPECT_FALSE(KorvaneUI::ServerNotification::IsShowing());
  EXPECT_FALSE(Read(content).active);
}

TEST(BackKey, OnePressClosesEveryOpenDialogAndNoPanel) {
  engine::testing::Driver d;
  ASSERT_TRUE(LoadTemplate("ui/Dialogs.prefab"));
  int panelCloses = 0;
  // The counter stands in for an open panel: it goes up each time the back key is passed on to the
  // panels.
  auto token = AndriodBackButtonDetector::OnAndriodPanelBackAction().Subscribe([&] { ++panelCloses; });
  Korvane::UI::ErrorDialog::instance()->Show("one", {});
  Korvane::UI::NoticeDialog::instance()->Show("two", {});
  PressBackOnce(d);
  EXPECT_FALSE(ErrorShown());
  EXPECT_FALSE(Shown("Dialogs/NoticeDialog/Content"));
  // The press that closed the dialogs was used up by them. A panel underneath must not close with
  // the same press.
  EXPECT_EQ(panelCloses, 0);
  // With no dialog open the panels get the key.
  PressBackOnce(d);
  EXPECT_EQ(panelCloses, 1);
  // The handler holds a reference to the local panelCloses, and the event is reached through a
  // static function, so it has to be removed before the test returns.
  AndriodBackButtonDetector::OnAndriodPanelBackAction().Unsubscribe(token);
}

TEST(EscapeKey, OnlyTheHighestPriorityHandlerThatCanActActs) {
  engine::testing::Driver d;
  engine::GameObject::Create("EscapeManager")->AddComponent<EscapeManager>();
  std::vector<int> acted;
  auto make = [&](int priority, bool can) {
    auto* object = engine::GameObject::Create("Handler" + std::to_string(priority));
    // The object is inactive while the handler is added and set up. The handler registers when it
    // becomes active, so by then its priority and its answer must be in place.
    object->SetActive(false);
    auto* handler = object->AddComponent<GenericEscapeHandler>();
    handler->priority = priority;
    handler->canHandleEscape = can;
    // The list is captured by reference so that all handlers write to the same one. The priority
    // is captured by value because the parameter is gone once make returns.
    handler->escapeEvent.Subscribe([&acted, priority] { acted.push_back(priority); });
    object->SetActive(true);
    return handler;
  };
  make(1, true);
  auto* five = make(5, false);
  make(3, true);
  d.Step();
  // The handler that cannot act is registered as well. Whether it can act is asked at the key
  // press, not at registration.
  ASSERT_EQ(EscapeManager::instance()->escapeHandlers().size(), 3u);
  PressBackOnce(d);
  // Priority 5 comes first but cannot act, so it is passed over. Priority 3 acts and ends the
  // search, and priority 1 is never reached.
  EXPECT_EQ(acted, std::vector<int>{3});

  // Hidden and shown again: registered once.
  five->gameObject()->SetActive(false);
  EXPECT_EQ(EscapeManager::instance()->escapeHandlers().size(), 2u);
  five->gameObject()->SetActive(true);
  five->gameObject()->SetActive(false);
  five->gameObject()->SetActive(true);
  // Handler 5 has been hidden and shown twice by now. If hiding did not remove its entry, or
  // showing added a second one, the count would not be back at three.
  EXPECT_EQ(EscapeManager::instance()->escapeHandlers().size(), 3u);
}

TEST(EscapeKey, AHandlerWithoutAManagerWarns) {
  engine::testing::Driver d;
  // This scene has no EscapeManager, so the handler finds nothing to register with and must say so
  // instead of failing silently.
  engine::GameObject::Create("Handler")->AddComponent<GenericEscapeHandler>();
  d.Step();
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Warning, GenericEscapeHandler::kNoManagerWarning));
}

TEST(BackKey, TheStartSceneAsksBeforeLeavingWhenTheEntranceHasNothingOpen) {
  engine::testing::Driver d;
  InstallSession();
  Korvane::KorvaneGameManager::LoadMasterServerListContent(R"({"masterServerInfos":[{"serverNameKey":"A"}]})");
  engine::PlayerPrefs::SetString("PreferredServerName", "A");
  LoadEntranceScreen();
  d.Step();
  // An open error dialog would take the first back press and shift every step below by one.
  ASSERT_FALSE(ErrorShown());
  auto* entrance = Korvane::UI::KorvaneSafeZoneEntrance::instance();
  // The account panel open: the entrance steps back to the sign-in methods itself.
  entrance->OpenLoginPanel();
  PressBackOnce(d);
  EXPECT_TRUE(Shown("Entrance/LoginMethods"));
  EXPECT_FALSE(Shown("Entrance/AccountPanels"));
  // The entrance used up this press by stepping back, so the leaving question must wait for the
  // next one.
  EXPECT_FALSE(Shown("Dialogs/CommonConfirmDialog/Content"));
  // Nothing open: the leaving question.
  PressBackOnce(d);
  EXPECT_TRUE(Shown("Dialogs/CommonConfirmDialog/Content"));
  EXPECT_EQ(Read("Dialogs/CommonConfirmDialog/Content/Title").text,
            LocalizationMessageCenter::LeavingGameString());
}

TEST(Introduction, TheSkipButtonLeavesForTheMainMenuWhenNotSignedIn) {
  engine::testing::Driver d;
  InstallSession();
  engine::SceneRegistry::Register("MainMenu", engine::SceneRegistry::Builder(&NoScene));
  Korvane::ui::menus::RegisterTypes();
  auto* object = engine::GameObject::Create("Introduction");
  // The component is added while its object is inactive so that skipButton is set before it starts
  // and looks for its button.
  object->SetActive(false);
  auto* skip = engine::GameObject::Create("Skip")->AddComponent<engine::Button>();
  auto* intro = object->AddComponent<KorvaneUI::Introduction>();
  intro->skipButton = engine::Ref<engine::Button>(skip);
  object->SetActive(true);
  d.Step();
  EXPECT_NE(engine::SceneManager::GetActiveScene().name(), "MainMenu") << "no animator: it waits";
  skip->Click();
  // An impatient second click before the next frame must not disturb the change of scene already
  // under way.
  skip->Click();
  d.Step();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "MainMenu");
}

// The entrance sends a new player to the shipped introduction scene; it has no animation of
// its own, so its skip button goes on.
TEST(Introduction, TheShippedSceneGoesOnThroughItsSkipButton) {
  engine::testing::Driver d;
  InstallSession();
  Korvane::ui::menus::RegisterTypes();
  engine::SceneRegistry::Register("MainMenu", engine::SceneRegistry::Builder(&NoScene));
  engine::SceneRegistry::RegisterFolder(std::string(KORVANE_DATA_DIR) + "/scenes");
  // The capture starts right before the load, so errors logged by the set-up above do not count
  // against the shipped scene.
  engine::LogCapture log;
  engine::SceneManager::LoadScene("Introduction");
  d.Step();
  ASSERT_EQ(engine::SceneManager::GetActiveScene().name(), "Introduction");
  for (const auto& line : log.lines()) EXPECT_NE(line.severity, engine::LogSeverity::Error) << line.text;
  auto* skip = Korvane::UI::UIProbe::Find("Introduction/SkipButton");
  ASSERT_NE(skip, nullptr);
  // Click reports whether the button took the press, so a skip button that is present but disabled
  // fails here and not at the scene check.
  ASSERT_TRUE(skip->GetComponent<engine::Button>()->Click());
  d.Step();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "MainMenu") << "not signed in: back to the main menu";
}

}  // namespace
}  // namespace entrancetest
