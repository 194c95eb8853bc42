/*
 * Turns the records of a match's end into bytes and back, and sums rewards per player. Fields
 * travel in a fixed order without tags, so every writer and its reader must change together. The
 * record methods work on a reader or writer passed in, so they can be nested in a larger body;
 * they do not report failure themselves, and the caller has to ask the reader. The functions that
 * take a span go through ReadWholeList, which makes that check and accepts only bytes that form
 * exactly one list.
 */
#include "playerdata/match_results.h"

#include "playerdata/binary_form.h"

namespace Korvane {
namespace {

// The least bytes of one entry, for the count guard: a name's count and one byte a field.
constexpr int kRewardEntryMinBytes = 2 + 4 + 7;
// A result with an empty name and small counts takes just these 8 bytes, so a higher figure would
// refuse valid lists. Adjust it whenever WriteResultFields gains or loses a field.
constexpr int kResultEntryMinBytes = 2 + 1 + 5;
// The extra four are meritsChanged, which has a fixed width, making 12.
constexpr int kRankedEntryMinBytes = kResultEntryMinBytes + 4;

// Reads a packed count and then that many entries, calling read once for each; read must consume
// exactly one entry. A count of zero with nothing after it gives an empty list, which is different
// from the nullopt of a bad body.
template <typename Entry, typename Read>
std::optional<std::vector<Entry>> ReadWholeList(std::span<const std::uint8_t> bytes, int minEntryBytes, Read read) {
  engine::NetworkReader reader(bytes);
  // The count is checked before reserve uses it, so the announced number alone does not decide how
  // much memory is asked for. With 80 bytes left and 8 per entry, there is room for 10 entries at
  // most.
  const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), minEntryBytes);
  std::vector<Entry> list;
  list.reserve(count);
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) list.push_back(read(reader));
  // Bytes left over mean the sender used another layout or count, so they void the list just as a
  // short body does. This also drops an entry that was only half read when the reader failed.
  if (reader.Failed() || reader.Remaining() != 0) return std::nullopt;
  return list;
}

}  // namespace

// Searches linearly and appends on a miss, so names stay unique as long as entries are added
// through here. The returned reference points into the vector: a later call that appends may move
// the entries and leave it dangling, so use it at once, as the Add methods do.
PlayerGameEndReward& PlayersGameEndRewardsMessage::GetPlayerGameEndReward(const std::string& username) {
  for (auto& entry : playerGameEndRewards) {
    if (entry.username == username) return entry;
  }
  PlayerGameEndReward entry;
  entry.username = username;
  playerGameEndRewards.push_back(std::move(entry));
  return playerGameEndRewards.back();
}

// Adds to the player's running total, creating the entry on first use: calls with 5 and then 3
// leave 8. The amount is signed, so a negative one lowers the total.
void PlayersGameEndRewardsMessage::AddPlayerStaminaUsage(const std::string& username, std::int32_t staminaUsage) {
  GetPlayerGameEndReward(username).staminaUsage += staminaUsage;
}
void PlayersGameEndRewardsMessage::AddPlayerLeveling(const std::string& username, std::uint32_t experience) {
  GetPlayerGameEndReward(username).experience += experience;
}
void PlayersGameEndRewardsMessage::AddPlayerBattleExperience(const std::string& username, std::uint32_t battleExperience) {
  GetPlayerGameEndReward(username).battleExperience += battleExperience;
}
void PlayersGameEndRewardsMessage::AddPlayerCurrency(const std::string& username, const CurrencyReward& currencyReward) {
  auto& entry = GetPlayerGameEndReward(username);
  // Unlike the plain counters, the currencies are summed as one value through CurrencyReward's own
  // operator.
  entry.currencyReward = entry.currencyReward + currencyReward;
}

std::vector<std::uint8_t> PlayersGameEndRewardsMessage::Serialize(const std::vector<PlayerGameEndReward>& list) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(list.size()));
  for (const auto& entry : list) {
    writer.Write(entry.username);
    // The one signed field of an entry goes out at fixed width; the unsigned ones around it are
    // packed and vary in length.
    writer.Write(entry.staminaUsage);
    writer.WritePackedUInt32(entry.experience);
    writer.WritePackedUInt32(entry.battleExperience);
    const CurrencyReward& c = entry.currencyReward;
    // The order of this list is the wire order, and Deserialize reads the five amounts in the same
    // sequence.
    for (const std::uint32_t amount : {c.DiamondReward, c.CoinReward, c.MedalReward, c.SteelReward, c.CopperReward})
      writer.WritePackedUInt32(amount);
  }
  return writer.ToArray();
}

