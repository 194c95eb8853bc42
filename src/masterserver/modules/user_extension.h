#pragma once
// The record of a signed-in user that the accounts module attaches to the user's peer;
// other modules find the user's account through it.

#include <memory>
#include <string>

#include "masterserver/modules/account_data.h"
#include "masterserver/modules/account_info_packet.h"
#include "masterserver/net/peer.h"

namespace Vessik::MasterServer {

class IUserExtension {
 public:
  virtual ~IUserExtension() = default;
  virtual Networking::IPeer& Peer() const = 0;
  // The account's user name; empty before an account is loaded.
  virtual std::string Username() const = 0;
  virtual AccountInfoPacket CreateInfoPacket() const = 0;
  virtual void Load(std::shared_ptr<IAccountData> accountData) = 0;
  virtual const std::shared_ptr<IAccountData>& AccountData() const = 0;
  virtual void SetAccountData(std::shared_ptr<IAccountData> accountData) = 0;
};

class UserExtension : public IUserExtension {
 public:
  // The peer must outlive the extension (it owns it).
  explicit UserExtension(Networking::IPeer& peer) : peer_(peer) {}

  Networking::IPeer& Peer() const override { return peer_; }
  std::string Username() const override { return accountData_ ? accountData_->GetUsername() : std::string(); }
  // Guest is left false here.
  AccountInfoPacket CreateInfoPacket() const override;
  void Load(std::shared_ptr<IAccountData> accountData) override { accountData_ = std::move(accountData); }
  const std::shared_ptr<IAccountData>& AccountData() const override { return accountData_; }
  void SetAccountData(std::shared_ptr<IAccountData> accountData) override { accountData_ = std::move(accountData); }

 private:
  Networking::IPeer& peer_;
  std::shared_ptr<IAccountData> accountData_;
};

}  // namespace Vessik::MasterServer
