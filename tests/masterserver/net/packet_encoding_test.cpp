/*
 * Pins down the packet format byte by byte, in both directions. EndianBinaryWriter appends values
 * to a byte vector through an EndianBitConverter, and EndianBinaryReader takes them off in the
 * same order. SerializationExtensions builds maps, lists and nested packets from those two, and
 * SerializablePacket subclasses list their fields on top. Since the data carries no field tags,
 * writer and reader must agree on order and width. Other tests feed truncated or oversized input
 * and expect an exception.
 */
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bytes.h"
#include "masterserver/net/chat_message_packet.h"
#include "masterserver/net/endian_binary_reader.h"
#include "masterserver/net/endian_binary_writer.h"
#include "masterserver/net/serializable_packet.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::Networking {
namespace {

using testing::Ascii;
using testing::Bytes;
using testing::Concat;
namespace SE = SerializationExtensions;

// Runs `write` on a big-endian writer over an empty vector and returns what was appended. It is a
// template so that generic lambdas taking `auto&` can be passed.
template <class F>
Bytes Written(F write) {
  Bytes out;
  EndianBinaryWriter writer(EndianBitConverter::Big, out);
  write(writer);
  return out;
}

// Expects `f` to throw E with exactly `what`.
template <class E, class F>
void ExpectThrowWith(F f, const std::string& what) {
  // Only E and types derived from it are caught; any other exception leaves the helper and
  // GoogleTest fails the test for it.
  try {
    f();
    ADD_FAILURE() << "expected an error: " << what;
  } catch (const E& e) {
    EXPECT_EQ(std::string(e.what()), what);
  }
}

// One value with its expected big-endian bytes. Writing is compared with `big`, and reading starts
// from the bytes just written.
struct ScalarCase {
  const char* name;
  std::function<void(EndianBinaryWriter&)> write;
  Bytes big;
  // Reads the value back and tells whether it is the one written.
  std::function<bool(EndianBinaryReader&)> readsBack;
};

// Integers are two's complement, so int16 -2 is FF FE. Floats are IEEE 754: -2.5 is -1.25 times 2,
// which gives C0 20 00 00. A decimal is its four 32-bit parts in order. Strings have a two-byte
// length that counts encoded bytes, so the single character C3 A9 has length 2. The literal ""
// must be taken as a string: as a bool it would be written as the one byte 01.
std::vector<ScalarCase> ScalarCases() {
  return {
      {"true", [](auto& w) { w.Write(true); }, {0x01}, [](auto& r) { return r.ReadBoolean() == true; }},
      {"false", [](auto& w) { w.Write(false); }, {0x00}, [](auto& r) { return r.ReadBoolean() == false; }},
      {"byte", [](auto& w) { w.Write(std::uint8_t{0xAB}); }, {0xAB}, [](auto& r) { return r.ReadByte() == 0xAB; }},
      {"sbyte", [](auto& w) { w.Write(std::int8_t{-1}); }, {0xFF}, [](auto& r) { return r.ReadSByte() == -1; }},
      {"int16", [](auto& w) { w.Write(std::int16_t{-2}); }, {0xFF, 0xFE},
       [](auto& r) { return r.ReadInt16() == -2; }},
      {"uint16", [](auto& w) { w.Write(std::uint16_t{0x1234}); }, {0x12, 0x34},
       [](auto& r) { return r.ReadUInt16() == 0x1234; }},
      {"int32", [](auto& w) { w.Write(std::int32_t{1}); }, {0x00, 0x00, 0x00, 0x01},
       [](auto& r) { return r.ReadInt32() == 1; }},
      {"int32 min", [](auto& w) { w.Write(std::numeric_limits<std::int32_t>::min()); }, {0x80, 0x00, 0x00, 0x00},
       [](auto& r) { return r.ReadInt32() == std::numeric_limits<std::int32_t>::min(); }},
      {"uint32", [](auto& w) { w.Write(std::uint32_t{0xDEADBEEF}); }, {0xDE, 0xAD, 0xBE, 0xEF},
       [](auto& r) { return r.ReadUInt32() == 0xDEADBEEF; }},
      {"int64", [](auto& w) { w.Write(std::int64_t{-2}); }, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
       [](auto& r) { return r.ReadInt64() == -2; }},
      {"uint64", [](auto& w) { w.Write(std::uint64_t{0x0102030405060708}); },
       {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
       [](auto& r) { return r.ReadUInt64() == 0x0102030405060708; }},
      {"float", [](auto& w) { w.Write(1.0f); }, {0x3F, 0x80, 0x00, 0x00},
       [](auto& r) { return r.ReadSingle() == 1.0f; }},
      {"float negative", [](auto& w) { w.Write(-2.5f); }, {0xC0, 0x20, 0x00, 0x00},
       [](auto& r) { return r.ReadSingle() == -2.5f; }},
      {"double", [](auto& w) { w.Write(1.0); }, {0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       [](auto& r) { return r.ReadDouble() == 1.0; }},
      {"decimal", [](auto& w) { w.Write(Decimal{1, 2, 3, static_cast<std::int32_t>(0x80020000)}); },
       {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0x80, 0x02, 0x00, 0x00},
       [](auto& r) { return r.ReadDecimal() == Decimal{1, 2, 3, static_cast<std::int32_t>(0x80020000)}; }},
      {"empty string", [](auto& w) { w.Write(""); }, {0x00, 0x00}, [](auto& r) { return r.ReadString().empty(); }},
      {"string", [](auto& w) { w.Write(std::string("ab")); }, {0x00, 0x02, 0x61, 0x62},
       [](auto& r) { return r.ReadString() == "ab"; }},
      {"utf8 string", [](auto& w) { w.Write("\xC3\xA9"); }, {0x00, 0x02, 0xC3, 0xA9},
       [](auto& r) { return r.ReadString() == "\xC3\xA9"; }},
  };
}

TEST(PacketScalarTest, EveryFieldTypeHasItsBigEndianBytesAndReadsBack) {
  for (const ScalarCase& c : ScalarCases()) {
    SCOPED_TRACE(c.name);
    Bytes bytes = Written(c.write);
    EXPECT_EQ(bytes, c.big);
    EndianBinaryReader reader(EndianBitConverter::Big, bytes);
    EXPECT_TRUE(c.readsBack(reader));
    // Nothing may be left over, which catches a reader that returns the right value but consumes
    // too few bytes.
    EXPECT_EQ(reader.Remaining(), 0u);
  }
}

TEST(PacketScalarTest, LittleEndianConverterReversesMultiByteValues) {
  Bytes out;
  EndianBinaryWriter writer(EndianBitConverter::Little, out);
  writer.Write(std::int32_t{1});
  writer.Write(std::int16_t{0x1234});
  writer.Write(1.0f);
  // Int32 1 becomes 01 00 00 00, 0x1234 becomes 34 12, and 1.0f, whose bits are 3F800000, becomes
  // 00 00 80 3F.
  EXPECT_EQ(out, (Bytes{0x01, 0, 0, 0, 0x34, 0x12, 0, 0, 0x80, 0x3F}));
  EndianBinaryReader reader(EndianBitConverter::Little, out);
  EXPECT_EQ(reader.ReadInt32(), 1);
  EXPECT_EQ(reader.ReadInt16(), 0x1234);
  EXPECT_EQ(reader.ReadSingle(), 1.0f);
}

TEST(PacketScalarTest, AnyNonZeroByteReadsAsTrue) {
  // The writer produces just 0 and 1 for a bool, but a reader has to accept whatever byte arrives.
  Bytes bytes = {0x02, 0xFF, 0x00};
  EndianBinaryReader reader(EndianBitConverter::Big, bytes);
  EXPECT_TRUE(reader.ReadBoolean());
  EXPECT_TRUE(reader.ReadBoolean());
  EXPECT_FALSE(reader.ReadBoolean());
}

TEST(PacketScalarTest, CharactersAreWrittenAsUtf8WithoutLength) {
  EXPECT_EQ(Written([](auto& w) { w.Write(u'A'); }), (Bytes{0x41}));
  EXPECT_EQ(Written([](auto& w) { w.Write(u'\u00E9'); }), (Bytes{0xC3, 0xA9}));
  // This character takes two UTF-16 units. The string_view overload sees both and encodes them as
  // one four-byte sequence; written one at a time, each unit would be an unpaired surrogate.
  EXPECT_EQ(Written([](auto& w) { w.Write(std::u16string_view(u"\U0001F600")); }), (Bytes{0xF0, 0x9F, 0x98, 0x80}));
  // An unpaired surrogate cannot be encoded: it becomes the replacement character.
  EXPECT_EQ(Written([](auto& w) { w.Write(char16_t{0xD800}); }), (Bytes{0xEF, 0xBF, 0xBD}));
}

TEST(PacketScalarTest, RawBytesCarryNoLength) {
  Bytes data = {1, 2, 3, 4};
  EXPECT_EQ(Written([&](auto& w) { w.Write(data); }), data);
  // The extra arguments are start and count: from index 1, two bytes are 2 and 3. In the next
  // line, start 3 plus count 2 is 5, past the 4 bytes available, so it throws.
  EXPECT_EQ(Written([&](auto& w) { w.Write(std::span<const std::uint8_t>(data), 1, 2); }), (Bytes{2, 3}));
  EXPECT_THROW(Written([&](auto& w) { w.Write(std::span<const std::uint8_t>(data), 3, 2); }), std::out_of_range);
}

TEST(PacketStringTest, LimitCountsEncodedBytesNotCharacters) {
  // 32767 is 0x7FFF, the largest length a signed 16-bit count can hold. With the two length bytes
  // in front, the result is 32769 bytes.
  std::string longest(32767, 'x');
  Bytes bytes = Written([&](auto& w) { w.Write(longest); });
  ASSERT_EQ(bytes.size(), 32769u);
  EXPECT_EQ(bytes[0], 0x7F);
  EXPECT_EQ(bytes[1], 0xFF);
  EndianBinaryReader reader(EndianBitConverter::Big, bytes);
  EXPECT_EQ(reader.ReadString(), longest);

  std::string euros;
  for (int i = 0; i < 20000; ++i) euros += "\xE2\x82\xAC";  // 60,000 bytes, 20,000 characters
  // One string is a single byte over the limit. The other has only 20,000 characters and would
  // pass if characters were counted, but its 60,000 bytes do not fit.
  for (const std::string& tooLong : {std::string(32768, 'x'), euros}) {
    // Starts with a marker byte to show that a refused string adds nothing, not even its length.
    Bytes out = {0xAA};
    EndianBinaryWriter writer(EndianBitConverter::Big, out);
    ExpectThrowWith<std::invalid_argument>([&] { writer.Write(tooLong); },
                                           "String is too long to be written like this");
    EXPECT_EQ(out, (Bytes{0xAA})) << "nothing is written";
  }
}

TEST(PacketReaderTest, EndOfStreamNamesTheMissingBytes) {
  struct Case {
    Bytes bytes;
    std::function<void(EndianBinaryReader&)> read;
    const char* what;
  };
  // The number in the message is what is missing, not what was asked for: an Int32 from 3 bytes
  // lacks 1. For the string, the length says 5 and two bytes follow, so 3 are missing. The wording
  // switches between "byte" and "bytes" to suit.
  const std::vector<Case> cases = {
      {{1, 2, 3}, [](auto& r) { r.ReadInt32(); }, "End of stream reached with 1 byte left to read."},
      {{1, 2}, [](auto& r) { r.ReadInt32(); }, "End of stream reached with 2 bytes left to read."},
      {{}, [](auto& r) { r.ReadInt64(); }, "End of stream reached with 8 bytes left to read."},
      {{0, 5, 'a', 'b'}, [](auto& r) { r.ReadString(); }, "End of stream reached with 3 bytes left to read."},
      {{1, 2}, [](auto& r) { r.ReadBytesOrThrow(3); }, "End of stream reached with 1 byte left to read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndianBinaryReader reader(EndianBitConverter::Big, c.bytes);
    ExpectThrowWith<std::out_of_range>([&] { c.read(reader); }, c.what);
  }
}

TEST(PacketReaderTest, ReadBytesStopsAtTheEndAndRejectsNegativeCounts) {
  Bytes bytes = {1, 2, 3};
  EndianBinaryReader reader(EndianBitConverter::Big, bytes);
  EXPECT_EQ(reader.ReadBytes(2), (Bytes{1, 2}));
  // Asking for more than is left returns the rest, and at the end an empty result, without an
  // error. Callers that need the full count use ReadBytesOrThrow, tested above.
  EXPECT_EQ(reader.ReadBytes(100), (Bytes{3}));
  EXPECT_EQ(reader.ReadBytes(5), Bytes{});
  ExpectThrowWith<std::out_of_range>([&] { reader.ReadBytes(-1); }, "count");
}

TEST(PacketReaderTest, HostileStringCountsFailWithoutReadingPastTheEnd) {
  // 0x8000 reads back as a negative count.
  Bytes negative = {0x80, 0x00, 'a'};
  EndianBinaryReader r1(EndianBitConverter::Big, negative);
  EXPECT_THROW(r1.ReadString(), std::out_of_range);
  // Announces 32767 bytes while a single one follows.
  Bytes oversized = {0x7F, 0xFF, 'a'};
  EndianBinaryReader r2(EndianBitConverter::Big, oversized);
  EXPECT_THROW(r2.ReadString(), std::out_of_range);
}

TEST(BitConverterTest, ChecksIndexAndRoom) {
  const auto& be = EndianBitConverter::Big;
  Bytes bytes = {0, 0, 0, 7, 9};
  EXPECT_EQ(be.ToInt32(bytes, 0), 7);
  // Reads from index 1, so the bytes are 00 00 07 09. From index 2 an Int32 would need 6 bytes and
  // there are 5, hence the error that follows.
  EXPECT_EQ(be.ToInt32(bytes, 1), 0x709);
  ExpectThrowWith<std::out_of_range>([&] { be.ToInt32(bytes, 2); }, "startIndex");
  // Index 5 equals the size, so even a one-byte read has no room.
  ExpectThrowWith<std::out_of_range>([&] { be.ToBoolean(bytes, 5); }, "startIndex");

  std::array<std::uint8_t, 4> buffer{};
  // Two bytes at index 2 exactly fill the buffer. The Int32 at index 1 below would end at 5 in a
  // buffer of 4 and is refused.
  be.CopyBytes(std::int16_t{0x0102}, buffer, 2);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{0, 0, 1, 2}));
  ExpectThrowWith<std::invalid_argument>([&] { be.CopyBytes(std::int32_t{1}, buffer, 1); },
                                         "Buffer not big enough for value");
  EXPECT_EQ(be.GetBytes(std::uint16_t{0xBEEF}), (std::array<std::uint8_t, 2>{0xBE, 0xEF}));
  EXPECT_EQ(EndianBitConverter::Little.GetBytes(std::uint16_t{0xBEEF}), (std::array<std::uint8_t, 2>{0xEF, 0xBE}));
  // These two reinterpret the bits of a value and involve no byte order, so they are called on the
  // class and not on a converter.
  EXPECT_EQ(EndianBitConverter::SingleToInt32Bits(1.0f), 0x3F800000);
  EXPECT_EQ(EndianBitConverter::Int64BitsToDouble(0x3FF0000000000000), 1.0);
}

// ---- shared encodings ----

TEST(SerializationTest, NestedDictionaryForms) {
  StringMap ab = {{"a", "b"}};
  // The first four bytes are the length of what follows, not counting themselves: 4 for the entry
  // count, 3 for "a" and 3 for "b", together 10 or 0x0A.
  Bytes abNested = {0, 0, 0, 0x0A, 0, 0, 0, 1, 0, 1, 'a', 0, 1, 'b'};
  EXPECT_EQ(Written([&](auto& w) { SE::WriteDictionary(w, ab); }), abNested);
  EXPECT_EQ(Written([&](auto& w) { SE::Write(w, &ab); }), abNested);
  // A null map is written as length 0 with no entry count after it, which reads back as an empty
  // map.
  EXPECT_EQ(Written([](auto& w) { SE::WriteDictionary(w, nullptr); }), (Bytes{0, 0, 0, 0}));

  struct ReadCase {
    const char* name;
    Bytes bytes;
    StringMap expected;
  };
  // A length of zero or below means no map, so FF FF FF FF, which is -1, gives an empty one. In
  // the duplicate case the length is 4 plus two entries of 6 bytes, 16 or 0x10.
  const std::vector<ReadCase> reads = {
      {"one entry", abNested, ab},
      {"absent", {0, 0, 0, 0}, {}},
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF}, {}},
      {"duplicate key keeps the later value",
       {0, 0, 0, 0x10, 0, 0, 0, 2, 0, 1, 'k', 0, 1, '1', 0, 1, 'k', 0, 1, '2'},
       {{"k", "2"}}},
  };
  for (const ReadCase& c : reads) {
    SCOPED_TRACE(c.name);
    EndianBinaryReader reader(EndianBitConverter::Big, c.bytes);
    EXPECT_EQ(SE::ReadDictionary(reader), c.expected);
    EXPECT_EQ(reader.Remaining(), 0u);
  }
  // A nested length larger than what follows fails before anything is allocated for it.
  Bytes hostile = {0x7F, 0xFF, 0xFF, 0xFF, 0, 0};
  EndianBinaryReader reader(EndianBitConverter::Big, hostile);
  EXPECT_THROW(SE::ReadDictionary(reader), std::out_of_range);
}

