/*
 * Pins the exact bytes that values take on the wire and checks that the matching reader gets them
 * back. Most cases write into a fresh writer, compare the whole buffer with literal bytes, then
 * read the same buffer and look at what remains. The packed integer form recurs under scaled
 * floats, instance ids and object references, so its size boundaries show up in several tests.
 * Messages that are too long or cut short must show as a failed reader or writer, a false result
 * or a logged error. The last tests cover a writer and reader pair that is reused from message to
 * message through Begin calls.
 */
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/net/network_identity.h"
#include "engine/testing/driver.h"
#include "engine/math/color.h"
#include "engine/math/half_cases.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/plane.h"
#include "engine/math/quaternion.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vector4.h"
#include "gameserver/replication/network_writer_reader_extensions.h"
#include "gameserver/replication/photon_binary.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using engine::Half;
using engine::NetworkReader;
using engine::NetworkWriter;
using Ext = NetworkWriterReaderExtensions;

// The conversion's own table lives with the half type; here it shows what reaches the wire.
TEST(WireEncoderHalf, AHalfTakesItsTwoBytesLowFirst) {
  for (const auto& c : engine::testing::HalfCases()) {
    NetworkWriter w;
    Ext::WriteHalf(w, Half::FromSingle(c.single));
    const Bytes expected = {static_cast<std::uint8_t>(c.half & 0xFF), static_cast<std::uint8_t>(c.half >> 8)};
    EXPECT_EQ(w.ToArray(), expected) << c.single;
    NetworkReader r(w.AsSpan());
    // Comparing bits instead of floats would let even a NaN row match, since a NaN is unequal to
    // itself.
    EXPECT_EQ(Ext::ReadHalf(r).bits, c.half) << c.single;
  }
}

TEST(WireEncoderHalf, VectorsTakeTwoBytesPerComponentXFirst) {
  NetworkWriter w;
  Ext::WriteVector2Half(w, {1.0f, -2.0f});
  Ext::WriteVector3Half(w, {0.5f, 65536.0f, 1.00048828125f});
  // The last two halves are edge cases. 65536 is past the largest finite half and becomes
  // infinity, 0x7C00. 1.00048828125 is 1 + 2^-11, exactly midway between two halves, and the tie
  // goes to the even one, 0x3C00.
  EXPECT_EQ(w.ToArray(), (Bytes{0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38, 0x00, 0x7C, 0x00, 0x3C}));

  NetworkReader r(w.AsSpan());
  EXPECT_EQ(Ext::ReadVector2Half(r), (engine::Vector2{1.0f, -2.0f}));
  const engine::Vector3 v = Ext::ReadVector3Half(r);
  EXPECT_EQ(v.x, 0.5f);
  // This plain conversion lets an overflow turn into infinity, unlike the velocity in a pose
  // keyframe, which is held at 65504.
  EXPECT_TRUE(std::isinf(v.y));
  EXPECT_EQ(v.z, 1.0f);
  EXPECT_EQ(r.Remaining(), 0);
  EXPECT_FALSE(r.Failed());
}

