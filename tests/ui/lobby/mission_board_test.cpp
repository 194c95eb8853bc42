// The hub's mission board made from data/ui/MissionBoard.prefab in a signed-in client's world
// against the real master and the game's missions: the tabs and the daily counter, accepting
// (5102), the in-progress rows with their buttons, completing (5105) and declining (5103), the
// order of the rows, the pushed mission states, and the offers that send nothing.

#include <gtest/gtest.h>

#include <memory>

#include "client/playerdata/player_data_manager.h"
#include "client/wiring/tutorial_wiring.h"
#include "content/items/databases.h"
#include "content/localization/localization_message_center.h"
#include "lobby_test_support.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/net/system_terms.h"
#include "playerdata/korvane_op_code.h"
#include "safezone/safezone_tutorial_manager.h"
#include "ui/lobby/mission_board.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/multi_message_dialog.h"

namespace missionboardtest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::MissionItem;
using Korvane::MissionType;
using Korvane::UI::ManagementState;
using Korvane::UI::MissionManagementUI;
using Korvane::UI::MissionSlotUI;
using Korvane::UI::UIProbe;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;

// The game's missions this board is read with.
constexpr std::uint32_t kDailyHunter = 1, kDailyVictor = 2, kClearMetro = 3, kFirstSteps = 5;

// Paths given to Read and ClickToggle are joined straight onto this, so the slash at its end is
// needed. The dialogs lie outside the board and are read through UIProbe with their full path.
constexpr const char* kBoard = "MissionBoard/MissionPanel/Board/";

// Looks under the board, unlike lobbytest::Read, which looks under PvpLobby.
Korvane::UI::UIProbeReading Read(const std::string& path) { return UIProbe::Read(kBoard + path); }

// Null until the board's template is loaded, so the first wait of a test checks it before use.
// Call it inside Do or Get, where the client's world is current.
MissionManagementUI* Board() { return MissionManagementUI::instance(); }

// Keeps the order in which the board lists its rows, which the sorting checks rely on. The
// pointers are borrowed, not copies.
std::vector<const MissionItem*> Rows() {
  std::vector<const MissionItem*> rows;
  for (const auto& info : Board()->GetElementInfos()) rows.push_back(info.element.missionItem);
  return rows;
}

// Finds a row by the mission the board lists for it and gives null when there is none, which the
// tests also use as the sign that a row has gone. Look a row up again after the list changes
// rather than keeping the pointer.
MissionSlotUI* Row(std::uint32_t missionId) {
  for (const auto& info : Board()->GetElementInfos())
    if (info.element.missionItem->id == missionId) return info.component;
  return nullptr;
}

// What a row's buttons show, through the probe: accept, decline, complete, skip.
std::string Buttons(const MissionSlotUI* row) {
  std::string shown;
  for (const auto* button : {&row->acceptButton, &row->declineButton, &row->completeButton, &row->skipButton}) {
    const auto reading = UIProbe::Read(button->Get()->gameObject());
    // One digit per button, so "0101" is a row showing decline and skip while accept and complete
    // are hidden.
    shown += reading.active ? "1" : "0";
  }
  return shown;
}

// False for a missing object, a missing toggle and a click that was not taken alike, so an ASSERT
// on it also catches a wrong path.
bool ClickToggle(const std::string& path) {
  auto* object = UIProbe::Find(kBoard + path);
  auto* toggle = object ? object->GetComponent<engine::Toggle>() : nullptr;
  return toggle && toggle->Click();
}

// The master's answer to the available list: the number of missions, their ids, then the day's
// count. For {900, 1, 2} and 8 it writes 3, 900, 1, 2, 8, packed.
std::vector<std::uint8_t> AvailableAnswer(const std::vector<std::uint32_t>& ids, std::uint32_t daily) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(ids.size()));
  for (std::uint32_t id : ids) writer.WritePackedUInt32(id);
  writer.WritePackedUInt32(daily);
  return writer.ToArray();
}

