// Custom rooms with real processes: the program master serving the game's operations, and two
// phones of the game's own client code in the hub the master spawned, each with the hub's
// menus made from the interface bundle as a phone makes them. A subscriber makes a room on the
// creation panel, another phone finds it in its browser from the master's description record
// and joins it, and both lobbies lay out the seats from the master's pushes.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "client/session/korvane_game_manager.h"
#include "playerdata/binary_form.h"
#include "road_fixture.h"
#include "ui/lobby/custom_rooms.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "masterserver/net/system_terms.h"
#include "ui/toolkit/probe.h"

namespace Vessik::MasterServer {
namespace custom_room_road_test {

using Korvane::KorvaneGameManager;
using Korvane::Testing::RoadPlayer;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::UIProbe;

const std::string kCreate = "PvpLobby/PVPPanel/ModeScreen/CreateRoomPanel/";
const std::string kRow = "PvpLobby/PVPPanel/ModeScreen/JoinRoomPanel/RoomList/Content/Row/";
const std::string kLobby = "CustomRoomLobby/Content/Pivot/";

std::string Seat(int i, const std::string& leaf = "") {
  return kLobby + "Seats/Seat" + std::to_string(i) + (leaf.empty() ? "" : "/" + leaf);
}

bool Click(const std::string& path) {
  auto* object = UIProbe::Find(path);
  auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
  return button && button->Click();
}

// A button a tap would reach: shown and taking input.
bool Tappable(const std::string& path) {
  const auto r = UIProbe::Read(path);
  return r.active && r.interactable;
}

template <typename T>
T* Component(const std::string& path) {
  auto* object = UIProbe::Find(path);
  return object ? object->GetComponent<T>() : nullptr;
}

class CustomRoomRoadTest : public Testing::PhoneRoadTest {
 protected:
  bool PumpFor(RoadPlayer& phone, const std::function<bool()>& done) {
    return Pump([&] { return phone.In(done); });
  }
  // Gives the user's record on the master's database a subscription that runs for a month,
  // as a purchase would; false when a write of the master came in between.
  bool Subscribe(const std::string& username) {
    const auto store = DocDb::OpenDatabase(database, folder_);
    auto records = store->GetCollection("playerData").Find({{"UsernameKey", UsernameKey(username)}});
    if (records.size() != 1) return false;
    nlohmann::json& record = records[0];
    const auto month = std::chrono::system_clock::now() + std::chrono::hours(24 * 30);
    record["VIPSubscriptionData"]["subscriptionEndTime"] =
        Korvane::kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(month.time_since_epoch()).count() / 100;
    return store->GetCollection("playerData")
        .ReplaceIfVersion(record["_id"].get<std::string>(), record.value("Version", std::int64_t{0}), record);
  }
  // Opens the custom tab's creation panel or room browser through the hub's one manager.
  void OpenTab(RoadPlayer& phone, bool create) {
    const std::string screen = "PvpLobby/PVPPanel/ModeScreen/";
    phone.In([] { MainMenuPanelManager::instance()->OpenPVPPanel(); });
    // The screen takes taps once its opening motion is over.
    ASSERT_TRUE(PumpFor(phone, [&] { return Tappable(screen + "CustomButton"); }));
    phone.In([&] { ASSERT_TRUE(Click(screen + "CustomButton")); });
    const std::string button = screen + "CustomTab/" + (create ? "CreateRoomButton" : "JoinRoomButton");
    ASSERT_TRUE(PumpFor(phone, [&] { return Tappable(button); }));
    phone.In([&] { ASSERT_TRUE(Click(button)); });
    const std::string panel = screen + (create ? "CreateRoomPanel" : "JoinRoomPanel");
    ASSERT_TRUE(PumpFor(phone, [&] { return UIProbe::Read(panel).active; }));
  }
  // The two phones in the hub, Ann's account a subscriber's.
  void TwoPhonesInTheHub() {
    const int port = StartMasterAndSpawner();
    ann = &InHub("Ann", port);
    bob = &InHub("Bob", port);
    if (HasFatalFailure() || HasFailure()) return;
    ASSERT_TRUE(Pump([&] { return Subscribe("Ann"); })) << "Ann's record on the master";
    // The master takes one matching start of a player every 2 s, and the hub placement was one.
    const auto placed = std::chrono::steady_clock::now();
    Pump([&] { return std::chrono::steady_clock::now() > placed + std::chrono::seconds(3); });
  }
  // Makes a room on the creation panel: the mode picker stepped to the mode named `mode` (by
  // default the fifth, "Free For All"), the player limit and the password as given; true once
  // the master's push has opened the lobby.
  bool MakeRoom(RoadPlayer& phone, int maxPlayers, const std::string& password, int modeSteps = 4,
                const std::string& mode = "Free For All") {
    OpenTab(phone, true);
    if (HasFatalFailure()) return false;
    phone.In([&] {
      for (int i = 0; i < modeSteps; ++i) ASSERT_TRUE(Click(kCreate + "ModeSelector/Next"));
      Component<engine::Slider>(kCreate + "MaxPlayers")->SetValue(static_cast<float>(maxPlayers));
      Component<engine::InputField>(kCreate + "Password")->text = password;
    });
    phone.Step();
    phone.In([&] {
      EXPECT_EQ(UIProbe::Read(kCreate + "ModeSelector/Text").text, mode);
      ASSERT_TRUE(Click(kCreate + "OkButton"));
    });
    return !HasFatalFailure() && PumpFor(phone, [] { return UIProbe::Read("CustomRoomLobby/Content").active; });
  }
  // Opens the room browser; true once it shows a room.
  bool BrowseRooms(RoadPlayer& phone) {
    OpenTab(phone, false);
    return !HasFatalFailure() && PumpFor(phone, [] { return UIProbe::Read(kRow + "GameMode").found; });
  }

