#pragma once
// Things of the hub a player uses by standing next to them (the piano, the characters, the
// mission board). An interactable watches a trigger volume; while the local player's body is
// inside and the interactable allows it, a floating indicator with a button shows over it,
// and the button calls Interact.
//
// Two families share IInteractable: the networked InteractableBase <- Interactable, which a
// server may run and report to each player's client by messages 6000/6001, and the plain
// InteractableLocal, which lives on the client only.
//
// Tracking runs in the physics step: a player counts as present while the trigger reported
// it (enter or stay) during the previous step, so one that entered and left between two
// steps is never reported and never gains the interaction, and an interactable whose
// CanInteract turns false takes the interaction away on the next step.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "character/player/player_motor.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "engine/net/network_behaviour.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "foundation/scene_components.h"

namespace engine {
class NetworkConnection;
}

namespace Korvane {

class IInteractable {
 public:
  virtual ~IInteractable() = default;
  virtual void Interact() = 0;
};

// The floating button over an interactable; turns to face the camera.
class InteractableIndicator : public Billboard {
  KORVANE_DECLARE_TYPE(InteractableIndicator, Billboard, "InteractableIndicator")

 public:
  engine::Ref<engine::Image> iconImage;
  engine::Ref<engine::Button> interactButton;

  // The button runs interactAction; a non-empty icon is shown at that scale (none: the
  // image and its scale stay as authored).
  void Setup(std::function<void()> interactAction, const std::string& icon, engine::Vector3 scale);
  void Setup(std::function<void()> interactAction) { Setup(std::move(interactAction), {}, {1, 1, 1}); }

  static void DeclareFields(engine::Fields<InteractableIndicator>& f) {
    f.Field("iconImage", &InteractableIndicator::iconImage).Field("interactButton", &InteractableIndicator::interactButton);
  }
};

// The indicator fields Interactable and InteractableLocal share.
#define KORVANE_INTERACTION_INDICATOR_FIELDS                                              \
  std::string iconOverride; /* a sprite name; empty: the template's own icon */          \
  engine::Ref<InteractableIndicator> interactionIndicator; /* the template */            \
  engine::Vector3 interactionIndicatorPosOffset{0, 0, 0}; /* world axes */               \
  engine::Vector3 interactionIndicatorScale{1, 1, 1};
#define KORVANE_DECLARE_INTERACTION_INDICATOR_FIELDS(T)                                   \
  f.Field("iconOverride", &T::iconOverride)                                              \
      .Field("interactionIndicator", &T::interactionIndicator)                           \
      .Field("interactionIndicatorPosOffset", &T::interactionIndicatorPosOffset)         \
      .Field("interactionIndicatorScale", &T::interactionIndicatorScale)

class InteractableBase : public engine::NetworkBehaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(InteractableBase, engine::NetworkBehaviour, "InteractableBase")

 public:
  static constexpr std::int16_t enableInteractableMsgID = 6000;
  static constexpr std::int16_t disableInteractableMsgID = 6001;

  int msgChannel = 0;

  // Registers the client handlers of 6000 and 6001 on a connection to a game server.
  static void RegisterHandlers(engine::NetworkConnection* connection);

  virtual bool serverAuthoritative() const { return false; }
  engine::NetworkIdentity* networkIdentity() const { return networkIdentity_.Get(); }
  virtual bool CanInteract(Player* /*player*/) { return true; }

  // Players reported inside during the current step, and those of the step before.
  const std::vector<engine::Ref<Player>>& interactablePlayers() const { return interactablePlayers_; }
  const std::vector<engine::Ref<Player>>& lastInteractablePlayers() const { return lastInteractablePlayers_; }

  void OnTriggerEnter(engine::Collider* other) override { Track(other); }
  void OnTriggerStay(engine::Collider* other) override { Track(other); }

  // Nothing of its own to replicate.
  bool OnSerialize(engine::NetworkWriter&, bool) override { return false; }
  void OnDeserialize(engine::NetworkReader&, bool) override {}

  static void DeclareFields(engine::Fields<InteractableBase>& f) { f.Field("msgChannel", &InteractableBase::msgChannel); }

 protected:
  void Awake() override;
  void Start() override {}
  void FixedUpdate() override;
  virtual void OnServerEnableInteraction(Player* /*player*/) {}
  virtual void OnServerDisableInteraction(Player* /*player*/) {}
  virtual void OnOwnerEnableInteraction() {}
  virtual void OnOwnerDisableInteraction() {}
  void SendInteractionStateChangedMsg(Player* player, bool enable);

 private:
  bool TracksHere() const;
  void Track(engine::Collider* other);
  void Gain(Player* player);
  void Lose(Player* player);

  engine::Ref<engine::NetworkIdentity> networkIdentity_;
  std::vector<engine::Ref<Player>> interactablePlayers_;
  std::vector<engine::Ref<Player>> lastInteractablePlayers_;
};

class Interactable : public InteractableBase, public IInteractable {
  KORVANE_DECLARE_TYPE(Interactable, InteractableBase, "Interactable")

 public:
  KORVANE_INTERACTION_INDICATOR_FIELDS
  InteractableIndicator* instantiatedInteractionIndicator() const { return instantiated_.Get(); }

  // IInteractable's slot; subclasses override both.
  void Interact() override {}
  virtual void InteractVirtual() {}

  static void DeclareFields(engine::Fields<Interactable>& f) { KORVANE_DECLARE_INTERACTION_INDICATOR_FIELDS(Interactable); }

 protected:
  void OnOwnerEnableInteraction() override;
  void OnOwnerDisableInteraction() override;

 private:
  engine::Ref<InteractableIndicator> instantiated_;
};

class InteractableLocal : public engine::Behaviour, public IInteractable, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(InteractableLocal, engine::Behaviour, "InteractableLocal")

 public:
  KORVANE_INTERACTION_INDICATOR_FIELDS
  InteractableIndicator* instantiatedInteractionIndicator() const { return instantiated_.Get(); }

  void Interact() override {}
  virtual void InteractVirtual() {}
  virtual bool CanInteract() { return true; }

  static void DeclareFields(engine::Fields<InteractableLocal>& f) {
    KORVANE_DECLARE_INTERACTION_INDICATOR_FIELDS(InteractableLocal);
  }

  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

 protected:
  void Start() override;

 private:
  engine::Ref<InteractableIndicator> instantiated_;
};

// Makes the indicator of `owner` from its template (null without one): a child at
// the owner's position plus the offset, with the owner's rotation, its button bound to
// `action`.
InteractableIndicator* MakeInteractionIndicator(engine::Component& owner, const InteractableIndicator* indicatorTemplate,
                                                engine::Vector3 posOffset, const std::string& icon,
                                                engine::Vector3 scale, std::function<void()> action);

}  // namespace Korvane
