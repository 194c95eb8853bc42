#pragma once
// The economy's requests that phones send and the master reads (purchases, upgrades,
// disintegrations, finishing a mission at once, redeem codes), their big-endian packets,
// and the price of a disintegration, which the phone shows before asking and the master
// charges.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/items/currency.h"
#include "content/items/databases.h"
#include "content/settings/settings_documents.h"
#include "masterserver/net/serializable_packet.h"

namespace Korvane {

enum class InGameTransactionCurrency : std::uint8_t { Diamond = 0, Coin = 1, Medal = 2, Unclassified = 255 };

class MarketItemTransactionPacket : public Vessik::Networking::SerializablePacket {
 public:
  std::string marketItemID;
  InGameTransactionCurrency transactionCurrency = InGameTransactionCurrency::Unclassified;
  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override;
};

class MarketCurrencyItemTransactionPacket : public Vessik::Networking::SerializablePacket {
 public:
  std::string marketCurrencyItemID;
  InGameTransactionCurrency transactionCurrency = InGameTransactionCurrency::Unclassified;
  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override;
};

// One item identifier, big-endian: upgrades and disintegrations.
class ItemUpgradeTransactionPacket : public Vessik::Networking::SerializablePacket {
 public:
  std::uint32_t itemID = 0;
  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override { writer.Write(itemID); }
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override { itemID = reader.ReadUInt32(); }
};
using ItemDisintegrateTransactionPacket = ItemUpgradeTransactionPacket;

class ImmediateCompletingMissionTransactionPacket : public Vessik::Networking::SerializablePacket {
 public:
  std::uint32_t missionItemID = 0;
  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override { writer.Write(missionItemID); }
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override {
    missionItemID = reader.ReadUInt32();
  }
};

class RedeemCodePacket : public Vessik::Networking::SerializablePacket {
 public:
  std::string redeemCode;
  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override { writer.Write(redeemCode); }
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override { redeemCode = reader.ReadString(); }
};

// Reads a whole packet from a body: none when it is short or has bytes left over.
template <class Packet>
std::optional<Packet> ReadWholePacket(std::span<const std::uint8_t> body) {
  Packet packet;
  Vessik::Networking::EndianBinaryReader reader(Vessik::Networking::EndianBitConverter::Big, body);
  try {
    packet.FromBinaryReader(reader);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (reader.Remaining() != 0) return std::nullopt;
  return packet;
}

// The cost of each upgrade step of a weapon or equipment item, in order; none for an
// unknown item and one of another kind.
std::optional<std::vector<CurrencyAmount>> UpgradeCosts(const ItemDatabase& items, std::uint32_t itemID);

// What giving up an item's upgrade levels costs and returns: the steel and copper of the
// first `itemLevel` upgrade steps come back, for the base cost plus coins in proportion to
// them. False (and both zero, or the cost alone when nothing would return) for an unknown
// item, one that is neither weapon nor equipment, and level 0.
bool CalculateDisintegrationCostAndGain(const TransactionSettings& settings, const ItemDatabase& items,
                                        std::uint32_t itemID, std::uint32_t itemLevel, CurrencyAmount& cost,
                                        CurrencyAmount& gain);

}  // namespace Korvane