// Runs the board in a signed-in client's world. A test opens it, waits for the master's list,
// picks a tab and reads rows or clicks buttons inside client.Do, then pumps until the answer
// shows. A handler that is to answer the list must be replaced before the board opens, since
// opening it is what asks.
class MissionBoard : public lobbytest::LobbyRoad {
 protected:
  // Returns once the panel was told to open, without waiting for the mission list, so the caller
  // waits for that itself. The step between loading and opening gives the new objects a frame to
  // start. The ASSERTs leave only the lambda: after a failed load the client is still returned.
  Korvane::Testing::ClientWorld& OpenBoard(const std::string& name) {
    Korvane::Testing::ClientWorld& client = SignedIn(name);
    client.Do([] {
      ASSERT_TRUE(lobbytest::LoadTemplate("ui/Dialogs.prefab"));
      ASSERT_TRUE(lobbytest::LoadTemplate("ui/GameUISettingCenter.prefab"));
      ASSERT_TRUE(lobbytest::LoadTemplate("ui/MarketDialogs.prefab"));
      ASSERT_TRUE(lobbytest::LoadTemplate("ui/MissionBoard.prefab"));
    });
    client.Step(0.02);
    client.Do([] { Korvane::UI::MainMenuPanelManager::instance()->OpenMissionPanelUIPanel(); });
    return client;
  }
  // The condition runs inside the client's world, so it may use Board, Row and the probe directly.
  bool WaitFor(Korvane::Testing::ClientWorld& client, const std::function<bool()>& done) {
    return PumpFor(client, done);
  }
  // Switches a tab and lets the board change its view.
  void Tab(Korvane::Testing::ClientWorld& client, const std::string& path, ManagementState state) {
    client.Do([&] { ASSERT_TRUE(ClickToggle(path)) << path; });
    // Waits for the board's own state, as the toggle's click alone does not tell that the view has
    // changed.
    ASSERT_TRUE(WaitFor(client, [state] { return Board()->state() == state; }));
  }
};

TEST_F(MissionBoard, TheTabsListTheMastersMissionsAndAnAcceptRaisesTheDailyCountAtOnce) {
  auto& ann = OpenBoard("Ann");
  // The id list is null until the master has answered, so this waits for the answer and not merely
  // for the panel.
  ASSERT_TRUE(WaitFor(ann, [] { return Board() && Board()->availableMissionItemIDs() != nullptr; }));
  ann.Do([] {
    EXPECT_TRUE(Read("").active) << "the panel opened";
    EXPECT_EQ(Board()->state(), ManagementState::availableMain);
    EXPECT_EQ(*Board()->availableMissionItemIDs(), (std::vector<std::uint32_t>{kDailyHunter, kDailyVictor}));
    EXPECT_TRUE(Rows().empty()) << "the main tab holds no daily mission";
    EXPECT_EQ(Read("MissionSlotText").text, "0/8");
  });
  Tab(ann, "SubTabs/Daily", ManagementState::availableDaily);
  ann.Do([] {
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(UIProbe::Read(Row(kDailyHunter)->missionTypeTitle.Get()->gameObject()).text,
              LocalizationMessageCenter::GetTermTranslation("DAILY"));
    EXPECT_EQ(Buttons(Row(kDailyHunter)), "1000") << "only accept on an available row";
    EXPECT_FALSE(UIProbe::Read(Row(kDailyHunter)->costRectTransform.Get()->gameObject()).active) << "no cost";
    EXPECT_TRUE(UIProbe::Read(Row(kDailyHunter)->acceptButton.Get()->gameObject()).interactable);
    EXPECT_TRUE(Row(kDailyHunter)->acceptButton.Get()->Click());
  });
  ASSERT_TRUE(WaitFor(ann, [] { return Read("MissionSlotText").text == "1/8"; }));
  ann.Do([] {
    ASSERT_EQ(Rows().size(), 1u) << "the accepted mission left the list";
    EXPECT_EQ(Rows()[0]->id, kDailyVictor);
    // These states come from the master, so they show that the accept was taken there; the shorter
    // list and the raised count could be the board's doing alone.
    const auto* states = Korvane::NetworkEventListener::missionStates();
    ASSERT_NE(states, nullptr);
    EXPECT_TRUE(std::any_of(states->begin(), states->end(), [](const auto& s) { return s->missionItemID() == kDailyHunter; }))
        << "the master holds it in progress";
  });
}

