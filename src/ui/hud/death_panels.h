#pragma once
// What takes the screen while the local soldier is dead in a player-against-player match:
// the killer's name in the title, the camera turning toward the killer and then orbiting it
// under the player's drag, and a respawn countdown that unlocks the respawn button (the
// instant-respawn button works throughout). The respawn is only asked for here; the player
// side and the game server decide it. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "combat/damage_interfaces.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "match/game_state.h"

namespace Korvane {
class GameManager;
class PlayerController;
class PlayerProperties;
}
namespace KorvaneUI {
class Fader;
}

class DeadInfoPanelManager final : public Korvane::Singleton<DeadInfoPanelManager> {
  KORVANE_DECLARE_TYPE(DeadInfoPanelManager, engine::Behaviour, "DeadInfoPanelManager")

 public:
  static constexpr const char* kKilledByTerm = "You have been killed by";

  engine::Ref<KorvaneUI::Fader> fader;
  engine::Ref<engine::GameObject> inputRig;
  float focusingTime = 8;
  float focusingSpeed = 3;
  float forwardDirection = -1;
  bool autoReborn = false;
  engine::Ref<engine::GameObject> deadPanel;
  engine::Ref<engine::Text> killPlayerNameText;
  engine::Ref<engine::Text> killerTitleText;
  engine::Ref<engine::Button> instantRespawnBtn;
  engine::Ref<engine::Button> respawnBtn;
  engine::Ref<engine::Image> respawnCountFillImage;
  engine::Ref<engine::Image> respawnCountImage;
  engine::Ref<engine::Text> respawnCountText;
  float respawnTimeCount = 5;
  float currentRespawnTime = 0;
  float deathTime = 0;
  bool isCooldown = false;
  bool followingTarget = false;
  // The countdown ring's fill (the image model has no fill amount of its own).
  float respawnCountFill = 0;

  // The local player controller's last killer, or null.
  Korvane::IDamageDealer* killer() const;
  void OnPlayerDead(Korvane::IDamageDealer* killer, std::uint32_t deathCount);
  void OnPlayerRespawn();
  void Respawn();
  void ToggleCooldown(bool isShow);
  bool isFocusing() const { return static_cast<bool>(focusing_); }

  // The title with every "{0}" made the killer's name in the highlight colour (escaped so that
  // markup in a player's name shows as typed); false when the translation has no "{0}".
  static bool FormatKillerTitle(std::string& title, const std::string& name);

  static void DeclareFields(engine::Fields<DeadInfoPanelManager>& f) {
    f.Field("fader", &DeadInfoPanelManager::fader)
        .Field("inputRig", &DeadInfoPanelManager::inputRig)
        .Field("focusingTime", &DeadInfoPanelManager::focusingTime)
        .Field("focusingSpeed", &DeadInfoPanelManager::focusingSpeed)
        .Field("forwardDirection", &DeadInfoPanelManager::forwardDirection)
        .Field("autoReborn", &DeadInfoPanelManager::autoReborn)
        .Field("deadPanel", &DeadInfoPanelManager::deadPanel)
        .Field("killPlayerNameText", &DeadInfoPanelManager::killPlayerNameText)
        .Field("killerTitleText", &DeadInfoPanelManager::killerTitleText)
        .Field("instantRespawnBtn", &DeadInfoPanelManager::instantRespawnBtn)
        .Field("respawnBtn", &DeadInfoPanelManager::respawnBtn)
        .Field("respawnCountFillImage", &DeadInfoPanelManager::respawnCountFillImage)
        .Field("respawnCountImage", &DeadInfoPanelManager::respawnCountImage)
        .Field("respawnCountText", &DeadInfoPanelManager::respawnCountText)
        .Field("respawnTimeCount", &DeadInfoPanelManager::respawnTimeCount);
  }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Routine FocusOnKiller(Korvane::InterfaceRef<Korvane::IDamageDealer> killer);
  void StopFocusing();
  void SetRigShown(bool shown);

  engine::Ref<Korvane::PlayerController> subscribed_;
  engine::EventToken dieToken_, respawnToken_;
  engine::RoutineHandle focusing_;
};

namespace Korvane {
class Unit;
struct CurrencyAmount;
}  // namespace Korvane

namespace Korvane::UI {

class CountdownUI;

// The cooperative stage's death panel: the other players' names with their death signs, the
// player's kills and deaths, the camera on the killer and then on a living teammate, a free
// or paid respawn within the stage's rules (a fee the cached balance cannot cover leaves the
// retry covered), and the failed state once the countdown of a dead side runs out or the
// match fails.
class DeadInfoPanelPvE final : public Singleton<DeadInfoPanelPvE> {
  KORVANE_DECLARE_TYPE(DeadInfoPanelPvE, engine::Behaviour, "Korvane.UI.DeadInfoPanelPvE")

 public:
  enum class AnimState { None = 0, PlayerDead = 1, AllPlayerDead = 2 };
  struct TeamStatus {
    engine::Ref<engine::Text> playerName;
    engine::Ref<engine::GameObject> deathSign;
    static void DeclareFields(engine::Fields<TeamStatus>& f) {
      f.Field("playerName", &TeamStatus::playerName).Field("deathSign", &TeamStatus::deathSign);
    }
  };

