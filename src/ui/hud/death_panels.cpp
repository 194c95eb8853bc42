/*
 * Drives what the local player sees while dead, in two forms: DeadInfoPanelManager with a respawn
 * countdown, and DeadInfoPanelPvE with team status, paid retries and a failed state. Update on
 * each panel subscribes to the local PlayerController when it finds a new one, so deaths and
 * respawns arrive as events. A death opens the panel and starts a FocusOnKiller routine, which
 * turns the camera frame by frame and then hands over, through a fader action, to a flag that
 * LateUpdate reads to keep the camera orbiting a target. A respawn hides the panel, drops that
 * flag and stops the routine. Respawning itself is only requested through PlayerSoldier, and the
 * panel closes when the respawn event comes back.
 */
#include "ui/hud/death_panels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "character/player/player_camera_controller.h"
#include "character/player/player_controller.h"
#include "client/playerdata/player_data_manager.h"
#include "combat/player_soldier.h"
#include "content/items/progression.h"
#include "content/localization/localization_message_center.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/routines/routine_waits.h"
#include "foundation/list_extension.h"
#include "match/dungeon_rule.h"
#include "match/game_manager.h"
#include "match/player_properties.h"
#include "match/score_data.h"
#include "match/score_manager.h"
#include "ui/hud/mobile_input.h"
#include "ui/hud/phase_widgets.h"
#include "ui/menus/entrance_text.h"

namespace Korvane::UI {

// Eases rather than turning at a fixed rate, because the slerp covers a share of the angle still
// left: at speed 3 and a 0.02 s frame that is 6% per call. It has to be called every frame to keep
// turning.
void TurnCameraToward(engine::Vector3 target, float speed) {
  PlayerCameraController* camera = PlayerCameraController::instance();
  if (!camera) return;
  engine::Transform* t = camera->transform();
  const engine::Vector3 look = target - t->position();
  // With the camera exactly on the target there is no direction to look along, so the rotation
  // stays as it is.
  if (look.sqrMagnitude() <= 0) return;
  t->SetRotation(engine::Quaternion::Slerp(t->rotation(), engine::Quaternion::LookRotation(look),
                                           engine::Time::deltaTime() * speed));
}

// An active touch rig replaces the engine's own axes. This only feeds the drag in; the LateUpdate
// methods call it before UpdateCamera, which is given the point to orbit.
void OrbitCameraByDrag() {
  PlayerCameraController* camera = PlayerCameraController::instance();
  if (!camera) return;
  engine::TouchRig* rig = engine::TouchRig::active();
  const float x = rig ? rig->GetAxis("Mouse X") : engine::Input::GetAxis("Mouse X");
  const float y = rig ? rig->GetAxis("Mouse Y") : engine::Input::GetAxis("Mouse Y");
  camera->UpdateInput(x, y);
}

}  // namespace Korvane::UI

namespace {

// Where the camera looks on a dealer: its aim point when it is a unit, else its transform.
engine::Vector3 AimPointOf(Korvane::IDamageDealer* dealer) {
  // The offset is added along world up, so a unit is watched at its aim height and not at its
  // position. A dealer that is not a unit must have a transform; both focus routines check that
  // before calling.
  if (auto* target = dynamic_cast<Korvane::IUnitTarget*>(dealer))
    return target->GetPosition() + engine::Vector3::up * target->GetAimablePointOffset(true);
  return dealer->GetTransform()->position();
}

}  // namespace

Korvane::IDamageDealer* DeadInfoPanelManager::killer() const {
  Korvane::PlayerController* mine = Korvane::PlayerController::mine();
  return mine ? mine->killer : nullptr;
}

void DeadInfoPanelManager::Awake() {
  Singleton::Awake();
  // A copy that did not become the instance stops here and leaves its rig alone.
  if (instance() != this) return;
  SetRigShown(false);
}

void DeadInfoPanelManager::Start() {
  engine::Ref<DeadInfoPanelManager> self(this);
  // Both buttons send the same request; they differ only in that ToggleCooldown locks respawnBtn.
  // The handler holds a Ref, so a click that comes after the panel is gone does nothing.
  for (engine::Button* button : {respawnBtn.Get(), instantRespawnBtn.Get()})
    if (button) button->onClick.Subscribe([self] {
      if (self) self->Respawn();
    });
}

