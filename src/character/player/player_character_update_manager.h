/*
 * Orders characters waiting for an update by how near the camera they are. RegisterUpdate obtains
 * a request, Setup fills it in, and the base scheduler takes it from there, with CompareTo for the
 * ranking and GetUpdateHandler to reach the character.
 */
#pragma once
// A level-of-detail scheduler for player characters ranked by their squared distance to a
// camera position given with each request (0 without one, so that all rank alike).

#include <optional>

#include "engine/math/vector3.h"
#include "foundation/update_manager.h"

namespace Korvane {

class PlayerCharacterUpdateRequest final : public QeOptimization::UpdateRequest<PlayerCharacterUpdateRequest> {
 public:
  float distanceToCamera = 0;  // squared
  QeOptimization::UpdateHandlerRef updateHandler;

  template <class H>
  void Setup(H* handler, engine::Vector3 playerPosition, std::optional<engine::Vector3> cameraPosition) {
    updateHandler = QeOptimization::UpdateHandlerRef(handler);
    // Squares rank like the distances themselves and save the root: 3 and 4 units compare as 9 and
    // 16.
    distanceToCamera = cameraPosition ? (*cameraPosition - playerPosition).sqrMagnitude() : 0.0f;
  }
  int CompareTo(const PlayerCharacterUpdateRequest& other) const override {
    // Compared rather than subtracted, because a difference of 0.4 cast to int would become a tie.
    return distanceToCamera < other.distanceToCamera ? -1 : (distanceToCamera > other.distanceToCamera ? 1 : 0);
  }
  QeOptimization::UpdateHandlerRef GetUpdateHandler() const override { return updateHandler; }
  void Reset() override {
    // Everything Setup writes is cleared here; a field added to one belongs in the other.
    UpdateRequest::Reset();
    distanceToCamera = 0;
    updateHandler = nullptr;
  }
};

class PlayerCharacterUpdateManager final
    : public QeOptimization::UpdateManager<PlayerCharacterUpdateManager, PlayerCharacterUpdateRequest> {
  KORVANE_DECLARE_TYPE(PlayerCharacterUpdateManager, engine::Behaviour, "Korvane.PlayerCharacterUpdateManager")

 public:
  template <class H>
  void RegisterUpdate(H* handler, engine::Vector3 playerPosition, std::optional<engine::Vector3> cameraPosition,
                      bool cancelExistingUpdate, int targetLodLevel) {
    PlayerCharacterUpdateRequest* request = PlayerCharacterUpdateRequest::Obtain();
    request->Setup(handler, playerPosition, cameraPosition);
    UpdateManager::RegisterUpdate(request, cancelExistingUpdate, targetLodLevel, false);
  }

  static void DeclareFields(engine::Fields<PlayerCharacterUpdateManager>& f);
};

}  // namespace Korvane
