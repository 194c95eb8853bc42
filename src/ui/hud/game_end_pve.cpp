/*
 * Carries the local player from the end of a cooperative stage to leaving the match, and plays the
 * stage's dialogue along the way. Waiting is done by polling in Update, with small step enums in
 * GameEndUIPvE and StageNarrativeLoader; the rest reacts to clicks and match events. Control
 * enters the results through OnGameEnded, called by the narrative once its end dialogue is over or
 * by the loader when there is no narrative. Rewards arrive separately from GameManager, and copies
 * are kept so that they can come before the panel that shows them. Lambdas that need their owner
 * hold a Ref and test it, while handlers added with a plain this have to be removed in OnDestroy.
 */
#include "ui/hud/game_end_pve.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "character/player/player_controller.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/room_connectors.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/bundles/load_operations.h"
#include "content/items/item.h"
#include "content/items/progression.h"
#include "content/localization/localization_message_center.h"
#include "content/localization/localization_table.h"
#include "content/settings/settings_documents.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_manager.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/player_properties.h"
#include "safezone/safezone_tutorial_manager.h"
#include "ui/hud/hud_support.h"
#include "ui/hud/mobile_input.h"
#include "ui/menus/analytics_recorder.h"
#include "ui/menus/stage_cutscene.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

using hud::PlayedToEnd;
using hud::SetShown;

namespace {

// A missing manager or rule counts as Lose, so the work reserved for a win is skipped rather than
// done on a guess.
GameResult LocalStageResult() {
  GameManager* manager = GameManager::instance();
  GameRule* rule = manager ? manager->gameRule() : nullptr;
  return rule ? rule->GetGameResult(PlayerProperties::mine()) : GameResult::Lose;
}


}  // namespace


// ---- stage-clear banner

void StageClearUI::Show(bool show) {
  isShow = show;
  SetShown(mainPanel.Get(), show);
}

// Polls the banner's animation while it is shown. With no subscriber the banner stays up, because
// the emptiness test returns before Show(false). Show(false) also clears isShow, which limits the
// event to one call for each Show(true).
void StageClearUI::Update() {
  if (!isShow || !PlayedToEnd(stageClearAnim.Get(), "") || onAnimatorFinished.empty()) return;
  onAnimatorFinished.Invoke();
  Show(false);
}

// ---- lootbox choice

void GameEndLootbox::Awake() {
  engine::Ref<GameEndLootbox> self(this);
  for (const engine::Ref<engine::Button>& box : lootboxButton)
    if (engine::Button* button = box.Get()) {
      // The clicked button travels with its handler so that PickLootbox can disable that box and
      // no other.
      engine::Ref<engine::Button> sender(button);
      button->onClick.Subscribe([self, sender] {
        if (self) self->PickLootbox(sender.Get());
      });
    }
  if (CountdownUI* timer = countdown.Get()) timer->onCountdownFinished.Subscribe([self] {
      if (self) self->AutoPickLootbox();
    });
  if (engine::Button* back = backToSafezoneButton.Get()) back->onClick.Subscribe([] { LeaveMatch(); });
}

// Restarts the appear animation on each activation. played_ is set along with it because Update
// falls back on it when there is no animator.
void GameEndLootbox::OnEnable() {
  played_ = appearState;
  if (engine::Animator* animator = anim.Get()) animator->Play(appearState, 0, 0);
}

// Once the current animation is over, the state decides what comes up: the countdown after
// appearState, the back button after anything else. It runs again every frame, so the widgets are
// simply set to shown repeatedly.
void GameEndLootbox::Update() {
  engine::Animator* animator = anim.Get();
  if (!PlayedToEnd(animator, "")) return;
  const bool appearing = animator ? animator->GetCurrentStateSnapshot(0).IsName(appearState) : played_ == appearState;
  if (appearing) {
    if (CountdownUI* timer = countdown.Get()) SetShown(timer->gameObject(), true);
  } else if (engine::Button* back = backToSafezoneButton.Get()) {
    SetShown(back->gameObject(), true);
  }
}

