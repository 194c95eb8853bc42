#pragma once
// NetworkTransport: the static entry to the low-level transport of the current world. Each
// world has its own installed transport; until one is installed it is a MemoryTransport on
// the process-wide hub, so worlds of one process reach each other without any set-up.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "engine/core/world_local.h"
#include "engine/net/transport.h"

namespace engine {

struct NetworkTransport {
  // The current world's transport (a MemoryTransport made on first use). Inline: every
  // send and every read goes through it.
  static INetworkTransport& Active() {
    INetworkTransport* transport = installed_.Get().get();
    return transport ? *transport : InstallDefault();
  }
  // Installs the current world's transport from now on; null goes back to a fresh
  // MemoryTransport at the next use. The previous transport is released, not shut down.
  static void SetActive(std::shared_ptr<INetworkTransport> transport);

  // The operations of INetworkTransport, on the current world's transport.
  static void Init() { Active().Init(); }
  static bool IsStarted() { return Active().IsStarted(); }
  static void Shutdown() { Active().Shutdown(); }
  static int AddHost(const HostTopology& topology, int port) { return Active().AddHost(topology, port); }
  static bool RemoveHost(int hostId) { return Active().RemoveHost(hostId); }
  static int HostPort(int hostId) { return Active().HostPort(hostId); }
  static int Connect(int hostId, const std::string& address, int port, NetworkError& error) {
    return Active().Connect(hostId, address, port, error);
  }
  static bool Disconnect(int hostId, int connectionId, NetworkError& error) {
    return Active().Disconnect(hostId, connectionId, error);
  }
  static bool Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
                   NetworkError& error) {
    return Active().Send(hostId, connectionId, channelId, bytes, error);
  }
  static void SendToMany(int hostId, std::span<const int> connectionIds, int channelId,
                         std::span<const std::uint8_t> bytes, std::span<SendOutcome> outcomes) {
    Active().SendToMany(hostId, connectionIds, channelId, bytes, outcomes);
  }
  static ReceivedEvent Receive(int hostId, std::span<std::uint8_t> buffer) { return Active().Receive(hostId, buffer); }
  static std::string RemoteAddress(int hostId, int connectionId) { return Active().RemoteAddress(hostId, connectionId); }
  static bool SetConnectFilter(int hostId, INetworkTransport::ConnectFilter filter) {
    return Active().SetConnectFilter(hostId, std::move(filter));
  }

 private:
  static INetworkTransport& InstallDefault();
  static inline WorldLocal<std::shared_ptr<INetworkTransport>> installed_;
};

}  // namespace engine