TEST(SerializationTest, FlatMapAndListForms) {
  // The flat form has no length in front: a four-byte entry count, then the keys and values one
  // after another. Value 258 is 00 00 01 02.
  EXPECT_EQ(SE::ToBytes(StringMap{{"a", "b"}}), (Bytes{0, 0, 0, 1, 0, 1, 'a', 0, 1, 'b'}));
  EXPECT_EQ(SE::ToBytes(IntIntMap{{1, 2}}), (Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2}));
  EXPECT_EQ(SE::ToBytes(StringIntMap{{"a", 258}}), (Bytes{0, 0, 0, 1, 0, 1, 'a', 0, 0, 1, 2}));
  EXPECT_EQ(SE::ToBytes(StringFloatMap{{"a", 1.0f}}), (Bytes{0, 0, 0, 1, 0, 1, 'a', 0x3F, 0x80, 0, 0}));
  EXPECT_EQ(SE::ToBytes(std::vector<std::string>{"x", ""}), (Bytes{0, 0, 0, 2, 0, 1, 'x', 0, 0}));
  // A lone string becomes its bare bytes, without the two-byte length it has inside a map or list.
  EXPECT_EQ(SE::ToBytes(std::string_view("hi")), (Bytes{'h', 'i'}));
  EXPECT_EQ(Written([](auto& w) { SE::ToWriter(nullptr, w); }), (Bytes{0, 0, 0, 0}));

  IntIntMap ii = {{9, 9}};
  // Holds key 1 twice, first with 2 and then with 3. Key 9 was in the map beforehand and is not in
  // the bytes, so it must survive.
  SE::FromBytes(ii, Bytes{0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3});
  EXPECT_EQ(ii, (IntIntMap{{1, 3}, {9, 9}})) << "entries apply over the existing map, the last duplicate wins";
  StringIntMap si;
  EXPECT_EQ(SE::FromBytes(si, SE::ToBytes(StringIntMap{{"a", -1}, {"b", 7}})), (StringIntMap{{"a", -1}, {"b", 7}}));
  StringFloatMap sf;
  EXPECT_EQ(SE::FromBytes(sf, SE::ToBytes(StringFloatMap{{"x", 0.5f}})), (StringFloatMap{{"x", 0.5f}}));
  StringMap ss = {{"keep", "me"}};
  EXPECT_EQ(SE::FromBytes(ss, SE::ToBytes(StringMap{{"a", "b"}})), (StringMap{{"a", "b"}, {"keep", "me"}}));
  std::vector<std::string> list = {"first"};
  // Reading a list appends to what the vector already holds, just as the map forms add to an
  // existing map.
  EXPECT_EQ(SE::FromBytes(list, SE::ToBytes(std::vector<std::string>{"x", ""})),
            (std::vector<std::string>{"first", "x", ""}));
}