TEST(WireEncoderImpreciseFloat, StoresTheNearestNonNegativeIntegerHalvesToEven) {
  struct Case {
    float value;
    int min;
    int precision;
    Bytes bytes;
    float readBack;
  };
  // The stored number is value x precision rounded, less min x precision, held between 0 and the
  // 32-bit maximum, then packed. So 1.25 at precision 10 is 12.5, rounds to the even 12 and reads
  // back as 1.2; -3 with min -5 and precision 2 is -6 + 10 = 4. The packed form takes one byte up
  // to 240, two up to 2287 as 240 + 256 x (first - 241) + second, three up to 67823, and beyond
  // that a marker byte followed by the number low byte first.
  const std::vector<Case> cases = {
      {2.5f, 0, 1, {2}, 2.0f},
      {3.5f, 0, 1, {4}, 4.0f},
      {-7.0f, 0, 1, {0}, 0.0f},
      {0.49f, 0, 1, {0}, 0.0f},
      {240.4f, 0, 1, {240}, 240.0f},
      {240.6f, 0, 1, {241, 1}, 241.0f},    // the packed form's first boundary
      {2287.0f, 0, 1, {248, 255}, 2287.0f},
      {2288.0f, 0, 1, {249, 0, 0}, 2288.0f},
      {67823.0f, 0, 1, {249, 255, 255}, 67823.0f},
      {67824.0f, 0, 1, {250, 0xF0, 0x08, 0x01}, 67824.0f},
      {16777216.0f, 0, 1, {251, 0, 0, 0, 1}, 16777216.0f},
      {1e20f, 0, 1, {251, 0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0f},  // the packed range's end
      {std::nanf(""), 0, 1, {0}, 0.0f},
      // Other scales: n - min * precision with n at least min * precision.
      {1.25f, 0, 10, {12}, 1.2f},
      {-3.0f, -5, 2, {4}, -3.0f},
      {-9.0f, -5, 2, {0}, -5.0f},
  };
  for (const Case& c : cases) {
    NetworkWriter w;
    Ext::WriteImpreciseFloat(w, c.value, c.min, c.precision);
    EXPECT_EQ(w.ToArray(), c.bytes) << c.value;
    NetworkReader r(w.AsSpan());
    EXPECT_FLOAT_EQ(Ext::ReadImpreciseFloat(r, c.min, c.precision), c.readBack) << c.value;
  }
}

TEST(WireEncoderImpreciseFloat, AnglesInStepsOfOnePointFourFiveTakeOneByteBelowAbout348Degrees) {
  const struct {
    float degrees;
    int bytes;
  } cases[] = {{0.0f, 1}, {348.0f, 1}, {349.0f, 2}, {359.9f, 2}};
  // 348 / 1.45 is 240, the last number that packs into one byte, while 349 / 1.45 is about 240.7
  // and rounds to 241, which takes two. Rounding is off by at most half a step, 0.725 degrees, so
  // the tolerance is 0.73.
  for (const auto& c : cases) {
    NetworkWriter w;
    Ext::WriteImpreciseFloat(w, c.degrees / 1.45f, 0, 1);
    EXPECT_EQ(w.Position(), c.bytes) << c.degrees;
    NetworkReader r(w.AsSpan());
    EXPECT_NEAR(Ext::ReadImpreciseFloat(r, 0, 1) * 1.45f, c.degrees, 0.73f);
  }
}

TEST(WireEncoderBlob, ReadsIntoTheCallersBufferAndRefusesACountLargerThanIt) {
  NetworkWriter w;
  const Bytes payload = {9, 8, 7};
  ASSERT_TRUE(w.WriteBytesAndSize(payload));
  w.WriteBytesAndSize({});
  // Each blob is a two-byte count, low byte first, then its bytes. The empty blob is still written
  // as a count of 0, so the reader finds it in its place.
  EXPECT_EQ(w.ToArray(), (Bytes{3, 0, 9, 8, 7, 0, 0}));

  // The 0xEE filling shows which bytes the read left alone: the fourth byte below must still hold
  // it after a blob of three.
  std::vector<std::uint8_t> buffer(1024, 0xEE);
  NetworkReader r(w.AsSpan());
  EXPECT_EQ(Ext::ReadBytesAndSizeNonAlloc(r, buffer), 3);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{9, 8, 7, 0xEE}));
  // A count of 0 is a valid empty blob, so returning 0 does not by itself mean failure; a caller
  // has to ask Failed().
  EXPECT_EQ(Ext::ReadBytesAndSizeNonAlloc(r, buffer), 0);
  EXPECT_FALSE(r.Failed());

  // A peer's count beyond the buffer: nothing copied, the reader fails.
  std::vector<std::uint8_t> small(2, 0xEE);
  NetworkReader big(w.AsSpan());
  Ext::ReadBytesAndSizeNonAlloc(big, small);
  EXPECT_TRUE(big.Failed());
  EXPECT_EQ(small, (Bytes{0xEE, 0xEE}));

  // A count beyond the message itself (truncated blob).
  const Bytes truncated = {5, 0, 1, 2};
  NetworkReader cut(truncated);
  Ext::ReadBytesAndSizeNonAlloc(cut, buffer);
  EXPECT_TRUE(cut.Failed());
}

