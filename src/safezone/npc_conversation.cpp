/*
 * Runs a talk with a hub character from the button press to the panel or dialogue that follows.
 * Interact locks the avatar and makes it the target; Update then turns the character until it
 * faces the target, frees the avatar and raises onStartConversation. NPCUIManager listens to that
 * event and sends the flowchart a message for the character's identity, while its Open methods
 * forward to the installed services. NPCDialogManager uses tutorial stages to choose between
 * first-meeting and later dialogue.
 */
#include "safezone/npc_conversation.h"

#include <algorithm>
#include <cmath>

#include "content/items/databases.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "safezone/safezone_player_motor.h"
#include "safezone/safezone_tutorial_manager.h"

KORVANE_DEFINE_TYPE(Korvane::NPCIdentifier)
KORVANE_DEFINE_TYPE(Korvane::ConversationNPC)
KORVANE_DEFINE_TYPE(Korvane::ConversationPvP)
KORVANE_DEFINE_TYPE(Korvane::NPCUIManager)
KORVANE_DEFINE_TYPE(Korvane::NPCDialogManager)

namespace Korvane {
namespace {

// Null until SetNPCConversationServices is called, so users of the services test for null and do
// without them.
engine::WorldLocal<std::shared_ptr<NPCConversationServices>> npcServicesSlot;

// OnEnable subscribes only the identities listed here, so a new one needs an entry here as well as
// a case in RunAction.
constexpr NPCIdentity kAllNPCIdentities[] = {NPCIdentity::PVP, NPCIdentity::Bartender, NPCIdentity::GearRefinement,
                                             NPCIdentity::ClanManager};

// The actor's position is preferred to that of the motor's own object, which serves only when
// there is no actor.
engine::Vector3 AvatarBodyPosition(const SafeZonePlayerMotor& avatar) {
  return avatar.actor() ? avatar.actor()->transform()->position() : avatar.transform()->position();
}

// A headless server hosts the characters but nobody talks to them there.
bool DedicatedServer() { return engine::NetworkServer::active() && !engine::NetworkClient::active(); }

}  // namespace

void SetNPCConversationServices(std::shared_ptr<NPCConversationServices> services) {
  npcServicesSlot.Get() = std::move(services);
}

NPCConversationServices* npcConversationServices() { return npcServicesSlot.Get().get(); }

// ---- ConversationNPC

void ConversationNPC::Awake() {
  InteractableLocal::Awake();
  engine::Animator* found = gameObject()->GetComponent<engine::Animator>();
  if (!found) found = gameObject()->GetComponentInChildren<engine::Animator>(true);
  animator = found;
  // A game server does not animate the characters.
  if (found && animatorController.assigned() && !DedicatedServer()) {
    const std::string where = gameObject()->name() + ": ConversationNPC: animatorController: ";
    auto controller = animatorController.Load(where, [](const engine::AnimatorController& c, const std::string& file) {
      using Type = engine::AnimatorControllerParameterType;
      // These are the parameters the code below sets by name. Renaming one there or changing its
      // type means changing this table too, or the check passes controllers that do not fit.
      static const std::pair<const char*, Type> driven[] = {{"UseRandomIdle", Type::Bool}, {"IdleType", Type::Int},
                                                            {"Turn", Type::Bool},          {"Converse", Type::Bool},
                                                            {"TurningAngle", Type::Float}, {"ConversationAngle", Type::Float}};
      for (const auto& [name, type] : driven) {
        const bool has = std::any_of(c.parameters.begin(), c.parameters.end(),
                                     [&](const auto& p) { return p.name == name && p.type == type; });
        if (!has) return file + ": parameters: no " + name + " of the type the character drives";
      }
      // An empty text means the controller is accepted; the other return carries the reason for
      // refusing it.
      return std::string();
    });
    if (controller) found->SetController(controller);
  }
  // The first variation waits a random delay too: at time 10 with a delay of 4 it comes after 14.
  // Characters that start together therefore need not move in step.
  randomIdleDelayTimer = engine::Time::time() + randomIdleDelay.GetRandom();
}

void ConversationNPC::Interact() {
  SafeZonePlayerMotor* avatar = SafeZonePlayerMotor::playerInstance();
  if (!avatar || !avatar->CanConverse()) return;
  // The lock stays on until UpdateTurning starts the conversation, which is also what clears the
  // target.
  avatar->SetConversationLock(true);
  targetToStartConveration = avatar;
}

// Sets the target without locking the avatar; UpdateTurning treats it like one set by Interact.
void ConversationNPC::SetConversationTarget(SafeZonePlayerMotor* target) { targetToStartConveration = target; }

// The sign comes from the vertical part of the cross product. For a character facing (0, 0, 1), a
// target towards (1, 0, 0) gives a positive quarter turn and one towards (-1, 0, 0) a negative
// one. Without a target the angle is 0.
float ConversationNPC::AngleToTarget() const {
  const SafeZonePlayerMotor* target = targetToStartConveration.Get();
  if (!target) return 0;
  const engine::Vector3 forward = transform()->forward();
  const engine::Vector3 direction = AvatarBodyPosition(*target) - transform()->position();
  const float angle = engine::Vector3::Angle(forward, direction);
  return engine::Vector3::Cross(forward, direction).y < 0 ? -angle : angle;
}

// A transition away from or into an idle state does not count as idle. Without an animator the
// answer is false, which UpdateTurning relies on.
bool ConversationNPC::BaseLayerIdle() const {
  const engine::Animator* a = animator.Get();
  return a && !a->IsInTransition(0) && a->GetCurrentStateSnapshot(0).IsTag("Idle");
}

void ConversationNPC::Update() {
  if (DedicatedServer()) return;
  UpdateIdleVariation();
  UpdateTurning();
}

void ConversationNPC::UpdateIdleVariation() {
  engine::Animator* a = animator.Get();
  if (!a) return;
  if (numberOfIdleAnimations > 0 && BaseLayerIdle() && engine::Time::time() > randomIdleDelayTimer) {
    // Acts as a pulse: the timer is moved on below, so a later update before the new time clears
    // the flag again and the controller picks one variation per delay.
    a->SetBool("UseRandomIdle", true);
    a->SetInteger("IdleType", engine::Random::Range(0, numberOfIdleAnimations));
    randomIdleDelayTimer = engine::Time::time() + randomIdleDelay.GetRandom();
    return;
  }
  a->SetBool("UseRandomIdle", false);
}

void ConversationNPC::UpdateTurning() {
  engine::Animator* a = animator.Get();
  SafeZonePlayerMotor* target = targetToStartConveration.Get();
  // Both flags are cleared as soon as the base layer leaves idle, so each request triggers one
  // turn or one talk. Past this test the animator is known to exist, because BaseLayerIdle is
  // false without one.
  if (!target || !BaseLayerIdle()) {
    if (a) {
      a->SetBool("Turn", false);
      a->SetBool("Converse", false);
    }
    return;
  }
  const float angle = AngleToTarget();
  // With a limit of 30, an angle of -75 asks for a turn; if the character is idle again at 12, the
  // next update starts the talk. A character that cannot turn starts at any angle.
  if (turnable && std::fabs(angle) > maxAngleToStartConversation) {
    a->SetFloat("TurningAngle", angle);
    a->SetBool("Turn", true);
    return;
  }
  a->SetBool("Converse", true);
  a->SetFloat("ConversationAngle", angle);
  // The lock and the target are released before the event is raised, so a handler may lock the
  // avatar again or set a new target without having it undone here.
  target->SetConversationLock(false);
  targetToStartConveration = nullptr;
  onStartConversation.Invoke();
}

void ConversationNPC::OnAnimatorMove() {
  engine::Animator* a = animator.Get();
  if (!a || !turnable || DedicatedServer()) return;
  engine::Transform* t = transform();
  // Only the rotation of the animation is applied; its movement is not, so the character stays on
  // its spot.
  t->SetRotation(t->rotation() * a->deltaRotation());
  const SafeZonePlayerMotor* target = targetToStartConveration.Get();
  if (!target) return;
  // The blend into a turning state counts as turning, so the correction begins with the blend and
  // not after it.
  const bool turning = a->GetCurrentStateSnapshot(0).IsTag("Turning") ||
                       (a->IsInTransition(0) && a->GetNextStateSnapshot(0).IsTag("Turning"));
  if (!turning) return;
  engine::Vector3 direction = AvatarBodyPosition(*target) - t->position();
  // Flattened so that a target standing higher or lower does not tilt the character.
  direction.y = 0;
  // A target straight above or below leaves no direction to look in.
  if (direction.sqrMagnitude() <= 0) return;
  // Each frame covers a share of the remaining angle: a rotateSpeed of 5 and a frame of 0.02 close
  // a tenth of it. This makes up for what the turn animation alone leaves over.
  t->SetRotation(engine::Quaternion::Slerp(t->rotation(), engine::Quaternion::LookRotation(direction),
                                           rotateSpeed * engine::Time::deltaTime()));
}

// ---- ConversationPvP

bool ConversationPvP::CanInteract() {
  SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance();
  if (!tutorial) return true;
  // With no tutorial available or running, the character is open to everyone. Otherwise it answers
  // only while the Training or the PvP tutorial is in progress, so other tutorials are not
  // interrupted by a match.
  if (!tutorial->IsAnyAvailableTutorial(true) && !tutorial->IsAnyInProgressTutorial()) return true;
  return tutorial->IsTutorialInProgress(TutorialMissionType::Training) ||
         tutorial->IsTutorialInProgress(TutorialMissionType::PvP);
}

// ---- NPCUIManager

void NPCUIManager::Awake() {
  npcDictionary.clear();
  for (const engine::Ref<NPCIdentifier>& npc : npcList) {
    if (!npc) continue;
    // The first character with an identity stays in the dictionary; a later one is reported and
    // gets no handler.
    if (!npcDictionary.emplace(npc->npcIdentity(), npc).second)
      engine::Debug::LogError("A second character with the identity " +
                              std::to_string(static_cast<int>(npc->npcIdentity())));
  }
}

void NPCUIManager::OnEnable() {
  if (!dialogueFlowchart) {
    engine::Debug::LogError("NPCUIManager: the dialogue flowchart reference is missing");
    // Returns before registered_ is set, so enabling the manager again with a flowchart in place
    // still subscribes.
    return;
  }
  // Enabled again, the manager keeps the handlers it added: a second set would run every
  // service twice.
  if (registered_) return;
  registered_ = true;
  for (const NPCIdentity identity : kAllNPCIdentities) {
    const auto it = npcDictionary.find(identity);
    if (it == npcDictionary.end() || !it->second) continue;
    auto* conversation = it->second->gameObject()->GetComponent<ConversationNPC>();
    if (!conversation) continue;
    // The handler holds a reference to the manager, since the character's event may outlive it,
    // and its own copy of the identity.
    conversation->onStartConversation.Subscribe(
        [self = engine::Ref<NPCUIManager>(this), identity] {
          if (NPCUIManager* manager = self.Get()) manager->RunAction(identity);
        });
  }
}

void NPCUIManager::RunAction(NPCIdentity identity) {
  engine::Flowchart* flowchart = dialogueFlowchart.Get();
  if (!flowchart) {
    engine::Debug::LogError("NPCAction is null");
    return;
  }
  switch (identity) {
    case NPCIdentity::PVP: {
      NPCConversationServices* s = npcConversationServices();
      // While a match is being sought the PVP dialogue is held back. Without services no search
      // can be known, so the dialogue opens. The message names here must equal those the flowchart
      // content listens for.
      if (!s || !s->IsCurrentlyMatching()) flowchart->SendFlowchartMessage("PVP");
      return;
    }
    case NPCIdentity::Bartender: flowchart->SendFlowchartMessage("Bartender"); return;
    case NPCIdentity::GearRefinement: flowchart->SendFlowchartMessage("GearRefinement"); return;
    case NPCIdentity::ClanManager: flowchart->SendFlowchartMessage("ClanManager"); return;
  }
  // Reached only by a value outside the cases above, since each of them returns.
  engine::Debug::LogError("not this identity " + std::to_string(static_cast<int>(identity)));
}

void NPCUIManager::OpenPVPNPC() {
  NPCConversationServices* s = npcConversationServices();
  if (!s) return;
  // A player who may not choose the mode, as a team member, gets the explanation in place of the
  // panel.
  if (s->MayChooseGameMode())
    s->OpenPVPPanel();
  else
    s->ShowErrorDialog(LocalizationMessageCenter::TeamMemberNotChooseGameModeString());
}

void NPCUIManager::OpenClanManagerNPC() {
  if (NPCConversationServices* s = npcConversationServices()) s->OpenClanPanel();
}
void NPCUIManager::OpenBartenderNPC() {
  if (NPCConversationServices* s = npcConversationServices()) s->OpenMissionBoard();
}
void NPCUIManager::OpenGearRefinementNPC() {
  if (NPCConversationServices* s = npcConversationServices()) s->OpenUpgradePanel();
}
void NPCUIManager::ComingSoonNotice() {
  if (engine::GameObject* notice = comingNotice.Get()) notice->SetActive(true);
}

// ---- NPCDialogManager

void NPCDialogManager::OnEnable() {
  NPCConversationServices* s = npcConversationServices();
  // The language is applied when this object is enabled; a later change reaches the flowcharts
  // through this code only at the next enabling.
  if (s) engine::Flowchart::SetLanguageOfAll(s->CurrentLanguage());
}

void NPCDialogManager::Start() {
  const StageDatabase* db = StageDatabase::instance();
  for (const DialogMissionItem& item : missionItems) {
    // A missing database or an item that is not a tutorial stage is stored as null, which StageOf
    // returns just as it does for a character without an entry. If a character is listed twice,
    // the first entry counts.
    const TutorialStage* stage = db ? dynamic_cast<const TutorialStage*>(db->GetItemByID(item.stageId)) : nullptr;
    cachedDialog.emplace(item.npcType, stage);
  }
}

const TutorialStage* NPCDialogManager::StageOf(NPCIdentity npc) const {
  const auto it = cachedDialog.find(npc);
  return it == cachedDialog.end() ? nullptr : it->second;
}

// Gives 1 while the character's stage is available and 2 in every other case, including no stage
// and no services. A character without tutorial content thus goes straight to its later dialogue.
int NPCDialogManager::LoadState(NPCIdentity npc) const {
  const TutorialStage* stage = StageOf(npc);
  NPCConversationServices* s = npcConversationServices();
  return stage && s && s->IsStageAvailable(stage) ? 1 : 2;
}

// Called only after LoadState has returned 1, so the stage passed on is not null.
void NPCDialogManager::SaveState(NPCIdentity npc) const {
  NPCConversationServices* s = npcConversationServices();
  if (s) s->CompleteTutorialStage(StageOf(npc));
}

// Records the outcome in rachelState: 2 for a first meeting, which also completes the stage, and 3
// for a later one.
void NPCDialogManager::TriggerRachelState() {
  const int s = LoadState(NPCIdentity::PVP);
  if (s == 1) {
    rachelState = 2;
    SaveState(NPCIdentity::PVP);
  } else if (s == 2) {
    rachelState = 3;
  } else {
    engine::Debug::LogError("out of range " + std::to_string(s));
    rachelState = 3;
  }
}

// The result and the stored state differ on purpose of the two readers: a first meeting returns 1
// for the current dialogue while the state already moves to 2. A later meeting returns 2 and
// leaves the state as it was.
int NPCDialogManager::TriggerFirstMeeting(NPCIdentity npc, int& state) {
  const int s = LoadState(npc);
  if (s == 2) return 2;
  if (s == 1) {
    SaveState(npc);
    state = 2;
    return 1;
  }
  engine::Debug::LogError("out of range " + std::to_string(s));
  state = 2;
  return state;
}

// The field is passed by reference, so this call may change mariaState as well as return the
// dialogue to use now.
int NPCDialogManager::TriggerMariaState() { return TriggerFirstMeeting(NPCIdentity::Bartender, mariaState); }
int NPCDialogManager::TriggerHiroState() { return TriggerFirstMeeting(NPCIdentity::GearRefinement, hiroState); }

void NPCDialogManager::TriggerMariaEndDialog() {
  engine::Debug::Log("TriggerMariaEndDialog " + std::to_string(mariaState));
  if (mariaState == 1) engine::Flowchart::BroadcastFlowchartMessage("MariaEndDialog");
}

}  // namespace Korvane
