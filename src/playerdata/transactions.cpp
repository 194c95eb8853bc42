/*
 * Packs purchase requests as an identifier string followed by one currency byte, and prices a
 * disintegration from an item's upgrade steps. The price calculation gets its steps from
 * UpgradeCosts, whose empty optional means the item cannot be upgraded at all.
 */
#include "playerdata/transactions.h"

#include <algorithm>

#include "content/items/weapons.h"

namespace Korvane {
namespace net = Vessik::Networking;

void MarketItemTransactionPacket::ToBinaryWriter(net::EndianBinaryWriter& writer) const {
  writer.Write(marketItemID);
  writer.Write(static_cast<std::uint8_t>(transactionCurrency));
}

void MarketItemTransactionPacket::FromBinaryReader(net::EndianBinaryReader& reader) {
  // Fields are read in the order they were written; the packet carries no field names to recover
  // from a mismatch.
  marketItemID = reader.ReadString();
  transactionCurrency = static_cast<InGameTransactionCurrency>(reader.ReadByte());
}

void MarketCurrencyItemTransactionPacket::ToBinaryWriter(net::EndianBinaryWriter& writer) const {
  writer.Write(marketCurrencyItemID);
  writer.Write(static_cast<std::uint8_t>(transactionCurrency));
}

void MarketCurrencyItemTransactionPacket::FromBinaryReader(net::EndianBinaryReader& reader) {
  marketCurrencyItemID = reader.ReadString();
  transactionCurrency = static_cast<InGameTransactionCurrency>(reader.ReadByte());
}

std::optional<std::vector<CurrencyAmount>> UpgradeCosts(const ItemDatabase& items, std::uint32_t itemID) {
  const ItemSystem::Item* item = items.GetItemByID(itemID);
  std::vector<CurrencyAmount> costs;
  // A weapon is asked first: the two kinds never share an item, but the order is fixed.
  if (const auto* weapon = dynamic_cast<const GenericWeaponItem*>(item)) {
    for (const auto& step : weapon->upgradeInfos) costs.push_back(step.upgradeCost);
    // A weapon without steps gives an empty list, which is distinct from the nullopt below.
    return costs;
  }
  if (const auto* equipment = dynamic_cast<const EquipmentItem*>(item)) {
    for (const auto& step : equipment->upgradeInfos) costs.push_back(step.upgradeCost);
    return costs;
  }
  // An unknown identifier ends here too, since dynamic_cast of a null pointer yields null.
  return std::nullopt;
}

bool CalculateDisintegrationCostAndGain(const TransactionSettings& settings, const ItemDatabase& items,
                                        std::uint32_t itemID, std::uint32_t itemLevel, CurrencyAmount& cost,
                                        CurrencyAmount& gain) {
  // Both outputs are cleared first, so the early return never leaves the caller's old amounts in
  // them.
  cost = {};
  gain = {};
  const auto steps = UpgradeCosts(items, itemID);
  if (!steps || itemLevel == 0) return false;
  cost = settings.itemDisintegrationBaseCost;
  // A level beyond the last step counts every step once: level 5 with 3 steps counts 3.
  const std::size_t counted = std::min<std::size_t>(itemLevel, steps->size());
  for (std::size_t i = 0; i < counted; ++i) {
    const std::uint32_t steel = (*steps)[i].steelAmount;
    const std::uint32_t copper = (*steps)[i].copperAmount;
    // With ratios 2 for steel and 3 for copper, a step of 10 steel and 5 copper adds 20 + 15 = 35
    // coins to the base cost.
    cost.coinAmount += steel * static_cast<std::uint32_t>(settings.steelToCoinCostRadio) +
                       copper * static_cast<std::uint32_t>(settings.copperToCoinCostRadio);
    gain.steelAmount += steel;
    gain.copperAmount += copper;
  }
  return !gain.IsZero();
}

}  // namespace Korvane