TEST(WireEncoderBlob, LimitsAreRefusedWithTheirExactTexts) {
  engine::LogCapture logs;
  NetworkWriter w;
  // 65536 is one more than a two-byte count can express. The refusal comes before anything is
  // written, so the position stays at 0 and earlier content would not be followed by half a blob.
  EXPECT_FALSE(w.WriteBytesAndSize(Bytes(65536, 1)));
  EXPECT_EQ(w.Position(), 0);
  EXPECT_TRUE(logs.Contains(engine::LogSeverity::Error,
                            "NetworkWriter WriteBytesAndSize: buffer is too large (65536) bytes. The maximum "
                            "buffer size is 64K bytes."));

  NetworkWriter s;
  // WriteObject answers whether the kind is known, and a string is, so it returns true even here.
  // The excessive length shows only in the writer's Failed(), so a caller needs both checks.
  EXPECT_TRUE(Ext::WriteObject(s, std::any(std::string(32768, 'a'))));
  EXPECT_TRUE(s.Failed());
  EXPECT_TRUE(logs.Contains(engine::LogSeverity::Error, "Serialize(string) too long: 32768"));
}

// One row per kind of allowedTypes: the bytes of the value with no tag in front.
TEST(WireEncoderObject, GoldenBytesOfEveryKindInTableOrderAndBack) {
  const auto f1 = Bytes{0x00, 0x00, 0x80, 0x3F};  // 1.0f
  const auto f2 = Bytes{0x00, 0x00, 0x00, 0x40};  // 2.0f
  const auto fm = Bytes{0x00, 0x00, 0x80, 0xBF};  // -1.0f
  const auto f0 = Bytes{0, 0, 0, 0};
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  Ext::Decimal decimal;
  // The four 32-bit parts go out in order, each low byte first: 0x01020304 becomes 4 3 2 1, -1
  // becomes four 0xFF, and 0x00020000 becomes 0 0 2 0.
  decimal.bits = {0x01020304, 0, -1, 0x00020000};
  Ext::Hash128 hash;
  for (int i = 0; i < 16; ++i) hash.bytes[i] = static_cast<std::uint8_t>(i + 1);
  engine::Plane plane;
  plane.normal = {0, 1, 0};
  plane.distance = -1;
  engine::Ray ray;
  ray.origin = {1, 2, 0};
  ray.direction = {0, 0, 1};
  engine::Matrix4x4 matrix = engine::Matrix4x4::identity;
  Bytes matrixBytes;
  // In a 4 x 4 matrix stored flat, indices 0, 5, 10 and 15 are the diagonal, so exactly those
  // entries are 1.
  for (int i = 0; i < 16; ++i) matrixBytes = cat({matrixBytes, i % 5 == 0 ? f1 : f0});
  Bytes hashBytes(hash.bytes.begin(), hash.bytes.end());

  struct Case {
    std::any value;
    Bytes bytes;
  };
  // The exact C++ type held by the any picks the encoding, so the integers are spelled with their
  // width: 1.0f takes four bytes and 1.0 takes eight. The string's count is in bytes, 3 for the
  // two characters here. The three reference kinds are left to a test of their own.
  const std::vector<Case> cases = {
      {'A', {0x41}},
      {std::uint8_t{200}, {200}},
      {std::int8_t{-2}, {0xFE}},
      {std::int16_t{-2}, {0xFE, 0xFF}},
      {std::uint16_t{0x1234}, {0x34, 0x12}},
      {std::int32_t{-2}, {0xFE, 0xFF, 0xFF, 0xFF}},
      {std::uint32_t{0x12345678}, {0x78, 0x56, 0x34, 0x12}},
      {std::int64_t{-2}, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {std::uint64_t{0x0102030405060708}, {8, 7, 6, 5, 4, 3, 2, 1}},
      {1.0f, f1},
      {1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {decimal, {4, 3, 2, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 2, 0}},
      {std::string("h\xC3\xA9"), {3, 0, 'h', 0xC3, 0xA9}},
      {true, {1}},
      {engine::Vector2{1, 2}, cat({f1, f2})},
      {engine::Vector3{1, 2, -1}, cat({f1, f2, fm})},
      {engine::Vector4{1, 2, -1, 0}, cat({f1, f2, fm, f0})},
      {engine::Color{1, 0, 2, -1}, cat({f1, f0, f2, fm})},
      {engine::Color32{1, 2, 3, 4}, {1, 2, 3, 4}},
      {engine::Quaternion{0, 0, 0, 1}, cat({f0, f0, f0, f1})},
      {engine::Rect{1, 2, -1, 0}, cat({f1, f2, fm, f0})},
      {plane, cat({f0, f1, f0, fm})},
      {ray, cat({f1, f2, f0, f0, f0, f1})},
      {matrix, matrixBytes},
      {hash, hashBytes},
      {Ext::NetworkInstanceId{240}, {240}},
      {Ext::NetworkInstanceId{241}, {241, 1}},
      {Ext::NetworkInstanceId{2287}, {248, 255}},
      {Ext::NetworkInstanceId{2288}, {249, 0, 0}},
      {Ext::NetworkInstanceId{67824}, {250, 0xF0, 0x08, 0x01}},
      {Ext::NetworkInstanceId{0xFFFFFFFFu}, {251, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    NetworkWriter w;
    ASSERT_TRUE(Ext::WriteObject(w, c.value)) << i;
    EXPECT_EQ(w.ToArray(), c.bytes) << i << " " << c.value.type().name();

    NetworkReader r(w.AsSpan());
    // Nothing in the bytes names the kind, so the reader has to be told the type, and both ends
    // must agree on it beforehand.
    const std::any back = Ext::ReadObject(r, c.value.type());
    ASSERT_TRUE(back.has_value()) << i;
    EXPECT_EQ(back.type(), c.value.type());
    EXPECT_EQ(r.Remaining(), 0) << i;
    // A std::any has no equality operator, so the value read back is checked by writing it again
    // and comparing bytes.
    NetworkWriter again;
    Ext::WriteObject(again, back);
    EXPECT_EQ(again.ToArray(), c.bytes) << i;
  }
}

TEST(WireEncoderObject, TheTableListsTwentyNineKindsInTheirOrder) {
  const auto& types = Ext::allowedTypes();
  // The golden table above has 26 kinds; the other three are the references at 19, 26 and 28.
  ASSERT_EQ(types.size(), 29u);
  EXPECT_EQ(types.front(), std::type_index(typeid(char)));
  EXPECT_EQ(types[11], std::type_index(typeid(Ext::Decimal)));
  EXPECT_EQ(types[12], std::type_index(typeid(std::string)));
  EXPECT_EQ(types[20], std::type_index(typeid(engine::Quaternion)));
  EXPECT_EQ(types[19], std::type_index(typeid(engine::GameObject*)));
  EXPECT_EQ(types[25], std::type_index(typeid(Ext::Hash128)));
  EXPECT_EQ(types[26], std::type_index(typeid(engine::NetworkIdentity*)));
  EXPECT_EQ(types[27], std::type_index(typeid(Ext::NetworkInstanceId)));
  EXPECT_EQ(types[28], std::type_index(typeid(engine::Transform*)));
}

// A reference is the packed netId of the object's identity; none is 0 and reads back as none.
TEST(WireEncoderObject, AbsentReferencesTravelAsZero) {
  engine::testing::Driver d;
  // The casts matter: an any keeps the static type, so a null pointer still says which kind of
  // reference it is, where a bare nullptr would not.
  const std::vector<std::any> refs = {static_cast<engine::GameObject*>(nullptr),
                                      static_cast<engine::NetworkIdentity*>(nullptr),
                                      static_cast<engine::Transform*>(nullptr)};
  for (const std::any& ref : refs) {
    NetworkWriter w;
    ASSERT_TRUE(Ext::WriteObject(w, ref));
    EXPECT_EQ(w.ToArray(), Bytes{0});
    NetworkReader r(w.AsSpan());
    const std::any back = Ext::ReadObject(r, ref.type());
    ASSERT_EQ(back.type(), ref.type());
    NetworkWriter again;
    Ext::WriteObject(again, back);
    EXPECT_EQ(again.ToArray(), Bytes{0}) << "read back as none";
  }
  // A netId nobody spawned reads as none too.
  const Bytes unknown = {77};
  NetworkReader r(unknown);
  EXPECT_EQ(std::any_cast<engine::NetworkIdentity*>(Ext::ReadObject(r, typeid(engine::NetworkIdentity*))), nullptr);
}

TEST(WireEncoderObject, AnUnknownKindWritesNothingAndReadsNothing) {
  NetworkWriter w;
  // The byte already in the writer makes a stray write visible, and it is also what the reader
  // below must leave unread.
  w.Write(std::uint8_t{7});
  struct Unknown {};
  EXPECT_FALSE(Ext::WriteObject(w, std::any(Unknown{})));
  // The table has float and double but not long double, so no conversion to a nearby kind takes
  // place.
  EXPECT_FALSE(Ext::WriteObject(w, std::any(static_cast<long double>(1))));
  EXPECT_FALSE(Ext::WriteObject(w, std::any()));
  EXPECT_EQ(w.ToArray(), Bytes{7});

  NetworkReader r(w.AsSpan());
  EXPECT_FALSE(Ext::ReadObject(r, typeid(Unknown)).has_value());
  EXPECT_EQ(r.Position(), 0);
}

TEST(WireEncoderObject, ATruncatedValueFailsTheReaderWithoutReadingPastIt) {
  engine::testing::Driver d;
  // Read as packed, 251 announces four more bytes and only two follow. Read as a string, 251 + 2 x
  // 256 is a count of 763 with one byte left.
  const Bytes bytes = {251, 2, 3};  // also a packed form cut short
  for (std::type_index type : Ext::allowedTypes()) {
    // These kinds need at most two bytes, so three are enough for them and they would not fail.
    if (type == typeid(char) || type == typeid(std::uint8_t) || type == typeid(std::int8_t) ||
        type == typeid(bool) || type == typeid(std::uint16_t) || type == typeid(std::int16_t))
      continue;
    NetworkReader r(std::span<const std::uint8_t>(bytes.data(), 3));
    Ext::ReadObject(r, type);
    EXPECT_TRUE(r.Failed()) << type.name();
  }
}

TEST(WireEncoderCloneByteArray, CopiesUpToThePositionAndIsIndependent) {
  NetworkWriter w;
  EXPECT_TRUE(NetworkWriterExtensions::CloneByteArray(w).empty());
  w.Write(std::int32_t{5});
  auto clone = NetworkWriterExtensions::CloneByteArray(w);
  EXPECT_EQ(clone, (Bytes{5, 0, 0, 0}));
  // Rewinding and writing one byte leaves a message of one byte, although four were written
  // before. The clone goes by the position, and the earlier clone must not change with the buffer.
  w.SeekZero();
  w.Write(std::uint8_t{1});
  EXPECT_EQ(clone, (Bytes{5, 0, 0, 0}));
  EXPECT_EQ(NetworkWriterExtensions::CloneByteArray(w), Bytes{1});
}

TEST(WireEncoderPhotonPair, WriterStartsOverAndReaderCopiesIntoItsOwnBuffer) {
  auto writer = Korvane::PhotonBinaryWriter::Create(8);
  writer.BeginWriting();
  writer.Write(std::uint16_t{0x0102});
  EXPECT_EQ(writer.FinishWriting(), (Bytes{2, 1}));
  // Beginning again drops the first message; without that the two earlier bytes would stand in
  // front of this one.
  writer.BeginWriting();
  writer.Write(true);
  const Bytes data = writer.FinishWriting();
  EXPECT_EQ(data, Bytes{1});

  auto reader = Korvane::PhotonBinaryReader::Create(4);
  Bytes source = {0x10, 0x20, 0x30};
  reader.BeginReading(source);
  source.assign(3, 0);  // the reader keeps its own copy
  EXPECT_EQ(reader.ReadUInt16(), 0x2010);
  EXPECT_EQ(reader.ReadByte(), 0x30);
  // The buffer has room for four bytes but only three were given, so this fourth read must fail by
  // the length of the data and not by the size of the buffer.
  reader.ReadByte();
  EXPECT_TRUE(reader.Failed()) << "reads stop at the end of the data given";

  // A new message clears the failure left by the previous one, so one bad message does not block
  // the reader.
  reader.BeginReading(Bytes{7});
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(reader.ReadByte(), 7);
}

TEST(WireEncoderPhotonPair, MoreThanTheBufferIsRefusedOnBothSides) {
  engine::LogCapture logs;
  auto writer = Korvane::PhotonBinaryWriter::Create(2);
  writer.BeginWriting();
  writer.Write(std::uint32_t{1});
  // The writer gives back nothing at all when the message did not fit, not the part that did. Each
  // side logs one error, which makes the two counted at the end.
  EXPECT_TRUE(writer.FinishWriting().empty());

  auto reader = Korvane::PhotonBinaryReader::Create(2);
  reader.BeginReading(Bytes{1, 2, 3});
  EXPECT_EQ(reader.Remaining(), 0);
  EXPECT_EQ(reader.buffer(), (Bytes{0, 0}));
  EXPECT_EQ(logs.Count(engine::LogSeverity::Error), 2u);
}

}  // namespace
