// One object's typical keyframe batch (position, yaw and pitch, velocity, a few animator
// values) written with the network writer and the wire encoders and read back with the
// reader, next to a memcpy of the same bytes in the same run. Each case reports the heap
// allocations per batch once warm ("allocs", expected 0) and the batch size.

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
  Ext::WriteImpreciseFloat(w, b.yaw / 1.45f, 0, 1);
  Ext::WriteImpreciseFloat(w, b.pitch / 1.45f, 0, 1);
  Ext::WriteVector3Half(w, b.velocity);
  for (float v : {b.forward, b.strafe, b.aim, b.weight}) Ext::WriteHalf(w, engine::Half::FromSingle(v));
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

void BM_KeyframeBatchWriteAndRead(benchmark::State& state) {
  engine::NetworkWriter w;
  engine::NetworkReader r;
  Batch in, out;
  Write(w, in);  // warm: the writer's buffer has grown once
  const long long before = engine::testing::Allocations();
  for (auto _ : state) {
    w.SeekZero();
    Write(w, in);
    r.Replace(w.AsSpan());
    Read(r, out);
    benchmark::DoNotOptimize(out);
    in.position.x += 0.001f;
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(engine::testing::Allocations() - before),
                                                benchmark::Counter::kAvgIterations);
  state.counters["bytes"] = static_cast<double>(w.Position());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w.Position());
}
BENCHMARK(BM_KeyframeBatchWriteAndRead);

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

}  // namespace
