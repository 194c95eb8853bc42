#include "masterserver/net/hrx.h"

#include "engine/core/world_local.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::MasterServer {

void HrxConcurrency::RunOnThreadPool(const std::function<void()>& action) { action(); }

void HrxConcurrency::RunOnMainThread(std::function<void()> action) {
  Networking::VTimer::ExecuteOnMainThread(std::move(action));
}

// Declared in the order the members are made.
struct Hrx::Members {
  explicit Members(const std::function<void(HrxAdvancedSettings&)>& adjust)
      : Advanced(Adjusted(adjust)),
        Connection(Advanced->ClientSocketFactory()),
        Client(Connection),
        Server(Connection),
        Create(*Advanced) {
    Security.Make(Connection);
  }

  static std::unique_ptr<HrxAdvancedSettings> Adjusted(const std::function<void(HrxAdvancedSettings&)>& adjust) {
    auto settings = std::make_unique<HrxAdvancedSettings>();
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
  HrxModuleSlot<HrxSecurity> Security;
  HrxCreate Create;
  HrxConcurrency Concurrency;
  Networking::EventsChannel Events{"default", true};
  HrxEventNames EventNames;
};

std::unique_ptr<Hrx::Members>& Hrx::Slot() {
  static engine::WorldLocal<std::unique_ptr<Members>> members;
  return members.Get();
}

Hrx::Members& Hrx::Instance() {
  std::unique_ptr<Members>& current = Slot();
  if (!current) current = std::make_unique<Members>(nullptr);
  return *current;
}

bool Hrx::Setup(const std::function<void(HrxAdvancedSettings&)>& adjust) {
  std::unique_ptr<Members>& current = Slot();
  if (current) return false;
  current = std::make_unique<Members>(adjust);
  return true;
}

bool Hrx::Exists() { return Slot() != nullptr; }

HrxAdvancedSettings& Hrx::Advanced() { return *Instance().Advanced; }
const HrxRuntime& Hrx::Runtime() { return Instance().Runtime; }
const HrxArgs& Hrx::Args() { return Instance().Args; }
HrxHelper& Hrx::Helper() { return Instance().Helper; }
const std::shared_ptr<Networking::BaseClientSocket>& Hrx::Connection() { return Instance().Connection; }
HrxClient& Hrx::Client() { return Instance().Client; }
HrxServer& Hrx::Server() { return Instance().Server; }
HrxModuleSlot<HrxSecurity>& Hrx::Security() { return Instance().Security; }
HrxCreate& Hrx::Create() { return Instance().Create; }
HrxConcurrency& Hrx::Concurrency() { return Instance().Concurrency; }
Networking::EventsChannel& Hrx::Events() { return Instance().Events; }
const HrxEventNames& Hrx::EventNames() { return Instance().EventNames; }

void Hrx::Connect(const std::string& ip, int port, float timeoutSeconds) {
  Connection()->Connect(ip, port, static_cast<int>(timeoutSeconds * 1000));
}

void Hrx::WhenConnected(Networking::ConnectionCallback callback, float timeoutSeconds) {
  Connection()->WaitConnection(std::move(callback), timeoutSeconds);
}

}  // namespace Vessik::MasterServer
