#pragma once
// SafezoneTutorialManager: leads a new player through the chain of hub tutorials (the
// training match, a first cooperative stage, a purchase in the market, a weapon upgrade, a
// first player-against-player match). Each tutorial is an ordinary mission marked by a
// tutorial stage; the master keeps the missions' states and opens the stages. The manager
// works out which tutorial is current and how far the player has come in it (the
// interaction state), talks to the hub's dialogue flowchart by named messages ("TalkToMaria",
// "SetTutorial", "ShowInteraction"), narrows the menu bar, and reports finished tutorials.
//
// The interaction state only moves upwards unless a caller forces it: the hub's screens call
// SetTutorialInteraction as the player clicks through and rely on a repeated or lower state
// being ignored.
//
// The player's session and the hub's screens belong to the client, above this library: they
// reach the manager through SafezoneTutorialServices, which the client sets once. The
// mission lists are per process (per world), so the static queries also work in other
// scenes once a hub manager has started.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/items/progression.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "foundation/singleton.h"
#include "match/tutorial_mission_type.h"

namespace engine {
class GameObject;
}

namespace Korvane {


enum class TutorialInteractionState : std::int32_t {
  None = 0, AskToAcceptTheMission, SwitchedToAvailable, SwitchedToInprogress, MissionAccepted, MissionUIClosed,
  AskToSwitchToInprogress, AskToSwitchToAvailable, AskToCompleteMission, CompleteMission, PvEReady, PvEQuickMatch,
  PvEStart, PvEClosed, OpenShop, BuyMaskOnShop, BuyMaskConfirmOnShop, DisableTheBlocker, PvPOpened,
  PVPCasualSelected, PvPClosed, PvPReady, MaskBought, ShopClosed, SelectMaskButton, SelectMaskObject, EquipMask,
  MaskEquipped, LoadoutClosed, SelectPrimaryWeapon, UpgradeWeapon, WeaponUpgraded, UpgradeClosed, Finish,
  Unavailable
};

const char* TutorialMissionTypeName(TutorialMissionType type);
const char* TutorialInteractionStateName(TutorialInteractionState state);

// The menu bar's buttons the tutorial narrows to.
enum class TutorialMenuButton : std::int32_t { Market = 0, Profile = 1, Equpment = 3 };

// One entry of the chain as the scene sets it.
struct TutorialMissionItem {
  TutorialMissionType type = TutorialMissionType::Training;
  std::uint32_t missionId = 0;
  std::uint32_t stageId = 0;
  std::int32_t requirementLevel = 0;  // not used: the mission item's own minimum level counts
  static void DeclareFields(engine::Fields<TutorialMissionItem>& f) {
    f.Field("type", &TutorialMissionItem::type)
        .Field("missionId", &TutorialMissionItem::missionId)
        .Field("stageId", &TutorialMissionItem::stageId)
        .Field("requirementLevel", &TutorialMissionItem::requirementLevel);
  }
};

// An entry resolved to content; mission or stage is null when the content lacks it.
struct CachedMission {
  const MissionItem* mission = nullptr;
  const TutorialStage* stage = nullptr;
  TutorialMissionType type = TutorialMissionType::Training;
};

// One of the player's in-progress mission states, as the manager reads it.
struct TutorialMissionProgress {
  const MissionItem* mission = nullptr;
  bool fulfilled = false;
};

// What the manager asks of the client: the session, the player's data and the hub screens.
class SafezoneTutorialServices {
 public:
  virtual ~SafezoneTutorialServices() = default;
  // The mission states of the latest mission push, in order; none before any push.
  virtual std::optional<std::vector<TutorialMissionProgress>> LatestMissionStates() = 0;
  virtual bool IsStageAvailable(const BaseStage* stage) = 0;
  virtual int PlayerLevel() = 0;
  virtual int AllowedHelmetCount() = 0;
  // Counts one event of a mission condition, and sends the counted steps to the master.
  virtual void TryProgressMission(const std::string& progressionIdentifier) = 0;
  virtual void SubmitMissionProgressionsToMasterServer() = 0;
  virtual void RecordTutorialComplete(const std::string& /*tutorialId*/) {}
  // Narrowed: only that button, profile and settings stay interactable; else all are.
  virtual void EnableMenuButton(TutorialMenuButton /*button*/, bool /*narrowed*/) {}
  virtual bool HintMissionManagerExists() { return false; }
  virtual bool IsAnyFullfilledHintMission() { return false; }
  virtual void ShowHintMissions() {}
  virtual void DisableHints() {}
  virtual void OnTutorialMissionUpdated() {}
  virtual void RemoveMissionFromInProgress(std::uint32_t /*missionId*/) {}
  // Declines the mission on the master; `done` gets whether it succeeded.
  virtual void DeclineMission(std::uint32_t /*missionId*/, std::function<void(bool)> done) { done(false); }
  virtual bool IsPvPMenuMatching() { return false; }
  virtual void LoadScene(const std::string& /*scene*/) {}
  // The notifications the manager follows: the player's level rising, the daily-reward popup
  // shown and closed, matching cancelled on the matching screen. Each returns what stops
  // following it (empty when there is nothing to follow).
  using Unsubscribe = std::function<void()>;
  virtual Unsubscribe FollowLevelUp(std::function<void()> /*handler*/) { return {}; }
  virtual Unsubscribe FollowDailyRewardShow(std::function<void()> /*handler*/) { return {}; }
  virtual Unsubscribe FollowDailyRewardClose(std::function<void()> /*handler*/) { return {}; }
  virtual Unsubscribe FollowMatchMakingCancelled(std::function<void()> /*handler*/) { return {}; }
};

class SafezoneTutorialManager : public Singleton<SafezoneTutorialManager> {
  KORVANE_DECLARE_TYPE(SafezoneTutorialManager, engine::Behaviour, "SafezoneTutorialManager")

