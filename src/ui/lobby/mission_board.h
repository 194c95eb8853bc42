#pragma once
// The hub's mission board and its rows.
//
// MissionManagementUI: the missions the player may accept, split over the main, daily, normal
// and honor sub-tabs (and a tutorial view), and the missions in progress. The master decides
// which are available (5101) and keeps the states; the board lists them, counts the daily ones
// against the content's daily limit and drives the hub tutorial's mission steps. It registers
// as the session's client-event listener while shown, so a pushed mission-state list (5106)
// redraws the in-progress list. Rows sort fulfilled first, then daily, one-time, repeatable. A
// failed list request leaves the list empty and shows the "could not load" line.
//
// MissionSlotUI: one row. Its setup replaces the buttons' actions and the condition widgets of
// an earlier setup, so a pooled row reused for another mission sends one request per click.
// Accept (5102) checks the cached diamonds first: too few opens the coin offer and sends
// nothing; an honor mission asks to confirm its cost. Complete (5105), skip for diamonds
// (5403) and decline (5103) tell the board, which updates its lists; a refused decline keeps
// the row. Accept, complete and skip failures show the translated text in the error dialog.
//
// MissionPanel: the hub panel holding the board. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/playerdata/operations/mission_state.h"
#include "client/session/client_event_listener.h"
#include "content/items/progression.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/toolkit/list_panel.h"
#include "ui/toolkit/multi_message_dialog.h"

namespace Korvane::UI {

class MissionManagementUI;

class MissionConditionDescription : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MissionConditionDescription, engine::Behaviour, "Korvane.UI.MissionConditionDescription")
 public:
  engine::Ref<engine::Text> descriptionText;
  void Setup(const std::string& description);
  static void DeclareFields(engine::Fields<MissionConditionDescription>& f) {
    f.Field("descriptionText", &MissionConditionDescription::descriptionText);
  }
};

class MissionConditionProgression : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MissionConditionProgression, engine::Behaviour, "Korvane.UI.MissionConditionProgression")
 public:
  engine::Ref<engine::Slider> progressionBar;
  engine::Ref<engine::Text> text, textShadow;
  // A maximum of 0 reads as a full bar.
  void Setup(std::uint32_t current, std::uint32_t max);
  static void DeclareFields(engine::Fields<MissionConditionProgression>& f) {
    f.Field("progressionBar", &MissionConditionProgression::progressionBar)
        .Field("text", &MissionConditionProgression::text)
        .Field("textShadow", &MissionConditionProgression::textShadow);
  }
};

class MissionConditionCost : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MissionConditionCost, engine::Behaviour, "Korvane.UI.MissionConditionCost")
 public:
  engine::Ref<engine::Text> costText;
  void Setup(std::uint32_t cost);
  static void DeclareFields(engine::Fields<MissionConditionCost>& f) {
    f.Field("costText", &MissionConditionCost::costText);
  }
};

class MissionCurrencyRewardUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MissionCurrencyRewardUI, engine::Behaviour, "Korvane.UI.MissionCurrencyRewardUI")
 public:
  std::string format = "x {0}";
  engine::Ref<engine::Text> text;
  void Setup(std::uint32_t currencyNumber);
  static void DeclareFields(engine::Fields<MissionCurrencyRewardUI>& f) {
    f.Field("format", &MissionCurrencyRewardUI::format).Field("text", &MissionCurrencyRewardUI::text);
  }
};

class MissionExperienceRewardUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MissionExperienceRewardUI, engine::Behaviour, "Korvane.UI.MissionExperienceRewardUI")
 public:
  engine::Ref<engine::Text> text;
  void Setup(std::uint32_t experienceReward);
  static void DeclareFields(engine::Fields<MissionExperienceRewardUI>& f) {
    f.Field("text", &MissionExperienceRewardUI::text);
  }
};

// The skip's confirmation; its one message is the diamond cost.
class MissionSkipCostDialog : public BlockingMultiMessageDialog<MissionSkipCostDialog> {
  KORVANE_DECLARE_TYPE(MissionSkipCostDialog, engine::Behaviour, "Korvane.UI.MissionSkipCostDialog")
};

class MissionSlotUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MissionSlotUI, engine::Behaviour, "Korvane.UI.MissionSlotUI")
 public:
  engine::Ref<engine::RectTransform> contentRectTransform, conditionsRectTransform, rewardsRectTransform,
      costRectTransform;
  engine::Ref<engine::Image> bgImage;
  std::string dailyBgSprite, generalBgSprite, honorBgSprite, mainBgSprite;
  engine::Ref<engine::Button> acceptButton, declineButton, completeButton, skipButton;
  engine::Ref<engine::Text> missionTypeTitle;
  engine::Color dailyColor = engine::Color::white, generalColor = engine::Color::white,
                honorColor = engine::Color::white, mainColor = engine::Color::white;
  engine::Ref<MissionConditionDescription> missionConditionDescriptionPrefab;
  engine::Ref<MissionConditionProgression> missionConditionProgressionPrefab;
  engine::Ref<MissionConditionCost> missionConditionCostPrefab;
  engine::Ref<MissionExperienceRewardUI> missionExperienceRewardUIPrefab;
  engine::Ref<MissionCurrencyRewardUI> missionDiamondRewardUIPrefab, missionCoinRewardUIPrefab,
      missionMedalRewardUIPrefab, missionSteelRewardUIPrefab, missionCopperRewardUIPrefab,
      missionBattlePointRewardUIPrefab, missionArenaTicketRewardUIPrefab;
  float padding = 60;

  const MissionItem* missionItem() const { return missionItem_; }
  void SetupAvailableMissionSlot(MissionManagementUI* board, const MissionItem& missionItem, bool acceptable);
  void SetupInProgressMissionSlot(MissionManagementUI* board, const MissionItem& missionItem,
                                  const MissionState* missionState, bool cancelable);
  void InstantiateRewardsObject(const MissionItem& missionItem);
  void SetMissionType(const MissionItem& missionItem);
  // The row grows with its conditions, from its laid-out height.
  void ResizeContent();

  void Accept();
  void Complete();
  void Skip();
  void Decline();

  static void DeclareFields(engine::Fields<MissionSlotUI>& f);

 protected:
  void Awake() override;

 private:
  void Reset(MissionManagementUI* board, const MissionItem& missionItem);
  engine::Transform* ConditionsArea() const;
  void Bind(const engine::Ref<engine::Button>& button, void (MissionSlotUI::*action)());
  void SendAccept();
  void SendSkip();

  engine::Ref<MissionManagementUI> board_;
  const MissionItem* missionItem_ = nullptr;
  std::vector<engine::Ref<engine::GameObject>> conditionWidgets_;
  float minHeight_ = -1;
};

enum class ManagementState : int32_t {
  availableMain = 0,
  availableDaily = 1,
  availableNormal = 2,
  availableHonor = 3,
  availableTutorial = 4,
  inProgress = 5,
};

struct MissionManagementElement {
  const MissionItem* missionItem = nullptr;
  std::shared_ptr<MissionState> missionState;
  bool acceptable = false;
  bool cancelable = false;
  // Fulfilled first, then by mission type.
  bool operator<(const MissionManagementElement& other) const;
};

struct MissionManagementElementInfo {
  engine::RectTransform* transform = nullptr;
  MissionManagementElement element;
  MissionSlotUI* component = nullptr;
};

class MissionManagementUI : public ListPanel<MissionManagementElement, MissionManagementElementInfo>,
                            public IClientEventListener {
  KORVANE_DECLARE_TYPE(MissionManagementUI, engine::Behaviour, "Korvane.UI.MissionManagementUI")
 public:
  engine::Ref<engine::Toggle> availableButton, inProgressButton;
  engine::Ref<engine::Toggle> availableMainButton, availableDailyButton, availableNormalButton, availableHonorButton;
  engine::Ref<engine::GameObject> missionComplete;
  engine::Ref<engine::Text> missionSlotText;
  // Shown while the last list request failed.
  engine::Ref<engine::GameObject> loadFailedNotice;

  static MissionManagementUI* instance();

  ManagementState state() const { return state_; }
  std::int32_t dailyMissionCount() const { return dailyMissionCount_; }
  const std::vector<std::uint32_t>* availableMissionItemIDs() const {
    return availableIds_ ? &*availableIds_ : nullptr;
  }

  void OnTutorialMissionUpdated();
  MissionSlotUI* GetFirstMissionSlot() const;
  void RemoveMissionFromInProgress(const MissionItem& missionItem);
  void LocalAcceptedMission(const MissionItem& missionItem);
  void ShowMissionComplete();

  void RefreshGuide();
  void GetAvailableMissionList();
  void ChangeState(ManagementState state, bool playUISound, bool applyDelayedState);
  void SetTabButtons(bool isAnyFullfilledMission, bool enableAnother);
  void RefreshTabButtonsInteractability(bool isAnyFullfilledMission, bool enableAnother);
  void ChangeStateToAvailable();
  void OpenContent(ManagementState state);
  void RefreshAvailableMissions(bool resetScroll);
  void RefreshInProgressMissionList();
  void CheckTutorialState();

  void OnRefreshMissionStates(const MissionStateList& missionStates) override;

  static void DeclareFields(engine::Fields<MissionManagementUI>& f);

 protected:
  MissionManagementElementInfo OnAddListElement(const MissionManagementElement& element,
                                                engine::GameObject* row) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  std::vector<engine::Toggle*> SubTabs() const;
  void Refresh(std::vector<MissionManagementElement> elements, bool resetScroll);

  ManagementState state_ = ManagementState::availableMain;
  ManagementState delayedState_ = ManagementState::availableMain;
  ManagementState lastAvailableState_ = ManagementState::availableMain;
  engine::Ref<engine::Toggle> lastActiveToggle_;
  std::optional<std::vector<std::uint32_t>> availableIds_;
  std::int32_t dailyMissionCount_ = 0;
  std::vector<MissionManagementElement> elementList_;
  std::uint64_t listRequest_ = 0;
  bool listening_ = false;
  engine::EventToken levelUpToken_{};
  std::vector<std::pair<engine::Ref<engine::Toggle>, engine::EventToken>> bound_;
};

class MissionPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(MissionPanel, SafeZoneUIPanel, "Korvane.UI.MissionPanel")
};

}  // namespace Korvane::UI
