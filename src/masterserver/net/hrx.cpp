/*
 * Holds the facade's members and the modules installed for it in one state per world. Any accessor
 * goes through Instance, which builds the members with default settings if they do not exist yet;
 * Setup does the same with adjusted settings, but only if it comes first. Modules installed before
 * that wait in a list that Make empties, and later ones are made on the spot. Each module is built
 * over the one shared connection.
 */
#include "masterserver/net/hrx.h"

#include <utility>
#include <vector>

#include "engine/core/world_local.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::MasterServer {

// Returns only after the action has finished, and an exception from it reaches the caller.
void HrxConcurrency::RunOnThreadPool(const std::function<void()>& action) { action(); }

void HrxConcurrency::RunOnMainThread(std::function<void()> action) {
  Networking::VTimer::ExecuteOnMainThread(std::move(action));
}

// Declared in the order the members are made.
struct Hrx::Members {
  // Members are initialised in the order of their declarations, whatever the order of this list.
  // Connection reads Advanced, and Client and Server take Connection, so moving those fields would
  // use one before it is made.
  explicit Members(const std::function<void(HrxAdvancedSettings&)>& adjust)
      : Advanced(Adjusted(adjust)),
        Connection(Advanced->ClientSocketFactory()),
        Client(Connection),
        Server(Connection),
        Create(*Advanced) {}

  static std::unique_ptr<HrxAdvancedSettings> Adjusted(const std::function<void(HrxAdvancedSettings&)>& adjust) {
    auto settings = std::make_unique<HrxAdvancedSettings>();
    // An empty function means default settings, which is how Instance builds the members.
    if (adjust) adjust(*settings);
    return settings;
  }

  std::unique_ptr<HrxAdvancedSettings> Advanced;
  HrxRuntime Runtime;
  HrxArgs Args;
  HrxHelper Helper;
  std::shared_ptr<Networking::BaseClientSocket> Connection;
  HrxClient Client;
  HrxServer Server;
  HrxModules Security;
  HrxCreate Create;
  HrxConcurrency Concurrency;
  Networking::EventsChannel Events{"default", true};
  HrxEventNames EventNames;

  HrxModules& At(HrxModulePlace place) {
    switch (place) {
      case HrxModulePlace::Client: return Client;
      case HrxModulePlace::Server: return Server;
      case HrxModulePlace::Security: break;
    }
    return Security;
  }
  void MakeModule(HrxModulePlace place, std::type_index type, const ModuleMaker& make) {
    // Put receives whatever the maker returns, including a null pointer from an empty factory.
    At(place).Put(type, make(Connection));
  }
};

struct Hrx::State {
  struct Installed {
    HrxModulePlace place;
    std::type_index type;
    ModuleMaker make;
  };
  // Installed before the facade was made; emptied when it is.
  std::vector<Installed> waiting;
  // Null until the facade is made; Exists, Setup and InstallModule all decide by this pointer.
  std::unique_ptr<Members> members;
};

Hrx::State& Hrx::CurrentState() {
  static engine::WorldLocal<State> state;
  return state.Get();
}

// The members exist before any module is made, so a module's constructor may use the facade.
void Hrx::Make(State& state, const std::function<void(HrxAdvancedSettings&)>& adjust) {
  // If adjust or a constructor throws here, the pointer stays null and the waiting list is
  // untouched, so a later call can try again.
  state.members = std::make_unique<Members>(adjust);
  // Taken out of the state before any module is made. A module that installs another while being
  // built finds the members set and takes the direct path, so this list does not change under the
  // loops.
  std::vector<State::Installed> waiting = std::move(state.waiting);
  state.waiting.clear();
  // One pass per place gives the order: installing Server A, Client B, Client C makes B, C, then
  // A.
  for (const HrxModulePlace place : {HrxModulePlace::Client, HrxModulePlace::Server, HrxModulePlace::Security}) {
    for (const State::Installed& installed : waiting) {
      if (installed.place == place) state.members->MakeModule(place, installed.type, installed.make);
    }
  }
}

void Hrx::InstallModule(HrxModulePlace place, std::type_index type, ModuleMaker make) {
  State& state = CurrentState();
  if (state.members) {
    state.members->MakeModule(place, type, make);
    return;
  }
  for (State::Installed& installed : state.waiting) {
    if (installed.place == place && installed.type == type) {
      // Replaces the maker but keeps the entry's position, so the earlier maker is not run and the
      // order stays that of the first installation.
      installed.make = std::move(make);
      return;
    }
  }
  state.waiting.push_back({place, type, std::move(make)});
}

Hrx::Members& Hrx::Instance() {
  State& state = CurrentState();
  if (!state.members) Make(state, nullptr);
  return *state.members;
}

bool Hrx::Setup(const std::function<void(HrxAdvancedSettings&)>& adjust) {
  State& state = CurrentState();
  // Any accessor used earlier has already built the facade, so Setup must come before the first of
  // them to have an effect.
  if (state.members) return false;
  Make(state, adjust);
  return true;
}

bool Hrx::Exists() { return CurrentState().members != nullptr; }

HrxAdvancedSettings& Hrx::Advanced() { return *Instance().Advanced; }
const HrxRuntime& Hrx::Runtime() { return Instance().Runtime; }
const HrxArgs& Hrx::Args() { return Instance().Args; }
HrxHelper& Hrx::Helper() { return Instance().Helper; }
const std::shared_ptr<Networking::BaseClientSocket>& Hrx::Connection() { return Instance().Connection; }
HrxClient& Hrx::Client() { return Instance().Client; }
HrxServer& Hrx::Server() { return Instance().Server; }
HrxModules& Hrx::Security() { return Instance().Security; }
HrxCreate& Hrx::Create() { return Instance().Create; }
HrxConcurrency& Hrx::Concurrency() { return Instance().Concurrency; }
Networking::EventsChannel& Hrx::Events() { return Instance().Events; }
const HrxEventNames& Hrx::EventNames() { return Instance().EventNames; }

void Hrx::Connect(const std::string& ip, int port, float timeoutSeconds) {
  // The cast drops the fraction: 2.5 seconds becomes 2500, and 0.0005 becomes 0.
  Connection()->Connect(ip, port, static_cast<int>(timeoutSeconds * 1000));
}

void Hrx::WhenConnected(Networking::ConnectionCallback callback, float timeoutSeconds) {
  Connection()->WaitConnection(std::move(callback), timeoutSeconds);
}

}  // namespace Vessik::MasterServer