TEST_F(MissionBoard, InProgressRowsSortFulfilledFirstAndShowTheirButtonsAndProgress) {
  // A new player starts with the first steps in progress, a mission without conditions and so
  // fulfilled.
  auto& bob = OpenBoard("Bob");
  // The tab is changed after the first answer is in, so the available list cannot arrive in the
  // middle of the checks.
  ASSERT_TRUE(WaitFor(bob, [] { return Board() && Board()->availableMissionItemIDs() != nullptr; }));
  Tab(bob, "Tabs/InProgressTab", ManagementState::inProgress);
  bob.Do([] {
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Buttons(Row(kFirstSteps)), "0010") << "a fulfilled mission shows only complete";
    // The hub tutorial points at the first row's buttons, through the client's wiring.
    Korvane::InstallTutorialWiring();
    auto* services = Korvane::SafezoneTutorialManager::services();
    EXPECT_EQ(services->MissionCompleteButton(), Row(kFirstSteps)->completeButton.Get()->gameObject());
    // The tutorial gets the accept button's object even though this row hides it.
    EXPECT_EQ(services->MissionAcceptButton(), Row(kFirstSteps)->acceptButton.Get()->gameObject());
  });
  // A mission accepted by the facade, not the board: the pushed states redraw the tab.
  int accepted = 0;
  bob.Do([&] {
    // Adds one for a success and nothing for a refusal, so 1 below means a single answer and a
    // good one. It is checked right after the second row appears, so the answer must come no later
    // than the redraw.
    KorvaneGameManager::AcceptMission(kDailyHunter, [&accepted](bool ok, const Korvane::MissionStateList*,
                                                                const Korvane::OptionalText&) { accepted += ok; });
  });
  ASSERT_TRUE(WaitFor(bob, [] { return Rows().size() == 2; }));
  EXPECT_EQ(accepted, 1);
  bob.Do([] {
    // Being fulfilled outweighs the mission's type in the sorting: the daily mission would
    // otherwise come first, as it does once the first steps are completed.
    EXPECT_EQ(Rows()[0]->id, kFirstSteps) << "the fulfilled mission first, then the daily one";
    EXPECT_EQ(Buttons(Row(kDailyHunter)), "0101") << "cancelable, with immediate completing";
    // No progress yet: 0 of the condition's maximum.
    const MissionItem* hunter = Row(kDailyHunter)->missionItem();
    // For a condition with a maximum of 10 the line would read "0 / 10"; the maximum is taken from
    // the mission so that a change of content does not break the test.
    const std::string expected = "0 / " + std::to_string(hunter->missionConditions[0].get()->maxProgression());
    std::vector<engine::Text*> texts;
    // The progress line is looked for among the texts below the row, so its place in the prefab
    // does not matter.
    Row(kDailyHunter)->GetComponentsInChildren(texts);
    bool found = false;
    for (const auto* text : texts) found = found || text->text == expected;
    EXPECT_TRUE(found) << expected;
  });

  // Complete: the row goes and the banner shows; what the master starts next arrives pushed.
  bob.Do([] { EXPECT_TRUE(Row(kFirstSteps)->completeButton.Get()->Click()); });
  ASSERT_TRUE(WaitFor(bob, [] { return Row(kFirstSteps) == nullptr; }));
  bob.Do([] {
    EXPECT_TRUE(Read("MissionComplete").active);
    const auto rows = Rows();
    // How many missions the master starts next is left open: only the first row and the absence of
    // the completed one are checked.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]->id, kDailyHunter) << "daily before one-time and repeatable";
    for (const MissionItem* row : rows) EXPECT_NE(row->id, kFirstSteps);
  });

  // Skipping costs diamonds a new player lacks: the coin offer, and no skip dialog.
  bob.Do([] {
    const MissionItem* hunter = Row(kDailyHunter)->missionItem();
    // The offer depends on this shortage. If a new player's diamonds ever covered the cost, the
    // test stops here instead of failing on the wrong dialog.
    ASSERT_LT(Korvane::PlayerDataManager::GetCurrencyData().diamond, hunter->immediateCompletingCost.diamondAmount);
    EXPECT_TRUE(Row(kDailyHunter)->skipButton.Get()->Click());
    EXPECT_FALSE(UIProbe::Read("MissionBoard/MissionSkipCostDialog/Content").active);
    EXPECT_TRUE(UIProbe::Read("Dialogs/CommonConfirmDialog/Content").active) << "the coin offer";
    // Closed so that the offer does not stay open over the decline that follows.
    UIProbe::Find("Dialogs/CommonConfirmDialog")->GetComponent<Korvane::UI::CommonConfirmDialog>()->Close(-1);
  });
  // A refused decline keeps the row and shows the master's translated reason.
  f.ReplaceHandler(Korvane::KorvaneOpCode::DeclineMission,
                   [](const IncommingMessagePtr& message) { message->Respond("FTDM", ResponseStatus::Failed); });
  bob.Do([] { EXPECT_TRUE(Row(kDailyHunter)->declineButton.Get()->Click()); });
  ASSERT_TRUE(WaitFor(bob, [] { return UIProbe::Read("Dialogs/ErrorDialog/Content").active; }));
  bob.Do([] {
    // The row goes on the master's word and not on the click, so a refusal must leave it standing.
    EXPECT_NE(Row(kDailyHunter), nullptr) << "the mission is still in progress";
    EXPECT_EQ(UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text,
              Vessik::Networking::SystemTerms::Translate("FTDM"));
  });
}