// A null pointer leaves lootboxResults unset, which differs from an empty list, though both end in
// the result state without a card. Only the pointers are copied, so the prize objects must outlive
// this panel's use of them.
void GameEndLootbox::OnObtainLootboxReward(const std::vector<const LootboxPVEItem*>* rewards) {
  if (!rewards) {
    engine::Debug::Log("[GameEndLootbox] => Lootbox reward is NULL");
    return;
  }
  lootboxResults = *rewards;
  engine::Debug::Log("Lootbox reward count: " + std::to_string(rewards->size()));
}

// Which box was clicked does not affect the prize: prizes are dealt in list order by rewardPicked.
// With two prizes, the first pick makes rewardPicked 1, fills vipResult[0] from prizes[0] and
// returns; the second makes it 2, fills vipResult[1] and goes on to the result. With one prize,
// the first pick fills normalResult and finishes. Any other count fills no card and finishes at
// once.
void GameEndLootbox::PickLootbox(engine::Button* sender) {
  if (sender) sender->interactable = false;
  rewardPicked += 1;
  if (lootboxResults) {
    const auto& prizes = *lootboxResults;
    const auto count = static_cast<std::int32_t>(prizes.size());
    // Keeps the index below in range: a third pick with two prizes would give 3 and is held at 2,
    // so index is 1. An empty list gives 0, but then neither branch computes rewardPicked - 1.
    rewardPicked = std::clamp(rewardPicked, 0, count);
    if (count == 1) {
      if (prizes[0]) SetReward(*prizes[0], normalResult.Get());
    } else if (count == vipLootboxCount) {
      const auto index = static_cast<std::size_t>(rewardPicked - 1);
      // A missing card or a null prize shows nothing, yet the pick still counts, so the sequence
      // cannot stall on it.
      if (index < vipResult.size() && prizes[index]) SetReward(*prizes[index], vipResult[index].Get());
      if (rewardPicked < vipLootboxCount) return;  // the player opens another box
    }
  }
  ShowLootboxResult();
}

void GameEndLootbox::SetReward(const LootboxPVEItem& result, RewardResult* targetUI) {
  if (!targetUI) return;
  const ItemSystem::Item* item = result.item.get();
  // Only the Item reward type needs an item; other types are set up with a null one as a matter of
  // course, so they give no warning.
  if (result.rewardType == LootBoxRewardType::Item && !item)
    engine::Debug::LogWarning("[GameEndLootbox] a prize names an item the content does not hold: its card stays empty");
  targetUI->Setup(static_cast<std::uint32_t>(result.rewardType), result.amount, item, nullptr);
  SetShown(targetUI->gameObject(), true);
}

// Opens the remaining boxes when the countdown finishes, going through PickLootbox so that cards
// and counting work as for a click.
void GameEndLootbox::AutoPickLootbox() {
  if (!lootboxResults) {
    ShowLootboxResult();
    return;
  }
  // Taken once before the loop, because PickLootbox raises rewardPicked on each pass. With two
  // prizes and one already picked, left is 1 and one more pick is made.
  const auto left = static_cast<std::int32_t>(lootboxResults->size()) - rewardPicked;
  for (std::int32_t i = 0; i < left && !lootboxButton.empty(); ++i) {
    // The index is used directly, so this relies on Range excluding its upper bound. The same box
    // may be drawn twice; that does no harm to the prizes, which follow rewardPicked and not the
    // button.
    const int pick = engine::Random::Range(0, static_cast<int>(lootboxButton.size()));
    PickLootbox(lootboxButton[static_cast<std::size_t>(pick)].Get());
  }
  // Covers the case where the loop made no pick. Otherwise the last PickLootbox call has already
  // shown the result.
  if (left <= 0 || lootboxButton.empty()) ShowLootboxResult();
}

