/*
 * Keeps the state a terrorist's animation and shooting build on: move vectors, face, aim, the
 * shooting flag and the time of the last physics update. Awake gathers the components, and Start
 * looks up the commander only with authority. Without a commander the accessors fall back to no
 * target, an empty command and the body's own position, so the same frame code runs on a copy.
 * Movement is turned from the agent's velocity into a share of its speed, and rotation is applied
 * to the actor as pure yaw.
 */
#include "ai/monsters/terrorist_motor.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_unit.h"
#include "ai/monsters/terrorist_commander.h"
#include "character/equipment/character_attributes.h"
#include "character/player/actor.h"
#include "character/player/player_motor.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/physics/character_controller.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace Korvane {

using engine::Vector3;

// ---- Terrorist

std::int8_t Terrorist::GetTeamID() const { return kAITeamID; }

// Derived classes extend Initialize and Setup instead of Awake and Start; these calls reach the
// most derived override, which must call its base in turn.
void Terrorist::Awake() {
  Unit::Awake();
  Initialize();
}

void Terrorist::Start() {
  Unit::Start();
  Setup();
}

// ---- TerroristMotor

void TerroristMotor::DeclareFields(engine::Fields<TerroristMotor>& f) { f.Field("currentWeapon", &TerroristMotor::currentWeapon); }

void TerroristMotor::Initialize() {
  actor_ = GetComponent<Actor>();
  synchronizationHandler_ = GetComponent<QeSynchronization::KeyframeSynchronizationHandler>();
  actorSynchronization_ = GetComponent<ActorSynchronization>();
  characterAttributesHandler_ = GetComponent<CharacterAttributesHandler>();
  // Starts with a fresh manager; Setup prepares it, and only with authority.
  actionManager_ = ActionManager();
  shooting = false;
  isDead = false;
}

void TerroristMotor::Setup() {
  if (hasAuthority()) {
    // Left empty on a copy, which is what sends the accessors below to their fallbacks.
    commander_ = GetComponent<TerroristCommander>();
    SetupActionManager();
  }
  // Without this stamp the first physics step would count all the time since the clock's zero.
  lastPhysicsUpdateTime = engine::Time::time();
}

// Teammates' commanders compare this with their own target to decide who counts as an obstacle
// when they pick a position.
IUnitTarget* TerroristMotor::GetTarget() const {
  TerroristCommander* c = commander_.Get();
  AITargetDetector* detector = c ? c->targetDetector() : nullptr;
  return detector ? detector->currentTarget() : nullptr;
}

// Answers with the place the terrorist is walking to, so a firing position is claimed before it is
// reached.
Vector3 TerroristMotor::GetObstaclePosition() const {
  TerroristCommander* c = commander_.Get();
  return c ? c->GetDestination() : GetPosition();
}

Vector3 TerroristMotor::GetVisionPosition(const IUnitTarget*) const {
  // A terrorist looks through its detector; nothing should ask it where it looks from.
  if (!loggedVision_) engine::Debug::LogError(gameObject()->name() + ": a terrorist answers no vision queries");
  loggedVision_ = true;
  return GetPosition();
}

// Shares its flag with GetVisionPosition, so each terrorist logs this error once, whichever of the
// two is asked first.
int TerroristMotor::GetVisionObstacleLayer() const {
  if (!loggedVision_) engine::Debug::LogError(gameObject()->name() + ": a terrorist answers no vision queries");
  loggedVision_ = true;
  return 0;
}

const TerroristCommand& TerroristMotor::command() const {
  // The function returns a reference, so the empty command has to outlive the call; one shared
  // constant serves all terrorists without a commander.
  static const TerroristCommand kNone;
  TerroristCommander* c = commander_.Get();
  return c ? c->command : kNone;
}

const CharacterAttributes* TerroristMotor::characterAttributes() const {
  CharacterAttributesHandler* h = characterAttributesHandler_.Get();
  return h ? &h->characterAttributes() : nullptr;
}

void TerroristMotor::UpdateCommand() {
  if (hasAuthority())
    if (TerroristCommander* c = commander_.Get()) c->UpdateCommand();
  UpdateMoveVector();
}

