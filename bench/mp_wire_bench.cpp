// One object's typical keyframe batch (position, yaw and pitch, velocity, a few animator
// values) written with the network writer and the wire encoders and read back with the
// reader, next to a memcpy of the same bytes in the same run and to the bound: a codec on a
// raw pointer that writes identical bytes with the same conversions (checked once before the
// clock starts) and reads them back without any bounds check. Each case reports the heap
// allocations per batch once warm ("allocs", expected 0) and the batch size.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/math/vector3.h"
#include "engine/net/network_writer.h"
#include "engine/testing/allocations/allocation_counter.h"
#include "gameserver/replication/network_writer_reader_extensions.h"

namespace {

using Ext = NetworkWriterReaderExtensions;

// The input that all three benchmarks start from. Its defaults encode to 34 bytes: 12 for
// position, 1 each for yaw and pitch, 14 for the seven half floats, 5 for stateHash and 1 for
// grounded. The stream carries no field tags, so Write, Read, RawWrite and RawRead must keep the
// same field order and encodings. The byte check in BM_KeyframeBatchRawPointer compares only what
// the two writing sides produce.
struct Batch {
  engine::Vector3 position{12.5f, 0.25f, -40.75f};
  float yaw = 271.0f;
  float pitch = 12.0f;
  engine::Vector3 velocity{3.5f, -0.5f, 1.25f};
  float forward = 0.8f, strafe = -0.3f, aim = 0.5f, weight = 1.0f;
  std::int32_t stateHash = -1468125332;
  bool grounded = true;
};

void Write(engine::NetworkWriter& w, const Batch& b) {
  w.Write(b.position);
  // Dividing by 1.45 stores the angle as a whole number of 1.45 steps, small enough for one packed
  // byte: 271 / 1.45 is about 186.9, goes out as 187 and comes back as about 271.15.
  Ext::WriteImpreciseFloat(w, b.yaw / 1.45f, 0, 1);
  Ext::WriteImpreciseFloat(w, b.pitch / 1.45f, 0, 1);
  Ext::WriteVector3Half(w, b.velocity);
  for (float v : {b.forward, b.strafe, b.aim, b.weight}) Ext::WriteHalf(w, engine::Half::FromSingle(v));
  // The cast keeps the bit pattern, so the negative hash becomes 2826841964 and takes the longest
  // packed form, a prefix and four bytes. The cast in Read restores the sign.
  w.WritePackedUInt32(static_cast<std::uint32_t>(b.stateHash));
  w.Write(b.grounded);
}

void Read(engine::NetworkReader& r, Batch& b) {
  b.position = r.ReadVector3();
  b.yaw = Ext::ReadImpreciseFloat(r, 0, 1) * 1.45f;
  b.pitch = Ext::ReadImpreciseFloat(r, 0, 1) * 1.45f;
  b.velocity = Ext::ReadVector3Half(r);
  b.forward = Ext::ReadHalf(r).ToSingle();
  b.strafe = Ext::ReadHalf(r).ToSingle();
  b.aim = Ext::ReadHalf(r).ToSingle();
  b.weight = Ext::ReadHalf(r).ToSingle();
  b.stateHash = static_cast<std::int32_t>(r.ReadPackedUInt32());
  b.grounded = r.ReadBoolean();
}

// The bound: the same encodings on a raw pointer, the caller vouching for the room.
std::uint8_t* RawPacked(std::uint8_t* p, std::uint32_t v) {
  // The first byte selects the form: up to 240 it is the value itself, 241 to 248 hold the high
  // bits of a two-byte form, 249 announces two bytes, high one first, and 250 or 251 announce
  // three or four, low one first. For 1000, 760 remains after subtracting 240, which gives the
  // bytes 243 and 248.
  if (v <= 240) {
    *p++ = static_cast<std::uint8_t>(v);
  } else if (v <= 2287) {
    *p++ = static_cast<std::uint8_t>(((v - 240) >> 8) + 241);
    *p++ = static_cast<std::uint8_t>((v - 240) & 0xFF);
  } else if (v <= 67823) {
    *p++ = 249;
    *p++ = static_cast<std::uint8_t>((v - 2288) >> 8);
    *p++ = static_cast<std::uint8_t>((v - 2288) & 0xFF);
  } else {
    // Values here start at 67824, which already needs three bytes. Stopping at 4 also keeps the
    // loop from shifting a 32-bit value by 32, which is undefined.
    int width = 3;
    while (width < 4 && (v >> (8 * width)) != 0) ++width;
    *p++ = static_cast<std::uint8_t>(247 + width);
    for (int i = 0; i < width; ++i) *p++ = static_cast<std::uint8_t>(v >> (8 * i));
  }
  return p;
}

std::uint8_t* RawFloat(std::uint8_t* p, float v) {
  std::memcpy(p, &v, 4);
  return p + 4;
}

// Copied with memcpy because the packed values before it can leave p at an odd address. The bytes
// keep the machine's own order.
std::uint8_t* RawHalf(std::uint8_t* p, float v) {
  const std::uint16_t bits = engine::Half::FromSingle(v).bits;
  std::memcpy(p, &bits, 2);
  return p + 2;
}

std::uint8_t* RawImprecise(std::uint8_t* p, float v) {
  double k = std::nearbyint(static_cast<double>(v));
  // Written as a negation so that NaN, which fails every comparison, becomes 0 along with the
  // negatives instead of reaching the integer cast.
  if (!(k >= 0)) k = 0;
  // The cap is the largest 32-bit value, exact in a double, so even infinity converts within
  // range.
  return RawPacked(p, static_cast<std::uint32_t>(std::fmin(k, 4294967295.0)));
}

std::size_t RawWrite(std::uint8_t* start, const Batch& b) {
  std::uint8_t* p = start;
  p = RawFloat(p, b.position.x);
  p = RawFloat(p, b.position.y);
  p = RawFloat(p, b.position.z);
  p = RawImprecise(p, b.yaw / 1.45f);
  p = RawImprecise(p, b.pitch / 1.45f);
  for (float v : {b.velocity.x, b.velocity.y, b.velocity.z, b.forward, b.strafe, b.aim, b.weight}) p = RawHalf(p, v);
  p = RawPacked(p, static_cast<std::uint32_t>(b.stateHash));
  *p++ = b.grounded ? 1 : 0;
  return static_cast<std::size_t>(p - start);
}

const std::uint8_t* RawReadPacked(const std::uint8_t* p, std::uint32_t& v) {
  const std::uint8_t a0 = *p++;
  if (a0 <= 240) {
    v = a0;
  } else if (a0 <= 248) {
    // Undoes the two-byte form: 243 and 248 give 240 + 512 + 248 = 1000.
    v = 240 + 256 * static_cast<std::uint32_t>(a0 - 241) + *p++;
  } else if (a0 == 249) {
    v = 2288 + 256 * static_cast<std::uint32_t>(p[0]) + p[1];
    p += 2;
  } else {
    // 250 gives 3 and 251 gives 4. This relies on RawPacked writing no higher prefix, so that no
    // shift below reaches 32.
    const int width = a0 - 247;
    v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<std::uint32_t>(*p++) << (8 * i);
  }
  return p;
}

float RawReadFloat(const std::uint8_t*& p) {
  float v;
  std::memcpy(&v, p, 4);
  p += 4;
  return v;
}

float RawReadHalf(const std::uint8_t*& p) {
  engine::Half h;
  std::memcpy(&h.bits, p, 2);
  p += 2;
  return h.ToSingle();
}

void RawRead(const std::uint8_t* p, Batch& b) {
  b.position.x = RawReadFloat(p);
  b.position.y = RawReadFloat(p);
  b.position.z = RawReadFloat(p);
  std::uint32_t v = 0;
  // RawReadPacked returns the advanced pointer, which must be assigned back, while RawReadFloat
  // and RawReadHalf move p through their reference.
  p = RawReadPacked(p, v);
  b.yaw = static_cast<float>(v) * 1.45f;
  p = RawReadPacked(p, v);
  b.pitch = static_cast<float>(v) * 1.45f;
  b.velocity.x = RawReadHalf(p);
  b.velocity.y = RawReadHalf(p);
  b.velocity.z = RawReadHalf(p);
  b.forward = RawReadHalf(p);
  b.strafe = RawReadHalf(p);
  b.aim = RawReadHalf(p);
  b.weight = RawReadHalf(p);
  p = RawReadPacked(p, v);
  b.stateHash = static_cast<std::int32_t>(v);
  b.grounded = *p == 1;
}

void BM_KeyframeBatchWriteAndRead(benchmark::State& state) {
  engine::NetworkWriter w;
  engine::NetworkReader r;
  Batch in, out;
  Write(w, in);  // warm: the writer's buffer has grown once
  const long long before = engine::testing::Allocations();
  for (auto _ : state) {
    w.SeekZero();
    Write(w, in);
    // Follows the write so that the reader starts again on the bytes of this iteration.
    r.Replace(w.AsSpan());
    Read(r, out);
    benchmark::DoNotOptimize(out);
    // Varies the input between iterations. A position component takes four bytes whatever its
    // value, so the batch size stays the same.
    in.position.x += 0.001f;
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(engine::testing::Allocations() - before),
                                                benchmark::Counter::kAvgIterations);
  state.counters["bytes"] = static_cast<double>(w.Position());
  // Counts the batch once per iteration although it is both written and read. The other two cases
  // count the same way, so their rates compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w.Position());
}
BENCHMARK(BM_KeyframeBatchWriteAndRead);

// Two copies per iteration stand in for the write and the read. Both targets are allocated before
// the allocation count is taken.
void BM_KeyframeBatchMemcpy(benchmark::State& state) {
  engine::NetworkWriter w;
  Write(w, Batch{});
  const std::vector<std::uint8_t> source = w.ToArray();
  std::vector<std::uint8_t> there(source.size()), back(source.size());
  const long long before = engine::testing::Allocations();
  for (auto _ : state) {
    std::memcpy(there.data(), source.data(), source.size());
    benchmark::ClobberMemory();
    std::memcpy(back.data(), there.data(), there.size());
    benchmark::DoNotOptimize(back.data());
    benchmark::ClobberMemory();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(engine::testing::Allocations() - before),
                                                benchmark::Counter::kAvgIterations);
  state.counters["bytes"] = static_cast<double>(source.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(BM_KeyframeBatchMemcpy);

void BM_KeyframeBatchRawPointer(benchmark::State& state) {
  engine::NetworkWriter w;
  Batch in, out;
  Write(w, in);
  // RawWrite checks no room. Its longest batch is 42 bytes, with all three packed values at five,
  // so 64 is enough.
  std::vector<std::uint8_t> buffer(64);
  const std::size_t size = RawWrite(buffer.data(), in);
  // Sizes are compared first, so memcmp runs only when both encodings have the same length.
  if (size != static_cast<std::size_t>(w.Position()) || std::memcmp(buffer.data(), w.AsSpan().data(), size) != 0) {
    state.SkipWithError("the raw codec does not write the writer's bytes");
    return;
  }
  const long long before = engine::testing::Allocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(RawWrite(buffer.data(), in));
    // Makes the compiler treat the buffer as changed, so that RawRead loads the bytes from memory.
    benchmark::ClobberMemory();
    RawRead(buffer.data(), out);
    benchmark::DoNotOptimize(out);
    in.position.x += 0.001f;
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(engine::testing::Allocations() - before),
                                                benchmark::Counter::kAvgIterations);
  state.counters["bytes"] = static_cast<double>(size);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_KeyframeBatchRawPointer);

}  // namespace
