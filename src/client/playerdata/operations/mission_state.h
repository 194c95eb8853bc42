#pragma once
// One player's progress in one mission: a state per condition of the mission item, each
// counting up to the condition's maximum. As the master sends it: the mission item's
// identifier, then each condition's packed count; the number of counts comes from the
// content, so a state of a mission the content does not hold cannot be read, and nothing
// after it can either.
//
// A condition state counts the events named by its condition's identifier: the managers
// of mission_progress.h call its HandleProgression for each event it registered for.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/items/progression.h"
#include "engine/net/network_writer.h"
#include "playerdata/mission_state_data.h"

namespace Korvane {

struct MissionProgressionInfo;
class MissionState;

class MissionConditionState {
 public:
  // Both counts 0.
  MissionConditionState(MissionState& missionState, const MissionConditionItem& missionConditionItem);
  virtual ~MissionConditionState() = default;
  MissionConditionState(const MissionConditionState&) = delete;
  MissionConditionState& operator=(const MissionConditionState&) = delete;

  MissionState* missionState;
  const MissionConditionItem* missionConditionItem;
  std::uint32_t progression = 0;
  // Steps counted on this object since it was made; steps restored from stored data never count.
  std::uint32_t unsubmittedProgression = 0;

  // The count packed; reading replaces it as it stands, without capping.
  virtual void Serialize(engine::NetworkWriter& writer) const;
  virtual void Deserialize(engine::NetworkReader& reader);
  // With the game server's manager: HandleProgression under (the state's player, identifier).
  virtual void OnRegisterChecking();
  virtual void OnUnregisterChecking();
  // With the phone's manager: HandleProgression under the identifier.
  virtual void OnRegisterNonServerAuthoritativeChecking();
  virtual void OnUnregisterNonServerAuthoritativeChecking();
  virtual bool IsFulfilled() const;
  // "3/10": the count and the maximum.
  virtual std::string GetProgressionText() const;

  // The count rises by one up to the maximum; false when it was there.
  bool Progress();
  // One event: Progress, and when the count rose, so does the unsubmitted count.
  void HandleProgression();
  std::uint32_t GetMaxProgression() const { return missionConditionItem->maxProgression(); }
  const std::string& progressionIdentifier() const { return missionConditionItem->conditionType; }
  void ResetUnsubmittedPrgoression() { unsubmittedProgression = 0; }
  MissionConditionStateData GetData() const;
};

class MissionState {
 public:
  // One condition state per condition of the item, in order. A null item throws
  // std::invalid_argument "Mission Item Not Exist".
  MissionState(std::string username, const MissionItem* missionItem);
  // Then each stored entry's count is stepped onto the condition state of its item, capped at
  // the maximum; entries of no condition are ignored and nothing counts as unsubmitted.
  MissionState(std::string username, const MissionItem* missionItem, const MissionStateData& data);
  MissionState(const MissionState&) = delete;
  MissionState& operator=(const MissionState&) = delete;

  std::string username;
  const MissionItem* missionItem;
  // At most one per condition item.
  std::vector<std::unique_ptr<MissionConditionState>> missionConditionStates;

  std::uint32_t missionItemID() const { return missionItem->id; }
  // Appends unless a state of the same condition item is there.
  void AddMissionConditionState(std::unique_ptr<MissionConditionState> state);
  void RegisterChecking();
  void UnregisterChecking();
  void RegisterNonServerAuthoritativeChecking();
  void UnregisterNonServerAuthoritativeChecking();
  // Every condition fulfilled; a mission without conditions is.
  bool IsFulfilled() const;
  bool HasUnsubmittedProgression() const;
  void ResetUnsubmittedPrgoressions();
  // Applies reported counts, one per condition state in order, each as that many steps
  // (capped at the maximum). False, changing nothing, when the number of counts is not the
  // number of condition states; else true when a count was above zero.
  bool ResolveProgressions(const MissionProgressionInfo& info);

  // Null when the content's mission database does not hold the item, or the body ends early;
  // the reader has then read only what it could.
  static std::shared_ptr<MissionState> Deserialize(const std::string& username, engine::NetworkReader& reader);
  void Serialize(engine::NetworkWriter& writer) const;
  MissionStateData GetData() const;
};

// Null entries stand for states of missions the content does not hold; users skip them.
using MissionStateList = std::vector<std::shared_ptr<MissionState>>;

}  // namespace Korvane
