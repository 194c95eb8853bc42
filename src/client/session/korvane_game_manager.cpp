/*
 * Keeps one session per world and ties it to the master connection's connected and disconnected
 * events. Every facade call that needs the state goes through Mutable, whose first call adds the
 * mission listener and subscribes the two hooks. From then on a connection event first updates the
 * state and then goes out through PopulateEvent, so a listener that reads the state sees the new
 * values. ConnectToMasterSrevrer, Disconnect and Logout leave their marks in the state before they
 * touch the connection, because the hooks and listeners rely on them.
 */
#include "client/session/korvane_game_manager.h"

#include "client/session/session_access.h"
#include "client/session/authentication.h"
#include "client/session/safe_zone_login_setting.h"

#include <algorithm>
#include <ctime>
#include <exception>

#include "client/playerdata/operations/mission_progress.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "masterserver/net/hrx.h"

namespace Korvane {

namespace ms = Vessik::MasterServer;
using ms::Hrx;

namespace {

// The phone's mission counter hears the session from the start: every mission-state list
// from the master replaces what it counts, and a lost connection drops it.
class ClientMissionListener final : public IClientEventListener {
 public:
  void OnRefreshMissionStates(const MissionStateList& states) override {
    ClientMissionManager::instance().OnRefreshMissionStates(states);
  }
  void OnDisconnected() override { ClientMissionManager::instance().OnDisconnected(); }
};

// The state and the facade's hooks on the world's master connection, made on first use.
struct Session {
  // Declared before the state, so it is destroyed after it: the listener list in the state holds a
  // pointer to this member.
  ClientMissionListener missions;
  KorvaneGameManager::State state;
  // Weak, so the session does not keep the connection alive and the destructor can tell whether
  // there is still something to unsubscribe from.
  std::weak_ptr<Vessik::Networking::BaseClientSocket> socket;
  engine::EventToken connected;
  engine::EventToken disconnected;
  bool hooked = false;

  // A connection that outlives the session would otherwise go on calling hooks made for it.
  ~Session() {
    if (auto held = socket.lock()) {
      held->Connected().Unsubscribe(connected);
      held->Disconnected().Unsubscribe(disconnected);
    }
  }
};

engine::WorldLocal<Session> session;

void OnConnectedHook() {
  auto& state = SessionAccess::Mutable();
  state.lastLadderRank.reset();
  state.connectedMasterServerInfo = state.connectingMasterServerInfo;
  state.username.reset();
  KorvaneGameManager::PopulateEvent([](IClientEventListener& listener) { listener.OnConnected(); });
}

// Leaves manualDisconnect as it was, so listeners can tell a disconnect the player asked for from
// a lost connection.
void OnDisconnectedHook() {
  auto& state = SessionAccess::Mutable();
  state.lastLadderRank.reset();
  state.connectedMasterServerInfo.reset();
  state.username.reset();
  KorvaneGameManager::PopulateEvent([](IClientEventListener& listener) { listener.OnDisconnected(); });
}

template <class Listener>
void CallGuarded(Listener& listener, const std::function<void(Listener&)>& action) {
  // One screen's fault must not keep the others from hearing the session.
  try {
    action(listener);
  } catch (const std::exception& error) {
    engine::Debug::LogError(std::string("A client event listener failed: ") + error.what());
  } catch (...) {
    // Catches what is not a std::exception, which has no text to log.
    engine::Debug::LogError("A client event listener failed");
  }
}

}  // namespace

// Shifts the time point by the zone's offset at that moment, daylight saving included: 12:00 UTC
// in a zone two hours ahead gains 7200 seconds and reads 14:00. The result is for display fields,
// not for comparing with UTC times. If the conversion fails, the UTC value comes back unshifted.
LocalTime ToLocalTime(UtcTime utc) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(utc);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return utc;
  return utc + std::chrono::seconds(local.tm_gmtoff);
}

KorvaneGameManager::State& KorvaneGameManager::Mutable() {
  Session& current = session.Get();
  if (!current.hooked) {
    // Raised before the rest, so a nested call to Mutable would not hook a second time.
    current.hooked = true;
    current.state.listeners.Add(&current.missions);
    if (const auto& connection = Hrx::Connection()) {
      current.socket = connection;
      current.connected = connection->Connected().Subscribe([] { OnConnectedHook(); });
      current.disconnected = connection->Disconnected().Subscribe([] { OnDisconnectedHook(); });
    }
  }
  return current.state;
}

