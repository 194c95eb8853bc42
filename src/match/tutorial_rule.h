#pragma once
// TutorialRule: the training match, hosted by the phone for the player alone. It spawns the
// player and walks 22 steps, each opening a few more of the soldier's abilities, showing a
// guide panel and a touch-control hint, standing up the step's targets and markers and
// waiting for a condition or a gameplay event of the local soldier. It never ends the match:
// after the last step the interface leaves the scene.
//
// The interface is client code above this layer: it fills the two view slots below (its
// components register themselves as they wake), and whoever keeps the hub tutorial's chain
// fills the finished-mission sink.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "character/player/player_motor.h"
#include "combat/damage_interfaces.h"
#include "engine/core/event.h"
#include "engine/core/world_local.h"
#include "engine/routines/routine.h"
#include "match/pve_game_rule.h"
#include "match/tutorial_mission_type.h"

namespace Korvane {

class PlayerController;
class TouchControlsReference;
class TutorialManager;
struct PlayerInput;

enum class TutorialState : std::int32_t {
  Prepare = 0,
  LookAround = 1,
  Move = 2,
  MoveToDestination = 3,
  Shoot = 4,
  Reload = 5,
  SwitchToSecondaryWeapon = 6,
  MoveToMeleeAttackDestination = 7,
  MeleeAttack = 8,
  ThrowGrenade = 9,
  Evade = 10,
  Sprint = 11,
  Vault = 12,
  Climb = 13,
  EnterCover = 14,
  CoverPeek = 15,
  ThrowGrenadeFromCover = 16,
  ExitCover = 17,
  EnterCrouchCover = 18,
  CrouchCoverPeek = 19,
  CrouchThrowGrenadeFromCover = 20,
  ExitCrouchCover = 21,
  End = 22,
  None = 23,
};


// The guide panels and the completion popup (the interface's TutorialUI).
class ITutorialGuides {
 public:
  virtual ~ITutorialGuides() = default;
  virtual void ShowGuide(const std::string& guideName) = 0;
  virtual void HideAllGuides() = 0;
  virtual void FinishTutorial() = 0;
};

// The touch-control hints (the interface's TutorialTouchControlGuidesManager).
class ITutorialTouchControlGuides {
 public:
  virtual ~ITutorialTouchControlGuides() = default;
  virtual void ShowTouchControlGuide(const std::string& guideName, bool showBlocker) = 0;
  virtual void HideTouchControlGuides() = 0;
};

// The restriction sets the steps use, 1 to 21 (index 0 unused: nothing blocked).
const PlayerRestrict& TutorialRestriction(int set);

// One row of the step table: what entering the step shows.
struct TutorialStepContent {
  TutorialState state;
  int restriction;         // 0: unchanged
  const char* guide;       // none: no panel
  const char* touchGuide;  // none: no hint
};
// The steps LookAround to ExitCrouchCover, in play order.
const std::array<TutorialStepContent, 21>& TutorialSteps();

class TutorialRule : public PveGameRule {
 public:
  TutorialRule() = default;
  // The local soldier's events no longer reach a rule that is gone.
  ~TutorialRule() override;
  std::unique_ptr<GameRule> Clone() const override { return std::unique_ptr<GameRule>(new TutorialRule(*this)); }

  // ---- the views (filled by the interface) and the hub tutorial's report
  static inline engine::WorldLocal<InterfaceRef<ITutorialGuides>> guides;
  static inline engine::WorldLocal<InterfaceRef<ITutorialTouchControlGuides>> touchControlGuides;
  static inline engine::WorldLocal<std::function<void(TutorialMissionType)>> finishedMissionSink;

  // ---- settings
  std::shared_ptr<const PlayerInventoryData> inventoryData;

  // ---- state
  TutorialState currentTutorialState = TutorialState::Prepare;
  bool hasPendingDelayedAction() const { return static_cast<bool>(invokeDelayedActionCoroutine_); }

  // ---- hooks
  void Initialize(GameManager& gameManager) override;
  bool CanStartGame() override { return true; }
  void OnGameStart() override;
  void OnGameUpdate(GameState gameState) override;
  bool IsGameEnded() override { return false; }
  void OnGameEnd() override;
  bool GetWaitingToStartMessage(std::string& title, std::string& content) override;
  void HandleKill(engine::NetworkIdentity*, engine::NetworkIdentity*, bool, KillInfo&) override {}
  std::uint8_t GetNextPlayerTeamID(engine::NetworkConnection*) override { return 1; }
  void ShowKillScoreFeed(std::int32_t, const KillInfo&) override {}

  void PlanDelayedAction(std::function<void()> action, float delay);

 protected:
  TutorialRule(const TutorialRule& other);

 private:
  ITutorialGuides* Guides() const { return guides.Get().Get(); }
  ITutorialTouchControlGuides* TouchGuides() const { return touchControlGuides.Get().Get(); }
  void HideTouchControlGuides();
  void SetRestriction(int set);
  // Restriction, panel and hint of the step's row; then the manager's switch, the state.
  void Enter(TutorialState state, const std::function<void()>& switchTargets = {});
  void RunStep(PlayerController& player);
  void EnterSprint();
  void EnterVault();
  void EnterClimb();
  void EnterEnterCover();
  void EnterCoverPeek();
  void EnterThrowGrenadeFromCover();
  void EnterExitCover();
  void EnterEnterCrouchCover();
  void EnterCrouchCoverPeek();
  void EnterCrouchThrowGrenadeFromCover();
  void EnterExitCrouchCover();
  void Finish();

  // The event subscriptions: at most one handler per event of the local player.
  using PlayerEvent = engine::Event<> PlayerController::*;
  void Subscribe(PlayerEvent event, std::function<void()> handler);
  void Unsubscribe(PlayerEvent event);
  // A handler that only hides the hints and goes at once.
  void SubscribeHintOnly(PlayerEvent event);
  // A handler that hides the hints and plans `next` after `delay`.
  void SubscribeDelayed(PlayerEvent event, float delay, std::function<void()> next);

  engine::Ref<TutorialManager> tutorialManager_;
  engine::Ref<TouchControlsReference> touchControlsRef_;
  PlayerInput* playerInput_ = nullptr;
  engine::RoutineHandle invokeDelayedActionCoroutine_;
  struct Subscription {
    PlayerEvent event;
    engine::EventToken token;
  };
  std::vector<Subscription> subscriptions_;
  engine::Ref<PlayerController> subscribedPlayer_;
};

}  // namespace Korvane