// Moves the panel to its result state. Update then sees a state other than appearState and brings
// up the back button when the animation ends.
void GameEndLootbox::ShowLootboxResult() {
  if (CountdownUI* timer = countdown.Get()) SetShown(timer->gameObject(), false);
  played_ = resultState;
  if (engine::Animator* animator = anim.Get()) animator->Play(resultState, 0, 0);
  ToggleLootboxButton(false);
}

// Switches the images' raycastTarget and leaves interactable alone, so the unopened boxes stop
// taking pointer hits without being marked as disabled.
void GameEndLootbox::ToggleLootboxButton(bool isEnable) {
  for (const engine::Ref<engine::Button>& box : lootboxButton)
    if (engine::Button* button = box.Get())
      if (auto* image = button->GetComponent<engine::Image>()) image->raycastTarget = isEnable;
}

void GameEndLootbox::BackToSafezone() { LeaveMatch(); }

// ---- cooperative results

void GameEndUIPvE::Start() {
  // The panel shows the player's level without a gain until the reward arrives.
  const ReadOnlyLevelingData leveling = PlayerDataManager::GetLevelingData();
  if (GameEndExp* exp = endReward.Get()) exp->Setup(leveling.level, leveling.experience, 0, 0);
  // Stays locked until OnObtainLootBoxPveItemReward runs, since ShowLootboxChoice would leave the
  // match if it were pressed before the prizes are known.
  if (engine::Button* next = stageResultNextButton.Get()) next->interactable = false;
  engine::Ref<GameEndUIPvE> self(this);
  auto bind = [&](engine::Button* button, std::function<void(GameEndUIPvE&)> action) {
    if (button) button->onClick.Subscribe([self, action] {
      if (self) action(*self.Get());
    });
  };
  bind(scoreboardButton.Get(), [](GameEndUIPvE& s) { s.SwitchStageResultTab(true); });
  bind(rewardButton.Get(), [](GameEndUIPvE& s) { s.SwitchStageResultTab(false); });
  bind(stageResultNextButton.Get(), [](GameEndUIPvE& s) { s.ShowLootboxChoice(); });
  if (StageClearUI* banner = stageClearUI.Get()) banner->onAnimatorFinished.Subscribe([self] {
      if (self) self->ShowStageResult();
    });
  GameEndExp* exp = endReward.Get();
  ScoreBoardPvE* board = scoreboard.Get();
  // Each panel's close handler opens the other, so the link is made only when both exist; with one
  // missing, closing would leave nothing to show.
  if (exp && board) {
    engine::Ref<ScoreBoardPvE> boardRef(board);
    engine::Ref<GameEndExp> expRef(exp);
    end_screens::SetOnClose(exp->onClose, [boardRef] {
      if (boardRef) boardRef->Show(true);
    });
    end_screens::SetOnClose(board->onClose, [expRef] {
      if (expRef) expRef->Show(true);
    });
  }
  if (engine::GameObject* panel = stageResultPanel.Get())
    stageResultAnim = engine::Ref<engine::Animator>(panel->GetComponent<engine::Animator>());
  // Update does nothing in SetUp, so this must come after the setup above.
  step_ = Step::WaitingForManager;
}