TEST(SerializationTest, HostileCountsFailWithinTheBytesThatArrived) {
  // The count claims 2,147,483,647 entries, but just three bytes follow. Reading has to end in
  // out_of_range instead of reserving room for the claimed number.
  Bytes huge = {0x7F, 0xFF, 0xFF, 0xFF, 0, 1, 'a'};
  std::vector<std::string> list;
  EXPECT_THROW(SE::FromBytes(list, huge), std::out_of_range);
  StringMap map;
  EXPECT_THROW(SE::FromBytes(map, huge), std::out_of_range);
  IntIntMap ints;
  EXPECT_THROW(SE::FromBytes(ints, huge), std::out_of_range);
}

TEST(SerializationTest, ReadableStringForLogs) {
  EXPECT_EQ(SE::ToReadableString(StringMap{}), "[none]");
  // A null map and an empty one give the same text, so a log line can be built without checking
  // first.
  EXPECT_EQ(SE::ToReadableString(nullptr), "[none]");
  EXPECT_EQ(SE::ToReadableString(StringMap{{"a", "1"}, {"b", "2"}}), "[a : 1; b : 2]");
}

// ---- packets ----

struct SamplePacket : SerializablePacket {
  std::string name;
  std::int32_t level = 0;
  StringMap properties;
  // The order here must match FromBinaryReader exactly. With no tags in the data, swapping two
  // fields on one side would make the other read the wrong bytes.
  void ToBinaryWriter(EndianBinaryWriter& w) const override {
    w.Write(name);
    w.Write(level);
    SE::WriteDictionary(w, properties);
  }
  void FromBinaryReader(EndianBinaryReader& r) override {
    name = r.ReadString();
    level = r.ReadInt32();
    properties = SE::ReadDictionary(r);
  }
};

