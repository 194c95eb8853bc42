// korvane-mapbake as a content author runs it: it reports what is out of date without writing,
// bakes only what changed, removes the tiles of a grid that shrank, and refuses a document it
// cannot bake, naming it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/prefs/files.h"
#include "apps/tool_run.h"

namespace {

namespace fs = std::filesystem;

using BakeRun = tooltest::ToolRun;

// A non-zero exit is a result to check here, not an error: the check run returns 1 when something
// is out of date.
BakeRun Bake(const fs::path& data, bool check) {
  // The quotes keep a data path with spaces together as one shell argument.
  return tooltest::RunTool(std::string(KORVANE_MAPBAKE_BINARY) + " --data '" + data.string() + "'" + (check ? " --check" : ""));
}

// `grid` is pasted in as raw JSON, so a test can pass values no real map would have, such as x -1.
// The three points form a triangle across an area 8 units wide.
std::string Document(const std::string& grid) {
  return R"({"objects": [{"name": "YardMap", "components": [{"type": "Korvane.Map", "fields": {"mapClipArraySize": )" + grid +
         R"(, "maxSidePixels": 8}}], "children": [{"name": "MapDrawer", "components": [{"type": "Korvane.UI.MapDrawer"}],
         "children": [{"name": "MapPolygon", "components": [{"type": "Korvane.UI.MapPolygon"}], "children": [
           {"name": "Point 0", "localPosition": {"x": -4, "z": -4}, "components": [{"type": "Korvane.UI.MapPolygonPoint"}]},
           {"name": "Point 1", "localPosition": {"x": 4, "z": -4}, "components": [{"type": "Korvane.UI.MapPolygonPoint"}]},
           {"name": "Point 2", "localPosition": {"x": 4, "z": 4}, "components": [{"type": "Korvane.UI.MapPolygonPoint"}]}]}]}]}]})";
}

class MapBakeToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // share the directory, so TearDown has to empty it.
    data_ = fs::temp_directory_path() / ("korvane-mapbake-tool-" + std::to_string(getpid()));
    fs::create_directories(data_ / "scenes");
    Write("scenes/Yard.scene", R"({"objects": [{"name": "Floor", "components": [{"type": "BoxCollider"}]}]})");
    Write("scenes/Plain.scene", R"({"objects": []})");  // no map document: left alone
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload taking an error code does not throw, so a failed clean-up cannot hide the
    // test's own result.
    fs::remove_all(data_, ignored);
  }
  // A failed ASSERT returns from Write only; the calling test is marked failed but runs on.
  void Write(const std::string& file, const std::string& text) { ASSERT_TRUE(engine::WriteFileAtomic(data_ / file, text)); }
  bool Exists(const std::string& file) const { return fs::exists(data_ / file); }

  fs::path data_;
};

TEST_F(MapBakeToolTest, ACheckWritesNothingABakeWritesOnlyWhatChangedAndDropsOldTiles) {
  // A grid of 2 by 1 needs tiles 0 and 1, which makes the tile 2 written next a leftover.
  Write("scenes/YardMap.prefab", Document(R"({"x": 2, "y": 1})"));
  Write("scenes/YardMap_2.png", "a tile of a wider grid");

  BakeRun run = Bake(data_, true);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("out of date: " + (data_ / "scenes/YardMap.prefab").string()), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("YardMap_1.png"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("YardMap_2.png (no longer a tile)"), std::string::npos) << run.output;
  EXPECT_FALSE(Exists("scenes/YardMap_0.png")) << "a check writes nothing";
  EXPECT_TRUE(Exists("scenes/YardMap_2.png"));

  run = Bake(data_, false);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // Three files are the document and its two tiles; removing the old tile is not counted.
  // Plain.scene adds no map to the count.
  EXPECT_NE(run.output.find("1 maps, 3 files written"), std::string::npos) << run.output;
  EXPECT_TRUE(Exists("scenes/YardMap_0.png"));
  EXPECT_TRUE(Exists("scenes/YardMap_1.png"));
  EXPECT_FALSE(Exists("scenes/YardMap_2.png"));
  std::string document;
  ASSERT_TRUE(engine::ReadFile(data_ / "scenes/YardMap.prefab", document));
  EXPECT_NE(document.find("\"YardMap_1\""), std::string::npos) << document;
  EXPECT_FALSE(Exists("scenes/PlainMap.prefab"));

  // The bake must recognise its own output as current, or every run would rewrite all files.
  run = Bake(data_, false);
  EXPECT_NE(run.output.find("1 maps, 0 files written"), std::string::npos) << run.output;
  run = Bake(data_, true);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("1 maps up to date"), std::string::npos) << run.output;
}

TEST_F(MapBakeToolTest, ADocumentItCannotBakeStopsTheBakeNamingIt) {
  Write("scenes/YardMap.prefab", Document(R"({"x": -1, "y": 1})"));
  const BakeRun run = Bake(data_, false);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("YardMap.prefab: Korvane.Map.mapClipArraySize"), std::string::npos) << run.output;
  // The refusal comes before any tile is written, so a bad document leaves no partial result.
  EXPECT_FALSE(Exists("scenes/YardMap_0.png"));
  // A data directory that does not exist also fails, rather than passing as a run with zero maps.
  EXPECT_EQ(Bake(data_ / "missing", false).exitCode, 1);
}

}  // namespace
