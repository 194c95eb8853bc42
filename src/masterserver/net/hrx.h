#pragma once
// The framework's entry point. Every role (client, game server, spawner, master) reaches
// the master connection, the API modules, the parsed command line and the small services
// through it. The members are made on first use, once per world, in this order: Advanced,
// Runtime, Args, Helper, Connection (from Advanced's client-socket factory), Client,
// Server, Security, Create, Concurrency, Events, EventNames. The settings come first
// because they make the connection; the connection before everything that is bound to it.
// The API modules installed for the world come last, place by place (Client, Server,
// Security) in the order they were installed, once the facade can be used.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "masterserver/net/client_socket.h"
#include "masterserver/net/events_channel.h"
#include "masterserver/net/hrx_advanced_settings.h"
#include "masterserver/net/hrx_args.h"
#include "masterserver/net/hrx_client.h"
#include "masterserver/net/hrx_create.h"
#include "masterserver/net/hrx_helper.h"
#include "masterserver/net/hrx_modules.h"

namespace Vessik::MasterServer {

// Facts about where the framework runs; neither holds in the built program.
struct HrxRuntime {
  bool IsEditor = false;
  bool SupportsThreads = false;
};

class HrxConcurrency {
 public:
  // Runs the action at once, on the calling thread.
  void RunOnThreadPool(const std::function<void()>& action);
  // Any thread: queues the action for the main thread (VTimer).
  void RunOnMainThread(std::function<void()> action);
};

// Well-known names for Hrx::Events(); the framework itself neither raises nor follows them.
struct HrxEventNames {
  static constexpr std::string_view ShowLoading = "hrx.loading";
  static constexpr std::string_view ShowDialogBox = "hrx.showDialog";
  static constexpr std::string_view RestoreLoginForm = "hrx.restoreLoginForm";
};

// The facade's places for the API modules of the layers above.
enum class HrxModulePlace { Client, Server, Security };

class Hrx {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;
  template <class T>
  using ModuleFactory = std::function<std::shared_ptr<T>(const ConnectionPtr& connection)>;

  static HrxAdvancedSettings& Advanced();
  static const HrxRuntime& Runtime();
  static const HrxArgs& Args();
  static HrxHelper& Helper();
  // The one connection to the master, shared by every client-side module.
  static const std::shared_ptr<Networking::BaseClientSocket>& Connection();
  static HrxClient& Client();
  static HrxServer& Server();
  // The connection's security (key exchange, text encryption), installed by the layer
  // that provides it: Security().Get<HrxSecurity>().
  static HrxModules& Security();
  static HrxCreate& Create();
  static HrxConcurrency& Concurrency();
  // The channel "default", which catches handler exceptions.
  static Networking::EventsChannel& Events();
  static const HrxEventNames& EventNames();

  // Connects the shared connection, with the time-out in whole milliseconds (truncated).
  static void Connect(const std::string& ip, int port, float timeoutSeconds);
  static void WhenConnected(Networking::ConnectionCallback callback, float timeoutSeconds);

  // Makes the current world's facade now, letting `adjust` change the settings (another
  // socket factory, say) before the connection is made. False, changing nothing, when the
  // facade exists already.
  static bool Setup(const std::function<void(HrxAdvancedSettings&)>& adjust);
  static bool Exists();

  // Gives the current world's facade the module T in `place`, made by `make` over the
  // shared connection: at once when the facade exists, else when it is made (so installing
  // neither makes the facade nor fixes its settings and command line early). Installing T
  // again replaces the module; a factory that makes nothing leaves the place without T.
  // Other worlds are not affected: each installs its own.
  template <class T>
  static void Install(HrxModulePlace place, ModuleFactory<T> make) {
    InstallModule(place, typeid(T),
                  [make = std::move(make)](const ConnectionPtr& connection) -> std::shared_ptr<void> {
                    return make ? make(connection) : nullptr;
                  });
  }
  // The same with T's constructor taking the connection.
  template <class T>
  static void Install(HrxModulePlace place) {
    Install<T>(place, [](const ConnectionPtr& connection) { return std::make_shared<T>(connection); });
  }

 private:
  struct Members;
  struct State;
  using ModuleMaker = std::function<std::shared_ptr<void>(const ConnectionPtr& connection)>;

  static void InstallModule(HrxModulePlace place, std::type_index type, ModuleMaker make);
  static void Make(State& state, const std::function<void(HrxAdvancedSettings&)>& adjust);
  static Members& Instance();
  static State& CurrentState();
};

}  // namespace Vessik::MasterServer