// Takes no bytes at all, so reading many of these never runs into the end of the data. The list
// test below needs such a type.
struct EmptyPacket : SerializablePacket {
  void ToBinaryWriter(EndianBinaryWriter&) const override {}
  void FromBinaryReader(EndianBinaryReader&) override {}
};

TEST(PacketTest, FieldsFollowOneAnotherWithoutTags) {
  SamplePacket p;
  p.name = "ab";
  p.level = 3;
  p.properties = {{"k", "v"}};
  // Three groups: the name with its two-byte length, the level as four bytes, and the properties
  // in the nested form, whose length 0x0A covers the count and the one entry.
  Bytes expected = Concat({{0, 2, 'a', 'b'}, {0, 0, 0, 3}, {0, 0, 0, 0x0A, 0, 0, 0, 1, 0, 1, 'k', 0, 1, 'v'}});
  EXPECT_EQ(p.ToBytes(), expected);

  SamplePacket back;
  // FromBytes fills the packet it is given and returns a reference to that same object, which the
  // address comparison checks.
  EXPECT_EQ(&SerializablePacket::FromBytes(expected, back), &back);
  EXPECT_EQ(back.name, "ab");
  EXPECT_EQ(back.level, 3);
  EXPECT_EQ(back.properties, p.properties);
}

