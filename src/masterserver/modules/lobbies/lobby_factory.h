#pragma once
// How lobbies come to be: a client names a factory by its id when it asks for a lobby, and
// the factory builds the lobby from the request's properties.

#include <functional>
#include <memory>
#include <string>

#include "masterserver/modules/lobbies/lobby.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class LobbiesModule;

class ILobbyFactory {
 public:
  virtual ~ILobbyFactory() = default;
  virtual const std::string& Id() const = 0;
  // `creator` is null when the master's own code asks.
  virtual std::shared_ptr<ILobby> CreateLobby(const Networking::StringMap& properties,
                                              const std::shared_ptr<Networking::IPeer>& creator) = 0;
};

using LobbyCreationFactory = std::function<std::shared_ptr<ILobby>(
    LobbiesModule& module, const Networking::StringMap& properties, const std::shared_ptr<Networking::IPeer>& creator)>;

// A factory made of a creation function; the lobbies it makes without a type take its id.
class LobbyFactoryAnonymous : public ILobbyFactory {
 public:
  // The module must outlive the factory (it holds it).
  LobbyFactoryAnonymous(std::string id, LobbiesModule& module, LobbyCreationFactory factory)
      : module_(module), factory_(std::move(factory)), id_(std::move(id)) {}

  const std::string& Id() const override { return id_; }
  std::shared_ptr<ILobby> CreateLobby(const Networking::StringMap& properties,
                                      const std::shared_ptr<Networking::IPeer>& creator) override;

 private:
  LobbiesModule& module_;
  LobbyCreationFactory factory_;
  std::string id_;
};

}  // namespace Vessik::MasterServer
