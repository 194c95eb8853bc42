/*
 * Asks the master whether a raid can be entered, keeps the answer with its times and switches
 * scene objects to match. Update decides when to ask, CheckForRaidGameAvailability sends the
 * question, and OnAnswer stores the result and fires the event if it flipped. The entrance
 * subscribes in Awake but reads the stored answer in Start, as the event reports changes only.
 */
#include "client/session/raid_game_availability_check.h"

#include <chrono>

#include "client/session/korvane_game_manager.h"
#include "engine/core/time.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"

namespace Korvane {

void RaidGameAvailabilityCheck::CheckForRaidGameAvailability() {
  // Set before the call, so an answer delivered inside it can clear the flag in OnAnswer; Update
  // asks nothing while it is set.
  isChecking_ = true;
  engine::Ref<RaidGameAvailabilityCheck> self(this);
  KorvaneGameManager::CheckForRaidAvailabitiy([self](bool available, const MatchingAvailability& availability) {
    if (self) self->OnAnswer(available, availability);
  });
}

void RaidGameAvailabilityCheck::OnAnswer(bool available, const MatchingAvailability& availability) {
  const bool previous = isAvailable_;
  isAvailable_ = available;
  lastCheckedAvailability_ = availability;
  // Both from the previous answer's time: this one's is recorded below.
  nextAutoCheckTime_ = lastCheckTime_ + autoCheckInterval;
  // A flip lets Update reach its window test after the shorter interval. With an unchanged answer
  // both times are equal, so the fixed interval decides alone.
  nextCheckTime_ = lastCheckTime_ + (available == previous ? autoCheckInterval : leastCheckInterval);
  checkedOnce_ = true;
  lastCheckTime_ = engine::Time::time();
  isChecking_ = false;
  // Fired last, so a listener that reads the getters finds the new answer.
  if (available != previous) onAvailabilityChanged_(isAvailable_);
}

void RaidGameAvailabilityCheck::Update() {
  if (Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess() || !KorvaneGameManager::IsConnected() || isChecking_)
    return;
  if (!checkedOnce_) {
    CheckForRaidGameAvailability();
    return;
  }
  const float now = engine::Time::time();
  if (now <= nextCheckTime_) return;
  if (now > nextAutoCheckTime_) {
    CheckForRaidGameAvailability();
    return;
  }
  const MatchingAvailability& last = lastCheckedAvailability_;
  // Equal ends mean no window, which leaves only the fixed interval.
  if (last.startTime == last.endTime) return;
  const auto utc = std::chrono::system_clock::now();
  if ((isAvailable_ && utc > last.endTime) || (!isAvailable_ && utc > last.startTime)) CheckForRaidGameAvailability();
}

void RaidGameEntrance::Awake() {
  if (!availabilityCheck) return;
  engine::Ref<RaidGameEntrance> self(this);
  token_ = availabilityCheck->OnAvailabilityChanged().Subscribe([self](bool available) {
    if (self) self->Refresh(available);
  });
}

void RaidGameEntrance::Start() { Refresh(); }

void RaidGameEntrance::OnDestroy() {
  if (availabilityCheck) availabilityCheck->OnAvailabilityChanged().Unsubscribe(token_);
}

// Without an availability check the raid counts as unavailable.
void RaidGameEntrance::Refresh() { Refresh(availabilityCheck && availabilityCheck->isAvailable()); }

void RaidGameEntrance::Refresh(bool available) {
  for (const auto& object : unavailableObjects) {
    if (object) object->SetActive(!available);
  }
  for (const auto& object : availableObjects) {
    if (object) object->SetActive(available);
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::RaidGameAvailabilityCheck)
KORVANE_DEFINE_TYPE(Korvane::RaidGameEntrance)
