// The cooperative stage screen of a signed-in player: the map per difficulty, a stage picked
// by a touch's ray against its collider, the drag bounds and the glide, the tutorial's stage,
// the raid map's gate, and the detail panel's stamina bar, bonus, rewards and gauges.

#include <gtest/gtest.h>

#include <memory>

#include "client/playerdata/player_data_manager.h"
#include "content/items/databases.h"
#include "client/session/raid_game_availability_check.h"
#include "content/localization/localization_message_center.h"
#include "content/settings/settings_documents.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/ui/event_system.h"
#include "pve_test_support.h"
#include "ui/lobby/cooperative_hub_services.h"
#include "ui/lobby/pve_stage_screen.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace pvestagescreentest {
namespace {

using Korvane::Difficulty;
using Korvane::UI::CooperativeHubServices;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::PvEMapMovementUI;
using Korvane::UI::PvEMapType;
using Korvane::UI::PvEUI;
using pvetest::Click;
using pvetest::Find;
using pvetest::kMap;
using pvetest::kScreen;
using pvetest::Read;

// Fixture for the stage screen tests. It opens the normal map on top of the sign-in and screen
// loading inherited from PveRoad, and gives short access to the screen's selection, map and touch
// handling. The static helpers read singletons and scene objects, so the tests call them inside a
// client's Do or Get, where that client's world is the current one.
class StageScreen : public pvetest::PveRoad {
 protected:
  // Call after ShowScreens, which loads the prefab these objects live in. The map is chosen first
  // and the panel shown second. A failed ASSERT leaves this helper but not the test that called
  // it.
  void Open(Korvane::Testing::ClientWorld& client) {
    client.Do([] {
      ASSERT_TRUE(PvEUI::instance()->OpenMap(PvEMapType::Normal));
      MainMenuPanelManager::instance()->CloseOthersAndOpenPanel({PvEUI::instance()});
    });
    // The tests go straight on to the map's pointer handlers, so opening counts as done once the
    // MapMovement object is active.
    ASSERT_TRUE(PumpFor(client, [] { return Read(std::string(kScreen) + "MapMovement").active; }));
  }
  // Gives -1 when no stage is selected, so a missing selection shows up as a plain number mismatch
  // instead of a null dereference.
  static int SelectedLevel() {
    const auto* level = PvEUI::instance()->selectedGameLevel();
    return level ? static_cast<int>(level->id) : -1;
  }
  // Where the map camera shows a stage, in screen pixels.
  static engine::Vector2 ScreenPointOf(const std::string& stage) {
    auto* camera = Find(std::string(kScreen) + "MapWorld/MapCamera")->GetComponent<engine::Camera>();
    // The point follows the map's present position, so it has to be worked out again after each
    // glide or drag. With a camera image half as wide as the screen, a camera x of 100 becomes a
    // screen x of 200.
    const engine::Vector3 p = camera->WorldToScreenPoint(Find(std::string(kMap) + stage)->transform()->position());
    // The camera films into the screen's image: its pixels scale to the screen's.
    return {p.x * static_cast<float>(engine::Screen::width()) / static_cast<float>(camera->pixelWidth()),
            p.y * static_cast<float>(engine::Screen::height()) / static_cast<float>(camera->pixelHeight())};
  }
  static PvEMapMovementUI* Movement() { return PvEUI::instance()->mapMovement(); }
  // kMap ends in a slash so that stage names can be appended. Dropping that last character gives
  // the path of StageMap itself, the object that glides and drags move.
  static engine::Vector3 MapLocal() { return Find(std::string(kMap).substr(0, std::string(kMap).size() - 1))->transform()->localPosition(); }
  // Steps this client by 0.02 at a time, up to 2000 times or 40 seconds of its time. The condition
  // is tested before each step, so one that already holds costs no step, and a last check fails
  // the test if the limit ran out.
  void StepUntil(Korvane::Testing::ClientWorld& client, const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !client.Get(done); ++i) client.Step(0.02);
    ASSERT_TRUE(client.Get(done));
  }
};