// Even a plain read goes through Mutable, so it too can be the call that sets the hooks.
const KorvaneGameManager::State& KorvaneGameManager::state() { return Mutable(); }

const KorvaneGameSettings* KorvaneGameManager::gameSettings() { return KorvaneGameSettings::instance(); }

std::string KorvaneGameManager::gameVersion() {
  const KorvaneGameSettings* settings = gameSettings();
  return settings ? settings->gameVersion : std::string();
}

// A missing token and an empty one both mean no guest.
bool KorvaneGameManager::isGuest() {
  const auto& token = state().guestLoginToken;
  return token && !token->empty();
}

// ---- connection ----

void KorvaneGameManager::ConnectToMasterSrevrer(const MasterServerInfo& info) {
  engine::Debug::Log("Connecting to " + info.serverNameKey);
  State& current = Mutable();
  const auto& connection = Hrx::Connection();
  // Leaves before any state changes, so a call during a live or starting connection keeps the
  // server info and the manual flag of that connection.
  if (!connection || connection->IsConnected() || connection->IsConnecting()) return;
  current.manualDisconnect = false;
  current.connectedMasterServerInfo.reset();
  // Must be stored before Connect, since OnConnectedHook copies it into connectedMasterServerInfo.
  current.connectingMasterServerInfo = info;
  // The switch replaces only the address dialled; the port and the stored info stay those of the
  // chosen server.
  const std::string address = Hrx::Args().IsProvided("-useLocalhost") ? "127.0.0.1" : info.address;
  connection->Connect(address, info.port);
}

void KorvaneGameManager::Disconnect() {
  if (!IsConnected()) return;
  // Set before the connection closes, so a listener told of the disconnect already finds it.
  Mutable().manualDisconnect = true;
  Hrx::Connection()->Disconnect();
  engine::Debug::Log("Disconnect");
}

void KorvaneGameManager::Logout() {
  auto auth = Hrx::Client().Get<ms::HrxAuthClient>();
  if (!auth || !auth->IsLoggedIn()) return;
  Authentication::google().SignOut();
  if (KorvaneSafeZoneLoginSetting::IsLoggedInToFacebook()) Authentication::facebook().Logout();
  Mutable().manualDisconnect = true;
  // The logout is handed the connection while it is still open; closing comes last.
  auth->LogOut(Hrx::Connection(), false);
  Hrx::Connection()->Disconnect();
}

bool KorvaneGameManager::IsConnected() {
  const auto& connection = Hrx::Connection();
  return connection && connection->IsConnected();
}

bool KorvaneGameManager::IsLoggedIn() {
  auto auth = Hrx::Client().Get<ms::HrxAuthClient>();
  return auth && auth->IsLoggedIn();
}

// ---- listeners ----

void KorvaneGameManager::RegisterEventListener(IClientEventListener* listener) { Mutable().listeners.Add(listener); }

void KorvaneGameManager::UnregisterEventListener(IClientEventListener* listener) {
  Mutable().listeners.Remove(listener);
}

void KorvaneGameManager::RegisterMatchingEventListener(IClientMatchingEventListener* listener) {
  Mutable().clientMatchingEventListeners.Add(listener);
}

void KorvaneGameManager::UnregisterMatchingEventListener(IClientMatchingEventListener* listener) {
  Mutable().clientMatchingEventListeners.Remove(listener);
}

void KorvaneGameManager::PopulateEvent(const std::function<void(IClientEventListener&)>& action) {
  Mutable().listeners.ForEach([&action](IClientEventListener& listener) { CallGuarded(listener, action); });
}

void KorvaneGameManager::PopulateMatchingEvent(const std::function<void(IClientMatchingEventListener&)>& action) {
  Mutable().clientMatchingEventListeners.ForEach(
      [&action](IClientMatchingEventListener& listener) { CallGuarded(listener, action); });
}

const MasterServerListContent& KorvaneGameManager::LoadMasterServerListContent(std::string_view json) {
  State& current = Mutable();
  std::string error;
  // The loaded result replaces the previous list even when an error is reported, and the error is
  // only logged. The returned reference points into the session state, so the next load changes
  // what it shows.
  current.masterServerList = MasterServerListContent::Load(json, &error);
  if (!error.empty()) engine::Debug::LogError("The master server list cannot be read: " + error);
  return current.masterServerList;
}

void KorvaneGameManager::ResetLastLadderRank() { Mutable().lastLadderRank.reset(); }

}  // namespace Korvane
