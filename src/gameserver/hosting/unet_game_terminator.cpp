/*
 * Shuts down a spawned game server that has no more use, by two routes. Start launches up to four
 * watch routines: the room, first-player and master ones quit the process directly, while the
 * empty check and the last player's departure go through PendForTermination, which sets a
 * deadline. Update polls that deadline and calls OnTerminate once it has passed, and a player who
 * joins before then calls it off. The routines and player handlers share hasFirstPlayerShowedUp_
 * and the pending state, and the component held in currentTerminator is the one that does the
 * work.
 */
#include "gameserver/hosting/unet_game_terminator.h"

#include <string>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "gameserver/hosting/game_server_settings.h"
#include "gameserver/hosting/spawned_process_options.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/net/hrx.h"

namespace QeHrx {
namespace {

engine::WorldLocal<UnetGameTerminator*> currentTerminator;

std::string Seconds(double seconds) {
  std::string text = std::to_string(seconds);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

UnetGameTerminator* UnetGameTerminator::instance() { return currentTerminator.Get(); }

void UnetGameTerminator::Awake() {
  // A reference to the slot itself, so the assignment below claims it. A second component finds it
  // taken and destroys its own game object instead.
  UnetGameTerminator*& first = currentTerminator.Get();
  if (first && first != this) {
    engine::Object::Destroy(gameObject());
    return;
  }
  first = this;
  const std::string& fields = Korvane::GameServerSettings::Current().terminatorFields;
  // Applied in Awake because Start already reads the timeouts to decide which routines to run.
  if (!fields.empty()) engine::FromJsonOverwrite(fields, *this);
}

void UnetGameTerminator::OnDestroy() {
  if (networkManager) {
    networkManager->onPlayerJoined().Unsubscribe(joinedToken_);
    networkManager->onPlayerLeft().Unsubscribe(leftToken_);
  }
  // The destruction of a duplicate must leave the first component registered.
  if (currentTerminator.Get() == this) currentTerminator.Get() = nullptr;
}

void UnetGameTerminator::Start() {
  // A duplicate that still reaches Start must not subscribe or launch routines.
  if (currentTerminator.Get() != this) return;
  if (!Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess()) {
    engine::Object::Destroy(gameObject());
    return;
  }
  if (networkManager) {
    engine::Ref<UnetGameTerminator> self(this);
    leftToken_ = networkManager->onPlayerLeft().Subscribe([self](const PlayerPtr& player) {
      if (self) self->OnPlayerLeft(player);
    });
    joinedToken_ = networkManager->onPlayerJoined().Subscribe([self](const PlayerPtr& player) {
      if (self) self->OnPlayerJoined(player);
    });
  }
  // A time of zero or less turns its watch off.
  if (roomRegistrationTimeoutSecs > 0) StartCoroutine(WatchRoomRegistration());
  if (firstPlayerTimeoutSecs > 0) StartCoroutine(WatchFirstPlayer());
  if (terminateEmptyOnIntervals > 0) StartCoroutine(WatchEmptyIntervals());
  if (terminateIfNotConnected) StartCoroutine(WatchMasterConnection());
}

std::size_t UnetGameTerminator::PlayerCount() const { return networkManager ? networkManager->GetPlayers().size() : 0; }

engine::Routine UnetGameTerminator::WatchRoomRegistration() {
  co_await engine::WaitForSeconds(roomRegistrationTimeoutSecs);
  if (!networkManager || !QeUnetHrxNetworkManager::Class().isRoomRegistered) engine::Application::Quit();
}

engine::Routine UnetGameTerminator::WatchFirstPlayer() {
  co_await engine::WaitForSeconds(firstPlayerTimeoutSecs);
  if (!hasFirstPlayerShowedUp_) {
    engine::Debug::LogError("Terminated game server because first player didn't show up");
    engine::Application::Quit();
  }
}

engine::Routine UnetGameTerminator::WatchEmptyIntervals() {
  for (;;) {
    co_await engine::WaitForSeconds(terminateEmptyOnIntervals);
    // Until a first player has come, emptiness is WatchFirstPlayer's concern. With the default 60
    // s interval and 15 s delay, a server found empty at 120 s ends just after 135 s unless
    // someone joins.
    if (hasFirstPlayerShowedUp_ && !terminationPended_ && PlayerCount() == 0) {
      engine::Debug::LogError("Terminating game server because it's empty at the time of an interval check.");
      PendForTermination();
    }
  }
}

engine::Routine UnetGameTerminator::WatchMasterConnection() {
  co_await engine::WaitForSeconds(MasterCheckDelaySecs);
  for (;;) {
    if (!Vessik::MasterServer::Hrx::Connection()->IsConnected()) {
      engine::Debug::LogError("Terminating game server, no connection");
      engine::Application::Quit();
      co_return;
    }
    co_await engine::WaitForSeconds(MasterCheckIntervalSecs);
  }
}

void UnetGameTerminator::PendForTermination() {
  // A repeated call must not push the deadline back or raise the event twice.
  if (terminationPended_) return;
  terminationPended_ = true;
  terminationTime_ = engine::Time::realtimeSinceStartupAsDouble() + terminationDelay;
  // The idle loop sleeps until then at the latest.
  engine::World::Current().RequestWakeAt(terminationTime_);
  engine::Debug::Log("Termination Pended: " + Seconds(terminationDelay));
  onTerminationPended_.Invoke();
}

bool UnetGameTerminator::ShouldTerminate() const {
  return terminationPended_ && engine::Time::realtimeSinceStartupAsDouble() > terminationTime_;
}

void UnetGameTerminator::OnTerminate() { engine::Application::Quit(); }

void UnetGameTerminator::OnPlayerJoined(const PlayerPtr& player) {
  hasFirstPlayerShowedUp_ = true;
  engine::Debug::Log("OnPlayerJoined: " + player->username());
  if (terminationPended_) {
    terminationPended_ = false;
    terminationTime_ = std::numeric_limits<double>::infinity();
    engine::Debug::Log("Cancelled Termination");
  }
}

void UnetGameTerminator::OnPlayerLeft(const PlayerPtr& player) {
  // The count comes from the manager's list, so the test for the last player relies on the leaving
  // one being out of that list already.
  const std::size_t remaining = PlayerCount();
  engine::Debug::Log("OnPlayerLeft: " + player->username() + ". " + std::to_string(remaining) + " left");
  if (!terminationPended_ && terminateWhenLastPlayerQuits && remaining == 0) PendForTermination();
}

void UnetGameTerminator::Update() {
  if (ShouldTerminate()) OnTerminate();
}

}  // namespace QeHrx

KORVANE_DEFINE_TYPE(QeHrx::UnetGameTerminator)
