// The custom room's description record, written by the master and read by the phone.

#include <gtest/gtest.h>

#include "playerdata/custom_room_record.h"

namespace {

using Korvane::CustomPVPRoomInfo;

TEST(CustomRoomRecord, ReadsTheFieldsInOrderAndWritesTheSameBytes) {
  const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o'};
  const auto info = CustomPVPRoomInfo::Read(bytes);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->hasPassword);
  EXPECT_EQ(info->gameModeIndex, 2);
  EXPECT_EQ(info->mapIndex, 0);
  EXPECT_EQ(info->description, "hello");
  EXPECT_EQ(info->ToBytes(), bytes);

  // Any non-zero flag is a password; trailing bytes are ignored; an empty description is one 0.
  const auto open = CustomPVPRoomInfo::Read(std::vector<std::uint8_t>{0x07, 4, 1, 0, 0xAA});
  ASSERT_TRUE(open);
  EXPECT_TRUE(open->hasPassword);
  EXPECT_EQ(open->description, "");
  EXPECT_EQ((CustomPVPRoomInfo{false, 4, 1, ""}.ToBytes()), (std::vector<std::uint8_t>{0, 4, 1, 0}));
}

TEST(CustomRoomRecord, ALongDescriptionHasATwoByteLength) {
  CustomPVPRoomInfo info{false, 0, 3, std::string(200, 'x')};
  const auto bytes = info.ToBytes();
  ASSERT_EQ(bytes.size(), 3u + 2u + 200u);
  EXPECT_EQ(bytes[3], 0xC8);
  EXPECT_EQ(bytes[4], 0x01);
  EXPECT_EQ(CustomPVPRoomInfo::Read(bytes), info);
}

TEST(CustomRoomRecord, ABrokenRecordIsAnErrorNotAReadPastTheEnd) {
  const std::vector<std::vector<std::uint8_t>> broken = {
      {},                                       // nothing
      {1, 2, 0},                                // no length
      {1, 2, 0, 5, 'a', 'b'},                   // length beyond the bytes
      {1, 2, 0, 0x80},                          // length cut in the middle
      {1, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},  // more groups than a count holds
      {0, 0, 0, 0xC8, 0x01, 'x'},               // 200 announced, one there
  };
  for (const auto& bytes : broken) EXPECT_FALSE(CustomPVPRoomInfo::Read(bytes)) << bytes.size();
}

}  // namespace
