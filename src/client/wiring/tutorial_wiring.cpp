/*
 * Implements the hub tutorial's service interface on top of the client's managers and screens, and
 * installs it together with the training match's report. ClientTutorialServices has no fields: its
 * methods look up the instance they need when called, so it can be installed before the screens
 * exist. Where a screen is missing, the answer is false or null, or the call does nothing. The
 * Follow methods subscribe a handler and return a function that removes that same subscription by
 * its token.
 */
#include "client/wiring/tutorial_wiring.h"

#include <memory>
#include <utility>

#include "client/playerdata/operations/mission_progress.h"
#include "client/playerdata/operations/player_operations.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "content/items/databases.h"
#include "client/startup/scene_loading_manager.h"
#include "engine/core/ref.h"
#include "match/tutorial_rule.h"
#include "safezone/safezone_tutorial_manager.h"
#include "ui/lobby/daily_rewards.h"
#include "ui/lobby/matchmaking_ui.h"
#include "ui/lobby/mission_board.h"
#include "ui/lobby/mission_hint_panels.h"
#include "ui/lobby/pve_stage_screen.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/menus/analytics_recorder.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace Korvane {

namespace {

using namespace Korvane;

class ClientTutorialServices final : public SafezoneTutorialServices {
 public:
  std::optional<std::vector<TutorialMissionProgress>> LatestMissionStates() override {
    const MissionStateList* states = NetworkEventListener::missionStates();
    // No list at all gives nullopt, which the caller can tell from an empty vector, the answer
    // when a list is there but holds no states.
    if (!states) return std::nullopt;
    std::vector<TutorialMissionProgress> out;
    out.reserve(states->size());
    // Null entries are skipped, so the result can be shorter than the list: three entries with one
    // null give two. Positions in the two therefore need not match.
    for (const auto& state : *states)
      if (state) out.push_back({state->missionItem, state->IsFulfilled()});
    return out;
  }
  bool IsStageAvailable(const BaseStage* stage) override { return ClientStageManager::instance().IsStageAvailable(stage); }
  int PlayerLevel() override { return static_cast<int>(PlayerDataManager::GetLevelingData().level); }
  int AllowedHelmetCount() override { return static_cast<int>(PlayerDataManager::GetAllowedHelmetItems().size()); }
  void TryProgressMission(const std::string& identifier) override {
    ClientMissionManager::instance().TryProgressMission(identifier);
  }
  void SubmitMissionProgressionsToMasterServer() override {
    // Counted steps wait in the manager until a signed-in session can take them.
    const auto& username = KorvaneGameManager::state().username;
    if (username) ClientMissionManager::instance().SubmitMissionProgressionsToMasterServer(*username);
  }
  void RecordTutorialComplete(const std::string& tutorialId) override {
    Analytics::KorvaneStatsCollector::RecordTutorialComplete(tutorialId);
  }
  void EnableMenuButton(TutorialMenuButton button, bool narrowed) override {
    UI::MainMenuPanelManager* panels = UI::MainMenuPanelManager::instance();
    UI::MainMenuMotionController* bar = panels ? panels->mainMenuButton.Get() : nullptr;
    // The cast carries the number across, not the name: TutorialMenuButton and
    // UI::MainMenuButtonType must give the same button the same value, or a change to one enum
    // lights up a different button.
    if (bar) bar->EnableButton(static_cast<UI::MainMenuButtonType>(button), narrowed);
  }
  bool HintMissionManagerExists() override { return UI::HintMissionManager::instance() != nullptr; }
  // False means either that no hint mission is fulfilled or that there is no hint manager;
  // HintMissionManagerExists tells the two apart.
  bool IsAnyFullfilledHintMission() override {
    UI::HintMissionManager* hints = UI::HintMissionManager::instance();
    return hints && hints->IsAnyFullfilledMission();
  }
  void ShowHintMissions() override {
    if (UI::HintMissionManager* hints = UI::HintMissionManager::instance()) hints->ShowHint();
  }
  void DisableHints() override {
    if (UI::HintPanelManager* panels = UI::HintPanelManager::instance()) panels->DisableHint();
  }
  void DeclineMission(std::uint32_t missionId, std::function<void(bool)> done) override {
    // Only the success flag is passed on; the state list and the text are dropped. `done` is
    // called without a test, so it must not be empty.
    KorvaneGameManager::DeclineMission(
        missionId, [done = std::move(done)](bool ok, const MissionStateList*, const OptionalText&) { done(ok); });
  }
  bool IsPvPMenuMatching() override {
    UI::PVPDirectlyGameModeUI* menu = UI::PVPDirectlyGameModeUI::instance();
    // A menu that does not exist counts as not matching, so the tutorial can ask before the screen
    // is made.
    return menu && menu->isMatching();
  }
  bool IsPvEUIActive() override {
    const UI::PvEUI* pve = UI::PvEUI::instance();
    return pve && pve->IsOpen();
  }
  bool IsMissionUIActive() override { return PanelActive(&UI::MainMenuPanelManager::missionPanel); }
  bool IsShopUIActive() override { return PanelActive(&UI::MainMenuPanelManager::shoppingPanel); }
  bool IsUpgradeUIActive() override { return PanelActive(&UI::MainMenuPanelManager::upgradeUIPanel); }
  engine::GameObject* MissionAcceptButton() override { return FirstRowButton(&UI::MissionSlotUI::acceptButton); }
  engine::GameObject* MissionCompleteButton() override {
    return FirstRowButton(&UI::MissionSlotUI::completeButton);
  }
  void OnTutorialMissionUpdated() override {
    if (UI::MissionManagementUI* board = UI::MissionManagementUI::instance()) board->OnTutorialMissionUpdated();
  }
  // The board wants the item, not its id, so the id is looked up in the mission database first. An
  // unknown id, an item of another type (the dynamic_cast gives null) or a missing board leaves
  // the list as it is.
  void RemoveMissionFromInProgress(std::uint32_t missionId) override {
    UI::MissionManagementUI* board = UI::MissionManagementUI::instance();
    const MissionItemDatabase* missions = MissionItemDatabase::instance();
    const auto* item = missions ? dynamic_cast<const MissionItem*>(missions->GetItemByID(missionId)) : nullptr;
    if (board && item) board->RemoveMissionFromInProgress(*item);
  }
  void LoadScene(const std::string& scene) override { SceneLoadingManager::LoadScene(scene); }
  // The show event is reached without a page instance, so this can subscribe before a page exists;
  // the close event below belongs to one page and cannot.
  Unsubscribe FollowDailyRewardShow(std::function<void()> handler) override {
    const engine::EventToken token = UI::DailyRewardsUI::OnDailyRewardShow().Subscribe(std::move(handler));
    return [token] { UI::DailyRewardsUI::OnDailyRewardShow().Unsubscribe(token); };
  }
  Unsubscribe FollowDailyRewardClose(std::function<void()> handler) override {
    UI::DailyRewardsUI* page = UI::DailyRewardsUI::instance();
    // Without a page the handler is dropped and an empty Unsubscribe returned; a page made later
    // is not followed, so the caller has to subscribe again once it is there.
    if (!page) return {};
    const engine::EventToken token = page->OnDailyRewardClose.Subscribe(std::move(handler));
    // The page may be destroyed before the caller unsubscribes, so the function keeps an
    // engine::Ref and asks it again instead of holding the bare pointer. When the page is gone,
    // its event is gone with it and there is nothing to remove.
    return [page = engine::Ref<UI::DailyRewardsUI>(page), token] {
      if (UI::DailyRewardsUI* still = page.Get()) still->OnDailyRewardClose.Unsubscribe(token);
    };
  }
  Unsubscribe FollowLevelUp(std::function<void()> handler) override {
    const engine::EventToken token = PlayerDataManager::onLevelUp().Subscribe(std::move(handler));
    return [token] { PlayerDataManager::onLevelUp().Unsubscribe(token); };
  }
  Unsubscribe FollowMatchMakingCancelled(std::function<void()> handler) override {
    UI::MatchmakingUI* matching = UI::MatchmakingUI::instance();
    // Same rule as for the daily rewards page: the event belongs to the screen, so the screen must
    // exist at the time of the call.
    if (!matching) return {};
    const engine::EventToken token = matching->onMatchMakingCancelled.Subscribe(std::move(handler));
    return [screen = engine::Ref<UI::MatchmakingUI>(matching), token] {
      if (UI::MatchmakingUI* still = screen.Get()) still->onMatchMakingCancelled.Unsubscribe(token);
    };
  }

