// The custom tab against the real master over loopback: a room made on the creation panel,
// found in another player's browser from the master's description record, the password box,
// the room's lobby with its seats, the team request and the leader's start; and the creation
// panel's limits on the shipped templates.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "ai/soldiers/soldier_content.h"
#include "client/session/korvane_game_manager.h"
#include "content/bundles/asset_bundle_manager.h"
#include "gameops/game_ops_module.h"
#include "lobby_test_support.h"
#include "masterserver/net/system_terms.h"
#include "playerdata/korvane_op_code.h"
#include "ui/lobby/custom_rooms.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/probe.h"

namespace customroomstest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::UI::CreateRoomUI;
using Korvane::UI::CustomPVPUI;
using Korvane::UI::JoinRoomUI;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::PVPDirectlyGameModeUI;
using Korvane::UI::UIProbe;
using lobbytest::Click;
using lobbytest::Component;
using lobbytest::Read;

// These paths start below PvpLobby. The lobbytest helpers take them as they are, while a direct
// UIProbe call puts "PvpLobby/" in front, as RowShown does. The slash at the end lets a child's
// name be appended.
constexpr const char* kCreate = "PVPPanel/ModeScreen/CreateRoomPanel/";
constexpr const char* kJoin = "PVPPanel/ModeScreen/JoinRoomPanel/";
constexpr const char* kRow = "PVPPanel/ModeScreen/JoinRoomPanel/RoomList/Content/Row/";

// Seats count from zero: Seat(0, "Name") gives ".../Seats/Seat0/Name". With no leaf the path names
// the seat object itself, which the tests read to see whether the seat is shown.
std::string Seat(int i, const std::string& leaf = "") {
  return "CustomRoomLobby/Content/Pivot/Seats/Seat" + std::to_string(i) + (leaf.empty() ? "" : "/" + leaf);
}

// One real master and the client worlds of the players, pumped together by f. SignedIn makes a
// player, OpenTab and Create drive the screens, and PumpFor waits for what the master's answers
// change. The screens belong to a client's world, so they are read inside that client's Do or Get:
// the same path read for Ann and for Bob gives two different objects.
class CustomRoomRoad : public ::testing::Test {
 protected:
  // The callback receives the master's object. It keeps the operations module, through which
  // SignedIn writes subscriptions, and sets the matching module's start interval to zero and its
  // readiness time to an hour, far longer than a test takes.
  CustomRoomRoad()
      : f([this](engine::GameObject& master) {
          core = master.GetComponent<Korvane::GameOps::GameOpsModule>();
          auto* matching = master.GetComponent<Korvane::GameOps::MatchingOpsModule>();
          matching->Settings.startIntervalSeconds = 0;
          matching->Settings.readinessSeconds = 3600;
        }) {}