std::optional<std::vector<PlayerGameEndReward>> PlayersGameEndRewardsMessage::Deserialize(
    std::span<const std::uint8_t> bytes) {
  return ReadWholeList<PlayerGameEndReward>(bytes, kRewardEntryMinBytes, [](engine::NetworkReader& reader) {
    PlayerGameEndReward entry;
    entry.username = reader.ReadString();
    entry.staminaUsage = reader.ReadInt32();
    entry.experience = reader.ReadPackedUInt32();
    entry.battleExperience = reader.ReadPackedUInt32();
    // A reference, so the amounts land in the entry itself; a copy would be lost on return.
    CurrencyReward& c = entry.currencyReward;
    c.DiamondReward = reader.ReadPackedUInt32();
    c.CoinReward = reader.ReadPackedUInt32();
    c.MedalReward = reader.ReadPackedUInt32();
    c.SteelReward = reader.ReadPackedUInt32();
    c.CopperReward = reader.ReadPackedUInt32();
    return entry;
  });
}

// The three floats come first at fixed width, then the two counts in packed form.
void EndGameInfos::Serialize(engine::NetworkWriter& writer) const {
  writer.Write(timeSpent);
  writer.Write(totalDamageDealed);
  writer.Write(totalDamageReceived);
  writer.WritePackedUInt32(totalRespawnCount);
  writer.WritePackedUInt32(totalReloadCount);
}

void EndGameInfos::Deserialize(engine::NetworkReader& reader) {
  timeSpent = reader.ReadSingle();
  totalDamageDealed = reader.ReadSingle();
  totalDamageReceived = reader.ReadSingle();
  totalRespawnCount = reader.ReadPackedUInt32();
  totalReloadCount = reader.ReadPackedUInt32();
}

void LootboxPveInfo::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(lootboxPveID);
  writer.WritePackedUInt32(lootboxPveItemIndex);
}

LootboxPveInfo LootboxPveInfo::Deserialize(engine::NetworkReader& reader) {
  LootboxPveInfo info;
  info.lootboxPveID = reader.ReadPackedUInt32();
  info.lootboxPveItemIndex = reader.ReadPackedUInt32();
  return info;
}

void LootboxPveInfo::SerializeList(engine::NetworkWriter& writer, const std::vector<LootboxPveInfo>& list) {
  writer.WritePackedUInt32(static_cast<std::uint32_t>(list.size()));
  for (const auto& info : list) info.Serialize(writer);
}

// Returns what was read up to a failure, possibly with an incomplete last draw, so the caller must
// test the reader before using the list. Bytes after the list are left alone, since it may be part
// of a larger body.
std::vector<LootboxPveInfo> LootboxPveInfo::DeserializeList(engine::NetworkReader& reader) {
  // A draw is two packed values of at least one byte each, hence 2.
  const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), 2);
  std::vector<LootboxPveInfo> list;
  list.reserve(count);
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) list.push_back(Deserialize(reader));
  return list;
}

void PveSoloRewardsInfo::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(experienceGain);
  // Uses the currency's own form here, not the five amounts that the rewards list writes by hand,
  // so the two layouts cannot be swapped.
  currencyReward.Serialize(writer);
  LootboxPveInfo::SerializeList(writer, lootboxPveInfos);
}

void PveSoloRewardsInfo::Deserialize(engine::NetworkReader& reader) {
  experienceGain = reader.ReadPackedUInt32();
  currencyReward = CurrencyReward::Deserialize(reader);
  lootboxPveInfos = LootboxPveInfo::DeserializeList(reader);
}