void GameEndUIPvE::Update() {
  // The result panel keeps its final pose once its animation has played.
  engine::Animator* resultAnim = stageResultAnim.Get();
  // A normalizedTime of 1 is the end of the first full pass. ShowStageResult enables the animator
  // again.
  if (resultAnim && resultAnim->enabled() && stageResultPanel && stageResultPanel->activeInHierarchy() &&
      resultAnim->GetCurrentStateSnapshot(0).normalizedTime >= 1)
    resultAnim->SetEnabled(false);

  GameManager* manager = GameManager::instance();
  switch (step_) {
    case Step::SetUp:
    case Step::Done:
      return;
    case Step::WaitingForManager:
      if (!manager) return;
      manager->onObtainGameEndReward.Add(this, &GameEndUIPvE::OnObtainGameEndReward);
      lootboxToken_ = manager->onObtainLootboxPveItemReward.Subscribe(
          [self = engine::Ref<GameEndUIPvE>(this)](const std::vector<const LootboxPVEItem*>& rewards) {
            if (self) self->OnObtainLootBoxPveItemReward(rewards);
          });
      // Remembers the manager that holds the subscriptions, so OnDestroy removes them from that
      // object and not from whatever instance() returns by then.
      subscribed_ = engine::Ref<GameManager>(manager);
      initialized = true;
      step_ = Step::WaitingForEnd;
      // Falls through so that a stage already over when the manager is found is noticed in the
      // same frame.
      [[fallthrough]];
    case Step::WaitingForEnd:
      if (!manager || (manager->gameState() != GameState::GameEnded && manager->gameState() != GameState::GameFailed))
        return;
      endedAt_ = engine::Time::time();
      step_ = Step::WaitingForLootbox;
      return;
    case Step::WaitingForLootbox:
      // For example, an end noticed at 100 seconds keeps this step waiting until 160.
      if (engine::Time::time() - endedAt_ < kLootboxFallbackSeconds) return;
      step_ = Step::Done;
      // The empty list unlocks the next button and makes ShowLootboxChoice leave the match. The
      // subscription stays, so a real event that comes later still replaces the empty list.
      if (!obtainedLootBoxPveItemReward) OnObtainLootBoxPveItemReward({});
      return;
  }
}

void GameEndUIPvE::OnDestroy() {
  if (GameManager* manager = subscribed_.Get()) {
    manager->onObtainGameEndReward.Remove(this, &GameEndUIPvE::OnObtainGameEndReward);
    manager->onObtainLootboxPveItemReward.Unsubscribe(lootboxToken_);
  }
  Singleton::OnDestroy();
}

// The banner starts whatever the result, and its end leads to the result panel. Cutscene and
// completion record are handled here for a win only, before the player can reach a button that
// leaves the match.
void GameEndUIPvE::OnGameEnded() {
  if (StageClearUI* banner = stageClearUI.Get()) banner->Show(true);
  if (LocalStageResult() != GameResult::Win) return;
  GameManager* manager = GameManager::instance();
  const GameLevel* level = manager ? manager->GetGameLevel() : nullptr;
  CheckCutscene(level);
  SetAnalytic(level);
}

void GameEndUIPvE::OnObtainGameEndReward(std::uint32_t level, std::uint32_t experience, std::uint32_t experienceReward,
                                         CurrencyReward currencyReward) {
  if (GameEndExp* exp = endReward.Get()) exp->Setup(level, experience, experienceReward, currencyReward.CoinReward);
  engine::Debug::Log("PVE=> OnObtainGameEndReward. Level: " + std::to_string(level) + " ,current exp:" +
                     std::to_string(experience) + " ,exp reward: " + std::to_string(experienceReward) +
                     " ,coin reward: " + std::to_string(currencyReward.CoinReward));
}

// Reached from the match event and from the timeout in Update. The lootbox panel gets its own copy
// to deal from; the one kept here lets ShowLootboxChoice decide whether that panel is opened at
// all.
void GameEndUIPvE::OnObtainLootBoxPveItemReward(const std::vector<const LootboxPVEItem*>& rewards) {
  if (engine::Button* next = stageResultNextButton.Get()) next->interactable = true;
  if (GameEndLootbox* lootbox = lootboxUI.Get()) lootbox->OnObtainLootboxReward(&rewards);
  obtainedLootBoxPveItemReward = true;
  obtainedLootBoxPveItemRewardsList = rewards;
}