void DeadInfoPanelManager::OnDestroy() {
  // The tokens belong to the controller in subscribed_, so they are only given back while that
  // controller still exists.
  if (Korvane::PlayerController* mine = subscribed_.Get()) {
    mine->onDie.Unsubscribe(dieToken_);
    mine->onRespawn.Unsubscribe(respawnToken_);
  }
  Singleton::OnDestroy();
}

void DeadInfoPanelManager::SetRigShown(bool shown) {
  if (auto* rig = inputRig.Get()) rig->SetActive(shown);
}

bool DeadInfoPanelManager::FormatKillerTitle(std::string& title, const std::string& name) {
  static constexpr std::string_view kSlot = "{0}";
  if (title.find(kSlot) == std::string::npos) return false;
  const std::string coloured = "<color=#FFAF02>" + Korvane::UI::EscapeRichText(name) + "</color>";
  // The search resumes behind the inserted text. A player name that itself contains the slot is
  // therefore not expanded again, which would otherwise keep the loop running forever.
  for (std::size_t at = title.find(kSlot); at != std::string::npos; at = title.find(kSlot, at + coloured.size()))
    title.replace(at, kSlot.size(), coloured);
  return true;
}

void DeadInfoPanelManager::OnPlayerDead(Korvane::IDamageDealer* dealer, std::uint32_t) {
  if (auto* panel = deadPanel.Get()) {
    panel->SetActive(true);
    if (auto* animator = panel->GetComponent<engine::Animator>()) animator->Update(0);
  }
  SetRigShown(true);
  const std::string name = dealer ? dealer->GetName() : std::string();
  std::string title = LocalizationMessageCenter::GetTermTranslation(kKilledByTerm);
  // The name appears in one place only: inside the title when the translation has a slot, else in
  // the separate label, which is hidden in the first case. A null dealer gives an empty name.
  const bool inTitle = FormatKillerTitle(title, name);
  if (auto* label = killPlayerNameText.Get()) {
    if (!inTitle) label->text = Korvane::UI::EscapeRichText(name);
    label->gameObject()->SetActive(!inTitle);
  }
  if (auto* label = killerTitleText.Get()) label->text = title;
  deathTime = engine::Time::time();
  ToggleCooldown(true);
  // A second death can come before a respawn; stopping the earlier routine first keeps two of them
  // from turning the camera at once.
  StopFocusing();
  // The routine outlives this call and the dealer may vanish meanwhile, so it gets an InterfaceRef
  // to check each frame and not the raw pointer.
  focusing_ = StartCoroutine(FocusOnKiller(Korvane::InterfaceRef<Korvane::IDamageDealer>(dealer)));
}

// Stopping the routine does not recall a fade it has already started. Hiding deadPanel covers that
// case, since the fade's action gives up when the panel is inactive.
void DeadInfoPanelManager::OnPlayerRespawn() {
  if (auto* panel = deadPanel.Get()) panel->SetActive(false);
  SetRigShown(false);
  followingTarget = false;
  StopFocusing();
}

void DeadInfoPanelManager::StopFocusing() {
  if (focusing_) StopCoroutine(focusing_);
  focusing_ = {};
}

// With no local motor, or one that is not a PlayerSoldier, the cast gives null and the request is
// dropped.
void DeadInfoPanelManager::Respawn() {
  if (auto* soldier = dynamic_cast<Korvane::PlayerSoldier*>(Korvane::PlayerMotor::mine())) soldier->RequestRespawn();
}

// True locks the button and starts the count from now; false unlocks it and ends the count. The
// opening text matches what Update writes a moment later also for fractions: 2.5 s opens on 3 - 1
// = 2, and 2.48 s left truncates to 2.
void DeadInfoPanelManager::ToggleCooldown(bool isShow) {
  if (auto* button = respawnBtn.Get()) button->interactable = !isShow;
  currentRespawnTime = engine::Time::time();
  isCooldown = isShow;
  // The count reads the whole seconds still to wait, so a fresh 5 s countdown opens on 4.
  if (auto* label = respawnCountText.Get(); label && isShow)
    label->text = std::to_string(std::max(0, static_cast<int>(std::ceil(respawnTimeCount)) - 1));
}

