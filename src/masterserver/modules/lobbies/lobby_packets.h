#pragma once
// The packets of lobbies: the full lobby state a member receives on joining, the member and
// team entries inside it, the lobby's editable-property descriptions, chat lines and the
// requests that carry more than one value. Fields travel in declaration order unless a
// class says otherwise; dictionaries use the nested form (int32 byte length, then the map).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "masterserver/modules/lobbies/lobby_state.h"
#include "masterserver/net/serializable_packet.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class LobbyChatPacket : public Networking::SerializablePacket {
 public:
  std::string Sender;
  std::string Message;
  // Lines the lobby itself writes to explain a refusal.
  bool IsError = false;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// Wire order: Properties, IsReady, Username, Team.
class LobbyMemberData : public Networking::SerializablePacket {
 public:
  std::string Username;
  Networking::StringMap Properties;
  bool IsReady = false;
  // Empty when the member has no team.
  std::string Team;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

class LobbyTeamData : public Networking::SerializablePacket {
 public:
  std::string Name;
  std::int32_t MinPlayers = 0;
  std::int32_t MaxPlayers = 0;
  Networking::StringMap Properties;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// One lobby property that the lobby's screen offers for editing, with its choices.
class LobbyPropertyData : public Networking::SerializablePacket {
 public:
  std::uint8_t Type = 0;
  std::string Label;
  std::string PropertyKey;
  std::vector<std::string> Options;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// Wire order: LobbyState, LobbyType, StatusText, GameMaster, CurrentUserUsername, LobbyId,
// LobbyName, LobbyProperties, MaxPlayers, AdditionalData, Players, Teams, Controls,
// EnableManualStart, EnableReadySystem, EnableTeamSwitching.
class LobbyDataPacket : public Networking::SerializablePacket {
 public:
  using MemberMap = std::map<std::string, std::shared_ptr<LobbyMemberData>>;
  using TeamMap = std::map<std::string, std::shared_ptr<LobbyTeamData>>;

  MasterServer::LobbyState LobbyState = MasterServer::LobbyState::Preparations;
  std::string LobbyType;
  std::string StatusText;
  std::string GameMaster;
  // The member the packet was made for; empty when made for nobody.
  std::string CurrentUserUsername;
  std::int32_t LobbyId = 0;
  std::string LobbyName;
  Networking::StringMap LobbyProperties;
  std::int32_t MaxPlayers = 0;
  // Free extra data of derived lobbies; empty when there is none.
  std::vector<std::uint8_t> AdditionalData;
  MemberMap Players;
  TeamMap Teams;
  std::vector<LobbyPropertyData> Controls;
  bool EnableManualStart = false;
  bool EnableReadySystem = false;
  bool EnableTeamSwitching = false;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;

  // The reader makes its entries here, so a derived packet can read richer ones.
  virtual std::shared_ptr<LobbyMemberData> CreateLobbyMemberData() const;
  virtual std::shared_ptr<LobbyTeamData> CreateTeamData() const;
};

class LobbyPropertiesSetPacket : public Networking::SerializablePacket {
 public:
  std::int32_t LobbyId = 0;
  Networking::StringMap Properties;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

class LobbyJoinTeamPacket : public Networking::SerializablePacket {
 public:
  std::int32_t LobbyId = 0;
  std::string TeamName;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

class LobbyMemberPropChangePacket : public Networking::SerializablePacket {
 public:
  std::int32_t LobbyId = 0;
  std::string Username;
  std::string Property;
  std::string Value;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

}  // namespace Vessik::MasterServer
