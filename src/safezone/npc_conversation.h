#pragma once
// The hub's characters that talk: the player-against-player organiser (Rachel), the
// bartender who gives missions (Maria), the gear refiner (Hiro) and the clan manager.
//
// ConversationNPC: pressing a character's indicator locks the local avatar for the
// conversation; the character turns towards it (unless it is not turnable) and, once facing
// it within maxAngleToStartConversation, releases the lock and raises onStartConversation.
// NPCUIManager ties each character's conversation to the hub's dialogue flowchart (a message
// per service) and offers the flowchart the hub panels; NPCDialogManager gives the flowchart
// each character's first-meeting state, kept on the master as a completed tutorial stage so
// that it survives reinstalling.
//
// The session, the stage cache and the hub screens belong to the client, above this library:
// they come in through NPCConversationServices, which the client sets once per world.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "character/player/player_animator.h"
#include "content/items/progression.h"
#include "engine/anim/animator.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"
#include "engine/ui/flowchart.h"
#include "foundation/range.h"
#include "safezone/interactable.h"

namespace engine {
class GameObject;
}

namespace Korvane {

class SafeZonePlayerMotor;

enum class NPCIdentity : std::int32_t { PVP = 0, Bartender = 1, GearRefinement = 2, ClanManager = 3 };

// What the characters ask of the client.
class NPCConversationServices {
 public:
  virtual ~NPCConversationServices() = default;
  virtual bool IsStageAvailable(const BaseStage* stage) = 0;
  // Completes the stage on the master; the answer is not waited for.
  virtual void CompleteTutorialStage(const TutorialStage* stage) = 0;
  virtual bool IsCurrentlyMatching() = 0;
  // The player has no team or leads one.
  virtual bool MayChooseGameMode() = 0;
  virtual void OpenPVPPanel() = 0;
  virtual void OpenClanPanel() = 0;
  virtual void OpenMissionBoard() = 0;
  virtual void OpenUpgradePanel() = 0;
  virtual void ShowErrorDialog(const std::string& text) = 0;
  virtual std::string CurrentLanguage() = 0;
};

void SetNPCConversationServices(std::shared_ptr<NPCConversationServices> services);
NPCConversationServices* npcConversationServices();

class NPCIdentifier : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(NPCIdentifier, engine::Behaviour, "NPCIdentifier")

 public:
  NPCIdentity npcIdentity() const { return npcIdentity_; }
  static void DeclareFields(engine::Fields<NPCIdentifier>& f) { f.Field("npcIdentity", &NPCIdentifier::npcIdentity_); }

 private:
  NPCIdentity npcIdentity_ = NPCIdentity::PVP;
};

class ConversationNPC : public InteractableLocal, public engine::IAnimatorMoveHandler {
  KORVANE_DECLARE_TYPE(ConversationNPC, InteractableLocal, "ConversationNPC")

 public:
  Range randomIdleDelay{5, 15};
  int numberOfIdleAnimations = 0;
  bool turnable = true;
  float rotateSpeed = 0.15f;
  float maxAngleToStartConversation = 10;
  // The controller the character's animator plays, from its bundle; one that lacks a
  // parameter the character drives is refused by name (the character then stands still).
  PlayerAnimator::ControllerReference animatorController;
  engine::Ref<engine::Animator> animator;
  engine::Ref<SafeZonePlayerMotor> targetToStartConveration;
  float randomIdleDelayTimer = 0;
  engine::Event<> onStartConversation;

  void Interact() override;
  void InteractVirtual() override { Interact(); }
  void SetConversationTarget(SafeZonePlayerMotor* target);
  // Signed degrees from the character's forward to the waiting avatar (0 without one).
  float AngleToTarget() const;
  void OnAnimatorMove() override;

  static void DeclareFields(engine::Fields<ConversationNPC>& f) {
    f.Field("randomIdleDelay", &ConversationNPC::randomIdleDelay)
        .Field("numberOfIdleAnimations", &ConversationNPC::numberOfIdleAnimations)
        .Field("turnable", &ConversationNPC::turnable)
        .Field("rotateSpeed", &ConversationNPC::rotateSpeed)
        .Field("maxAngleToStartConversation", &ConversationNPC::maxAngleToStartConversation)
        .Field("animatorController", &ConversationNPC::animatorController);
  }

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool BaseLayerIdle() const;
  void UpdateIdleVariation();
  void UpdateTurning();
};

class ConversationPvP : public ConversationNPC {
  KORVANE_DECLARE_TYPE(ConversationPvP, ConversationNPC, "ConversationPvP")

 public:
  bool CanInteract() override;
  static void DeclareFields(engine::Fields<ConversationPvP>&) {}
};

class NPCUIManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(NPCUIManager, engine::Behaviour, "NPCUIManager")

 public:
  std::vector<engine::Ref<NPCIdentifier>> npcList;
  std::map<NPCIdentity, engine::Ref<NPCIdentifier>> npcDictionary;
  engine::Ref<engine::GameObject> comingNotice;
  engine::Ref<engine::Flowchart> dialogueFlowchart;

  // ---- the flowchart's blocks call these
  void OpenPVPNPC();
  void OpenClanManagerNPC();
  void OpenBartenderNPC();
  void OpenGearRefinementNPC();
  void ComingSoonNotice();

  static void DeclareFields(engine::Fields<NPCUIManager>& f) {
    f.Field("npcList", &NPCUIManager::npcList)
        .Field("comingNotice", &NPCUIManager::comingNotice)
        .Field("dialogueFlowchart", &NPCUIManager::dialogueFlowchart);
  }

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void RunAction(NPCIdentity identity);
  bool registered_ = false;
};

struct DialogMissionItem {
  NPCIdentity npcType = NPCIdentity::PVP;
  std::uint32_t stageId = 0;
  static void DeclareFields(engine::Fields<DialogMissionItem>& f) {
    f.Field("npcType", &DialogMissionItem::npcType).Field("stageId", &DialogMissionItem::stageId);
  }
};

class NPCDialogManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(NPCDialogManager, engine::Behaviour, "NPCDialogManager")

 public:
  std::vector<DialogMissionItem> missionItems;
  std::map<NPCIdentity, const TutorialStage*> cachedDialog;
  int mariaState = 2;
  int rachelState = 2;
  int hiroState = 2;

  // ---- the flowchart's blocks call these
  void TriggerRachelState();
  int GetRachelState() const { return rachelState; }
  int TriggerMariaState();
  int TriggerHiroState();
  void TriggerMariaEndDialog();

  // 1 while the character's first-meeting stage is open, else 2.
  int LoadState(NPCIdentity npc) const;
  void SaveState(NPCIdentity npc) const;

  static void DeclareFields(engine::Fields<NPCDialogManager>& f) { f.Field("missionItems", &NPCDialogManager::missionItems); }

 protected:
  void OnEnable() override;
  void Start() override;

 private:
  const TutorialStage* StageOf(NPCIdentity npc) const;
  int TriggerFirstMeeting(NPCIdentity npc, int& state);
};

}  // namespace Korvane