  // The order counts: the listener is initialised before the connection, and the account must
  // exist before its subscription is written. The checks are EXPECT because gtest's ASSERT macros
  // cannot be used in a function that returns a value, so a failed step is reported and the rest
  // still runs. The world returned by reference is kept by f.
  Korvane::Testing::ClientWorld& SignedIn(const std::string& name, bool vip, bool screens = true) {
    Korvane::Testing::ClientWorld& client = f.NewClient();
    client.Do([] { Korvane::NetworkEventListener::Initialize(); });
    EXPECT_TRUE(f.Connect(client));
    EXPECT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, name)).hadAccount);
    if (vip) {
      // Custom rooms are made by subscribers.
      std::atomic<bool> done{false};
      // The job holds references to name and done, so the function waits for the flag before it
      // returns. The flag is atomic, which lets the job set it on a different thread from the one
      // that pumps.
      core->RunForUser(name, [&] {
        core->Store().Update(name, [](Korvane::PlayerData& record) {
          // The end lies an hour ahead, so the subscription is still running however slowly the
          // test goes.
          record.VIPSubscriptionData->subscriptionEndTime = std::chrono::system_clock::now() + std::chrono::hours(1);
          return Korvane::GameOps::RecordChange{Korvane::VIPPart, false};
        });
        done = true;
      });
      EXPECT_TRUE(f.Pump([&] { return done.load(); }));
    }
    // A test that swaps the client's content passes false and calls LoadScreens itself after the
    // swap, so that the screens are made with the new content already in place.
    if (screens) LoadScreens(client);
    return client;
  }
  // The frame at the end gives the new objects a step before a test opens one of them. A failed
  // ASSERT leaves just the lambda, so the name of the template in its message is what tells which
  // one is missing.
  void LoadScreens(Korvane::Testing::ClientWorld& client) {
    client.Do([] {
      for (const char* name : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/PvpLobby.prefab",
                               "ui/CustomRoomLobby.prefab"})
        ASSERT_TRUE(lobbytest::LoadTemplate(name)) << name;
    });
    client.Step(0.02);
  }
  // A test that never called OpenRules leaves site_ empty and has nothing to remove. The
  // error_code overload reports a failed removal through its argument instead of throwing out of
  // the destructor.
  ~CustomRoomRoad() override {
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }
  // The game rules' bundle, packed from data/, open in the client's world as the start-up
  // keeps it open on a phone: the lobby reads from a mode's rule whether it plays in teams.
  void OpenRules(Korvane::Testing::ClientWorld& client) {
    // The path is stored before anything is packed, so the destructor also clears up after an
    // ASSERT below ends this function early. The process id keeps test processes that run side by
    // side out of each other's folders.
    site_ = std::filesystem::temp_directory_path() / ("korvane-custom-rooms-" + std::to_string(::getpid()));
    const auto site = soldier_test::PackDataFolders(site_, {"character/weapons", "character/animators", "match"});
    ASSERT_FALSE(site.empty());
    auto init = client.Get([&] {
      // The streaming path is the folder above the packed site, while the download address is the
      // site itself. Both are set inside the client's world, before the manager is initialised
      // from them.
      engine::StreamingAssets::SetPath(site.parent_path().string());
      AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
      AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(site.string());
      return AssetBundles::AssetBundleManager::Initialize();
    });
    // The initialisation has to finish before a bundle is asked for. Both operations are started
    // in the client's world and advance as the fixture is pumped.
    ASSERT_TRUE(PumpFor(client, [&] { return init->isDone(); }));
    auto open = client.Get([] { return AssetBundles::AssetBundleManager::LoadAssetBundle("match"); });
    ASSERT_TRUE(PumpFor(client, [&] { return open->isDone(); }));
    ASSERT_FALSE(open->isError());
  }
  // The condition is evaluated inside the client's world on each round while master and clients
  // keep running, so it can read screens directly. The result is false when the condition was not
  // met, which is why callers assert it.
  bool PumpFor(Korvane::Testing::ClientWorld& client, const std::function<bool()>& done) {
    return f.Pump([&] { return client.Get(done); });
  }
  // The panel is opened first and given a frame, and just then is the mode screen's instance asked
  // for. The second frame lets the chosen tab react before the caller uses its fields.
  static void OpenTab(Korvane::Testing::ClientWorld& client, bool create) {
    client.Do([] { MainMenuPanelManager::instance()->OpenPVPPanel(); });
    client.Step(0.02);
    client.Do([create] {
      auto* screen = PVPDirectlyGameModeUI::instance();
      ASSERT_NE(screen, nullptr);
      if (create) screen->OpenCreateRoomPanel();
      else screen->OpenJoinRoomPanel();
    });
    client.Step(0.02);
  }
  // Makes a room on the creation panel: the mode picker stepped `modeSteps` times.
  void Create(Korvane::Testing::ClientWorld& client, int modeSteps, int maxPlayers, const std::string& password) {
    // The steps count from the picker's first mode. With the shipped modes, two presses reach the
    // team mode and four reach Free For All, as the tests that call this show.
    OpenTab(client, true);
    client.Do([&] {
      for (int i = 0; i < modeSteps; ++i) ASSERT_TRUE(Click(std::string(kCreate) + "ModeSelector/Next"));
      Component<engine::Slider>(std::string(kCreate) + "MaxPlayers")->SetValue(static_cast<float>(maxPlayers));
      Component<engine::InputField>(std::string(kCreate) + "Password")->text = password;
    });
    // The panel judges its fields on a frame, not on assignment, so it gets one with the new
    // values before OK is pressed. The wait after the press ends when the master's answer has
    // opened the room's lobby.
    client.Step(0.02);
    client.Do([] { ASSERT_TRUE(Click(std::string(kCreate) + "OkButton")); });
    ASSERT_TRUE(PumpFor(client, [] { return UIProbe::Read("CustomRoomLobby/Content").active; }));
  }
  // This asks whether the row exists, not whether it is active: the row's object is there once a
  // list with a room has arrived, and absent while the list is empty.
  static bool RowShown() { return UIProbe::Read(std::string("PvpLobby/") + kRow + "GameMode").found; }

  std::filesystem::path site_;
  // Declared before f on purpose. Members are initialised in order of declaration, so the null is
  // written first and the pointer set by the constructor's callback stays; declared after f, this
  // initialiser could wipe it out.
  Korvane::GameOps::GameOpsModule* core = nullptr;
  // Settings a client world reads instead of the content's; outlives the fixture's worlds.
  Korvane::KorvaneGameSettings localSettings;
  // As the last member it is destroyed first, taking the worlds down while the members above still
  // exist.
  Korvane::Testing::SessionFixture f;
};

