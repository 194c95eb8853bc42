// The scene registry: names, paths and build indices of builder and file scenes, the
// registration errors, and one registry per world.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "scene_test_support.h"

namespace scenetest {
namespace {

using engine::GameObject;
using engine::LogSeverity;
using engine::Scene;
using engine::SceneManager;
using engine::SceneRegistry;

// Registers scenes from builders, single files and folders, then checks the names, paths and
// indices the registry reports and the errors it logs for bad input. Scene files are written below
// the driver's data path first, because registering a file or folder needs it to exist. Indices
// follow registration order, and a scene can be looked up by name or by path. The first test
// carries on into SceneManager to show that a loaded scene reports the same values.
TEST_F(SceneFixture, AFolderRegistersItsSceneFilesInNameOrder) {
  const auto folder = d.dataPath() / "Scenes";
  // Only Menu and Arena count as scenes, as the other two have different extensions. Each file
  // holds one object named after the full file name, so loading Menu.scene creates "In
  // Menu.scene".
  for (const char* name : {"Menu.scene", "Arena.scene", "notes.txt", "Zone.scene.bak"})
    WriteFile(folder / name, R"({"objects": [{"name": "In )" + std::string(name) + R"("}]})");
  std::filesystem::create_directories(folder / "Folder.scene");  // a directory, not a scene
  ASSERT_TRUE(SceneRegistry::Register("Boot", [] {}, "Builtin/Boot.scene"));
  // The result is the number of scenes added. The trailing slash must not end up doubled in the
  // stored paths.
  EXPECT_EQ(SceneRegistry::RegisterFolder(folder.string() + "/"), 2);

  const std::string prefix = folder.generic_string() + "/";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Boot", "Builtin/Boot.scene"}, {"Arena", prefix + "Arena.scene"}, {"Menu", prefix + "Menu.scene"}};
  ASSERT_EQ(SceneRegistry::count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SceneRegistry::GetNameAt(i), expected[i].first);
    EXPECT_EQ(SceneRegistry::GetPathAt(i), expected[i].second);
    EXPECT_EQ(SceneRegistry::IndexOf(expected[i].first), i);
    EXPECT_EQ(SceneRegistry::IndexOf(expected[i].second), i);
  }
  // An index past the end gives an empty name, and an unknown name gives -1.
  EXPECT_EQ(SceneRegistry::GetNameAt(3), "");
  EXPECT_EQ(SceneRegistry::IndexOf("notes"), -1);

  // A scene can be named by its path, and reports its path and build index once loaded.
  SceneManager::LoadScene(prefix + "Menu.scene");
  d.Step();
  const Scene menu = SceneManager::GetActiveScene();
  EXPECT_EQ(menu.name(), "Menu");
  EXPECT_EQ(menu.path(), prefix + "Menu.scene");
  // Boot took 0 and the folder added Arena as 1 and Menu as 2, although Menu was written first.
  EXPECT_EQ(menu.buildIndex(), 2);
  EXPECT_EQ(SceneManager::GetSceneByName(prefix + "Menu.scene"), menu);
  EXPECT_EQ(SceneManager::GetSceneByName("Menu"), menu);
  EXPECT_FALSE(SceneManager::GetSceneByName("Arena").IsValid()) << "registered, not loaded";
  EXPECT_NE(GameObject::Find("In Menu.scene"), nullptr);
}

TEST_F(SceneFixture, BadRegistrationsAreRefusedWithAnError) {
  const auto file = d.dataPath() / "Level.scene";
  WriteFile(file, "{}");
  // Another path but the same file name, so it collides with the Level registered below.
  WriteFile(d.dataPath() / "other" / "Level.scene", "{}");
  WriteFile(d.dataPath() / "Level.json", "{}");
  ASSERT_TRUE(SceneRegistry::RegisterFile(file));
  struct Case {
    const char* name;
    bool registered;
    const char* error;
  };
  // The registrations run while this list is being built, so all the errors are logged before the
  // loop starts. RegisterFolder returns a count, which is turned into a bool to fit the table.
  const std::vector<Case> cases = {
      {"a name taken", SceneRegistry::RegisterFile(d.dataPath() / "other" / "Level.scene"), "already registered"},
      {"a builder with a name taken", SceneRegistry::Register("Level", [] {}), "already registered"},
      {"no name", SceneRegistry::Register("", [] {}), "needs a name"},
      {"no builder", SceneRegistry::Register("Empty", engine::SceneRegistry::Builder()), "has no builder"},
      {"a missing file", SceneRegistry::RegisterFile(d.dataPath() / "Missing.scene"), "does not exist"},
      {"another extension", SceneRegistry::RegisterFile(d.dataPath() / "Level.json"), "is not a .scene file"},
      {"a missing folder", SceneRegistry::RegisterFolder(d.dataPath() / "nowhere") != 0,
       "cannot read the scene folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.registered);
    // Two rows provoke the "already registered" error, and the log covers all rows, so that text
    // is expected twice.
    EXPECT_EQ(d.capture().Count(LogSeverity::Error, c.error), c.error == std::string("already registered") ? 2u : 1u);
  }
  EXPECT_EQ(SceneRegistry::count(), 1);
  EXPECT_EQ(SceneRegistry::GetPathAt(0), file.generic_string()) << "the first registration stays";
}

TEST(SceneRegistryTest, EachWorldHasItsOwnScenes) {
  engine::testing::MultiDriver md(2);
  md.MakeCurrent(0);
  SceneRegistry::Register("ServerOnly", [] { GameObject::Create("Thing"); });
  SceneManager::LoadScene("ServerOnly");
  md.MakeCurrent(1);
  EXPECT_EQ(SceneRegistry::IndexOf("ServerOnly"), -1);
  // The same request was accepted in the first world. Here it adds the one logged error and leaves
  // nothing to load.
  SceneManager::LoadScene("ServerOnly");
  EXPECT_EQ(md.logs().size(), 1u) << "unknown in this world";
  // Steps both worlds, so the first one loads its scene while the second is current and stays on
  // its start-up scene.
  md.Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Untitled");
  md.MakeCurrent(0);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "ServerOnly");
}

}  // namespace
}  // namespace scenetest
