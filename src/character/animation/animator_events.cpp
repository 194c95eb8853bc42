/*
 * Carries out the events that animation states raise on a character: magazine handling, object
 * activation, pooled objects, projectiles, audio and server spawns. TriggerEvent compares the
 * event's identity string with the known ones and either acts directly, through the current weapon
 * or the activation table, or passes the event to the installed actions object. Whether an event
 * runs depends on the network role, and for audio also on authority, distance and team.
 * CharacterSoundEventSMB takes a separate path with its own probability and distance tests.
 */
#include "character/animation/animator_events.h"

#include "character/animation/footsteps.h"
#include "character/animation/soldier_action_smb.h"
#include "character/animation/weapon_layers.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/random.h"
#include "engine/core/world_local.h"
#include "engine/net/network_server.h"
#include "foundation/audio_setting.h"
#include "foundation/player_references.h"

namespace Korvane {

void CharacterAnimatorEvent::DeclareFields(engine::Fields<CharacterAnimatorEvent>& f) {
  using T = CharacterAnimatorEvent;
  f.Field("eventIdentity", &T::eventIdentity)
      .Field("triggerNormalizedTime", &T::triggerNormalizedTime)
      .Field("smoothTime", &T::smoothTime)
      .Field("magazineDropVelocity", &T::magazineDropVelocity)
      .Field("clientOnly", &T::clientOnly)
      .Field("audioTarget", &T::audioTarget)
      .Field("fadeOutSpeak", &T::fadeOutSpeak)
      .Field("parentAudio", &T::parentAudio)
      .Field("leastDistanceToPlayAudio", &T::leastDistanceToPlayAudio)
      .Field("sound", &T::sound)
      .Field("audioClip", &T::audioClip)
      .Field("audioSourceOptions", &T::audioSourceOptions)
      .Field("poolName", &T::poolName)
      .Field("identifier", &T::identifier)
      .Field("spawnObjectWhenVisibile", &T::spawnObjectWhenVisibile)
      .Field("spawnedObjectPositionOffset", &T::spawnedObjectPositionOffset)
      .Field("spawnedObjecRotationOffset", &T::spawnedObjecRotationOffset)
      .Field("isSpawnedObjectGrounded", &T::isSpawnedObjectGrounded)
      .Field("spawnedObjectGroundLayer", &T::spawnedObjectGroundLayer)
      .Field("projectile", &T::projectile)
      .Field("projectilePositionOffset", &T::projectilePositionOffset)
      .Field("projectileRotationOffset", &T::projectileRotationOffset)
      .Field("projectileVelocity", &T::projectileVelocity)
      .Field("projecttileAcceleration", &T::projecttileAcceleration)
      .Field("projectileDamage", &T::projectileDamage)
      .Field("activateObject", &T::activateObject)
      .Field("objectIdentifier", &T::objectIdentifier)
      .Field("customSpawnIdentifier", &T::customSpawnIdentifier)
      .Field("flexibleSpawnTemplateId", &T::flexibleSpawnTemplateId)
      .Field("flexibleSpawnPositionOffset", &T::flexibleSpawnPositionOffset)
      .Field("flexibleSpawnRotationOffset", &T::flexibleSpawnRotationOffset)
      .Field("flexibleSpawnAnimation", &T::flexibleSpawnAnimation);
}

void AnimatorEventSMB::ReleaseAll(engine::Animator& animator) {
  for (const auto& behaviour : animator.GetBehaviours<AnimatorEventSMB>()) behaviour->Release(animator);
}

namespace {
// One slot per world, holding a plain pointer: the installer keeps ownership and must keep the
// object alive while it is installed. Users here test it for null and skip the work that needs it.
engine::WorldLocal<ICharacterAnimatorEventActions*> installedActions;
}  // namespace

ICharacterAnimatorEventActions* ICharacterAnimatorEventActions::installed() { return installedActions.Get(); }
void ICharacterAnimatorEventActions::Install(ICharacterAnimatorEventActions* actions) { installedActions.Get() = actions; }

// Rebuilds the lookup table from the configured list. When two setups share an identifier the
// later one wins, and changes made to the list afterwards have no effect until this runs again.
void CharacterAnimatorEventHandler::Awake() {
  objectActivationSetupDict_.clear();
  for (const ObjectActivationSetup& setup : objectActivationSetups)
    objectActivationSetupDict_[setup.objectIdentifier] = setup.objectToActivate;
}

engine::Transform* CharacterAnimatorEventHandler::rootTransform() const {
  engine::Transform* r = root.Get();
  return r ? r : transform();
}

// The root's object is asked first and the handler's own object second, so a handler placed on a
// child can still reach components on the character's root. With no root set, both lookups go to
// the same object.
template <class I>
I* CharacterAnimatorEventHandler::Find() const {
  engine::Transform* r = rootTransform();
  I* found = r ? r->gameObject()->GetComponent<I>() : nullptr;
  return found ? found : gameObject()->GetComponent<I>();
}

ISoldierIdentity* CharacterAnimatorEventHandler::identity() const { return Find<ISoldierIdentity>(); }

// An object without an identity counts as having authority, yet isLocalPlayer is false for it. In
// the audio branch it therefore skips both the distance and the team test and plays with
// audioPriorityForMine.
bool CharacterAnimatorEventHandler::hasAuthority() const {
  ISoldierIdentity* id = identity();
  return !id || id->hasAuthority();
}

bool CharacterAnimatorEventHandler::isLocalPlayer() const {
  ISoldierIdentity* id = identity();
  return id && id->isLocalPlayer();
}

ISoldierWeapon* CharacterAnimatorEventHandler::currentWeapon() const {
  ISoldierWeaponOwner* owner = Find<ISoldierWeaponOwner>();
  return owner ? owner->currentWeapon() : nullptr;
}

void CharacterAnimatorEventHandler::TriggerEvent(const engine::StateSnapshot& state, int layerIndex,
                                                 const CharacterAnimatorEvent& event) {
  (void)state, (void)layerIndex;
  const bool client = engine::NetworkClient::active();
  if (event.clientOnly && !client) return;
  using E = CharacterAnimatorEvent;
  const std::string_view id = event.eventIdentity;
  ICharacterAnimatorEventActions* actions = ICharacterAnimatorEventActions::installed();

  // Every identity listed here needs its own branch below. The final else serves both showing and
  // hiding, so an identity added only to this list would hide the magazine.
  const bool magazine = id == E::mountMagazineToWeapon || id == E::mountMagazineToSecondaryHand ||
                        id == E::mountMagazineToWeaponSmoothly || id == E::mountMagazineToSecondaryHandSmoothly ||
                        id == E::dropMagazine || id == E::showMagazine || id == E::hideMagazine;
  if (magazine) {
    // Off a client the weapon is taken as null, which ends all magazine events there; a character
    // without a weapon leaves by the same return.
    ISoldierWeapon* weapon = client ? currentWeapon() : nullptr;
    if (!weapon) return;
    if (id == E::mountMagazineToWeapon) weapon->MountMagazineToWeapon();
    else if (id == E::mountMagazineToSecondaryHand) weapon->MountMagazineToSecondaryHand();
    else if (id == E::mountMagazineToWeaponSmoothly) weapon->MountMagazineToWeaponSmoothly(event.smoothTime);
    else if (id == E::mountMagazineToSecondaryHandSmoothly) weapon->MountMagazineToSecondaryHandSmoothly(event.smoothTime);
    else if (id == E::dropMagazine) weapon->DropMagazine(event.magazineDropVelocity);
    else weapon->ShowMagazine(id == E::showMagazine);
  } else if (id == E::objectActivation) {
    if (!client) return;
    auto it = objectActivationSetupDict_.find(event.objectIdentifier);
    if (it == objectActivationSetupDict_.end()) return;
    if (engine::GameObject* object = it->second.Get()) object->SetActive(event.activateObject);
  } else if (id == E::spawnObjectFromPool) {
    // Unlike the branches around it, this one and the projectile one test neither client nor
    // server, so the actions object is called on whichever side the event fires.
    if (actions) actions->SpawnObjectFromPool(*this, event);
  } else if (id == E::fireProjectile) {
    if (actions) actions->FireProjectile(*this, event);
  } else if (id == E::playAudio) {
    if (!client || !actions) return;
    engine::Transform* r = rootTransform();
    // A limit of 0 or less means no limit, and a character with authority is heard at any
    // distance. With a limit of 30, a sound 30 away still plays and one at 31 does not; without a
    // camera a limited sound stays silent.
    if (event.leastDistanceToPlayAudio > 0 && !hasAuthority()) {
      engine::Transform* camera = PlayerReferences::cameraRig();
      if (!camera) return;
      if (engine::Vector3::Distance(camera->position(), r->position()) > event.leastDistanceToPlayAudio) return;
    }
    ISoldierIdentity* team = identity();
    // The team filter spares the local player's own character. Team 0, also used when there is no
    // local player or it has no identity, is nobody's ally. For a character of team 2, a listener
    // of team 2 hears Allies sounds but not Emenies ones, while a listener of team 0 or 1 hears
    // the reverse.
    if (!isLocalPlayer() && team) {
      engine::GameObject* local = PlayerReferences::localPlayer();
      ISoldierIdentity* mine = local ? local->GetComponent<ISoldierIdentity>() : nullptr;
      const int8_t myTeam = mine ? mine->GetTeamID() : 0;
      if (event.audioTarget == AudioTarget::Emenies && myTeam != 0 && myTeam == team->GetTeamID()) return;
      if (event.audioTarget == AudioTarget::Allies && (myTeam == 0 || myTeam != team->GetTeamID())) return;
    }
    actions->PlayAudio(*this, event, hasAuthority() ? audioPriorityForMine : audioPriorityForOther);
  } else if (id == E::spawnCustom) {
    // Runs on the server only, so an event that is also marked clientOnly gets here just where
    // client and server are active in one process.
    if (engine::NetworkServer::active() && actions) actions->SpawnCustom(*this, event);
  } else if (id == E::flexibleSpawn) {
    if (engine::NetworkServer::active() && actions) actions->FlexibleSpawn(*this, event);
  }
  // Any other identity does nothing.
}

void CharacterAnimatorEventSMB::DeclareFields(engine::Fields<CharacterAnimatorEventSMB>& f) {
  f.Field("clientOnly", &CharacterAnimatorEventSMB::clientOnly).Field("events", &CharacterAnimatorEventSMB::events);
}

void CharacterAbsoluteAnimatorEventSMB::DeclareFields(engine::Fields<CharacterAbsoluteAnimatorEventSMB>& f) {
  f.Field("clientOnly", &CharacterAbsoluteAnimatorEventSMB::clientOnly)
      .Field("events", &CharacterAbsoluteAnimatorEventSMB::events);
}

void CharacterSoundEventSMB::DeclareFields(engine::Fields<CharacterSoundEventSMB>& f) {
  using T = CharacterSoundEventSMB;
  f.Field("clientOnly", &T::clientOnly)
      .Field("events", &T::events)
      .Field("triggerProbability", &T::triggerProbability)
      .Field("sounds", &T::sounds)
      .Field("audioClips", &T::audioClips)
      .Field("leastDistance", &T::leastDistance)
      .Field("selfPriority", &T::selfPriority)
      .Field("othersPriority", &T::othersPriority);
}

// The event only supplies the moment; what is played comes from the behaviour's own fields. A
// camera is required even for a character with authority, whose sounds skip the distance test.
void CharacterSoundEventSMB::OnTriggerEvent(CharacterAnimatorEventHandler& handler, const engine::StateSnapshot& state,
                                            int layerIndex, const CharacterAnimatorEvent& event) {
  (void)state, (void)layerIndex, (void)event;
  engine::Transform* camera = PlayerReferences::cameraRig();
  if (!engine::NetworkClient::active() || !camera) return;
  // One roll decides for the whole set of sounds: at 0.25 about three triggers in four play
  // nothing at all.
  if (!(engine::Random::value() < triggerProbability)) return;
  const engine::Vector3 position = handler.transform()->position();
  const bool mine = handler.hasAuthority();
  // The comparison is strict, so a leastDistance of 0 silences every character without authority,
  // whereas in TriggerEvent a 0 lifts the limit.
  if (!mine && !(engine::Vector3::Distance(camera->position(), position) < leastDistance)) return;
  const uint32_t priority = mine ? selfPriority : othersPriority;
  const float volume = Utilities::AudioSetting::soundEffectVolume();
  // Every named sound is played, not one picked from the list. Without installed actions these are
  // skipped, but the clips below still play, as they do not go through that object.
  if (ICharacterAnimatorEventActions* actions = ICharacterAnimatorEventActions::installed())
    for (const std::string& sound : sounds) actions->PlaySound(sound, position, volume, priority);
  audioClips.PlayRandom(position, volume, priority);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AnimatorEventSMB)
KORVANE_DEFINE_TYPE(Korvane::CharacterAnimatorEventHandler)
KORVANE_DEFINE_TYPE(Korvane::CharacterAnimatorEventSMB)
KORVANE_DEFINE_TYPE(Korvane::CharacterAbsoluteAnimatorEventSMB)
KORVANE_DEFINE_TYPE(Korvane::CharacterSoundEventSMB)
