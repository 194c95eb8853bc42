#pragma once
// The base of every client-side API module: the connection it sends on and the handlers of
// what the master pushes to it. The handlers follow the module to a new connection; the old
// connection keeps the ones it had.

#include <cstdint>
#include <map>
#include <memory>

#include "masterserver/net/client_socket.h"
#include "masterserver/net/peer.h"

namespace Vessik::Networking {

class HrxBaseClient {
 public:
  explicit HrxBaseClient(std::shared_ptr<BaseClientSocket> connection);
  virtual ~HrxBaseClient() = default;
  HrxBaseClient(const HrxBaseClient&) = delete;
  HrxBaseClient& operator=(const HrxBaseClient&) = delete;

  const std::shared_ptr<BaseClientSocket>& Connection() const { return connection_; }

  // Replaces the module's handler of the same operation code, and registers it on the
  // connection when there is one.
  void SetHandler(std::shared_ptr<IPacketHandler> handler);
  void SetHandler(std::int16_t opCode, IncommingMessageHandler messageHandler);

  // Sends on `connection` from now on and registers every stored handler on it.
  void ChangeConnection(std::shared_ptr<BaseClientSocket> connection);

 private:
  std::shared_ptr<BaseClientSocket> connection_;
  std::map<std::int16_t, std::shared_ptr<IPacketHandler>> handlers_;
};

}  // namespace Vessik::Networking
