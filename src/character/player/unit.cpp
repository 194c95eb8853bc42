/*
 * Keeps each world's list of enabled units and its local player, and drives a unit's markers,
 * visibility, layers and death effects from them. OnEnable and OnDisable keep the unit in the
 * registry and the team lists; Start then records the local player and refreshes the markers and
 * layers that depend on who that is. Marker code compares teams with the recorded local player,
 * and enemy markers also run on a timer that must be polled through UpdateMapMarker.
 */
#include "character/player/unit.h"

#include "character/player/unit_indication.h"

#include <algorithm>
#include <cctype>

#include "engine/core/time.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/render/renderer.h"
#include "foundation/material_effects.h"
#include "foundation/render_queue_helper.h"

namespace Korvane {

namespace {

// The list holds raw pointers, which stay valid because OnDisable takes a unit out. The two single
// units are Refs and read null once their object is destroyed.
struct Registry {
  std::vector<Unit*> units;
  engine::Ref<Unit> mine;
  engine::Ref<Unit> localPlayerInstance;
};

engine::WorldLocal<Registry> registry;
engine::WorldLocal<UnitTeamLists> teamLists;

// Finds "chest" anywhere in the name, ignoring case: in "UpperChest" (10 letters) the last start
// tried is 5, and it matches there. Names shorter than five letters fail at once.
bool NameHasChest(const std::string& name) {
  static constexpr std::string_view kChest = "chest";
  if (name.size() < kChest.size()) return false;
  for (std::size_t i = 0; i + kChest.size() <= name.size(); ++i) {
    std::size_t j = 0;
    while (j < kChest.size() &&
           std::tolower(static_cast<unsigned char>(name[i + j])) == static_cast<unsigned char>(kChest[j]))
      ++j;
    if (j == kChest.size()) return true;
  }
  return false;
}

}  // namespace

UnitTeamLists& UnitTeamLists::Current() { return teamLists.Get(); }

const std::vector<Unit*>& Unit::units() { return registry.Get().units; }
Unit* Unit::mine() { return registry.Get().mine.Get(); }
void Unit::SetMine(Unit* unit) { registry.Get().mine = engine::Ref<Unit>(unit); }
Unit* Unit::localPlayerInstance() { return registry.Get().localPlayerInstance.Get(); }

bool Unit::RunsClient() {
  // The last term covers a process with no networking at all, which counts as a client; only an
  // active server without a local client gives false.
  return engine::NetworkClient::active() || engine::NetworkServer::localClientActive() ||
         !engine::NetworkServer::active();
}

engine::NetworkIdentity* Unit::networkIdentity() {
  // The flag, not the reference, marks the search as done, so a unit without an identity doesn't
  // search again on each call. An identity added after the first call is not noticed.
  if (!networkIdentityLooked_) {
    networkIdentity_ = engine::Ref<engine::NetworkIdentity>(GetComponent<engine::NetworkIdentity>());
    networkIdentityLooked_ = true;
  }
  return networkIdentity_.Get();
}

bool Unit::hasAuthority() {
  engine::NetworkIdentity* identity = networkIdentity();
  return identity ? identity->hasAuthority() : true;
}
bool Unit::isLocalPlayer() {
  engine::NetworkIdentity* identity = networkIdentity();
  return identity && identity->isLocalPlayer();
}
bool Unit::isServer() {
  engine::NetworkIdentity* identity = networkIdentity();
  return identity && identity->isServer();
}
bool Unit::isClient() {
  engine::NetworkIdentity* identity = networkIdentity();
  return identity && identity->isClient();
}

void Unit::Awake() {
  mapMarker_ = engine::Ref<MapMarker>(GetComponent<MapMarker>());
  // Leaves the first showing of the marker to RefreshMapMarkers and UpdateMapMarker, which know
  // whether the unit is friend or foe.
  if (MapMarker* marker = mapMarker_.Get()) marker->activateOnStart = false;
}

void Unit::OnEnable() {
  registry.Get().units.push_back(this);
  UnitTeamLists& teams = teamLists.Get();
  if (teams.exists()) teams.add(*this, GetTeamID());
}

void Unit::OnDisable() {
  std::vector<Unit*>& list = registry.Get().units;
  auto it = std::find(list.begin(), list.end(), this);
  if (it != list.end()) list.erase(it);
  UnitTeamLists& teams = teamLists.Get();
  // remove is tested by itself, since exists() looks only at add.
  if (teams.remove) teams.remove(*this, GetTeamID());
}

void Unit::Start() {
  const bool local = isLocalPlayer();
  if (RunsClient()) {
    // Must come before RefreshMapMarkers, which reads it. Units that started earlier had their
    // markers hidden for want of a local player; this refresh walks the whole registry and sets
    // them up.
    if (local) registry.Get().localPlayerInstance = engine::Ref<Unit>(this);
    RefreshMapMarkers();
    RefreshRenderersLayer();
  }
  if (local) SetMine(this);
}

void Unit::InvokeOnRespawn() {
  for (const auto& handler : materialEffectHandlers)
    if (MaterialEffectHandler* h = handler.Get()) h->Reset();
}

void Unit::InvokeOnDie(IDamageDealer* killer) {
  // Subscribers run before the effects start, so what they switch off or disable is skipped by the
  // check below.
  onDie.Invoke(killer);
  for (const auto& handler : materialEffectHandlers) {
    MaterialEffectHandler* h = handler.Get();
    if (h && h->enabled() && h->gameObject()->activeInHierarchy()) h->Play("Die");
  }
}

int Unit::GetRendererLayer() { return isLocalPlayer() ? localPlayerRenderingLayer : nonLocalPlayerRenderingLayer; }

void Unit::SetVisibility(bool value) {
  visible = value;
  for (const auto& ref : visibleObject) {
    engine::GameObject* object = ref.Get();
    // Objects already in the wanted state are left alone, so repeated calls cost little.
    if (object && object->activeSelf() != value) object->SetActive(value);
  }
}

engine::Vector3 Unit::GetPosition() const { return Component::transform()->position(); }
engine::Vector3 Unit::GetPosition(IUnitTracker*, bool) const { return GetPosition(); }
engine::Vector3 Unit::GetPosition(IUnitTracker*, engine::Vector3) const { return GetPosition(); }

EnvDataset* Unit::GetEnvironmentDataset(std::string_view identifier) const {
  // An unset probe, or a component that doesn't implement the interface, casts to null and yields
  // no dataset.
  auto* probe = dynamic_cast<IEnvironmentDataProbe*>(dataProbe.Get());
  return probe ? probe->GetDataset(identifier) : nullptr;
}

bool Unit::IsAllyOfLocalPlayer(const Unit& local) const {
  const std::int8_t team = local.GetTeamID();
  // Team 0 is ruled out first, otherwise two units without a team would count as allies: 0 against
  // 0 gives false, 2 against 2 gives true.
  return team != 0 && team == GetTeamID();
}

void Unit::RefreshMapMarkers() {
  if (!RunsClient()) return;
  Unit* local = localPlayerInstance();
  for (Unit* unit : registry.Get().units) {
    MapMarker* marker = unit->mapMarker();
    if (!marker) continue;
    if (!local) {
      // Without a local player there is no side to take, so every marker is hidden.
      marker->SetActive(false);
    } else if (unit == local) {
      // The local player's own marker is left as it is.
      continue;
    } else if (unit->IsAllyOfLocalPlayer(*local)) {
      // This unit's configurations, not the marked unit's: whoever refreshes decides the look.
      marker->LoadMapMarkerConfigFromDatabase(allianceMapMarkerPrefab);
      marker->SetActive(true);
    } else {
      // Only the look is loaded for an enemy. Whether it shows is decided by the timer in
      // UpdateMapMarker.
      marker->LoadMapMarkerConfigFromDatabase(enemyMapMarkerPrefab);
    }
  }
}

void Unit::UpdateMapMarker() {
  if (!RunsClient()) return;
  Unit* local = localPlayerInstance();
  MapMarker* marker = mapMarker();
  if (!local || local == this || !marker || IsAllyOfLocalPlayer(*local)) return;
  // With the default 3 seconds, an activation at time 10 shows the marker until just before 13.
  // The marker changes only when this method runs, so it has to be called regularly.
  marker->SetActive(engine::Time::time() < activeEnemyMapMarkerTimer_);
}

void Unit::ActivateEnemyMapMarker() {
  if (!RunsClient()) return;
  // A further activation restarts the period from now and does not add to what is left.
  activeEnemyMapMarkerTimer_ = engine::Time::time() + enemyMapMarkerActiveDuration;
}

void Unit::UpdateVisibility() {
  if (hasAuthority()) {
    // Applied on each call without looking at `visible`, so an object of an owned unit that was
    // switched off elsewhere comes back on. For other units the objects are touched only when the
    // answer changes.
    SetVisibility(true);
    return;
  }
  const bool should = ShouldBeVisible();
  if (should != visible) SetVisibility(should);
}

// Has no client check of its own; Start calls it only where a client runs. Renderers destroyed
// since they were collected read null and are skipped.
void Unit::RefreshRenderersLayer() {
  const int layer = GetRendererLayer();
  engine::Transform* anchor = GetProbeAnchor();
  for (const auto& ref : unitRenderers) {
    engine::Renderer* renderer = ref.Get();
    if (!renderer) continue;
    renderer->gameObject()->SetLayer(layer);
    renderer->SetProbeAnchor(anchor);
  }
}

void Unit::RefreshRenderersLayer(engine::Transform* root) {
  if (!RunsClient() || !root) return;
  if (probeAnchor.Get()) RendererUtility::SetRenderersLayer(root, GetRendererLayer(), GetProbeAnchor());
  else RendererUtility::SetRenderersLayer(root, GetRendererLayer());
}

void Unit::OnBeforeSerialize() {
  std::vector<engine::Renderer*> renderers;
  GetComponentsInChildren(renderers, true);
  // Both lists are rebuilt from the children each time, so entries added by hand don't survive
  // storing.
  unitRenderers.clear();
  for (engine::Renderer* r : renderers) unitRenderers.emplace_back(r);
  std::vector<MaterialEffectHandler*> handlers;
  GetComponentsInChildren(handlers, true);
  materialEffectHandlers.clear();
  for (MaterialEffectHandler* h : handlers) materialEffectHandlers.emplace_back(h);
  // An anchor that is already set is kept. Otherwise the first child whose name contains "chest"
  // is taken, and with no such child the anchor stays empty.
  if (autoFindProbeAnchor && !probeAnchor.Get()) {
    std::vector<engine::Transform*> transforms;
    GetComponentsInChildren(transforms, false);
    for (engine::Transform* t : transforms)
      if (NameHasChest(t->gameObject()->name())) {
        probeAnchor = engine::Ref<engine::Transform>(t);
        break;
      }
  }
}

void Unit::DeclareFields(engine::Fields<Unit>& f) {
  f.Field("dataProbe", &Unit::dataProbe)
      .Field("enemyMapMarkerActiveDuration", &Unit::enemyMapMarkerActiveDuration)
      .Field("allianceMapMarkerPrefab", &Unit::allianceMapMarkerPrefab)
      .Field("enemyMapMarkerPrefab", &Unit::enemyMapMarkerPrefab)
      .Field("visibleObject", &Unit::visibleObject)
      .Field("autoFindProbeAnchor", &Unit::autoFindProbeAnchor)
      .Field("probeAnchor", &Unit::probeAnchor)
      .Field("nonLocalPlayerRenderingLayer", &Unit::nonLocalPlayerRenderingLayer)
      .Field("localPlayerRenderingLayer", &Unit::localPlayerRenderingLayer)
      .Field("unitRenderers", &Unit::unitRenderers)
      .Field("materialEffectHandlers", &Unit::materialEffectHandlers);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Unit)
// Beside the unit's: every program that loads unit templates knows the component they carry.
KORVANE_DEFINE_TYPE(Korvane::HealthIndication)
