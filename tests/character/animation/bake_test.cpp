// The content build's bake of the description records into controller documents.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "character/animation/animator_events.h"
#include "character/animation/animator_info_bake.h"
#include "character/animation/soldier_support.h"
#include "engine/anim/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/content/asset_bundle.h"
#include "engine/testing/driver.h"
#include "character/animation/install.h"

namespace Korvane {
namespace {

using testing_support::kSoldierController;
using testing_support::SoldierController;

TEST(AnimatorInfoBake, AControllerReadBackCarriesItsDescription) {
  engine::testing::Driver d;
  // The bake works from text to text; the file name passed along is a label for error messages.
  const AnimatorInfoBake baked = BakeAnimatorInfo(kSoldierController, "soldier.controller");
  ASSERT_TRUE(baked) << baked.error;
  EXPECT_EQ(baked.entries, 1);

  // As the game reads it from a bundle: nothing but the document.
  engine::GameObject* go = engine::GameObject::Create("Soldier");
  auto* animator = go->AddComponent<engine::Animator>();
  // Loads the baked text, not the source, so whatever the cache knows below must have survived in
  // the document.
  animator->SetController(SoldierController(baked.text.c_str()));
  auto cache = animator->GetBehaviour<AnimatorInfoManager>();
  ASSERT_NE(cache, nullptr);
  // Has to run before the layer and state queries below, which read what it prepares for this
  // animator.
  cache->Initialize(*animator);
  ASSERT_EQ(cache->animatorLayerInfos.size(), 5u);
  EXPECT_FALSE(cache->IsSyncLayer(0));
  EXPECT_TRUE(cache->IsSyncLayer(4)) << "the group blender skips the synced layer";
  DetailedAnimatorStateInfo sprint;
  // States are looked up by the hash of their full path, layer name included, and the result is
  // written to the last argument.
  ASSERT_TRUE(cache->GetAnimatorStateInfo(0, engine::StringHash("Base.Sprint"), sprint));
  EXPECT_EQ(sprint.tag, "Sprint");
  EXPECT_FLOAT_EQ(sprint.averageDuration, 0.8f);
  ASSERT_EQ(sprint.animatorStateTransitionInfos.size(), 1u);
  EXPECT_EQ(sprint.animatorStateTransitionInfos[0].destinationStateFullPath, "Base.Locomotion");

  // Feeds the output back in. Without a stable result, each content build would see the document
  // as changed.
  const AnimatorInfoBake again = BakeAnimatorInfo(baked.text, "soldier.controller");
  EXPECT_EQ(again.text, baked.text) << "baking a baked document changes nothing";
}

// A type the tool does not know is no error, since the content build may not link every behaviour
// of the game. A document whose structure is wrong is refused.
TEST(AnimatorInfoBake, LetsUnlinkedBehaviourTypesThroughAndRefusesBadDocuments) {
  engine::testing::Driver d;
  const AnimatorInfoBake unlinked = BakeAnimatorInfo(R"({"layers": [{"name": "Base", "stateMachine": {
      "behaviours": [{"type": "Korvane.AnimatorInfoManager"}],
      "states": [{"name": "A", "behaviours": [{"type": "Game.NotLinkedHere", "clip": "x"}]}]}}]})",
                                                     "a.controller");
  ASSERT_TRUE(unlinked) << unlinked.error;
  EXPECT_EQ(unlinked.entries, 1);
  // The unknown behaviour keeps its type and its field with the value unchanged; only the spacing
  // differs, because the document is written out again in compact form.
  EXPECT_NE(unlinked.text.find(R"({"type":"Game.NotLinkedHere","clip":"x"})"), std::string::npos);

  const AnimatorInfoBake bad = BakeAnimatorInfo(R"({"layers": [{"name": "Base", "stateMachine": {"states": []}}]})",
                                                "b.controller");
  EXPECT_FALSE(bad);
  // The message starts with the file label and gives the path to the faulty value, so an author
  // can find it.
  EXPECT_EQ(bad.error, "b.controller: layers[0].stateMachine.states: a state machine needs at least one state");
  // A failed bake hands back no text, so there is nothing half-baked to write out.
  EXPECT_TRUE(bad.text.empty());
}

