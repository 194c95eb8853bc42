// Wire layouts of the spawn packets: field order, string and dictionary forms.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/modules/spawners/spawn_packets.h"

namespace Vessik::MasterServer {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes I32(std::int32_t v) {
  return Testing::Int32Bytes(v);
}
Bytes Str(const std::string& s) {
  Bytes out = {static_cast<std::uint8_t>(s.size() >> 8), static_cast<std::uint8_t>(s.size())};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A nested one-pair dictionary: byte length, count, key, value.
Bytes Dict1(const std::string& key, const std::string& value) {
  const Bytes body = Cat({I32(1), Str(key), Str(value)});
  return Cat({I32(static_cast<std::int32_t>(body.size())), body});
}
const Bytes kEmptyDict = Cat({I32(4), I32(0)});

struct LayoutCase {
  std::string name;
  std::function<Bytes()> write;
  Bytes expected;
  // Reads the expected bytes back and writes them again.
  std::function<Bytes(const Bytes&)> roundTrip;
};

template <class P>
std::function<Bytes(const Bytes&)> RoundTrip() {
  return [](const Bytes& bytes) {
    P packet;
    Networking::SerializablePacket::FromBytes(bytes, packet);
    return packet.ToBytes();
  };
}

TEST(SpawnPacketsTest, FieldsTravelInTheirOrderAndReadBack) {
  const std::vector<LayoutCase> cases = {
      {"SpawnerOptions defaults, absent properties",
       [] { return SpawnerOptions{}.ToBytes(); },
       Cat({Str("xxx.xxx.xxx.xxx"), I32(0), I32(0), Str("International")}), nullptr},
      {"SpawnerOptions",
       [] {
         SpawnerOptions o;
         o.MachineIp = "10.0.0.5";
         o.MaxProcesses = 25;
         o.Properties = Networking::StringMap{{"k", "v"}};
         o.Region = "Europe";
         return o.ToBytes();
       },
       Cat({Str("10.0.0.5"), I32(25), Dict1("k", "v"), Str("Europe")}), RoundTrip<SpawnerOptions>()},
      {"ClientsSpawnRequestPacket",
       [] {
         ClientsSpawnRequestPacket p;
         p.Region = "EU";
         p.Options = {{"hrx.mapName", "dust"}};
         return p.ToBytes();
       },
       Cat({Str("EU"), Dict1("hrx.mapName", "dust")}), RoundTrip<ClientsSpawnRequestPacket>()},
      {"SpawnRequestPacket",
       [] {
         SpawnRequestPacket p;
         p.SpawnerId = 2;
         p.SpawnId = 17;
         p.SpawnCode = "a1b2c3";
         p.CustomArgs = "-mapIndex 0";
         p.OverrideExePath = "";
         p.Properties = {{"a", "b"}};
         return p.ToBytes();
       },
       Cat({I32(2), I32(17), Str("a1b2c3"), Str("-mapIndex 0"), Str(""), Dict1("a", "b")}),
       RoundTrip<SpawnRequestPacket>()},
      {"SpawnResultPacket empty",
       [] { return SpawnResultPacket{}.ToBytes(); }, kEmptyDict, RoundTrip<SpawnResultPacket>()},
      {"SpawnStatusUpdatePacket",
       [] {
         SpawnStatusUpdatePacket p;
         p.SpawnId = 3;
         p.Status = SpawnStatus::Killed;
         return p.ToBytes();
       },
       Cat({I32(3), I32(-3)}), RoundTrip<SpawnStatusUpdatePacket>()},
      {"SpawnedProcessStartedPacket",
       [] {
         SpawnedProcessStartedPacket p;
         p.SpawnId = 4;
         p.ProcessId = 4321;
         p.CmdArgs = " -x ";
         return p.ToBytes();
       },
       Cat({I32(4), I32(4321), Str(" -x ")}), RoundTrip<SpawnedProcessStartedPacket>()},
      {"SpawnFinalizationPacket",
       [] {
         SpawnFinalizationPacket p;
         p.SpawnId = 5;
         p.FinalizationData = {{"hrx.roomId", "9"}};
         return p.ToBytes();
       },
       Cat({I32(5), Dict1("hrx.roomId", "9")}), RoundTrip<SpawnFinalizationPacket>()},
      {"KillSpawnedProcessPacket",
       [] {
         KillSpawnedProcessPacket p;
         p.SpawnerId = 1;
         p.SpawnId = 6;
         return p.ToBytes();
       },
       Cat({I32(1), I32(6)}), RoundTrip<KillSpawnedProcessPacket>()},
      {"RegisterSpawnedProcessPacket",
       [] {
         RegisterSpawnedProcessPacket p;
         p.SpawnId = 7;
         p.SpawnCode = "0f0f0f";
         return p.ToBytes();
       },
       Cat({I32(7), Str("0f0f0f")}), RoundTrip<RegisterSpawnedProcessPacket>()},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(c.write(), c.expected) << c.name;
    if (c.roundTrip) {
      EXPECT_EQ(c.roundTrip(c.expected), c.expected) << c.name;
    }
  }
}

TEST(SpawnPacketsTest, AbsentPropertiesReadBackEmptyAndTextFormShowsThem) {
  SpawnerOptions absent;
  SpawnerOptions read;
  Networking::SerializablePacket::FromBytes(absent.ToBytes(), read);
  ASSERT_TRUE(read.Properties.has_value());
  EXPECT_TRUE(read.Properties->empty());
  EXPECT_EQ(absent.ToString(), "PublicIp: xxx.xxx.xxx.xxx, MaxProcesses: 0, Region: International, Properties: [none]");

  read.Properties = Networking::StringMap{{"a", "1"}, {"b", "2"}};
  read.MaxProcesses = 3;
  EXPECT_EQ(read.ToString(),
            "PublicIp: xxx.xxx.xxx.xxx, MaxProcesses: 3, Region: International, Properties: [a : 1; b : 2]");
}

}  // namespace
}  // namespace Vessik::MasterServer
