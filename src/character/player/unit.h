#pragma once
// Unit: the base of every character that takes part in a match or in the safe zone (the
// player soldier, the hub avatar, computer-driven soldiers, monsters). It keeps the world's
// registry of enabled units (in the order they were enabled) and the local player's unit
// (`mine`), joins the match's team lists, shows its map marker as the local player's
// friend or foe, switches remote models on and off, and puts its renderers on the layer
// that tells the local player apart from the others.
//
// Derived kinds supply the team identifier and the health component and refine positions,
// death, invulnerability, visibility and relationship.
//
// A process "runs a client" unless it runs a server without any client (a dedicated game
// server); map markers and the layer of renderers under a given transform are a client's
// business only. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "character/player/map_marker.h"
#include "character/player/unit_interfaces.h"

namespace engine {
class Renderer;
}

namespace Korvane {

class Health;         // the combat code's health component
class IDamageDealer;  // the combat code's dealer of damage
class MaterialEffectHandler;
class Unit;

// Where units join the match's team lists: the match fills it while its team manager lives
// and empties it when that goes. Empty (scenes without teams): units skip the team lists.
struct UnitTeamLists {
  std::function<void(Unit& unit, std::int8_t teamID)> add;
  std::function<void(Unit& unit, std::int8_t teamID)> remove;
  bool exists() const { return static_cast<bool>(add); }
  static UnitTeamLists& Current();
};

class Unit : public engine::Behaviour, public virtual ITeamIdentity, public IUnitTarget, public IUnitObstacle {
  KORVANE_DECLARE_TYPE(Unit, engine::Behaviour, "Korvane.Unit")

 public:
  static constexpr float kDefaultEnemyMarkerSeconds = 3;

  // ---- set with the content
  engine::Ref<engine::Component> dataProbe;  // an IEnvironmentDataProbe, or none
  float enemyMapMarkerActiveDuration = kDefaultEnemyMarkerSeconds;
  // Marker template ids in the map's template database (-1: none).
  int32_t allianceMapMarkerPrefab = -1;
  int32_t enemyMapMarkerPrefab = -1;
  std::vector<engine::Ref<engine::GameObject>> visibleObject;
  bool autoFindProbeAnchor = true;
  engine::Ref<engine::Transform> probeAnchor;
  int nonLocalPlayerRenderingLayer = 8;
  int localPlayerRenderingLayer = 15;
  // Collected when the content is stored (OnBeforeSerialize), inactive ones included.
  std::vector<engine::Ref<engine::Renderer>> unitRenderers;
  std::vector<engine::Ref<MaterialEffectHandler>> materialEffectHandlers;

  // ---- run-time state
  // Raised by InvokeOnDie with the killer (null when none).
  engine::Event<IDamageDealer*> onDie;
  bool visible = false;
  MapMarker* mapMarker() const { return mapMarker_.Get(); }
  float activeEnemyMapMarkerTimer() const { return activeEnemyMapMarkerTimer_; }
  void SetActiveEnemyMapMarkerTimer(float until) { activeEnemyMapMarkerTimer_ = until; }

  // ---- the world's units
  static const std::vector<Unit*>& units();
  // The local player's unit; null before it starts and once it is destroyed.
  static Unit* mine();
  static void SetMine(Unit* unit);
  // The local player's unit as the map markers know it (a client's, set with mine).
  static Unit* localPlayerInstance();
  // Whether this process runs a client (a phone or a host), or only a server.
  static bool RunsClient();

  // ---- the network identity (looked up on first use); without one the unit is this
  // process's own: hasAuthority reads true, the others false.
  engine::NetworkIdentity* networkIdentity() override;
  bool hasAuthority();
  bool isLocalPlayer();
  bool isServer();
  bool isClient();

  // ---- the kind's own answers
  std::int8_t GetTeamID() const override = 0;
  virtual std::string GetName() const { return {}; }
  bool IsPlayer() const override { return false; }
  virtual IUnitTarget* GetTarget() const { return nullptr; }
  virtual void InvokeOnRespawn();
  virtual void InvokeOnDie(IDamageDealer* killer);
  virtual int GetRendererLayer();
  virtual engine::Transform* GetProbeAnchor() const { return probeAnchor.Get(); }
  virtual bool ShouldBeVisible() { return true; }
  virtual void SetVisibility(bool value);
  virtual Health* GetHealthComp() = 0;
  engine::Vector3 GetPosition() const override;
  engine::Vector3 GetPosition(IUnitTracker* tracker, bool forceExact) const override;
  engine::Vector3 GetPosition(IUnitTracker* tracker, engine::Vector3 suspectedPos) const override;
  float GetAimablePointOffset(bool) const override { return 0; }
  float GetVisionOffset(bool) const override { return 0; }
  engine::Vector3 GetObstaclePosition() const override { return GetPosition(); }
  float GetObstacleSpread() const override { return 0; }
  bool IsDead() const override { return false; }
  bool IsInvulnerable() const override { return false; }
  virtual bool IsVisible() const { return visible; }
  virtual bool IsObserved() const { return true; }
  virtual Relationship GetRelationship() const { return Relationship::Neutral; }
  // Before the content is stored: collects renderers and effect handlers and finds the
  // probe anchor; after it is loaded: nothing.
  virtual void OnBeforeSerialize();
  virtual void OnAfterDeserialize() {}

  EnvDataset* GetEnvironmentDataset(std::string_view identifier) const override;
  engine::Transform* transform() const override { return Component::transform(); }

  // ---- markers (clients only; elsewhere they do nothing)
  // Sets up the marker of every registered unit for the local player's team.
  void RefreshMapMarkers();
  // Shows an enemy's marker while its timer runs.
  void UpdateMapMarker();
  // Shows this unit to its enemies for enemyMapMarkerActiveDuration from now.
  void ActivateEnemyMapMarker();

  // Units under this process's authority are always shown; others follow ShouldBeVisible.
  void UpdateVisibility();
  void RefreshRenderersLayer();
  // Clients only: every renderer under `root`, inactive ones included.
  void RefreshRenderersLayer(engine::Transform* root);

  static void DeclareFields(engine::Fields<Unit>& f);

 protected:
  Unit() = default;
  // Derived kinds that override these call the base first.
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool IsAllyOfLocalPlayer(const Unit& local) const;

  engine::Ref<MapMarker> mapMarker_;
  engine::Ref<engine::NetworkIdentity> networkIdentity_;
  bool networkIdentityLooked_ = false;
  float activeEnemyMapMarkerTimer_ = 0;
};

}  // namespace Korvane