// The parts of this test build on each other: the easy group chosen by the click, stage 40 picked
// by touch and the map position left by each drag are the starting point of what follows.
TEST_F(StageScreen, TheHighestOpenDifficultyIsChosenAndATouchPicksTheStageUnderIt) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  // Stage 12 opens the harbour's normal stage: the normal difficulty is the highest open.
  ShowScreens(ann, {10, 12});
  Open(ann);
  ann.Do([&] {
    EXPECT_EQ(PvEUI::instance()->selectedDiff(), Difficulty::NORMAL);
    EXPECT_EQ(SelectedLevel(), 20);
    EXPECT_EQ(Read(std::string(kScreen) + "DifficultySelector/Text").text,
              ::LocalizationMessageCenter::GetTermTranslation("NORMAL"));
    EXPECT_TRUE(Read(std::string(kScreen) + "DifficultyButtons/Normal/Unlocked").active);
    EXPECT_TRUE(Read(std::string(kScreen) + "DifficultyButtons/Hard/Locked").active);
    EXPECT_FALSE(Read(std::string(kScreen) + "DifficultyButtons/Normal").interactable) << "the chosen one";
    EXPECT_TRUE(Read(std::string(kScreen) + "Detail").active) << "the focus opened the detail panel";
    EXPECT_EQ(Read(std::string(kScreen) + "Detail/ChapterText").text,
              ::LocalizationMessageCenter::GetTermTranslation("STAGE") + " Harbor Docks");
    // Only the chosen difficulty's stages are on the map; the closed raid stage of number 2
    // is hidden.
    EXPECT_FALSE(Read(std::string(kMap) + "Easy").active);
    // Stage 21 belongs to the hard group, so it is hidden although the normal difficulty is the
    // chosen one.
    EXPECT_FALSE(Read(std::string(kMap) + "Hard/Stage21").active);
    EXPECT_TRUE(Read(std::string(kMap) + "Normal/Stage20").active);
    EXPECT_FALSE(Read(std::string(kMap) + "Normal/Stage11").active) << "not open to the player";

    ASSERT_TRUE(Click(std::string(kScreen) + "DifficultyButtons/Easy"));
    EXPECT_EQ(PvEUI::instance()->selectedDiff(), Difficulty::EASY);
    EXPECT_EQ(SelectedLevel(), 10) << "the first of the highest open numbers";
    EXPECT_TRUE(Read(std::string(kScreen) + "DifficultyButtons/Normal").interactable);
  });
  ann.Step(0.02);
  // A touch on the third easy stage picks it by its collider and glides the map to it.
  ann.Do([&] {
    // The press alone selects the stage and starts the glide; the release comes after both have
    // been checked.
    Movement()->OnMapPointerDown(ScreenPointOf("Easy/Stage40"));
    EXPECT_EQ(SelectedLevel(), 40);
    EXPECT_TRUE(Movement()->isShowingMap());
    Movement()->OnMapPointerUp();
  });
  StepUntil(ann, [] { return !Movement()->isShowingMap(); });
  ann.Do([] {
    // The tolerance covers a glide that ends close to its target. The map moves in x and z, so y
    // has to stay exactly 0.
    EXPECT_NEAR(MapLocal().x, -20, 0.2) << "the stage stands on the target";
    EXPECT_EQ(MapLocal().y, 0);
    // A touch on nothing keeps the stage but stops a pending glide.
    Movement()->SetFocusToCurrentMap(false);
    Movement()->OnMapPointerDown({1, 1});
    EXPECT_EQ(SelectedLevel(), 40);
    EXPECT_FALSE(Movement()->isShowingMap());
  });

  // Drags never take the map past its bounds.
  for (engine::Vector2 delta : {engine::Vector2{5000, 5000}, engine::Vector2{-9000, -9000}}) {
    // Both drags are far longer than the map's range, so each ends on a bound in both axes: the
    // first at x 12 and z 25, the second at x -298 and z -154. The pointer's y moves the map's z.
    ann.Do([&] {
      Movement()->OnMapDrag(delta);
      EXPECT_FALSE(Read(std::string(kScreen) + "Detail").active) << "dragging closes the detail panel";
    });
    // The map keeps moving after the drag call, and isDragging turns false without a pointer
    // release here, so the position is read after that.
    StepUntil(ann, [] { return !Movement()->isDragging(); });
    ann.Do([&] {
      const engine::Vector3 local = MapLocal();
      // The limits are widened by 0.1 for float rounding. The two EXPECT_NEAR checks below also
      // require the bound to be reached, which a map that never moved would fail.
      EXPECT_GE(local.x, -298.1f);
      EXPECT_LE(local.x, 12.1f);
      EXPECT_GE(local.z, -154.1f);
      EXPECT_LE(local.z, 25.1f);
      EXPECT_NEAR(local.x, delta.x > 0 ? 12 : -298, 0.2);
      EXPECT_NEAR(local.z, delta.y > 0 ? 25 : -154, 0.2);
    });
  }

  // The tutorial always plays the first tutorial stage of the easy group.
  ann.Do([] {
    // The tutorial's stage replaces the player's choice when the selection is read and is not
    // stored over it: clearing the hook brings back 40 with no new touch. The hook is shared
    // state, so it is cleared before the test ends.
    CooperativeHubServices::Get().isPveTutorialInProgress = [] { return true; };
    Movement()->OnMapPointerDown(ScreenPointOf("Easy/Stage40"));
    EXPECT_EQ(SelectedLevel(), 30);
    CooperativeHubServices::Get().isPveTutorialInProgress = nullptr;
    EXPECT_EQ(SelectedLevel(), 40) << "the player's own choice was kept";
  });
}