// Hides only the tab being left; the handler that Start set on its onClose shows the other one.
void GameEndUIPvE::SwitchStageResultTab(bool showingScoreboard) {
  if (showingScoreboard) {
    if (GameEndExp* exp = endReward.Get()) exp->Show(false);
  } else if (ScoreBoardPvE* board = scoreboard.Get()) {
    board->Show(false);
  }
  end_screens::MarkTab(scoreboardButton.Get(), showingScoreboard);
  end_screens::MarkTab(rewardButton.Get(), !showingScoreboard);
}

void GameEndUIPvE::ShowStageResult() {
  // Update switched the animator off after an earlier showing, so it is enabled before the panel
  // appears.
  if (engine::Animator* animator = stageResultAnim.Get()) animator->SetEnabled(true);
  SetShown(stageResultPanel.Get(), true);
}

void GameEndUIPvE::ShowLootboxChoice() {
  if (obtainedLootBoxPveItemReward && obtainedLootBoxPveItemRewardsList && !obtainedLootBoxPveItemRewardsList->empty()) {
    SetShown(stageResultPanel.Get(), false);
    if (GameEndLootbox* lootbox = lootboxUI.Get()) SetShown(lootbox->gameObject(), true);
    return;
  }
  LeaveMatch();
}

// Needs both the level's flag and a cutscene name. The connector gets the name now, ahead of the
// LeaveMatch that a later click runs.
void GameEndUIPvE::CheckCutscene(const GameLevel* gamelevel) {
  if (!gamelevel || !gamelevel->playCutsceneAfterFinish || gamelevel->stageCutscene.empty()) return;
  if (auto* connector = engine::GameObject::FindObjectOfType<KorvaneRoomConnector>())
    connector->disconnectedScene = gamelevel->stageCutscene;
  // A video cutscene is handed to StageCutscene with its level; the other kind is only given the
  // name of the current scene to remember.
  if (gamelevel->isVideoCutsceneAfterFinish) StageCutscene::Play(gamelevel);
  else StageNarrativeCutscene::lastGameScene() = engine::SceneManager::GetActiveScene().name();
}

void GameEndUIPvE::SetAnalytic(const GameLevel* gamelevel) {
  TutorialMissionType tutorial = TutorialMissionType::Training;
  // No record is made without a level or while a tutorial is reported. The tutorial value itself
  // is not used.
  if (!gamelevel || SafezoneTutorialManager::GetCurrentTutorial(tutorial)) return;
  Analytics::KorvaneStatsCollector::CompleteLevel(gamelevel->levelNameInUI);
}

// ---- stage narrative

void StageNarrative::Awake() {
  Singleton::Awake();
  if (engine::Button* button = skipButton.Get()) button->onClick.Subscribe([self = engine::Ref<StageNarrative>(this)] {
      if (self) self->SkipDialog();
    });
}

void StageNarrative::Start() {
  started_ = true;
  SetDialog();
  SetLanguage();
}

void StageNarrative::OnEnable() {
  // The first enable comes before Start, which sets the language itself; later enables pick up a
  // language changed in the meantime.
  if (started_) SetLanguage();
}

void StageNarrative::SetDialog() {
  GameManager* manager = GameManager::instance();
  if (const GameLevel* level = manager ? manager->GetGameLevel() : nullptr) {
    dialogStartName = level->dialogStartName;
    dialogEndName = level->dialogEndName;
  }
}

void StageNarrative::SetLanguage() {
  if (engine::Flowchart* chart = flowchart.Get()) chart->SetLanguage(LocalizationTable::instance().currentLanguage());
}

void StageNarrative::Send(const char* message) {
  if (engine::Flowchart* chart = flowchart.Get()) chart->SendFlowchartMessage(message);
}

void StageNarrative::ShowStartDialog() {
  engine::Debug::Log("Current language: " + LocalizationTable::instance().currentLanguage());
  Send(kShowStartDialog);
}

void StageNarrative::ShowEndDialog() {
  MobileInputManager::RequestHideMobileInput(MobileInputHidingReason::GameEnd, true);
  Send(kShowEndDialog);
  // Makes OnDialogEnded treat the next finished dialogue as the end dialogue and open the results.
  isEndGame = true;
}