namespace {

// What both kinds of result carry first: the name, the country and the packed counts.
template <typename Result>
void WriteResultFields(engine::NetworkWriter& writer, const Result& r) {
  writer.Write(r.playerName);
  writer.Write(r.country);
  // The cast gives all the braced values one type, without which the list would not compile. The
  // result comes last, matching ReadResultFields.
  for (const std::uint32_t value : {r.killCount, r.assistCount, r.deathCount, r.score, static_cast<std::uint32_t>(r.gameResult)})
    writer.WritePackedUInt32(value);
}

template <typename Result>
void ReadResultFields(engine::NetworkReader& reader, Result& r) {
  r.playerName = reader.ReadString();
  r.country = reader.ReadByte();
  // Pointers let one loop fill the counts in wire order. The result is an enum, which a uint32
  // pointer cannot address, so it is read separately below and keeps whatever number arrived.
  for (std::uint32_t* value : {&r.killCount, &r.assistCount, &r.deathCount, &r.score}) *value = reader.ReadPackedUInt32();
  r.gameResult = static_cast<GameResult>(reader.ReadPackedUInt32());
}

}  // namespace

void PlayerPvpResult::Serialize(engine::NetworkWriter& writer) const { WriteResultFields(writer, *this); }
void PlayerPvpResult::Deserialize(engine::NetworkReader& reader) { ReadResultFields(reader, *this); }

void PlayerRankedBattleResult::Serialize(engine::NetworkWriter& writer) const {
  WriteResultFields(writer, *this);
  // Appended after the shared fields, so a ranked entry is four bytes longer than a plain one with
  // equal values and the two lists need their own readers.
  writer.Write(meritsChanged);
}

void PlayerRankedBattleResult::Deserialize(engine::NetworkReader& reader) {
  ReadResultFields(reader, *this);
  meritsChanged = reader.ReadInt32();
}

std::optional<std::vector<PlayerPvpResult>> DeserializePvpResults(std::span<const std::uint8_t> bytes) {
  // The lambda adapts the member Deserialize, which fills an existing object, to the
  // return-by-value form ReadWholeList expects.
  return ReadWholeList<PlayerPvpResult>(bytes, kResultEntryMinBytes, [](engine::NetworkReader& reader) {
    PlayerPvpResult result;
    result.Deserialize(reader);
    return result;
  });
}

std::optional<std::vector<PlayerRankedBattleResult>> DeserializeRankedResults(std::span<const std::uint8_t> bytes) {
  return ReadWholeList<PlayerRankedBattleResult>(bytes, kRankedEntryMinBytes, [](engine::NetworkReader& reader) {
    PlayerRankedBattleResult result;
    result.Deserialize(reader);
    return result;
  });
}

void PlayerScoreDataInfo::Serialize(engine::NetworkWriter& writer) const {
  writer.Write(username);
  // Here the country is the last packed value, whereas a match result carries it as one raw byte
  // after the name.
  for (const std::uint32_t value : {score, wins, loses, totalGames, kills, country}) writer.WritePackedUInt32(value);
}

PlayerScoreDataInfo PlayerScoreDataInfo::Deserialize(engine::NetworkReader& reader) {
  PlayerScoreDataInfo row;
  row.username = reader.ReadString();
  for (std::uint32_t* value : {&row.score, &row.wins, &row.loses, &row.totalGames, &row.kills, &row.country})
    *value = reader.ReadPackedUInt32();
  return row;
}

void PlayerBattleRankingDataInfo::Serialize(engine::NetworkWriter& writer) const {
  writer.Write(username);
  // The merits sit between the name and the score, so this row cannot be read as a
  // PlayerScoreDataInfo even though the other fields agree.
  writer.Write(merits);
  for (const std::uint32_t value : {score, wins, loses, totalGames, kills, country}) writer.WritePackedUInt32(value);
}

PlayerBattleRankingDataInfo PlayerBattleRankingDataInfo::Deserialize(engine::NetworkReader& reader) {
  PlayerBattleRankingDataInfo row;
  row.username = reader.ReadString();
  row.merits = reader.ReadInt32();
  // Must list the fields in the order Serialize writes them; all are uint32, so a swapped pair
  // would compile and silently exchange values.
  for (std::uint32_t* value : {&row.score, &row.wins, &row.loses, &row.totalGames, &row.kills, &row.country})
    *value = reader.ReadPackedUInt32();
  return row;
}

}  // namespace Korvane
