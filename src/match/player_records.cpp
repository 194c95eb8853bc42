/*
 * Writes a clan membership as four fields and reads them back in the same order.
 */
#include "match/player_records.h"

namespace Korvane {

void PlayerClanData::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(clanId);
  writer.Write(clanName);
  writer.WritePackedUInt32(emblem);
  writer.Write(position);
}

void PlayerClanData::Deserialize(engine::NetworkReader& reader) {
  // Filled apart from the object, so a failed read or an overlong name leaves the current
  // membership as it was.
  PlayerClanData read;
  read.clanId = reader.ReadPackedUInt32();
  read.clanName = reader.ReadString();
  read.emblem = reader.ReadPackedUInt32();
  read.position = reader.ReadByte();
  if (reader.Failed()) return;
  if (read.clanName.size() > kMaxNameBytes) {
    reader.Fail("clan name too long");
    return;
  }
  *this = std::move(read);
}

}  // namespace Korvane