// Cuts the dialogue without touching state, so a start dialogue stopped by a death still counts as
// unfinished and plays again on respawn.
void StageNarrative::StopDialog() { Send(kSkipDialog); }

// Sends the same message as StopDialog but also counts the dialogue as finished. Skipping the
// start dialogue therefore prevents its replay, and skipping the end dialogue leads straight to
// the results.
void StageNarrative::SkipDialog() {
  StopDialog();
  OnDialogEnded();
}

// isEndGame, not the previous state, tells which dialogue ended, so the results open even if the
// start dialogue was never finished.
void StageNarrative::OnDialogEnded() {
  if (!isEndGame) {
    state = NarrativeState::DialogStartFinished;
    return;
  }
  state = NarrativeState::DialogEndFinished;
  if (GameEndUIPvE* results = GameEndUIPvE::instance()) results->OnGameEnded();
}

void StageNarrative::OnPlayerDie() { StopDialog(); }

void StageNarrative::OnPlayerRespawn() {
  if (state == NarrativeState::None) ShowStartDialog();
}

void StageNarrative::ResumeDialog() { OnPlayerRespawn(); }

void StageNarrative::OnGameStateChange(GameState gameState) {
  // Only isEndGame is reset. state keeps its value, so a start dialogue finished before the
  // restart is not replayed by OnPlayerRespawn.
  if (gameState == GameState::Restarting) isEndGame = false;
  else if (gameState == GameState::GameEnded) ShowEndDialog();
}

void StageNarrativeLoader::Start() {
  engine::Debug::Log("Initializing StageNarrativeLoader");
  // step_ begins as Done, which keeps Update idle until this point.
  step_ = Step::WaitingForManager;
}

void StageNarrativeLoader::Update() {
  switch (step_) {
    case Step::Done:
      return;
    case Step::WaitingForManager:
      if (!GameManager::instance()) return;
      GetStageNarrative();
      step_ = Step::LoadingDialogue;
      [[fallthrough]];
    case Step::LoadingDialogue: {
      // A null loading_ means the level names no dialogue, so the step goes on at once.
      if (loading_ && !loading_->isDone()) return;
      // If the manager is gone on the next line, this step runs again next frame; the repeated
      // call returns early because the first one emptied loading_.
      MakeDialogue();
      GameManager* manager = GameManager::instance();
      if (!manager) return;
      if (PVEStartUI* card = PVEStartUI::instance()) {
        // The card holds a single callback, so the earlier one is kept and called first. The new
        // one is not taken back in OnDestroy, which is why it tests self.
        std::function<void()> before = card->onPanelCLosed;
        card->onPanelCLosed = [before, self = engine::Ref<StageNarrativeLoader>(this)] {
          if (before) before();
          if (self) self->ShowStartNarrative();
        };
      }
      // Registered after MakeDialogue: otherwise a GameEnded during loading would find no
      // narrative and open the results without the end dialogue.
      manager->onGameStateChanged.Add(this, &StageNarrativeLoader::OnGameStateChange);
      manager_ = engine::Ref<GameManager>(manager);
      engine::Debug::Log("Register OnGameStateChange Event");
      step_ = Step::WaitingForPlayer;
      [[fallthrough]];
    }
    case Step::WaitingForPlayer: {
      PlayerController* mine = PlayerController::mine();
      if (!mine) return;
      engine::Ref<StageNarrativeLoader> self(this);
      dieToken_ = mine->onDie.Subscribe([self](IDamageDealer* killer, std::uint32_t deaths) {
        if (self) self->OnPlayerDie(killer, deaths);
      });
      respawnToken_ = mine->onRespawn.Subscribe([self] {
        if (self) self->OnPLayerRespawn();
      });
      player_ = engine::Ref<PlayerController>(mine);
      step_ = Step::Done;
      return;
    }
  }
}

