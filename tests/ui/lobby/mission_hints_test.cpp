// The hub's hints: the panels' owner (one generic hint per place, reuse, the texts, a change
// of language), the stage a mission's condition names, and the mission hints of a signed-in
// player against the real master's mission list (5101) and acceptance (5102).

#include <gtest/gtest.h>

#include <memory>

#include "client/session/korvane_game_manager.h"
#include "content/items/databases.h"
#include "content/localization/localization_message_center.h"
#include "content/localization/localization_table.h"
#include "pve_test_support.h"
#include "ui/lobby/cooperative_hub_services.h"
#include "ui/lobby/mission_hint_panels.h"
#include "ui/lobby/pve_rooms.h"
#include "ui/lobby/pve_stage_screen.h"

namespace missionhintstest {
namespace {

using Korvane::Difficulty;
using Korvane::HintMissionItem;
using Korvane::MissionConditionItem;
using Korvane::MissionItem;
using Korvane::MissionType;
using Korvane::SafeZoneTargetId;
using Korvane::UI::CooperativeHubServices;
using Korvane::UI::HintMissionManager;
using Korvane::UI::HintPanel;
using Korvane::UI::HintPanelManager;
using Korvane::UI::HintType;

// A small mission content of its own: missions, their first conditions and the hints.
struct HintContent {
  Korvane::MissionItemDatabase database;
  MissionConditionItem* Condition(uint32_t id, std::vector<std::string> params) {
    auto item = std::make_unique<MissionConditionItem>();
    item->id = id;
    item->itemNameKey = "Condition" + std::to_string(id);
    item->descriptionParams = std::move(params);
    auto* raw = item.get();
    database.items.push_back(std::move(item));
    return raw;
  }
  MissionItem* Mission(uint32_t id, MissionType type, MissionConditionItem* condition) {
    auto item = std::make_unique<MissionItem>();
    item->id = id;
    item->missionType = type;
    if (condition) item->missionConditions.push_back({static_cast<int64_t>(condition->id), condition});
    auto* raw = item.get();
    database.items.push_back(std::move(item));
    return raw;
  }
  HintMissionItem* Hint(uint32_t id, MissionItem* mission, SafeZoneTargetId target) {
    auto item = std::make_unique<HintMissionItem>();
    item->id = id;
    item->itemNameKey = "Hint" + std::to_string(id);
    item->targetNavigation = target;
    item->targetMission = {static_cast<int64_t>(mission->id), mission};
    auto* raw = item.get();
    database.items.push_back(std::move(item));
    return raw;
  }
};

class Hints : public pvetest::PveRoad {
 protected:
  void ShowHints(Korvane::Testing::ClientWorld& client) {
    client.Do([] { ASSERT_TRUE(lobbytest::LoadTemplate("ui/MissionHints.prefab")); });
    client.Step(0.02);
  }
  static std::vector<HintPanel*> Shown() { return HintPanelManager::instance()->hints(); }
};

TEST_F(Hints, ThePanelsKeepOneGenericHintPerPlaceAndAreReused) {
  Korvane::Testing::ClientWorld& ann = f.NewClient();
  ShowHints(ann);
  ann.Do([] {
    auto* manager = HintPanelManager::instance();
    ASSERT_NE(manager, nullptr);
    manager->DisableHint();  // whatever the mission hints showed on their own
    HintPanel* first = manager->Create(SafeZoneTargetId::PVE, HintType::PvE, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->Create(SafeZoneTargetId::PVE, HintType::Training, false), nullptr);
    EXPECT_EQ(Shown().size(), 1u) << "one generic hint per place";
    EXPECT_EQ(first->hintText.Get()->text,
              "<color=white>" + LocalizationMessageCenter::GetTermTranslation("HINT Goto Metro Station") + "</color>");
    for (HintType type : {HintType::GetReward, HintType::PvP, HintType::TalkToMaria})
      EXPECT_EQ(HintPanel::GetHintText(type, true),
                "<color=lime>" + LocalizationMessageCenter::GetTermTranslation("HINT Get Reward") + "</color>");
    EXPECT_EQ(HintPanel::GetHintText(HintType::GetReward, false), "");

    int removed = 0;
    manager->onPanelRemoved.Subscribe([&removed](HintPanel*) { ++removed; });
    HintPanel* loose = manager->Create(SafeZoneTargetId::Gear, "Go", engine::Color::white, false, true, nullptr,
                                       nullptr, nullptr);
    manager->Remove(loose);
    manager->Remove(loose);
    EXPECT_EQ(removed, 1) << "a panel not shown is not removed again";
    EXPECT_FALSE(loose->gameObject()->activeSelf());

    manager->DisableHint();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(manager->GenericPanel(SafeZoneTargetId::PVE), nullptr);
    HintPanel* again = manager->CreatePanel();
    EXPECT_TRUE(again == first || again == loose) << "a hidden panel is reused";
    EXPECT_EQ(manager->cache().size(), 1u);
    manager->DisableHint();

    // A change of language rewrites each shown panel once, however often it was set up.
    auto& table = Korvane::LocalizationTable::instance();
    table.Reset({"English", "German"});
    int rewrites = 0;
    HintPanel* panel = manager->Create(SafeZoneTargetId::Mission, "A", engine::Color::white, false, false, nullptr,
                                       nullptr, [&rewrites] { ++rewrites; });
    panel->Setup(SafeZoneTargetId::Mission, "B", engine::Color::white, false, false, nullptr, nullptr,
                 [&rewrites] { ++rewrites; });
    ASSERT_TRUE(table.SetCurrentLanguage("German"));
    EXPECT_EQ(rewrites, 1);
  });
}

TEST(HintStage, TheStageIsTheLastDashSeparatedNumberAndTheDifficultyANameOrNumber) {
  HintContent content;
  struct Case {
    std::vector<std::string> params;
    bool read;
    int32_t stage;
    Difficulty diff;
  };
  for (const Case& c : {Case{{"1-2-7", "NORMAL"}, true, 7, Difficulty::NORMAL}, Case{{"3", "2"}, true, 3, Difficulty::HARD},
                        Case{{"1-2-x", "EASY"}, false, 1, Difficulty::EASY},
                        Case{{"4", "IMPOSSIBLE"}, false, 1, Difficulty::EASY}, Case{{"4"}, false, 1, Difficulty::EASY}}) {
    auto* condition = content.Condition(static_cast<uint32_t>(100 + content.database.items.size()), c.params);
    auto* mission = content.Mission(static_cast<uint32_t>(100 + content.database.items.size()), MissionType::OneTime,
                                    condition);
    auto* hint = content.Hint(static_cast<uint32_t>(100 + content.database.items.size()), mission, SafeZoneTargetId::PVE);
    int32_t stage = -5;
    Difficulty diff = Difficulty::HARD;
    EXPECT_EQ(HintMissionManager::GetPveStage(*hint, stage, diff), c.read) << c.params.front();
    if (c.read) {
      EXPECT_EQ(stage, c.stage);
      EXPECT_EQ(diff, c.diff);
    }
  }
}

TEST_F(Hints, MissionHintsFollowTheMastersListAndOneRewardHintStandsForEveryFulfilledMission) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  auto content = std::make_shared<HintContent>();
  std::vector<std::uint32_t> offered;
  // The master's own list for a new player, asked the way the hints ask.
  ann.Do([&] {
    Korvane::KorvaneGameManager::GetAvailableMissions(
        [&offered](const std::vector<std::uint32_t>* ids, std::int32_t, const Korvane::OptionalText&) {
          if (ids) offered = *ids;
          offered.push_back(0);  // answered
        });
  });
  ASSERT_TRUE(PumpFor(ann, [&] { return !offered.empty(); }));
  offered.pop_back();
  ASSERT_FALSE(offered.empty()) << "the master offers a new player some mission";
  ann.Do([&] {
    // Hints for the first offered mission (by its id), for one the master does not offer,
    // and for two fulfilled missions without conditions.
    auto* realMission = Korvane::MissionItemDatabase::instance()->GetItemByID(offered.front());
    ASSERT_NE(realMission, nullptr);
    auto* offeredMission = content->Mission(offered.front(), MissionType::Daily, content->Condition(9001, {"1-2-7", "NORMAL"}));
    auto* other = content->Mission(9100, MissionType::OneTime, nullptr);
    auto* doneA = content->Mission(9101, MissionType::OneTime, nullptr);
    auto* doneB = content->Mission(9102, MissionType::OneTime, nullptr);
    content->Hint(9200, offeredMission, SafeZoneTargetId::PVE);
    content->Hint(9201, other, SafeZoneTargetId::Clan);
    content->Hint(9202, doneA, SafeZoneTargetId::Mission);
    content->Hint(9203, doneB, SafeZoneTargetId::Mission);
    const auto* real = Korvane::MissionItemDatabase::instance();
    Korvane::MissionItemDatabase::SetInstance(&content->database);
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/MissionHints.prefab"));
    Korvane::MissionItemDatabase::SetInstance(real);
    Korvane::MissionStateList states;
    states.push_back(std::make_shared<Korvane::MissionState>("Ann", doneA));
    states.push_back(std::make_shared<Korvane::MissionState>("Ann", doneB));
    Korvane::NetworkEventListener::instance().OnRefreshMissionStates(states);
  });
  // The manager asked 5101 itself on its creation and shows what it found.
  ASSERT_TRUE(PumpFor(ann, [] { return !HintMissionManager::instance()->currentPanels().empty(); }));
  ann.Do([&] {
    auto* missions = HintMissionManager::instance();
    EXPECT_TRUE(missions->IsAnyAvailableMission());
    EXPECT_TRUE(missions->IsAnyFullfilledMission());
    EXPECT_EQ(missions->currentPanels().size(), 1u) << "only the offered mission's hint";
    EXPECT_TRUE(missions->currentPanels().contains(9200));
    int lime = 0;
    for (HintPanel* panel : Shown())
      if (panel->isFinished()) ++lime;
    EXPECT_EQ(lime, 1) << "one reward hint for both fulfilled missions";
    EXPECT_EQ(Shown().size(), 2u);
    // Showing again duplicates nothing.
    missions->ShowHint();
    EXPECT_EQ(Shown().size(), 2u);

    // The window of a cooperative room hides them from the hints' own showing.
    HintPanelManager::instance()->DisableHint();
    EXPECT_TRUE(missions->currentPanels().empty()) << "the owner forgot its panels";
  });
  // While the matching-room window is shown the hints stay away; they come back after.
  ShowScreens(ann, {});
  ann.Do([] {
    Korvane::MatchingRoomInfo info;
    info.matchingType = "PVE";
    info.matchingRoomID = 3;
    info.members.push_back({"Ann", 1, 0, {}});
    info.roomData = {40, 0, 0, 0};
    Korvane::UI::PvEMemberUI::instance()->OnStartMatching(info);
    HintMissionManager::instance()->ShowHint();
    EXPECT_TRUE(Shown().empty());
    Korvane::UI::PvEMemberUI::instance()->OnStopMatching(true);
    HintMissionManager::instance()->ShowHint();
    EXPECT_EQ(Shown().size(), 2u);
  });

