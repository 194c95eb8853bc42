// The older menu flow's panels of data/legacy: the account screen's states, the multiplayer
// panel's pages and loading message, and the ready toggle. The logo screen's wait for the
// master runs in the clan senders' road, against the real master.

#include <cmath>
#include <string>

#include "../toolkit/toolkit_test_support.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/render/video_player.h"
#include "engine/services/services.h"
#include "engine/ui/ui.h"
#include "client/playerdata/player_data_manager.h"
#include "ui/legacy/character_choice.h"
#include "ui/legacy/legacy_menu.h"

namespace legacyflowtest {
namespace {

using Korvane::UI::UIProbe;

// False when the object is missing, when it has no button, or when the button does not accept the
// click. Asserting on the result therefore keeps a wrong path from passing unnoticed.
bool Click(const std::string& path) {
  engine::GameObject* object = UIProbe::Find(path);
  auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
  return button && button->Click();
}

// Each test gets its own driver and a freshly loaded flow. The manager is read after one frame,
// and a failed assertion here keeps the test body from running.
class LegacyFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyFlow.prefab"));
    d.Step();
    manager = PanelManager::instance();
    ASSERT_NE(manager, nullptr);
  }
  engine::testing::Driver d;
  PanelManager* manager = nullptr;
};

TEST_F(LegacyFlow, NotSignedInTheStartPanelShowsTheMovieAndAClickGoesToTheLogo) {
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/Start").active) << "the scene starts on the start panel";
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/Start/Movie").active);
  engine::PointerEventData click;
  // The handler is called directly with a default event, so this covers the panel's reaction and
  // not how a pointer finds its target.
  UIProbe::Find("LegacyFlow/Start")->GetComponent<StartPanel>()->OnPointerEvent(engine::PointerEventType::Click, click);
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/StartLogo").active);
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/Start").active);
}

TEST_F(LegacyFlow, TheLogoStartsTheMenuMusicAndTheAccountScreenKeepsAPieceAlreadyPlaying) {
  // The content build packs the clips; the template names them.
  const auto theme = engine::AudioClip::Create("MenuTheme", 120);
  // Both panels get the same clip before either opens, so the account screen finds its own piece
  // already playing.
  UIProbe::Find("LegacyFlow/StartLogo")->GetComponent<StartLogoPanel>()->audioClip = theme;
  auto* account = UIProbe::Find("LegacyFlow/Account")->GetComponent<AccountOperationPanel>();
  account->otherClip = theme;
  engine::AudioSource* music = UIProbe::Find("LegacyFlow/Music")->GetComponent<engine::AudioSource>();

  manager->OpenStartLogoPanel();
  ASSERT_EQ(music->clip(), theme);
  EXPECT_TRUE(music->isPlaying());
  d.Steps(30);
  // The number of play events is the evidence here: a restarted source would also report that it
  // is playing, so that flag alone could not show a restart.
  const int plays = d.audio().Count(engine::AudioEventKind::Play, music);
  manager->OpenAccountOperationPanel();
  d.Step();
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play, music), plays) << "the piece is not restarted";
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(LegacyFlow, TheLogoScreenWithoutAMasterConnectionWaitsAndIgnoresClicks) {
  manager->OpenStartLogoPanel();
  EXPECT_EQ(UIProbe::Read("LegacyFlow/StartLogo/Status").text, "Connect Server");
  // No master is connected in this test, so the click has to leave both panels as they are.
  UIProbe::Find("LegacyFlow/StartLogo")->GetComponent<StartLogoPanel>()->OnClick();
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/StartLogo").active) << "a click before the connection does nothing";
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/Account").active);
}

TEST_F(LegacyFlow, TheAccountScreenShowsOnePageAndItsBackButtonFollowsTheState) {
  manager->OpenAccountOperationPanel();
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/Account/Select").active);
  ASSERT_TRUE(Click("LegacyFlow/Account/Register"));
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/Account/RegisterPage").active);
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/Account/Select").active);
  ASSERT_TRUE(Click("LegacyFlow/Account/Back"));
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/Account/Select").active) << "back from a page returns to the choice";
  // The same button is clicked twice in a row: the first click only closes the page, and the
  // second, made from the choice, leaves the panel.
  ASSERT_TRUE(Click("LegacyFlow/Account/Back"));
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/StartLogo").active) << "back from the choice leaves for the logo";
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/Account").active);

  auto* account = UIProbe::Find("LegacyFlow/Account")->GetComponent<AccountOperationPanel>();
  // The test enters no name, and calls the method directly although the panel is hidden by now;
  // the message must still be written.
  account->Create();
  EXPECT_EQ(UIProbe::Read("LegacyFlow/Account/Error").text, "Please Insert Player Name");
}

