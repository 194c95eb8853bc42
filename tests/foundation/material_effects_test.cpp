// Material effects over time, pooled copies and their scene-unload clean-up, the float
// property controller, render-queue switching and renderer layers.

#include "foundation/material_effects.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/driver.h"
#include "foundation/render_queue_helper.h"

namespace {

using Korvane::MaterialEffectHandler;
using Korvane::RenderQueueHelper;

// Seconds per step in the effect tests, so ten steps make one second.
constexpr double kMaterialFrame = 0.1;

// Makes a new material on every call. Tests compare materials by pointer, so two with the same
// name are still different.
std::shared_ptr<engine::Material> MaterialNamed(const char* name) {
  auto m = std::make_shared<engine::Material>();
  m->name = name;
  return m;
}

// One object with a renderer showing body and a handler that knows a single effect, "Die". Units
// given the same dissolve material share its pool of copies, which is what the pool test builds
// on.
struct Unit {
  explicit Unit(std::shared_ptr<engine::Material> dissolve) {
    auto* go = engine::GameObject::Create("Unit");
    renderer = go->AddComponent<engine::MeshRenderer>();
    body = MaterialNamed("Body");
    renderer->SetSharedMaterials({body});
    handler = go->AddComponent<MaterialEffectHandler>();
    MaterialEffectHandler::MaterialEffect die;
    die.identifier = "Die";
    MaterialEffectHandler::MaterialEffect::MaterialSetup setup;
    setup.materialPrefab = std::move(dissolve);
    // The property runs from 0.2 to 1.0 after a delay of 0.5 s and over a duration of 1 s, so it
    // is finished 1.5 s after Play.
    setup.properties.push_back({"_Cutoff", Korvane::Range(0.2f, 1.0f), 0.5f, 1.0f});
    die.materialSetups.push_back(setup);
    handler->materialEffects.push_back(die);
  }
  // Unit owns neither component. Once a test destroys the handler, that pointer must not be used
  // again.
  engine::MeshRenderer* renderer;
  std::shared_ptr<engine::Material> body;
  MaterialEffectHandler* handler;
};

TEST(MaterialEffectPlay, APropertyHoldsItsMinThroughTheDelayAndReachesItsMaxAtTheEnd) {
  engine::testing::Driver d;
  auto dissolve = MaterialNamed("Dissolve");
  Unit u(dissolve);
  u.handler->Reset();  // before any Play: nothing changes
  EXPECT_EQ(u.renderer->sharedMaterials()[0], u.body);
  u.handler->Play("Missing");
  EXPECT_EQ(u.handler->currentMaterialEffect(), nullptr);
  u.handler->Play("Die");
  ASSERT_NE(u.handler->currentMaterialEffect(), nullptr);
  auto copy = u.renderer->sharedMaterials()[0];
  EXPECT_NE(copy, dissolve);
  // The minimum is written by Play itself, before any frame has run.
  EXPECT_FLOAT_EQ(copy->GetFloat("_Cutoff"), 0.2f);
  d.Steps(5, kMaterialFrame);  // 0.5 s
  EXPECT_NEAR(copy->GetFloat("_Cutoff"), 0.2f, 1e-5);
  // At 1.0 s half of the duration has passed since the delay ended: 0.2 + 0.5 * 0.8 = 0.6.
  d.Steps(5, kMaterialFrame);  // 1.0 s: half way
  EXPECT_NEAR(copy->GetFloat("_Cutoff"), 0.6f, 1e-4);
  EXPECT_NE(u.handler->currentMaterialEffect(), nullptr);
  // Six steps reach 1.6 s, one more than the 1.5 s needed, so rounding in the summed frame times
  // cannot leave the effect just short of its end.
  d.Steps(6, kMaterialFrame);
  EXPECT_FLOAT_EQ(copy->GetFloat("_Cutoff"), 1.0f);
  EXPECT_EQ(u.handler->currentMaterialEffect(), nullptr);
  EXPECT_EQ(u.renderer->sharedMaterials()[0], copy);  // the final look stays until Reset

  u.handler->Play("Die");  // again: new timing, the same copy
  EXPECT_EQ(u.renderer->sharedMaterials()[0], copy);
  EXPECT_FLOAT_EQ(copy->GetFloat("_Cutoff"), 0.2f);
  u.handler->Reset();
  EXPECT_EQ(u.renderer->sharedMaterials()[0], u.body);
}

TEST(MaterialEffectPool, CopiesAreReusedAndFreeOnesGoWhenASceneUnloads) {
  engine::testing::Driver d;
  auto dissolve = MaterialNamed("Dissolve");
  Unit first(dissolve);
  first.handler->Play("Die");
  // Holding the copy here keeps it alive, so finding the same address later proves reuse and not a
  // new material at an old address.
  auto firstCopy = first.renderer->sharedMaterials()[0];
  // Destroying the handler gives its copy back to the pool, which is looked up by the source
  // material.
  engine::Object::DestroyImmediate(first.handler);
  EXPECT_EQ(MaterialEffectHandler::FreeCopies(dissolve.get()), 1);
  Unit second(dissolve);
  second.handler->Play("Die");
  EXPECT_EQ(second.renderer->sharedMaterials()[0], firstCopy);  // the free copy was taken
  EXPECT_EQ(MaterialEffectHandler::FreeCopies(dissolve.get()), 0);

  // The one pooled copy is in use by second, so third needs another, and destroying its handler
  // leaves exactly that one free.
  Unit third(dissolve);
  third.handler->Play("Die");
  engine::Object::DestroyImmediate(third.handler);
  EXPECT_EQ(MaterialEffectHandler::FreeCopies(dissolve.get()), 1);
  // The extra scene is empty and no unit was put in it. The unload itself triggers the clean-up,
  // whatever the scene contained.
  engine::Scene extra = engine::World::Current().CreateScene("Extra");
  engine::SceneManager::UnloadScene(extra);
  d.Step(kMaterialFrame);  // the unload takes effect at the frame's end
  EXPECT_EQ(MaterialEffectHandler::FreeCopies(dissolve.get()), 0);
  EXPECT_EQ(second.renderer->sharedMaterials()[0], firstCopy);  // a live handler keeps its copy
}

TEST(MaterialFloatProperty, WritesItsValueOnlyWhenItChangesAndPutsTheOriginalBack) {
  engine::testing::Driver d;
  auto glow = MaterialNamed("Glow");
  auto* go = engine::GameObject::Create("Lamp");
  // The object stays inactive until the controller has its material and property name, so both are
  // set before activation.
  go->SetActive(false);
  auto* r = go->AddComponent<engine::MeshRenderer>();
  // The wanted material sits in the second slot, so the controller has to search the slots and
  // replace only the matching one.
  r->SetSharedMaterials({MaterialNamed("Metal"), glow});
  auto* c = go->AddComponent<Korvane::MaterialFloatPropertyController>();
  c->originalMaterial = glow;
  c->propertyName = "_Emission";
  go->SetActive(true);
  ASSERT_NE(c->material(), nullptr);
  EXPECT_EQ(r->sharedMaterials()[1].get(), c->material());
  c->value = 2;
  d.Step();
  EXPECT_EQ(c->material()->GetFloat("_Emission"), 2);
  // The controller last wrote 2 and its value is still 2, so the next step must leave this 5
  // alone.
  c->material()->SetFloat("_Emission", 5);  // someone else wrote it
  d.Step();
  EXPECT_EQ(c->material()->GetFloat("_Emission"), 5);  // unchanged value: no write
  // Reading goes the other way, from the material into the controller's value.
  c->ReadValue(*c->material());
  EXPECT_EQ(c->value, 5);
  // The writes went to the copy. Had they reached the shared original, everything else using that
  // material would have changed too.
  EXPECT_FALSE(glow->HasProperty("_Emission"));
  engine::Object::DestroyImmediate(c);
  EXPECT_EQ(r->sharedMaterials()[1], glow);

  // With no renderer on the object there is no slot to match, so the controller has no copy to
  // offer.
  auto* bare = engine::GameObject::Create("Bare")->AddComponent<Korvane::MaterialFloatPropertyController>();
  bare->originalMaterial = glow;
  EXPECT_EQ(bare->material(), nullptr);  // no renderer with that material
}

TEST(MaterialFloatProperty, OnAnImageTheCopyGoesToTheImageAndTheOriginalComesBack) {
  engine::testing::Driver d;
  auto glow = MaterialNamed("Glow");
  auto* go = engine::GameObject::Create("Icon");
  go->SetActive(false);
  auto* image = go->AddComponent<engine::Image>();
  auto* r = go->AddComponent<engine::MeshRenderer>();  // the image takes precedence
  // The renderer carries the same material, so it would be a valid target as well. Its untouched
  // slot below shows that the image was chosen instead of it, not in addition.
  r->SetSharedMaterials({glow});
  auto* c = go->AddComponent<Korvane::MaterialFloatPropertyController>();
  c->originalMaterial = glow;
  c->propertyName = "_Fill";
  go->SetActive(true);
  ASSERT_NE(c->material(), nullptr);
  EXPECT_EQ(image->material.get(), c->material());
  EXPECT_EQ(r->sharedMaterials()[0], glow);
  c->value = 0.5f;
  d.Step();
  EXPECT_EQ(image->material->GetFloat("_Fill"), 0.5f);
  EXPECT_FALSE(glow->HasProperty("_Fill"));
  engine::Object::DestroyImmediate(c);
  EXPECT_EQ(image->material, glow);
}

TEST(RenderQueueSwitch, CopiesCarryTheQueueAndAreSharedOnlyOnceGivenBack) {
  engine::testing::Driver d;
  auto skin = MaterialNamed("Skin");
  auto* a = engine::GameObject::Create("A")->AddComponent<engine::MeshRenderer>();
  auto* b = engine::GameObject::Create("B")->AddComponent<engine::MeshRenderer>();
  // The empty slot checks that null materials are skipped and stay null while their neighbour is
  // replaced.
  a->SetSharedMaterials({skin, nullptr});
  b->SetSharedMaterials({skin});
  const int ida = RenderQueueHelper::Register({a});
  const int idb = RenderQueueHelper::Register({b});
  EXPECT_EQ(idb, ida + 1);
  RenderQueueHelper::SetRenderQueue(ida, 2450);
  RenderQueueHelper::SetRenderQueue(idb, 3000);
  auto copyA = a->sharedMaterials()[0];
  auto copyB = b->sharedMaterials()[0];
  // Both renderers start from the same material but need different queues at the same time. A
  // shared copy would let the later 3000 overwrite the 2450.
  EXPECT_NE(copyA, copyB);
  EXPECT_EQ(a->sharedMaterials()[1], nullptr);
  EXPECT_EQ(copyA->renderQueue, 2450);
  EXPECT_EQ(copyB->renderQueue, 3000);
  EXPECT_EQ(skin->renderQueue, engine::RenderQueue::Geometry);

  // Reset puts the original back and frees the copy, while the other renderer's copy remains in
  // use and is not counted.
  RenderQueueHelper::Reset(ida);
  EXPECT_EQ(a->sharedMaterials()[0], skin);
  EXPECT_EQ(RenderQueueHelper::FreeCopies(skin.get()), 1);
  RenderQueueHelper::SetRenderQueue(idb, 1000);  // b gives its copy back and takes one again
  EXPECT_EQ(b->sharedMaterials()[0]->renderQueue, 1000);
  // A copy taken from the pool still carries the queue of its last use, so the number has to be
  // written again on every take.
  RenderQueueHelper::SetRenderQueue(ida, 2000);
  EXPECT_EQ(a->sharedMaterials()[0]->renderQueue, 2000);
  EXPECT_NE(a->sharedMaterials()[0], b->sharedMaterials()[0]);

  RenderQueueHelper::Unregister(ida);
  // The materials are read after Unregister, so the check covers just the two calls that follow:
  // with an id that is no longer registered, both must do nothing.
  auto kept = a->sharedMaterials();
  RenderQueueHelper::SetRenderQueue(ida, 5);
  RenderQueueHelper::Reset(ida);
  EXPECT_EQ(a->sharedMaterials(), kept);
}

TEST(RendererLayers, EveryRendererUnderTheParentMovesIncludingInactiveOnes) {
  engine::testing::Driver d;
  auto* root = engine::GameObject::Create("Soldier");
  auto* arm = engine::GameObject::Create("Arm", root->transform());
  auto* hidden = engine::GameObject::Create("Holster", arm->transform());
  // The deepest object is inactive, and a child search that skips inactive objects would miss its
  // renderer.
  hidden->SetActive(false);
  // Two renderer types are used, so the search has to match their common base and not one concrete
  // class.
  auto* r1 = arm->AddComponent<engine::SkinnedMeshRenderer>();
  auto* r2 = hidden->AddComponent<engine::MeshRenderer>();
  auto* anchor = engine::GameObject::Create("Probe");
  Korvane::RendererUtility::SetRenderersLayer(root->transform(), 9, anchor->transform());
  EXPECT_EQ(arm->layer(), 9);
  EXPECT_EQ(hidden->layer(), 9);
  EXPECT_EQ(root->layer(), 0);  // no renderer there
  EXPECT_EQ(r1->probeAnchor(), anchor->transform());
  EXPECT_EQ(r2->probeAnchor(), anchor->transform());
  // Without an anchor argument only the layer changes. The anchor from the first call stays and is
  // not cleared to null.
  Korvane::RendererUtility::SetRenderersLayer(root->transform(), 3);
  EXPECT_EQ(hidden->layer(), 3);
  EXPECT_EQ(r2->probeAnchor(), anchor->transform());
}

}  // namespace
