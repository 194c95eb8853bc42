#pragma once
// Dropped ammunition: packs that lie on the ground for a while, are seen by one team only
// and refill the magazines and grenades of a player who walks into them. The game server
// owns them: it sets them down on the ground, spawns them on every client and destroys them
// when they expire, when a player took one or when the match restarts.
//
// Dropping one (the public face, for the death of a player or a computer-driven unit):
//
//   DroppedAmmoManager::DropForKill(deathPosition, killerTeamID);
//       // two magazines for each gun, no grenades, seen by the killer's team; nothing
//       // without a manager in the scene. The server places it, a client asks the server
//       // (message 6002). A suicide drops nothing: the caller does not call it then.
//
// Messages, client to server on channel 0: 6002 drop (position as 3 floats, the team byte,
// then primary and secondary magazines and grenades, each a packed unsigned 32-bit) and
// 6001 destroy (the pack's network identity as a packed netId). The server checks no team
// on 6001: a pack may be taken by whoever touches it, and a 6001 for a pack that does not
// exist does nothing.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "engine/net/network_behaviour.h"
#include "engine/physics/physics.h"

namespace Korvane {

class AmmoItem;
class DroppedAmmo;
class SoundItem;
class WeaponWithAttachments;

class DroppedAmmoManager : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(DroppedAmmoManager, engine::NetworkBehaviour, "Korvane.DroppedAmmoManager")

 public:
  static constexpr std::int16_t kDestroyMsgType = 6001;
  static constexpr std::int16_t kDropMsgType = 6002;

  // The scene's manager of the current world, or null.
  static DroppedAmmoManager* instance();
  // A player or unit killed by another at `position`: a pack for the killer's team.
  static void DropForKill(engine::Vector3 position, std::uint8_t killerTeamID);

  std::string droppedAmmoTemplateID = "DroppedAmmo";
  std::string droppedGrenadeTemplateID = "DroppedGrenade";
  float checkGroundOffset = 1;
  float checkGroundDistance = 3;
  int groundLayer = engine::Physics::DefaultRaycastLayers;

  // The server places the pack; a client sends the request.
  void RequestDropAmmo(engine::Vector3 position, std::uint8_t observableTeam, std::uint32_t primaryClipAmount,
                       std::uint32_t secondaryClipAmount, std::uint32_t grenadeAmount);
  // Server only (null elsewhere): the new pack on the ground below `position`, spawned on
  // every client; null when no ground lies within checkGroundDistance of a point
  // checkGroundOffset above it, the template has no DroppedAmmo, or 256 packs already lie about.
  DroppedAmmo* SyncDropAmmo(engine::Vector3 position, std::uint8_t observableTeam, std::uint32_t primaryClipAmount,
                            std::uint32_t secondaryClipAmount, std::uint32_t grenadeAmount);
  // Client: asks the server to destroy a pack.
  void RequestDestroyAmmo(engine::NetworkIdentity* identity);
  // Server only; nothing for none or a pack this manager did not place.
  void SyncDestroyDropped(engine::NetworkIdentity* identity);
  void SyncDestroyDropped(std::uint32_t netId);
  // Server only: every pack (a match restart).
  void SyncDestroyAllDropped();
  const std::set<std::uint32_t>& droppedAmmos() const { return droppedAmmos_; }

  void OnStartServer() override;

  static void DeclareFields(engine::Fields<DroppedAmmoManager>& f) {
    f.Field("droppedAmmoTemplateID", &DroppedAmmoManager::droppedAmmoTemplateID)
        .Field("droppedGrenadeTemplateID", &DroppedAmmoManager::droppedGrenadeTemplateID)
        .Field("checkGroundOffset", &DroppedAmmoManager::checkGroundOffset)
        .Field("checkGroundDistance", &DroppedAmmoManager::checkGroundDistance)
        .Field("groundLayer", &DroppedAmmoManager::groundLayer);
  }

 protected:
  void Awake() override;
  // A match restart clears every pack.
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  std::set<std::uint32_t> droppedAmmos_;
  engine::EventToken restartToken_{};
  bool subscribed_ = false;
};

class DroppedAmmo : public engine::NetworkBehaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(DroppedAmmo, engine::NetworkBehaviour, "Korvane.DroppedAmmo")

 public:
  // Plays a pick-up sound two-dimensionally at the sound-effect volume; the audio side sets it.
  static void SetPickupSoundPlayer(std::function<void(const SoundItem&)> player);

  engine::Ref<engine::GameObject> content;
  std::int32_t pickupSound = -1;  // a sound item's identifier; negative: none
  float destroyAfter = 20;

  std::uint8_t observableTeam() const { return observableTeam_; }
  std::uint32_t primaryClipAmount() const { return primaryClipAmount_; }
  std::uint32_t secondaryClipAmount() const { return sceondaryClipAmount_; }
  std::uint32_t grenadeAmount() const { return grenadeAmount_; }
  float destroyTime() const { return destroyTime_; }

  void Setup(std::uint8_t observableTeam, std::uint32_t primaryClipAmount, std::uint32_t secondaryClipAmount,
             std::uint32_t grenadeAmount);
  // This peer only.
  void HideLocally();
  // A gun's magazine capacity at its level and with its attachments, and its ammunition;
  // 0 and null for anything else.
  static int GetAmmoClipSize(const WeaponWithAttachments& weapon, const AmmoItem*& ammo);

  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader& reader, bool initialState) override;
  void OnTriggerEnter(engine::Collider* other) override;

  static void DeclareFields(engine::Fields<DroppedAmmo>& f) {
    f.Field("content", &DroppedAmmo::content)
        .Field("pickupSound", &DroppedAmmo::pickupSound)
        .Field("destroyAfter", &DroppedAmmo::destroyAfter);
  }

 private:
  std::uint8_t observableTeam_ = 0;
  std::uint32_t primaryClipAmount_ = 0;
  std::uint32_t sceondaryClipAmount_ = 0;
  std::uint32_t grenadeAmount_ = 0;
  float destroyTime_ = 0;
};

}  // namespace Korvane