// Follows one room through both players' screens: Ann makes it and fails to start it alone, Bob
// finds it and joins, Ann sees him arrive, and Bob leaves. Each change that comes from the master
// is waited for in the world that shows it, because the two clients hear of it separately.
TEST_F(CustomRoomRoad, AnOpenRoomIsFoundFromItsRecordAndItsLobbyKeepsTheLeadersStart) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann", true);
  Korvane::Testing::ClientWorld& bob = SignedIn("Bob", false);
  Create(ann, 4, 4, "");
  ann.Do([] {
    const auto& info = KorvaneGameManager::currentMatchingInfo();
    EXPECT_EQ(info.matchingType, "CustomPVP");
    EXPECT_EQ(info.maxMembersCount, 4);
    // The 4 is the picker's position after four presses of Next, counted from zero, and the 0
    // after it is the first map.
    EXPECT_EQ(Korvane::CustomPVPRoomInfo::Read(info.roomData), (Korvane::CustomPVPRoomInfo{false, 4, 0, ""}))
        << "Free For All, its first map, no password, no description";
    EXPECT_EQ(UIProbe::Read("CustomRoomLobby/Content/Pivot/GameMode").text, "Free For All");
    EXPECT_EQ(UIProbe::Read("CustomRoomLobby/Content/Pivot/MembersCount").text, "1/4");
    // Four seats of ten: one filled, three empty, six hidden; a free-for-all has no teams.
    EXPECT_EQ(UIProbe::Read(Seat(0, "Name")).text, "Ann");
    EXPECT_TRUE(UIProbe::Read(Seat(0, "SelfMark")).active);
    EXPECT_TRUE(UIProbe::Read(Seat(0, "Neutral")).active);
    for (int i = 1; i < 4; ++i) {
      EXPECT_TRUE(UIProbe::Read(Seat(i)).active) << i;
      EXPECT_EQ(UIProbe::Read(Seat(i, "Name")).text, "") << i;
      EXPECT_TRUE(UIProbe::Read(Seat(i, "NotReady")).active) << i;
    }
    for (int i = 4; i < 10; ++i) EXPECT_FALSE(UIProbe::Read(Seat(i)).active) << i;
    EXPECT_FALSE(UIProbe::Read("CustomRoomLobby/Content/Pivot/ChangeTeamButton").active);
    EXPECT_TRUE(UIProbe::Read("CustomRoomLobby/Content/Pivot/StartButton").interactable) << "the leader";
    // Alone in the room: the master answers that members are missing.
    ASSERT_TRUE(UIProbe::Find("CustomRoomLobby/Content/Pivot/StartButton")->GetComponent<engine::Button>()->Click());
    // Read in the same Do as the press, before the fixture is pumped for an answer: the button
    // locks itself on the press and does not wait for the master.
    EXPECT_FALSE(UIProbe::Read("CustomRoomLobby/Content/Pivot/StartButton").interactable);
  });
  ASSERT_TRUE(PumpFor(ann, [] { return UIProbe::Read("Dialogs/ErrorDialog/Content").active; }));
  ann.Do([] {
    EXPECT_NE(UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text.find("Not enough players"), std::string::npos);
    EXPECT_TRUE(UIProbe::Read("CustomRoomLobby/Content/Pivot/StartButton").interactable) << "given back";
  });

  OpenTab(bob, false);
  // The row comes from the master's answer to the list request that opening the tab sends, so
  // nothing of it can be read before this wait.
  ASSERT_TRUE(PumpFor(bob, [] { return RowShown(); }));
  bob.Do([] {
    EXPECT_EQ(Read(std::string(kRow) + "GameMode").text, "Free For All");
    EXPECT_EQ(Read(std::string(kRow) + "Map").text, "Test Arena");
    EXPECT_EQ(Read(std::string(kRow) + "Leader").text, "Ann");
    EXPECT_EQ(Read(std::string(kRow) + "Players").text, "1");
    EXPECT_EQ(Read(std::string(kRow) + "MaxPlayers").text, "4");
    EXPECT_FALSE(Read(std::string(kRow) + "Lock").active);
    EXPECT_FALSE(Read(std::string(kJoin) + "NoRooms").active);
    ASSERT_TRUE(Click(std::string(kRow) + "JoinButton"));
    EXPECT_FALSE(Read(std::string(kJoin) + "PasswordBox").active) << "an open room joins at once";
  });
  ASSERT_TRUE(PumpFor(bob, [] { return UIProbe::Read("CustomRoomLobby/Content").active; }));
  // Bob's lobby opening does not mean that Ann's has heard of him. Her count turning to "2/4"
  // shows that her own push has arrived, and then her seats can be read.
  ASSERT_TRUE(PumpFor(ann, [] { return UIProbe::Read("CustomRoomLobby/Content/Pivot/MembersCount").text == "2/4"; }));
  ann.Do([] {
    EXPECT_EQ(UIProbe::Read(Seat(1, "Name")).text, "Bob");
    // The mark depends on who is looking: Bob's seat has none on Ann's screen, while her own seat
    // 0 carries it.
    EXPECT_FALSE(UIProbe::Read(Seat(1, "SelfMark")).active);
  });
  bob.Do([] { EXPECT_FALSE(UIProbe::Read("CustomRoomLobby/Content/Pivot/StartButton").interactable) << "not the leader"; });

  // Bob leaves: the master's 5509 closes his lobby.
  bob.Do([] { ASSERT_TRUE(UIProbe::Find("CustomRoomLobby/Content/Pivot/QuitButton")->GetComponent<engine::Button>()->Click()); });
  ASSERT_TRUE(PumpFor(bob, [] { return !UIProbe::Read("CustomRoomLobby/Content").active; }));
}