  engine::Ref<engine::GameObject> mainPanel;
  engine::Ref<engine::Animator> mainPanelAnim;
  std::string gameFailedAnim = "PVEDeadAllplayer";
  std::string deadAnim = "PVEDeadTeamGame";
  std::string currentAnimState;
  engine::Ref<CountdownUI> respawnTimer;
  engine::Ref<CountdownUI> backToSafezoneTimer;
  engine::Ref<engine::Text> killCountText;
  engine::Ref<engine::Button> backToSafezone;
  engine::Ref<engine::Button> retryButton;
  engine::Ref<engine::GameObject> retryButtonOff;
  engine::Ref<engine::Text> retryCostText;
  engine::Ref<engine::GameObject> respawnConfirmation;
  engine::Ref<engine::Button> respawnConfirmButton;
  engine::Ref<engine::Text> respawnCostText;
  std::vector<engine::Ref<engine::GameObject>> playerDeadSign;
  std::vector<TeamStatus> teamStatus;
  engine::Ref<KorvaneUI::Fader> fader;
  engine::Ref<engine::GameObject> inputRig;
  float forwardDirection = -1;
  float focusingSpeed = 3;
  float focusToKillerDuration = 6;
  float focusTime = 0;
  bool isPlayerDead = false;
  bool canShow = true;
  bool isCamFollowTeammate = false;
  engine::Ref<Unit> currentAliveTeammate;
  std::uint32_t playerDeathCount = 0;

  void OnPlayerDead(IDamageDealer* killer, std::uint32_t deathCount);
  void OnPlayerRespawn();
  void OnGameStateChanged(GameState state);
  void Respawn();
  void RequestRespawn();
  void BackToSafezone();
  bool IsAllowedToRespawn(bool& isPaidRespawn);
  void ShowConfirm(bool isShow);
  void SetFail();
  void Show(bool isShow);
  void SwitchPanelAnim(const std::string& state);
  void UpdateTeamStatus();
  void UpdatePlayerStats();
  std::vector<PlayerProperties*> GetOtherPlayer() const;
  std::vector<Unit*> GetTeam();
  bool AreAllTeammateDead();
  bool IsTeamBasedGame();
  Unit* GetAliveTeammate();
  std::int32_t GetRemainingLive() const;
  // The lives left of a limit (-1: unlimited) after that many deaths.
  static std::int32_t RemainingLives(std::int32_t limit, std::uint32_t deathCount);
  // Whether the cached balance reaches every part of the fee, stamina included.
  static bool BalanceCovers(const CurrencyAmount& fee);
  void ConfirmPaidRespawn(const std::function<void(bool)>& confirmCallback) { confirmCallback(true); }

  static void DeclareFields(engine::Fields<DeadInfoPanelPvE>& f) {
    f.Field("mainPanel", &DeadInfoPanelPvE::mainPanel)
        .Field("mainPanelAnim", &DeadInfoPanelPvE::mainPanelAnim)
        .Field("gameFailedAnim", &DeadInfoPanelPvE::gameFailedAnim)
        .Field("deadAnim", &DeadInfoPanelPvE::deadAnim)
        .Field("respawnTimer", &DeadInfoPanelPvE::respawnTimer)
        .Field("backToSafezoneTimer", &DeadInfoPanelPvE::backToSafezoneTimer)
        .Field("killCountText", &DeadInfoPanelPvE::killCountText)
        .Field("backToSafezone", &DeadInfoPanelPvE::backToSafezone)
        .Field("retryButton", &DeadInfoPanelPvE::retryButton)
        .Field("retryButtonOff", &DeadInfoPanelPvE::retryButtonOff)
        .Field("retryCostText", &DeadInfoPanelPvE::retryCostText)
        .Field("respawnConfirmation", &DeadInfoPanelPvE::respawnConfirmation)
        .Field("respawnConfirmButton", &DeadInfoPanelPvE::respawnConfirmButton)
        .Field("respawnCostText", &DeadInfoPanelPvE::respawnCostText)
        .Field("playerDeadSign", &DeadInfoPanelPvE::playerDeadSign)
        .Field("teamStatus", &DeadInfoPanelPvE::teamStatus)
        .Field("fader", &DeadInfoPanelPvE::fader)
        .Field("inputRig", &DeadInfoPanelPvE::inputRig)
        .Field("focusingSpeed", &DeadInfoPanelPvE::focusingSpeed)
        .Field("focusToKillerDuration", &DeadInfoPanelPvE::focusToKillerDuration);
  }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Routine FocusOnKiller(InterfaceRef<IDamageDealer> killer);
  void StopFocusing();
  void ArmFailCountdown();
  // The retry's cover and price as the match and the cached balance answer now.
  void ShowRespawnTerms();

  engine::Ref<PlayerController> subscribed_;
  engine::Ref<GameManager> subscribedManager_;
  engine::EventToken dieToken_, respawnToken_, stateToken_;
  engine::RoutineHandle focusing_;
  bool failArmed_ = false;
  std::vector<PlayerProperties*> players;
  std::vector<Unit*> teammate;
};

// Turns the local camera by one frame toward a point, as the death panels watch a killer.
void TurnCameraToward(engine::Vector3 target, float speed);
// The drag of the dead player's rig: the "Mouse X" and "Mouse Y" axes into the orbit.
void OrbitCameraByDrag();

}  // namespace Korvane::UI
