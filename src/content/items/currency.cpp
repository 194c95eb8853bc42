/*
 * Adds, scales, formats and transmits currency amounts and rewards, and reads both from content
 * documents. The packed form carries bare values without names or a count, so each Serialize and
 * its Deserialize must keep the same field order. Sums wrap around at 32 bits, while scaling a
 * reward clamps to the range of the field.
 */
#include "content/items/currency.h"

#include <cmath>
#include <limits>

#include "content/items/content_reader.h"

namespace Korvane {

// Zero amounts are written too, because the reader expects seven values.
void CurrencyAmount::Serialize(engine::NetworkWriter& w) const {
  for (uint32_t v : {diamondAmount, coinAmount, medalAmount, steelAmount, copperAmount, staminaAmount, arenaTicketAmount})
    w.WritePackedUInt32(v);
}

// One statement per read fixes the order of the reads, which must follow the list in Serialize.
CurrencyAmount CurrencyAmount::Deserialize(engine::NetworkReader& r) {
  CurrencyAmount a;
  a.diamondAmount = r.ReadPackedUInt32();
  a.coinAmount = r.ReadPackedUInt32();
  a.medalAmount = r.ReadPackedUInt32();
  a.steelAmount = r.ReadPackedUInt32();
  a.copperAmount = r.ReadPackedUInt32();
  a.staminaAmount = r.ReadPackedUInt32();
  a.arenaTicketAmount = r.ReadPackedUInt32();
  return a;
}

bool CurrencyAmount::IsZero() const { return *this == CurrencyAmount{}; }

// The product is taken in 64 bits, as 50,000,000 * 100 would not fit in 32. 45 of 120 gives 4500 /
// 120 = 37, and 150 of 120 gives 125, as nothing caps the result at 100.
int32_t CurrencyAmount::GetStaminaPercentage(int32_t maxOfflineStamina) const {
  if (maxOfflineStamina == 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(staminaAmount) * 100 / maxOfflineStamina);
}

std::vector<std::string> CurrencyAmount::GetAllAmount(int32_t maxOfflineStamina) const {
  std::vector<std::string> texts;
  for (uint32_t v : {diamondAmount, coinAmount, medalAmount, steelAmount, copperAmount})
    if (v != 0) texts.push_back(std::to_string(v));
  // The raw amount decides whether stamina is listed, so 1 of 200 still adds the text "0". Skipped
  // amounts leave no gap, so a text's position does not tell its currency.
  if (staminaAmount != 0) texts.push_back(std::to_string(GetStaminaPercentage(maxOfflineStamina)));
  if (arenaTicketAmount != 0) texts.push_back(std::to_string(arenaTicketAmount));
  return texts;
}

CurrencyAmount operator+(const CurrencyAmount& a, const CurrencyAmount& b) {
  // Positional initialization: the sums must stay in the order the fields are declared.
  return {a.diamondAmount + b.diamondAmount, a.coinAmount + b.coinAmount,   a.medalAmount + b.medalAmount,
          a.steelAmount + b.steelAmount,     a.copperAmount + b.copperAmount, a.staminaAmount + b.staminaAmount,
          a.arenaTicketAmount + b.arenaTicketAmount};
}

// Six values, without stamina, so this form cannot be read back as a CurrencyAmount.
void CurrencyReward::Serialize(engine::NetworkWriter& w) const {
  for (uint32_t v : {DiamondReward, CoinReward, MedalReward, SteelReward, CopperReward, ArenaTicketReward})
    w.WritePackedUInt32(v);
}

CurrencyReward CurrencyReward::Deserialize(engine::NetworkReader& r) {
  CurrencyReward a;
  a.DiamondReward = r.ReadPackedUInt32();
  a.CoinReward = r.ReadPackedUInt32();
  a.MedalReward = r.ReadPackedUInt32();
  a.SteelReward = r.ReadPackedUInt32();
  a.CopperReward = r.ReadPackedUInt32();
  a.ArenaTicketReward = r.ReadPackedUInt32();
  return a;
}

bool CurrencyReward::IsZero() const { return *this == CurrencyReward{}; }

CurrencyReward operator+(const CurrencyReward& a, const CurrencyReward& b) {
  return {a.DiamondReward + b.DiamondReward, a.CoinReward + b.CoinReward,     a.MedalReward + b.MedalReward,
          a.SteelReward + b.SteelReward,     a.CopperReward + b.CopperReward, a.ArenaTicketReward + b.ArenaTicketReward};
}

namespace {
uint32_t Scale(uint32_t v, float factor) {
  // The product is taken in single precision like the rest of the reward arithmetic, so
  // that 10 * 1.15 is the half 11.5 and rounds to the even 12; nearbyint rounds halves to even.
  const double scaled = std::nearbyint(static_cast<double>(static_cast<float>(v) * factor));
  if (!(scaled > 0)) return 0;  // also NaN
  // Clamped before the cast, since converting an out-of-range double to uint32_t is undefined. The
  // limit is exact in double but not in float. 4,000,000,000 * 2 becomes 4,294,967,295.
  if (scaled >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(scaled);
}
}  // namespace

// Each field is rounded by itself: at factor 0.5, 5 coins give 2 (from 2.5) and 3 medals also give
// 2 (from 1.5).
CurrencyReward operator*(const CurrencyReward& r, float f) {
  return {Scale(r.DiamondReward, f), Scale(r.CoinReward, f),   Scale(r.MedalReward, f),
          Scale(r.SteelReward, f),   Scale(r.CopperReward, f), Scale(r.ArenaTicketReward, f)};
}

void ReadRecord(ObjectReader& r, CurrencyAmount& v) {
  r("diamondAmount", v.diamondAmount)("coinAmount", v.coinAmount)("medalAmount", v.medalAmount)(
      "steelAmount", v.steelAmount)("copperAmount", v.copperAmount)("staminaAmount", v.staminaAmount)(
      "arenaTicketAmount", v.arenaTicketAmount);
}

// Reward keys start with a capital, unlike those of CurrencyAmount, and the match is
// case-sensitive: "coinReward" would be reported as an unknown field.
void ReadRecord(ObjectReader& r, CurrencyReward& v) {
  r("DiamondReward", v.DiamondReward)("CoinReward", v.CoinReward)("MedalReward", v.MedalReward)(
      "SteelReward", v.SteelReward)("CopperReward", v.CopperReward)("ArenaTicketReward", v.ArenaTicketReward);
}

}  // namespace Korvane