TEST(ChatPacketTest, TheSendersRankIsTheLastByte) {
  struct Case {
    MasterServer::LadderRank rank;
    std::uint8_t byte;
  };
  using MasterServer::LadderRank;
  // 200 is forced into the enum by a cast and must come back unchanged, so reading may not clamp
  // or reject a rank it has no name for.
  for (const Case& c : {Case{LadderRank::Undetermined, 0}, Case{LadderRank::Private, 1}, Case{LadderRank::Sergeant, 3},
                        Case{LadderRank::General, 8}, Case{static_cast<LadderRank>(200), 200}}) {
    MasterServer::ChatMessagePacket line;
    line.Type = MasterServer::ChatMessageType::ChannelMessage;
    line.Receiver = "w";
    line.Sender = "ann";
    line.Message = "hi";
    line.ladderRank = c.rank;
    // One byte for the message type, then receiver, sender and message as strings with two-byte
    // lengths, and the rank last.
    const Bytes expected = Concat({{2}, {0, 1, 'w'}, {0, 3, 'a', 'n', 'n'}, {0, 2, 'h', 'i'}, {c.byte}});
    // The int conversion is for the failure text: a uint8_t would be printed as a character.
    EXPECT_EQ(line.ToBytes(), expected) << int(c.byte);
    MasterServer::ChatMessagePacket back;
    SerializablePacket::FromBytes(expected, back);
    EXPECT_EQ(back.ladderRank, c.rank) << int(c.byte);
    EXPECT_EQ(back.Message, "hi");
  }
}