void DeadInfoPanelManager::Update() {
  Korvane::PlayerController* mine = Korvane::PlayerController::mine();
  // The controller may not exist yet when the panel starts, and a new one may take its place
  // later, so this is checked every frame and subscribes once for each new controller.
  if (mine && subscribed_.Get() != mine) {
    subscribed_ = engine::Ref<Korvane::PlayerController>(mine);
    engine::Ref<DeadInfoPanelManager> self(this);
    dieToken_ = mine->onDie.Subscribe([self](Korvane::IDamageDealer* dealer, std::uint32_t count) {
      if (self) self->OnPlayerDead(dealer, count);
    });
    respawnToken_ = mine->onRespawn.Subscribe([self] {
      if (self) self->OnPlayerRespawn();
    });
  }
  // In the frame that started the count no time has passed yet, so the opening text is left
  // standing.
  if (!isCooldown || engine::Time::time() <= currentRespawnTime) return;
  const float remaining = respawnTimeCount - (engine::Time::time() - currentRespawnTime);
  if (remaining > 0) {
    // Time has passed here and some still remains, so respawnTimeCount is above zero and the
    // division holds. With 5 s set and 1.2 s gone, 3.8 s remain: the fill is 0.76 and the label
    // reads 3.
    respawnCountFill = remaining / respawnTimeCount;
    if (auto* label = respawnCountText.Get()) label->text = std::to_string(static_cast<int>(remaining));
  } else {
    ToggleCooldown(false);
  }
}

engine::Routine DeadInfoPanelManager::FocusOnKiller(Korvane::InterfaceRef<Korvane::IDamageDealer> dealer) {
  followingTarget = false;
  Korvane::IDamageDealer* self = dynamic_cast<Korvane::IDamageDealer*>(Korvane::PlayerController::mine());
  // The null check comes first because an unknown dealer and a missing local controller would
  // otherwise compare equal and count as suicide.
  const bool suicide = dealer.Get() && dealer.Get() == self;
  float elapsed = 0;
  // A suicide has no time limit: the camera stays on the player's own aim point until StopFocusing
  // ends the routine or the target is gone. Otherwise the loop runs for focusingTime, and a time
  // of zero goes straight to the fade.
  if (suicide || focusingTime > 0) {
    for (;;) {
      co_await engine::WaitForEndOfFrame{};
      // Looked up again after every wait, since the dealer can be destroyed between two frames.
      Korvane::IDamageDealer* current = dealer.Get();
      if (!current || !current->GetTransform()) break;  // gone: the focus ends at once
      elapsed += engine::Time::deltaTime();
      Korvane::UI::TurnCameraToward(AimPointOf(current), focusingSpeed);
      if (!suicide && elapsed >= focusingTime) break;
    }
  }
  engine::Ref<DeadInfoPanelManager> panel(this);
  if (auto* cover = fader.Get()) {
    cover->FadeAndTakeAction([panel, dealer] {
      // The player may have respawned while the fade ran. Setting followingTarget then would let
      // LateUpdate keep pulling a living player's camera to the killer.
      if (!panel || !panel->deadPanel || !panel->deadPanel->activeSelf()) return;
      Korvane::IDamageDealer* current = dealer.Get();
      if (current && current->GetTransform())
        if (auto* camera = Korvane::PlayerCameraController::instance())
          camera->SetRotation(current->GetTransform()->forward());
      panel->followingTarget = true;
    });
  }
}

// Runs only after the fade's action has set followingTarget. The killer is read from the local
// controller every frame, so the camera moves with it and stays put when there is none.
void DeadInfoPanelManager::LateUpdate() {
  if (!followingTarget) return;
  if (inputRig) Korvane::UI::OrbitCameraByDrag();
  Korvane::IDamageDealer* current = killer();
  auto* camera = Korvane::PlayerCameraController::instance();
  if (current && camera && current->GetTransform())
    camera->UpdateCamera(false, current->GetTransform()->position(), engine::Vector3::zero, 0, 1, 10);
}

KORVANE_DEFINE_TYPE(DeadInfoPanelManager)

