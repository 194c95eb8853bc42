// A custom room between two phones of the game's own client code in the hub the master
// spawned, with the hub's menus made from the interface bundle as on a phone, and the real
// master program on loopback: Ann, a subscriber, makes an open "Free For All" room on the
// creation panel; her start alone is refused for want of players and given back; Bob's
// browser lists the room from the master's description record and he joins it, and Ann's
// lobby seats him. A protected room asks Bob its password; a wrong one shows the master's
// refusal and the right one seats him.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "client/session/korvane_game_manager.h"
#include "client/startup/safe_zone_connecting_manager.h"
#include "engine/scene/scene_manager.h"
#include "gameops/player_store.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/net/system_terms.h"
#include "match/player_properties.h"
#include "playerdata/custom_room_record.h"
#include "road_fixture.h"
#include "ui/hud/indicators.h"
#include "ui/lobby/hub_menu_loading.h"
#include "ui/lobby/match_time_info.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/lobby/raid_notice.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/probe.h"

namespace Vessik::MasterServer {
namespace custom_room_road_test {

using Korvane::Testing::RoadPlayer;
using Korvane::UI::UIProbe;

constexpr const char* kCreate = "PvpLobby/PVPPanel/ModeScreen/CreateRoomPanel/";
constexpr const char* kJoin = "PvpLobby/PVPPanel/ModeScreen/JoinRoomPanel/";
constexpr const char* kRow = "PvpLobby/PVPPanel/ModeScreen/JoinRoomPanel/RoomList/Content/Row/";
constexpr const char* kLobby = "CustomRoomLobby/Content/Pivot/";

std::string Seat(int i, const std::string& leaf = "") {
  return std::string(kLobby) + "Seats/Seat" + std::to_string(i) + (leaf.empty() ? "" : "/" + leaf);
}

class CustomRoomRoadTest : public Testing::PhoneRoadTest {
 protected:
  // The phone enters the hub with its menus, as the client role installs them with the
  // interface bundle its start-up fetches.
  void EnterHub(RoadPlayer& phone, const std::string& name) {
    auto bundle = phone.In([] {
      Korvane::UI::HubMenuLoading::Install();
      return AssetBundles::AssetBundleManager::LoadAssetBundle(Korvane::UI::HubMenuLoading::kBundle);
    });
    ASSERT_TRUE(Pump([&] { return phone.In([&] { return bundle->isDone(); }); }));
    ASSERT_TRUE(phone.In([&] { return !bundle->isError(); })) << "the interface bundle";
    phone.In([] {
      Korvane::SafeZoneConnectingManager::StaticType();
      Korvane::UI::IndicatorCanvas::StaticType();
      Korvane::UI::Location::StaticType();
      Korvane::UI::MatchTimeInfo::StaticType();
      Korvane::UI::RaidGameNotificationUI::StaticType();
      Korvane::UI::RaidIndicator::StaticType();
      engine::SceneManager::LoadScene("SafeZoneConnectingScene");
    });
    ASSERT_TRUE(Pump([&] {
      const Korvane::PlayerProperties* props = phone.Player(name);
      return props && phone.In([] { return Korvane::UI::HubMenuLoading::MenusPresent() && UIProbe::Find(kCreate); });
    })) << program.text;
    // The hub's first start opens the day's login reward, and its confirm the battle pass news.
    ASSERT_TRUE(Pump([&] { return Read(phone, "DailyRewards/DailyRewardsPanel/ConfirmButton").active; }));
    ASSERT_TRUE(Press(phone, "DailyRewards/DailyRewardsPanel/ConfirmButton"));
    const std::string news = "BattlePass/BattlePassNewsPanel/Content/BattlePassNews/News/BackButton";
    ASSERT_TRUE(Pump([&] { return Read(phone, news).active; }));
    ASSERT_TRUE(Press(phone, news));
  }
  // A subscription written into the master's store, as the market's purchase would leave it.
  void Subscribe(const std::string& name) {
    Korvane::GameOps::PlayerStore store(DocDb::OpenDatabase(database, folder_));
    ASSERT_TRUE(store.Update(name, [](Korvane::PlayerData& record) {
      record.VIPSubscriptionData->subscriptionEndTime = std::chrono::system_clock::now() + std::chrono::hours(1);
      return Korvane::GameOps::RecordChange{Korvane::VIPPart, false};
    }).has_value());
  }
  // The hub's panel manager opens the mode screen, as Rachel's conversation does, on the tab.
  void OpenTab(RoadPlayer& phone, bool create) {
    phone.In([] { Korvane::UI::MainMenuPanelManager::instance()->OpenPVPPanel(); });
    ASSERT_TRUE(Pump([&] { return Read(phone, "PvpLobby/PVPPanel/ModeScreen").active; }));
    phone.In([create] {
      auto* screen = Korvane::UI::PVPDirectlyGameModeUI::instance();
      ASSERT_NE(screen, nullptr);
      if (create) screen->OpenCreateRoomPanel();
      else screen->OpenJoinRoomPanel();
    });
    Frames(3);
  }
  // Makes a Free For All room of four on the creation panel. The master takes one matching
  // start of a player every 2 s, and the hub placement was one: a refused creation is made
  // again half a second after the refusal.
  void MakeRoom(RoadPlayer& ann, const std::string& password) {
    for (int attempt = 0; attempt < 10 && !Read(ann, "CustomRoomLobby/Content").active; ++attempt) {
      if (attempt > 0) Idle(std::chrono::milliseconds(500));
      const auto refusals = std::count(ann.heard.events.begin(), ann.heard.events.end(), "matching refused");
      OpenTab(ann, true);
      for (int step = 0; step < 6 && Read(ann, std::string(kCreate) + "ModeSelector/Text").text != "Free For All"; ++step) {
        ASSERT_TRUE(Press(ann, std::string(kCreate) + "ModeSelector/Next"));
        Frames(2);
      }
      ASSERT_EQ(Read(ann, std::string(kCreate) + "ModeSelector/Text").text, "Free For All");
      ann.In([&] {
        UIProbe::Find(std::string(kCreate) + "MaxPlayers")->GetComponent<engine::Slider>()->SetValue(4);
        UIProbe::Find(std::string(kCreate) + "Password")->GetComponent<engine::InputField>()->text = password;
      });
      Frames(2);
      ASSERT_TRUE(Press(ann, std::string(kCreate) + "OkButton"));
      ASSERT_TRUE(Pump([&] {
        return Read(ann, "CustomRoomLobby/Content").active ||
               std::count(ann.heard.events.begin(), ann.heard.events.end(), "matching refused") > refusals;
      })) << program.text;
    }
    ASSERT_TRUE(Read(ann, "CustomRoomLobby/Content").active) << ::testing::PrintToString(ann.heard.events);
  }
  // Ann, a subscriber, and Bob in the hub.
  void TwoPhonesInTheHub(RoadPlayer& ann, RoadPlayer& bob) {
    const int port = StartMasterAndSpawner();
    SignInAsGuest(ann, "Ann", port);
    SignInAsGuest(bob, "Bob", port);
    if (HasFatalFailure()) return;
    Subscribe("Ann");
    EnterHub(ann, "Ann");
    EnterHub(bob, "Bob");
  }
  // Frames of every phone for `span` of wall time.
  void Idle(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    Pump([&] { return std::chrono::steady_clock::now() >= until; });
  }
  void Frames(int count) {
    int left = count;
    Pump([&] { return left-- <= 0; });
  }
  static Korvane::UI::UIProbeReading Read(RoadPlayer& phone, const std::string& path) {
    return phone.In([&] { return UIProbe::Read(path); });
  }
  static bool Press(RoadPlayer& phone, const std::string& path) {
    return phone.In([&] {
      engine::GameObject* object = UIProbe::Find(path);
      auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
      return button && button->Click();
    });
  }
};

TEST_F(CustomRoomRoadTest, AnOpenRoomMadeOnOnePhoneIsFoundAndJoinedOnTheOther) {
  RoadPlayer& ann = NewPlayer();
  RoadPlayer& bob = NewPlayer();
  TwoPhonesInTheHub(ann, bob);
  if (HasFatalFailure()) return;

  // The fifth mode of the shipped table, Free For All, up to four players, no password and no
  // description (5500 "CustomPVP").
  MakeRoom(ann, "");
  if (HasFatalFailure()) return;
  ann.In([] {
    const auto& info = Korvane::KorvaneGameManager::currentMatchingInfo();
    EXPECT_EQ(info.matchingType, "CustomPVP");
    EXPECT_EQ(Korvane::CustomPVPRoomInfo::Read(info.roomData), (Korvane::CustomPVPRoomInfo{false, 4, 0, ""}))
        << "the master's record: Free For All, its first map, open, no description";
  });
  EXPECT_EQ(Read(ann, std::string(kLobby) + "MembersCount").text, "1/4");
  EXPECT_EQ(Read(ann, Seat(0, "Name")).text, "Ann");

  // Alone, the leader's start is refused (5507: NotEnoughMember) and given back.
  ASSERT_TRUE(Press(ann, std::string(kLobby) + "StartButton"));
  ASSERT_TRUE(Pump([&] { return Read(ann, "Dialogs/ErrorDialog/Content").active; })) << program.text;
  EXPECT_NE(Read(ann, "Dialogs/ErrorDialog/Content/Text").text.find("Not enough players"), std::string::npos);
  EXPECT_TRUE(Read(ann, std::string(kLobby) + "StartButton").interactable);

  // Bob's browser (5505) shows the room by its record's names, without a lock; he joins it.
  OpenTab(bob, false);
  ASSERT_TRUE(Pump([&] { return Read(bob, std::string(kRow) + "GameMode").found; })) << program.text;
  EXPECT_EQ(Read(bob, std::string(kRow) + "GameMode").text, "Free For All");
  EXPECT_EQ(Read(bob, std::string(kRow) + "Leader").text, "Ann");
  EXPECT_FALSE(Read(bob, std::string(kRow) + "Map").text.empty());
  EXPECT_FALSE(Read(bob, std::string(kRow) + "Lock").active);
  EXPECT_FALSE(Read(bob, std::string(kJoin) + "NoRooms").active);
  ASSERT_TRUE(Press(bob, std::string(kRow) + "JoinButton"));
  ASSERT_TRUE(Pump([&] { return Read(bob, "CustomRoomLobby/Content").active; })) << program.text;
  ASSERT_TRUE(Pump([&] { return Read(ann, std::string(kLobby) + "MembersCount").text == "2/4"; })) << program.text;
  // Four seats of the ten rows: two filled, two empty, six hidden.
  EXPECT_EQ(Read(ann, Seat(1, "Name")).text, "Bob");
  for (int i = 2; i < 4; ++i) {
    EXPECT_TRUE(Read(ann, Seat(i)).active) << i;
    EXPECT_EQ(Read(ann, Seat(i, "Name")).text, "") << i;
  }
  for (int i = 4; i < 10; ++i) EXPECT_FALSE(Read(ann, Seat(i)).active) << i;
  EXPECT_FALSE(Read(bob, std::string(kLobby) + "StartButton").interactable) << "not the leader";
}

// A protected room: Bob's row shows the lock, joining opens the password box; a wrong password
// is refused by the master ("IP"), which closes the box and shows the code's translation; the
// right one seats him.
TEST_F(CustomRoomRoadTest, AProtectedRoomAsksItsPasswordAndAWrongOneShowsTheMastersText) {
  RoadPlayer& ann = NewPlayer();
  RoadPlayer& bob = NewPlayer();
  TwoPhonesInTheHub(ann, bob);
  if (HasFatalFailure()) return;
  MakeRoom(ann, "pw");
  if (HasFatalFailure()) return;
  ann.In([] {
    const auto record = Korvane::CustomPVPRoomInfo::Read(Korvane::KorvaneGameManager::currentMatchingInfo().roomData);
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->hasPassword);
  });
  OpenTab(bob, false);
  ASSERT_TRUE(Pump([&] { return Read(bob, std::string(kRow) + "GameMode").found; })) << program.text;
  EXPECT_TRUE(Read(bob, std::string(kRow) + "Lock").active);
  ASSERT_TRUE(Press(bob, std::string(kRow) + "JoinButton"));
  EXPECT_TRUE(Read(bob, std::string(kJoin) + "PasswordBox").active);
  bob.In([] { UIProbe::Find(std::string(kJoin) + "PasswordBox/Input")->GetComponent<engine::InputField>()->text = "wrong"; });
  ASSERT_TRUE(Press(bob, std::string(kJoin) + "PasswordBox/ConfirmButton"));
  ASSERT_TRUE(Pump([&] { return !Read(bob, std::string(kJoin) + "PasswordBox").active; })) << program.text;
  EXPECT_FALSE(Read(bob, "CustomRoomLobby/Content").active);
  EXPECT_TRUE(Read(bob, "Dialogs/NoticeDialog/Content").active);
  EXPECT_EQ(Read(bob, "Dialogs/NoticeDialog/Content/Text").text, bob.In([] { return Vessik::Networking::SystemTerms::Translate("IP"); }));
  ASSERT_TRUE(Press(bob, std::string(kRow) + "JoinButton"));
  bob.In([] { UIProbe::Find(std::string(kJoin) + "PasswordBox/Input")->GetComponent<engine::InputField>()->text = "pw"; });
  ASSERT_TRUE(Press(bob, std::string(kJoin) + "PasswordBox/ConfirmButton"));
  ASSERT_TRUE(Pump([&] { return Read(bob, "CustomRoomLobby/Content").active; })) << program.text;
  ASSERT_TRUE(Pump([&] { return Read(ann, std::string(kLobby) + "MembersCount").text == "2/4"; })) << program.text;
}

}  // namespace custom_room_road_test
}  // namespace Vessik::MasterServer