// The map's area takes the screen's touches: a new player is offered the test dungeon, a tap
// where the map shows the training yard picks it, and a drag over the area moves the map.
TEST_F(StageScreen, TheMapsAreaTakesTouchesThatPickAStageAndDragTheMap) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  // No stage is listed as open, yet 40 is offered and 47 can be picked below, so these two do not
  // depend on this list.
  ShowScreens(ann, {});
  Open(ann);
  // Lets the opening glide finish, so the tap is aimed at a map at rest.
  StepUntil(ann, [] { return !Movement()->isShowingMap(); });
  ann.Do([] {
    EXPECT_EQ(SelectedLevel(), 40) << "the training yard is no new player's first offer";
    // This tap goes through the event system, not straight to OnMapPointerDown, so it also shows
    // that the MapMovement area is what receives the touch.
    const engine::TapResult tap = engine::EventSystem::Tap(ScreenPointOf("Easy/Stage47"));
    EXPECT_TRUE(tap.Reached(Find(std::string(kScreen) + "MapMovement")));
    EXPECT_EQ(SelectedLevel(), 47);
    EXPECT_EQ(Read(std::string(kScreen) + "Detail/ChapterText").text,
              ::LocalizationMessageCenter::GetTermTranslation("STAGE") + " Test Training Yard");
  });
  StepUntil(ann, [] { return !Movement()->isShowingMap(); });
  // Taken after the glide to stage 47 has ended. Otherwise the rest of that glide would be mixed
  // into the distance dragged.
  const float before = ann.Get([] { return MapLocal().x; });
  ann.Do([] {
    const engine::Vector2 from = ScreenPointOf("Easy/Stage47");
    // Down, moves and up carry the same pointer id, 7, which makes them one gesture. The five
    // moves end at 40, 80, 120, 160 and 200 pixels right of the start, and the release is at the
    // last of these.
    engine::EventSystem::PointerDown(7, from);
    for (int i = 1; i <= 5; ++i) engine::EventSystem::PointerMove(7, from + engine::Vector2{40.0f * i, 0});
    EXPECT_TRUE(Movement()->isDragging());
    engine::EventSystem::PointerUp(7, from + engine::Vector2{200, 0});
  });
  StepUntil(ann, [] { return !Movement()->isDragging(); });
  // Asks for a clear move to the right, not an exact distance, because pixels dragged and map
  // units are different scales.
  EXPECT_GT(ann.Get([] { return MapLocal().x; }), before + 1) << "dragged to the right";
}

