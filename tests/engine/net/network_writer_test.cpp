/*
 * Pins the wire format of NetworkWriter byte by byte and checks that NetworkReader turns the same
 * bytes back into the same values. The tests go from packed integers and fixed-width primitives
 * through math types, strings and blobs to framed messages. Both classes keep a failed state: a
 * failed reader hands back zero or empty values, and a failed writer adds nothing more until
 * SeekZero. Inputs that are cut short or too large are therefore checked through Failed() as well
 * as through the returned value or the position.
 */
#include "engine/net/network_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/debug.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Packed(std::uint64_t value) {
  NetworkWriter w;
  w.WritePackedUInt64(value);
  return w.ToArray();
}

// Up to 240 the value is its own single byte. With a first byte from 241 to 248 it is 240 + 256 *
// (first - 241) + second, so {242, 0} is 240 + 256 = 496. After 249, two bytes hold the value less
// 2288, which ends at 2288 + 65535 = 67823. From 250 on, the first byte less 247 gives the number
// of little-endian bytes that follow, three for 250 and eight for 255.
TEST(NetworkWriterPacked, GoldenBytesAtEveryBoundary) {
  struct Case {
    std::uint64_t value;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {0, {0}},
      {240, {240}},
      {241, {241, 1}},
      {255, {241, 15}},
      {496, {242, 0}},
      {2287, {248, 255}},
      {2288, {249, 0, 0}},
      {67823, {249, 255, 255}},
      {67824, {250, 0xF0, 0x08, 0x01}},
      {16777215, {250, 0xFF, 0xFF, 0xFF}},
      {16777216, {251, 0, 0, 0, 1}},
      {0xFFFFFFFFu, {251, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x100000000ull, {252, 0, 0, 0, 0, 1}},
      {0xFFFFFFFFFFull, {252, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x10000000000ull, {253, 0, 0, 0, 0, 0, 1}},
      {0x1000000000000ull, {254, 0, 0, 0, 0, 0, 0, 1}},
      {0x100000000000000ull, {255, 0, 0, 0, 0, 0, 0, 0, 1}},
      {std::numeric_limits<std::uint64_t>::max(), {255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Packed(c.value), c.bytes) << c.value;
    NetworkReader r(c.bytes);
    EXPECT_EQ(r.ReadPackedUInt64(), c.value);
    EXPECT_FALSE(r.Failed()) << c.value;
    EXPECT_EQ(r.Remaining(), 0);
    // Values that fit 32 bits must give identical bytes through the 32-bit calls, so either width
    // can read what the other wrote.
    if (c.value <= 0xFFFFFFFFu) {
      NetworkWriter w32;
      w32.WritePackedUInt32(static_cast<std::uint32_t>(c.value));
      EXPECT_EQ(w32.ToArray(), c.bytes);
      NetworkReader r32(c.bytes);
      EXPECT_EQ(r32.ReadPackedUInt32(), c.value);
      EXPECT_FALSE(r32.Failed());
    }
  }
}

TEST(NetworkWriterPacked, NegativeSignedValueTakesFiveBytes) {
  NetworkWriter w;
  // The cast turns -1 into 0xFFFFFFFF, which needs the 251 form. Small negative numbers therefore
  // cost more here than the four bytes of a plain int32.
  w.WritePackedUInt32(static_cast<std::uint32_t>(std::int32_t{-1}));
  EXPECT_EQ(w.ToArray(), (Bytes{251, 0xFF, 0xFF, 0xFF, 0xFF}));
  NetworkReader r(w.AsSpan());
  EXPECT_EQ(static_cast<std::int32_t>(r.ReadPackedUInt32()), -1);
}

TEST(NetworkReaderPacked, TruncatedOrOversizedFormsFailWithoutReadingPast) {
  // The first five are cut short: 250, for example, needs three more bytes and has two. The 252
  // and 255 entries are complete, but carry five and eight bytes, too wide for a 32-bit read.
  const std::vector<Bytes> bad32 = {
      {},  {241}, {249, 1}, {250, 1, 2}, {251, 1, 2, 3}, {252, 1, 2, 3, 4, 5}, {255, 1, 2, 3, 4, 5, 6, 7, 8},
  };
  for (const auto& bytes : bad32) {
    // A copy on the heap of exactly this size, so a read past it is caught by the sanitizer.
    std::vector<std::uint8_t> exact(bytes);
    NetworkReader r(exact);
    EXPECT_EQ(r.ReadPackedUInt32(), 0u);
    EXPECT_TRUE(r.Failed()) << bytes.size();
    EXPECT_FALSE(r.Failure().empty());
    EXPECT_EQ(r.ReadByte(), 0) << "a failed reader reads nothing more";
  }
  // The 253 form needs six bytes after the first and finds two, so the 64-bit read fails as well.
  const Bytes wide = {253, 1, 2};
  NetworkReader r(wide);
  EXPECT_EQ(r.ReadPackedUInt64(), 0u);
  EXPECT_TRUE(r.Failed());
}

TEST(NetworkWriterPrimitives, LittleEndianGoldenBytes) {
  // The argument's type picks the overload and with it the width, which is why the literals are
  // typed explicitly.
  NetworkWriter w;
  w.Write(std::uint8_t{0xAB});
  w.Write(std::int8_t{-2});
  w.Write('A');
  w.Write(true);
  w.Write(false);
  w.Write(std::int16_t{-2});
  w.Write(std::uint16_t{0x1234});
  w.Write(std::int32_t{0x01020304});
  w.Write(std::uint32_t{0xA0B0C0D0u});
  w.Write(std::int64_t{-1});
  w.Write(std::uint64_t{0x0102030405060708ull});
  w.Write(1.0f);
  w.Write(-2.0);
  // 65504 is the largest finite half, with the bits 0x7BFF, so it ends the stream as FF 7B.
  w.Write(Half::FromSingle(65504.0f));
  const Bytes expected = {0xAB, 0xFE, 0x41, 0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12, 0x04, 0x03, 0x02, 0x01,
                          0xD0, 0xC0, 0xB0, 0xA0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F,
                          0, 0, 0, 0, 0, 0, 0x00, 0xC0, 0xFF, 0x7B};
  EXPECT_EQ(w.ToArray(), expected);

  // The stream holds no type tags, so the reads must repeat the order and widths of the writes.
  // Zero bytes remaining at the end shows that the widths add up.
  NetworkReader r(w.AsSpan());
  EXPECT_EQ(r.ReadByte(), 0xAB);
  EXPECT_EQ(r.ReadSByte(), -2);
  EXPECT_EQ(r.ReadChar(), 'A');
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_FALSE(r.ReadBoolean());
  EXPECT_EQ(r.ReadInt16(), -2);
  EXPECT_EQ(r.ReadUInt16(), 0x1234);
  EXPECT_EQ(r.ReadInt32(), 0x01020304);
  EXPECT_EQ(r.ReadUInt32(), 0xA0B0C0D0u);
  EXPECT_EQ(r.ReadInt64(), -1);
  EXPECT_EQ(r.ReadUInt64(), 0x0102030405060708ull);
  EXPECT_EQ(r.ReadSingle(), 1.0f);
  EXPECT_EQ(r.ReadDouble(), -2.0);
  EXPECT_EQ(r.ReadHalf().bits, 0x7BFF);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.Remaining(), 0);
}

TEST(NetworkReaderBoolean, OnlyTheByteOneIsTrue) {
  // The bytes 2 and 0xFF tell a comparison with one apart from a test for non-zero.
  const Bytes bytes = {0, 1, 2, 0xFF};
  NetworkReader r(bytes);
  EXPECT_FALSE(r.ReadBoolean());
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_FALSE(r.ReadBoolean());
  EXPECT_FALSE(r.ReadBoolean());
}

TEST(NetworkWriterMath, VectorsQuaternionsAndColoursInComponentOrder) {
  NetworkWriter w;
  w.Write(Vector2{1, 2});
  w.Write(Vector3{3, 4, 5});
  w.Write(Vector4{6, 7, 8, 9});
  w.Write(Quaternion{0.5f, -0.5f, 0.25f, 1});
  w.Write(Color{0.1f, 0.2f, 0.3f, 0.4f});
  w.Write(Color32{1, 2, 3, 4});
  // Color is written as four floats and takes 16 bytes, while Color32 takes one byte per component
  // and 4 in total.
  EXPECT_EQ(w.Position(), 8 + 12 + 16 + 16 + 16 + 4);
  // The first eight bytes are Vector2's x and then y: 1.0f is 00 00 80 3F and 2.0f is 00 00 00 40.
  const Bytes head(w.AsSpan().begin(), w.AsSpan().begin() + 8);
  EXPECT_EQ(head, (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}));
  const Bytes tail(w.AsSpan().end() - 4, w.AsSpan().end());
  EXPECT_EQ(tail, (Bytes{1, 2, 3, 4}));

  NetworkReader r(w.AsSpan());
  EXPECT_EQ(r.ReadVector2(), (Vector2{1, 2}));
  EXPECT_EQ(r.ReadVector3(), (Vector3{3, 4, 5}));
  const Vector4 v4 = r.ReadVector4();
  EXPECT_EQ(v4.w, 9);
  const Quaternion q = r.ReadQuaternion();
  EXPECT_EQ(q.x, 0.5f);
  EXPECT_EQ(q.w, 1);
  const Color c = r.ReadColor();
  EXPECT_EQ(c.a, 0.4f);
  const Color32 c32 = r.ReadColor32();
  EXPECT_EQ(c32.b, 3);
  EXPECT_FALSE(r.Failed());
}

TEST(NetworkWriterStrings, CountAndUtf8BytesUpToTheLimit) {
  struct Case {
    std::string text;
    Bytes bytes;
  };
  // The count is a two-byte little-endian prefix and no terminator follows the text. An empty
  // string still costs those two bytes.
  const std::vector<Case> cases = {
      {"", {0, 0}},
      {"ab", {2, 0, 'a', 'b'}},
      {"\xC3\xA9", {2, 0, 0xC3, 0xA9}},  // the count is of bytes, not characters
  };
  for (const auto& c : cases) {
    NetworkWriter w;
    w.Write(c.text);
    EXPECT_EQ(w.ToArray(), c.bytes);
    NetworkReader r(w.AsSpan());
    EXPECT_EQ(r.ReadString(), c.text);
    EXPECT_FALSE(r.Failed());
  }
}

TEST(NetworkWriterStrings, TooLongIsRefusedWithTheExactText) {
  LogCapture logs;
  NetworkWriter w;
  // One past the longest accepted length. The refusal comes before the count is written, so the
  // position stays at 0, but the writer is marked as failed.
  w.Write(std::string(32768, 'x'));
  EXPECT_TRUE(w.Failed());
  EXPECT_EQ(w.Position(), 0);
  EXPECT_TRUE(logs.Contains(LogSeverity::Error, "Serialize(string) too long: 32768"));

  // The longest string that is not refused still does not fit a message with its count.
  NetworkWriter longest;
  longest.Write(std::string(32767, 'x'));
  EXPECT_FALSE(logs.Contains(LogSeverity::Error, "Serialize(string) too long: 32767"));
  EXPECT_TRUE(longest.Failed());
  NetworkWriter fits;
  // Two count bytes plus 32765 make exactly 32767, the largest size that fits.
  fits.Write(std::string(32765, 'x'));
  EXPECT_FALSE(fits.Failed());
  EXPECT_EQ(fits.Position(), NetworkWriter::MaxMessageSize);
}

TEST(NetworkReaderStrings, CountPastTheEndOrOverTheLimitFails) {
  // In turn: a count of 5 with two bytes left, a count of 32768 that is over the limit, a count of
  // 65535 with one byte left, and half a count.
  const std::vector<Bytes> bad = {{5, 0, 'a', 'b'}, {0x00, 0x80}, {0xFF, 0xFF, 'a'}, {1}};
  for (const auto& bytes : bad) {
    Bytes exact(bytes);
    NetworkReader r(exact);
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_TRUE(r.Failed());
  }
}

TEST(NetworkWriterBlobs, CountThenBytesAndTheSizeLimit) {
  NetworkWriter w;
  EXPECT_TRUE(w.WriteBytesAndSize(Bytes{}));
  EXPECT_TRUE(w.WriteBytesAndSize(Bytes{7, 8, 9}));
  EXPECT_EQ(w.ToArray(), (Bytes{0, 0, 3, 0, 7, 8, 9}));
  NetworkReader r(w.AsSpan());
  EXPECT_TRUE(r.ReadBytesAndSize().empty());
  EXPECT_EQ(r.ReadBytesAndSize(), (Bytes{7, 8, 9}));

  LogCapture logs;
  NetworkWriter big;
  // One byte goes in first, so that an unchanged position of 1 proves the refused blob left
  // nothing behind, not even its count.
  big.Write(std::uint8_t{1});
  // 65536 is one more than a two-byte count can hold. Unlike an overlong string, this is reported
  // by the return value and the log, and the writer stays usable.
  EXPECT_FALSE(big.WriteBytesAndSize(Bytes(65536, 0)));
  EXPECT_EQ(big.Position(), 1) << "adds nothing";
  EXPECT_FALSE(big.Failed());
  EXPECT_TRUE(logs.Contains(LogSeverity::Error,
                            "NetworkWriter WriteBytesAndSize: buffer is too large (65536) bytes. The maximum "
                            "buffer size is 64K bytes."));
}

TEST(NetworkReaderBlobs, IntoABufferRefusesACountOverItsSize) {
  // The wire bytes, the size of the destination, whether the read succeeds, and the count it
  // returns. A destination larger than the blob is fine, and an empty blob fits a destination of
  // size zero.
  struct Case {
    Bytes wire;
    std::size_t buffer;
    bool ok;
    std::uint16_t count;
  };
  const std::vector<Case> cases = {
      {{2, 0, 5, 6}, 2, true, 2},
      {{2, 0, 5, 6}, 8, true, 2},
      {{3, 0, 5, 6, 7}, 2, false, 0},  // over the buffer: nothing copied
      {{4, 0, 5, 6}, 8, false, 0},     // past the message
      {{0, 0}, 0, true, 0},
  };
  for (const auto& c : cases) {
    // The filler differs from the bytes on the wire, so even a partial copy before a failure would
    // show.
    Bytes into(c.buffer, 0xEE);
    NetworkReader r(c.wire);
    // Passing a span selects the overload that copies into the caller's buffer and returns the
    // count, not the one that returns a vector.
    EXPECT_EQ(r.ReadBytesAndSize(std::span<std::uint8_t>(into)), c.count);
    EXPECT_EQ(r.Failed(), !c.ok);
    if (!c.ok) {
      for (auto b : into) EXPECT_EQ(b, 0xEE);
    }
  }
}

TEST(NetworkWriterMessages, HeaderCarriesPayloadSizeAndTypeAndWriterIsReusable) {
  NetworkWriter w;
  w.StartMessage(std::int16_t{3000});
  w.Write(std::uint8_t{9});
  w.Write(std::string("ok"));
  w.FinishMessage();
  // The header is the payload size and then the type, both two bytes little-endian. The size
  // leaves out the header: 1 for the byte, 2 for the string's count and 2 for "ok" make 5. The
  // type 3000 is 0x0BB8, hence B8 0B.
  EXPECT_EQ(w.ToArray(), (Bytes{5, 0, 0xB8, 0x0B, 9, 2, 0, 'o', 'k'}));

  // Starting again discards the earlier message. An empty payload gives size 0, and the type is
  // signed, so -5 goes out as FB FF.
  w.StartMessage(std::int16_t{-5});
  w.FinishMessage();
  EXPECT_EQ(w.ToArray(), (Bytes{0, 0, 0xFB, 0xFF}));
}

TEST(NetworkWriterMessages, PastTheMessageLimitFailsOnceLogged) {
  LogCapture logs;
  NetworkWriter w;
  // WriteBytes adds no count, so the position is exactly 32760. Eight more bytes would make 32768,
  // one over the limit, and the write is refused whole instead of filling the last seven.
  w.WriteBytes(Bytes(32760, 0));
  w.Write(std::uint64_t{1});
  w.Write(std::uint64_t{1});
  EXPECT_TRUE(w.Failed());
  EXPECT_EQ(w.Position(), 32760);
  // The second write hits a writer that has already failed and must not log again.
  EXPECT_EQ(logs.Count(LogSeverity::Error, "at most 32767 bytes"), 1u);
  // Rewinding clears the failure along with the position, so the same writer can be used again.
  w.SeekZero();
  EXPECT_FALSE(w.Failed());
  EXPECT_EQ(w.Position(), 0);
}

}  // namespace
}  // namespace engine
