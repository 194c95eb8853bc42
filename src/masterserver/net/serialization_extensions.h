#pragma once
// The encodings of strings, lists and maps that packets of every module share. A count is a
// signed 32-bit big-endian integer; strings use the writer's string form. Decoding into an
// existing map applies entries in order, so with duplicate keys the last value wins.

#include <concepts>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "masterserver/net/serializable_packet.h"

namespace Vessik::Networking {

using StringMap = std::map<std::string, std::string>;
using IntIntMap = std::map<std::int32_t, std::int32_t>;
using StringIntMap = std::map<std::string, std::int32_t>;
using StringFloatMap = std::map<std::string, float>;

namespace SerializationExtensions {

// UTF-8 bytes without a length: text payloads.
std::vector<std::uint8_t> ToBytes(std::string_view text);

std::vector<std::uint8_t> ToBytes(const std::vector<std::string>& list);
std::vector<std::string>& FromBytes(std::vector<std::string>& list, std::span<const std::uint8_t> data);

std::vector<std::uint8_t> ToBytes(const IntIntMap& map);
IntIntMap& FromBytes(IntIntMap& map, std::span<const std::uint8_t> data);
std::vector<std::uint8_t> ToBytes(const StringIntMap& map);
StringIntMap& FromBytes(StringIntMap& map, std::span<const std::uint8_t> data);
std::vector<std::uint8_t> ToBytes(const StringFloatMap& map);
StringFloatMap& FromBytes(StringFloatMap& map, std::span<const std::uint8_t> data);

// Count, then key and value in the string form; an absent map (nullptr) writes count 0.
void ToWriter(const StringMap* map, EndianBinaryWriter& writer);
inline void ToWriter(const StringMap& map, EndianBinaryWriter& writer) { ToWriter(&map, writer); }
StringMap& FromReader(StringMap& map, EndianBinaryReader& reader);
std::vector<std::uint8_t> ToBytes(const StringMap& map);
StringMap& FromBytes(StringMap& map, std::span<const std::uint8_t> data);

// The nested form: a signed 32-bit byte length, then the ToBytes(map) bytes; absent: length 0.
void WriteDictionary(EndianBinaryWriter& writer, const StringMap* map);
inline void WriteDictionary(EndianBinaryWriter& writer, const StringMap& map) { WriteDictionary(writer, &map); }
inline void Write(EndianBinaryWriter& writer, const StringMap* map) { WriteDictionary(writer, map); }
inline void Write(EndianBinaryWriter& writer, const StringMap& map) { WriteDictionary(writer, &map); }
// A length of 0 or less gives an empty map.
StringMap ReadDictionary(EndianBinaryReader& reader);

// A packet's fields in the same writer, no length.
inline void Write(EndianBinaryWriter& writer, const ISerializablePacket& packet) { packet.ToBinaryWriter(writer); }
template <class Packet>
Packet& ReadPacket(EndianBinaryReader& reader, Packet& packet) {
  packet.FromBinaryReader(reader);
  return packet;
}

[[noreturn]] void ThrowListCountTooLarge();

// Count, then each packet's fields back to back (no per-packet length).
template <class Packet>
std::vector<std::uint8_t> ToBytes(const std::vector<Packet>& packets)
  requires std::derived_from<Packet, ISerializablePacket>
{
  std::vector<std::uint8_t> bytes;
  EndianBinaryWriter writer(EndianBitConverter::Big, bytes);
  writer.Write(static_cast<std::int32_t>(packets.size()));
  for (const Packet& p : packets) p.ToBinaryWriter(writer);
  return bytes;
}
// Calls `factory` for a fresh packet per element, fills it and appends it.
template <class Packet, class Factory>
std::vector<Packet>& FromBytes(std::vector<Packet>& list, std::span<const std::uint8_t> data, Factory&& factory)
  requires std::derived_from<Packet, ISerializablePacket>
{
  EndianBinaryReader reader(EndianBitConverter::Big, data);
  std::int32_t count = reader.ReadInt32();
  for (std::int32_t i = 0; i < count; ++i) {
    std::size_t before = reader.Position();
    Packet p = factory();
    p.FromBinaryReader(reader);
    // Packets that read nothing could make a hostile count allocate without bound.
    if (reader.Position() == before && static_cast<std::size_t>(count) > data.size()) ThrowListCountTooLarge();
    list.push_back(std::move(p));
  }
  return list;
}

// For logs: "[k : v; k2 : v2]", or "[none]" for an absent or empty map.
std::string ToReadableString(const StringMap* map);
inline std::string ToReadableString(const StringMap& map) { return ToReadableString(&map); }

}  // namespace SerializationExtensions
}  // namespace Vessik::Networking
