#pragma once
// The framework's entry point. Every role (client, game server, spawner, master) reaches
// the master connection, the API modules, the parsed command line and the small services
// through it. The members are made on first use, once per world, in this order: Advanced,
// Runtime, Args, Helper, Connection (from Advanced's client-socket factory), Client,
// Server, Security, Create, Concurrency, Events, EventNames. The settings come first
// because they make the connection; the connection before everything that is bound to it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "masterserver/net/client_socket.h"
#include "masterserver/net/events_channel.h"
#include "masterserver/net/hrx_advanced_settings.h"
#include "masterserver/net/hrx_args.h"
#include "masterserver/net/hrx_client.h"
#include "masterserver/net/hrx_create.h"
#include "masterserver/net/hrx_helper.h"
#include "masterserver/net/hrx_module_slot.h"

namespace Vessik::MasterServer {

class HrxSecurity;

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

class Hrx {
 public:
  static HrxAdvancedSettings& Advanced();
  static const HrxRuntime& Runtime();
  static const HrxArgs& Args();
  static HrxHelper& Helper();
  // The one connection to the master, shared by every client-side module.
  static const std::shared_ptr<Networking::BaseClientSocket>& Connection();
  static HrxClient& Client();
  static HrxServer& Server();
  static HrxModuleSlot<HrxSecurity>& Security();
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

 private:
  struct Members;
  static Members& Instance();
  static std::unique_ptr<Members>& Slot();
};

}  // namespace Vessik::MasterServer
