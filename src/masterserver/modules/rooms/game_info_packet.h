#pragma once
// One game in a public game list, and the modules that list their games (rooms, lobbies).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "masterserver/net/peer.h"
#include "masterserver/net/serializable_packet.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

enum class GameInfoType : std::int32_t {
  Unknown = 0,
  Room = 1,
  Lobby = 2,
};

std::string_view GameInfoTypeName(GameInfoType type);

class GameInfoPacket : public Networking::SerializablePacket {
 public:
  // The game server's address, ":" and its port.
  std::string Address;
  std::int32_t Id = 0;
  GameInfoType Type = GameInfoType::Unknown;
  std::string Name;
  bool IsPasswordProtected = false;
  std::int32_t MaxPlayers = 0;
  std::int32_t OnlinePlayers = 0;
  Networking::StringMap Properties;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;

  // "[GameInfo: id: 4, address: 10.0.0.2:1500, players: 3/10, type: Room]"
  std::string ToString() const;
};

class IGamesProvider {
 public:
  virtual ~IGamesProvider() = default;
  // The games `peer` may see; `filters` are the searcher's wishes, which a provider may ignore.
  virtual std::vector<GameInfoPacket> GetPublicGames(Networking::IPeer& peer, const Networking::StringMap& filters) = 0;
};

}  // namespace Vessik::MasterServer
