// The clan records' binary forms, byte for byte, and what a reader refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "playerdata/clan_data.h"
#include "playerdata/clan_packets.h"

namespace Korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Packed numbers up to 240 take one byte. From 241 to 2287 they take two, the first being 241 plus
// the high part: 250 - 240 = 10 gives 241, 10. A first byte of 251 announces four full bytes, as
// for -1.
TEST(ClanDataTest, PlayerClanDataHasItsGoldenBytesAndKeepsEveryFieldButTheId) {
  PlayerClanData data;
  data.Id = "0123456789abcdef01234567";
  data.Clanname = "Ab";
  data.ClanFrameID = 3;
  data.ClanIconID = 250;
  data.CustomClanIconID = -1;
  data.ClanColorID = 0;
  data.ClanPosition = ClanPosition::Manager;
  const Bytes bytes = data.Serialize();
  // The name's length and bytes, then packed ids: 250 takes two bytes, -1 its 32-bit pattern.
  EXPECT_EQ(bytes, (Bytes{2, 0, 'A', 'b', 3, 241, 10, 251, 255, 255, 255, 255, 0, 2}));
  PlayerClanData read;
  ASSERT_TRUE(read.Deserialize(bytes));
  // The id is set in one and empty in the other, so equality must leave the id out.
  EXPECT_EQ(read, data);
  EXPECT_EQ(read.CustomClanIconID, -1);
  EXPECT_TRUE(read.Id.empty()) << "the id never travels";
}

TEST(ClanDataTest, ReadersRefuseWhatIsNotExactlyOneRecord) {
  PlayerClanData data;
  data.Clanname = "Ab";
  Bytes good = data.Serialize();
  const std::vector<std::pair<const char*, Bytes>> bad = {
      {"short", Bytes(good.begin(), good.end() - 1)},
      {"trailing", [&] { Bytes b = good; b.push_back(0); return b; }()},
      {"position 3", [&] { Bytes b = good; b.back() = 3; return b; }()},
      {"long name", PlayerClanData{"", std::string(65, 'n'), 0, 0, 0, 0, ClanPosition::Member}.Serialize()},
  };
  // Each body is refused for one defect, and the name set beforehand must survive: a failed read
  // leaves the target as it was.
  for (const auto& [what, bytes] : bad) {
    PlayerClanData read;
    read.Clanname = "kept";
    EXPECT_FALSE(read.Deserialize(bytes)) << what;
    EXPECT_EQ(read.Clanname, "kept") << what;
  }
  PlayerClanPendingData pending{"", "Cid", "Moon%"};
  PlayerClanPendingData read;
  ASSERT_TRUE(read.Deserialize(pending.Serialize()));
  EXPECT_EQ(read, pending);
  // One complete string and then nothing: the second string's length is missing.
  EXPECT_FALSE(read.Deserialize(Bytes{3, 0, 'C', 'i', 'd'}));
}

TEST(ClanDataTest, TheClanRecordRoundTripsAndBoundsItsLists) {
  PlayerClanInfo info;
  info.clanname = "Wolf_Pack";
  info.clanLevel = 2;
  info.description = "night";
  info.clanFrameID = 1;
  info.clanIconID = 2;
  info.customClanIconID = 3;
  info.clanColorID = 4;
  info.clanStatus = ClanStatus::Private;
  info.clanMembers = {{0, "Ann", 12, ClanPosition::Leader}, {0, "Bob", 3, ClanPosition::Manager}};
  info.pendingClanMembers = {{0, "Cid", 7}};
  engine::NetworkWriter writer;
  info.Serialize(writer);
  engine::NetworkReader reader(writer.AsSpan());
  PlayerClanInfo read;
  read.Deserialize(reader);
  ASSERT_FALSE(reader.Failed());
  // Nothing may be left over, which shows that the reader consumes exactly what the writer
  // produced.
  EXPECT_EQ(reader.Remaining(), 0U);
  EXPECT_EQ(read, info);

  engine::NetworkWriter hostile;
  PlayerClanInfo{"x", 0, "", 0, 0, 0, 0, ClanStatus::Open, {}, {}}.Serialize(hostile);
  // With both lists empty the record ends in two zero counts, members and then pending. The first
  // is replaced by 241, 60, which reads as 240 + 60 = 300, and the pending count stays behind it.
  Bytes bytes = hostile.ToArray();
  // A member count of 300, past the bound, before any member is read.
  bytes.erase(bytes.end() - 2);
  bytes.insert(bytes.end() - 1, {241, 60});
  engine::NetworkReader lying(bytes);
  PlayerClanInfo none;
  none.Deserialize(lying);
  // This form reports failure through the reader, so a caller has to check Failed() after
  // Deserialize.
  EXPECT_TRUE(lying.Failed());
}

// Unlike the records above, these packets put the high byte first and do not pack: a one-letter
// name has the length 0, 1, a status of 2 is 0, 0, 0, 2, and -1 is four bytes of 255.
TEST(ClanDataTest, ClanRequestPacketsHaveTheirGoldenBytes) {
  Vessik::MasterServer::FindTargetClanRequestPacket find;
  find.clanname = "W";
  find.matchWholeWord = true;
  find.clanStatus = 2;
  EXPECT_EQ(find.ToBytes(), (Bytes{0, 1, 'W', 1, 0, 0, 0, 2}));
  Vessik::MasterServer::ModifyClanPositionPacket position;
  position.clanname = "W";
  position.targetMembername = "B";
  position.clanPosition = 0;
  EXPECT_EQ(position.ToBytes(), (Bytes{0, 1, 'W', 0, 1, 'B', 0, 0, 0, 0}));
  JoinClanRequestPacket join;
  join.clanname = "W";
  join.username = "C";
  EXPECT_EQ(join.ToBytes(), (Bytes{0, 1, 'W', 0, 1, 'C'}));
  Vessik::MasterServer::ClanDetailPacket detail;
  detail.clanName = "W";
  detail.clanFrameID = -1;
  detail.clanStatus = 1;
  EXPECT_EQ(detail.ToBytes(), (Bytes{0, 1, 'W', 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace Korvane
