/*
 * Writes and reads the matchmaking packets field by field in a fixed order, with each reader
 * mirroring its writer. Room packets nest members, and the room list nests whole room packets, all
 * on the same stream and without a length of their own, so one misread field upsets everything
 * behind it. Small numbers use the packed form defined first. Malformed packed integers and
 * oversized lists end in an exception, which can leave a packet partly filled.
 */
#include "playerdata/matching_packets.h"

#include <stdexcept>

namespace Korvane {

namespace net = Vessik::Networking;
namespace ser = Vessik::Networking::SerializationExtensions;

// Picks the shortest form by range, the first byte telling the reader how many follow. The middle
// ranges store the distance from their start: 3000 is 712 above 2288 and goes out as 249, 200, 2.
void WritePackedUInt32(net::EndianBinaryWriter& writer, std::uint32_t value) {
  const auto put = [&writer](std::uint32_t byte) { writer.Write(static_cast<std::uint8_t>(byte & 0xFF)); };
  if (value <= 240) {
    put(value);
  } else if (value <= 2287) {
    // Lead bytes 241 to 248 also hold the high part of the offset. The top value 2287 gives 2047,
    // written as 248 and 255.
    put(((value - 240) >> 8) + 241);
    put(value - 240);
  } else if (value <= 67823) {
    put(249);
    put(value - 2288);
    put((value - 2288) >> 8);
  } else if (value <= 0xFFFFFF) {
    put(250);
    put(value);
    put(value >> 8);
    put(value >> 16);
  } else {
    put(251);
    put(value);
    put(value >> 8);
    put(value >> 16);
    put(value >> 24);
  }
}

std::uint32_t ReadPackedUInt32(net::EndianBinaryReader& reader) {
  const std::uint32_t first = reader.ReadByte();
  if (first <= 240) return first;
  if (first <= 248) return 240 + ((first - 241) << 8) + reader.ReadByte();
  if (first == 249) {
    // Read into a variable first because C++ does not fix the order in which the operands of + are
    // evaluated; two reads in one expression could swap the bytes.
    const std::uint32_t low = reader.ReadByte();
    return 2288 + low + (static_cast<std::uint32_t>(reader.ReadByte()) << 8);
  }
  const int tail = first == 250 ? 3 : first == 251 ? 4 : 0;
  // Lead bytes 252 to 255 announce more than a uint32 can hold.
  if (tail == 0) throw std::runtime_error("packed integer beyond 32 bits");
  std::uint32_t value = 0;
  for (int i = 0; i < tail; ++i) value |= static_cast<std::uint32_t>(reader.ReadByte()) << (8 * i);
  return value;
}

std::vector<std::uint8_t> ReadLengthPrefixed(net::EndianBinaryReader& reader) {
  const std::int32_t length = reader.ReadInt32();
  if (length <= 0) return {};
  return reader.ReadBytesOrThrow(length);
}

namespace {
void WriteLengthPrefixed(net::EndianBinaryWriter& writer, const std::vector<std::uint8_t>& bytes) {
  writer.Write(static_cast<std::int32_t>(bytes.size()));
  writer.Write(bytes);
}
}  // namespace

void MatchingPacket::ToBinaryWriter(net::EndianBinaryWriter& writer) const {
  writer.Write(matchingType);
  writer.Write(disableAutoMatching);
  ser::WriteDictionary(writer, matchingProperties);
}

void MatchingPacket::FromBinaryReader(net::EndianBinaryReader& reader) {
  matchingType = reader.ReadString();
  disableAutoMatching = reader.ReadBoolean();
  matchingProperties = ser::ReadDictionary(reader);
}

void MatchingRoomMember::Write(net::EndianBinaryWriter& writer) const {
  writer.Write(username);
  WritePackedUInt32(writer, level);
  WritePackedUInt32(writer, ladderRank);
  // Never the absent form: a member without properties has an empty dictionary.
  ser::WriteDictionary(writer, properties);
}

void MatchingRoomMember::Read(net::EndianBinaryReader& reader) {
  username = reader.ReadString();
  level = ReadPackedUInt32(reader);
  ladderRank = ReadPackedUInt32(reader);
  properties = ser::ReadDictionary(reader);
}

void MatchingRoomDataPacket::ToBinaryWriter(net::EndianBinaryWriter& writer) const {
  // The count travels in one byte, and 256 would be cast to 0. Checking before the first write
  // keeps a refused packet from leaving partial output.
  if (members.size() > 255) throw std::length_error("a matching room holds at most 255 members");
  writer.Write(matchingRoomID);
  writer.Write(matchingType);
  writer.Write(maxMembersCount);
  writer.Write(static_cast<std::uint8_t>(members.size()));
  for (const MatchingRoomMember& member : members) member.Write(writer);
  writer.Write(static_cast<std::uint8_t>(status));
  WriteLengthPrefixed(writer, roomData);
}

void MatchingRoomDataPacket::FromBinaryReader(net::EndianBinaryReader& reader) {
  matchingRoomID = reader.ReadInt32();
  matchingType = reader.ReadString();
  maxMembersCount = reader.ReadInt16();
  const std::uint8_t count = reader.ReadByte();
  // Replaces any earlier members, so a packet object can be reused for another read.
  members.assign(count, MatchingRoomMember{});
  for (MatchingRoomMember& member : members) member.Read(reader);
  status = static_cast<MatchingRoomStatus>(reader.ReadByte());
  roomData = ReadLengthPrefixed(reader);
}

void SimpleMatchingRoomDataPacket::ToBinaryWriter(net::EndianBinaryWriter& writer) const {
  writer.Write(matchingRoomID);
  writer.Write(matchingType);
  writer.Write(membersCount);
  writer.Write(maxMembersCount);
  // Only the leader is carried, with membersCount standing in for the full member list.
  leader.Write(writer);
  WriteLengthPrefixed(writer, roomData);
}

void SimpleMatchingRoomDataPacket::FromBinaryReader(net::EndianBinaryReader& reader) {
  matchingRoomID = reader.ReadInt32();
  matchingType = reader.ReadString();
  membersCount = reader.ReadInt16();
  maxMembersCount = reader.ReadInt16();
  leader.Read(reader);
  roomData = ReadLengthPrefixed(reader);
}

void SimpleMatchingRoomDatasPacket::ToBinaryWriter(net::EndianBinaryWriter& writer) const {
  writer.Write(static_cast<std::int32_t>(datas.size()));
  for (const auto& data : datas) data.ToBinaryWriter(writer);
}

void SimpleMatchingRoomDatasPacket::FromBinaryReader(net::EndianBinaryReader& reader) {
  // The count is tested before datas is sized: with 170 bytes remaining, 10 entries pass and 11
  // are refused.
  const std::int32_t count = reader.ReadInt32();
  // Each entry takes at least 17 bytes: a count beyond that is no list.
  if (count < 0 || static_cast<std::size_t>(count) > reader.Remaining() / 17) ser::ThrowListCountTooLarge();
  datas.assign(static_cast<std::size_t>(count), SimpleMatchingRoomDataPacket{});
  for (auto& data : datas) data.FromBinaryReader(reader);
}

void MatchingEndedPacket::ToBinaryWriter(net::EndianBinaryWriter& writer) const {
  writer.Write(matchingRoomID);
  // Success or failure is all this carries besides the room's id.
  writer.Write(endedSuccessfully);
}

void MatchingEndedPacket::FromBinaryReader(net::EndianBinaryReader& reader) {
  matchingRoomID = reader.ReadInt32();
  endedSuccessfully = reader.ReadBoolean();
}

}  // namespace Korvane