TEST_F(StageScreen, TheRaidMapOpensOnlyWhileARaidRunsAndItsReadyButtonWantsLevelTen) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  ShowScreens(ann, {10});
  Open(ann);
  ann.Do([] {
    // No raid running: false, and the map on show stays.
    EXPECT_FALSE(PvEUI::instance()->OpenMap(PvEMapType::RaidBoss));
    EXPECT_FALSE(Read(std::string(kScreen) + "MapWorld/RaidMap").active);
    EXPECT_TRUE(Read(std::string(kScreen) + "MapWorld/StageMap").active);
    EXPECT_TRUE(PvEUI::instance()->initializedDifficulty());

    // The check is given its answer by hand, so a raid counts as running without asking the
    // server.
    auto* raid = engine::GameObject::Create("RaidCheck")->AddComponent<Korvane::RaidGameAvailabilityCheck>();
    raid->OnAnswer(true, {});
    // Levels 9 and 10 sit on either side of the ready button's limit. The raid map itself opens
    // for both.
    for (auto [level, ready] : {std::pair{9u, false}, std::pair{10u, true}}) {
      auto leveling = std::make_shared<Korvane::LevelingData>();
      leveling->level = level;
      // Set before OpenMap, because the button's state is read after the map is opened again for
      // each level.
      Korvane::PlayerDataManager::SetLevelingData(leveling);
      ASSERT_TRUE(PvEUI::instance()->OpenMap(PvEMapType::RaidBoss)) << level;
      EXPECT_TRUE(Read(std::string(kScreen) + "MapWorld/RaidMap").active);
      EXPECT_FALSE(Read(std::string(kScreen) + "MapWorld/StageMap").active);
      EXPECT_EQ(Read(std::string(kScreen) + "ReadyButton").interactable, ready) << level;
      EXPECT_EQ(Read(std::string(kScreen) + "ReadyEffect").active, ready) << level;
      EXPECT_FALSE(Read(std::string(kScreen) + "DifficultySelector").active);
      // The raid map hides the difficulty selector, and the selected difficulty reads as easy
      // meanwhile.
      EXPECT_EQ(PvEUI::instance()->selectedDiff(), Difficulty::EASY);
    }
    ASSERT_TRUE(PvEUI::instance()->OpenMap(PvEMapType::Normal));
    EXPECT_TRUE(Read(std::string(kScreen) + "ReadyButton").interactable);
    EXPECT_TRUE(Read(std::string(kScreen) + "DifficultySelector").active);
  });
}

TEST_F(StageScreen, TheDetailPanelReadsStaminaBonusRewardsAndGauges) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  ShowScreens(ann, {10});
  Open(ann);
  ann.Do([] {
    // The rewards and the infected strength expected further down are those of stage 10, so the
    // test stops here if another one is selected.
    ASSERT_EQ(SelectedLevel(), 10);
    auto* screen = PvEUI::instance();
    // Taken from the settings, so the cases follow the content: the percentage shown is stamina *
    // 100 / most.
    const int most = Korvane::RestSettings::instance()->maxOfflineStamina;
    const std::string detail = std::string(kScreen) + "Detail/";
    struct Case {
      int stamina;
      const char* percent;
      bool zero, pair200, pair100;
    };
    const std::string full = std::to_string(most);
    // Exactly 100% still uses the Bar100 pair; the Bar200 pair takes over above it, as at 150%. At
    // 0% the zero bar shows together with the Bar100 pair.
    for (const Case& c : {Case{0, "0%", true, false, true}, Case{most, "100%", false, false, true},
                          Case{most * 3 / 2, "150%", false, true, false}, Case{most * 2, "200%", false, true, false}}) {
      auto rest = std::make_shared<Korvane::RestData>();
      rest->stamina = c.stamina;
      Korvane::PlayerDataManager::SetRestData(rest);
      screen->UpdateStaminaBar();
      SCOPED_TRACE(c.stamina);
      EXPECT_EQ(Read(detail + "StaminaCount").text, c.percent);
      EXPECT_EQ(Read(detail + "BarZero").active, c.zero);
      EXPECT_EQ(Read(detail + "Bar200Current").active, c.pair200);
      EXPECT_EQ(Read(detail + "Bar200After").active, c.pair200);
      EXPECT_EQ(Read(detail + "Bar100Current").active, c.pair100);
      EXPECT_FALSE(Read(detail + "ExpBonus").text.empty());
    }

    // The rewards of the metro's easy stage, in the list's order, zeros left out.
    auto rest = std::make_shared<Korvane::RestData>();
    // Back to 100%, since the loop above left the stamina at 200%.
    rest->stamina = most;
    Korvane::PlayerDataManager::SetRestData(rest);
    screen->UpdateRewardInfo();
    std::vector<Korvane::UI::GameLevelRewardType> types;
    // Rows are kept and reused, so an inactive one may be left from an earlier update and does not
    // count as a reward shown.
    for (auto* row : screen->cachedRewards())
      if (row->gameObject()->activeSelf()) types.push_back(row->type());
    using T = Korvane::UI::GameLevelRewardType;
    EXPECT_EQ(types, (std::vector<T>{T::Exp, T::Copper, T::SilverCoin, T::Medal}));
    const std::size_t made = screen->cachedRewards().size();
    // Other amounts must reuse the rows already made: the cache keeps its size even when fewer
    // rewards are shown.
    screen->UpdateRewardInfo(1, 0, 0);
    EXPECT_EQ(screen->cachedRewards().size(), made) << "rows are made once";

    // The gauges at their bounds (advantage 2, disadvantage -2).
    auto* image = Find(detail + "AttackEvaluation")->GetComponent<engine::Image>();
    // Both bounds are inclusive: 2 already reads as more and -2 as less, while 1 and -1 stay at
    // enough.
    for (auto [diff, sprite] : {std::pair{2, "EvaluationMore"}, std::pair{1, "EvaluationEnough"},
                                std::pair{-1, "EvaluationEnough"}, std::pair{-2, "EvaluationLess"}}) {
      screen->SetDifficultyEvaluation(image, diff, -2, 2);
      EXPECT_EQ(image->sprite, sprite) << diff;
    }
    // Without the local player's properties both gauges read "enough".
    screen->UpdateDifficultyEvaluationInfo();
    EXPECT_EQ(Read(detail + "AttackEvaluation").sprite, "EvaluationEnough");
    // This 8 is the stage's strength, against which the weapon and defence levels below are set.
    EXPECT_EQ(Read(detail + "InfectedStrength").text, "8");
    CooperativeHubServices::Get().localPveLevels = [](int32_t& weapon, int32_t& defence) {
      // 0.3 * 5 is 1.5, rounded up to 2. Weapon 10 against 8 gives +2 and defence 6 gives -2, each
      // exactly on its bound, so the two gauges must show opposite results.
      weapon = 8 + 2;  // ceil(0.3 * 5) = 2 above the stage
      defence = 8 - 2;
      return true;
    };
    screen->UpdateDifficultyEvaluationInfo();
    EXPECT_EQ(Read(detail + "AttackEvaluation").sprite, "EvaluationMore");
    EXPECT_EQ(Read(detail + "DefenseEvaluation").sprite, "EvaluationLess");
  });
}

}  // namespace
}  // namespace pvestagescreentest