namespace Korvane::UI {

void DeadInfoPanelPvE::Awake() {
  Singleton::Awake();
  if (instance() != this) return;
  if (auto* rig = inputRig.Get()) rig->SetActive(false);
}

void DeadInfoPanelPvE::Start() {
  engine::Ref<DeadInfoPanelPvE> self(this);
  // The outer lambda borrows self only during Start, while the subscribed one copies the Ref and
  // so stays valid after Start returns.
  const auto on = [&self](engine::Button* button, void (DeadInfoPanelPvE::*handler)()) {
    if (button) button->onClick.Subscribe([self, handler] {
      if (self) (self.Get()->*handler)();
    });
  };
  on(retryButton.Get(), &DeadInfoPanelPvE::Respawn);
  on(backToSafezone.Get(), &DeadInfoPanelPvE::BackToSafezone);
  on(respawnConfirmButton.Get(), &DeadInfoPanelPvE::RequestRespawn);
  ArmFailCountdown();
}

void DeadInfoPanelPvE::ArmFailCountdown() {
  // The countdown forgets its subscribers once it has run out: every later death arms it
  // again, so each one past the free respawns can still end in the failed state.
  CountdownUI* timer = respawnTimer.Get();
  // Only one subscription may wait on the countdown, or several deaths within one run would each
  // call SetFail when it ends. The flag is cleared in the callback, which lets the next death arm
  // it again.
  if (!timer || failArmed_) return;
  failArmed_ = true;
  engine::Ref<DeadInfoPanelPvE> self(this);
  timer->onCountdownFinished.Subscribe([self] {
    if (!self) return;
    self->failArmed_ = false;
    GameManager* manager = GameManager::instance();
    // When the match has already failed, OnGameStateChanged has dealt with it, so the failed state
    // is not entered a second time from here.
    if (!manager || manager->gameState() != GameState::GameFailed) self->SetFail();
  });
}

void DeadInfoPanelPvE::OnDestroy() {
  if (PlayerController* mine = subscribed_.Get()) {
    mine->onDie.Unsubscribe(dieToken_);
    mine->onRespawn.Unsubscribe(respawnToken_);
  }
  if (GameManager* manager = subscribedManager_.Get()) manager->onGameStateChanged.Unsubscribe(stateToken_);
  Singleton::OnDestroy();
}

// The panel, the rig, isPlayerDead and the hidden mobile input change together. isPlayerDead thus
// follows the panel and not the soldier: SetFail sets it even if the local player is alive. Hiding
// and showing the input must use the same reason.
void DeadInfoPanelPvE::Show(bool isShow) {
  if (auto* panel = mainPanel.Get()) panel->SetActive(isShow);
  if (auto* rig = inputRig.Get()) rig->SetActive(isShow);
  isPlayerDead = isShow;
  if (isShow)
    MobileInputManager::RequestHideMobileInput(MobileInputHidingReason::PlayerDead, true);
  else
    MobileInputManager::RequestShowMobileInput(MobileInputHidingReason::PlayerDead, true);
}

void DeadInfoPanelPvE::OnPlayerDead(IDamageDealer* killer, std::uint32_t deathCount) {
  // Stored before UpdatePlayerStats, which lights the death signs from it.
  playerDeathCount = deathCount;
  Show(true);
  SwitchPanelAnim(deadAnim);
  UpdateTeamStatus();
  UpdatePlayerStats();
  ShowRespawnTerms();
  ArmFailCountdown();
  StopFocusing();
  focusing_ = StartCoroutine(FocusOnKiller(InterfaceRef<IDamageDealer>(killer)));
}

void DeadInfoPanelPvE::ShowRespawnTerms() {
  bool paid = false;
  const bool allowed = IsAllowedToRespawn(paid);
  // Called every frame while the panel shows, so objects are switched only when their state
  // differs. A paid respawn the balance cannot cover shows both the price and the cover, since
  // paid stays true while allowed is false.
  if (auto* off = retryButtonOff.Get(); off && off->activeSelf() == allowed) off->SetActive(!allowed);
  if (auto* cost = retryCostText.Get(); cost && cost->gameObject()->activeSelf() != paid) cost->gameObject()->SetActive(paid);
}

void DeadInfoPanelPvE::OnPlayerRespawn() {
  Show(false);
  isCamFollowTeammate = false;
  // SwitchPanelAnim ignores a state it already holds; without this reset the next death would not
  // play its animation.
  currentAnimState.clear();
  StopFocusing();
}

void DeadInfoPanelPvE::StopFocusing() {
  if (focusing_) StopCoroutine(focusing_);
  focusing_ = {};
}

// canShow works as a latch: SetFail clears it and an allowed retry in Respawn sets it, so a
// repeated failed state does not reopen the panel in between.
void DeadInfoPanelPvE::OnGameStateChanged(GameState state) {
  if (state == GameState::GameEnded || state == GameState::Restarting) Show(false);
  else if (state == GameState::GameFailed && canShow) SetFail();
}

void DeadInfoPanelPvE::SwitchPanelAnim(const std::string& state) {
  if (state == currentAnimState) return;
  currentAnimState = state;
  if (auto* animator = mainPanelAnim.Get()) animator->Play(state);
}

void DeadInfoPanelPvE::SetFail() {
  Show(true);
  UpdateTeamStatus();
  UpdatePlayerStats();
  SwitchPanelAnim(gameFailedAnim);
  canShow = false;
}

// Slots are filled in list order and the spare ones hidden: with four slots and two other players,
// slots 0 and 1 show and 2 and 3 do not. Players beyond the last slot are not listed.
void DeadInfoPanelPvE::UpdateTeamStatus() {
  const std::vector<PlayerProperties*> others = GetOtherPlayer();
  for (std::size_t i = 0; i < teamStatus.size(); ++i) {
    const bool used = i < others.size();
    if (auto* label = teamStatus[i].playerName.Get()) {
      if (used) label->text = EscapeRichText(others[i]->playerName());
      label->gameObject()->SetActive(used);
    }
    if (auto* sign = teamStatus[i].deathSign.Get()) sign->SetActive(used);
  }
}

void DeadInfoPanelPvE::UpdatePlayerStats() {
  ScoreManager* scores = ScoreManager::instance();
  PlayerProperties* mine = PlayerProperties::mine();
  auto* data = scores && mine ? dynamic_cast<PveScoreData*>(scores->GetPlayerScoreData(mine)) : nullptr;
  if (!data) return;
  if (auto* label = killCountText.Get()) label->text = std::to_string(data->killCount);
  // Two deaths light signs 0 and 1; more deaths than signs light them all.
  for (std::size_t i = 0; i < playerDeadSign.size(); ++i)
    if (auto* sign = playerDeadSign[i].Get()) sign->SetActive(i < playerDeathCount);
}

// Every part must be covered, and an equal amount is enough: 100 coins pay a fee of 100, but one
// short currency refuses the whole fee. Stamina comes from the rest data, not from the currency
// balance.
bool DeadInfoPanelPvE::BalanceCovers(const CurrencyAmount& fee) {
  const ReadOnlyCurrencyData balance = PlayerDataManager::GetCurrencyData();
  const std::int32_t stamina = PlayerDataManager::GetRestData().stamina;
  return balance.coin >= fee.coinAmount && balance.diamond >= fee.diamondAmount && balance.copper >= fee.copperAmount &&
         balance.steel >= fee.steelAmount && balance.medal >= fee.medalAmount &&
         balance.arenaTicket >= fee.arenaTicketAmount && stamina >= static_cast<std::int64_t>(fee.staminaAmount);
}

// isPaidRespawn is meaningful on a false result too: it stays true when only the balance falls
// short, which lets ShowRespawnTerms still show the price.
bool DeadInfoPanelPvE::IsAllowedToRespawn(bool& isPaidRespawn) {
  isPaidRespawn = false;
  GameManager* manager = GameManager::instance();
  if (!manager) return false;
  CurrencyAmount fee;
  if (!manager->IsAllowedToRespawn(PlayerProperties::mine(), isPaidRespawn, fee)) return false;
  return !isPaidRespawn || BalanceCovers(fee);
}

void DeadInfoPanelPvE::ShowConfirm(bool isShow) {
  if (auto* confirmation = respawnConfirmation.Get()) confirmation->SetActive(isShow);
}

// Checks the terms afresh at the click. A free respawn is requested at once, while a paid one only
// opens the confirmation, whose button calls RequestRespawn.
void DeadInfoPanelPvE::Respawn() {
  bool paid = false;
  if (!PlayerProperties::mine() || !IsAllowedToRespawn(paid)) return;
  if (paid) ShowConfirm(true);
  else RequestRespawn();
  canShow = true;
}

void DeadInfoPanelPvE::RequestRespawn() {
  if (auto* soldier = dynamic_cast<PlayerSoldier*>(PlayerMotor::mine())) soldier->RequestRespawn();
  // Cleared at the request, ahead of the actual respawn. The panel stays up until OnPlayerRespawn,
  // but Update may already hide the fail timer if a teammate lives.
  isPlayerDead = false;
  ShowConfirm(false);
}

void DeadInfoPanelPvE::BackToSafezone() { LeaveMatch(); }

std::vector<PlayerProperties*> DeadInfoPanelPvE::GetOtherPlayer() const {
  std::vector<PlayerProperties*> others;
  PlayerProperties* mine = PlayerProperties::mine();
  for (PlayerProperties* props : PlayerProperties::playerPropertiesList())
    if (props != mine) others.push_back(props);
  return others;
}

// Refills the member lists on each call and skips players without a unit. The result is a copy, so
// GetAliveTeammate can shuffle it without disturbing the member.
std::vector<Unit*> DeadInfoPanelPvE::GetTeam() {
  teammate.clear();
  if (GameManager* manager = GameManager::instance()) manager->GetAllPlayerPropertiesNonAlloc(players);
  else players.clear();
  for (PlayerProperties* props : players)
    if (Unit* unit = props->playerUnit()) teammate.push_back(unit);
  return teammate;
}

// A team with no units counts as all dead, so callers also get true before any unit exists.
bool DeadInfoPanelPvE::AreAllTeammateDead() {
  for (Unit* unit : GetTeam())
    if (!unit->IsDead()) return false;
  return true;
}

bool DeadInfoPanelPvE::IsTeamBasedGame() { return !GetTeam().empty(); }

// Shuffling first makes the first living unit a random pick; null means nobody is alive.
Unit* DeadInfoPanelPvE::GetAliveTeammate() {
  std::vector<Unit*> team = GetTeam();
  QeUtility::ListExtension::Shuffle(team);
  for (Unit* unit : team)
    if (!unit->IsDead()) return unit;
  return nullptr;
}

std::int32_t DeadInfoPanelPvE::RemainingLives(std::int32_t limit, std::uint32_t deathCount) {
  if (limit == -1) return std::numeric_limits<std::int32_t>::max();
  // The current death's life still counts as left: a limit of 3 gives 3 after one death, 1 after
  // three and 0 after four. The sum is done in 64 bits because mixing the signed limit with the
  // unsigned count in 32 bits would wrap instead of going below zero.
  const std::int64_t left = static_cast<std::int64_t>(limit) - deathCount + 1;
  // Zero deaths would give limit + 1, so the result is capped at the limit. The cap itself is kept
  // at zero or more, since clamp needs its upper bound not to lie below the lower one.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, std::max(0, limit)));
}

std::int32_t DeadInfoPanelPvE::GetRemainingLive() const {
  GameManager* manager = GameManager::instance();
  // Without a manager the limit is taken as 0, which gives no lives left.
  return RemainingLives(manager ? manager->GetRespawnLimit(PlayerProperties::mine()) : 0, playerDeathCount);
}

void DeadInfoPanelPvE::Update() {
  PlayerController* mine = PlayerController::mine();
  if (mine && subscribed_.Get() != mine) {
    subscribed_ = engine::Ref<PlayerController>(mine);
    engine::Ref<DeadInfoPanelPvE> self(this);
    dieToken_ = mine->onDie.Subscribe([self](IDamageDealer* dealer, std::uint32_t count) {
      if (self) self->OnPlayerDead(dealer, count);
    });
    respawnToken_ = mine->onRespawn.Subscribe([self] {
      if (self) self->OnPlayerRespawn();
    });
    // The manager is hooked up along with a new controller, once per manager. The stage's fail
    // delay and diamond price are copied to the timer and labels at that moment.
    if (GameManager* manager = GameManager::instance(); manager && subscribedManager_.Get() != manager) {
      subscribedManager_ = engine::Ref<GameManager>(manager);
      stateToken_ = manager->onGameStateChanged.Subscribe([self](GameState state) {
        if (self) self->OnGameStateChanged(state);
      });
      if (auto* dungeon = dynamic_cast<DungeonRule*>(manager->gameRule()))
        if (auto* timer = respawnTimer.Get()) timer->duration = dungeon->deadFailDelay;
      if (const GameLevel* level = manager->GetGameLevel()) {
        const std::string fee = std::to_string(level->paidRespawnFee.diamondAmount);
        for (engine::Text* label : {retryCostText.Get(), respawnCostText.Get()})
          if (label) label->text = fee;
      }
    }
  }
  engine::GameObject* panel = mainPanel.Get();
  if (!panel || !panel->activeSelf()) return;
  // A game server's death reaches the phone before its death count does, and the balance
  // changes by the master's pushes: the terms are read again while the panel shows.
  ShowRespawnTerms();
  CountdownUI* timer = respawnTimer.Get();
  if (!timer) return;
  // After a respawn request isPlayerDead is false, so the timer then stays only while the whole
  // team is dead.
  const bool shown = isPlayerDead || AreAllTeammateDead();
  if (timer->gameObject()->activeSelf() != shown) timer->gameObject()->SetActive(shown);
}

engine::Routine DeadInfoPanelPvE::FocusOnKiller(InterfaceRef<IDamageDealer> killer) {
  focusTime = focusToKillerDuration;
  const bool teamGame = IsTeamBasedGame();
  isCamFollowTeammate = false;
  float elapsed = 0;
  // Three things keep the camera on the killer: no team, the duration not yet over, or nobody
  // alive to watch instead. With the default 6 s and a living teammate it moves on after 6 s; with
  // the whole team dead it stays until someone is alive again or the killer is gone.
  while (!teamGame || elapsed < focusToKillerDuration || AreAllTeammateDead()) {
    co_await engine::WaitForEndOfFrame{};
    IDamageDealer* current = killer.Get();
    if (!current || !current->GetTransform()) break;  // gone: the focus ends at once
    elapsed += engine::Time::deltaTime();
    TurnCameraToward(AimPointOf(current), focusingSpeed);
  }
  engine::Ref<DeadInfoPanelPvE> panel(this);
  if (auto* cover = fader.Get()) {
    cover->FadeAndTakeAction([panel, killer] {
      if (!panel) return;
      if (panel->isPlayerDead) {
        IDamageDealer* current = killer.Get();
        if (current && current->GetTransform())
          if (auto* camera = PlayerCameraController::instance()) camera->SetRotation(current->GetTransform()->forward());
      }
      panel->isCamFollowTeammate = true;
    });
  }
}

void DeadInfoPanelPvE::LateUpdate() {
  if (!isCamFollowTeammate) return;
  KorvaneUI::Fader* cover = fader.Get();
  Unit* followed = currentAliveTeammate.Get();
  // A new teammate is sought only when the followed one is gone or dead and another lives. The
  // visibility check keeps a fade in progress from being started again every frame.
  if (!AreAllTeammateDead() && (!followed || followed->IsDead()) && cover && !cover->IsVisible()) {
    engine::Ref<DeadInfoPanelPvE> panel(this);
    cover->FadeAndTakeAction([panel] {
      if (!panel) return;
      // The choice is made inside the fade's action, because a teammate alive at the start of the
      // fade may be dead by now. If none is left, the old one stays.
      if (Unit* next = panel->GetAliveTeammate()) {
        panel->currentAliveTeammate = engine::Ref<Unit>(next);
        if (auto* camera = PlayerCameraController::instance()) camera->SetRotation(next->transform()->forward());
      }
    });
  }
  OrbitCameraByDrag();
  auto* camera = PlayerCameraController::instance();
  // Until a switch takes place the camera keeps orbiting the last followed unit, even a dead one,
  // as long as it exists.
  if (Unit* unit = currentAliveTeammate.Get(); unit && camera)
    camera->UpdateCamera(false, unit->GetPosition(), engine::Vector3::zero, 0, 1, 10);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::DeadInfoPanelPvE)
