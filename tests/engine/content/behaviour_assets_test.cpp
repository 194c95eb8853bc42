// State behaviours whose fields name assets: a controller from a bundle finds them in its own
// bundle or another open one, every animator's instance holds the same assets, and a name
// that finds nothing refuses the controller with its file and field.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/asset_reference.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/wav_bytes.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_test_support.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace {

using namespace engine;

struct Cue {
  float at = 0;
  std::shared_ptr<TemplateAsset> projectile;
  static void DeclareFields(Fields<Cue>& f) { f.Field("at", &Cue::at).Field("projectile", &Cue::projectile); }
};

class ShotBehaviour : public StateMachineBehaviour {
  KORVANE_TYPE(ShotBehaviour, StateMachineBehaviour, "Test.ShotBehaviour")

 public:
  std::shared_ptr<AudioClip> clip;
  std::vector<Cue> cues;
  static void DeclareFields(Fields<ShotBehaviour>& f) { f.Field("clip", &ShotBehaviour::clip).Field("cues", &ShotBehaviour::cues); }
};

class SharedShotBehaviour : public ShotBehaviour {
  KORVANE_TYPE(SharedShotBehaviour, ShotBehaviour, "Test.SharedShotBehaviour", SharedBetweenAnimators())
};

// A controller of one state whose behaviour carries these fields (a JSON object's members).
std::string ControllerWith(const std::string& type, const std::string& fields) {
  return R"({"layers": [{"name": "Base", "stateMachine": {"states": [{"name": "Fire", "behaviours": [{"type": ")" + type +
         R"(", )" + fields + "}]}]}}]}";
}

const std::string kGunner = R"("clip": "Shot", "cues": [{"at": 0.5, "projectile": "Rocket"}])";

TEST(BehaviourAssetsTest, ABundledControllerFindsTheAssetsItsBehavioursNameInItsBundleOrAnOpenOne) {
  engine::testing::Driver d;
  const auto out = bundletest::PackTree(
      d.dataPath() / "site", {{"sounds/Shot.wav", engine::testing::Wav(1, 8000, 16, 16000)},
                              {"fx/Rocket.prefab", R"({"objects": [{"name": "Rocket"}]})"},
                              {"soldier/Gunner.controller", ControllerWith("Test.ShotBehaviour", kGunner)},
                              {"soldier/Crew.controller", ControllerWith("Test.SharedShotBehaviour", kGunner)}});
  auto soldier = AssetBundle::LoadFromFile(out / "soldier");
  ASSERT_TRUE(soldier);
  // The sounds are not open yet: the controller cannot be had.
  EXPECT_FALSE(soldier->LoadAsset<AnimatorController>("Gunner"));
  EXPECT_GE(d.capture().Count(LogSeverity::Error, "soldier/Gunner: layers[0].stateMachine.states[0].behaviours[0].clip: no asset 'Shot'"), 1u);

  auto sounds = AssetBundle::LoadFromFile(out / "sounds");
  auto fx = AssetBundle::LoadFromFile(out / "fx");
  ASSERT_TRUE(sounds && fx);
  const auto rocket = fx->LoadAsset<TemplateAsset>("Rocket");
  ASSERT_TRUE(rocket);
  for (const char* name : {"Gunner", "Crew"}) {
    SCOPED_TRACE(name);
    auto controller = soldier->LoadAsset<AnimatorController>(name);
    ASSERT_TRUE(controller);
    std::vector<std::shared_ptr<ShotBehaviour>> made;
    for (int i = 0; i < 2; ++i) {
      auto* go = GameObject::Create("Soldier");
      auto* animator = go->AddComponent<Animator>();
      animator->SetController(controller);
      made.push_back(animator->GetBehaviour<ShotBehaviour>());
      ASSERT_TRUE(made.back());
    }
    const ShotBehaviour& shot = *made[0];
    ASSERT_TRUE(shot.clip);
    EXPECT_EQ(shot.clip->name, "Shot");
    EXPECT_FLOAT_EQ(shot.clip->length, 1.0f) << "read from the WAVE file";
    ASSERT_EQ(shot.cues.size(), 1u);
    EXPECT_EQ(shot.cues[0].projectile, rocket) << "the template the open bundle holds";
    // Every animator's instance holds the same assets, found once.
    EXPECT_EQ(made[1]->clip, shot.clip);
    EXPECT_EQ(made[1]->cues[0].projectile, rocket);
  }
}

TEST(BehaviourAssetsTest, AControllerNamingAnAssetThatIsNotThereIsRefusedWithItsField) {
  engine::testing::Driver d;
  const auto shot = AudioClip::Create("Shot", 0.4f);
  auto rocket = std::make_shared<TemplateAsset>();
  rocket->name = "Rocket";
  AnimatorControllerLoadOptions options;
  options.asset = [&](std::type_index type, std::string_view name) -> std::shared_ptr<void> {
    if (type == typeid(AudioClip) && name == "Shot") return shot;
    if (type == typeid(TemplateAsset) && name == "Rocket") return rocket;
    return nullptr;
  };
  const std::string at = "Rig.controller: layers[0].stateMachine.states[0].behaviours[0].";
  struct Case {
    std::string fields;
    std::string error;  // empty: loads
  };
  const std::vector<Case> cases = {
      {kGunner, ""},
      {R"("clip": "Shout")", at + "clip: no asset 'Shout'"},
      {R"("cues": [{"projectile": "Rocket"}, {"at": 1, "projectile": "Bazooka"}])", at + "cues[1].projectile: no asset 'Bazooka'"},
      // A name is an asset of the field's own class only.
      {R"("clip": "Rocket")", at + "clip: no asset 'Rocket'"},
      // Values of another kind are ignored, as for any field; an empty name is no asset.
      {R"("clip": 7, "cues": [{"projectile": ""}, {"projectile": {"Rocket": 1}}])", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const auto loaded = AnimatorController::Load(ControllerWith("Test.ShotBehaviour", c.fields), "Rig.controller", {}, options);
    EXPECT_EQ(loaded.error, c.error);
  }
  // Outside a bundle nothing can be found.
  const auto loose = AnimatorController::Load(ControllerWith("Test.ShotBehaviour", kGunner), "Rig.controller");
  EXPECT_EQ(loose.error, at + "clip: no asset 'Shot' (assets are found only in a bundle)");
}

}  // namespace