TEST(PacketTest, PacketListsAndNestedPackets) {
  SamplePacket a, b;
  a.name = "a";
  b.name = "b";
  b.level = 1;
  Bytes bytes = SE::ToBytes(std::vector<SamplePacket>{a, b});
  // A four-byte count followed by the packets end to end. Nothing marks where one stops, so each
  // has to consume exactly its own bytes.
  EXPECT_EQ(bytes, Concat({{0, 0, 0, 2}, a.ToBytes(), b.ToBytes()}));

  std::vector<SamplePacket> list;
  int made = 0;
  // The caller supplies the function that makes an empty packet for each element; `made` checks
  // that it runs once per element.
  SE::FromBytes(list, bytes, [&] {
    ++made;
    return SamplePacket();
  });
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(list[1].name, "b");
  EXPECT_EQ(list[1].level, 1);

  Bytes nested = Written([&](auto& w) {
    SE::Write(w, a);
    w.Write(std::int32_t{5});
  });
  EndianBinaryReader reader(EndianBitConverter::Big, nested);
  SamplePacket read;
  SE::ReadPacket(reader, read);
  EXPECT_EQ(read.name, "a");
  // The number written after the packet comes out intact, so ReadPacket stopped right where the
  // packet ended.
  EXPECT_EQ(reader.ReadInt32(), 5);

  // Packets that read nothing cannot turn a hostile count into unbounded work.
  std::vector<EmptyPacket> empties;
  EXPECT_THROW(SE::FromBytes(empties, Bytes{0x7F, 0xFF, 0xFF, 0xFF}, [] { return EmptyPacket(); }),
               std::out_of_range);
  // Three packets are accepted although no bytes follow the count, so the huge count above was not
  // refused just for lack of data. The size of 3 also shows that the refused call left nothing
  // behind in the vector.
  SE::FromBytes(empties, Bytes{0, 0, 0, 3}, [] { return EmptyPacket(); });
  EXPECT_EQ(empties.size(), 3u);
}

TEST(PacketTest, SerializerWrapsOneAction) {
  // Wraps a single function as a packet, so a one-off payload needs no class of its own. One made
  // with Write is used through ToBytes, one made with Read through FromBytes.
  Serializer writer = Serializer::Write([](EndianBinaryWriter& w) { w.Write(std::int16_t{7}); });
  EXPECT_EQ(writer.ToBytes(), (Bytes{0, 7}));
  std::int16_t seen = 0;
  Serializer reader = Serializer::Read([&](EndianBinaryReader& r) { seen = r.ReadInt16(); });
  // FromBytes is what runs the stored action; until then `seen` keeps its 0.
  SerializablePacket::FromBytes(Bytes{0, 9}, reader);
  EXPECT_EQ(seen, 9);
}

}  // namespace
}  // namespace Vessik::Networking
