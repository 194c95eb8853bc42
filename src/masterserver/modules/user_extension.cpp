/*
 * Copies the loaded account's name, admin flag, properties and registration time into a fresh
 * packet; without an account the packet keeps its defaults.
 */
#include "masterserver/modules/user_extension.h"

namespace Vessik::MasterServer {

AccountInfoPacket UserExtension::CreateInfoPacket() const {
  AccountInfoPacket packet;
  if (!accountData_) return packet;
  packet.Username = accountData_->GetUsername();
  packet.IsAdmin = accountData_->GetIsAdmin();
  packet.Properties = accountData_->GetProperties();
  packet.RegisterTime = accountData_->GetRegisterTime();
  return packet;
}

}  // namespace Vessik::MasterServer