TEST_F(MissionBoard, ADailyAtTheLimitHasNoAcceptAndAnUnaffordableHonorMissionOffersCoinsSendingNothing) {
  // A board of one honor mission dearer than any fresh player's diamonds, and the two daily
  // ones after the day's limit was reached.
  Korvane::MissionItemDatabase missions;
  auto honor = std::make_unique<MissionItem>();
  honor->id = 900;
  // The board lists this repeatable mission under its Honor tab.
  honor->missionType = MissionType::Repeatable;
  honor->diamondNeeded = 1'000'000;
  // Taken before the move below. Moving the unique_ptr hands over ownership but leaves the mission
  // at its address, so the pointer holds as long as the document does.
  const MissionItem* honorItem = honor.get();
  missions.items.push_back(std::move(honor));
  for (std::uint32_t id : {kDailyHunter, kDailyVictor}) {
    // Only id and type are set, so these two have no price and no conditions. The first of them,
    // at index 1 behind the honor mission, serves as the free mission further down.
    auto daily = std::make_unique<MissionItem>();
    daily->id = id;
    daily->missionType = MissionType::Daily;
    missions.items.push_back(std::move(daily));
  }
  f.ReplaceHandler(Korvane::KorvaneOpCode::GetAvailableMissions, [](const IncommingMessagePtr& message) {
    // A day's count of 8 is the limit itself, shown as "8/8".
    message->Respond(AvailableAnswer({900, kDailyHunter, kDailyVictor}, 8), ResponseStatus::Success);
  });
  int accepts = 0;
  std::vector<std::uint8_t> sent;
  // Counts each accept that reaches the master and keeps its bytes, then refuses it, so no mission
  // starts and the lists stay as they are.
  f.ReplaceHandler(Korvane::KorvaneOpCode::AcceptMission, [&accepts, &sent](const IncommingMessagePtr& message) {
    ++accepts;
    sent.assign(message->AsBytes().begin(), message->AsBytes().end());
    message->Respond("FAM", ResponseStatus::Failed);
  });
  auto& cid = SignedIn("Cid");
  // Put in place before the templates load, so the board reads these missions from the start.
  // OpenBoard signs in and opens in one go and leaves no room for this, hence its steps are
  // repeated here.
  const lobbytest::ContentInPlace<Korvane::MissionItemDatabase> board(cid, &missions);
  cid.Do([] {
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/Dialogs.prefab"));
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/GameUISettingCenter.prefab"));
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/MissionBoard.prefab"));
  });
  cid.Step(0.02);
  cid.Do([] { Korvane::UI::MainMenuPanelManager::instance()->OpenMissionPanelUIPanel(); });
  ASSERT_TRUE(WaitFor(cid, [] { return Board() && Board()->availableMissionItemIDs() != nullptr; }));
  Tab(cid, "SubTabs/Daily", ManagementState::availableDaily);
  cid.Do([] {
    EXPECT_EQ(Read("MissionSlotText").text, "8/8");
    ASSERT_EQ(Rows().size(), 2u) << "daily missions at the limit still list";
    // At the limit even the accept button is hidden, where the same row below the limit reads
    // "1000".
    for (std::uint32_t id : {kDailyHunter, kDailyVictor}) EXPECT_EQ(Buttons(Row(id)), "0000");
  });
  Tab(cid, "SubTabs/Honor", ManagementState::availableHonor);
  cid.Do([&] {
    ASSERT_EQ(Rows().size(), 1u);
    MissionSlotUI* row = Row(900);
    EXPECT_EQ(UIProbe::Read(row->missionTypeTitle.Get()->gameObject()).text,
              LocalizationMessageCenter::GetTermTranslation("HONOR"));
    EXPECT_EQ(UIProbe::Read(row->missionConditionCostPrefab.Get()->costText.Get()->gameObject()).text, "1000000");
    // Makes sure that the price of 1000000 is out of reach; with enough diamonds the click would
    // not lead to the coin offer.
    ASSERT_LT(Korvane::PlayerDataManager::GetCurrencyData().diamond, honorItem->diamondNeeded);
    EXPECT_TRUE(row->acceptButton.Get()->Click());
    EXPECT_TRUE(UIProbe::Read("Dialogs/CommonConfirmDialog/Content").active) << "the coin offer";
    EXPECT_EQ(UIProbe::Read("Dialogs/CommonConfirmDialog/Content/Question").text,
              LocalizationMessageCenter::YouDonTHaveEnoughCoinsDoYouWishToProceedToCoinMarket());
  });
  // A round trip after the click: an accept sent by it would have been answered first.
  bool listed = false;
  cid.Do([&] {
    KorvaneGameManager::GetAvailableMissions(
        [&listed](const std::vector<std::uint32_t>*, std::int32_t, const Korvane::OptionalText&) { listed = true; });
  });
  ASSERT_TRUE(WaitFor(cid, [&] { return listed; }));
  EXPECT_EQ(accepts, 0) << "too few diamonds send nothing";

  // The row set up again for a free mission sends one request per click, for that mission; the
  // master's refusal shows in the error dialog.
  const auto* daily = static_cast<const MissionItem*>(missions.items[1].get());
  cid.Do([&] {
    UIProbe::Find("Dialogs/CommonConfirmDialog")->GetComponent<Korvane::UI::CommonConfirmDialog>()->Close(-1);
    MissionSlotUI* row = Row(900);
    row->SetupAvailableMissionSlot(Board(), *daily, true);
    // Set up twice on purpose: if a setup added its click handler to the earlier one, the single
    // click below would send two accepts, or one for mission 900 as well.
    row->SetupAvailableMissionSlot(Board(), *daily, true);
    EXPECT_TRUE(row->acceptButton.Get()->Click());
  });
  // The dialog shows the master's refusal, so by then the accept has been handled and both the
  // count and the bytes are there to read.
  ASSERT_TRUE(WaitFor(cid, [] { return UIProbe::Read("Dialogs/ErrorDialog/Content").active; }));
  EXPECT_EQ(accepts, 1);
  // The bytes are those of mission 1 and not 900, so the row sends the mission it was last set up
  // with.
  EXPECT_EQ(sent, Vessik::MasterServer::Testing::Int32Bytes(kDailyHunter)) << "5102 named the row's new mission";
  cid.Do([] {
    EXPECT_EQ(UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text, Vessik::Networking::SystemTerms::Translate("FAM"));
  });
}

TEST_F(MissionBoard, AFailedListLeavesTheBoardEmptyWithItsLine) {
  // Replaced before OpenBoard, because the board's first request is the one that must fail.
  f.ReplaceHandler(Korvane::KorvaneOpCode::GetAvailableMissions,
                   [](const IncommingMessagePtr& message) { message->Respond("NP", ResponseStatus::Failed); });
  auto& dan = OpenBoard("Dan");
  // Waits for the failure line, since after a refusal the id list stays null and cannot serve as
  // the signal.
  ASSERT_TRUE(WaitFor(dan, [] { return Read("LoadFailed").active; }));
  dan.Do([] {
    // Null and not an empty list: a failed request stays distinct from a master that has no
    // missions to offer.
    EXPECT_EQ(Board()->availableMissionItemIDs(), nullptr);
    EXPECT_TRUE(Rows().empty());
  });
}

}  // namespace
}  // namespace missionboardtest