  RoadPlayer* ann = nullptr;
  RoadPlayer* bob = nullptr;
};

// Ann, a subscriber, makes an open room of four on "Free For All" (the creation's fifth mode,
// the shipped table's index 4); Bob's browser shows it from the master's record with its mode
// and map names and no lock, and his join brings both lobbies to two filled seats, two empty
// and six hidden. Once he has left, Ann's start alone is answered that there are not enough
// players and start is hers again.
TEST_F(CustomRoomRoadTest, ASubscribersRoomIsFoundJoinedAndItsLeaderCannotStartAlone) {
  TwoPhonesInTheHub();
  if (HasFatalFailure() || HasFailure()) return;
  RoadPlayer& ann = *this->ann;
  RoadPlayer& bob = *this->bob;
  ASSERT_TRUE(MakeRoom(ann, 4, "")) << program.text;
  ann.In([] {
    const Korvane::MatchingRoomInfo& info = KorvaneGameManager::currentMatchingInfo();
    EXPECT_EQ(info.maxMembersCount, 4);
    const auto record = Korvane::CustomPVPRoomInfo::Read(info.roomData);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->gameModeIndex, 4);
    EXPECT_FALSE(record->hasPassword);
    EXPECT_EQ(record->description, "");
    EXPECT_EQ(UIProbe::Read(kLobby + "GameMode").text, "Free For All");
    EXPECT_EQ(UIProbe::Read(kLobby + "MembersCount").text, "1/4");
  });

