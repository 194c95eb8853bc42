#pragma once
// CheckPoint: one area of a cooperative level that the players clear in turn. On the game
// server it waits for its start condition, then walks its chain of processes and finishes
// when the chain ends (at once, or after endDelay). Its status reaches every client through
// the checkpoint manager; a client runs the start and finish hooks as the status changes and
// brings its local player back whenever he leaves the area of the running checkpoint.
//
// The object carries a trigger collider covering the area. Main thread; the server's steps
// run in the physics step.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/bounds.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/net/network_writer.h"
#include "match/check_point_process.h"
#include "match/spawn_points.h"

namespace Korvane {


enum class CheckPointStatus : std::uint8_t { NotStarted = 0, Started = 1, Finishing = 2, Finished = 3 };
inline constexpr std::uint8_t kCheckPointStatusCount = 4;

class GameDifficulty;

// The HUD's canvas of location indicators, as the condition uses it; a client with a HUD
// sets it. Handles are the canvas's own; 0 is none.
class ICheckPointIndicatorCanvas {
 public:
  virtual ~ICheckPointIndicatorCanvas() = default;
  virtual std::uint32_t InstantiateIndicator(const std::string& templateId, engine::Transform* target) = 0;
  virtual void SetTrackedTarget(std::uint32_t indicator, engine::Transform* target) = 0;
  virtual void DestroyIndicator(std::uint32_t indicator) = 0;
};

// What starts a checkpoint. This one is fulfilled whenever it is asked: such checkpoints
// start one after the other in their order. While a condition waits for the players (on a
// client) it shows its display objects and a location indicator over its point.
class CheckPointCondition : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CheckPointCondition, engine::Behaviour, "Korvane.CheckPointCondition")

 public:
  static void SetIndicatorCanvas(ICheckPointIndicatorCanvas* canvas);

  // The level difficulty the condition applies to; none matches a level without one.
  const GameDifficulty* gameDifficulty = nullptr;
  std::string locationIndicatorTemplate;  // empty: no indicator
  engine::Ref<engine::Transform> checkPointLocation;
  std::vector<engine::Ref<engine::GameObject>> displayObjects;

  virtual void Reset() {}
  virtual bool IsFullfilled() { return true; }
  virtual bool WaitingToTrigger();
  // False without a game manager; true without a level; else the level's difficulty is ours.
  virtual bool CheckForGameDifficulty();
  void DestroyIndicator();
  std::uint32_t locationIndicator() const { return locationIndicator_; }

 protected:
  void LateUpdate() override;

 private:
  std::uint32_t locationIndicator_ = 0;
};

class CheckPoint : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(CheckPoint, engine::Behaviour, "Korvane.CheckPoint")

 public:
  // Covers the screen while `action` runs; the process's fader, or at once without one.
  using Fader = std::function<void(const std::string& faderId, std::function<void()> action)>;
  static void SetFader(Fader fader);

  // ---- set with the content
  std::string teleportationFader = "EventFader";
  engine::Ref<CheckPointCondition> startCondition;
  engine::Ref<CheckPointProcess> startProcess;
  engine::Ref<SpawnPointHandler> spawnPointHandler;
  float endDelay = 0;
  // The boxes of every collider of the area, gathered when the content is stored.
  std::vector<engine::Bounds> bounds;

  // ---- state
  CheckPointProcess* currentProcess() const { return currentProcess_.Get(); }
  void SetCurrentProcess(CheckPointProcess* process) { currentProcess_ = process; }
  CheckPointStatus status() const { return status_; }
  void SetStatus(CheckPointStatus status) { status_ = status; }
  bool teleportaionPending() const { return teleportaionPending_; }
  void SetTeleportaionPending(bool pending) { teleportaionPending_ = pending; }
  bool isPlayerInside() const { return isPlayerInside_; }
  // Every process that started during this run, in first-start order (server).
  const std::vector<engine::Ref<CheckPointProcess>>& serverLastCheckPointProcesses() const {
    return serverLastCheckPointProcesses_;
  }

  void SetDirty() { isDirty_ = true; }
  virtual bool IsDirty() const { return isDirty_; }
  virtual void ClearDirt() { isDirty_ = false; }

  // Moves the local player to this checkpoint's spawn point, behind the fader when `fade`.
  void TeleportToCheckPoint(bool fade);

  // Run on the server by the steps below and on clients when the replicated status changes.
  virtual void OnStartCheckPoint() {}
  virtual void OnFinishCheckPoint() {}
  virtual void OnBeforeSerialize();

  // The status byte; reading runs the hook of a change to Started or Finished. A byte that
  // names no status fails the reader.
  virtual void OnCheckPointSerialize(engine::NetworkWriter& writer);
  static bool ReadStatus(engine::NetworkReader& reader, CheckPointStatus& status);
  virtual void OnCheckPointDeserialize(CheckPointStatus status);

  // ---- server steps of the manager
  bool UpdateCheckPointInitiationInternal();
  void UpdateCheckPointInternal();
  void SetCurrentProcessInternal(CheckPointProcess* process);
  void OnFinishCheckPointInternal();

  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

 protected:
  void FixedUpdate() override;

 private:
  void TeleportStep();

  engine::Ref<CheckPointProcess> currentProcess_;
  CheckPointStatus status_ = CheckPointStatus::NotStarted;
  bool teleportaionPending_ = false;
  bool isPlayerInside_ = false;
  engine::Ref<engine::Collider> playerCollider_;
  bool isDirty_ = false;
  float endTime_ = 0;
  std::vector<engine::Ref<CheckPointProcess>> serverLastCheckPointProcesses_;
};

}  // namespace Korvane
