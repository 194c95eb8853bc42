/*
 * Moves three clan records to and from bytes. PlayerClanData and PlayerClanPendingData are read
 * into temporaries and taken over only when everything holds, while PlayerClanInfo is filled in
 * place and can be left half read. The overloads that take a span also refuse leftover bytes;
 * those that take a reader don't, since more data may follow.
 */
#include "playerdata/clan_data.h"

namespace Korvane {

void PlayerClanData::Serialize(engine::NetworkWriter& writer) const {
  writer.Write(Clanname);
  writer.WritePackedUInt32(static_cast<std::uint32_t>(ClanFrameID));
  writer.WritePackedUInt32(static_cast<std::uint32_t>(ClanIconID));
  writer.WritePackedUInt32(static_cast<std::uint32_t>(CustomClanIconID));
  writer.WritePackedUInt32(static_cast<std::uint32_t>(ClanColorID));
  writer.WritePackedUInt32(static_cast<std::uint32_t>(ClanPosition));
}

std::vector<std::uint8_t> PlayerClanData::Serialize() const {
  engine::NetworkWriter writer;
  Serialize(writer);
  return writer.ToArray();
}

void PlayerClanData::Deserialize(engine::NetworkReader& reader) {
  PlayerClanData read;
  // The id isn't in the bytes, so it is carried over; the final move would blank it otherwise.
  read.Id = Id;
  read.Clanname = reader.ReadString();
  read.ClanFrameID = static_cast<std::int32_t>(reader.ReadPackedUInt32());
  read.ClanIconID = static_cast<std::int32_t>(reader.ReadPackedUInt32());
  read.CustomClanIconID = static_cast<std::int32_t>(reader.ReadPackedUInt32());
  read.ClanColorID = static_cast<std::int32_t>(reader.ReadPackedUInt32());
  const std::uint32_t position = reader.ReadPackedUInt32();
  // Comes before the value checks, so that a short record keeps its own error and half-read values
  // aren't judged.
  if (reader.Failed()) return;
  if (read.Clanname.size() > kClanNameMaxBytes) return reader.Fail("clan name too long");
  // Compared before the cast, because the enum is one byte wide: 258 would narrow to 2 and pass as
  // Manager.
  if (position > static_cast<std::uint32_t>(Korvane::ClanPosition::Manager)) return reader.Fail("unknown clan position");
  // The enum needs its namespace here, since the member of the same name hides it.
  read.ClanPosition = static_cast<Korvane::ClanPosition>(position);
  *this = std::move(read);
}

bool PlayerClanData::Deserialize(std::span<const std::uint8_t> bytes) {
  engine::NetworkReader reader(bytes);
  // Works on a copy because a record followed by extra bytes reads well and is refused only
  // afterwards; the copy also keeps Id.
  PlayerClanData read = *this;
  read.Deserialize(reader);
  if (reader.Failed() || reader.Remaining() != 0) return false;
  *this = std::move(read);
  return true;
}

void PlayerClanInfo::Serialize(engine::NetworkWriter& writer) const {
  writer.Write(clanname);
  writer.Write(clanLevel);
  writer.Write(description);
  // The emblem ids go out as plain 32-bit integers here but packed in PlayerClanData, so the two
  // layouts can't be swapped. The custom icon comes before the colour, unlike the order of the
  // members in the struct.
  writer.Write(clanFrameID);
  writer.Write(clanIconID);
  writer.Write(customClanIconID);
  writer.Write(clanColorID);
  writer.WritePackedUInt32(static_cast<std::uint32_t>(clanStatus));
  writer.WritePackedUInt32(static_cast<std::uint32_t>(clanMembers.size()));
  for (const auto& member : clanMembers) {
    // userId isn't sent, so a record read back has 0 there.
    writer.Write(member.username);
    writer.WritePackedUInt32(member.level);
    writer.WritePackedUInt32(static_cast<std::uint32_t>(member.clanPosition));
  }
  writer.WritePackedUInt32(static_cast<std::uint32_t>(pendingClanMembers.size()));
  for (const auto& pending : pendingClanMembers) {
    writer.Write(pending.username);
    writer.WritePackedUInt32(pending.level);
  }
}

void PlayerClanInfo::Deserialize(engine::NetworkReader& reader) {
  clanname = reader.ReadString();
  clanLevel = reader.ReadInt32();
  description = reader.ReadString();
  clanFrameID = reader.ReadInt32();
  clanIconID = reader.ReadInt32();
  customClanIconID = reader.ReadInt32();
  clanColorID = reader.ReadInt32();
  const std::uint32_t status = reader.ReadPackedUInt32();
  if (status > static_cast<std::uint32_t>(ClanStatus::Private)) return reader.Fail("unknown clan status");
  clanStatus = static_cast<ClanStatus>(status);
  const std::uint32_t members = reader.ReadPackedUInt32();
  // Bounds the list by a fixed number instead of the bytes left: 256 passes, 257 fails.
  if (members > kMaxListed) return reader.Fail("too many clan members");
  clanMembers.clear();
  // Stops at the first failed read, so a short body doesn't fill the list up to its claimed count;
  // the entry being read at that moment may still be appended.
  for (std::uint32_t i = 0; i < members && !reader.Failed(); ++i) {
    ClanMemberProfile member;
    member.username = reader.ReadString();
    member.level = reader.ReadPackedUInt32();
    const std::uint32_t position = reader.ReadPackedUInt32();
    if (position > static_cast<std::uint32_t>(ClanPosition::Manager)) return reader.Fail("unknown clan position");
    member.clanPosition = static_cast<ClanPosition>(position);
    clanMembers.push_back(std::move(member));
  }
  const std::uint32_t pending = reader.ReadPackedUInt32();
  if (pending > kMaxListed) return reader.Fail("too many pending players");
  pendingClanMembers.clear();
  for (std::uint32_t i = 0; i < pending && !reader.Failed(); ++i) {
    ClanInviteeProfile invitee;
    invitee.username = reader.ReadString();
    invitee.level = reader.ReadPackedUInt32();
    pendingClanMembers.push_back(std::move(invitee));
  }
}

std::vector<std::uint8_t> PlayerClanPendingData::Serialize() const {
  engine::NetworkWriter writer;
  writer.Write(username);
  writer.Write(clanname);
  return writer.ToArray();
}

bool PlayerClanPendingData::Deserialize(std::span<const std::uint8_t> bytes) {
  engine::NetworkReader reader(bytes);
  // Both names go to locals first, so the record changes in both fields or in neither.
  std::string name = reader.ReadString();
  std::string clan = reader.ReadString();
  if (reader.Failed() || reader.Remaining() != 0) return false;
  username = std::move(name);
  clanname = std::move(clan);
  return true;
}

}  // namespace Korvane
