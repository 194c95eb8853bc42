#pragma once
// Characters walking through each other's bodies do not collide as rigid bodies; instead an
// ActorPusher slides its own body out of the way of nearby characters by adding a small
// horizontal displacement to the body's next move (at most maxPushedSpeed per second per
// pusher). An ActorPusherTrigger volume around the character reports who is close; pushers
// of one non-zero team ignore each other. TeamUnitActorPusher pushes only bodies this
// process moves and that are alive, and lets teammates pass. TeamColliderHandler switches
// off collisions between the local player's collider and its teammates'.

#include <cstdint>
#include <vector>

#include "character/player/unit.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "gameserver/replication/actor_body.h"

namespace Korvane {

class ActorPusherTrigger;

class ActorPusher : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ActorPusher, engine::Behaviour, "Korvane.ActorPusher")

 public:
  engine::Ref<engine::Component> actor;  // an IActorBody; none: never pushed
  engine::Ref<ActorPusherTrigger> trigger;
  float pushRadius = 0.4f;
  int priority = 50;
  float maxPushedSpeed = 5;
  bool canPushOther = true;
  bool canBePushed = true;

  std::vector<engine::Ref<ActorPusher>> otherActorPushers;
  ITeamIdentity* teamIdentity = nullptr;

  // Nearer to the body first (negative when x comes first).
  virtual int Compare(const ActorPusher* x, const ActorPusher* y) const;
  virtual bool CanPushOther(ActorPusher* other);
  virtual bool CanBePushed();
  // Records a pusher for this physics step.
  void OnPushed(ActorPusher* pusher);
  std::int8_t GetTeamID() const { return teamIdentity ? teamIdentity->GetTeamID() : 0; }
  IActorBody* body() const { return dynamic_cast<IActorBody*>(actor.Get()); }

  static void DeclareFields(engine::Fields<ActorPusher>& f);

 protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate() override { otherActorPushers.clear(); }
  void LateUpdate() override;
};

class TeamUnitActorPusher : public ActorPusher {
  KORVANE_DECLARE_TYPE(TeamUnitActorPusher, ActorPusher, "Korvane.TeamUnitActorPusher")

 public:
  Unit* unit() const { return unit_.Get(); }
  bool CanPushOther(ActorPusher* other) override;
  bool CanBePushed() override;

 protected:
  void Awake() override;
  // Remote copies lose their trigger: they are never pushed here.
  void Start() override;

 private:
  engine::Ref<Unit> unit_;
};

class ActorPusherTrigger final : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(ActorPusherTrigger, engine::Behaviour, "Korvane.ActorPusherTrigger")

 public:
  ActorPusher* actorPusher() const { return actorPusher_.Get(); }
  engine::Transform* parent() const { return parent_.Get(); }
  engine::Vector3 localPosition{};
  engine::Rigidbody* rigidbody() const { return rigidbody_.Get(); }

  // Belongs to that pusher from now on; never collides with the pusher's own collider.
  void Setup(ActorPusher* pusher);
  void OnTriggerStay(engine::Collider* other) override;

 protected:
  // Detaches itself (it follows its parent's position, not its turns).
  void Start() override;
  void FixedUpdate() override;

 private:
  engine::Ref<ActorPusher> actorPusher_;
  engine::Ref<engine::Transform> parent_;
  engine::Ref<engine::Rigidbody> rigidbody_;
};

class TeamColliderHandler final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TeamColliderHandler, engine::Behaviour, "Korvane.TeamColliderHandler")

 public:
  engine::Ref<Unit> unit;
  engine::Ref<engine::Collider> collider;
  bool ignoredCollisionWithPlayer = false;

  // The handler of the unit under this process's authority (the last one to start).
  static TeamColliderHandler* mine();
  static void SetMine(TeamColliderHandler* handler);

  static void DeclareFields(engine::Fields<TeamColliderHandler>& f) {
    f.Field("unit", &TeamColliderHandler::unit).Field("collider", &TeamColliderHandler::collider);
  }

 protected:
  void Start() override;
  void FixedUpdate() override;
};

}  // namespace Korvane