namespace pvestagescreentest {
namespace {

// A raid stage the player cannot enter yet still shows when it is the raid's first.
TEST_F(StageScreen, TheFirstRaidStageShowsBeforeItOpensAndALaterOneDoesNot) {
  Korvane::Testing::ClientWorld& ann = f.NewClient();
  ann.Do([] {
    // A small database stands in for the content. None of its levels is available, so what shows
    // depends on the raid flag and the number alone. Level 902 has number 1 but is no raid, which
    // proves that the number by itself is not enough.
    Korvane::GameLevelDatabase levels;
    for (auto [id, number, raid] : {std::tuple{900u, 1, true}, std::tuple{901u, 2, true}, std::tuple{902u, 1, false}}) {
      auto level = std::make_unique<Korvane::GameLevel>();
      level->id = id;
      level->level = number;
      level->isRaid = raid;
      level->available = false;
      levels.items.push_back(std::move(level));
    }
    const auto* real = Korvane::GameLevelDatabase::instance();
    Korvane::GameLevelDatabase::SetInstance(&levels);
    auto* group = engine::GameObject::Create("Group");
    std::vector<engine::GameObject*> buttons;
    for (int id : {900, 901, 902}) {
      auto* object = engine::GameObject::Create("Stage" + std::to_string(id), group->transform());
      // The item id ties the button to its level in the database set above, so that database has
      // to be in place before the map is initialised.
      object->AddComponent<Korvane::UI::PvEMapButton>()->gameLevel.itemID = id;
      buttons.push_back(object);
    }
    Korvane::UI::PvEMapLevels map;
    // The single group takes index 0, the easy group's place.
    map.levelGroups.push_back({});
    map.levelGroups.back().parent = engine::Ref<engine::Transform>(group->transform());
    // Init comes before the refresh, which decides the buttons' visibility and the selection.
    map.Init();
    map.RefreshLevelGroup();
    EXPECT_TRUE(buttons[0]->activeSelf()) << "raid number 1";
    EXPECT_FALSE(buttons[1]->activeSelf()) << "raid number 2";
    EXPECT_FALSE(buttons[2]->activeSelf()) << "a closed stage that is no raid";
    // A raid stage that shows before it opens can also be the selected one, although its level is
    // not available.
    EXPECT_EQ(map.selectedMap(), buttons[0]->GetComponent<Korvane::UI::PvEMapButton>()) << "the easy group's first";
    // The buttons keep their levels: they go quiet before this content does.
    group->SetActive(false);
    // The database above lives on this lambda's stack, so the real one is put back before the
    // lambda returns. Otherwise the instance would point at destroyed levels.
    Korvane::GameLevelDatabase::SetInstance(real);
  });
}

}  // namespace
}  // namespace pvestagescreentest