TEST_F(LegacyFlow, TheLoadingMessageCountsOneToSevenDotsThenNone) {
  manager->OpenMultiplayerPanel();
  d.Step();
  auto* panel = UIProbe::Find("LegacyFlow/Multiplayer")->GetComponent<MultiplayerPanel>();
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/Multiplayer/SearchGame").active);
  panel->JoinGame();
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/Multiplayer/RoomList").active);
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/Multiplayer/SearchGame").active);
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/Multiplayer/QuickMatch").active);
  // Back undoes what joining did: the room list had replaced both the search and the quick match
  // entries, and both must return.
  ASSERT_TRUE(Click("LegacyFlow/Multiplayer/Back"));
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/Multiplayer/SearchGame").active);
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/Multiplayer/QuickMatch").active);

  panel->SetLoadingStatus("Searching", LoadingMenuMode::Open);
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/Multiplayer/LoadingBox").active);
  // The first entry is read before any frame runs, so entry i holds the text after i steps.
  std::vector<std::string> seen{UIProbe::Read("LegacyFlow/Multiplayer/LoadingBox/Text").text};
  for (int i = 0; i < 8; ++i) {
    // Each step of 0.3 s moves the message on by one state. From one dot at entry 0, six steps
    // give seven dots, the seventh gives none, and the eighth starts again at one: a cycle of
    // eight states.
    d.Step(0.3);
    seen.push_back(UIProbe::Read("LegacyFlow/Multiplayer/LoadingBox/Text").text);
  }
  EXPECT_EQ(seen.front(), "Searching.");
  EXPECT_EQ(seen[6], "Searching.......");
  EXPECT_EQ(seen[7], "Searching") << "after seven dots, none";
  EXPECT_EQ(seen[8], "Searching.");

  // Closing writes the final text at once, without dots, while the box itself is only checked to
  // be gone after the 70 frames below.
  panel->SetLoadingStatus("Found", LoadingMenuMode::Close);
  EXPECT_EQ(UIProbe::Read("LegacyFlow/Multiplayer/LoadingBox/Text").text, "Found");
  d.Steps(70);
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/Multiplayer/LoadingBox").active);
  // Had the earlier message kept counting, it would have overwritten this text during those
  // frames.
  EXPECT_EQ(UIProbe::Read("LegacyFlow/Multiplayer/LoadingBox/Text").text, "Found") << "the old message is stopped";
}

TEST_F(LegacyFlow, TheCharacterButtonsStopAtBothEndsOfTheLineUp) {
  manager->OpenCharacterSelectPanel();
  d.Step();
  // Read after the panel has opened and a frame has run; the row belongs to that showing and is
  // gone again once the panel is hidden.
  auto* row = SelectCharacterInventory::instance()->selectCharacterPreviewManager.Get();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->characterTotal(), 4);
  EXPECT_EQ(row->transform()->GetChild(3)->localPosition().x, -6.0f) << "spaced by the offset";
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/CharacterChoice/Prev").interactable);
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/CharacterChoice/Next").interactable);
  // Four characters need three clicks to get from index 0 to index 3. Each click must be accepted,
  // so the button may not lock before the last character is reached.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Click("LegacyFlow/CharacterChoice/Next"));
  EXPECT_EQ(row->characterIndex, 3);
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/CharacterChoice/Next").interactable);
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/CharacterChoice/Prev").interactable);
  // Submitting does three things checked below: it stores the type of the character at index 3,
  // opens the main panel and lets the row go.
  UIProbe::Find("LegacyFlow/CharacterChoice")->GetComponent<SelectCharacterController>()->SubmitCharacter();
  EXPECT_EQ(Korvane::PlayerDataManager::playerData().CharacterType, Korvane::CharacterType::Female2);
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/MainUI").active);
  EXPECT_EQ(SelectCharacterInventory::instance()->selectCharacterPreviewManager.Get(), nullptr) << "the row goes when hidden";

  // A line-up of one: neither button.
  engine::GameObject* single = engine::GameObject::Create("Single");
  // With a single child, index 0 is both the first and the last place, so the limits at both ends
  // apply at once.
  single->AddComponent<SelectCharacterPreviewManager>();
  engine::GameObject::Create("Only", single->transform());
  single->SetActive(false);
  // Must be replaced before the panel opens again, because the new row is made from this object on
  // opening.
  SelectCharacterInventory::instance()->characterPreviewManagerObj = engine::Ref<engine::GameObject>(single);
  manager->OpenCharacterSelectPanel();
  d.Step();
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/CharacterChoice/Prev").interactable);
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/CharacterChoice/Next").interactable);
}

TEST_F(LegacyFlow, ReadyTwiceReturnsToReadyAndGreen) {
  auto* ready = UIProbe::Find("LegacyFlow/Ready")->GetComponent<Ready_Cancel>();
  // Each call flips the state, so two calls must restore both the label and the colour. Green
  // going to 0 marks the cancel state.
  ready->Ready();
  EXPECT_EQ(UIProbe::Read("LegacyFlow/Ready/Label").text, "Cancel");
  EXPECT_EQ(ready->GetComponent<engine::Image>()->color.g, 0.0f);
  ready->Ready();
  EXPECT_EQ(UIProbe::Read("LegacyFlow/Ready/Label").text, "Ready");
  EXPECT_EQ(ready->GetComponent<engine::Image>()->color.g, 1.0f);
  EXPECT_EQ(ready->GetComponent<engine::Image>()->color.r, 0.0f);
}