  // Clicking the offered mission's hint points the stage screen at its stage, accepts the
  // mission once (5102) and walks; once in progress, a click walks at once.
  std::vector<SafeZoneTargetId> walks;
  ann.Do([&] {
    CooperativeHubServices::Get().gotoTarget = [&walks](SafeZoneTargetId target, std::function<void()>) {
      walks.push_back(target);
    };
    HintPanel* panel = HintMissionManager::instance()->currentPanels().at(9200);
    ASSERT_TRUE(panel->hintButton.Get()->Click());
    EXPECT_TRUE(walks.empty()) << "the walk waits for the acceptance";
    EXPECT_EQ(Korvane::UI::PvEUI::instance()->selectedDiff(), Difficulty::NORMAL) << "focused on the mission's stage";
  });
  ASSERT_TRUE(PumpFor(ann, [&] { return !walks.empty(); }));
  ann.Do([&] {
    EXPECT_EQ(walks, std::vector<SafeZoneTargetId>{SafeZoneTargetId::PVE});
    EXPECT_TRUE(Shown().empty()) << "a walk hides the hints";
    // Accepted: the master's states now hold the mission in progress.
    walks.clear();
    HintMissionManager::instance()->ShowHint();
    ASSERT_TRUE(HintMissionManager::instance()->currentPanels().contains(9200));
    ASSERT_TRUE(HintMissionManager::instance()->currentPanels().at(9200)->hintButton.Get()->Click());
    EXPECT_EQ(walks.size(), 1u) << "in progress: the walk starts at once, without a request";
    // Starting the mission's stage takes its hint away.
    HintMissionManager::instance()->ShowHint();
    ASSERT_TRUE(HintMissionManager::instance()->currentPanels().contains(9200));
    HintMissionManager::instance()->CheckAcceptMission(7, Difficulty::NORMAL);
    EXPECT_FALSE(HintMissionManager::instance()->currentPanels().contains(9200));
    HintMissionManager::instance()->CheckAcceptMission(7, Difficulty::EASY);
  });

  // An acceptance the master refuses (it does not know the mission) keeps the hint and walks
  // nowhere.
  HintPanel* refused = nullptr;
  ann.Do([&] {
    walks.clear();
    HintMissionManager::instance()->ShowHint();
    refused = HintMissionManager::instance()->currentPanels().at(9200);
    const HintMissionItem* unknown = dynamic_cast<const HintMissionItem*>(content->database.GetItemByID(9201));
    ASSERT_NE(unknown, nullptr);
    HintMissionManager::instance()->AcceptMission(refused, *unknown, false);
  });
  // A second refused acceptance, asked after, marks when the first one's answer is in.
  bool answered = false;
  ann.Do([&] {
    Korvane::KorvaneGameManager::AcceptMission(
        9100, [&answered](bool, const Korvane::MissionStateList*, const Korvane::OptionalText&) { answered = true; });
  });
  ASSERT_TRUE(PumpFor(ann, [&] { return answered; }));
  ann.Do([&] {
    EXPECT_TRUE(walks.empty());
    EXPECT_TRUE(refused->gameObject()->activeSelf()) << "the hint stays";
  });
}

}  // namespace
}  // namespace missionhintstest
