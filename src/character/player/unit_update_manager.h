#pragma once
// Units on the level-of-detail scheduler: each character controller asks its manager for
// one update a frame, and the manager hands the levels with the shortest intervals to the
// units that matter most. On a process that runs a client that is nearness to the camera;
// on a process that runs only a server, nearness to the unit's own target (a unit without
// a target comes last).
//
// Managers may carry an identifier for controllers to find them by; a controller whose
// identifier is empty or unknown gets the manager created last.

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "character/player/unit.h"
#include "foundation/update_manager.h"

namespace Korvane {

class UnitUpdateRequest final : public QeOptimization::UpdateRequest<UnitUpdateRequest> {
 public:
  float priority = 0;  // smaller is handled first
  QeOptimization::UpdateHandlerRef updateHandler;

  template <class TController>
    requires std::is_base_of_v<Unit, TController> && std::is_base_of_v<QeOptimization::IUpdateHandler, TController>
  void Setup(TController* unit) {
    updateHandler = QeOptimization::UpdateHandlerRef(unit);
    priority = PriorityOf(*unit);
  }
  // Ascending priority; a not-a-number priority ranks first.
  int CompareTo(const UnitUpdateRequest& other) const override;
  QeOptimization::UpdateHandlerRef GetUpdateHandler() const override { return updateHandler; }
  void Reset() override;

  // The squared distance that ranks this unit (see the top of this header).
  static float PriorityOf(const Unit& unit);
  // The camera the client ranks by; its controller sets it (null: priority 0 for all).
  static void SetCamera(engine::Transform* camera);
  static engine::Transform* camera();
};

// Time lost to coarse updates, folded back gradually: at a level above 0, after an earlier
// update, the drift (time since that update less deltaTime) accumulates in timeCorrection,
// bounded by maxFactor × deltaTime, and a share of it (speed × deltaTime, within the same
// bound) is added to this update's time step. Returns the corrected time step.
float ApplyUpdateTimeCorrection(float deltaTime, int lod, float now, std::optional<float> lastUpdateTime,
                                float& timeCorrection, float maxFactor, float speed);

class UnitUpdateManager final
    : public QeOptimization::UpdateManager<UnitUpdateManager, UnitUpdateRequest> {
  // After the units' own per-frame step, which asks for this frame's update (and turns the
  // animator off until an update turns it on): the updates are handled in the same frame.
  KORVANE_DECLARE_TYPE(UnitUpdateManager, engine::Behaviour, "Korvane.UnitUpdateManager", engine::ExecutionOrder(1000))

 public:
  std::string identifier;

  // The manager registered under that identifier, else the one created last.
  static UnitUpdateManager* GetManager(std::string_view identifier);

  // One update for the controller this frame, at the target level or the next one with room.
  template <class TController>
    requires std::is_base_of_v<Unit, TController> && std::is_base_of_v<QeOptimization::IUpdateHandler, TController>
  void RegisterUnitUpdate(TController* unit, bool cancelExistingUpdate, int targetLodLevel) {
    UnitUpdateRequest* request = UnitUpdateRequest::Obtain();
    request->Setup(unit);
    RegisterUpdate(request, cancelExistingUpdate, targetLodLevel, false);
  }

  static void DeclareFields(engine::Fields<UnitUpdateManager>& f);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Korvane