  ASSERT_TRUE(BrowseRooms(bob)) << program.text;
  std::string map;
  bob.In([&] {
    EXPECT_EQ(UIProbe::Read(kRow + "GameMode").text, "Free For All");
    map = UIProbe::Read(kRow + "Map").text;
    EXPECT_EQ(UIProbe::Read(kRow + "Leader").text, "Ann");
    EXPECT_EQ(UIProbe::Read(kRow + "Players").text, "1");
    EXPECT_EQ(UIProbe::Read(kRow + "MaxPlayers").text, "4");
    EXPECT_FALSE(UIProbe::Read(kRow + "Lock").active);
    ASSERT_TRUE(Click(kRow + "JoinButton"));
  });
  EXPECT_NE(map, "") << "the first map of the mode, named";
  ASSERT_TRUE(PumpFor(bob, [] { return UIProbe::Read("CustomRoomLobby/Content").active; })) << program.text;
  ASSERT_TRUE(PumpFor(ann, [] { return UIProbe::Read(kLobby + "MembersCount").text == "2/4"; })) << program.text;
  for (RoadPlayer* phone : {&ann, &bob}) {
    const std::string self = phone == &ann ? "Ann" : "Bob";
    phone->In([&] {
      EXPECT_EQ(UIProbe::Read(kLobby + "MembersCount").text, "2/4") << self;
      EXPECT_EQ(UIProbe::Read(Seat(0, "Name")).text, "Ann") << self;
      EXPECT_EQ(UIProbe::Read(Seat(1, "Name")).text, "Bob") << self;
      EXPECT_EQ(UIProbe::Read(Seat(self == "Ann" ? 0 : 1, "SelfMark")).active, true) << self;
      EXPECT_EQ(UIProbe::Read(Seat(self == "Ann" ? 1 : 0, "SelfMark")).active, false) << self;
      for (int i = 0; i < 2; ++i) EXPECT_TRUE(UIProbe::Read(Seat(i, "Neutral")).active) << self << i;
      for (int i = 2; i < 4; ++i) {
        EXPECT_TRUE(UIProbe::Read(Seat(i)).active) << self << i;
        EXPECT_EQ(UIProbe::Read(Seat(i, "Name")).text, "") << self << i;
      }
      for (int i = 4; i < 10; ++i) EXPECT_FALSE(UIProbe::Read(Seat(i)).active) << self << i;
      EXPECT_FALSE(UIProbe::Read(kLobby + "ChangeTeamButton").active) << "a free-for-all has no teams";
      EXPECT_EQ(UIProbe::Read(kLobby + "StartButton").interactable, self == "Ann") << "the leader's start";
    });
  }

