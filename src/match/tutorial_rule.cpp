/*
 * Runs the training match as a state machine on the server. OnGameUpdate calls RunStep, which
 * polls the targets for the current state and moves on once they are done. Other steps wait for an
 * event of the local player, whose handler hides the hint and plans the next step through
 * PlanDelayedAction. Both ways share currentTutorialState, the one pending coroutine and the
 * subscription list. Initialize has to come first, since it looks up the manager, touch controls
 * and input that the steps read.
 */
#include "match/tutorial_rule.h"

#include <utility>

#include "character/equipment/player_inventory.h"
#include "character/player/player_controller.h"
#include "character/player/player_input.h"
#include "character/player/touch_controls.h"
#include "combat/character_weapon.h"
#include "combat/player_soldier.h"
#include "content/items/weapons.h"
#include "engine/core/debug.h"
#include "engine/net/network_server.h"
#include "match/game_manager.h"
#include "match/match_host.h"
#include "match/tutorial_targets.h"

namespace Korvane {

namespace {

using S = TutorialState;

// The abilities a set leaves free; every other flag blocks.
struct Free {
  bool move = false, look = false, shoot = false, aim = false, evade = false, enterCover = false,
       enterCrouchCover = false, coverPeek = false, exitCover = false, vault = false, climb = false,
       sprint = false, meleeAttack = false, throwGrenade = false, throwGrenadeFromCover = false,
       switchWeapon = false, reload = false;
};

PlayerRestrict Blocking(const Free& f) {
  PlayerRestrict r;
  r.move = !f.move, r.look = !f.look, r.shoot = !f.shoot, r.aim = !f.aim, r.evade = !f.evade;
  r.enterCover = !f.enterCover, r.enterCrouchCover = !f.enterCrouchCover, r.coverPeek = !f.coverPeek;
  r.exitCover = !f.exitCover, r.vault = !f.vault, r.climb = !f.climb, r.sprint = !f.sprint;
  r.meleeAttack = !f.meleeAttack, r.throwGrenade = !f.throwGrenade, r.throwGrenadeFromCover = !f.throwGrenadeFromCover;
  r.switchWeapon = !f.switchWeapon, r.reload = !f.reload;
  return r;
}

// Apart from set 4, sets 1 to 12 grow out of one Free that is not reset in between, so each keeps
// what the earlier ones opened: set 3 leaves look, exitCover, move, shoot and aim free.
std::array<PlayerRestrict, 22> MakeRestrictions() {
  std::array<PlayerRestrict, 22> sets{};
  Free f;
  f.look = f.exitCover = true;
  sets[1] = Blocking(f);
  f.move = true;
  sets[2] = Blocking(f);
  f.shoot = f.aim = true;
  sets[3] = Blocking(f);
  // A copy, so that closing shoot for set 4 does not reach f: set 5 has both shoot and reload
  // free.
  Free reloadOnly = f;
  reloadOnly.shoot = false;
  reloadOnly.reload = true;
  sets[4] = Blocking(reloadOnly);
  f.switchWeapon = f.reload = true;
  sets[5] = Blocking(f);
  f.meleeAttack = true;
  sets[6] = Blocking(f);
  f.throwGrenade = true;
  sets[7] = Blocking(f);
  f.evade = true;
  sets[8] = Blocking(f);
  f.sprint = true;
  sets[9] = Blocking(f);
  f.vault = true;
  sets[10] = Blocking(f);
  f.climb = true;
  sets[11] = Blocking(f);
  f.enterCover = true;
  sets[12] = Blocking(f);
  // From here on the sets are named by what they block.
  PlayerRestrict r;
  // Each of these sets lifts one more block from r: 13 holds the player in cover, 14 allows
  // peeking, 15 grenades from cover, 16 leaving. enterCrouchCover stays blocked in all four.
  r.enterCrouchCover = r.coverPeek = r.exitCover = r.throwGrenadeFromCover = true;
  sets[13] = r;
  r.coverPeek = false;
  sets[14] = r;
  r.throwGrenadeFromCover = false;
  sets[15] = r;
  r.exitCover = false;
  sets[16] = r;
  sets[17] = PlayerRestrict{};
  PlayerRestrict c;
  c.coverPeek = c.exitCover = c.vault = c.climb = c.throwGrenadeFromCover = true;
  sets[18] = c;
  c.coverPeek = false;
  sets[19] = c;
  c.throwGrenadeFromCover = false;
  sets[20] = c;
  c.exitCover = false;
  sets[21] = c;
  return sets;
}

// The second column is a restriction set, not the state's number: CoverPeek is state 15 but uses
// set 14. Sets 13 and 18 are in no row because the handlers for entering cover apply them
// directly. Prepare, End and None have no row, so Row gives null for them.
const std::array<TutorialStepContent, 21> kSteps = {{
    {S::LookAround, 1, "LookAround", "LookAround"},
    {S::Move, 2, "Move", "Move"},
    {S::MoveToDestination, 0, "MoveToDestination", nullptr},
    {S::Shoot, 3, "Shoot", "Shoot"},
    {S::Reload, 4, "Reload", "Reload"},
    {S::SwitchToSecondaryWeapon, 5, "SwitchWeapon", "SwitchWeapon"},
    {S::MoveToMeleeAttackDestination, 5, "MoveToMeleeAttackDestination", nullptr},
    {S::MeleeAttack, 6, "MeleeAttack", "MeleeAttack"},
    {S::ThrowGrenade, 7, "ThrowGrenade", "ThrowGrenade"},
    {S::Evade, 8, "Evade", "Evade"},
    {S::Sprint, 9, "Sprint", "Sprint"},
    {S::Vault, 10, "Vault", "Vault"},
    {S::Climb, 11, "Climb", "Climb"},
    {S::EnterCover, 12, "EnterCover", "EnterCover"},
    {S::CoverPeek, 14, "ShootFromCover", "ShootFromCover"},
    {S::ThrowGrenadeFromCover, 15, "ThrowGrenadeFromCover", "ThrowGrenadeFromCover"},
    {S::ExitCover, 16, "ExitCover", "ExitCover"},
    {S::EnterCrouchCover, 17, "EnterCrouchCover", "EnterCover"},
    {S::CrouchCoverPeek, 19, "ShootFromCrouchCover", "ShootFromCover"},
    {S::CrouchThrowGrenadeFromCover, 20, "ThrowGrenadeFromCrouchCover", "ThrowGrenadeFromCover"},
    {S::ExitCrouchCover, 21, "ExitCrouchCover", "ExitCover"},
}};

const TutorialStepContent* Row(TutorialState state) {
  for (const auto& row : kSteps)
    if (row.state == state) return &row;
  return nullptr;
}

// handle points at the rule's record of this routine. It is emptied before the action and not
// after: an action that calls PlanDelayedAction would otherwise stop the routine it is running in,
// and clearing afterwards would lose the new handle.
engine::Routine DelayedActionCoroutine(std::function<void()> action, float delay, engine::RoutineHandle* handle) {
  co_await engine::WaitForSeconds(delay);
  // The action may plan the next one; this routine is done by then.
  *handle = engine::RoutineHandle();
  action();
}

}  // namespace

// The sets are built on the first call and shared from then on. Numbers outside 0 to 21 give set
// 0, so -1 or 22 blocks nothing instead of making at() throw.
const PlayerRestrict& TutorialRestriction(int set) {
  static const std::array<PlayerRestrict, 22> sets = MakeRestrictions();
  return sets.at(set >= 0 && set < 22 ? set : 0);
}

const std::array<TutorialStepContent, 21>& TutorialSteps() { return kSteps; }

// Of this class's own members a clone takes over just the inventory setting. State, pending action
// and subscriptions start fresh, since two rules sharing event tokens would both give them back.
TutorialRule::TutorialRule(const TutorialRule& other) : PveGameRule(other), inventoryData(other.inventoryData) {}

// Unsubscribe drops the entry even when the player is already gone, so this loop comes to an end.
TutorialRule::~TutorialRule() {
  while (!subscriptions_.empty()) Unsubscribe(subscriptions_.back().event);
}

void TutorialRule::Initialize(GameManager& gameManager) {
  PveGameRule::Initialize(gameManager);
  // The phone plays the training alone.
  if (engine::NetworkManager* host = MatchHost::networkManager()) host->maxConnections = 1;
  tutorialManager_ = engine::Ref<TutorialManager>(TutorialManager::instance());
  touchControlsRef_ = engine::Ref<TouchControlsReference>(TouchControlsReference::instance());
  if (PlayerInputReceiver* receiver = PlayerInputReceiver::instance()) playerInput_ = &receiver->playerInput;
}

void TutorialRule::OnGameStart() {
  GameRule::OnGameStart();
  engine::Debug::Log("Tutorial Mode Started");
  if (!engine::NetworkServer::active()) return;
  if (GameManager* manager = gameManager()) manager->ServerSimplePlayerSpawn(inventoryData);
  currentTutorialState = S::Prepare;
  HideTouchControlGuides();
  // Look and move are disabled and the other five groups hidden; RunStep brings each back in the
  // step that needs it, for example action in Evade.
  if (TouchControlsReference* touch = touchControlsRef_.Get()) {
    TouchControlsReference::EnableOrDisableTouchControls(touch->look, false, true);
    TouchControlsReference::EnableOrDisableTouchControls(touch->move, false, true);
    for (auto* group : {&touch->shoot, &touch->action, &touch->throwGrenade, &touch->meleeAttack, &touch->weaponHandling})
      TouchControlsReference::ShowOrHideTouchControls(*group, false, true, true);
  }
}

void TutorialRule::OnGameEnd() { engine::Debug::Log("Tutorial Mode Ended"); }

bool TutorialRule::GetWaitingToStartMessage(std::string& title, std::string& content) {
  title.clear();
  content.clear();
  return false;
}

// There is one slot, so a new plan replaces the one still waiting. With a delay of 1, a sprint at
// 0 s and another at 0.6 s lead to a single EnterVault at 1.6 s. Without a game manager the action
// is dropped.
void TutorialRule::PlanDelayedAction(std::function<void()> action, float delay) {
  GameManager* manager = gameManager();
  if (!manager) return;
  if (invokeDelayedActionCoroutine_) manager->StopCoroutine(invokeDelayedActionCoroutine_);
  invokeDelayedActionCoroutine_ = engine::RoutineHandle();
  invokeDelayedActionCoroutine_ =
      manager->StartCoroutine(DelayedActionCoroutine(std::move(action), delay, &invokeDelayedActionCoroutine_));
}

void TutorialRule::HideTouchControlGuides() {
  if (ITutorialTouchControlGuides* hints = TouchGuides()) hints->HideTouchControlGuides();
}

void TutorialRule::SetRestriction(int set) {
  if (PlayerController* player = PlayerController::mine()) player->SetPlayerRestrict(TutorialRestriction(set));
}

void TutorialRule::Enter(TutorialState state, const std::function<void()>& switchTargets) {
  const TutorialStepContent* row = Row(state);
  // Set 0 means no change here: MoveToDestination goes on under set 2 from Move.
  if (row && row->restriction) SetRestriction(row->restriction);
  if (row) {
    if (ITutorialGuides* panels = Guides()) panels->ShowGuide(row->guide);
    if (row->touchGuide)
      if (ITutorialTouchControlGuides* hints = TouchGuides()) hints->ShowTouchControlGuide(row->touchGuide, false);
  }
  if (switchTargets) switchTargets();
  currentTutorialState = state;
}

// ---- subscriptions

void TutorialRule::Subscribe(PlayerEvent event, std::function<void()> handler) {
  // Without a local player this does nothing and an earlier handler stays. Otherwise the old
  // handler goes first, which keeps one entry per event and lets Unsubscribe stop at its first
  // match.
  PlayerController* player = PlayerController::mine();
  if (!player) return;
  Unsubscribe(event);
  subscribedPlayer_ = engine::Ref<PlayerController>(player);
  subscriptions_.push_back({event, (player->*event).Subscribe(std::move(handler))});
}

void TutorialRule::Unsubscribe(PlayerEvent event) {
  for (auto it = subscriptions_.begin(); it != subscriptions_.end(); ++it) {
    if (it->event != event) continue;
    if (PlayerController* player = subscribedPlayer_.Get()) (player->*event).Unsubscribe(it->token);
    subscriptions_.erase(it);
    return;
  }
}

// For steps that end when RunStep finds the targets damaged: the event takes away the hint and
// does not move the tutorial on.
void TutorialRule::SubscribeHintOnly(PlayerEvent event) {
  Subscribe(event, [this, event] {
    HideTouchControlGuides();
    Unsubscribe(event);
  });
}

void TutorialRule::SubscribeDelayed(PlayerEvent event, float delay, std::function<void()> next) {
  // The handler stays subscribed after it fires, and the step it leads to removes it. Until then
  // another event restarts the delay, which is why next is copied into each plan and not moved.
  Subscribe(event, [this, delay, next = std::move(next)] {
    HideTouchControlGuides();
    PlanDelayedAction(next, delay);
  });
}

// ---- the step machine

void TutorialRule::OnGameUpdate(GameState gameState) {
  if (gameState != GameState::Playing || !engine::NetworkServer::active()) return;
  PlayerController* player = PlayerController::mine();
  if (!player) return;
  player->invelnerable = true;
  if (auto* soldier = dynamic_cast<PlayerSoldier*>(player)) {
    if (PlayerInventory* inventory = soldier->playerInventory()) {
      // Grenades and ammunition are refilled as soon as the count drops below one, so a step does
      // not stall on an empty inventory.
      if (inventory->GetGrenadeAmount(inventory->GetCurrentGrenadeItem()) < 1) inventory->ResetGrenade();
      if (CharacterWeapon* weapon = CurrentWeaponOf(*soldier))
        if (const WeaponItem* item = weapon->GetIdentity())
          if (inventory->GetAmmoAmount(item->ammo.get()) < 1) inventory->ResetAmmo();
    }
  }
  RunStep(*player);
}

void TutorialRule::RunStep(PlayerController& player) {
  TutorialManager* targets = tutorialManager_.Get();
  TouchControlsReference* touch = touchControlsRef_.Get();
  const auto show = [&](TouchControlsReference::Controls TouchControlsReference::*group, bool value) {
    if (touch) TouchControlsReference::ShowOrHideTouchControls(touch->*group, value, false, false);
  };
  const auto enable = [&](TouchControlsReference::Controls TouchControlsReference::*group) {
    if (touch) TouchControlsReference::EnableOrDisableTouchControls(touch->*group, true, false);
  };
  // The length is compared squared: 0.05 corresponds to a stick deflection of about 0.22, so
  // slight drift does not hide the hint. Without an input receiver the answer is false.
  const auto inputAbove = [&](engine::Vector2 PlayerInput::*stick) {
    return playerInput_ && (playerInput_->*stick).sqrMagnitude() > 0.05f;
  };
  const auto coverTargetsDone = [&](bool crouch, std::function<void()> next) {
    if (!targets) return;
    if (!(crouch ? targets->AreAllCrouchCoverTargetsDamaged() : targets->AreAllCoverTargetsDamaged())) return;
    // None has to be set before planning. The targets still read as damaged on the next update, so
    // staying in the state would plan again each time and the one-second wait would start over
    // without end. The planned step sets the state anew.
    currentTutorialState = S::None;
    PlanDelayedAction(std::move(next), 1);
  };

  switch (currentTutorialState) {
    case S::Prepare:
      Enter(S::LookAround, [targets] { if (targets) targets->SwitchToLookAroundState(); });
      break;
    case S::LookAround:
      enable(&TouchControlsReference::look);
      if (inputAbove(&PlayerInput::lookVector)) HideTouchControlGuides();
      if (targets && targets->AreAllLookTargetsLooked()) {
        // IsMoved measures from this point. Set 1 still blocks movement, so the start is taken
        // before Enter opens it.
        targets->StartDetectingMove();
        Enter(S::Move);
      }
      break;
    case S::Move:
      enable(&TouchControlsReference::move);
      if (inputAbove(&PlayerInput::moveVector)) HideTouchControlGuides();
      if (targets && targets->IsMoved())
        Enter(S::MoveToDestination, [targets] { targets->SwitchToMoveToDestinationState(); });
      break;
    case S::MoveToDestination:
      if (targets && targets->IsMovedToDestination()) Enter(S::Shoot, [targets] { targets->SwitchToShootState(); });
      break;
    case S::Shoot: {
      show(&TouchControlsReference::shoot, true);
      auto* soldier = dynamic_cast<PlayerSoldier*>(&player);
      CharacterWeapon* weapon = soldier ? CurrentWeaponOf(*soldier) : nullptr;
      // Set 3 blocks reloading for the player, so the step reloads an empty weapon itself.
      if (weapon && !weapon->HasAmmoToShoot()) weapon->Reload();
      if (playerInput_ && static_cast<bool>(playerInput_->shoot)) HideTouchControlGuides();
      if (targets && targets->AreAllShootTargetsDamaged()) {
        // The next step always has something to reload.
        if (weapon) weapon->EmptyAmmo();
        // Subscribed before Enter frees reloading, so that an early reload is not missed. One
        // second after the reload the tutorial asks for a weapon switch, and one second after that
        // switch it sends the player to the melee point.
        SubscribeDelayed(&PlayerController::onReload, 1, [this] {
          // Set 5 leaves reload free, so a handler still in place would plan this step again on
          // the next reload.
          Unsubscribe(&PlayerController::onReload);
          SubscribeDelayed(&PlayerController::onSwitchWeapon, 1, [this] {
            Unsubscribe(&PlayerController::onSwitchWeapon);
            Enter(S::MoveToMeleeAttackDestination, [this] {
              if (TutorialManager* t = tutorialManager_.Get()) t->SwitchToMoveToMeleeAttackDestinationState();
            });
          });
          Enter(S::SwitchToSecondaryWeapon);
        });
        Enter(S::Reload);
      }
      break;
    }
    case S::Reload:
      show(&TouchControlsReference::weaponHandling, true);
      break;
    case S::MoveToMeleeAttackDestination:
      if (targets && targets->IsMovedToMeleeAttackDestination())
        Enter(S::MeleeAttack, [targets] { targets->SwitchToMoveToMeleeAttackState(); });
      break;
    case S::MeleeAttack:
      show(&TouchControlsReference::meleeAttack, true);
      if (targets && targets->AreAllMeleeAttackTargetsDamaged()) {
        Enter(S::ThrowGrenade, [targets] { targets->SwitchToThrowGrenadeState(); });
        SubscribeHintOnly(&PlayerController::onThrowGrenade);
      }
      break;
    case S::ThrowGrenade:
      show(&TouchControlsReference::throwGrenade, true);
      if (targets && targets->AreAllGrenadeAttackTargetsDamaged()) {
        SubscribeDelayed(&PlayerController::onEvade, 1, [this] { EnterSprint(); });
        Enter(S::Evade);
      }
      break;
    case S::Evade:
      show(&TouchControlsReference::action, true);
      break;
    case S::CoverPeek:
      show(&TouchControlsReference::throwGrenade, false);
      coverTargetsDone(false, [this] { EnterThrowGrenadeFromCover(); });
      break;
    case S::ThrowGrenadeFromCover:
      show(&TouchControlsReference::throwGrenade, true);
      coverTargetsDone(false, [this] { EnterExitCover(); });
      break;
    case S::CrouchCoverPeek:
      show(&TouchControlsReference::throwGrenade, false);
      coverTargetsDone(true, [this] { EnterCrouchThrowGrenadeFromCover(); });
      break;
    case S::CrouchThrowGrenadeFromCover:
      show(&TouchControlsReference::throwGrenade, true);
      coverTargetsDone(true, [this] { EnterExitCrouchCover(); });
      break;
    // States without a case, such as Sprint or Vault, advance through their event handlers. None
    // waits for the pending action, and End stays as it is.
    default:
      break;
  }
}

// ---- the event steps, each entered by the delayed action of the step before

// The sprint step stands its marker up between the panel and the hint.
void TutorialRule::EnterSprint() {
  SetRestriction(9);
  if (ITutorialGuides* panels = Guides()) panels->ShowGuide("Sprint");
  if (TutorialManager* t = tutorialManager_.Get()) t->SwitchToSprintState();
  if (ITutorialTouchControlGuides* hints = TouchGuides()) hints->ShowTouchControlGuide("Sprint", false);
  currentTutorialState = S::Sprint;
  SubscribeDelayed(&PlayerController::onSprint, 1, [this] { EnterVault(); });
  // The event that led here is dropped once the step has begun. Evading is still allowed under set
  // 9, and a handler left in place would plan EnterSprint again and take the tutorial back.
  Unsubscribe(&PlayerController::onEvade);
}

void TutorialRule::EnterVault() {
  Enter(S::Vault);
  SubscribeDelayed(&PlayerController::onVault, 1, [this] { EnterClimb(); });
  Unsubscribe(&PlayerController::onSprint);
}

void TutorialRule::EnterClimb() {
  Enter(S::Climb);
  SubscribeDelayed(&PlayerController::onClimb, 1, [this] { EnterEnterCover(); });
  Unsubscribe(&PlayerController::onVault);
}

void TutorialRule::EnterEnterCover() {
  Enter(S::EnterCover, [this] {
    if (TutorialManager* t = tutorialManager_.Get()) t->SwitchToCoverState();
  });
  // Plain Subscribe, because the restriction must change at the event and not after the delay: set
  // 13 holds the player in cover for that second, then EnterCoverPeek brings set 14.
  Subscribe(&PlayerController::onEnterCover, [this] {
    HideTouchControlGuides();
    // Leaving the cover is blocked at once, before the step moves on.
    SetRestriction(13);
    PlanDelayedAction([this] { EnterCoverPeek(); }, 1);
  });
  Unsubscribe(&PlayerController::onClimb);
}

void TutorialRule::EnterCoverPeek() {
  Enter(S::CoverPeek, [this] {
    if (TutorialManager* t = tutorialManager_.Get()) t->ActivateTutorialCoverShootTargets(1);
  });
  SubscribeHintOnly(&PlayerController::onCoverPeek);
  Unsubscribe(&PlayerController::onEnterCover);
}

void TutorialRule::EnterThrowGrenadeFromCover() {
  Enter(S::ThrowGrenadeFromCover, [this] {
    if (TutorialManager* t = tutorialManager_.Get()) {
      t->DeactivateAllTutorialTargets();
      // The same targets again, now with flag 2: shots stop counting and an explosion is needed.
      t->ActivateTutorialCoverShootTargets(2);
    }
  });
  SubscribeHintOnly(&PlayerController::onThrowGrenadeFromCover);
}

void TutorialRule::EnterExitCover() {
  Enter(S::ExitCover, [this] {
    if (TutorialManager* t = tutorialManager_.Get()) t->DeactivateAllTutorialTargets();
  });
  SubscribeDelayed(&PlayerController::onExitCover, 1, [this] { EnterEnterCrouchCover(); });
}

void TutorialRule::EnterEnterCrouchCover() {
  Enter(S::EnterCrouchCover, [this] {
    if (TutorialManager* t = tutorialManager_.Get()) t->SwitchToCrouchCoverState();
  });
  Subscribe(&PlayerController::onEnterCrouchCover, [this] {
    HideTouchControlGuides();
    SetRestriction(18);
    PlanDelayedAction([this] { EnterCrouchCoverPeek(); }, 1);
  });
  Unsubscribe(&PlayerController::onExitCover);
}

void TutorialRule::EnterCrouchCoverPeek() {
  Enter(S::CrouchCoverPeek, [this] {
    if (TutorialManager* t = tutorialManager_.Get()) t->ActivateTutorialCrouchCoverShootTargets(1);
  });
  SubscribeHintOnly(&PlayerController::onCoverPeek);
  Unsubscribe(&PlayerController::onEnterCrouchCover);
}

void TutorialRule::EnterCrouchThrowGrenadeFromCover() {
  Enter(S::CrouchThrowGrenadeFromCover, [this] {
    if (TutorialManager* t = tutorialManager_.Get()) {
      t->DeactivateAllTutorialTargets();
      t->ActivateTutorialCrouchCoverShootTargets(2);
    }
  });
  SubscribeHintOnly(&PlayerController::onThrowGrenadeFromCover);
}

void TutorialRule::EnterExitCrouchCover() {
  Enter(S::ExitCrouchCover, [this] {
    if (TutorialManager* t = tutorialManager_.Get()) t->DeactivateAllTutorialTargets();
  });
  SubscribeDelayed(&PlayerController::onExitCover, 2, [this] { Finish(); });
}

void TutorialRule::Finish() {
  if (ITutorialGuides* panels = Guides()) panels->HideAllGuides();
  SetRestriction(17);
  HideTouchControlGuides();
  // End is set before FinishTutorial and the sink are called, so both find the tutorial finished.
  // OnGameUpdate goes on refilling the inventory and setting invelnerable.
  currentTutorialState = S::End;
  // Without this, leaving cover again would plan Finish a second time and report the mission
  // twice.
  Unsubscribe(&PlayerController::onExitCover);
  if (ITutorialGuides* panels = Guides()) panels->FinishTutorial();
  if (const auto& sink = finishedMissionSink.Get()) sink(TutorialMissionType::Training);
}

}  // namespace Korvane