 private:
  // The pointer to member picks which button of the row is wanted, so accept and complete share
  // one chain of lookups. A missing board, row or button ends the chain with null, which callers
  // must expect.
  static engine::GameObject* FirstRowButton(engine::Ref<engine::Button> UI::MissionSlotUI::*button) {
    const UI::MissionManagementUI* board = UI::MissionManagementUI::instance();
    const UI::MissionSlotUI* row = board ? board->GetFirstMissionSlot() : nullptr;
    const engine::Button* found = row ? (row->*button).Get() : nullptr;
    return found ? found->gameObject() : nullptr;
  }
  static bool PanelActive(engine::Ref<UI::SafeZoneUIPanel> UI::MainMenuPanelManager::*panel) {
    const UI::MainMenuPanelManager* panels = UI::MainMenuPanelManager::instance();
    const UI::SafeZoneUIPanel* shown = panels ? (panels->*panel).Get() : nullptr;
    // Asks for activeInHierarchy rather than the panel's own flag, so a panel that is switched on
    // under an inactive parent does not count as shown.
    return shown && shown->gameObject()->activeInHierarchy();
  }
};

}  // namespace

void InstallTutorialWiring() {
  SafezoneTutorialManager::SetServices(std::make_shared<ClientTutorialServices>());
  // The end of the training reaches the hub tutorial's chain, which the hub built (nothing is
  // reported when no hub scene was loaded in this process).
  TutorialRule::finishedMissionSink.Get() = [](TutorialMissionType type) {
    // The sink captures nothing and goes through a static call, so it does not depend on the
    // lifetime of a scene object.
    SafezoneTutorialManager::SetFinishedMission(type);
  };
}

}  // namespace Korvane