  // Bob leaves: the master's end of his matching closes his lobby, and Ann's shows her alone.
  bob.In([] { ASSERT_TRUE(Click(kLobby + "QuitButton")); });
  ASSERT_TRUE(PumpFor(bob, [] { return !UIProbe::Read("CustomRoomLobby/Content").active; })) << program.text;
  ASSERT_TRUE(PumpFor(ann, [] { return UIProbe::Read(kLobby + "MembersCount").text == "1/4"; })) << program.text;
  ann.In([] {
    ASSERT_TRUE(Click(kLobby + "StartButton"));
    EXPECT_FALSE(UIProbe::Read(kLobby + "StartButton").interactable) << "one start at a time";
  });
  ASSERT_TRUE(PumpFor(ann, [] { return UIProbe::Read("Dialogs/ErrorDialog/Content").active; })) << program.text;
  ann.In([] {
    EXPECT_EQ(UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text, "Not enough players");
    EXPECT_TRUE(UIProbe::Read(kLobby + "StartButton").interactable) << "given back to the leader";
  });
}

// A protected room shows its lock in Bob's browser; his join opens the password box. A wrong
// password closes the box and the notice shows the master's refusal, translated, and Ann's
// room keeps one member; the right one brings him into the room.
TEST_F(CustomRoomRoadTest, AProtectedRoomAsksItsPasswordAndRefusesAWrongOne) {
  TwoPhonesInTheHub();
  if (HasFatalFailure() || HasFailure()) return;
  RoadPlayer& ann = *this->ann;
  RoadPlayer& bob = *this->bob;
  ASSERT_TRUE(MakeRoom(ann, 2, "door42")) << program.text;
  ann.In([] {
    const auto record = Korvane::CustomPVPRoomInfo::Read(KorvaneGameManager::currentMatchingInfo().roomData);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->hasPassword);
  });
  ASSERT_TRUE(BrowseRooms(bob)) << program.text;
  const std::string box = "PvpLobby/PVPPanel/ModeScreen/JoinRoomPanel/PasswordBox";
  bob.In([&] {
    EXPECT_TRUE(UIProbe::Read(kRow + "Lock").active);
    ASSERT_TRUE(Click(kRow + "JoinButton"));
    EXPECT_TRUE(UIProbe::Read(box).active);
    Component<engine::InputField>(box + "/Input")->text = "door41";
  });
  bob.In([&] { ASSERT_TRUE(Click(box + "/ConfirmButton")); });
  ASSERT_TRUE(PumpFor(bob, [&] { return !UIProbe::Read(box).active; })) << program.text;
  bob.In([] {
    EXPECT_TRUE(UIProbe::Read("Dialogs/NoticeDialog/Content").active);
    const std::string refusal = Vessik::Networking::SystemTerms::Translate("IP");
    EXPECT_NE(refusal, "IP") << "the code has a translation";
    EXPECT_EQ(UIProbe::Read("Dialogs/NoticeDialog/Content/Text").text, refusal);
    EXPECT_FALSE(UIProbe::Read("CustomRoomLobby/Content").active);
    ASSERT_TRUE(Click(kRow + "JoinButton"));
  });
  EXPECT_EQ(ann.In([] { return UIProbe::Read(kLobby + "MembersCount").text; }), "1/2");
  bob.In([&] {
    Component<engine::InputField>(box + "/Input")->text = "door42";
    ASSERT_TRUE(Click(box + "/ConfirmButton"));
  });
  ASSERT_TRUE(PumpFor(bob, [] { return UIProbe::Read("CustomRoomLobby/Content").active; })) << program.text;
  ASSERT_TRUE(PumpFor(ann, [] { return UIProbe::Read(kLobby + "MembersCount").text == "2/2"; })) << program.text;
}

// In a team mode the lobby shows teams: a member whose record carries no team counts as team
// A, and Bob's team button moves him to team B on both phones once the master's room push
// carries it.
TEST_F(CustomRoomRoadTest, InATeamModeRoomAMemberChangesTeamThroughTheMaster) {
  TwoPhonesInTheHub();
  if (HasFatalFailure() || HasFailure()) return;
  RoadPlayer& ann = *this->ann;
  RoadPlayer& bob = *this->bob;
  ASSERT_TRUE(MakeRoom(ann, 4, "", 2, "Team Death match")) << program.text;
  ASSERT_TRUE(BrowseRooms(bob)) << program.text;
  bob.In([] { ASSERT_TRUE(Click(kRow + "JoinButton")); });
  ASSERT_TRUE(PumpFor(bob, [] { return UIProbe::Read("CustomRoomLobby/Content").active; })) << program.text;
  ASSERT_TRUE(PumpFor(ann, [] { return UIProbe::Read(kLobby + "MembersCount").text == "2/4"; })) << program.text;
  bob.In([] {
    EXPECT_TRUE(UIProbe::Read(kLobby + "ChangeTeamButton").active);
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(UIProbe::Read(Seat(i, "TeamA")).active) << i;
      EXPECT_FALSE(UIProbe::Read(Seat(i, "Neutral")).active) << i;
    }
    ASSERT_TRUE(Click(kLobby + "ChangeTeamButton"));
  });
  for (RoadPlayer* phone : {&ann, &bob}) {
    ASSERT_TRUE(PumpFor(*phone, [] {
      return UIProbe::Read(Seat(1, "Name")).text == "Bob" && UIProbe::Read(Seat(1, "TeamB")).active;
    })) << program.text;
    phone->In([] {
      EXPECT_EQ(UIProbe::Read(Seat(0, "Name")).text, "Ann");
      EXPECT_TRUE(UIProbe::Read(Seat(0, "TeamA")).active);
    });
  }
}

}  // namespace custom_room_road_test
}  // namespace Vessik::MasterServer
