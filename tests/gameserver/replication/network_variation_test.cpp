// Replicated variation: the server's choice reaches every client (late joiners too), the
// wire byte, and the edge cases of applying an index.

#include "gameserver/replication/network_variation.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/testing/driver.h"
#include "gameserver/replication/net_worlds.h"

namespace {

using Korvane::NetworkVariation;
using replication_test::NetWorlds;

// Every world builds the same three looks in the same order, so an index sent by the server means
// the same look on each client.
engine::GameObject* MakeCrate(int) {
  auto* go = engine::GameObject::Create("Crate");
  go->AddComponent<engine::NetworkIdentity>();
  auto* variation = go->AddComponent<NetworkVariation>();
  for (int i = 0; i < 3; ++i) {
    auto* look = engine::GameObject::Create("Look", go->transform());
    // Each variation is a list of objects, here with a single one; Shown reads the first, so the
    // list must not be empty.
    variation->variations.push_back({{engine::Ref<engine::GameObject>(look)}});
  }
  return go;
}

// One flag per variation, in order. The world that owns the component must be current, because the
// references are resolved here.
std::vector<bool> Shown(const NetworkVariation* v) {
  std::vector<bool> shown;
  for (const auto& variation : v->variations) shown.push_back(variation.objects[0].Get()->activeSelf());
  return shown;
}

TEST(NetworkVariationMatch, EveryClientShowsTheServersChoiceLateJoinersToo) {
  // No player objects are created, so the crates are the only networked objects.
  NetWorlds net(2, MakeCrate, false);
  ASSERT_TRUE(net.StartServer());
  net.Connect(1);
  ASSERT_TRUE(net.WaitReady(1));
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(net.Spawn()->GetComponent<engine::NetworkIdentity>()->netId());
  net.Steps(30);
  net.Connect(2);  // joins after every crate was spawned
  ASSERT_TRUE(net.WaitReady(2));
  // Being ready does not mean the spawns have arrived, so this waits for the last crate and then
  // runs ten more frames before comparing.
  ASSERT_TRUE(net.d.RunUntil([&] { return net.On<NetworkVariation>(2, ids.back()) != nullptr; }, 120));
  net.Steps(10);
  std::vector<int> chosen;
  for (std::uint32_t id : ids) {
    auto* server = net.On<NetworkVariation>(0, id);
    // An index of -1 would mean that the server never chose; valid choices are 0 to 2.
    ASSERT_GE(server->variationIndex, 0);
    ASSERT_LT(server->variationIndex, 3);
    chosen.push_back(server->variationIndex);
    for (int world : {1, 2}) {
      auto* copy = net.On<NetworkVariation>(world, id);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->variationIndex, server->variationIndex);
      net.d.MakeCurrent(world);  // references resolve in their own world
      const auto copyShown = Shown(copy);
      net.d.MakeCurrent(0);
      EXPECT_EQ(copyShown, Shown(server));
    }
  }
  // Eight crates with one choice each: not all the same look.
  EXPECT_NE(std::count(chosen.begin(), chosen.end(), chosen[0]), 8);
}

class NetworkVariationTest : public ::testing::Test {
 protected:
  // One world with no server or client; the tests call the component's serialization directly.
  engine::testing::Driver d;
};

TEST_F(NetworkVariationTest, TheSpawnStateIsOneSignedByteAndLaterStatesAreEmpty) {
  auto* crate = MakeCrate(0)->GetComponent<NetworkVariation>();
  // Stands in for the authority a server would have, as nothing is spawned here.
  crate->GetComponent<engine::NetworkIdentity>()->ForceAuthority(true);
  engine::NetworkWriter spawn;
  ASSERT_TRUE(crate->OnSerialize(spawn, true));
  ASSERT_EQ(spawn.ToArray().size(), 1u);
  // The cast restores the sign: a byte of 255 would read as -1, the index for no choice.
  EXPECT_EQ(static_cast<std::int8_t>(spawn.ToArray()[0]), crate->variationIndex);
  const int chosen = crate->variationIndex;
  // The index has already been written, and later states carry nothing, so a second pick here
  // could never reach the clients.
  crate->Initialize();
  EXPECT_EQ(crate->variationIndex, chosen) << "chosen once";
  engine::NetworkWriter later;
  EXPECT_FALSE(crate->OnSerialize(later, false));
  EXPECT_TRUE(later.ToArray().empty());
}

// Feeds raw bytes to OnDeserialize as a client would receive them, without a server.
TEST_F(NetworkVariationTest, AppliedIndicesAndTheirEdges) {
  auto* crate = MakeCrate(0)->GetComponent<NetworkVariation>();
  struct Case {
    std::uint8_t byte;
    // The index is kept as received, even out of range: 255 becomes -1, and 7 stays 7 although
    // there are only three looks.
    int stored;
    std::vector<bool> shown;
  };
  // Starts with every look shown; each case applies to the state the previous one left.
  for (const Case& c : {Case{255, -1, {true, true, true}},  // never chosen: left as they are
                        Case{1, 1, {false, true, false}}, Case{2, 2, {false, false, true}},
                        Case{7, 7, {false, false, false}}}) {  // past the last: none shown
    engine::NetworkWriter w;
    w.Write(c.byte);
    // The reader views the writer's buffer, so the writer must outlive it.
    engine::NetworkReader r(w.AsSpan());
    crate->OnDeserialize(r, true);
    EXPECT_EQ(crate->variationIndex, c.stored);
    EXPECT_EQ(Shown(crate), c.shown);
  }
  // Initialize was never called on this crate; receiving a state is what set the flag.
  EXPECT_TRUE(crate->initialized) << "a received choice is never replaced by a local one";

  auto* bare = engine::GameObject::Create("Bare");
  bare->AddComponent<engine::NetworkIdentity>()->ForceAuthority(true);
  // With no variations to pick from, Initialize must still finish, and it settles on index 0
  // although no such entry exists.
  auto* none = bare->AddComponent<NetworkVariation>();
  none->Initialize();
  EXPECT_EQ(none->variationIndex, 0);
}

}  // namespace
