// korvane-bundles refuses a controller whose event behaviours name a sound or a template that
// the data folder does not hold, naming the controller's file and the field; the shipped
// soldier controller comes out of it baked.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "character/animation/animator_events.h"
#include "character/animation/animator_info_manager.h"
#include "engine/anim/animator.h"
#include "engine/audio/wav_bytes.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "character/animation/install.h"
#include "apps/tool_run.h"

namespace {

namespace fs = std::filesystem;

using PackRun = tooltest::ToolRun;

// Runs the packer on a data folder and returns its exit code and output; the quotes keep a path
// with spaces in one argument.
PackRun Pack(const fs::path& data, const fs::path& out) {
  return tooltest::RunTool(std::string(KORVANE_BUNDLES_BINARY) + " --data '" + data.string() + "' --out '" + out.string() + "'");
}

// One state with one behaviour and two events. Their order fixes the indices in the expected
// errors: events[0] names the sound, events[1] the template.
const char* kGun = R"({"layers": [{"name": "Base", "stateMachine": {"states": [{"name": "Fire", "behaviours": [
    {"type": "Korvane.CharacterAnimatorEventSMB", "events": [
        {"eventIdentity": "PlayAudio", "audioClip": "Shot"},
        {"eventIdentity": "FireProjectile", "projectile": "Rocket"}]}]}]}}]})";

TEST(ContentBuildTest, AControllerIsPackedOnlyWhenTheSoundsAndTemplatesItsEventsNameAreThere) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("korvane-content-build-" + std::to_string(getpid()));
  const std::string at = "korvane-bundles: guns/Gun.controller: layers[0].stateMachine.states[0].behaviours[0].";
  // The files are keyed by their path under the data folder, with their contents as the value.
  struct Case {
    std::string name;
    std::map<std::string, std::string> files;
    std::string error;  // empty: packed
  };
  const std::string wav = engine::testing::Wav(1, 8000, 16, 8000);
  // Each failing case spoils one reference and leaves the other intact, so the error can only come
  // from that field. The .wav extension alone does not make a sound, and Rocket.txt does not count
  // as the template Rocket.
  const std::vector<Case> cases = {
      {"all there", {{"sounds/Shot.wav", wav}, {"fx/Rocket.prefab", R"({"objects": [{"name": "Rocket"}]})"}}, ""},
      {"no sound", {{"fx/Rocket.prefab", R"({"objects": [{"name": "Rocket"}]})"}}, at + "events[0].audioClip: no asset 'Shot'"},
      {"a sound that is no WAVE file",
       {{"sounds/Shot.wav", "OggS"}, {"fx/Rocket.prefab", R"({"objects": [{"name": "Rocket"}]})"}},
       at + "events[0].audioClip: no asset 'Shot'"},
      {"no template", {{"sounds/Shot.wav", wav}, {"fx/Rocket.txt", "not a template"}}, at + "events[1].projectile: no asset 'Rocket'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Without this, Shot.wav from the first case would still be there and the "no sound" case
    // would pack.
    fs::remove_all(root, ignored);
    std::map<std::string, std::string> files = c.files;
    files["guns/Gun.controller"] = kGun;
    for (const auto& [name, bytes] : files) {
      fs::create_directories((root / "data" / name).parent_path());
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before the packer reads it.
      std::ofstream(root / "data" / name, std::ios::binary) << bytes;
    }
    const PackRun run = Pack(root / "data", root / "out");
    if (c.error.empty()) {
      EXPECT_EQ(run.exitCode, 0) << run.output;
    } else {
      EXPECT_EQ(run.exitCode, 1) << run.output;
      // Searched for as a part of the output, so other lines the tool prints do not matter.
      EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
    }
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

// The shipped soldier controller, packed as the build packs data/: an animator playing it
// from its bundle finds the description records of every layer's states in its info cache.
TEST(ContentBuildTest, TheShippedSoldierControllerIsPackedWithItsDescriptionRecords) {
  engine::testing::Driver d;
  Korvane::character::animation::RegisterTypes();
  const fs::path root = fs::temp_directory_path() / ("korvane-soldier-build-" + std::to_string(getpid()));
  std::error_code ignored;
  fs::remove_all(root, ignored);
  fs::create_directories(root / "data/character/animators");
  // The controller keeps its relative folder from the shipped data, because the bundle loaded
  // below is found by that folder's path.
  fs::copy_file(fs::path(KORVANE_DATA_DIR) / "character/animators/Soldier.controller",
                root / "data/character/animators/Soldier.controller");
  const PackRun run = Pack(root / "data", root / "out");
  // Everything after this reads what the packer wrote, so a failed run ends the test here with the
  // tool's output.
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string error;
  // The folder character/animators becomes one bundle under the platform's folder, and the asset
  // inside goes by its file name without the extension.
  auto bundle = engine::AssetBundle::LoadFromFile(root / "out/Android/character/animators", &error);
  ASSERT_TRUE(bundle) << error;
  auto controller = bundle->LoadAsset<engine::AnimatorController>("Soldier");
  ASSERT_NE(controller, nullptr);
  auto* animator = engine::GameObject::Create("Soldier")->AddComponent<engine::Animator>();
  animator->SetController(controller);
  auto cache = animator->GetBehaviour<Korvane::AnimatorInfoManager>();
  ASSERT_NE(cache, nullptr);
  // Compared before Initialize runs, so the count of one record per layer comes from the packed
  // asset and not from work done at run time.
  ASSERT_EQ(cache->animatorLayerInfos.size(), controller->layers.size());
  cache->Initialize(*animator);
  Korvane::DetailedAnimatorStateInfo reload;
  // States are looked up by the hash of the layer's name, a dot and the state's name, within the
  // layer's index.
  EXPECT_TRUE(cache->GetAnimatorStateInfo(animator->GetLayerIndex("Reloading"), engine::StringHash("Reloading.Reload"), reload));
  EXPECT_GT(reload.averageDuration, 0);
  // A state the controller does not have must be denied, which shows that the cache does not
  // simply accept every hash.
  EXPECT_FALSE(cache->MayHoldState(0, engine::StringHash("Base Layer.NoSuchState")));
  fs::remove_all(root, ignored);
}

}  // namespace