 public:
  // ---- scene fields
  std::uint32_t tutorialStage = 0;  // the identifier of the training match's stage
  std::vector<TutorialMissionItem> missionItems;
  engine::Ref<engine::GameObject> uiEventMask;
  TutorialInteractionState interactionState = TutorialInteractionState::None;
  engine::Event<> onTutorialFinished;
  // The dialogue flowchart's message operation.
  engine::Event<const std::string&> onFlowchartMessage;

  static void SetServices(std::shared_ptr<SafezoneTutorialServices> services);
  static SafezoneTutorialServices* services();

  // ---- per-process lists
  static const std::optional<std::vector<TutorialMissionProgress>>& inProgressMissions();
  static const std::optional<std::vector<CachedMission>>& cachedMissions();
  static void RefreshMissions();

  // ---- queries
  bool IsTutorialInProgress(TutorialMissionType type);
  bool IsTutorialFulfilled(int typeIndex);
  bool IsAnyFullfilledTutorial();
  bool IsAnyInProgressTutorial();
  bool IsAnyAvailableTutorial(bool ignoreLevel = false);
  static bool IsShowingTutorial(bool ignoreLevel);
  static bool isShowingTutorial() { return IsShowingTutorial(false); }
  int GetTutorialIndex(bool ignoreLevel = false) const;
  static bool IsMissionAvailable(const CachedMission& cachedMission, bool ignoreLevel);
  bool IsTalkToMaria() const;
  bool IsTrainingTutorialFinished() const;
  static bool GetCurrentTutorial(TutorialMissionType& missionType);
  static const std::optional<std::vector<TutorialMissionProgress>>& FilterInProgressByTutorialOnly();
  static std::vector<std::uint32_t> FilterMissionsByTutorialOnly(const std::vector<std::uint32_t>& missionIds);
  std::string GetTutorialInteractionState() const { return TutorialInteractionStateName(interactionState); }

  // ---- commands
  bool SetTutorialInteraction(TutorialInteractionState state, bool ignoreLastState = false);
  void SetTalkToMaria(bool flag);
  void SetInteractionState();
  // The state SetInteractionState applies, and the menu narrowing it asks for.
  TutorialInteractionState WorkOutInteractionState();
  void ShowHint();
  bool CheckFullfilledMission();
  void CompleteTutorial();
  static void SetFinishedMission(TutorialMissionType type);
  void SetFinishedShopTutorial();
  void OnMatchMakingCancelled();
  void CheckPvPTutorial(bool isPanelOpened);
  void BuyMaskTutorial();
  void UseMaskTutorial();
  void TrainingTutorial();
  void ToggleUIEventMask(bool enable);
  void OnLevelUp() { SetInteractionState(); }

  static void DeclareFields(engine::Fields<SafezoneTutorialManager>& f) {
    f.Field("tutorialStage", &SafezoneTutorialManager::tutorialStage)
        .Field("missionItems", &SafezoneTutorialManager::missionItems)
        .Field("uiEventMask", &SafezoneTutorialManager::uiEventMask);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  std::vector<SafezoneTutorialServices::Unsubscribe> following_;
  void Init();
  void SendFlowchartMessage(const std::string& message);
  static const CachedMission* EntryOf(TutorialMissionType type);
  static const TutorialMissionProgress* InProgressStateOf(const MissionItem* mission);
};

}  // namespace Korvane
