// Footsteps: the surface under a landing foot picks the clip set (a tag on a floor, the painted
// texture on terrain) in the maker's order; what is played, as the mixer records it; when a
// foot is armed and when it stays silent.

#include "character/animation/footsteps.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/terrain.h"
#include "engine/testing/driver.h"
#include "foundation/audio_setting.h"
#include "foundation/player_references.h"

namespace Korvane {
namespace {

// Drives one foot over tagged, untagged and painted ground in a small built world and reads the
// result back from the audio mixer's event log. FootstepWorld lays out the ground, fills and
// installs the surface tables and wakes one trigger. LiftAndLand then raises the foot and puts it
// down while the driver steps, and PlayedSteps turns the log into a list of started sounds. The
// tests vary the camera, time scale, volume scale or command line before a landing and judge the
// trigger by that list alone.
struct PlayedStep {
  std::string clip;
  double volume = 0, pitch = 0, priority = 0;
};

// The sounds the mixer saw start, with the source settings they started with.
std::vector<PlayedStep> PlayedSteps() {
  std::vector<PlayedStep> out;
  // Settings are logged one property at a time for each source, so they collect here until that
  // source plays. The entry stays after a Play, so a source that starts again without setting its
  // volume anew still reports the volume it was given before.
  std::map<int, PlayedStep> pending;
  for (const engine::AudioEvent& e : engine::AudioMixer::current().events()) {
    PlayedStep& p = pending[e.sourceId];
    if (e.kind == engine::AudioEventKind::Set) {
      if (e.property == "clip") p.clip = e.text;
      if (e.property == "volume") p.volume = e.value;
      if (e.property == "pitch") p.pitch = e.value;
      if (e.property == "priority") p.priority = e.value;
    } else if (e.kind == engine::AudioEventKind::Play) {
      out.push_back(p);
    }
  }
  return out;
}

// The object is inactive before the component is added, so the caller can fill in the fields first
// and the component wakes with them at SetActive(true). `made` hands out the object to callers
// that also need its transform or tag.
template <class T>
T* AddSleeping(const char* name, engine::GameObject** made = nullptr) {
  auto* go = engine::GameObject::Create(name);
  go->SetActive(false);
  if (made) *made = go;
  return go->AddComponent<T>();
}

struct FootstepWorld {
  // Declared first because the camera's initializer below already creates an object: members are
  // built in this order and destroyed in reverse.
  engine::testing::Driver driver;
  FootstepSurfaceTables tables;
  engine::GameObject* camera = engine::GameObject::Create("Camera");
  FootstepTrigger* foot = nullptr;

  FootstepWorld() {
    engine::AudioMixer::current().SetRecording(true);
    Utilities::AudioSetting::SetSoundEffectVolume(1);
    auto* pool = AddSleeping<AudioSourcePooling::AudioSourcePoolManager>("AudioPool");
    pool->poolSize = 4;
    pool->gameObject()->SetActive(true);

    // A metal floor around x = 0 and painted terrain from x = 20 on (grass, then mud).
    engine::GameObject* go = nullptr;
    auto* floor = AddSleeping<engine::BoxCollider>("Floor", &go);
    floor->size = {10, 1, 10};
    // Centred half its height below zero, the box has its top at y = 0, the ground height the
    // tests land on.
    go->transform()->SetPosition({0, -0.5f, 0});
    go->SetTag("Metal");
    go->SetActive(true);
    auto* plain = AddSleeping<engine::BoxCollider>("Plain", &go);
    plain->size = {10, 1, 10};
    go->transform()->SetPosition({0, -0.5f, 40});
    go->SetActive(true);
    auto* terrain = AddSleeping<engine::TerrainCollider>("Ground", &go);
    engine::TerrainData& data = terrain->terrainData;
    data.size = {20, 10, 20};
    data.heightmapResolution = 2;
    data.heights = {0, 0, 0, 0};
    data.alphamapWidth = 2;
    data.alphamapHeight = 1;
    for (const char* name : {"Grass", "Mud"}) data.terrainLayers.push_back({{name, 0, 0}});
    // One weight per layer for each of the two cells along x: the first cell is all Grass, the
    // second all Mud. The terrain spans x = 20 to 40, so x = 24 lies at 0.2 of the width, on
    // Grass, and x = 38 at 0.9, on Mud.
    data.alphamaps = {1, 0, 0, 1};
    go->transform()->SetPosition({20, 0, -10});
    go->SetActive(true);

    auto clip = [](const char* name) { return engine::AudioClip::Create(name, 0.3f); };
    tables.footsteps["metal"] = {"metal", "Metal", {"Metal"}, {}, {clip("metal-step")}};
    tables.footsteps["metal-late"] = {"metal-late", "Metal too", {"Metal"}, {}, {clip("late-step")}};
    tables.footsteps["dirt"] = {"dirt", "Dirt", {}, {"soil"}, {clip("dirt-step")}};
    tables.footsteps["silent"] = {"silent", "Silent", {"Silent"}, {}, {}};
    // The order matters: metal and metal-late both carry the tag Metal, and the one listed first
    // gives the step. No footstep set is stored under gone, so the search has to pass over it to
    // reach metal.
    tables.makers["boots"] = {"boots", "Boots", {"gone", "metal", "metal-late", "dirt", "silent"}};
    tables.terrainSurfaceByTexture["Grass"] = "soil";
    IFootstepSurfaceDatabase::Install(&tables);

    foot = AddSleeping<FootstepTrigger>("Foot");
    foot->footstepMaker.footstepMakerDataID = "boots";
    foot->floorLayer = 1;
    foot->priority = 50;
    foot->enableOnAwake = true;
    foot->gameObject()->SetActive(true);
    // With the sound effect volume at 1, this scale gives the volume of 0.8 that the surface test
    // expects.
    foot->SetVolumeScale(0.8f);
    PlayerReferences::SetCameraRig(camera->transform());
  }
  // The installed pointer refers to this object's own tables, so it is withdrawn before they are
  // destroyed.
  ~FootstepWorld() { IFootstepSurfaceDatabase::Install(nullptr); }

