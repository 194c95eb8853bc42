// Speed of the master-server message layer: frames, packets and a request/response round
// trip between two in-process peers, each next to a plain copy of the same bytes. Every
// benchmark reports the heap allocations it makes per operation.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/testing/allocations/allocation_counter.h"
#include "masterserver/net/loopback_peer.h"
#include "masterserver/net/message.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/serialization_extensions.h"

namespace {

using namespace Vessik::Networking;

// Counts the allocations made while it lives and reports them per iteration.
class AllocationCounter {
 public:
  explicit AllocationCounter(benchmark::State& state) : state_(state), start_(engine::testing::Allocations()) {}
  ~AllocationCounter() {
    state_.counters["allocs/op"] = benchmark::Counter(static_cast<double>(engine::testing::Allocations() - start_),
                                                      benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  long long start_;
};

constexpr std::size_t kPayload = 100;

Message FrameMessage() {
  Message m(5001, std::vector<std::uint8_t>(kPayload, 0xA5));
  m.SetAckRequestId(7);
  return m;
}

// The same number of bytes as the frame, copied into a buffer that exists already.
void BM_Memcpy_FrameBytes(benchmark::State& state) {
  std::vector<std::uint8_t> src = FrameMessage().ToBytes();
  std::vector<std::uint8_t> dst(src.size());
  AllocationCounter count(state);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_Memcpy_FrameBytes);

// The same bytes copied into a buffer of their own: one allocation plus the copy.
void BM_CopyToNewBuffer_FrameBytes(benchmark::State& state) {
  std::vector<std::uint8_t> src = FrameMessage().ToBytes();
  AllocationCounter count(state);
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(src.begin(), src.end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_CopyToNewBuffer_FrameBytes);

void BM_FrameEncode(benchmark::State& state) {
  Message m = FrameMessage();
  std::size_t size = m.ToBytes().size();
  AllocationCounter count(state);
  for (auto _ : state) {
    std::vector<std::uint8_t> frame = m.ToBytes();
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_FrameEncode);

// Encode, then parse a frame handed over whole (how the in-process wire delivers).
void BM_FrameEncodeParse(benchmark::State& state) {
  Message m = FrameMessage();
  std::size_t size = m.ToBytes().size();
  AllocationCounter count(state);
  for (auto _ : state) {
    IncommingMessagePtr parsed = MessageHelper::FromBytes(m.ToBytes(), {});
    benchmark::DoNotOptimize(parsed->AsBytes().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_FrameEncodeParse);

// Encode, then parse out of a buffer the transport keeps (the payload is copied out).
void BM_FrameEncodeParseBorrowed(benchmark::State& state) {
  Message m = FrameMessage();
  std::size_t size = m.ToBytes().size();
  AllocationCounter count(state);
  for (auto _ : state) {
    std::vector<std::uint8_t> frame = m.ToBytes();
    IncommingMessagePtr parsed = MessageHelper::FromBytes(frame, 0, {});
    benchmark::DoNotOptimize(parsed->AsBytes().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_FrameEncodeParseBorrowed);

struct ProfilePacket : SerializablePacket {
  std::string username;
  std::int32_t level = 0;
  StringMap properties;
  void ToBinaryWriter(EndianBinaryWriter& w) const override {
    w.Write(username);
    w.Write(level);
    SerializationExtensions::WriteDictionary(w, properties);
  }
  void FromBinaryReader(EndianBinaryReader& r) override {
    username = r.ReadString();
    level = r.ReadInt32();
    properties = SerializationExtensions::ReadDictionary(r);
  }
};

ProfilePacket SamplePacket() {
  ProfilePacket p;
  p.username = "player-000123";
  p.level = 42;
  p.properties = {{"clan", "night-owls"}, {"region", "eu-west"}, {"skin", "desert-camo"}};
  return p;
}

void BM_Memcpy_PacketBytes(benchmark::State& state) {
  std::vector<std::uint8_t> src = SamplePacket().ToBytes();
  std::vector<std::uint8_t> dst(src.size());
  AllocationCounter count(state);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
  state.counters["bytes"] = static_cast<double>(src.size());
}
BENCHMARK(BM_Memcpy_PacketBytes);

void BM_PacketEncodeParse(benchmark::State& state) {
  ProfilePacket p = SamplePacket();
  std::size_t size = p.ToBytes().size();
  AllocationCounter count(state);
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes = p.ToBytes();
    ProfilePacket back;
    SerializablePacket::FromBytes(bytes, back);
    benchmark::DoNotOptimize(back.level);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PacketEncodeParse);

// One request with an int, answered with an int, between two peers over the in-process wire.
void BM_RequestResponseRoundTrip(benchmark::State& state) {
  auto ticks = std::make_shared<TickSource>();
  auto [a, b] = LoopbackPeer::CreatePair(ticks);
  b->MessageReceived().Subscribe(
      [](const IncommingMessagePtr& m) { m->Respond(m->AsInt() + 1, ResponseStatus::Success); });
  std::int64_t answered = 0;
  auto roundTrip = [&] {
    Message request = MessageHelper::Create(5002, std::int32_t{41});
    a->SendMessage(
        request, [&answered](ResponseStatus, const IncommingMessagePtr& r) { answered += r->AsInt(); }, 60,
        DeliveryMethod::Reliable);
    b->Update();
    a->Update();
  };
  for (int i = 0; i < 1000; ++i) roundTrip();  // warm the wire's and the peers' buffers
  AllocationCounter count(state);
  for (auto _ : state) roundTrip();
  benchmark::DoNotOptimize(answered);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestResponseRoundTrip);

}  // namespace
