#pragma once
// A player's clan membership and outstanding join request as they travel between the
// master, the clients and the game servers (answers of 6016 and 6017), in the engine's
// binary form. The game server replicates the membership with the player's match
// properties; the clan screens show both.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/net/network_writer.h"

namespace Korvane {

enum class ClanPosition : std::uint8_t { Leader = 0, Member = 1, Manager = 2 };
enum class ClanStatus : std::uint8_t { All = 0, Open = 1, Private = 2 };
enum class ClanUserStatus : std::uint8_t { NotInClan = 0, InClan = 1 };

// The longest clan name a record may carry, in bytes (16 characters of up to four bytes).
inline constexpr std::size_t kClanNameMaxBytes = 64;

class PlayerClanData {
 public:
  // The store's id of the record; never part of the binary form.
  std::string Id;
  std::string Clanname;
  // Emblem choices, indexes into the clan emblem settings; written as their unsigned bit
  // patterns, so a negative id survives the trip.
  std::int32_t ClanFrameID = 0;
  std::int32_t ClanIconID = 0;
  std::int32_t CustomClanIconID = 0;
  std::int32_t ClanColorID = 0;
  Korvane::ClanPosition ClanPosition = Korvane::ClanPosition::Member;

  void Serialize(engine::NetworkWriter& writer) const;
  std::vector<std::uint8_t> Serialize() const;
  // Fails the reader, leaving this record as it was, on a short record, a name longer than
  // kClanNameMaxBytes or a position outside the three.
  void Deserialize(engine::NetworkReader& reader);
  // False, leaving this record as it was, when the bytes are not exactly one record.
  bool Deserialize(std::span<const std::uint8_t> bytes);

  friend bool operator==(const PlayerClanData& a, const PlayerClanData& b) {
    return a.Clanname == b.Clanname && a.ClanFrameID == b.ClanFrameID && a.ClanIconID == b.ClanIconID &&
           a.CustomClanIconID == b.CustomClanIconID && a.ClanColorID == b.ClanColorID && a.ClanPosition == b.ClanPosition;
  }
};

struct ClanMemberProfile {
  // Pushes carry names only: the id stays 0.
  std::int32_t userId = 0;
  std::string username;
  std::uint32_t level = 0;
  ClanPosition clanPosition = ClanPosition::Member;
  friend bool operator==(const ClanMemberProfile&, const ClanMemberProfile&) = default;
};

struct ClanInviteeProfile {
  std::int32_t userId = 0;
  std::string username;
  std::uint32_t level = 0;
  friend bool operator==(const ClanInviteeProfile&, const ClanInviteeProfile&) = default;
};

// A clan as the clan screens show it, with its members and the players waiting to be let
// in. Its binary form is the clan record of the clan pushes (6003, 6008, 6009).
struct PlayerClanInfo {
  // The most members and pending players a record read from a peer may hold.
  static constexpr std::uint32_t kMaxListed = 256;

  std::string clanname;
  std::int32_t clanLevel = 0;
  std::string description;
  // Emblem choices, indexes into the clan emblem settings.
  std::int32_t clanFrameID = 0;
  std::int32_t clanIconID = 0;
  std::int32_t clanColorID = 0;
  std::int32_t customClanIconID = 0;
  ClanStatus clanStatus = ClanStatus::All;
  std::vector<ClanMemberProfile> clanMembers;
  std::vector<ClanInviteeProfile> pendingClanMembers;

  void Serialize(engine::NetworkWriter& writer) const;
  // Fails the reader on a short record, a list beyond kMaxListed or an unknown status or
  // position; the record is then of no use.
  void Deserialize(engine::NetworkReader& reader);
  friend bool operator==(const PlayerClanInfo&, const PlayerClanInfo&) = default;
};

// A player's join request that a private clan has not answered yet.
class PlayerClanPendingData {
 public:
  std::string Id;
  std::string username;
  std::string clanname;

  std::vector<std::uint8_t> Serialize() const;
  // False, leaving this record as it was, when the bytes are not exactly one record.
  bool Deserialize(std::span<const std::uint8_t> bytes);

  friend bool operator==(const PlayerClanPendingData& a, const PlayerClanPendingData& b) {
    return a.username == b.username && a.clanname == b.clanname;
  }
};

}  // namespace Korvane