// Divides the desired velocity by the agent's speed, so full speed gives length 1: a velocity of
// (1.75, 0, 0) at speed 3.5 gives (0.5, 0, 0). A speed of zero, or no agent, gives no movement
// instead of a division by zero. The local form is the same vector seen from the body.
void TerroristMotor::UpdateMoveVector() {
  TerroristCommander* c = commander_.Get();
  engine::NavAgent* agent = c ? c->agent() : nullptr;
  const float speed = agent ? agent->speed : 0;
  globalMoveVector = speed > 0 ? command().moveVector * (1 / speed) : Vector3::zero;
  Actor* body = actor_.Get();
  localMoveVector = body ? body->InverseTransformDirection(globalMoveVector) : globalMoveVector;
}

// The flag is cleared first, so it never outlasts the wish to shoot or the weapon. With authority
// the wish comes from the command, on a copy from the synchronised flag, and in both cases
// CanShoot has the last word.
void TerroristMotor::HandleShooting() {
  shooting = false;
  if (!currentWeapon.Get()) return;
  const bool wants = hasAuthority() ? command().shoot : syncShoot;
  if (wants) shooting = CanShoot();
}

bool TerroristMotor::CanShoot() {
  CharacterWeapon* weapon = currentWeapon.Get();
  return weapon && weapon->CanShoot();
}

void TerroristMotor::AfterSuccessfulShooting() {
  if (isServer() || hasAuthority()) shouldSyncShoot = true;
}

// Stores the face flat and at unit length but the aim as a world point with its height: a face of
// (3, 5, 4) becomes (0.6, 0, 0.8).
void TerroristMotor::UpdateFaceDirectionAndAimTarget(Vector3 face, Vector3 aim, bool correction) {
  if (correction) CorrectAimTarget(aim);
  const Vector3 flat{face.x, 0, face.z};
  // A vertical face keeps the last horizontal one.
  if (flat.sqrMagnitude() > 0) faceDirection = flat.normalized();
  aimTarget = aim;
}

Vector3 TerroristMotor::GetLocalFaceDirection() const {
  Actor* body = actor_.Get();
  return body ? body->InverseTransformDirection(faceDirection) : faceDirection;
}

// Taking x before z makes 0 straight ahead and positive angles to the right: a local face of (1,
// 0, 0) gives 90 degrees.
float TerroristMotor::GetAngleToForward() const {
  const Vector3 local = GetLocalFaceDirection();
  return std::atan2(local.x, local.z) * engine::Mathf::Rad2Deg;
}

float TerroristMotor::GetNextAngle(float angleToForward, float rotateSpeed, float maxAngleToForward) const {
  return AIUnitMotor::GetNextAngle(angleToForward, rotateSpeed, maxAngleToForward, engine::Time::deltaTime());
}

void TerroristMotor::UpdateRotation(float angleToForward, float rotateSpeed, float maxAngleToForward) {
  Actor* body = actor_.Get();
  if (!body) return;
  // Only the yaw is read and the rotation is rebuilt from it, so any pitch or roll is dropped. The
  // sum may pass 360: 350 plus a step of 20 is the same heading as 10.
  const float yaw = body->rotation().eulerAngles().y;
  body->SetRotation(engine::Quaternion::AngleAxis(yaw + GetNextAngle(angleToForward, rotateSpeed, maxAngleToForward),
                                                  Vector3::up));
}

void TerroristMotor::OnRespawn() {
  Actor* body = actor_.Get();
  if (!body) return;
  // A copy is first put where the synchronised body is, so the ground check below looks beneath
  // the new place and not the old one.
  if (!hasAuthority())
    if (ActorSynchronization* sync = actorSynchronization_.Get()) {
      body->SetPosition(sync->syncPosition());
      body->SetRotation(sync->syncRotation());
    }
  body->ResetInertia();
  body->CheckGround();
  isDead = false;
  if (engine::CharacterController* controller = body->characterController()) controller->enabled = true;
}

bool TerroristMotor::CanPhysicsUpdate() const { return CharacterPhysicsSchedule::Current().PhysicsDue(lastPhysicsUpdateTime); }

// As with the animator's stamp, time is taken only when an update was due, so skipped steps stay
// in the next delta.
void TerroristMotor::FinalizePhysicsUpdate() {
  if (CanPhysicsUpdate()) lastPhysicsUpdateTime = engine::Time::time();
}

// At least one fixed step, or the whole time since the last stamp when steps were skipped.
float TerroristMotor::physicsDeltaTime() const {
  return std::max(engine::Time::fixedDeltaTime(), engine::Time::time() - lastPhysicsUpdateTime);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Terrorist)
KORVANE_DEFINE_TYPE(Korvane::TerroristMotor)
