#pragma once
// What the lobbies module asks of a lobby: BaseLobby is the one implementation the system
// has; a game derives from it to change its rules.
//
// Lobbies are held by std::shared_ptr (the module's table owns them). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "masterserver/modules/lobbies/lobby_member.h"
#include "masterserver/modules/lobbies/lobby_packets.h"
#include "masterserver/modules/lobbies/lobby_user_extension.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/peer.h"

namespace Vessik::MasterServer {

class ILobby {
 public:
  virtual ~ILobby() = default;

  virtual std::int32_t Id() const = 0;
  // The lobby's kind: the id of the factory that made it; none until set.
  virtual const std::optional<std::string>& Type() const = 0;
  virtual void SetType(std::string type) = 0;
  // The running game's address: empty and -1 while there is none.
  virtual const std::string& GameIp() const = 0;
  virtual std::int32_t GamePort() const = 0;
  virtual std::int32_t MaxPlayers() const = 0;
  virtual const std::string& Name() const = 0;
  virtual void SetName(std::string name) = 0;
  virtual std::int32_t PlayerCount() const = 0;
  virtual Networking::StringMap GetPublicProperties(Networking::IPeer& peer) const = 0;
  virtual engine::Event<ILobby&>& Destroyed() = 0;

  // False with the reason in `error` when the player cannot join.
  virtual bool AddPlayer(const std::shared_ptr<LobbyUserExtension>& playerExt, std::string& error) = 0;
  virtual void RemovePlayer(const std::shared_ptr<LobbyUserExtension>& playerExt) = 0;
  // A lobby property that a connection asks to change.
  virtual bool SetProperty(const LobbyUserExtension& setter, const std::string& key, const std::string& value) = 0;

  virtual std::shared_ptr<LobbyMember> GetMember(const LobbyUserExtension& user) const = 0;
  virtual std::shared_ptr<LobbyMember> GetMember(const std::string& username) const = 0;
  virtual std::shared_ptr<LobbyMember> GetMemberByPeerId(std::int32_t peerId) const = 0;

  virtual void SetReadyState(LobbyMember& member, bool state) = 0;
  virtual bool SetPlayerProperty(LobbyMember& member, const std::string& key, const std::string& value) = 0;
  virtual bool TryJoinTeam(const std::string& teamName, LobbyMember& member) = 0;

  // The lobby as `user` sees it (named as the current user).
  virtual LobbyDataPacket GenerateLobbyData(const LobbyUserExtension& user) const = 0;
  virtual LobbyDataPacket GenerateLobbyData() const = 0;

  virtual bool StartGameManually(const LobbyUserExtension& user) = 0;
  virtual void HandleChatMessage(LobbyMember& member, const Networking::IncommingMessagePtr& message) = 0;
  // Answers the message with an access to the running game's room, or a refusal.
  virtual void HandleGameAccessRequest(const Networking::IncommingMessagePtr& message) = 0;
};

}  // namespace Vessik::MasterServer