// The row shows a lock, and Join opens the password box instead of joining. A wrong password
// closes the box and leaves Bob in the browser with a notice; the right one, entered from the same
// row, lets him in.
TEST_F(CustomRoomRoad, AProtectedRoomAsksItsPasswordAndAWrongOneShowsTheMastersText) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann", true);
  Korvane::Testing::ClientWorld& bob = SignedIn("Bob", false);
  Create(ann, 4, 2, "pw");
  OpenTab(bob, false);
  ASSERT_TRUE(PumpFor(bob, [] { return RowShown(); }));
  bob.Do([] {
    EXPECT_TRUE(Read(std::string(kRow) + "Lock").active);
    ASSERT_TRUE(Click(std::string(kRow) + "JoinButton"));
    EXPECT_TRUE(Read(std::string(kJoin) + "PasswordBox").active);
    Component<engine::InputField>(std::string(kJoin) + "PasswordBox/Input")->text = "wrong";
    ASSERT_TRUE(Click(std::string(kJoin) + "PasswordBox/ConfirmButton"));
    // While the master is being asked, the confirm button is locked, so the same password is not
    // sent twice.
    EXPECT_FALSE(Read(std::string(kJoin) + "PasswordBox/ConfirmButton").interactable);
  });
  // The box closing is the sign that the refusal has been handled; the notice and the closed lobby
  // are checked after it.
  ASSERT_TRUE(PumpFor(bob, [] { return !Read(std::string(kJoin) + "PasswordBox").active; }));
  bob.Do([] {
    EXPECT_FALSE(UIProbe::Read("CustomRoomLobby/Content").active);
    const auto notice = UIProbe::Read("Dialogs/NoticeDialog/Content/Text");
    EXPECT_TRUE(UIProbe::Read("Dialogs/NoticeDialog/Content").active);
    // The text is compared with the translation of the code below, and two empty strings would be
    // equal. This check rules that out.
    EXPECT_NE(notice.text, "");
    EXPECT_EQ(notice.text, Vessik::Networking::SystemTerms::Translate("IP")) << "the master's code, translated";
    ASSERT_TRUE(Click(std::string(kRow) + "JoinButton"));
    Component<engine::InputField>(std::string(kJoin) + "PasswordBox/Input")->text = "pw";
    ASSERT_TRUE(Click(std::string(kJoin) + "PasswordBox/ConfirmButton"));
  });
  ASSERT_TRUE(PumpFor(bob, [] { return UIProbe::Read("CustomRoomLobby/Content").active; }));
}

