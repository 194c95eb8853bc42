#pragma once
// A client socket over an in-process loopback wire, and the master's end of it: each
// Connect makes a new wire and hands its far end to the server side, which answers key
// requests the way the master does and lets a test script any other answer.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "masterserver/modules/aes_key_request.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/loopback_peer.h"
#include "masterserver/net/tick_source.h"

namespace Vessik::MasterServer::testing {

using Networking::IncommingMessagePtr;

// The master's ends of every wire made so far.
class TestServer {
 public:
  using Handler = std::function<void(Networking::LoopbackPeer& peer, const IncommingMessagePtr& message)>;

  TestServer() {
    handlers[Networking::HrxOpCodes::AesKeyRequest] =
        [](Networking::LoopbackPeer& peer, const IncommingMessagePtr& message) { HandleAesKeyRequest(peer, *message); };
  }

  void Accept(std::shared_ptr<Networking::LoopbackPeer> peer) {
    peer->AddExtension(std::make_shared<PeerSecurityExtension>());
    Networking::LoopbackPeer* raw = peer.get();
    peer->MessageReceived().Subscribe([this, raw](const IncommingMessagePtr& message) {
      received.push_back(message->OpCode());
      requests.push_back(message->AsString());
      auto it = handlers.find(message->OpCode());
      if (it != handlers.end()) it->second(*raw, message);
    });
    peers.push_back(std::move(peer));
  }
  void Update() {
    for (auto& peer : peers) peer->Update();
  }
  PeerSecurityExtension& Security(std::size_t index = 0) {
    return *peers.at(index)->GetExtension<PeerSecurityExtension>();
  }
  // How many messages with this code arrived.
  int Count(std::int16_t opCode) const {
    int n = 0;
    for (std::int16_t code : received) n += code == opCode ? 1 : 0;
    return n;
  }

  std::map<std::int16_t, Handler> handlers;
  std::vector<std::shared_ptr<Networking::LoopbackPeer>> peers;
  std::vector<std::int16_t> received;
  std::vector<std::string> requests;  // payloads as text, in arrival order
};

class LoopbackClientSocket final : public Networking::BaseClientSocket {
 public:
  explicit LoopbackClientSocket(TestServer& server)
      : server_(server), ticks_(std::make_shared<Networking::TickSource>()) {}
  ~LoopbackClientSocket() override { DetachPeer(); }

  Networking::ConnectionStatus Status() const override { return status_; }
  bool IsConnected() const override {
    return status_ == Networking::ConnectionStatus::Connected && peer_ && peer_->IsConnected();
  }
  bool IsConnecting() const override { return false; }
  std::string ConnectionIp() const override { return ip_; }
  int ConnectionPort() const override { return port_; }

  void Disconnect() override {
    if (status_ != Networking::ConnectionStatus::Connected) return;
    peer_->Disconnect("closed by the client");
    status_ = Networking::ConnectionStatus::Disconnected;
    Disconnected().Invoke();
  }
  void Update() override {
    if (peer_) peer_->Update();
  }

 protected:
  void DoConnect(const std::string& ip, int port, int) override {
    ip_ = ip;
    port_ = port;
    auto [client, master] = Networking::LoopbackPeer::CreatePair(ticks_);
    peer_ = client;
    AttachPeer(client);
    server_.Accept(master);
    status_ = Networking::ConnectionStatus::Connected;
    Connected().Invoke();
  }

 private:
  TestServer& server_;
  std::shared_ptr<Networking::TickSource> ticks_;
  std::shared_ptr<Networking::LoopbackPeer> peer_;
  Networking::ConnectionStatus status_ = Networking::ConnectionStatus::None;
  std::string ip_;
  int port_ = 0;
};

}  // namespace Vessik::MasterServer::testing