  // The foot lifts for a while, then stands at `ground` for a while.
  void LiftAndLand(engine::Vector3 ground) {
    // A foot has to be seen off the ground before it can land: 0.5 above counts as lifted, 0.05
    // above as standing.
    foot->transform()->SetPosition(ground + engine::Vector3{0, 0.5f, 0});
    driver.Steps(10);
    foot->transform()->SetPosition(ground + engine::Vector3{0, 0.05f, 0});
    driver.Steps(10);
  }
};

TEST(Footsteps, TheSurfaceUnderTheFootPicksTheClipSet) {
  struct Case {
    const char* name;
    engine::Vector3 ground;
    const char* clip;  // null: nothing plays
  } cases[] = {
      {"a tagged floor: the first set of the maker with the tag", {0, 0, 0}, "metal-step"},
      {"an untagged floor", {0, 0, 40}, nullptr},
      {"terrain painted with a texture of a known surface", {24, 0, 0}, "dirt-step"},
      {"terrain painted with a texture of no surface", {38, 0, 0}, nullptr},
      {"no ground in reach", {0, -3, 0}, nullptr},
  };
  for (const Case& c : cases) {
    FootstepWorld w;
    // The camera follows each ground, since a step far from it would be held back.
    w.camera->transform()->SetPosition(c.ground + engine::Vector3{0, 1.5f, -3});
    w.LiftAndLand(c.ground);
    const auto played = PlayedSteps();
    if (!c.clip) {
      EXPECT_TRUE(played.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(played.size(), 1u) << c.name << ": one step per landing";
    EXPECT_EQ(played[0].clip, c.clip) << c.name;
    EXPECT_NEAR(played[0].volume, 0.8, 1e-5) << c.name;
    EXPECT_NEAR(played[0].pitch, 1, 1e-5) << c.name;
    EXPECT_EQ(played[0].priority, 50) << c.name;
  }
}

TEST(Footsteps, PitchFollowsTheTimeScaleAndVolumeTheScale) {
  FootstepWorld w;
  w.driver.SetTimeScale(0.5f);
  w.foot->SetVolumeScale(0);  // as at creation
  w.LiftAndLand({0, 0, 0});
  auto played = PlayedSteps();
  // Volume 0 does not suppress the step: the Play is still logged, so the count is 1.
  ASSERT_EQ(played.size(), 1u);
  EXPECT_NEAR(played[0].pitch, 0.5, 1e-5);
  EXPECT_NEAR(played[0].volume, 0, 1e-6) << "a scale of 0 plays at volume 0";
}

TEST(Footsteps, WhenAFootIsArmedAndWhenItStaysSilent) {
  {
    FootstepWorld w;  // a foot that never leaves the ground
    w.foot->transform()->SetPosition({0, 0.05f, 0});
    w.driver.Steps(30);
    EXPECT_TRUE(PlayedSteps().empty());
    w.LiftAndLand({0, 0, 0});
    w.driver.Steps(30);
    EXPECT_EQ(PlayedSteps().size(), 1u) << "standing on does not repeat the step";
  }
  {
    FootstepWorld w;  // far from the camera the foot stays armed until the camera comes near
    w.camera->transform()->SetPosition({0, 0, 30});
    w.LiftAndLand({0, 0, 0});
    EXPECT_TRUE(PlayedSteps().empty());
    // Only the camera moves here, so the step that now plays is the one held back at the landing.
    w.camera->transform()->SetPosition({0, 1, 3});
    w.driver.Steps(5);
    EXPECT_EQ(PlayedSteps().size(), 1u);
  }
  {
    FootstepWorld w;  // within the least interval a lift is never seen
    w.foot->transform()->SetPosition({0, 0.5f, 0});
    w.driver.Steps(10);
    w.foot->transform()->SetPosition({0, 0.05f, 0});
    w.driver.Step();  // lands and plays
    ASSERT_EQ(PlayedSteps().size(), 1u);
    w.foot->transform()->SetPosition({0, 0.5f, 0});
    w.driver.Steps(3);  // up for 0.05 s
    w.foot->transform()->SetPosition({0, 0.05f, 0});
    w.driver.Steps(30);
    // The log covers the whole life of this world, so the 1 is still the first landing.
    EXPECT_EQ(PlayedSteps().size(), 1u);
  }
  {
    FootstepWorld w;  // switched off, or on a game server
    w.foot->EnableFootstep(false);
    w.LiftAndLand({0, 0, 0});
    EXPECT_TRUE(PlayedSteps().empty());
    w.foot->EnableFootstep(true);
    const auto args = engine::Application::GetCommandLineArgs();
    // The foot is switched on again above, so the silence now comes from the command line. The
    // arguments are global and are put back for the tests that follow.
    engine::Application::SetCommandLineArgs({"korvane", "-hrxSpawnCode", "abc"});
    w.LiftAndLand({0, 0, 0});
    engine::Application::SetCommandLineArgs(args);
    EXPECT_TRUE(PlayedSteps().empty());
  }
}

}  // namespace
}  // namespace Korvane