// Ann's room exists on the master, so a working list would show a row. An empty browser here can
// come just from the failed answer.
TEST_F(CustomRoomRoad, AFailedListLeavesItEmptyAndRefreshWorksAgain) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann", true);
  Korvane::Testing::ClientWorld& bob = SignedIn("Bob", false);
  Create(ann, 4, 4, "");
  std::atomic<int> asked{0};
  // Replaced after the room is made and before Bob opens the tab, so his very first list request
  // is the one that fails.
  f.ReplaceHandler(Korvane::KorvaneOpCode::FindMatchingRooms,
                   [&asked](const Vessik::Networking::IncommingMessagePtr& message) {
                     ++asked;
                     message->Respond("IR", Vessik::Networking::ResponseStatus::Failed);
                   });
  OpenTab(bob, false);
  // The counter rises when the master receives the request, which is before Bob has handled the
  // answer. Waiting for refreshing() to end as well makes sure the list is read after the failure
  // has reached him.
  ASSERT_TRUE(f.Pump([&] { return asked == 1 && !bob.Get([] { return Component<JoinRoomUI>("PVPPanel/ModeScreen/JoinRoomPanel")->refreshing(); }); }));
  bob.Do([] {
    EXPECT_FALSE(RowShown());
    EXPECT_TRUE(Read(std::string(kJoin) + "NoRooms").active);
    ASSERT_TRUE(Click(std::string(kJoin) + "RefreshButton"));
  });
  ASSERT_TRUE(f.Pump([&] { return asked == 2; })) << "the guard was cleared by the failed answer";
}

// The team comes back by two roads, the room push that changes the seat and the answer that ends
// the request. The test waits for both before it reads the final team.
TEST_F(CustomRoomRoad, InATeamModeTheSeatsShowTeamsAndTwoQuickPressesSendOneRequest) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann", true);
  // Has to come before the room is made: the lobby takes from the mode's rule whether to show
  // teams and the button to change them.
  OpenRules(ann);
  Create(ann, 2, 2, "");  // Team Death match
  ann.Do([] {
    EXPECT_TRUE(UIProbe::Read("CustomRoomLobby/Content/Pivot/ChangeTeamButton").active);
    EXPECT_TRUE(UIProbe::Read(Seat(0, "TeamA")).active) << "no Team property counts as A";
    EXPECT_FALSE(UIProbe::Read(Seat(0, "Neutral")).active);
    auto* lobby = UIProbe::Find("CustomRoomLobby")->GetComponent<CustomPVPUI>();
    EXPECT_EQ(lobby->myTeamID(), 1);
    auto* change = UIProbe::Find("CustomRoomLobby/Content/Pivot/ChangeTeamButton")->GetComponent<engine::Button>();
    // Both presses happen in one Do, with no frame or answer between them. Both are accepted by
    // the button, so it is the lobby's own switchingTeam() state that has to hold back the second
    // request.
    ASSERT_TRUE(change->Click());
    ASSERT_TRUE(change->Click());
    EXPECT_TRUE(lobby->switchingTeam());
  });
  // The master's next room push carries the new team.
  ASSERT_TRUE(PumpFor(ann, [] { return UIProbe::Read(Seat(0, "TeamB")).active; }));
  // The answer, which may come after the push, ends the request.
  ASSERT_TRUE(PumpFor(ann, [] { return !UIProbe::Find("CustomRoomLobby")->GetComponent<CustomPVPUI>()->switchingTeam(); }));
  ann.Do([] {
    EXPECT_EQ(UIProbe::Find("CustomRoomLobby")->GetComponent<CustomPVPUI>()->myTeamID(), 2);
  });
}

// The mapping needs no world or room, as it is called on a bare member: a missing property and "A"
// both give 1, and "B" gives 2.
TEST(CustomRoomTeams, AMemberWithoutATeamIsInTeamA) {
  Korvane::MatchingRoomMember member;
  EXPECT_EQ(CustomPVPUI::GetTeamID(member), 1);
  member.properties["Team"] = "A";
  EXPECT_EQ(CustomPVPUI::GetTeamID(member), 1);
  member.properties["Team"] = "B";
  EXPECT_EQ(CustomPVPUI::GetTeamID(member), 2);
}

