// The level's cover points at run time: occupation by soldiers (with neighbours) and by
// registered occupiers, radius queries, and the baked form: its round trip and the files it
// refuses (cut short, another version, counts that disagree with the size or the ids).

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ai/environment_query_system.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace cover_points_test {

using engine::Vector3;
using Korvane::CoverPointInfo;
using Korvane::EnvironmentQuerySystem;

// Checks the run-time store of cover points on a row of three linked points and one that stands
// alone. The points are serialised, loaded back and indexed by Initialize before a test runs, so
// each test also depends on the baked form. Ids are not set here: a point gets its place in the
// list as its id, and the neighbour lists refer to those numbers. Occupation by soldiers is kept
// in the points, while registered occupiers are asked for their position when a point is checked.
CoverPointInfo Point(Vector3 at, std::vector<std::int16_t> neighbours, bool crouch = false) {
  CoverPointInfo p;
  p.coveringPosition = at;
  p.coveringForward = {0, 0, 1};
  p.crouchCovering = crouch;
  p.neighbourCoverPointInfoID = std::move(neighbours);
  return p;
}

class Occupier final : public Korvane::IDynamicCoverPointOccupier {
 public:
  Vector3 at;
  float distance = 0.5f;
  Vector3 GetPosition() const override { return at; }
  float coverPointOccupationDistance() const override { return distance; }
};

class CoverPoints : public ::testing::Test {
 protected:
  CoverPoints() {
    // 0 - 1 - 2 in a row 0.8 m apart (0 and 2 are not neighbours); 3 alone.
    std::vector<CoverPointInfo> points{Point({0, 0, 0}, {1}), Point({0.8f, 0, 0}, {0, 2}), Point({1.6f, 0, 0}, {1}),
                                       Point({10, 0, 0}, {}, true)};
    // Kept as a member because the last test compares a second serialisation with it and damages
    // copies of it.
    bytes = EnvironmentQuerySystem::SerializeCoverPoints(points);
    system = engine::GameObject::Create("Cover")->AddComponent<EnvironmentQuerySystem>();
    EXPECT_TRUE(system->LoadCoverPoints(bytes, "test"));
    system->Initialize();
  }
  engine::testing::Driver d;
  std::string bytes;
  EnvironmentQuerySystem* system = nullptr;
  // Dereferences without a check, so it may be used only for ids 0 to 3; the tests ask
  // GetCoverPointInfo directly for ids that do not exist.
  CoverPointInfo& P(int id) { return *system->GetCoverPointInfo(static_cast<std::int16_t>(id)); }
};

TEST_F(CoverPoints, OccupyingAPointTakesItsNeighboursAndReleasingFreesThemInTheSameStep) {
  system->SetCoverPointOccupation(P(0), true);
  EXPECT_TRUE(P(0).isOccupied);
  EXPECT_TRUE(P(1).isOccupied);
  // The flag reaches direct neighbours only. IsCoverPointOccupied looks at a point's neighbours as
  // well, which is why point 2 counts as taken below although its own flag is clear.
  EXPECT_FALSE(P(2).isOccupied);
  // A second soldier asking for 1 or 2 finds them taken: 1 itself, 2 through neighbour 1.
  EXPECT_TRUE(system->IsCoverPointOccupied(P(1)));
  EXPECT_TRUE(system->IsCoverPointOccupied(P(2)));
  EXPECT_FALSE(system->IsCoverPointOccupied(P(3)));
  system->SetCoverPointOccupation(P(0), false);
  for (int id : {0, 1, 2}) EXPECT_FALSE(system->IsCoverPointOccupied(P(id))) << id;
  EXPECT_EQ(system->GetCoverPointInfo(4), nullptr);
  EXPECT_EQ(system->GetCoverPointInfo(-1), nullptr);
}

TEST_F(CoverPoints, AnOccupierOccupiesOnlyStrictlyWithinItsDistance) {
  Occupier o;
  system->RegisterDynamicCoverPointOccupier(&o);
  // Registering twice must count once: the single unregister at the end has to be enough.
  system->RegisterDynamicCoverPointOccupier(&o);
  struct Case {
    Vector3 at;
    bool occupies;
  };
  // Point 3 is at x 10 and the occupier reaches 0.5 m. At 10.25 it is 0.25 m away and occupies; at
  // 10.5 it is exactly 0.5 m away and does not. Both values are exact in a float, so the limit
  // itself is tested.
  const Case cases[] = {{{10.25f, 0, 0}, true}, {{10.5f, 0, 0}, false}, {{10, 0, 0.75f}, false}};
  for (const Case& c : cases) {
    o.at = c.at;
    EXPECT_EQ(system->IsDynamicallyOccupied(P(3)), c.occupies) << c.at.x << " " << c.at.z;
  }
  // Standing right on the point, it would occupy it if it were still registered.
  o.at = {10, 0, 0};
  system->UnregisterDynamicCoverPointOccupier(&o);
  EXPECT_FALSE(system->IsDynamicallyOccupied(P(3)));
}

TEST_F(CoverPoints, RadiusQueriesFindThePointsWhoseBoxMeetsTheSphere) {
  std::vector<CoverPointInfo*> found;
  // Points 0 and 2 are 0.8 m from the centre, beyond the radius of 0.4, so a test on bare
  // positions would find point 1 alone.
  system->QueryCoverPoints({0.8f, 0, 0}, 0.4f, found);  // boxes of 0 and 2 end 0.3 m away
  ASSERT_EQ(found.size(), 3u);
  system->QueryCoverPoints({10, 0, 3}, 2.6f, found);  // its box ends 2.5 m away
  // The list held three points before this query, so a count of one also shows that old results
  // are cleared.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->id, 3);
  EXPECT_TRUE(found[0]->crouchCovering);
  system->QueryCoverPoints({std::numeric_limits<float>::quiet_NaN(), 0, 0}, 100, found);
  EXPECT_TRUE(found.empty());
  int calls = 0;
  // Sums the points handed to the callback, not the number of calls. Points 0 and 1 are found; the
  // box of point 2 begins 1.1 m away, outside the radius of 1.
  system->QueryCoverPoints({0, 0, 0}, 1, [&](std::vector<CoverPointInfo*>& r) { calls += static_cast<int>(r.size()); });
  EXPECT_EQ(calls, 2);
  system->Initialize();  // once only: nothing is added twice
  system->QueryCoverPoints({0, 0, 0}, 1, found);
  EXPECT_EQ(found.size(), 2u);
}

TEST_F(CoverPoints, TheBakedFormRoundTripsAndBadFilesAreRefusedWhole) {
  EXPECT_EQ(EnvironmentQuerySystem::SerializeCoverPoints(system->coverPointInfos), bytes);
  EXPECT_EQ(P(1).neighbourCoverPointInfoID, (std::vector<std::int16_t>{0, 2}));
  std::string otherVersion = bytes;
  otherVersion[4] = 2;
  std::string countsTooHigh = bytes;
  // The file holds four points, so a count of five asks for more data than there is.
  countsTooHigh[6] = 5;
  std::string badNeighbour = bytes;
  // Neighbour ids are two bytes each, low byte first, and come last in the file. Point 3 has none,
  // so the final pair belongs to point 2.
  badNeighbour[badNeighbour.size() - 2] = 9;  // point 2 names neighbour 9
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"cut short", bytes.substr(0, bytes.size() - 1)},
      {"one byte too many", bytes + "x"},
      {"another version", otherVersion},
      {"a point count that disagrees with the size", countsTooHigh},
      {"a neighbour that does not exist", badNeighbour},
      {"another format", "{\"points\": []}"},
  };
  for (const auto& [name, text] : cases) {
    // A fresh system for each case, so an empty list shows that nothing of the refused file was
    // kept.
    auto* other = engine::GameObject::Create("Other")->AddComponent<EnvironmentQuerySystem>();
    EXPECT_FALSE(other->LoadCoverPoints(text, name)) << name;
    EXPECT_TRUE(other->coverPointInfos.empty()) << name;
  }
}

}  // namespace cover_points_test