TEST_F(LegacyFlow, TheBatteryBarIsItsWidthTimesTheChargeAndEmptyWithoutAReading) {
  manager->OpenMainUIPanel();
  d.Step();
  // Looks the bar up anew on each call and reads its current width, so every check needs a frame
  // after the charge has changed.
  auto width = [] { return UIProbe::Find("LegacyFlow/MainUI/Battery")->GetComponent<engine::RectTransform>()->sizeDelta.x; };
  EXPECT_EQ(width(), 0.0f) << "no reading: an empty gauge";
  engine::HeadlessDevice::current().batteryLevel = 0.25f;
  d.Step();
  // The full bar is 80 wide, so a charge of 0.25 gives 80 * 0.25 = 20.
  EXPECT_FLOAT_EQ(width(), 20.0f);
  engine::HeadlessDevice::current().batteryLevel = 1.0f;
  d.Step();
  EXPECT_FLOAT_EQ(width(), 80.0f);
  // A NaN multiplied into the width would stay NaN and compare unequal to 0, so the check below
  // also shows that it is caught before the multiplication reaches the bar.
  engine::HeadlessDevice::current().batteryLevel = std::nanf("");
  d.Step();
  EXPECT_EQ(width(), 0.0f) << "an unreadable charge is no reading";
}

TEST_F(LegacyFlow, AKeyDuringTheIntroStopsItAndAMissingClipShowsTheLogo) {
  // The clip is registered before the intro is activated, so the lookup by name succeeds and the
  // movie really plays.
  engine::BuiltInVideoClips::Add("Video/Intro", std::make_shared<engine::VideoClip>(engine::VideoClip{"Intro", 10}));
  UIProbe::Find("LegacyFlow/Intro")->SetActive(true);
  d.Step();
  auto* movie = UIProbe::Find("LegacyFlow/Intro")->GetComponent<PlayMovieGUI>();
  ASSERT_TRUE(movie->playing());
  d.Steps(3);
  // Three frames without a key leave the movie running, which ties the logo's appearance below to
  // the key press.
  EXPECT_FALSE(UIProbe::Read("LegacyFlow/StartLogo").active);
  d.input().PressKey(engine::KeyCode::Space);
  d.Step();
  EXPECT_FALSE(movie->playing());
  EXPECT_FALSE(movie->videoPlayer.Get()->isPlaying());
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/StartLogo").active);
  // Sends the player's end signal after the skip. The logo is already open, and a second opening
  // would show in the number of current panels.
  movie->videoPlayer.Get()->ReachEnd();
  EXPECT_EQ(PanelManager::instance()->currentPanels.size(), 1u) << "the end after a skip changes nothing";

  // Without the clip the logo shows at once.
  manager->OpenMainUIPanel();
  UIProbe::Find("LegacyFlow/Intro")->GetComponent<PlayMovieGUI>()->videoToPlay = "Video/None";
  // The original has already run its intro, so a new instance is needed to go through the start
  // again. The missing name is set on the copy before its first frame.
  engine::GameObject* second = engine::Object::Instantiate(UIProbe::Find("LegacyFlow/Intro"));
  second->GetComponent<PlayMovieGUI>()->videoToPlay = "Video/None";
  d.Step();
  EXPECT_TRUE(toolkittest::HasLog(d, "The intro video is missing"));
  // The main panel was opened in between, so the logo seen here comes from the missing clip and
  // not from the earlier skip.
  EXPECT_TRUE(UIProbe::Read("LegacyFlow/StartLogo").active);
}

}  // namespace
}  // namespace legacyflowtest

#ifdef KORVANE_DEVELOPMENT_BUILD
#include "engine/core/type_registry.h"
#include "engine/services/platform_kits.h"
#include "ui/legacy/google_signin_test.h"

namespace legacyflowtest {
namespace {

TEST(LegacySignInTest, SignsInOnceAndNeverLogsTheAccount) {
  engine::testing::Driver d;
  auto& kits = engine::HeadlessPlatformKits::current();
  // One successful result is queued, and its three account values are the strings searched for in
  // the log below.
  kits.googleSignIns.push_back(engine::GoogleSignInTask::Succeeds({"secret-token", "ann@example.org", "Ann Example"}));
  engine::GameObject* object = engine::GameObject::Create("SignIn");
  auto* test = object->AddComponent<KorvaneEditor::GoogleSigninTest>();
  // Set before the first frame. The test makes no sign-in call of its own before the wait, so the
  // component has to start the first one itself.
  test->clientId = "web-client";
  d.RunUntil([&] { return test->IsGoogleLogged(); });
  EXPECT_TRUE(test->IsGoogleInit());
  // Already signed in, so this call must be turned down with the message below.
  test->SignIn();
  EXPECT_TRUE(toolkittest::HasLog(d, "Google is logged. Please logout and try again."));
  // Runs after both attempts, so it covers the lines of the successful sign-in and of the refused
  // one. Each line is searched for each value, and a match anywhere in the text fails.
  for (const auto& line : d.logs())
    for (const char* secret : {"secret-token", "ann@example.org", "Ann Example"})
      EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

}  // namespace
}  // namespace legacyflowtest
#endif
