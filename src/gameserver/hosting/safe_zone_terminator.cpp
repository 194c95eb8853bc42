/*
 * Stands between the base terminator's pending end and the real one. OnTerminate either passes
 * straight to the base or sends a room-count question, and OnRoomCount then decides with the
 * answer, so the two share a flag that keeps a second question from going out. The lifetime
 * deadline is infinite until Start has run.
 */
#include "gameserver/hosting/safe_zone_terminator.h"

#include <utility>

#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "gameserver/network/korvane_network_manager.h"

namespace Korvane {
namespace {

engine::WorldLocal<SafeZoneTerminator::RoomCountQuestion> roomCountQuestion;

double Now() { return engine::Time::realtimeSinceStartupAsDouble(); }

}  // namespace

SafeZoneTerminator::RoomCountQuestion& SafeZoneTerminator::AskRoomCount() { return roomCountQuestion.Get(); }

void SafeZoneTerminator::Awake() {
  UnetGameTerminator::Awake();
  // A second terminator of the scene has just removed itself.
  if (instance() == this) ISafeZoneTermination::Current() = this;
}

void SafeZoneTerminator::OnDestroy() {
  // The comparison keeps a duplicate that is being destroyed from clearing the entry of the
  // terminator still in place.
  if (ISafeZoneTermination::Current() == this) ISafeZoneTermination::Current() = nullptr;
  UnetGameTerminator::OnDestroy();
}

void SafeZoneTerminator::Start() {
  UnetGameTerminator::Start();
  safeZoneTermiateTime_ = Now() + lifeTime;
}

void SafeZoneTerminator::EndAfterServerError(float delay) {
  // A zero interval sends OnTerminate down its first branch, past the interval gate and the room
  // count.
  checkInterval = 0;
  terminationDelay = delay;
  PendForTermination();
}

void SafeZoneTerminator::OnTerminate() {
  if (checkInterval <= 0) {
    UnetGameTerminator::OnTerminate();
    return;
  }
  const double now = Now();
  // The initial minus infinity lets the first call through. With an interval of 15, a check at 100
  // blocks calls up to and including 115. The lifetime and error tests sit behind this gate too,
  // so they are noticed only at the next check.
  if (checkingConcurrentRoomCount_ || now <= nextCheckTime_) return;
  nextCheckTime_ = now + checkInterval;
  // The idle loop sleeps no longer than until the next question.
  engine::World::Current().RequestWakeAt(nextCheckTime_);
  const KorvaneNetworkManager* manager = KorvaneNetworkManager::instance();
  if ((manager && manager->serverErrorOccurred()) || now > safeZoneTermiateTime_) {
    UnetGameTerminator::OnTerminate();
    return;
  }
  const RoomCountQuestion& ask = AskRoomCount();
  // Returning before the flag is set leaves later checks free to ask.
  if (!ask) return;
  // Set before asking, because an answer delivered inside the call would otherwise clear the flag
  // first and leave it stuck at true.
  checkingConcurrentRoomCount_ = true;
  // The answer can arrive after this object is destroyed; the reference then tests false and the
  // answer is dropped.
  engine::Ref<SafeZoneTerminator> self(this);
  ask(SafeZoneMapType, leastAvailableSlotsForConsideringAsAvailable, [self](std::int32_t count) {
    if (self) self->OnRoomCount(count);
  });
}

// The comparison is strict: with a limit of 10, a count of 10 keeps the hub and 11 ends it.
void SafeZoneTerminator::OnRoomCount(std::int32_t count) {
  checkingConcurrentRoomCount_ = false;
  // A player who joined while the question was out has cancelled the end.
  if (terminationPended() && count > leastAvailableSafeZoneCount) UnetGameTerminator::OnTerminate();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SafeZoneTerminator)
