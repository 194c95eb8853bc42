#pragma once
// The hub's ways into cooperative play by walking: WarningAreaNotice is a trigger zone at the
// border of the cooperative area: the local player's avatar walking in stops any walk to a
// place at once and opens the cooperative map panel; PvEUITrigger is a spot that opens the
// same panel when used. Both are also places a walk may end at (their Interact opens the
// panel alone).
//
// The cooperative screens and the team sit above the hub's objects; the client fills
// HubCooperativeServices.

#include <cstdint>
#include <functional>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/world_local.h"
#include "engine/physics/physics.h"
#include "safezone/interactable.h"

namespace Korvane {

// The cooperative map a zone or spot opens: 0 the normal stages, 1 the raid boss.
enum class HubCooperativeMap : std::int32_t { Normal = 0, RaidBoss = 1 };

struct HubCooperativeServices {
  // Opens the cooperative map panel on that map.
  std::function<void(HubCooperativeMap)> openPVEPanel;
  // The cooperative screen is already open.
  std::function<bool()> isPVEOpen;
  // The player is in a team and not its leader (such a player does not choose the stage).
  std::function<bool()> isTeamMemberNotLeader;

  static HubCooperativeServices& Current() { return current_.Get(); }
  // The panel opens unless the player follows a leader or it is open already.
  static void OpenMapPanel(HubCooperativeMap map);

 private:
  static inline engine::WorldLocal<HubCooperativeServices> current_;
};

class WarningAreaNotice : public engine::Behaviour, public IInteractable, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(WarningAreaNotice, engine::Behaviour, "Korvane.WarningAreaNotice")

 public:
  HubCooperativeMap mapType = HubCooperativeMap::Normal;

  void OnTriggerEnter(engine::Collider* other) override;
  void Interact() override;

  static void DeclareFields(engine::Fields<WarningAreaNotice>& f) { f.Field("mapType", &WarningAreaNotice::mapType); }
};

class PvEUITrigger : public InteractableLocal {
  KORVANE_DECLARE_TYPE(PvEUITrigger, InteractableLocal, "Korvane.PvEUITrigger")

 public:
  HubCooperativeMap mapType = HubCooperativeMap::Normal;

  // Only once the local avatar is there.
  void Interact() override;
  void InteractVirtual() override { Interact(); }

  static void DeclareFields(engine::Fields<PvEUITrigger>& f) { f.Field("mapType", &PvEUITrigger::mapType); }
};

}  // namespace Korvane