TEST(AnimatorInfoBake, FindsTheClipAssetsAControllerNamesThroughItsLookup) {
  engine::testing::Driver d;
  // The state's motion is only a name here. The clip itself is not in the document, so the bake
  // has to ask its lookup for it.
  const char* controller = R"({"clipAssets": ["Run"], "layers": [{"name": "Base", "stateMachine": {
      "behaviours": [{"type": "Korvane.AnimatorInfoManager"}], "states": [{"name": "Run", "motion": "Run"}]}}]})";
  const auto run = engine::AnimationClip::Load(R"({"name": "Run", "length": 0.8})", "Run.anim");
  ASSERT_TRUE(run);
  const AnimatorInfoBake baked = BakeAnimatorInfo(controller, "c.controller", [&](std::string_view name) {
    return name == "Run" ? run.asset : nullptr;
  });
  ASSERT_TRUE(baked) << baked.error;
  EXPECT_EQ(baked.entries, 1);
  // A lookup that returns null makes the bake fail and name the clip and its index, instead of
  // describing a state without its motion.
  const AnimatorInfoBake missing = BakeAnimatorInfo(controller, "c.controller", [](std::string_view) {
    return std::shared_ptr<const engine::AnimationClip>();
  });
  EXPECT_EQ(missing.error, "c.controller: clipAssets[0]: no clip asset named 'Run'");
}

TEST(AnimatorInfoBake, ChecksTheSoundsAndTemplatesTheEventBehavioursName) {
  engine::testing::Driver d;
  // Makes the event behaviours known by type. A type that is not known passes through the bake as
  // it stands, as an earlier test shows, so the names inside it would go unchecked.
  Korvane::character::animation::RegisterTypes();
  const char* controller = R"({"layers": [{"name": "Base", "stateMachine": {"states": [{"name": "Fire", "behaviours": [
      {"type": "Korvane.CharacterAnimatorEventSMB", "events": [
          {"eventIdentity": "PlayAudio", "audioClip": "Shot"},
          {"eventIdentity": "FireProjectile", "triggerNormalizedTime": 0.5, "projectile": "Rocket"}]},
      {"type": "Korvane.CharacterSoundEventSMB", "audioClips": {"clips": ["Shot", "Step"]}}]}]}}]})";
  const auto shot = engine::AudioClip::Create("Shot", 0.3f);
  const auto step = engine::AudioClip::Create("Step", 0.1f);
  auto rocket = std::make_shared<engine::TemplateAsset>();
  rocket->name = "Rocket";
  // Builds a lookup with or without the Step clip, so that two bakes differ in that one asset
  // only.
  const auto lookup = [&](bool withStep) -> AssetLookup {
    // `withStep` is captured by value because it ends with the outer call, while the assets are
    // captured by reference and must outlive the lookup. The result is untyped, so the type is
    // compared along with the name before a pointer is handed out.
    return [&, withStep](std::type_index type, std::string_view name) -> std::shared_ptr<void> {
      if (type == typeid(engine::AudioClip) && name == "Shot") return shot;
      if (type == typeid(engine::AudioClip) && name == "Step" && withStep) return step;
      if (type == typeid(engine::TemplateAsset) && name == "Rocket") return rocket;
      return nullptr;
    };
  };
  // The empty third argument is the clip lookup, which this controller does not need as it lists
  // no clip assets.
  const AnimatorInfoBake baked = BakeAnimatorInfo(controller, "gun.controller", {}, lookup(true));
  EXPECT_TRUE(baked) << baked.error;
  const AnimatorInfoBake missing = BakeAnimatorInfo(controller, "gun.controller", {}, lookup(false));
  // Shot is found in both behaviours, so the path leads to the second clip of the second one.
  EXPECT_EQ(missing.error,
            "gun.controller: layers[0].stateMachine.states[0].behaviours[1].audioClips.clips[1]: no asset 'Step'");

  // The game's load hands the behaviours the assets themselves.
  engine::AnimatorControllerLoadOptions options;
  options.asset = lookup(true);
  const auto loaded = engine::AnimatorController::Load(controller, "gun.controller", {}, options);
  ASSERT_TRUE(loaded) << loaded.error;
  auto* animator = engine::GameObject::Create("Gunner")->AddComponent<engine::Animator>();
  animator->SetController(loaded.asset);
  const auto events = animator->GetBehaviour<CharacterAnimatorEventSMB>();
  const auto sounds = animator->GetBehaviour<CharacterSoundEventSMB>();
  ASSERT_TRUE(events && sounds);
  ASSERT_EQ(events->events.size(), 2u);
  // Compares pointers: the behaviour must hold the very asset the lookup returned, not another one
  // of the same name.
  EXPECT_EQ(events->events[0].audioClip, shot);
  EXPECT_EQ(events->events[1].projectile, rocket);
  // The clips keep the order in which the document lists them.
  EXPECT_EQ(sounds->audioClips.clips, (std::vector<std::shared_ptr<engine::AudioClip>>{shot, step}));
}

}  // namespace
}  // namespace Korvane