// The creation panel on the shipped templates with a mode table of PVP, PVE, PVP.
TEST_F(CustomRoomRoad, CreationOffersPvpModesOnlyAndKeepsItsTextsWithinTheirLimits) {
  // No room is sent to the master here, so no subscription is needed. The screens are held back
  // until the changed settings are in place.
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann", false, false);
  ann.Do([&] {
    // A copy is changed, so the content that other worlds and tests read stays as it was.
    localSettings = *KorvaneGameManager::gameSettings();
    auto& modes = localSettings.gameModeSettings;
    ASSERT_GE(modes.size(), 3u);
    modes.resize(3);
    modes[1].mapType = Korvane::MapType::PVE;
  });
  // Must stay in scope to the end of the test, since the swapped settings are the ones the panel
  // reads, and must come before LoadScreens.
  lobbytest::ContentInPlace<Korvane::KorvaneGameSettings> mine(ann, &localSettings);
  LoadScreens(ann);
  OpenTab(ann, true);
  ann.Do([] {
    // Cuts off the slash at the end of kCreate to name the panel itself.
    auto* panel = Component<CreateRoomUI>(std::string(kCreate).substr(0, std::string(kCreate).size() - 1));
    ASSERT_NE(panel, nullptr);
    // The picker's positions are mapped to indices in the full mode table: position 0 is mode 0
    // and position 1 is mode 2, as the cooperative mode at index 1 is skipped.
    EXPECT_EQ(panel->gameModeIndexMap(), (std::vector<int32_t>{0, 2}));
    auto* description = Component<engine::InputField>(std::string(kCreate) + "Description");
    auto* password = Component<engine::InputField>(std::string(kCreate) + "Password");
    // Each of the two accented letters takes two bytes in UTF-8, so the text is 48 + 2 = 50 units
    // long but 48 + 4 = 52 bytes. OK staying enabled shows that the limit of 50 is not counted in
    // bytes.
    description->text = std::string(48, 'd') + "\xC3\xA9\xC3\xA9";  // 50 units, 52 bytes
    password->text = "0123456789";
  });
  ann.Step(0.02);
  ann.Do([] {
    EXPECT_TRUE(Read(std::string(kCreate) + "OkButton").interactable);
    Component<engine::InputField>(std::string(kCreate) + "Password")->text += "x";
    // The slider settles on a whole number of players: 3.2 comes out as 4, not as the nearest
    // whole number, 3.
    Component<engine::Slider>(std::string(kCreate) + "MaxPlayers")->SetValue(3.2f);
    ASSERT_TRUE(Click(std::string(kCreate) + "ModeSelector/Next"));
  });
  ann.Step(0.02);
  ann.Do([] {
    EXPECT_FALSE(Read(std::string(kCreate) + "OkButton").interactable) << "an 11-character password";
    EXPECT_EQ(Read(std::string(kCreate) + "MaxPlayers/Display").text, "4");
    EXPECT_EQ(Component<engine::Slider>(std::string(kCreate) + "MaxPlayers")->value(), 4.0f);
    // The password is made valid again, so that the description alone can be what keeps OK locked
    // in the next check.
    Component<engine::InputField>(std::string(kCreate) + "Password")->text = "pw";
    Component<engine::InputField>(std::string(kCreate) + "Description")->text += "x";
  });
  ann.Step(0.02);
  ann.Do([] {
    EXPECT_FALSE(Read(std::string(kCreate) + "OkButton").interactable) << "a 51-character description";
    // Showing again resets the panel.
    auto* panel = UIProbe::Find(std::string("PvpLobby/") + kCreate + "ModeSelector");
    EXPECT_EQ(panel->GetComponent<Korvane::UI::IndexedOptionSelector>()->GetIndex(), 1);
    // Hiding and showing happen without a frame between them, so the checks below prove that the
    // reset is done on showing and not on a later frame. Mode, texts and player count have all
    // been changed by now, which makes each reset visible.
    UIProbe::Find("PvpLobby/PVPPanel/ModeScreen/CreateRoomPanel")->SetActive(false);
    UIProbe::Find("PvpLobby/PVPPanel/ModeScreen/CreateRoomPanel")->SetActive(true);
    EXPECT_EQ(panel->GetComponent<Korvane::UI::IndexedOptionSelector>()->GetIndex(), 0);
    EXPECT_EQ(Component<engine::InputField>(std::string(kCreate) + "Password")->text, "");
    EXPECT_EQ(Component<engine::InputField>(std::string(kCreate) + "Description")->text, "");
    EXPECT_EQ(Component<engine::Slider>(std::string(kCreate) + "MaxPlayers")->value(), 10.0f);
  });
}

}  // namespace
}  // namespace customroomstest
