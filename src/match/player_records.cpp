#include "match/player_records.h"

namespace Korvane {

namespace {

void WriteItem(engine::NetworkWriter& w, const EquippedItemData& item) {
  w.WritePackedUInt32(item.item);
  w.WritePackedUInt32(item.itemLevel);
}

EquippedItemData ReadItem(engine::NetworkReader& r) {
  EquippedItemData item;
  item.item = r.ReadPackedUInt32();
  item.itemLevel = r.ReadPackedUInt32();
  return item;
}

void WriteWeapon(engine::NetworkWriter& w, const WeaponWithAttachments& weapon) {
  w.WritePackedUInt32(weapon.weapon);
  w.WritePackedUInt32(static_cast<std::uint32_t>(weapon.weaponAttachments.size()));
  for (std::uint32_t id : weapon.weaponAttachments) w.WritePackedUInt32(id);
  w.WritePackedUInt32(weapon.itemLevel);
}

bool ReadWeapon(engine::NetworkReader& r, WeaponWithAttachments& weapon) {
  weapon.weapon = r.ReadPackedUInt32();
  const std::uint32_t count = r.ReadPackedUInt32();
  if (r.Failed() || count > PlayerInventoryData::kMaxAttachments) return false;
  weapon.weaponAttachments.resize(count);
  for (auto& id : weapon.weaponAttachments) id = r.ReadPackedUInt32();
  weapon.itemLevel = r.ReadPackedUInt32();
  return !r.Failed();
}

}  // namespace

void PlayerInventoryData::Serialize(engine::NetworkWriter& writer) const {
  WriteWeapon(writer, primaryWeapon);
  WriteWeapon(writer, secondaryWeapon);
  for (const auto* item : {&meleeWeapon, &grenade, &helmet, &vest, &bag, &skin, &fullSkin}) WriteItem(writer, *item);
}

void PlayerInventoryData::Deserialize(engine::NetworkReader& reader) {
  PlayerInventoryData read;
  if (!ReadWeapon(reader, read.primaryWeapon) || !ReadWeapon(reader, read.secondaryWeapon)) {
    if (!reader.Failed()) reader.Fail("too many weapon attachments");
    return;
  }
  for (auto* item : {&read.meleeWeapon, &read.grenade, &read.helmet, &read.vest, &read.bag, &read.skin, &read.fullSkin})
    *item = ReadItem(reader);
  if (reader.Failed()) return;
  *this = std::move(read);
}

std::vector<std::uint32_t> PlayerInventoryData::EquippedItemIds() const {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t id : {primaryWeapon.weapon, secondaryWeapon.weapon, meleeWeapon.item, grenade.item, helmet.item,
                           vest.item, bag.item, skin.item, fullSkin.item})
    if (id != 0) ids.push_back(id);
  return ids;
}

void PlayerClanData::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(clanId);
  writer.Write(clanName);
  writer.WritePackedUInt32(emblem);
  writer.Write(position);
}

void PlayerClanData::Deserialize(engine::NetworkReader& reader) {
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
