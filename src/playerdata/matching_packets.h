#pragma once
// The matchmaking packets the phone and the master exchange (requests 5500-5508, pushes
// 5507-5509), big-endian packet forms. Both roles read and write them, so they live with
// the records every role shares.

#include <cstdint>
#include <string>
#include <vector>

#include "masterserver/net/serializable_packet.h"
#include "masterserver/net/serialization_extensions.h"

namespace Korvane {

// The keys of a matching request's properties; every value is a decimal text, a flag the
// text "true".
namespace MatchingKeys {
inline constexpr const char* GameModeIndex = "gameModeIndex";
inline constexpr const char* MapIndex = "mapIndex";
inline constexpr const char* MaxPlayers = "maxPlayers";
inline constexpr const char* Description = "description";
inline constexpr const char* Password = "password";
inline constexpr const char* GameLevelId = "gameLevelId";
inline constexpr const char* IsTutorial = "isTutorial";
inline constexpr const char* CheckForRaid = "checkForRaid";
}  // namespace MatchingKeys

namespace MatchingTypes {
inline constexpr const char* Pvp = "PVP";
inline constexpr const char* RankedPvp = "RankedPVP";
inline constexpr const char* Pve = "PVE";
inline constexpr const char* CustomPvp = "CustomPVP";
inline constexpr const char* SafeZone = "SafeZone";
}  // namespace MatchingTypes

enum class TeamStatus : std::uint32_t { NotInTeam = 0, InTeam = 1, TeamLeader = 2 };
enum class TeamMemberReadyState : std::uint32_t { NotReady = 0, Ready = 1, Unselected = 2 };
enum class RefreshTeamReadinessQueryStatus : std::uint32_t { Initiative = 0, Querying = 1, End = 2, None = 3 };

enum class MatchingRoomStatus : std::uint8_t { Matching = 0, Starting = 1, Started = 2, Busy = 3 };
enum class StartGameResponse : std::int32_t { Success = 0, Error = 1, NotEnoughMember = 2 };

// The packed unsigned form of the engine's binary encoding (one byte below 241, then 241-251
// with one to four tail bytes, low byte first), inside a big-endian packet.
void WritePackedUInt32(Vessik::Networking::EndianBinaryWriter& writer, std::uint32_t value);
std::uint32_t ReadPackedUInt32(Vessik::Networking::EndianBinaryReader& reader);

class MatchingPacket : public Vessik::Networking::SerializablePacket {
 public:
  std::string matchingType;
  bool disableAutoMatching = false;
  Vessik::Networking::StringMap matchingProperties;

  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override;
};

struct MatchingRoomMember {
  std::string username;
  std::uint32_t level = 0;
  std::uint32_t ladderRank = 0;
  Vessik::Networking::StringMap properties;

  void Write(Vessik::Networking::EndianBinaryWriter& writer) const;
  void Read(Vessik::Networking::EndianBinaryReader& reader);
  friend bool operator==(const MatchingRoomMember&, const MatchingRoomMember&) = default;
};

class MatchingRoomDataPacket : public Vessik::Networking::SerializablePacket {
 public:
  std::int32_t matchingRoomID = 0;
  std::string matchingType;
  std::int16_t maxMembersCount = 0;
  std::vector<MatchingRoomMember> members;  // at most 255
  MatchingRoomStatus status = MatchingRoomStatus::Matching;
  std::vector<std::uint8_t> roomData;

  // The first member, or an empty one.
  MatchingRoomMember Leader() const { return members.empty() ? MatchingRoomMember{} : members.front(); }

  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override;
};

class SimpleMatchingRoomDataPacket : public Vessik::Networking::SerializablePacket {
 public:
  std::int32_t matchingRoomID = 0;
  std::string matchingType;
  std::int16_t membersCount = 0;
  std::int16_t maxMembersCount = 0;
  MatchingRoomMember leader;
  std::vector<std::uint8_t> roomData;

  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override;
};

class SimpleMatchingRoomDatasPacket : public Vessik::Networking::SerializablePacket {
 public:
  std::vector<SimpleMatchingRoomDataPacket> datas;

  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override;
};

class MatchingEndedPacket : public Vessik::Networking::SerializablePacket {
 public:
  std::int32_t matchingRoomID = 0;
  bool endedSuccessfully = false;

  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override;
};

// The room-data bytes after an int32 length; a length below 0 or beyond the data throws.
std::vector<std::uint8_t> ReadLengthPrefixed(Vessik::Networking::EndianBinaryReader& reader);

}  // namespace Korvane
