/*
 * Runs the mission board: it loads the missions on offer, lists them or the ones in progress by
 * tab, and sends accept, complete, skip and decline requests from the rows. A tab press only
 * records the wanted view in delayedState_; Update applies it through ChangeState, which collects
 * elements for Refresh to sort and pass to ListPanel, and OnAddListElement fills the rows. After a
 * successful answer the row has the board edit its list locally. Answers come later, so callbacks
 * reach rows and boards through Refs and check them.
 */
#include "ui/lobby/mission_board.h"

#include <algorithm>

#include "client/playerdata/operations/transaction_operation.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "content/localization/composite_format.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "safezone/safezone_tutorial_manager.h"
#include "ui/lobby/mission_hint_panels.h"
#include "ui/market/market_dialogs.h"
#include "ui/market/market_services.h"
#include "ui/menus/analytics_recorder.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/ui_sound.h"
#include "masterserver/net/refusal_text.h"

namespace Korvane::UI {

namespace missionboard_detail {

// Holds the board of this world that woke last. The Ref reads null once that board is gone, so
// instance() can return null.
engine::WorldLocal<engine::Ref<MissionManagementUI>> lastBoard;

void Show(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}
template <class T>
void Show(const engine::Ref<T>& component, bool shown) {
  if (auto* c = component.Get()) c->gameObject()->SetActive(shown);
}

void Sound(UISoundType type) { MarketServices::PlaySFX(type); }

std::string Translated(const OptionalText& error) {
  return error.value_or(LocalizationMessageCenter::GetTermTranslation(Vessik::Networking::UnknownErrorText));
}

void ShowError(const OptionalText& error) {
  if (auto* dialog = ErrorDialog::instance()) dialog->Show(Translated(error), nullptr);
  Sound(UISoundType::Error);
}

// Without a WaitingDialog the requests still go out, with nothing shown. Each answer calls
// Waiting(false) before it looks at the result, so a refusal does not leave the dialog up.
void Waiting(bool shown) {
  auto* dialog = WaitingDialog::instance();
  if (!dialog) return;
  if (shown) dialog->Show("Processing", nullptr);
  else dialog->Close();
}

// Too few diamonds: the coin page is offered and nothing is sent.
void OfferCoinPage() {
  if (auto* dialog = CommonConfirmDialog::instance())
    dialog->Show({LocalizationMessageCenter::NoticeString(),
                  LocalizationMessageCenter::YouDonTHaveEnoughCoinsDoYouWishToProceedToCoinMarket()},
                 {[](CommonConfirmDialog&) { MarketServices::OpenShoppingCoinUIPanel(); }});
  Sound(UISoundType::Popup);
}

SafezoneTutorialManager* Tutorial() { return SafezoneTutorialManager::instance(); }
bool TutorialShowing() { return SafezoneTutorialManager::IsShowingTutorial(false); }
bool FulfilledHint() {
  const HintMissionManager* hints = HintMissionManager::instance();
  return hints && hints->IsAnyFullfilledMission();
}
bool AnyAvailableTutorial(bool ignoreLevel = false) {
  SafezoneTutorialManager* tutorial = Tutorial();
  return tutorial && tutorial->IsAnyAvailableTutorial(ignoreLevel);
}
void SetInteraction(TutorialInteractionState state) {
  if (SafezoneTutorialManager* tutorial = Tutorial()) tutorial->SetTutorialInteraction(state, true);
}

// With no MissionSettings loaded, the limit is the default of a fresh MissionSettings, so the
// counter and the accept check still have a number.
std::int32_t DailyLimit() {
  const MissionSettings* settings = MissionSettings::instance();
  return settings ? settings->dailyMissionLimitPerDay : MissionSettings{}.dailyMissionLimitPerDay;
}

const MissionItem* LookUp(std::uint32_t id) {
  const MissionItemDatabase* database = MissionItemDatabase::instance();
  return database ? dynamic_cast<const MissionItem*>(database->GetItemByID(id)) : nullptr;
}

// Decides whether a mission is listed under a view. The tests overlap: a non-daily main mission
// that costs 50 diamonds is kept for availableMain and availableHonor, but not for
// availableNormal. availableTutorial keeps whatever is not daily, because GetAvailableMissionList
// cuts the ids to tutorial missions while a tutorial shows. inProgress keeps nothing, as that view
// is built from mission states and not from ids.
bool Kept(ManagementState state, const MissionItem& item) {
  const bool daily = item.missionType == MissionType::Daily;
  switch (state) {
    case ManagementState::availableMain: return !daily && item.isMain;
    case ManagementState::availableDaily: return daily;
    case ManagementState::availableNormal: return !daily && item.diamondNeeded == 0 && !item.isMain;
    case ManagementState::availableHonor: return !daily && item.diamondNeeded > 0;
    case ManagementState::availableTutorial: return !daily;
    case ManagementState::inProgress: return false;
  }
  return false;
}

}  // namespace missionboard_detail

namespace board = missionboard_detail;

// ---- small widgets ----

void MissionConditionDescription::Setup(const std::string& description) {
  if (auto* t = descriptionText.Get()) t->text = description;
  gameObject()->SetActive(true);
}

void MissionConditionProgression::Setup(std::uint32_t current, std::uint32_t max) {
  // A condition with a max of 0 counts as done, which also avoids dividing by zero: 3 of 4 sets
  // 0.75, 0 of 0 sets 1.
  if (auto* bar = progressionBar.Get())
    bar->SetValue(max == 0 ? 1.0f : static_cast<float>(current) / static_cast<float>(max));
  const std::string shown = std::to_string(current) + " / " + std::to_string(max);
  if (auto* t = text.Get()) t->text = shown;
  if (auto* t = textShadow.Get()) t->text = shown;
  gameObject()->SetActive(true);
}

void MissionConditionCost::Setup(std::uint32_t cost) {
  if (auto* t = costText.Get()) t->text = std::to_string(cost);
  gameObject()->SetActive(cost > 0);
}

void MissionCurrencyRewardUI::Setup(std::uint32_t currencyNumber) {
  if (auto* t = text.Get()) t->text = FormatComposite(format, {std::to_string(currencyNumber)});
  // Hiding at zero lets InstantiateRewardsObject pass each amount of a reward without testing it
  // first.
  gameObject()->SetActive(currencyNumber > 0);
}

void MissionExperienceRewardUI::Setup(std::uint32_t experienceReward) {
  if (auto* t = text.Get()) t->text = FormatComposite("+ {0} Exp", {std::to_string(experienceReward)});
  gameObject()->SetActive(experienceReward > 0);
}

// ---- a row ----

void MissionSlotUI::DeclareFields(engine::Fields<MissionSlotUI>& f) {
  f.Field("contentRectTransform", &MissionSlotUI::contentRectTransform)
      .Field("conditionsRectTransform", &MissionSlotUI::conditionsRectTransform)
      .Field("rewardsRectTransform", &MissionSlotUI::rewardsRectTransform)
      .Field("costRectTransform", &MissionSlotUI::costRectTransform)
      .Field("bgImage", &MissionSlotUI::bgImage)
      .Field("dailyBgSprite", &MissionSlotUI::dailyBgSprite)
      .Field("generalBgSprite", &MissionSlotUI::generalBgSprite)
      .Field("honorBgSprite", &MissionSlotUI::honorBgSprite)
      .Field("mainBgSprite", &MissionSlotUI::mainBgSprite)
      .Field("acceptButton", &MissionSlotUI::acceptButton)
      .Field("declineButton", &MissionSlotUI::declineButton)
      .Field("completeButton", &MissionSlotUI::completeButton)
      .Field("skipButton", &MissionSlotUI::skipButton)
      .Field("missionTypeTitle", &MissionSlotUI::missionTypeTitle)
      .Field("dailyColor", &MissionSlotUI::dailyColor)
      .Field("generalColor", &MissionSlotUI::generalColor)
      .Field("honorColor", &MissionSlotUI::honorColor)
      .Field("mainColor", &MissionSlotUI::mainColor)
      .Field("missionConditionDescriptionPrefab", &MissionSlotUI::missionConditionDescriptionPrefab)
      .Field("missionConditionProgressionPrefab", &MissionSlotUI::missionConditionProgressionPrefab)
      .Field("missionConditionCostPrefab", &MissionSlotUI::missionConditionCostPrefab)
      .Field("missionExperienceRewardUIPrefab", &MissionSlotUI::missionExperienceRewardUIPrefab)
      .Field("missionDiamondRewardUIPrefab", &MissionSlotUI::missionDiamondRewardUIPrefab)
      .Field("missionCoinRewardUIPrefab", &MissionSlotUI::missionCoinRewardUIPrefab)
      .Field("missionMedalRewardUIPrefab", &MissionSlotUI::missionMedalRewardUIPrefab)
      .Field("missionSteelRewardUIPrefab", &MissionSlotUI::missionSteelRewardUIPrefab)
      .Field("missionCopperRewardUIPrefab", &MissionSlotUI::missionCopperRewardUIPrefab)
      .Field("missionBattlePointRewardUIPrefab", &MissionSlotUI::missionBattlePointRewardUIPrefab)
      .Field("missionArenaTicketRewardUIPrefab", &MissionSlotUI::missionArenaTicketRewardUIPrefab)
      .Field("padding", &MissionSlotUI::padding);
}

// Falls back to the row's own transform when the template names no conditions area, so the
// condition widgets still have a parent.
engine::Transform* MissionSlotUI::ConditionsArea() const {
  const engine::RectTransform* area = conditionsRectTransform.Get();
  return area ? area->transform() : transform();
}

void MissionSlotUI::Awake() {
  Bind(acceptButton, &MissionSlotUI::Accept);
  Bind(completeButton, &MissionSlotUI::Complete);
  Bind(skipButton, &MissionSlotUI::Skip);
  Bind(declineButton, &MissionSlotUI::Decline);
}

// One handler per button for the row's whole life: a reused row acts for its current mission.
void MissionSlotUI::Bind(const engine::Ref<engine::Button>& button, void (MissionSlotUI::*action)()) {
  if (auto* b = button.Get()) b->onClick.Subscribe([self = engine::Ref<MissionSlotUI>(this), action] {
    if (MissionSlotUI* row = self.Get()) (row->*action)();
  });
}

// Both setups begin here because a row is reused: the last mission's condition widgets are
// destroyed and all four buttons hidden, so the setup shows only what applies. missionItem_ keeps
// the item's address and not a copy, so the item must outlive the row's use of it.
void MissionSlotUI::Reset(MissionManagementUI* board, const MissionItem& missionItem) {
  board_ = engine::Ref<MissionManagementUI>(board);
  missionItem_ = &missionItem;
  for (auto& widget : conditionWidgets_)
    if (engine::GameObject* w = widget.Get()) engine::Object::Destroy(w);
  conditionWidgets_.clear();
  // Here board is the parameter, yet board:: is still the namespace alias, because a name before
  // :: is looked up among namespaces and types only. The callbacks below that capture board_ as
  // board rely on the same rule.
  for (const auto* button : {&acceptButton, &declineButton, &completeButton, &skipButton}) board::Show(*button, false);
}

// acceptable only decides whether the accept button shows: a daily mission over the limit is still
// listed, without the button.
void MissionSlotUI::SetupAvailableMissionSlot(MissionManagementUI* board, const MissionItem& missionItem,
                                              bool acceptable) {
  Reset(board, missionItem);
  if (auto* cost = missionConditionCostPrefab.Get()) cost->Setup(missionItem.diamondNeeded);
  if (auto* area = costRectTransform.Get()) area->gameObject()->SetActive(missionItem.diamondNeeded > 0);
  for (const auto& condition : missionItem.missionConditions) {
    const MissionConditionItem* item = condition.get();
    const MissionConditionDescription* prefab = missionConditionDescriptionPrefab.Get();
    if (!item || !prefab) continue;
    auto* widget = engine::Object::Instantiate(prefab, ConditionsArea());
    widget->Setup(item->description());
    conditionWidgets_.emplace_back(widget->gameObject());
  }
  InstantiateRewardsObject(missionItem);
  board::Show(acceptButton, acceptable);
  SetMissionType(missionItem);
  ResizeContent();
}

void MissionSlotUI::SetupInProgressMissionSlot(MissionManagementUI* board, const MissionItem& missionItem,
                                               const MissionState* missionState, bool cancelable) {
  Reset(board, missionItem);
  if (auto* area = costRectTransform.Get()) area->gameObject()->SetActive(false);
  for (const auto& condition : missionItem.missionConditions) {
    const MissionConditionItem* item = condition.get();
    if (!item) continue;
    if (const MissionConditionDescription* prefab = missionConditionDescriptionPrefab.Get()) {
      auto* widget = engine::Object::Instantiate(prefab, ConditionsArea());
      widget->Setup(item->description());
      conditionWidgets_.emplace_back(widget->gameObject());
    }
    if (const MissionConditionProgression* prefab = missionConditionProgressionPrefab.Get()) {
      // Stays 0 when there is no state for this condition. States are matched by the address of
      // the condition item, so both sides must point to the same loaded item; a copy with equal
      // content would not match.
      std::uint32_t progression = 0;
      if (missionState)
        for (const auto& state : missionState->missionConditionStates)
          if (state && state->missionConditionItem == item) {
            progression = state->progression;
            break;
          }
      auto* widget = engine::Object::Instantiate(prefab, ConditionsArea());
      widget->Setup(progression, item->maxProgression());
      conditionWidgets_.emplace_back(widget->gameObject());
    }
  }
  InstantiateRewardsObject(missionItem);
  // A fulfilled mission offers completing and nothing else. Otherwise decline and skip are decided
  // separately, so the row may show both, one or neither.
  const bool fulfilled = missionState && missionState->IsFulfilled();
  board::Show(completeButton, fulfilled);
  board::Show(declineButton, !fulfilled && cancelable);
  board::Show(skipButton, !fulfilled && missionItem.allowImmediateCompleting);
  SetMissionType(missionItem);
  ResizeContent();
}

// Creates nothing, despite the name: it writes the amounts into widgets the row already refers to.
// For a reward of 100 coins and nothing else, only the coin widget stays visible.
void MissionSlotUI::InstantiateRewardsObject(const MissionItem& missionItem) {
  for (const MissionReward& reward : missionItem.missionRewards) {
    const CurrencyReward& c = reward.currencyReward;
    if (auto* w = missionExperienceRewardUIPrefab.Get()) w->Setup(reward.experienceReward);
    const std::pair<const engine::Ref<MissionCurrencyRewardUI>*, std::uint32_t> widgets[] = {
        {&missionBattlePointRewardUIPrefab, reward.battleExperienceReward},
        {&missionDiamondRewardUIPrefab, c.DiamondReward},
        {&missionCoinRewardUIPrefab, c.CoinReward},
        {&missionMedalRewardUIPrefab, c.MedalReward},
        {&missionSteelRewardUIPrefab, c.SteelReward},
        {&missionCopperRewardUIPrefab, c.CopperReward},
        {&missionArenaTicketRewardUIPrefab, c.ArenaTicketReward}};
    for (const auto& [widget, amount] : widgets)
      if (auto* w = widget->Get()) w->Setup(amount);
  }
}

// The order of the tests picks the style: isMain wins over the mission type, then a repeatable
// mission priced at 50 diamonds is HONOR and a free one GENERAL. term, colour and sprite are set
// together, so a non-null term means the other two can be dereferenced.
void MissionSlotUI::SetMissionType(const MissionItem& missionItem) {
  const char* term = nullptr;
  const engine::Color* colour = nullptr;
  const std::string* sprite = nullptr;
  if (missionItem.isMain) {
    term = "MAIN", colour = &mainColor, sprite = &mainBgSprite;
  } else if (missionItem.missionType == MissionType::Repeatable && missionItem.diamondNeeded > 0) {
    term = "HONOR", colour = &honorColor, sprite = &honorBgSprite;
  } else if (missionItem.missionType == MissionType::Repeatable || missionItem.missionType == MissionType::OneTime) {
    term = "GENERAL", colour = &generalColor, sprite = &generalBgSprite;
  } else if (missionItem.missionType == MissionType::Daily) {
    term = "DAILY", colour = &dailyColor, sprite = &dailyBgSprite;
  }
  auto* title = missionTypeTitle.Get();
  if (!term) {
    if (title) title->text.clear();
    return;
  }
  if (title) {
    title->text = LocalizationMessageCenter::GetTermTranslation(term);
    title->color = *colour;
  }
  if (auto* bg = bgImage.Get()) bg->sprite = *sprite;
}

// Grows the row when its conditions need more than the area's own height. With minHeight_ 120, an
// area of 40 and three widgets of 30, the row becomes max(120, 120 + 90 - 40) = 170; with one
// widget it is max(120, 110) = 120.
void MissionSlotUI::ResizeContent() {
  auto* row = GetComponent<engine::RectTransform>();
  auto* conditions = conditionsRectTransform.Get();
  if (!row || !conditions) return;
  // Widgets were just added, so the layout is rebuilt before heights are read. A negative
  // minHeight_ means not measured yet; it is taken once, because a reused row may still have the
  // grown height of its last mission and would otherwise get taller with each reuse.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(conditions);
  // The row's laid-out height is its least; the conditions' first height is theirs.
  if (minHeight_ < 0) minHeight_ = row->sizeDelta.y;
  const float conditionsMin = conditions->sizeDelta.y;
  float conditionsHeight = 0;
  for (auto& widget : conditionWidgets_)
    if (auto* w = widget.Get())
      if (auto* rect = w->GetComponent<engine::RectTransform>()) conditionsHeight += rect->sizeDelta.y;
  row->sizeDelta.y = std::max(minHeight_, minHeight_ + conditionsHeight - conditionsMin);
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(conditions);
}

// The price is checked against the local balance first, so a player with 30 diamonds facing a
// price of 50 is offered the coin page and no request is sent. A free mission goes straight to
// SendAccept; a priced one is sent only from the confirm dialog's callback, so without that dialog
// nothing is sent.
void MissionSlotUI::Accept() {
  if (!missionItem_) return;
  const std::uint32_t cost = missionItem_->diamondNeeded;
  if (PlayerDataManager::GetCurrencyData().diamond < cost) return board::OfferCoinPage();
  if (cost == 0) {
    board::Sound(UISoundType::StandardButton);
    return SendAccept();
  }
  auto* dialog = ::MarketDiamondConfirmDialog::instance();
  if (!dialog) return;
  const GameUISettingCenter* center = GameUISettingCenter::instance();
  const std::string price = center ? center->ConvertDiamondColorStr(std::to_string(cost)) : std::to_string(cost);
  dialog->Show({price, LocalizationMessageCenter::GetTermTranslation("Honor Mission")},
               {[self = engine::Ref<MissionSlotUI>(this)](::MarketDiamondConfirmDialog&) {
                 if (MissionSlotUI* row = self.Get()) row->SendAccept();
                 board::Sound(UISoundType::Purchase);
               }});
  dialog->RefreshImage({center ? center->goldCoinIconSprite : std::string(), std::string()});
}

// The answer uses the captured item and board and not the row, which may by then show another
// mission or be gone. The board is told only on success.
void MissionSlotUI::SendAccept() {
  const MissionItem* item = missionItem_;
  if (!item) return;
  board::Waiting(true);
  KorvaneGameManager::AcceptMission(
      item->id, [self = engine::Ref<MissionSlotUI>(this), board = board_, item](
                    bool ok, const MissionStateList*, const OptionalText& error) {
        board::Waiting(false);
        if (!ok) return board::ShowError(error);
        if (item->isTutorial) Analytics::KorvaneStatsCollector::RecordTutorialStart(item->itemNameKey);
        if (MissionManagementUI* b = board.Get()) b->LocalAcceptedMission(*item);
      });
}

// A refusal is logged and sounded here, while accept, skip and decline also open the error dialog.
// On success the tutorial or main-mission step runs before the row is removed.
// OnTutorialMissionUpdated asks for the other view through delayedState_ only, so state_ is still
// inProgress and RemoveMissionFromInProgress takes effect.
void MissionSlotUI::Complete() {
  const MissionItem* item = missionItem_;
  if (!item) return;
  board::Waiting(true);
  KorvaneGameManager::CompleteMission(
      item->id, [board = board_, item](bool ok, const MissionStateList*, const OptionalText& error) {
        board::Waiting(false);
        if (!ok) {
          engine::Debug::Log(board::Translated(error));
          return board::Sound(UISoundType::Error);
        }
        if (HintPanelManager* hints = HintPanelManager::instance()) hints->RemoveGenericPanel(SafeZoneTargetId::Mission);
        MissionManagementUI* b = board.Get();
        if (item->isTutorial) {
          if (SafezoneTutorialManager* tutorial = board::Tutorial()) tutorial->CompleteTutorial();
        } else if (item->isMain && b) {
          b->OnTutorialMissionUpdated();
        }
        // Looked up again because the calls above run other code, which may have destroyed the
        // board since the first Get().
        if ((b = board.Get())) {
          b->RemoveMissionFromInProgress(*item);
          b->ShowMissionComplete();
        }
        Analytics::KorvaneStatsCollector::RecordMissionCompleted(*item, false);
        board::Sound(UISoundType::StandardButton);
      });
}

// Skipping costs immediateCompletingCost, which is separate from diamondNeeded, the price of
// accepting. The balance is checked locally as in Accept, and the request goes out only once the
// dialog is confirmed.
void MissionSlotUI::Skip() {
  if (!missionItem_) return;
  const std::uint32_t cost = missionItem_->immediateCompletingCost.diamondAmount;
  if (PlayerDataManager::GetCurrencyData().diamond < cost) return board::OfferCoinPage();
  auto* dialog = MissionSkipCostDialog::instance();
  if (!dialog) return;
  dialog->Show({std::to_string(cost)}, {[self = engine::Ref<MissionSlotUI>(this)](MissionSkipCostDialog&) {
                 if (MissionSlotUI* row = self.Get()) row->SendSkip();
               }});
  board::Sound(UISoundType::StandardButton);
}

void MissionSlotUI::SendSkip() {
  const MissionItem* item = missionItem_;
  if (!item) return;
  TransactionOperation::InitiateImmediateCompletingMissionTransaction(
      item->id, [board = board_, item](bool ok, const OptionalText& error) {
        if (!ok) {
          engine::Debug::LogError(board::Translated(error));
          return board::ShowError(error);
        }
        if (MissionManagementUI* b = board.Get()) {
          b->RemoveMissionFromInProgress(*item);
          b->ShowMissionComplete();
        }
        Analytics::KorvaneStatsCollector::RecordMissionCompleted(*item, true);
      });
}

void MissionSlotUI::Decline() {
  const MissionItem* item = missionItem_;
  if (!item) return;
  board::Waiting(true);
  board::Sound(UISoundType::StandardButton);
  KorvaneGameManager::DeclineMission(
      item->id, [board = board_, item](bool ok, const MissionStateList*, const OptionalText& error) {
        board::Waiting(false);
        // A refused decline leaves the mission in progress on the master, so the row stays.
        if (!ok) return board::ShowError(error);
        if (HintMissionManager* hints = HintMissionManager::instance()) hints->RemoveHint(*item);
        if (MissionManagementUI* b = board.Get()) b->RemoveMissionFromInProgress(*item);
      });
}

// ---- the board ----

bool MissionManagementElement::operator<(const MissionManagementElement& other) const {
  // Fulfilled missions come first, then lower mission type values. Missions on offer carry no
  // state, so type alone orders them. missionItem is dereferenced unchecked; the methods that
  // build elements test it first.
  const bool mine = missionState && missionState->IsFulfilled();
  const bool theirs = other.missionState && other.missionState->IsFulfilled();
  if (mine != theirs) return mine;
  return static_cast<int>(missionItem->missionType) < static_cast<int>(other.missionItem->missionType);
}

MissionManagementUI* MissionManagementUI::instance() { return board::lastBoard.Get().Get(); }

void MissionManagementUI::DeclareFields(engine::Fields<MissionManagementUI>& f) {
  f.Field("content", &MissionManagementUI::content)
      .Field("scrollbar", &MissionManagementUI::scrollbar)
      .Field("spawnPool", &MissionManagementUI::spawnPool)
      .Field("elementPrefab", &MissionManagementUI::elementPrefab)
      .Field("availableButton", &MissionManagementUI::availableButton)
      .Field("inProgressButton", &MissionManagementUI::inProgressButton)
      .Field("availableMainButton", &MissionManagementUI::availableMainButton)
      .Field("availableDailyButton", &MissionManagementUI::availableDailyButton)
      .Field("availableNormalButton", &MissionManagementUI::availableNormalButton)
      .Field("availableHonorButton", &MissionManagementUI::availableHonorButton)
      .Field("missionComplete", &MissionManagementUI::missionComplete)
      .Field("missionSlotText", &MissionManagementUI::missionSlotText)
      .Field("loadFailedNotice", &MissionManagementUI::loadFailedNotice);
}

// Entries are null for tabs the template does not provide, so callers test each pointer. The order
// matters to OpenContent, which remembers the first tab that is on.
std::vector<engine::Toggle*> MissionManagementUI::SubTabs() const {
  std::vector<engine::Toggle*> tabs;
  for (const auto* t : {&availableMainButton, &availableDailyButton, &availableNormalButton, &availableHonorButton})
    tabs.push_back(t->Get());
  return tabs;
}

void MissionManagementUI::Awake() {
  board::lastBoard.Get() = engine::Ref<MissionManagementUI>(this);
  // A tab change can report both the toggle that went off and the one that went on; acting only on
  // the latter keeps one press to one action. The tokens stay in bound_ so that OnDestroy can
  // remove handlers that capture this.
  const auto bind = [this](const engine::Ref<engine::Toggle>& toggle, std::function<void()> action) {
    if (auto* t = toggle.Get())
      bound_.emplace_back(t, t->onValueChanged.Subscribe([action = std::move(action)](bool on) {
        if (on) action();
      }));
  };
  bind(availableMainButton, [this] { OpenContent(ManagementState::availableMain); });
  bind(availableDailyButton, [this] { OpenContent(ManagementState::availableDaily); });
  bind(availableNormalButton, [this] { OpenContent(ManagementState::availableNormal); });
  bind(availableHonorButton, [this] { OpenContent(ManagementState::availableHonor); });
  bind(inProgressButton, [this] { OpenContent(ManagementState::inProgress); });
  bind(availableButton, [this] { ChangeStateToAvailable(); });
}

void MissionManagementUI::OnDestroy() {
  for (auto& [toggle, token] : bound_)
    if (auto* t = toggle.Get()) t->onValueChanged.Unsubscribe(token);
  bound_.clear();
  if (listening_) KorvaneGameManager::UnregisterEventListener(this);
  listening_ = false;
  // A newer board may hold the place by now, so only the board that holds it clears it.
  if (board::lastBoard.Get().Get() == this) board::lastBoard.Get() = nullptr;
}

// RefreshGuide can fill the opening view from ids kept since the last time, before
// GetAvailableMissionList drops them and asks again; those rows stay in view until the answer. The
// listener and the level-up token taken here are given back in OnDisable.
void MissionManagementUI::OnEnable() {
  RefreshGuide();
  GetAvailableMissionList();
  if (!listening_) KorvaneGameManager::RegisterEventListener(this);
  listening_ = true;
  levelUpToken_ = PlayerDataManager::onLevelUp().Subscribe([this] { OnTutorialMissionUpdated(); });
}

void MissionManagementUI::OnDisable() {
  if (SafezoneTutorialManager* tutorial = board::Tutorial()) {
    tutorial->SetTutorialInteraction(TutorialInteractionState::MissionUIClosed, true);
    if (tutorial->IsAnyAvailableTutorial() || tutorial->IsAnyFullfilledTutorial()) tutorial->SetTalkToMaria(true);
  }
  if (HintMissionManager* hints = HintMissionManager::instance()) hints->ShowHint();
  PlayerDataManager::onLevelUp().Unsubscribe(levelUpToken_);
  if (listening_) KorvaneGameManager::UnregisterEventListener(this);
  listening_ = false;
}

// The content's close-then-open animation is the template's; the board switches views the
// frame after a tab asks, so every tab change goes through the same step.
void MissionManagementUI::Update() {
  if (delayedState_ != state_) ChangeState(delayedState_, true, false);
}

// A fulfilled mission opens inProgress, where it can be completed; failing that a showing tutorial
// opens its own list, and otherwise the main tab opens. applyDelayedState is true here, since
// otherwise the next Update would find an old delayedState_ and switch back to it.
void MissionManagementUI::RefreshGuide() {
  const bool fulfilled = board::FulfilledHint();
  const ManagementState opening = fulfilled                ? ManagementState::inProgress
                                  : board::TutorialShowing() ? ManagementState::availableTutorial
                                                             : ManagementState::availableMain;
  ChangeState(opening, false, true);
  SetTabButtons(fulfilled, false);
}

// Requests are numbered and only the latest one's answer counts: with 4 and 5 both out, an answer
// to 4 that comes last is dropped. availableIds_ is unset while waiting and stays so after a
// failure, which RefreshAvailableMissions takes as nothing to list yet.
void MissionManagementUI::GetAvailableMissionList() {
  availableIds_.reset();
  board::Show(loadFailedNotice.Get(), false);
  const std::uint64_t request = ++listRequest_;
  KorvaneGameManager::GetAvailableMissions(
      [self = engine::Ref<MissionManagementUI>(this), request](const std::vector<std::uint32_t>* ids,
                                                               std::int32_t dailyCount, const OptionalText& error) {
        MissionManagementUI* b = self.Get();
        if (!b || request != b->listRequest_) return;  // a later request's answer counts
        if (!ids) {
          engine::Debug::Log("Available missions could not load: " + board::Translated(error));
          board::Show(b->loadFailedNotice.Get(), true);
          return;
        }
        b->availableIds_ = *ids;
        // The full list and the real daily count apply when no tutorial shows or a fulfilled
        // mission is waiting. Otherwise the ids are cut to tutorial missions and the daily count
        // reads 0.
        if (!board::TutorialShowing() || board::FulfilledHint()) {
          b->dailyMissionCount_ = dailyCount;
        } else {
          b->availableIds_ = SafezoneTutorialManager::FilterMissionsByTutorialOnly(*ids);
          engine::Debug::Log("availableMissionItemIDs=> " + std::to_string(b->availableIds_->size()));
          b->dailyMissionCount_ = 0;
        }
        b->RefreshAvailableMissions(true);
        b->CheckTutorialState();
      });
}

void MissionManagementUI::ChangeState(ManagementState state, bool playUISound, bool applyDelayedState) {
  state_ = state;
  if (applyDelayedState) delayedState_ = state;
  if (state != ManagementState::inProgress) {
    // Emptied first, because RefreshAvailableMissions returns without touching the rows while the
    // ids are unset, and the previous view's rows would remain.
    Refresh({}, false);
    RefreshAvailableMissions(true);
    const bool hideSubTabs = state == ManagementState::availableTutorial || board::AnyAvailableTutorial(true);
    for (engine::Toggle* tab : SubTabs())
      if (tab) tab->gameObject()->SetActive(!hideSubTabs);
  } else {
    RefreshInProgressMissionList();
  }
  if (playUISound) board::Sound(UISoundType::StandardButton);
  CheckTutorialState();
}

// Sets the toggles without notifying, as a notification would run their handlers and ask for
// another switch of view.
void MissionManagementUI::SetTabButtons(bool fulfilled, bool enableAnother) {
  const auto set = [](const engine::Ref<engine::Toggle>& toggle, bool on) {
    if (auto* t = toggle.Get()) t->SetIsOnWithoutNotify(on);
  };
  set(availableButton, !fulfilled);
  set(inProgressButton, fulfilled);
  set(availableMainButton, !fulfilled);
  set(availableDailyButton, false);
  set(availableNormalButton, false);
  set(availableHonorButton, false);
  RefreshTabButtonsInteractability(fulfilled, enableAnother);
}

// Locks the available side only while a mission is fulfilled and enableAnother is false. The
// in-progress tab is not touched, so the player can still reach the mission to complete.
void MissionManagementUI::RefreshTabButtonsInteractability(bool fulfilled, bool enableAnother) {
  const bool usable = !(fulfilled && !enableAnother);
  if (auto* t = availableButton.Get()) t->interactable = usable;
  for (engine::Toggle* tab : SubTabs())
    if (tab) tab->interactable = usable;
}

// Goes back to the available side with a fresh list. lastAvailableState_ is inProgress if that
// view was asked for while already showing, and may still be availableTutorial after a tutorial
// has ended; neither has a sub tab, so the main one is used.
void MissionManagementUI::ChangeStateToAvailable() {
  GetAvailableMissionList();
  const bool fulfilled = board::FulfilledHint();
  if (board::TutorialShowing() && !fulfilled) return OpenContent(ManagementState::availableTutorial);
  RefreshTabButtonsInteractability(fulfilled, false);
  if (lastAvailableState_ == ManagementState::availableTutorial || lastAvailableState_ == ManagementState::inProgress) {
    lastAvailableState_ = ManagementState::availableMain;
    if (auto* t = availableMainButton.Get()) t->SetIsOnWithoutNotify(true);
  }
  OpenContent(lastAvailableState_);
}

// Records the wanted view and keeps the toggles in step; the switch itself is left to Update.
// Going from daily to in-progress stores the daily toggle and availableDaily and clears the sub
// tabs. Coming back through the available button passes availableDaily, equal to
// lastAvailableState_, so the daily toggle is marked again. If the state asked for differs, it
// becomes lastAvailableState_ and the stored toggle is left alone.
void MissionManagementUI::OpenContent(ManagementState state) {
  delayedState_ = state;
  if (state == ManagementState::inProgress) {
    lastActiveToggle_ = nullptr;
    for (engine::Toggle* tab : SubTabs())
      if (tab && tab->isOn() && !lastActiveToggle_.Get()) lastActiveToggle_ = engine::Ref<engine::Toggle>(tab);
    lastAvailableState_ = state_;
    for (engine::Toggle* tab : SubTabs())
      if (tab) tab->SetIsOnWithoutNotify(false);
    if (auto* t = availableButton.Get()) t->SetIsOnWithoutNotify(false);
    return;
  }
  if (engine::Toggle* last = lastActiveToggle_.Get()) {
    if (state == lastAvailableState_) last->SetIsOnWithoutNotify(true);
    else lastAvailableState_ = state;
  }
  lastActiveToggle_ = nullptr;
  if (auto* t = availableButton.Get()) t->SetIsOnWithoutNotify(true);
  if (auto* t = inProgressButton.Get()) t->SetIsOnWithoutNotify(false);
}

// The counter is written before the early return, so it is current in the in-progress view too.
// With a daily limit of 3, a count of 2 still allows accepting a daily mission and 3 does not.
void MissionManagementUI::RefreshAvailableMissions(bool resetScroll) {
  if (auto* text = missionSlotText.Get())
    text->text = std::to_string(dailyMissionCount_) + "/" + std::to_string(board::DailyLimit());
  if (!availableIds_ || state_ == ManagementState::inProgress) return;
  std::vector<MissionManagementElement> elements;
  for (std::uint32_t id : *availableIds_) {
    const MissionItem* item = board::LookUp(id);
    if (!item || !board::Kept(state_, *item)) continue;
    const bool acceptable =
        item->missionType != MissionType::Daily || dailyMissionCount_ < board::DailyLimit();
    elements.push_back({item, nullptr, acceptable, false});
  }
  Refresh(std::move(elements), resetScroll);
}

// Edits the held ids and the daily count without a new request. In the in-progress view it leaves
// them alone; ChangeStateToAvailable asks for a new list on the way back.
void MissionManagementUI::LocalAcceptedMission(const MissionItem& missionItem) {
  if (state_ == ManagementState::inProgress) return;
  if (availableIds_) std::erase(*availableIds_, missionItem.id);
  if (missionItem.missionType == MissionType::Daily) {
    ++dailyMissionCount_;
    if (auto* text = missionSlotText.Get())
      text->text = std::to_string(dailyMissionCount_) + "/" + std::to_string(board::DailyLimit());
  }
  if (missionItem.isTutorial)
    if (SafezoneTutorialManager* tutorial = board::Tutorial()) {
      tutorial->SetTalkToMaria(false);
      tutorial->SetTutorialInteraction(TutorialInteractionState::MissionAccepted, true);
    }
  RefreshAvailableMissions(false);
}

// While a tutorial shows and nothing is fulfilled, only missions found both in the tutorial's
// progress list and in the latest states are shown, and none can be declined. Otherwise every
// state with an item is listed, and a tutorial mission cannot be declined even if its item is
// cancelable. Without states the list is emptied.
void MissionManagementUI::RefreshInProgressMissionList() {
  std::vector<MissionManagementElement> elements;
  if (board::TutorialShowing() && !board::FulfilledHint()) {
    // The tutorial's own missions only, from the latest states.
    const auto& tutorialOnly = SafezoneTutorialManager::FilterInProgressByTutorialOnly();
    if (const MissionStateList* states = NetworkEventListener::missionStates(); states && tutorialOnly)
      for (const auto& state : *states)
        if (state && state->missionItem &&
            std::any_of(tutorialOnly->begin(), tutorialOnly->end(),
                        [&](const TutorialMissionProgress& p) { return p.mission == state->missionItem; }))
          elements.push_back({state->missionItem, state, false, false});
  } else if (const MissionStateList* states = NetworkEventListener::missionStates()) {
    for (const auto& state : *states)
      if (state && state->missionItem)
        elements.push_back(
            {state->missionItem, state, false, !state->missionItem->isTutorial && state->missionItem->isCancelable});
  }
  Refresh(std::move(elements), true);
}

void MissionManagementUI::OnRefreshMissionStates(const MissionStateList&) {
  if (state_ == ManagementState::inProgress) RefreshInProgressMissionList();
}

void MissionManagementUI::RemoveMissionFromInProgress(const MissionItem& missionItem) {
  if (state_ != ManagementState::inProgress) return;
  std::vector<MissionManagementElement> elements = elementList_;
  std::erase_if(elements, [&](const MissionManagementElement& e) { return e.missionItem == &missionItem; });
  Refresh(std::move(elements), false);
}

void MissionManagementUI::Refresh(std::vector<MissionManagementElement> elements, bool resetScroll) {
  // A stable sort keeps missions that compare equal in the order they were given, so a refresh
  // does not swap them.
  std::stable_sort(elements.begin(), elements.end());
  elementList_ = std::move(elements);
  ListPanel::Refresh(elementList_, resetScroll);
}

void MissionManagementUI::ShowMissionComplete() {
  if (auto* banner = missionComplete.Get()) {
    // Off and on again, so a banner still showing from the last mission starts anew;
    // SetActive(true) alone changes nothing on an active object.
    banner->SetActive(false);
    banner->SetActive(true);
  }
  board::Sound(UISoundType::MissionComplete);
}

MissionSlotUI* MissionManagementUI::GetFirstMissionSlot() const {
  return elementsInfos.empty() ? nullptr : elementsInfos.front().component;
}

MissionManagementElementInfo MissionManagementUI::OnAddListElement(const MissionManagementElement& element,
                                                                  engine::GameObject* row) {
  MissionManagementElementInfo info;
  info.component = row->GetComponent<MissionSlotUI>();
  if (info.component) {
    // The state tells the two kinds of element apart: in-progress elements are built only with
    // one, and those on offer carry null.
    if (element.missionState)
      info.component->SetupInProgressMissionSlot(this, *element.missionItem, element.missionState.get(),
                                                 element.cancelable);
    else
      info.component->SetupAvailableMissionSlot(this, *element.missionItem, element.acceptable);
  }
  row->SetActive(true);
  return info;
}

// Moves to the available side when there is something to accept. An available tutorial settles
// that at once; otherwise the hints are refreshed first, and the switch follows only if they
// report an available mission. If they do not, the tabs are just reset and unlocked. The hints'
// answer may come after the board is gone, hence the Ref.
void MissionManagementUI::OnTutorialMissionUpdated() {
  engine::Ref<MissionManagementUI> self(this);
  const auto action = [self] {
    if (MissionManagementUI* b = self.Get()) {
      b->SetTabButtons(false, true);
      b->ChangeStateToAvailable();
    }
    engine::Debug::Log("OnTutorialMissionUpdated");
  };
  if (board::AnyAvailableTutorial()) return action();
  HintMissionManager* hints = HintMissionManager::instance();
  if (!hints) return;
  hints->RefreshMissions([self, action] {
    const HintMissionManager* h = HintMissionManager::instance();
    if (h && h->IsAnyAvailableMission()) action();
    else if (MissionManagementUI* b = self.Get()) b->SetTabButtons(false, true);
  });
}

// Tells the tutorial which step the player is looking at, and stays silent while a fulfilled hint
// waits. The first matching test wins, and the same finding means different steps by view: a
// fulfilled tutorial mission sends AskToCompleteMission in the in-progress view but
// SwitchedToAvailable in the tutorial view. The main, daily, normal and honor views send nothing.
void MissionManagementUI::CheckTutorialState() {
  if (board::FulfilledHint()) return;
  SafezoneTutorialManager* tutorial = board::Tutorial();
  if (!tutorial) return;
  using S = TutorialInteractionState;
  if (state_ == ManagementState::inProgress) {
    if (tutorial->CheckFullfilledMission()) board::SetInteraction(S::AskToCompleteMission);
    else if (tutorial->IsAnyInProgressTutorial()) board::SetInteraction(S::MissionAccepted);
    else if (tutorial->IsAnyAvailableTutorial()) board::SetInteraction(S::CompleteMission);
    else board::SetInteraction(S::SwitchedToInprogress);
  } else if (state_ == ManagementState::availableTutorial) {
    if (tutorial->CheckFullfilledMission()) board::SetInteraction(S::SwitchedToAvailable);
    else if (tutorial->IsAnyAvailableTutorial()) board::SetInteraction(S::AskToAcceptTheMission);
    else if (tutorial->IsAnyInProgressTutorial()) board::SetInteraction(S::MissionAccepted);
  }
}

}  // namespace Korvane::UI

// RegisterTypes in install.cpp calls StaticType() on these types; one added here needs a line
// there if only content names it.
KORVANE_DEFINE_TYPE(Korvane::UI::MissionConditionDescription)
KORVANE_DEFINE_TYPE(Korvane::UI::MissionConditionProgression)
KORVANE_DEFINE_TYPE(Korvane::UI::MissionConditionCost)
KORVANE_DEFINE_TYPE(Korvane::UI::MissionCurrencyRewardUI)
KORVANE_DEFINE_TYPE(Korvane::UI::MissionExperienceRewardUI)
KORVANE_DEFINE_TYPE(Korvane::UI::MissionSkipCostDialog)
KORVANE_DEFINE_TYPE(Korvane::UI::MissionSlotUI)
KORVANE_DEFINE_TYPE(Korvane::UI::MissionManagementUI)
KORVANE_DEFINE_TYPE(Korvane::UI::MissionPanel)