// The Refs are filled only when the subscriptions are made, so a loader destroyed while still
// waiting has nothing to undo.
void StageNarrativeLoader::OnDestroy() {
  if (GameManager* manager = manager_.Get()) manager->onGameStateChanged.Remove(this, &StageNarrativeLoader::OnGameStateChange);
  if (PlayerController* mine = player_.Get()) {
    mine->onDie.Unsubscribe(dieToken_);
    mine->onRespawn.Unsubscribe(respawnToken_);
  }
}

void StageNarrativeLoader::GetStageNarrative() {
  GameManager* manager = GameManager::instance();
  const GameLevel* level = manager ? manager->GetGameLevel() : nullptr;
  if (!level || level->dialogPrefabProxy.empty()) return;
  const ItemSystem::BundleAssetReference& proxy = level->dialogPrefabProxy;
  loading_ = AssetBundles::AssetBundleManager::LoadAssetAsync<engine::TemplateAsset>(proxy.bundleName, proxy.assetName);
}

void StageNarrativeLoader::MakeDialogue() {
  // Taking the operation out of the member makes this a one-time step, while the local keeps it
  // alive for reading the asset and naming it in the warning.
  const auto loading = std::move(loading_);
  loading_ = nullptr;
  if (!loading) return;
  const auto asset = loading->isError() ? nullptr : loading->asset();
  engine::GameObject* found = asset ? asset->gameObject.Get() : nullptr;
  if (!found) {
    engine::Debug::LogWarning("The dialogue " + loading->assetName() + "@" + loading->assetBundleName() +
                              " did not load: the stage plays without its narrative");
    return;
  }
  engine::GameObject* made = engine::Object::Instantiate(found, transform());
  if (!made) return;
  // Ensures that the copy runs even if the template was stored inactive.
  made->SetActive(true);
  // Without a StageNarrative component the Ref stays empty, and the loader behaves as it does for
  // a stage without dialogue.
  stageNarrative = engine::Ref<StageNarrative>(made->GetComponent<StageNarrative>());
}

void StageNarrativeLoader::ShowStartNarrative() {
  if (StageNarrative* narrative = stageNarrative.Get()) narrative->ShowStartDialog();
}

// With a narrative, the results wait for its end dialogue. Without one, this hides the mobile
// input and opens the results itself, on GameEnded alone.
void StageNarrativeLoader::OnGameStateChange(GameState state) {
  engine::Debug::Log("OnGameStateChange");
  if (StageNarrative* narrative = stageNarrative.Get()) {
    narrative->OnGameStateChange(state);
    return;
  }
  if (state != GameState::GameEnded) return;
  engine::Debug::Log("GameEnded");
  MobileInputManager::RequestHideMobileInput(MobileInputHidingReason::GameEnd, true);
  if (GameEndUIPvE* results = GameEndUIPvE::instance()) results->OnGameEnded();
}

void StageNarrativeLoader::OnPlayerDie(IDamageDealer*, std::uint32_t) {
  if (StageNarrative* narrative = stageNarrative.Get()) narrative->StopDialog();
}

void StageNarrativeLoader::OnPLayerRespawn() {
  StageNarrative* narrative = stageNarrative.Get();
  // Repeats the test in StageNarrative::OnPlayerRespawn: only a start dialogue not yet finished is
  // shown again.
  if (narrative && narrative->state == StageNarrative::NarrativeState::None) narrative->ShowStartDialog();
}

}  // namespace Korvane::UI

// One line for each class the header declares with KORVANE_DECLARE_TYPE.
KORVANE_DEFINE_TYPE(Korvane::UI::StageClearUI)
KORVANE_DEFINE_TYPE(Korvane::UI::GameEndLootbox)
KORVANE_DEFINE_TYPE(Korvane::UI::GameEndUIPvE)
KORVANE_DEFINE_TYPE(Korvane::UI::StageNarrative)
KORVANE_DEFINE_TYPE(Korvane::UI::StageNarrativeLoader)
