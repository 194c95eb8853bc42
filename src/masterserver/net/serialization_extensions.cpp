/*
 * Encodes strings, lists and maps as big-endian bytes and decodes them again. Nothing in the bytes
 * names a type, so each decoder must read in exactly the order its encoder wrote. The int and
 * float maps share one count-then-entries loop and differ only in their entry lambdas. String maps
 * go through ToWriter and FromReader, which also work inside a larger packet, and WriteDictionary
 * puts a byte length in front of them. Decoders add to the container they are given without
 * clearing it.
 */
#include "masterserver/net/serialization_extensions.h"

#include <stdexcept>

namespace Vessik::Networking::SerializationExtensions {

namespace {

template <class Map, class WriteEntry>
std::vector<std::uint8_t> MapToBytes(const Map& map, WriteEntry writeEntry) {
  std::vector<std::uint8_t> bytes;
  EndianBinaryWriter writer(EndianBitConverter::Big, bytes);
  // The map iterates in key order, so equal maps give equal bytes. {1: 2} becomes twelve bytes:
  // count 1, key 1 and value 2, four bytes each.
  writer.Write(static_cast<std::int32_t>(map.size()));
  for (const auto& [key, value] : map) writeEntry(writer, key, value);
  return bytes;
}

template <class Map, class ReadEntry>
Map& MapFromBytes(Map& map, std::span<const std::uint8_t> data, ReadEntry readEntry) {
  EndianBinaryReader reader(EndianBitConverter::Big, data);
  std::int32_t count = reader.ReadInt32();
  // A zero or negative count reads nothing. If the reader throws part way, the entries read so far
  // stay in the map.
  for (std::int32_t i = 0; i < count; ++i) readEntry(reader, map);
  return map;
}

}  // namespace

void ThrowListCountTooLarge() { throw std::out_of_range("List count is larger than its data"); }

std::vector<std::uint8_t> ToBytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> ToBytes(const std::vector<std::string>& list) {
  std::vector<std::uint8_t> bytes;
  EndianBinaryWriter writer(EndianBitConverter::Big, bytes);
  writer.Write(static_cast<std::int32_t>(list.size()));
  for (const std::string& s : list) writer.Write(s);
  return bytes;
}

std::vector<std::string>& FromBytes(std::vector<std::string>& list, std::span<const std::uint8_t> data) {
  EndianBinaryReader reader(EndianBitConverter::Big, data);
  std::int32_t count = reader.ReadInt32();
  // Appends, so what the list held before stays in front and repeated strings are kept.
  for (std::int32_t i = 0; i < count; ++i) list.push_back(reader.ReadString());
  return list;
}

std::vector<std::uint8_t> ToBytes(const IntIntMap& map) {
  return MapToBytes(map, [](EndianBinaryWriter& w, std::int32_t k, std::int32_t v) {
    w.Write(k);
    w.Write(v);
  });
}
IntIntMap& FromBytes(IntIntMap& map, std::span<const std::uint8_t> data) {
  return MapFromBytes(map, data, [](EndianBinaryReader& r, IntIntMap& m) {
    // The key needs its own statement: an assignment evaluates its right side first, so reading
    // both in one line would take the value before the key.
    std::int32_t k = r.ReadInt32();
    m[k] = r.ReadInt32();
  });
}

std::vector<std::uint8_t> ToBytes(const StringIntMap& map) {
  return MapToBytes(map, [](EndianBinaryWriter& w, const std::string& k, std::int32_t v) {
    w.Write(k);
    w.Write(v);
  });
}
StringIntMap& FromBytes(StringIntMap& map, std::span<const std::uint8_t> data) {
  return MapFromBytes(map, data, [](EndianBinaryReader& r, StringIntMap& m) {
    std::string k = r.ReadString();
    // The value is read before the key is moved into the map, so a read that throws adds no entry
    // for it.
    m[std::move(k)] = r.ReadInt32();
  });
}

std::vector<std::uint8_t> ToBytes(const StringFloatMap& map) {
  return MapToBytes(map, [](EndianBinaryWriter& w, const std::string& k, float v) {
    w.Write(k);
    w.Write(v);
  });
}
StringFloatMap& FromBytes(StringFloatMap& map, std::span<const std::uint8_t> data) {
  return MapFromBytes(map, data, [](EndianBinaryReader& r, StringFloatMap& m) {
    std::string k = r.ReadString();
    m[std::move(k)] = r.ReadSingle();
  });
}

void ToWriter(const StringMap* map, EndianBinaryWriter& writer) {
  if (map == nullptr) {
    writer.Write(std::int32_t{0});
    return;
  }
  writer.Write(static_cast<std::int32_t>(map->size()));
  for (const auto& [key, value] : *map) {
    writer.Write(key);
    writer.Write(value);
  }
}

StringMap& FromReader(StringMap& map, EndianBinaryReader& reader) {
  std::int32_t count = reader.ReadInt32();
  for (std::int32_t i = 0; i < count; ++i) {
    std::string key = reader.ReadString();
    map.insert_or_assign(std::move(key), reader.ReadString());
  }
  return map;
}

std::vector<std::uint8_t> ToBytes(const StringMap& map) {
  std::vector<std::uint8_t> bytes;
  EndianBinaryWriter writer(EndianBitConverter::Big, bytes);
  ToWriter(&map, writer);
  return bytes;
}

StringMap& FromBytes(StringMap& map, std::span<const std::uint8_t> data) {
  EndianBinaryReader reader(EndianBitConverter::Big, data);
  return FromReader(map, reader);
}

void WriteDictionary(EndianBinaryWriter& writer, const StringMap* map) {
  if (map == nullptr) {
    writer.Write(std::int32_t{0});
    return;
  }
  // Reserve the length, write the entries in place, then fill the length in: no second buffer.
  std::vector<std::uint8_t>& out = writer.BaseStream();
  // With 10 bytes already written and an empty map, the placeholder ends at 14 and the count at
  // 18, so the length becomes 18 - 10 - 4 = 4. An absent map has length 0 instead; both read back
  // as empty.
  std::size_t lengthAt = out.size();
  writer.Write(std::int32_t{0});
  ToWriter(map, writer);
  auto length = static_cast<std::int32_t>(out.size() - lengthAt - 4);
  // The buffer's address is taken only here, because writing the entries may have moved it.
  writer.BitConverter().Store(length, out.data() + lengthAt);
}

StringMap ReadDictionary(EndianBinaryReader& reader) {
  std::int32_t length = reader.ReadInt32();
  StringMap map;
  if (length <= 0) return map;
  // The entries get a reader over just these bytes, so a wrong count inside cannot run on into the
  // fields that follow.
  FromBytes(map, reader.ReadSpan(length));
  return map;
}

std::string ToReadableString(const StringMap* map) {
  if (map == nullptr || map->empty()) return "[none]";
  std::string text = "[";
  bool first = true;
  for (const auto& [key, value] : *map) {
    if (!first) text += "; ";
    first = false;
    text += key;
    text += " : ";
    text += value;
  }
  return text + "]";
}

}  // namespace Vessik::Networking::SerializationExtensions
