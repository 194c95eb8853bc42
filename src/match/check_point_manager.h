#pragma once
// CheckPointManager: the one per cooperative scene. It holds the checkpoints in play order,
// chooses on the game server which one is current (the first whose condition holds once the
// previous current one is finished) and replicates every checkpoint's status: the full state
// carries all of them, a later update the current index, a mask of the changed ones and their
// status bytes. It also carries the emergency banner and the checkpoint cutscenes.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/ref.h"
#include "engine/net/network_behaviour.h"
#include "match/check_point.h"
#include "match/cutscene.h"

namespace Korvane {

class CheckPointManager : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(CheckPointManager, engine::NetworkBehaviour, "Korvane.CheckPointManager")

 public:
  // The replicated mask has one bit per checkpoint.
  static constexpr size_t kMaxCheckPoints = 32;

  // The live manager of the current world, or null.
  static CheckPointManager* instance();
  // The HUD's emergency banner; none on a process without one.
  static void SetEmergencyBanner(std::function<void()> show);

  CheckPointManager();

  // ---- set with the content
  std::vector<engine::Ref<CheckPoint>> endGameCheckPoints;
  std::vector<engine::Ref<CheckPoint>> checkPoints;
  std::vector<engine::Ref<CheckPointCutscene>> checkPointCutscenes;

  std::int8_t currentCheckPointIndex() const { return currentCheckPointIndex_; }
  void SetCurrentCheckPointIndex(std::int8_t index);
  CheckPoint* currentCheckPoint() const;
  std::uint32_t GetDirtyCheckPointMask() const;

  // Server only; elsewhere nothing.
  void ServerShowEmergency();
  virtual void ServerPlayCutscene(CheckPointCutscene& cutscene, float invulnerableDuration);

  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader& reader, bool initialState) override;

 protected:
  void Awake() override;
  void OnDestroy() override;
  void FixedUpdate() override;

 private:
  void PlayCutscene(std::uint32_t cutsceneID);

  std::int8_t currentCheckPointIndex_ = -1;
};

}  // namespace Korvane
